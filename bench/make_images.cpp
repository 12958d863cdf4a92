// bench_make_images FOLDER COUNT: writes COUNT distinct worst-case images FOLDER/img0000.rom ...
// bench_make_images FILE: writes one.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_images.h"
#include "tests/fixtures/image_builder.h"

// Exits with 0 on success, 1 when a write fails and 2 on a wrong argument count.
int main(int argc, char** argv) {
    if (argc == 2) return tarnell::fixtures::WriteBytes(argv[1], tarnell::bench::WorstCaseImage()) ? 0 : 1;
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FILE | FOLDER COUNT\n", argv[0]);
        return 2;
    }
    const int n = std::atoi(argv[2]);
    for (int i = 0; i < n; ++i) {
        char name[32];
        // The number is padded to four digits but not cut, so 12345 gives "/img12345.rom".
        std::snprintf(name, sizeof name, "/img%04d.rom", i);
        // The index is the variant, which sets the images apart; the first failed write ends the
        // run and leaves the earlier files.
        if (!tarnell::fixtures::WriteBytes(std::string(argv[1]) + name,
                                           tarnell::bench::WorstCaseImage(static_cast<unsigned>(i)))) {
            std::perror(argv[1]);
            return 1;
        }
    }
    return 0;
}
