// What the fuzz targets share: the check that stops a run (tests/fixtures/check.h), and the
// image they write into.
#pragma once

#include <cstdlib>

#include "tests/fixtures/check.h"
#include "tests/fixtures/image_builder.h"

namespace tarnell::fuzz {

using fixtures::Check;

// A GeForce2 image from the fixture builder with its font block, as a decode leaves it.
inline const Image& BaseImage() {
    static const Image img = [] {
        Image i = fixtures::ImageBuilder::GeForce2().image();
        i.bufsize = 32768;
        return i;
    }();
    return img;
}

}  // namespace tarnell::fuzz
