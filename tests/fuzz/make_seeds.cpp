// Writes seed inputs for the fuzz targets, in their input form (fuzz_common.h): each fixed file
// as it is, with a patch or two, with edits behind it, and whole files over the blank one.
//   fuzz_seeds FOLDER [--image | --psf | --cpi | --panel]     (--image when none is given)
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/psf_builder.h"

using tarnell::fixtures::ImageBuilder;

namespace {

using Bytes = std::vector<uint8_t>;

// The input header: which file, how many patches (and flags).
Bytes Head(uint8_t file, uint8_t patchesAndFlags) { return {file, patchesAndFlags}; }

void AddPatch(Bytes& in, uint16_t offset, const Bytes& bytes) {
    in.push_back(static_cast<uint8_t>(offset));
    in.push_back(static_cast<uint8_t>(offset >> 8));
    in.push_back(static_cast<uint8_t>(bytes.size() < 256 ? bytes.size() : 0));
    in.insert(in.end(), bytes.begin(), bytes.end());
}

// A whole file over the blank one: one patch at 0 that takes the rest of the input.
Bytes Whole(const Bytes& file) {
    Bytes in = Head(0, 1);
    in.insert(in.end(), {0, 0, 0});
    in.insert(in.end(), file.begin(), file.end());
    return in;
}

struct Seeds {
    std::string dir;
    int n = 0;
    bool ok = true;
    void add(const Bytes& b) {
        const std::string path = dir + "/seed" + std::to_string(n++);
        if (!tarnell::fixtures::WriteBytes(path, b)) {
            std::perror(path.c_str());
            ok = false;
        }
    }
};

// Identification words, flags, group clocks and types, then info lines (for the write-back target).
Bytes Edits() {
    Bytes e = {0x34, 0x12, 0x78, 0x56, 0x00, 0x02, 0x03};
    for (int g = 0; g < 16; ++g) e.insert(e.end(), {0x10, 0x27, 0x20, 0x4E, uint8_t(g), 0x00});
    for (const char* line : {"Tarnell", "", "a longer line of sign-on text"}) {
        e.insert(e.end(), line, line + std::strlen(line));
        e.push_back('\n');
    }
    return e;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 3 ? argv[2] : "--image";
    if (argc < 2 || argc > 3 || (mode != "--image" && mode != "--psf" && mode != "--cpi" && mode != "--panel")) {
        std::fprintf(stderr, "usage: %s FOLDER [--image | --psf | --cpi | --panel]\n", argv[0]);
        return 2;
    }
    Seeds s{argv[1]};
    if (mode == "--image") {
        // Files 1..6 of fuzz_common.h's BaseImages(); 0 is the blank buffer.
        for (uint8_t k = 1; k <= 6; ++k) {
            s.add(Head(k, 0));
            Bytes ids = Head(k, 1);
            AddPatch(ids, 0x54, {0x21, 0x43, 0x65, 0x87});
            s.add(ids);
            Bytes edited = Head(k, 0);
            const Bytes e = Edits();
            edited.insert(edited.end(), e.begin(), e.end());
            s.add(edited);
        }
        s.add(Whole(ImageBuilder(4).bytes()));
    } else if (mode == "--psf") {
        // Files 1..6 of psf_fuzz.cpp's Files(), plain and through gzip (flag 0x80).
        for (uint8_t k = 1; k <= 6; ++k) {
            s.add(Head(k, 0));
            s.add(Head(k, 0x80));
        }
        using tarnell::fixtures::PsfBuilder;
        s.add(Whole(PsfBuilder(2, 16, 32).bytes()));
    } else if (mode == "--cpi") {
        // Files 1..3 of cpi_fuzz.cpp's Files(), with a header position behind.
        for (uint8_t k = 1; k <= 3; ++k) {
            s.add(Head(k, 0));
            Bytes at = Head(k, 0);
            at.insert(at.end(), {k, 0x17, 0, 0, 0});
            s.add(at);
        }
    } else {
        // The shipped panel file as it is, with one number changed, and a small form of its own.
        s.add(Head(0, 0));
        Bytes one = Head(0, 1);
        AddPatch(one, 0x4000, {'9'});
        s.add(one);
        const char* form = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\"><widget class=\"QWidget\" "
                           "name=\"w\"><property name=\"panelResource\"><number>2</number></property></widget></ui>\n";
        s.add(Bytes(form, form + std::strlen(form)));
    }
    return s.ok ? 0 : 1;
}
