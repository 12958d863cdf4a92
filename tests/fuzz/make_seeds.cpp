// Writes seed inputs for the fuzz targets: images of every generation and layout, or
// with --psf console fonts of both versions, with and without tables and sequences.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>
#include <string>

#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/psf_builder.h"

using tarnell::fixtures::ImageBuilder;

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 3 && std::strcmp(argv[2], "--psf") == 0)) {
        std::fprintf(stderr, "usage: %s FOLDER [--psf]\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    if (argc == 3) {
        using tarnell::fixtures::PsfBuilder;
        PsfBuilder withSeq(2, 16);
        withSeq.sequence(0x41, {'A', 0x0301}).chars(0x80, {0x0410, 0x0411});
        const struct {
            const char* name;
            std::vector<uint8_t> bytes;
        } fonts[] = {
            {"v1_16.psf", PsfBuilder(1, 16).bytes()},
            {"v1_8_512.psf.gz", PsfBuilder(1, 8, 512).gzip()},
            {"v1_14_plain.psf", PsfBuilder(1, 14).noTable().bytes()},
            {"v2_16_seq.psf", withSeq.bytes()},
            {"v2_8.psf.gz", PsfBuilder(2, 8, 256).gzip()},
            {"v2_wide.psf", PsfBuilder(2, 12, 64, 12).bytes()},
        };
        for (const auto& f : fonts)
            if (!tarnell::fixtures::WriteBytes(dir + "/" + f.name, f.bytes)) {
                std::perror(f.name);
                return 1;
            }
        return 0;
    }
    const struct {
        const char* name;
        ImageBuilder b;
    } seeds[] = {
        {"gf256_old.rom", ImageBuilder::GeForce256(false)},
        {"gf256_new.rom", ImageBuilder::GeForce256(true)},
        {"gf2_old.rom", ImageBuilder::GeForce2(false)},
        {"gf2_new.rom", ImageBuilder::GeForce2(true)},
        {"gf3.rom", ImageBuilder::GeForce3()},
        {"small.rom", ImageBuilder(4)},
    };
    // The same images with edits behind their bytes: identification words, flags, group
    // clocks and types, then info lines (for the write-back target).
    std::vector<uint8_t> edits = {0x34, 0x12, 0x78, 0x56, 0x00, 0x02, 0x03};
    for (int g = 0; g < 16; ++g) edits.insert(edits.end(), {0x10, 0x27, 0x20, 0x4E, uint8_t(g), 0x00});
    for (const char* line : {"Tarnell", "", "a longer line of sign-on text"}) {
        edits.insert(edits.end(), line, line + std::strlen(line));
        edits.push_back('\n');
    }
    for (const auto& s : seeds) {
        std::vector<uint8_t> with = s.b.bytes();
        with.insert(with.end(), edits.begin(), edits.end());
        if (!s.b.writeFile(dir + "/" + s.name) || !tarnell::fixtures::WriteBytes(dir + "/" + s.name + ".edits", with)) {
            std::perror(s.name);
            return 1;
        }
    }
    return 0;
}
