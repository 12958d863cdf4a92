/*
 * Checks the scan that finds code pages in CPI font files, on real files and on buffers built byte
 * by byte. Scan hands a buffer to ScanCpi, which answers with a verdict and a list of entries;
 * CodePages reduces that list to plain numbers for comparison. The real files show that the listed
 * entries also lead to usable fonts, while the built buffers probe limits, often one byte to
 * either side. The tests share constant tables and helpers but no changing state, so they can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "font/cpi.h"
#include "font/screen_font.h"
#include "tests/fixtures/cpi_builder.h"
#include "tests/fixtures/image_builder.h"

using namespace tarnell::font;
using tarnell::fixtures::CpiBuilder;
using tarnell::fixtures::CpiSignatureOnly;
using tarnell::fixtures::ReadBytes;

namespace {

CpiScan Scan(const std::vector<uint8_t>& v) { return ScanCpi(v.data(), static_cast<int>(v.size())); }

// Keeps the order of the entries and any repeats, so a comparison with the result also fails on a
// wrong order or a double listing.
std::vector<int> CodePages(const CpiScan& s) {
    std::vector<int> v;
    for (const CpiEntry& e : s.entries) v.push_back(e.code_page);
    return v;
}

// Bytes as a read of at most 100,000 would deliver them.
std::vector<uint8_t> ReadCpi(const std::string& name) {
    std::vector<uint8_t> v = ReadBytes(tarnell::fixtures::RealCpi(name));
    // The cut may fall inside a code page. A shorter file keeps its own length, since padding it
    // would feed the scan zeros that the file does not have.
    if (v.size() > static_cast<size_t>(kCpiMaxRead)) v.resize(kCpiMaxRead);
    return v;
}

// The pages stand in the order of the file's entries, and the test compares that order as well as
// the numbers.
struct RealFile {
    const char* name;
    std::vector<int> pages;
};

// No row has more than six pages. Six fonts sets of 9,728 bytes are 58,368 bytes, which leaves
// room for headers below the read limit of 100,000.
const std::vector<RealFile> kFreeDos = {
    {"EGA.CPI", {437, 850, 852, 853, 857, 858}},
    {"EGA10.CPI", {667, 668, 790, 852, 991, 3845}},
    {"EGA11.CPI", {858, 30000, 30001, 30004, 30007, 30009}},
    {"EGA12.CPI", {852, 858, 30003, 30029, 30030, 58335}},
    {"EGA13.CPI", {852, 895, 30002, 58152, 59234, 62306}},
    {"EGA14.CPI", {30006, 30012, 30015, 30016, 30020, 30021}},
    {"EGA15.CPI", {30023, 30024, 30025, 30026, 30027, 30028}},
    {"EGA16.CPI", {858, 3021, 30005, 30022, 30031, 30032}},
    {"EGA17.CPI", {862, 864, 30033, 30034, 30039, 30040}},
    {"EGA18.CPI", {856, 3846, 3848}},
    {"EGA2.CPI", {775, 859, 1116, 1117, 1118, 1119}},
    {"EGA2ISO.CPI", {819, 901, 914, 921, 58258, 61235}},
    {"EGA2KOI.CPI", {878, 63342}},
    {"EGA2MAC.CPI", {1275, 1280, 1281, 1283, 1286, 58627}},
    {"EGA2WIN.CPI", {1252, 1253, 1254, 58596, 58598, 65506}},
    {"EGA3.CPI", {771, 772, 808, 855, 866, 872}},
    {"EGA3ISO.CPI", {819, 902, 919, 922, 61235, 63283}},
    {"EGA3WIN.CPI", {1251, 58595, 59619, 60643, 61667, 62691}},
    {"EGA4.CPI", {848, 849, 1125, 1131, 3012, 30010}},
    {"EGA4ISO.CPI", {819, 59187, 60211, 61235, 65500, 65501}},
    {"EGA4WIN.CPI", {1252, 59620}},
    {"EGA5.CPI", {113, 737, 851, 852, 858, 869}},
    {"EGA5ISO.CPI", {813, 819, 920, 61235, 65504}},
    {"EGA6.CPI", {899, 30008, 58210, 59829, 60258, 60853}},
    {"EGA6ISO.CPI", {915, 1124, 58259, 59283, 65502, 65503}},
    {"EGA7.CPI", {30011, 30013, 30014, 30017, 30018, 30019}},
    {"EGA8.CPI", {770, 773, 774, 775, 777, 778}},
    {"EGA9.CPI", {858, 860, 861, 863, 865, 867}},
    {"EGAISO.CPI", {819, 912, 913, 923, 58163, 61235}},
    {"EGAKOI.CPI", {878, 58222, 59246, 60270, 61294, 62318}},
    {"EGAMAC.CPI", {1275, 1282, 1284, 1285, 58619, 58630}},
    {"EGAWIN.CPI", {1250, 1252, 1257, 1270, 1361, 58601}},
};

}  // namespace

TEST(CpiScan, RealFreeDosFilesListTheirCodePagesInFileOrder) {
    for (const RealFile& f : kFreeDos) {
        SCOPED_TRACE(f.name);
        const std::vector<uint8_t> bytes = ReadCpi(f.name);
        // One code page's glyphs take 256 * (16 + 14 + 8) = 9,728 bytes. Below that length the
        // scan answers TooShort, so a file that was not read in full shows up here first.
        ASSERT_GE(bytes.size(), 9728u);
        const CpiScan s = Scan(bytes);
        // A failed ASSERT leaves the whole test, not just this turn of the loop, so the files
        // after it in the table are then not tried.
        ASSERT_EQ(s.check, CpiCheck::Accepted);
        EXPECT_EQ(CodePages(s), f.pages);
        for (const CpiEntry& e : s.entries) {
            // Each entry leads to three whole 256-character fonts of 16, 14 and 8 rows.
            const auto rounds = CodePageRounds(bytes.data(), static_cast<int>(bytes.size()), e.header);
            // The count has to be right before the loop below indexes rounds[0] to rounds[2].
            ASSERT_EQ(rounds.size(), 3u);
            const int heights[3] = {16, 14, 8};
            for (int r = 0; r < 3; ++r) {
                EXPECT_TRUE(Copyable(rounds[r]));
                EXPECT_EQ(rounds[r].height, heights[r]);
                EXPECT_EQ(rounds[r].count, 256);
                // The end of the glyph data is compared, not its start, so a font that begins
                // inside the buffer but runs past the end fails.
                EXPECT_LE(rounds[r].glyphs() + rounds[r].glyph_bytes(), static_cast<int64_t>(bytes.size()));
            }
            EXPECT_EQ(e.label(), std::to_string(e.code_page));
        }
    }
}

TEST(CpiScan, RealFilesShorterThanOneCodePageAreTooShort) {
    for (const char* name : {"claviseg.cpi", "4201.CPI", "4208.CPI"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = ReadCpi(name);
        // An empty buffer is TooShort as well, so without this line the test would pass even if
        // nothing had been read.
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(Scan(bytes).check, CpiCheck::TooShort);
    }
}

TEST(CpiScan, LengthBoundaries) {
    // An EGA device name right behind the signature, at the first position the scan tests.
    struct Case {
        size_t size;
        CpiCheck check;
    };
    // With the device name at position 8, the last position tested is count - 9,729. A count of
    // 9,736 gives 7, one short of the name; 9,737 gives 8 and the entry is found. Below 9,728 the
    // verdict is TooShort whatever the bytes say.
    const Case cases[] = {
        {0, CpiCheck::TooShort},        {8, CpiCheck::TooShort},
        {9727, CpiCheck::TooShort},     {9728, CpiCheck::NoEntries},
        {9730, CpiCheck::NoEntries},    {9736, CpiCheck::NoEntries},
        {9737, CpiCheck::Accepted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<uint8_t> v = CpiSignatureOnly(c.size);
        // The second condition keeps the write inside the short buffers: sizes 0 and 8 have no
        // room behind the signature and get no name.
        for (size_t i = 0; i < 8 && 8 + i < v.size(); ++i) v[8 + i] = kEgaDeviceName[i];
        EXPECT_EQ(Scan(v).check, c.check);
    }
    // A read error is treated as too short.
    std::vector<uint8_t> v = CpiSignatureOnly(20000);
    // The buffer itself is long enough and has the signature, so the verdict can come from nothing
    // but the negative count.
    EXPECT_EQ(ScanCpi(v.data(), -1).check, CpiCheck::TooShort);
}

TEST(CpiScan, SignatureIsComparedExactly) {
    // The unaltered buffer must be accepted first. Otherwise a BadSignature below could have a
    // cause other than the changed bytes.
    const std::vector<uint8_t> good = CpiBuilder().codePage(437).codePage(850).padTo(30000).bytes();
    ASSERT_EQ(Scan(good).check, CpiCheck::Accepted);
    struct Case {
        size_t at;
        uint8_t byte;
    };
    // 0x7F "FONT   " (another variant's first byte), "DRFONT ", "FONT.NT", "font", a missing blank.
    const std::vector<std::vector<std::pair<size_t, uint8_t>>> variants = {
        {{0, 0x7F}}, {{1, 'D'}, {2, 'R'}, {3, 'F'}, {4, 'O'}, {5, 'N'}, {6, 'T'}, {7, ' '}},
        {{5, '.'}, {6, 'N'}, {7, 'T'}}, {{1, 'f'}}, {{7, 0}}, {{0, 0}},
    };
    for (size_t i = 0; i < variants.size(); ++i) {
        SCOPED_TRACE(i);
        std::vector<uint8_t> v = good;
        // Each variant is a list of position and value pairs laid over a fresh copy, so changes do
        // not pile up from one variant to the next.
        for (auto [at, byte] : variants[i]) v[at] = byte;
        EXPECT_EQ(Scan(v).check, CpiCheck::BadSignature);
    }
}

TEST(CpiScan, EntriesTooCloseToTheEndAreNotListed) {
    // The device name at count - 9,729 is the last position tested; at count - 9,728 it is not.
    CpiBuilder b;
    b.codePage(437);
    // lastDevice gives the position of the page added last, so it has to be read before the second
    // page is added.
    const int first = b.lastDevice();
    b.codePage(850);
    const size_t dev = static_cast<size_t>(b.lastDevice());
    struct Case {
        size_t count;
        std::vector<int> pages;
    };
    const Case cases[] = {
        {dev + 9729, {437, 850}},
        {dev + 9728, {437}},
        {dev + 100, {437}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<uint8_t> v = b.bytes();
        // The resize may cut into the second page's fonts. With dev + 100 its name is still whole
        // in the buffer but too near the end to be tested.
        v.resize(c.count, 0);
        const CpiScan s = Scan(v);
        EXPECT_EQ(CodePages(s), c.pages);
        EXPECT_EQ(s.entries[0].device_pos, first);
    }
}

// After an entry at position 100 the scan goes on at 100 + 9,728 = 9,828. A name at 9,827 is
// passed over, and one at 9,828 is the next thing tested.
TEST(CpiScan, TheScanJumpsOneCodePageAfterEachEntry) {
    // Two device names 9,727 bytes apart: the second lies inside the jump; 9,728 apart: both listed.
    for (int gap : {9727, 9728}) {
        SCOPED_TRACE(gap);
        std::vector<uint8_t> v = CpiSignatureOnly(40000);
        const size_t a = 100, b = a + static_cast<size_t>(gap);
        std::memcpy(&v[a], kEgaDeviceName, 8);
        // The code page number stands right behind the eight name bytes, low byte first: 0x52,
        // 0x03 is 0x0352, which is 850.
        v[a + 8] = 0x01; v[a + 9] = 0x02;  // code page 0x0201
        std::memcpy(&v[b], kEgaDeviceName, 8);
        v[b + 8] = 0x52; v[b + 9] = 0x03;  // code page 850
        const CpiScan s = Scan(v);
        const std::vector<int> expect = gap == 9727 ? std::vector<int>{0x201} : std::vector<int>{0x201, 850};
        EXPECT_EQ(CodePages(s), expect);
    }
}

// All eight bytes of the name have to agree, including case and the blanks behind EGA. The
// signature is intact here, so the verdict is NoEntries and not BadSignature.
TEST(CpiScan, OtherDeviceNamesAreNeverListed) {
    for (const char* device : {"LCD", "4201", "EGA1", "EGA    X", "ega", " EGA", "EGA\t", "VGA"}) {
        SCOPED_TRACE(device);
        const std::vector<uint8_t> v = CpiBuilder().codePage(437, {}, device).padTo(30000).bytes();
        EXPECT_EQ(Scan(v).check, CpiCheck::NoEntries);
    }
    // Mixed: only the EGA entries.
    const std::vector<uint8_t> v =
        CpiBuilder().codePage(437, {}, "LCD").codePage(850).codePage(852, {}, "4201").codePage(860).padTo(60000).bytes();
    EXPECT_EQ(CodePages(Scan(v)), (std::vector<int>{850, 860}));
}

// Page 65535 would read as -1 in a signed 16-bit number. The header position is the 32-bit field
// plus 6, kept in 64 bits: 0x22 gives 0x28, and 0xFFFFFFFF gives 0x100000005. list_value holds the
// same position but stops at 0x7FFFFFFF.
TEST(CpiScan, EntryFieldsAreReadUnsignedAndWithoutWrapping) {
    CpiBuilder b;
    b.codePage(65535);
    const int dev = b.lastDevice();
    b.padTo(30000);
    struct Case {
        uint32_t info;
        int64_t header;
        int value;
    };
    const Case cases[] = {
        {0x22, 0x28, 0x28},
        {0x7FFFFFF9u, 0x7FFFFFFF, 0x7FFFFFFF},
        {0x7FFFFFFAu, 0x80000000LL, 0x7FFFFFFF},
        {0xFFFFFFFFu, 0x100000005LL, 0x7FFFFFFF},  // never wraps round to position 5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info);
        // The same four bytes, 16 behind the start of the device name, are overwritten in each
        // turn, so one builder serves all cases.
        b.put32(static_cast<size_t>(dev + 16), c.info);
        const CpiScan s = Scan(b.bytes());
        ASSERT_EQ(s.entries.size(), 1u);
        EXPECT_EQ(s.entries[0].label(), "65535");
        EXPECT_EQ(s.entries[0].header, c.header);
        EXPECT_EQ(s.entries[0].list_value(), c.value);
    }
}
