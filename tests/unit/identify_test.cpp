#include <gtest/gtest.h>

#include "image/identify.h"
#include "tests/fixtures/image_builder.h"

using namespace tarnell;
using tarnell::fixtures::ImageBuilder;

TEST(Identify, AcceptsGeForce2) {
    Image img = ImageBuilder::GeForce2().image();
    Identification id;
    EXPECT_EQ(IdentifyImage(img, id), 0);
    EXPECT_EQ(img.GeForce, 2);
}
