// Writes seed inputs for the fuzz targets: images of every generation and layout.
#include <cstdio>
#include <string>

#include "tests/fixtures/image_builder.h"

using tarnell::fixtures::ImageBuilder;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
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
    for (const auto& s : seeds)
        if (!s.b.writeFile(dir + "/" + s.name)) {
            std::perror(s.name);
            return 1;
        }
    return 0;
}
