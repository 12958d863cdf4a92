// Writes the demonstration image: a GeForce2-style image with both layouts' fields,
// clock lists, two info areas and a font block, made entirely by this project.
#include <cstdio>
#include <string>

#include "tools/image_builder.h"

using tarnell::tools::ImageBuilder;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.rom\n", argv[0]);
        return 2;
    }
    ImageBuilder b = ImageBuilder::GeForce2(true);
    b.date("12/22/26").version(0x05, 0x01, 0x10, 0x03).idWords(0x1043, 0x4012)
        .strings("Tarnell demonstration image", "Tarnell", "GeForce2 (simulated)", "Chip Rev A3")
        .selectorWord(0x00001000).imageFlag(0x01).fixChecksum();
    if (!b.writeFile(argv[1])) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
