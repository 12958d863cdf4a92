/*
 * Puts an image's decoded contents into the main window's controls: values, ranges, dimming and
 * the tooltips that say where a save writes each field. ShowLoad takes a load that has already
 * been done, while GetBIOSinfo decodes the shared image itself; both pass the result to
 * ShowDecoded, which reaches ShowTables and ShowInfo only for a decode result of 0. For an
 * unsupported load, ShowLoad then calls ShowNoImage to blank whatever was shown. The code reads
 * the global image directly for places and layout, so that image must already hold the bytes being
 * shown. LastDecodeResult carries the outcome to the file commands.
 */
#include "app/image_window.h"

#include "app/card_roms.h"
#include "app/controls.h"
#include "app/field_tip.h"
#include "app/globals.h"
#include "app/rte/rte.h"
#include "image/tables.h"
#include "ops/card.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "image/cp437.h"
#include "app/sign_on_text.h"
#include "base/paths.h"

namespace tarnell::app {

namespace {

void ShowClockField(int control, const ClockField& f) {
    // A field this image gives no value keeps the one it holds: its range must not cut that
    // value down (a GeForce3 memory clock above 655.35 MHz kept in a GeForce2 image's field).
    double max = f.max_mhz, kept = 0;
    // With a limit of 655.35 and a kept value of 700, the range grows to 700, and the tooltip's
    // range below shows 700 too. A field the image does set keeps the image's own limit.
    if (!f.set && GetCtrlVal(mp, control, &kept) == 0 && kept > max) max = kept;
    // The range goes in before the value, so that the new value meets this image's limits and not
    // those of the image shown before.
    SetCtrlAttribute(mp, control, ATTR_MIN_VALUE, 0.0);
    SetCtrlAttribute(mp, control, ATTR_MAX_VALUE, max);
    SetCtrlAttribute(mp, control, ATTR_INCR_VALUE, f.step_mhz);
    SetCtrlAttribute(mp, control, ATTR_UNIT, "MHz");
    SetCtrlAttribute(mp, control, ATTR_STEPS_ONLY, 1);
    if (f.set) SetCtrlVal(mp, control, f.mhz);
    SetCtrlAttribute(mp, control, ATTR_DIMMED, f.dimmed ? 1 : 0);
    SetTipPart(mp, control, TipPart::Range, RangeText(0, max, 2, f.step_mhz) + " MHz");
    SetTipPart(mp, control, TipPart::Dimmed, f.dimmed ? f.why_dimmed : "");
    // A field the image does not hold shows no number (not one of an image opened before);
    // its value stays, so that a save writes the bytes it always wrote.
    SetCtrlAttribute(mp, control, ATTR_SHOWS_NO_VALUE, f.dimmed ? 1 : 0);
}

// The image's fields, as a failed open leaves them: no number, no text, dimmed.
constexpr int kNumericIdentFields[] = {MAIN_ID1, MAIN_ID2, MAIN_DEVICE_ID};
constexpr int kTextIdentFields[] = {MAIN_DATE, MAIN_VERSION, MAIN_IDENT};

// Numbers are hidden by an attribute and keep their values in the controls, while text fields and
// info boxes are emptied. why must come without a closing full stop, since one is added here.
void ShowNoImage(const std::string& why) {
    const std::string note = "No image is shown: " + why + ".";
    for (int id : kNumericIdentFields) {
        SetCtrlAttribute(mp, id, ATTR_SHOWS_NO_VALUE, 1);
        SetCtrlAttribute(mp, id, ATTR_DIMMED, 1);
    }
    for (int id : kTextIdentFields) {
        SetCtrlVal(mp, id, "");
        SetCtrlAttribute(mp, id, ATTR_DIMMED, 1);
    }
    SetCtrlAttribute(mp, MAIN_IDENT, ATTR_TOOLTIP_NOTE, "");
    for (int g = 0; g < kGroups; ++g)
        for (int id : {CoreClkCtl[g], MemClkCtl[g], MemTypeCtl[g]}) {
            SetCtrlAttribute(mp, id, ATTR_SHOWS_NO_VALUE, 1);
            SetCtrlAttribute(mp, id, ATTR_DIMMED, 1);
            // ShowTables replaces this note for each group field when an image next decodes.
            SetTipPart(mp, id, TipPart::Dimmed, note);
        }
    SetCtrlVal(mp, MAIN_IMAGE_FLAG, 0);
    SetCtrlAttribute(mp, MAIN_IMAGE_FLAG, ATTR_DIMMED, 1);
    // Hiding the selector also matters to the write-back: ReadWindowEdits reads its value only
    // while it is visible.
    SetCtrlAttribute(mp, MAIN_MEM_SELECTOR, ATTR_VISIBLE, 0);
    for (int box : {MAIN_INFO1, MAIN_INFO2}) {
        // Indicator mode is what BoxEditable tests, so ReadWindowEdits reports both boxes as not
        // editable while no image is shown.
        SetCtrlAttribute(mp, box, ATTR_CTRL_MODE, VAL_INDICATOR);
        ResetTextBox(mp, box, "");
        SetCtrlAttribute(mp, box, ATTR_DIMMED, 1);
        SetCtrlAttribute(mp, box, ATTR_TOOLTIP_NOTE, "");
    }
    SetCtrlVal(mp, MAIN_STATUS, "");
}

// The fields a failed open dimmed, usable again for an image that decoded.
void ShowImageFieldsUsable() {
    // The group fields are left out here because ShowTables dims or frees each of them by what the
    // image holds.
    for (int id : kNumericIdentFields) SetCtrlAttribute(mp, id, ATTR_DIMMED, 0);
    for (int id : kTextIdentFields) SetCtrlAttribute(mp, id, ATTR_DIMMED, 0);
    SetCtrlAttribute(mp, MAIN_IMAGE_FLAG, ATTR_DIMMED, 0);
    for (int box : {MAIN_INFO1, MAIN_INFO2}) SetCtrlAttribute(mp, box, ATTR_DIMMED, 0);
}

std::string GenerationName(int gen) {
    return gen == 1 ? "GeForce 256" : gen == 2 ? "GeForce2" : gen == 3 ? "GeForce3" : "unknown";
}

// Where the image came from, in the words tarnell-cli uses for it: "the ROM of card
// 0000:01:00.0", "the video BIOS at 0xC0000". The video BIOS at 0xC0000 is the boot VGA card's:
// it names that card when the machine's GeForce cards include it.
std::string SourceText(const ops::ImageLoad& load, const std::string& cardAddress) {
    switch (load.source) {
        // The name comes from the shared filename, not from the load, so the path must be in it
        // before ShowLoad runs. The open commands fill it before they call OpenImagePath.
        case ops::ImageSource::File: return "from the file " + FileNameOf(filename);
        case ops::ImageSource::PciRom:
            return cardAddress.empty() ? "from a card's ROM" : "from the ROM of card " + cardAddress;
        case ops::ImageSource::CardMemory: {
            // This test comes before the search of the real cards; otherwise a simulated card's
            // image could be credited to the machine's boot VGA card.
            if (ops::CardIsSimulated()) return "from the simulated card's video BIOS at 0xC0000";
            for (const hw::PciCard& c : CardsWithRoms())
                if (c.boot_vga) return "from the video BIOS at 0xC0000 of card " + c.address + " (boot VGA)";
            return "from the running card's video BIOS at 0xC0000";
        }
    }
    return "";
}

const char* FieldWord(TableField f) {
    return f == TableField::Core ? "core clock" : f == TableField::Mem ? "memory clock" : "memory type";
}

// "0x0219 (group 3's record, +4)", "0x3F2A (the core clock list, word 3)".
std::string PlaceText(const FieldPlace& p) {
    std::string where = OffsetText(p.at) + " (";
    switch (p.kind) {
        case FieldPlace::RecordWord:
            where += "group " + std::to_string(p.group) + "'s memory init record, +" +
                     std::to_string(p.field == TableField::Core  ? kRecordCoreClock
                                    : p.field == TableField::Mem ? kRecordMemClock
                                                                 : kRecordMemType);
            break;
        // A list has one word per group, so the group number is also the word's index in the list.
        case FieldPlace::ListWord:
            where += std::string("the ") + FieldWord(p.field) + " list, word " + std::to_string(p.group);
            break;
        case FieldPlace::Gf3MemWord: where += "the memory clock word"; break;
    }
    return where + ")";
}

// The second line and the use of one group field: where a save writes it, as what, and
// what Sync groups does to it.
void ShowGroupFieldPlaces(int control, int group, TableField field, const std::vector<FieldPlace>& all) {
    std::string at;
    bool half = false;
    // One field can have several places, and all are gathered: a core clock held in both a record
    // and a list reads "At 0x0219 (...) and 0x3F2A (...)". A single GeForce3 memory word among
    // them is enough to select the half-clock wording.
    for (const FieldPlace& p : all) {
        if (p.group != group || p.field != field) continue;
        at += (at.empty() ? "" : " and ") + PlaceText(p);
        half = half || p.kind == FieldPlace::Gf3MemWord;
    }
    std::string use;
    if (at.empty()) {
        use = "A save writes nothing for this field: the image gives it no place.";
    } else {
        at = "At " + at;
        // In 10 kHz units a 16-bit word reaches 65535, or 655.35 MHz. Halving lets a higher memory
        // clock fit: 700 MHz is written as 350 MHz, which is 35000.
        use = field == TableField::Type ? "A save writes the value there as a 16-bit word (2 bytes, low byte first)."
              : half ? "A save writes half the clock there, as a 16-bit word of 10 kHz units (2 bytes, low byte first)."
                     : "A save writes the clock there as a 16-bit word of 10 kHz units (2 bytes, low byte first).";
        use += " The save then fixes the checksum.";
    }
    use += group == 0 ? std::string("\nSync groups copies this value to groups 1 to 15.")
                      : std::string("\nSync groups replaces this value with group 0's ") + FieldWord(field) + ".";
    SetTipPart(mp, control, TipPart::Place, at);
    SetTipPart(mp, control, TipPart::Use, use);
}

// The identification words and the image-wide fields: where they lie, and what a save does.
void ShowIdentPlaces() {
    const std::string word = "A save writes the word there (2 bytes, low byte first) and fixes the checksum.";
    // The casts give both pairs the same type, which the braced list needs before the loop can run
    // over it.
    for (auto [ctrl, at] : {std::pair{int(MAIN_ID1), int64_t(kIdWord1)}, std::pair{int(MAIN_ID2), int64_t(kIdWord2)}}) {
        SetTipPart(mp, ctrl, TipPart::Range, "0x0000 to 0xFFFF");
        SetTipPart(mp, ctrl, TipPart::Place, "At " + OffsetText(at));
        SetTipPart(mp, ctrl, TipPart::Use, word);
    }
    SetTipPart(mp, MAIN_DEVICE_ID, TipPart::Range, "0x0000 to 0xFFFF");
    // This place is not fixed: it is found through a pointer in the image's own bytes, so the text
    // has to be built again for each image.
    SetTipPart(mp, MAIN_DEVICE_ID, TipPart::Place,
               "At " + OffsetText(DeviceIdAt(image.bytes())) + " (the PCI data structure that the word at " +
                   OffsetText(kPciDataPointerWord) + " points to, +" + std::to_string(kPciDeviceIdWord) + ")");
    SetTipPart(mp, MAIN_DEVICE_ID, TipPart::Use, word);
}

void ShowImageWidePlaces(const TablesDecoded& t) {
    SetTipPart(mp, MAIN_IMAGE_FLAG, TipPart::Place, "At " + OffsetText(kImageFlagByte) + ", bit 0");
    SetTipPart(mp, MAIN_IMAGE_FLAG, TipPart::Use,
               "A save sets or clears bit 0 of that byte and keeps its other bits. What the image's own code "
               "makes of the bit is not known to Tarnell.");
    // The general init table's pointer is used only when the decode found a selector; without one
    // the control is hidden and needs no place.
    if (!t.selector_visible) return;
    SetTipPart(mp, MAIN_MEM_SELECTOR, TipPart::Place,
               "At " + OffsetText(static_cast<int64_t>(image.bmp_GenInitTblPTR) + kSelectorWord) +
                   " (the general init table, +" + OffsetText(kSelectorWord) + "), bits 10 and 11 of a 32-bit word");
    SetTipPart(mp, MAIN_MEM_SELECTOR, TipPart::Use,
               "A save writes both bits 0 or both 1 and keeps the word's other bits. Which memory each setting "
               "selects is the image's own code's to decide, and not known to Tarnell.");
}

}  // namespace

// Expects the tables of a decode that succeeded, with the global image still holding the same
// bytes, since the places come from that image and not from t.
void ShowTables(const TablesDecoded& t) {
    SetCtrlVal(mp, MAIN_IMAGE_FLAG, t.image_flag);
    if (t.selector_visible) {
        SetCtrlVal(mp, MAIN_MEM_SELECTOR, t.selector);
        SetCtrlAttribute(mp, MAIN_MEM_SELECTOR, ATTR_VISIBLE, 1);
    } else {
        SetCtrlAttribute(mp, MAIN_MEM_SELECTOR, ATTR_VISIBLE, 0);
    }
    for (int g = 0; g < kGroups; ++g) {
        const GroupFields& f = t.groups[g];
        ShowClockField(CoreClkCtl[g], f.core);
        ShowClockField(MemClkCtl[g], f.mem);
        SetCtrlAttribute(mp, MemTypeCtl[g], ATTR_MIN_VALUE, 0);
        SetCtrlAttribute(mp, MemTypeCtl[g], ATTR_MAX_VALUE, kMemTypeMax);
        // A type the image does not set leaves the control's earlier value in place, as
        // ShowClockField does for clocks.
        if (f.type.set) SetCtrlVal(mp, MemTypeCtl[g], static_cast<unsigned int>(f.type.value));
        SetCtrlAttribute(mp, MemTypeCtl[g], ATTR_DIMMED, f.type.dimmed ? 1 : 0);
        SetCtrlAttribute(mp, MemTypeCtl[g], ATTR_SHOWS_NO_VALUE, f.type.dimmed ? 1 : 0);
        SetTipPart(mp, MemTypeCtl[g], TipPart::Range, "0x0000 to 0xFFFF");
        SetTipPart(mp, MemTypeCtl[g], TipPart::Dimmed, f.type.dimmed ? f.type.why_dimmed : "");
    }
    ShowImageWidePlaces(t);
    // The places are worked out once for the whole image; each call below picks out its own field
    // by group and kind.
    const std::vector<FieldPlace> places = TablePlaces(image);
    for (int g = 0; g < kGroups; ++g) {
        ShowGroupFieldPlaces(CoreClkCtl[g], g, TableField::Core, places);
        ShowGroupFieldPlaces(MemClkCtl[g], g, TableField::Mem, places);
        ShowGroupFieldPlaces(MemTypeCtl[g], g, TableField::Type, places);
    }
}

// Both boxes are made read-only and emptied first, so no line or edit mode of an earlier image
// remains; only a box the decode calls editable becomes hot again. The changed flags are not
// cleared here: FinishOpen does that after ShowLoad returns.
void ShowInfo(const InfoDecoded& info) {
    SetCtrlAttribute(mp, MAIN_INFO1, ATTR_CTRL_MODE, VAL_INDICATOR);
    SetCtrlAttribute(mp, MAIN_INFO2, ATTR_CTRL_MODE, VAL_INDICATOR);
    ResetTextBox(mp, MAIN_INFO1, "");
    ResetTextBox(mp, MAIN_INFO2, "");
    // Index -1 appends, which keeps the lines in the order they were decoded.
    for (const std::string& line : info.lines1) InsertTextBoxLine(mp, MAIN_INFO1, -1, line);
    for (const std::string& line : info.lines2) InsertTextBoxLine(mp, MAIN_INFO2, -1, line);
    if (info.editable1) SetCtrlAttribute(mp, MAIN_INFO1, ATTR_CTRL_MODE, VAL_HOT);
    if (info.editable2) SetCtrlAttribute(mp, MAIN_INFO2, ATTR_CTRL_MODE, VAL_HOT);
    SetCtrlVal(mp, MAIN_STATUS, info.status);
    // A read-only box says why in its tooltip.
    SetCtrlAttribute(mp, MAIN_INFO1, ATTR_TOOLTIP_NOTE, info.reason1.empty() ? "" : ("Read only: " + info.reason1).c_str());
    SetCtrlAttribute(mp, MAIN_INFO2, ATTR_TOOLTIP_NOTE, info.reason2.empty() ? "" : ("Read only: " + info.reason2).c_str());
}

// Shows as much as the decode reached, in three stages: the identification words with date and
// version, then the identification line, then tables and info boxes. An early return leaves the
// later controls untouched, so a caller that must not show old contents has to blank them, as
// ShowLoad does.
void ShowDecoded(const Decoded& d) {
    const Identification& id = d.ident;
    if (!id.fields_shown) return;
    const IdentFields& f = id.fields;
    SetCtrlVal(mp, MAIN_ID1, static_cast<int>(f.id1));
    SetCtrlVal(mp, MAIN_ID2, static_cast<int>(f.id2));
    SetCtrlVal(mp, MAIN_DEVICE_ID, static_cast<int>(f.device_id));
    SetCtrlVal(mp, MAIN_DATE, Cp437ToUtf8(f.date));
    SetCtrlVal(mp, MAIN_VERSION, f.version);
    ShowIdentPlaces();
    if (!id.ident_shown) return;
    const std::string ident = Cp437ToUtf8(f.ident);
    SetCtrlVal(mp, MAIN_IDENT, ident);
    SetCtrlAttribute(mp, MAIN_IDENT, ATTR_TOOLTIP_NOTE, ident.c_str());  // the whole line, which the field may cut off
    if (d.result != 0) return;
    ShowTables(d.tables);
    ShowInfo(d.info);
}

// Returns the decode result, where 0 means the tables and info were decoded. Unlike ShowLoad, it
// neither frees dimmed fields, nor blanks the window on failure, nor updates the image summary.
int GetBIOSinfo() {
    Decoded d;
    const int r = DecodeImage(image, d);
    ShowDecoded(d);
    LastDecodeResult = r;
    RefreshSignOnText();
    return r;
}

// A load that was read gives its reason for not being supported, and one that was not read gives
// its read error; an empty text falls back to a general phrase. Callers put the result inside a
// longer sentence.
std::string WhyNoImage(const ops::ImageLoad& load) {
    std::string why = load.read ? load.reasonText() : load.read_error;
    if (why.empty()) why = load.read ? ops::kNotSupportedImage : "it could not be read";
    return why;
}

void ShowLoad(const ops::ImageLoad& load, const std::string& cardAddress) {
    // ShowDecoded sets values but does not undim the identification fields, image flag or info
    // boxes, so after a failed open they would stay dimmed without this call.
    if (load.supported()) ShowImageFieldsUsable();
    // A load that stopped before decoding leaves LastDecodeResult alone here; FinishOpen sets it
    // to 1 for an unsupported load.
    if (load.decoded_run) {
        ShowDecoded(load.decoded);
        LastDecodeResult = load.decoded.result;
    }
    if (load.supported()) {
        SetCtrlVal(mp, MAIN_IMAGE_SUMMARY, GenerationName(GeForce) + ", " +
                                               (image.NewVersion ? "newer" : "older") + " layout, " +
                                               SourceText(load, cardAddress));
    } else {
        // Nothing of an image shown before stays on screen: the window says why it shows none.
        const std::string why = WhyNoImage(load);
        // Must follow ShowDecoded, which may already have shown identification fields of an image
        // that was then found unsupported.
        ShowNoImage(why);
        SetCtrlVal(mp, MAIN_IMAGE_SUMMARY, "No image is shown: " + why + ".");
    }
    RefreshSignOnText();
}

// Takes 1 to dim and 0 to free: DontKnow passes 1, and FinishOpen passes 0 once a supported image
// is shown.
void DimImageCommands(int dimmed) {
    for (int id : ImageCommands) SetCtrlAttribute(mp, id, ATTR_DIMMED, dimmed);
}

}  // namespace tarnell::app
