// Loading images through the operations layer: the fill, the signature where the source has
// one, the decode, and why a load stopped.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

#include "hw/physmem.h"
#include "ops/load.h"
#include "ops/save.h"
#include "tests/fixtures/image_builder.h"

using namespace tarnell;
using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::TempDir;

namespace {

bool AllFF(const Image& img, size_t from = 0) {
    return std::all_of(img.buff.begin() + static_cast<long>(from), img.buff.end(), [](uint8_t v) { return v == 0xFF; });
}

}  // namespace

TEST(OpsLoad, FillAndSignature) {
    Image img;
    img.buff.fill(0x12);
    const std::vector<uint8_t> small = ImageBuilder(1).bytes();
    ASSERT_EQ(small.size(), 0x800u);  // the builder never makes less than its layout needs
    ops::PlaceImageBytes(img, small.data(), 512);
    EXPECT_TRUE(std::equal(small.begin(), small.begin() + 512, img.buff.begin()));
    EXPECT_TRUE(std::all_of(img.buff.begin() + 512, img.buff.end(), [](uint8_t v) { return v == 0xFF; }));
    EXPECT_TRUE(ops::HasRomSignature(img));

    std::vector<uint8_t> big(70000);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
    ops::PlaceImageBytes(img, big.data(), big.size());
    EXPECT_TRUE(std::equal(img.buff.begin(), img.buff.end(), big.begin()));
    EXPECT_FALSE(ops::HasRomSignature(img));

    ops::PlaceImageBytes(img, nullptr, 0);
    EXPECT_TRUE(std::all_of(img.buff.begin(), img.buff.end(), [](uint8_t v) { return v == 0xFF; }));
    EXPECT_FALSE(ops::HasRomSignature(img));
}

TEST(OpsSave, SizeProblems) {
    EXPECT_EQ(ops::SaveSizeProblem(512), "");
    EXPECT_EQ(ops::SaveSizeProblem(65536), "");
    EXPECT_NE(ops::SaveSizeProblem(0), "");
    EXPECT_NE(ops::SaveSizeProblem(66048).find("66048"), std::string::npos);
}

// Each source and kind of file, and what the load says about it.
TEST(OpsLoad, WhatAFileLoadTells) {
    TempDir dir;
    const std::vector<uint8_t> good = ImageBuilder::GeForce2(true).fixChecksum().bytes();
    std::vector<uint8_t> unsigned_ = good;
    unsigned_[0] = 0;
    const std::vector<uint8_t> foreign = ImageBuilder(64).device(0x1234).fixChecksum().bytes();
    ASSERT_TRUE(fixtures::WriteBytes(dir.file("good.rom"), good));
    ASSERT_TRUE(fixtures::WriteBytes(dir.file("nosig.rom"), unsigned_));
    ASSERT_TRUE(fixtures::WriteBytes(dir.file("foreign.rom"), foreign));
    mkdir(dir.file("folder").c_str(), 0755);
    struct Row {
        std::string file;
        bool opened, read, decoded, supported;
        std::string reason;
        ops::Outcome outcome;
    } rows[] = {
        {"good.rom", true, true, true, true, "", ops::Outcome::Done},
        {"nosig.rom", true, true, false, false, "signature", ops::Outcome::Refused},
        {"foreign.rom", true, true, true, false, "device-id", ops::Outcome::Refused},
        {"missing.rom", false, false, false, false, "", ops::Outcome::CannotRead},
        {"folder", false, false, false, false, "", ops::Outcome::CannotRead},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        Image img;
        const ops::ImageLoad l = ops::LoadImageFile(dir.file(r.file), img);
        EXPECT_EQ(l.opened, r.opened);
        EXPECT_EQ(l.read, r.read);
        EXPECT_EQ(l.decoded_run, r.decoded);
        EXPECT_EQ(l.supported(), r.supported);
        EXPECT_EQ(l.reason(), r.reason);
        EXPECT_EQ(l.outcome(), r.outcome);
        if (!r.read) {
            EXPECT_NE(l.read_error.find(dir.file(r.file)), std::string::npos) << l.read_error;
        }
    }
    Image img;
    const ops::ImageLoad l = ops::LoadImageFile(dir.file("foreign.rom"), img);
    EXPECT_EQ(l.reasonText(), "device id 0x1234 is not a GeForce 256, GeForce2 or GeForce3");
    EXPECT_EQ(l.file_size, static_cast<long long>(foreign.size()));
}

// The file's bytes go straight into the buffer: the rest of it holds the fill once the file is
// open, and a file that does not open leaves the buffer as it was (the image on screen stays).
TEST(OpsLoad, TheBufferAfterAFileLoad) {
    TempDir dir;
    const std::vector<uint8_t> shortFile = {0x55, 0xAA, 0x01, 0x42, 0x00, 0x17};
    std::vector<uint8_t> longFile(kImageBufSize + 300);
    for (size_t i = 0; i < longFile.size(); ++i) longFile[i] = static_cast<uint8_t>(i * 7 + 3);
    ASSERT_TRUE(fixtures::WriteBytes(dir.file("short.rom"), shortFile));
    ASSERT_TRUE(fixtures::WriteBytes(dir.file("long.rom"), longFile));
    ASSERT_TRUE(fixtures::WriteBytes(dir.file("empty.rom"), {}));
    mkdir(dir.file("folder").c_str(), 0755);
    struct Row {
        std::string file;
        const std::vector<uint8_t>* bytes;  // null: the buffer keeps what it held
        size_t read;
    } rows[] = {
        {"short.rom", &shortFile, shortFile.size()},
        {"long.rom", &longFile, static_cast<size_t>(kImageBufSize)},
        {"empty.rom", &shortFile, 0},
        {"missing.rom", nullptr, 0},
        {"folder", nullptr, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        Image img;
        for (size_t i = 0; i < img.buff.size(); ++i) img.buff[i] = static_cast<uint8_t>(i % 251);
        const Image before = img;
        const ops::ImageLoad l = ops::ReadImageFile(dir.file(r.file), img);
        EXPECT_EQ(l.bytes_read, r.read);
        for (size_t i = 0; i < img.buff.size(); ++i) {
            const uint8_t want = !r.bytes ? before.buff[i] : (i < r.read ? (*r.bytes)[i] : ops::kLoadFill);
            ASSERT_EQ(img.buff[i], want) << "byte " << i;
        }
    }
}

// A PCI ROM is checked for 55 AA as a file is; the card's memory is not: the decode alone decides.
TEST(OpsLoad, OnlyCardMemorySkipsTheSignature) {
    TempDir dir;
    std::vector<uint8_t> bytes = ImageBuilder::GeForce2(true).fixChecksum().bytes();
    bytes[0] = 0x00;
    bytes[1] = 0x00;
    Image rom;
    const ops::ImageLoad fromRom = ops::LoadImageBytes(bytes, ops::ImageSource::PciRom, rom);
    EXPECT_FALSE(fromRom.supported());
    EXPECT_EQ(fromRom.reason(), "signature");

    ASSERT_TRUE(fixtures::WriteBytes(dir.file("card.rom"), bytes));
    hw::InstallPhysMem(hw::MakeSimulatedPhysMem(dir.file("card.rom")));
    Image card;
    const ops::ImageLoad fromCard = ops::LoadCardImage(card, ops::OnReadFailure::KeepImage);
    EXPECT_TRUE(fromCard.read);
    EXPECT_TRUE(fromCard.supported());
    ASSERT_EQ(fromCard.as_read.size(), static_cast<size_t>(kImageBufSize));
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), fromCard.as_read.begin()));
    hw::InstallPhysMem(hw::MakeNoPhysMem());
}

// A card that cannot be read leaves the image being edited as it was, or (at start-up) decodes
// what the failed read left: all 0xFF.
TEST(OpsLoad, AFailedCardReadKeepsOrFillsTheImage) {
    hw::InstallPhysMem(hw::MakeNoPhysMem("no access for the test"));
    Image img = ImageBuilder::GeForce2(true).fixChecksum().image();
    const Image before = img;
    const ops::ImageLoad kept = ops::LoadCardImage(img, ops::OnReadFailure::KeepImage);
    EXPECT_FALSE(kept.read);
    EXPECT_EQ(kept.outcome(), ops::Outcome::CannotRead);
    EXPECT_EQ(kept.read_error, "no access for the test");
    EXPECT_FALSE(kept.decoded_run);
    EXPECT_TRUE(img.buff == before.buff);

    const ops::ImageLoad filled = ops::LoadCardImage(img, ops::OnReadFailure::DecodeAsRead);
    EXPECT_FALSE(filled.read);
    EXPECT_TRUE(filled.decoded_run);
    EXPECT_FALSE(filled.supported());
    EXPECT_TRUE(AllFF(img));
}

// The checksum byte as the checksum verb, info and the comparison read it.
TEST(OpsSave, ChecksumOfTheLengthByteSpan) {
    const Image good = ImageBuilder::GeForce2(true).fixChecksum().image();
    Image off = good;
    off.buff[0x40] = static_cast<uint8_t>(off.buff[0x40] + 1);
    Image none = good;
    none.buff[2] = 0;
    Image huge = good;
    huge.buff[2] = 0x81;  // 66,048 bytes: more than the buffer
    const ops::ChecksumState g = ops::ChecksumOf(good), o = ops::ChecksumOf(off), n = ops::ChecksumOf(none),
                             h = ops::ChecksumOf(huge);
    EXPECT_EQ(g.length, 32768);
    EXPECT_EQ(g.offset, 32767);
    EXPECT_TRUE(g.ok());
    EXPECT_EQ(g.stored, good.buff[32767]);
    EXPECT_FALSE(o.ok());
    EXPECT_EQ(o.stored, good.buff[32767]);
    EXPECT_EQ(static_cast<uint8_t>(o.needed + 1), o.stored);
    EXPECT_EQ(n.offset, -1);
    EXPECT_FALSE(n.ok());
    EXPECT_EQ(h.length, 66048);
    EXPECT_EQ(h.offset, -1);
    EXPECT_FALSE(h.ok());
}
