// Replacing fonts through the operations layer: the code page path and the console font path
// give one report, so what they say about the alternate tables cannot drift apart.
#include <gtest/gtest.h>

#include "font/cpi.h"
#include "image/decode.h"
#include "ops/fonts.h"
#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/psf_builder.h"

using namespace tarnell;
using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::kFontBlock;
using tarnell::fixtures::PsfBuilder;
using tarnell::fixtures::TempDir;

namespace {

// The image as an open leaves it: decoded.
Image Opened(const ImageBuilder& b) {
    // Only the image goes back to the caller; the decoded values in d are dropped. A result other
    // than 0 marks the test as failed but does not stop it, so the image is returned either way.
    Image img = b.image();
    Decoded d;
    EXPECT_EQ(DecodeImage(img, d), 0);
    return img;
}

bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// Takes the image by value, so the replacement works on a copy and the caller can hand the same
// starting image to the other path. Only the first entry of the code page file is used.
ops::FontReplacement FromCodePage(Image img) {
    const std::vector<uint8_t> cpi = fixtures::ReadBytes(fixtures::RealCpi("EGA.CPI"));
    const font::CpiScan scan = font::ScanCpi(cpi.data(), static_cast<int>(cpi.size()));
    EXPECT_FALSE(scan.entries.empty());
    return ops::ReplaceFromCodePage(img, cpi.data(), static_cast<int>(cpi.size()), scan.entries.front().header);
}

// Also works on a copy. The one file goes through the list reader, whose outcome is checked first
// so that a font that could not be read is not mistaken for a failed replacement.
ops::FontReplacement FromConsoleFont(Image img, const std::string& path) {
    const ops::ConsoleFontsRead read = ops::ReadConsoleFonts({path});
    EXPECT_EQ(read.outcome, ops::Outcome::Done) << read.why;
    return ops::ReplaceFromConsoleFonts(img, read.family, 437);
}

}  // namespace

TEST(OpsFonts, BothPathsTellTheSameFateOfTheAlternateTables) {
    TempDir d;
    const std::string f16 = d.file("f16.psf");
    // The height matters: a file with only 8 rows leaves the fate Untouched, as the next test
    // expects, and the two paths could not be compared.
    ASSERT_TRUE(PsfBuilder(2, 16).writeFile(f16));
    ImageBuilder unended = ImageBuilder::GeForce2();
    // An entry takes 15 bytes and starts with the byte that would be 0 at the end of the table.
    // Writing 0x41 there for entries 3 to 255, at 45 to 3825 bytes past the table's start, leaves
    // no end to be found.
    for (int k = 3; k <= 255; ++k) unended.put8(kFontBlock + 9728 + 15 * k, 0x41);
    const std::string kNote = "The alternate 9-pixel tables were left as they were: the 14-row table has no 0 end "
                              "within 255 entries.";
    struct Case {
        const char* name;
        Image img;
        ops::AltTablesFate fate;
        const char* cliText;
    } cases[] = {
        {"tables", Opened(ImageBuilder::GeForce2()), ops::AltTablesFate::Blanked, "blanked"},
        {"unended", Opened(unended), ops::AltTablesFate::Unended,
         "left as they were: the 14-row table has no 0 end within 255 entries"},
        {"no tables", Opened(ImageBuilder::GeForce2().fontBlock(kFontBlock, false)), ops::AltTablesFate::NotRecognised,
         "not recognised, left as they were"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const ops::FontReplacement& r : {FromCodePage(c.img), FromConsoleFont(c.img, f16)}) {
            EXPECT_TRUE(r.changed());
            EXPECT_EQ(r.font_block, kFontBlock);
            EXPECT_EQ(r.tables_fate, c.fate);
            EXPECT_EQ(ops::AltTablesText(r), c.cliText);
            // Compares two truth values, so the note must be present for the unended table and
            // absent in the other cases.
            EXPECT_EQ(Contains(r.text, kNote), c.fate == ops::AltTablesFate::Unended) << r.text;
            EXPECT_TRUE(r.text.rfind("Font replaced!", 0) == 0) << r.text;
        }
    }
}

TEST(OpsFonts, WhatEachPathCopiedAndFromWhere) {
    TempDir d;
    ASSERT_TRUE(PsfBuilder(2, 8).writeFile(d.file("f8.psf")));
    const Image img = Opened(ImageBuilder::GeForce2());
    const ops::FontReplacement console = FromConsoleFont(img, d.file("f8.psf"));
    EXPECT_EQ(console.heights, std::vector<int>{8});
    // Index 0 stands for the 8-row font, in replaced as in from.
    EXPECT_EQ(console.replaced, (std::array<bool, 3>{true, false, false}));
    EXPECT_EQ(console.from[0], d.file("f8.psf"));
    EXPECT_EQ(console.tables_fate, ops::AltTablesFate::Untouched);
    // The report shows the bare file name, while from keeps the full path.
    EXPECT_TRUE(Contains(console.text, "\n  8 rows from f8.psf: ")) << console.text;
    EXPECT_TRUE(Contains(console.text, "No file gave the fonts of 14, 16 rows")) << console.text;

    const ops::FontReplacement cpi = FromCodePage(img);
    // The heights run from 16 down to 8 here, so they do not pair by position with replaced, which
    // starts at 8 rows.
    EXPECT_EQ(cpi.heights, (std::vector<int>{16, 14, 8}));
    EXPECT_EQ(cpi.replaced, (std::array<bool, 3>{true, true, true}));
    EXPECT_EQ(cpi.text, "Font replaced!");

    // No font block: nothing changes and both say so alike.
    const Image none = Opened(ImageBuilder(64).device(0x0150));
    // FromConsoleFont still expects the file to be read as Done, so the error comes from the image
    // alone.
    for (const ops::FontReplacement& r : {FromCodePage(none), FromConsoleFont(none, d.file("f8.psf"))}) {
        EXPECT_FALSE(r.changed());
        EXPECT_EQ(r.font_block, -1);
        EXPECT_EQ(r.title, "ERROR!");
        EXPECT_EQ(r.text, "Can't find font pointer in BIOS image!");
    }
}

TEST(OpsFonts, AConsoleFontThatCannotBeReadIsNotARefusal) {
    TempDir d;
    ASSERT_TRUE(fixtures::WriteBytes(d.file("text.psf"), {'h', 'i'}));
    EXPECT_EQ(ops::ReadConsoleFonts({d.file("missing.psf")}).outcome, ops::Outcome::CannotRead);
    EXPECT_EQ(ops::ReadConsoleFonts({d.path()}).outcome, ops::Outcome::CannotRead);
    // Two bytes of plain text can be read but are no font, hence Refused; a missing file and a
    // directory give CannotRead.
    EXPECT_EQ(ops::ReadConsoleFonts({d.file("text.psf")}).outcome, ops::Outcome::Refused);
    EXPECT_EQ(ops::OutcomeOf(font::ReadPsfFile(d.file("missing.psf"))), ops::Outcome::CannotRead);
    EXPECT_EQ(ops::OutcomeOf(font::ReadPsfFile(d.file("text.psf"))), ops::Outcome::Refused);
}
