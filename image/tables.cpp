/*
 * Turns the clock and memory words of an image into field values in MHz and writes edited values
 * back. DecodeTables finds the records and clock lists and stores their places in the Image;
 * TablePlaces turns those places into an ordered list of words, and WriteTables writes through
 * that list. A decode must therefore come before a write-back. The generation in GeForce and the
 * layout in NewVersion decide which places exist and which fields are dimmed.
 */
#include "image/tables.h"

#include <cmath>

namespace tarnell {

namespace {

// Rounds to the nearest unit and keeps the low 16 bits, so values out of range wrap: 65536 gives 0
// and -1 gives 0xFFFF. NaN and infinity give 0.
uint16_t Low16(double units) {
    if (!std::isfinite(units)) return 0;
    // Far outside any field's range the value is meaningless; keep the cast defined.
    if (units > 4.0e18 || units < -4.0e18) return 0;
    return static_cast<uint16_t>(static_cast<uint64_t>(std::llround(units)) & 0xFFFF);
}

}  // namespace

double WordToMHz(uint16_t word) { return word / 100.0; }
double Gf3WordToMHz(uint16_t word) { return 2.0 * word / 100.0; }
// Rounding matters because the product may land just beside a whole number: word 16667 shows as
// 166.67 and must come back as 16667, not 16666.
uint16_t MHzToWord(double mhz) { return Low16(mhz * 100.0); }
// The word holds half the clock: 460.00 MHz is stored as 23000, which Gf3WordToMHz turns back into
// 460.00.
uint16_t MHzToGf3Word(double mhz) { return Low16(mhz * 100.0 / 2.0); }

void FindClockLists(const Image& img, int generation, int* core, int* mem) {
    *core = kNone;
    *mem = kNone;
    const ConstByteView b = img.bytes();
    // A header and its list take 12 + 32 = 44 bytes, fewer than the 64 held back, so a list found
    // below end lies wholly inside the image. An image too short for the search leaves both
    // results at kNone.
    const int end = ImageExtent(img) - kClockSearchTail;
    static const uint8_t kMagicBytes[4] = {kClockListMagic & 0xFF, (kClockListMagic >> 8) & 0xFF,
                                           (kClockListMagic >> 16) & 0xFF, kClockListMagic >> 24};
    int p = kClockSearchStart;
    while (p < end) {
        // Generation 3 stops at its first core list. Otherwise the search runs until both lists
        // are known, so a second core header met before the memory header replaces the first.
        if (generation == 3 ? *core != kNone : (*core != kNone && *mem != kNone)) break;
        // Every position up to the next header moves on by one: go straight to it.
        const int64_t next = b.find(p, end, kMagicBytes, sizeof kMagicBytes);
        if (next < 0) break;
        p = static_cast<int>(next);
        const uint32_t reg = b.u32(p + kClockListRegister);
        if (reg == kCoreClockReg) {
            *core = p + kClockListWords;
            p += kClockListWords + 1;
        } else if (generation == 2 && reg == kMemClockReg) {
            *mem = p + kClockListWords;
            p += kClockListWords + 1;
        } else {
            // A header for some other register is stepped over by 5 bytes only, so one that starts
            // soon after it is still found.
            p += 5;
        }
    }
}

void DecodeTables(Image& img, TablesDecoded& out) {
    out = TablesDecoded{};
    const ConstByteView b = img.bytes();
    const int gen = img.GeForce;

    // Places from an earlier decode are cleared first, since TablePlaces would otherwise send
    // writes to them.
    img.COREptr = kNone;
    img.MEMptr = kNone;
    img.bmp_MemInitTblPTR.fill(kNone);

    out.image_flag = b.u8(kImageFlagByte) & 1;

    out.selector_word = b.u32(static_cast<int64_t>(img.bmp_GenInitTblPTR) + kSelectorWord);
    // Bits 00 give selector 1 and bits 11 give 0. A mix, 0x0400 or 0x0800, leaves the selector
    // hidden.
    const uint32_t t = out.selector_word & kSelectorBits;
    if (t == 0) {
        out.selector_visible = true;
        out.selector = 1;
    } else if (t == kSelectorBits) {
        out.selector_visible = true;
        out.selector = 0;
    }

    const int block = img.ConfigBlockPTR;
    if (gen == 1 || gen == 2) {
        const int stride = gen == 1 ? kRecordStrideGen1 : kRecordStrideGen2;
        const int table = b.u16(block + kBlockMemInitTable);
        // Records lie back to back: group 3 starts at table + 174 with the 58-byte stride and at
        // table + 198 with the 66-byte one.
        for (int g = 0; g < kGroups; ++g) img.bmp_MemInitTblPTR[g] = table + g * stride;
        if (gen == 2) FindClockLists(img, 2, &img.COREptr, &img.MEMptr);
    } else if (gen == 3) {
        // This place is at least 1 and so never equals kNone; in generation 3 lists_found
        // therefore depends on the core list alone.
        img.MEMptr = b.u16(block + kBlockGf3MemWord) + 1;
        int unused = kNone;
        FindClockLists(img, 3, &img.COREptr, &unused);
    }
    out.core_list = img.COREptr;
    out.mem_list = img.MEMptr;
    out.lists_found = img.COREptr != kNone && img.MEMptr != kNone;

    for (int g = 0; g < kGroups; ++g) {
        GroupFields& f = out.groups[g];
        if (gen == 1 || gen == 2) {
            const int rec = img.bmp_MemInitTblPTR[g];
            f.core.dimmed = f.mem.dimmed = f.type.dimmed = false;
            // Clock lists take precedence over the records. Generation 1 is never searched for
            // lists, so its clocks come from the records or are dimmed.
            if (out.lists_found) {
                f.core = {true, WordToMHz(b.u16(img.COREptr + 2 * g)), false, kClockMaxMHz};
                f.mem = {true, WordToMHz(b.u16(img.MEMptr + 2 * g)), false, kClockMaxMHz};
            } else if (img.NewVersion == 0) {
                f.core = {true, WordToMHz(b.u16(rec + kRecordCoreClock)), false, kClockMaxMHz};
                f.mem = {true, WordToMHz(b.u16(rec + kRecordMemClock)), false, kClockMaxMHz};
            } else {
                f.core.dimmed = f.mem.dimmed = true;
                f.core.why_dimmed = f.mem.why_dimmed =
                    "Dimmed: no clock lists were found in this image, and in its layout the group "
                    "records hold no clock words Tarnell knows.";
            }
            f.type = {true, b.u16(rec + kRecordMemType), false};
        } else if (gen == 3) {
            f.mem.max_mhz = kGf3MemMaxMHz;
            f.mem.step_mhz = kGf3MemStepMHz;
            if (g == 0) {
                // Group 0 gets its memory clock even without a core list; the field is then shown
                // but dimmed.
                f.mem.set = true;
                f.mem.mhz = Gf3WordToMHz(b.u16(img.MEMptr));
            }
            if (out.lists_found) {
                f.core.set = true;
                f.core.mhz = WordToMHz(b.u16(img.COREptr + 2 * g));
                f.core.dimmed = false;
                f.mem.dimmed = g != 0;
                if (g != 0)
                    f.mem.why_dimmed = "Dimmed: a GeForce3 image holds one memory clock word, shown in group 0.";
            } else {
                f.core.dimmed = f.mem.dimmed = true;
                f.core.why_dimmed = f.mem.why_dimmed = "Dimmed: no core clock list was found in this image.";
            }
            // The type is a fixed 1, not read from the image, and TablePlaces gives it no place to
            // be written.
            f.type = {true, 1, true};
            f.type.why_dimmed = "Dimmed: Tarnell knows no memory type word in GeForce3 images.";
        }
    }
}

// The order counts where places overlap, as WriteTables follows it. An image of generation 1 or 2
// with NewVersion 0 and both lists gets each clock twice, in the record and in the list, which
// keeps the two in agreement.
std::vector<FieldPlace> TablePlaces(const Image& img) {
    std::vector<FieldPlace> out;
    const int gen = img.GeForce;
    if (gen == 0) return out;
    const bool lists = img.COREptr != kNone && img.MEMptr != kNone;
    for (int g = 0; g < kGroups; ++g) {
        if (gen == 1 || gen == 2) {
            const int rec = img.bmp_MemInitTblPTR[g];
            if (img.NewVersion == 0) {
                out.push_back({g, TableField::Core, rec + kRecordCoreClock, FieldPlace::RecordWord});
                out.push_back({g, TableField::Mem, rec + kRecordMemClock, FieldPlace::RecordWord});
            }
            out.push_back({g, TableField::Type, rec + kRecordMemType, FieldPlace::RecordWord});
        }
        // In generation 3 the memory word is listed once, for group 0, so the other groups' memory
        // values are not written.
        if (lists) {
            out.push_back({g, TableField::Core, img.COREptr + 2 * g, FieldPlace::ListWord});
            if (gen == 1 || gen == 2)
                out.push_back({g, TableField::Mem, img.MEMptr + 2 * g, FieldPlace::ListWord});
            else if (g == 0)
                out.push_back({g, TableField::Mem, img.MEMptr, FieldPlace::Gf3MemWord});
        }
    }
    return out;
}

int64_t DeviceIdPlace(const Image& img) { return DeviceIdAt(img.bytes()); }

// The device id's place is worked out here before anything is written.
void WriteTables(Image& img, const TableEdits& e) { WriteTables(img, e, DeviceIdPlace(img)); }

void WriteTables(Image& img, const TableEdits& e, int64_t deviceIdAt) {
    const int gen = img.GeForce;
    if (gen == 0) return;
    ByteView b = img.bytes();

    b.put16(kIdWord1, e.id1);
    b.put16(kIdWord2, e.id2);
    b.put16(deviceIdAt, e.device_id);

    for (const FieldPlace& p : TablePlaces(img)) {
        const GroupValues& v = e.groups[p.group];
        switch (p.field) {
            case TableField::Core: b.put16(p.at, MHzToWord(v.core_mhz)); break;
            case TableField::Mem:
                b.put16(p.at, p.kind == FieldPlace::Gf3MemWord ? MHzToGf3Word(v.mem_mhz) : MHzToWord(v.mem_mhz));
                break;
            case TableField::Type: b.put16(p.at, v.mem_type); break;
        }
    }

    // The byte is read after the group writes, and only bit 0 changes; the other seven bits stay
    // as they then stand.
    uint8_t flag = b.u8(kImageFlagByte);
    flag = e.image_flag ? static_cast<uint8_t>(flag | 1) : static_cast<uint8_t>(flag & ~1);
    b.put8(kImageFlagByte, flag);

    // With a hidden selector the word keeps its mixed bits. Otherwise 1 clears both bits and 0
    // sets both: 0x0C21 becomes 0x0021 for 1, and 0x0021 becomes 0x0C21 for 0.
    if (e.selector_visible) {
        const int64_t at = static_cast<int64_t>(img.bmp_GenInitTblPTR) + kSelectorWord;
        uint32_t w = b.u32(at);
        w = e.selector ? (w & ~kSelectorBits) : (w | kSelectorBits);
        b.put32(at, w);
    }
}

}  // namespace tarnell
