// Clock and memory tables: the 16 groups' core clock, memory clock and memory
// type, the image flag and the memory type selector.
//
// The decode locates the records, the clock lists and the GeForce3 memory clock
// word and yields, for every field, its value (when this image gives one) and
// its state. The write-back takes the fields' values as plain numbers.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "image/image.h"
#include "image/layout.h"

namespace tarnell {

// What a clock field may hold, in MHz: a 16-bit word of 10 kHz units, and the
// GeForce3 memory clock twice that.
constexpr double kClockMaxMHz = 655.35;
constexpr double kGf3MemMaxMHz = 1310.70;
constexpr int kMemTypeMax = 65535;
// The least difference a field can make in its word: one 10 kHz unit, and two for the
// GeForce3 memory clock (its word holds half the clock).
constexpr double kClockStepMHz = 0.01;
constexpr double kGf3MemStepMHz = 0.02;

struct ClockField {
    bool set = false;      // the decode gave a value; otherwise the field keeps what it held
    double mhz = 0;
    bool dimmed = false;
    double max_mhz = kClockMaxMHz;
    double step_mhz = kClockStepMHz;  // the field holds whole steps only
    const char* why_dimmed = "";      // for a dimmed field: why the image gives it no place
};
struct TypeField {
    bool set = false;
    uint16_t value = 0;
    bool dimmed = false;
    const char* why_dimmed = "";
};
struct GroupFields {
    ClockField core, mem;
    TypeField type;
};

struct TablesDecoded {
    std::array<GroupFields, kGroups> groups{};
    int image_flag = 0;            // bit 0 of byte 0x48
    bool selector_visible = false;
    int selector = 0;              // meaningful only when visible: 1 for bits 00, 0 for bits 11
    uint32_t selector_word = 0;    // the general init table's word +0x12 as found
    int core_list = kNone;         // COREptr
    int mem_list = kNone;          // MEMptr (list in generation 2, the word in generation 3)
    bool lists_found = false;
};

// Word <-> field conversions. A field holds two decimals; the word is the field
// rounded to the nearest 10 kHz unit, so a value shown and not edited comes back
// as the same word. Only the low 16 bits of the result are kept.
double WordToMHz(uint16_t word);
double Gf3WordToMHz(uint16_t word);
uint16_t MHzToWord(double mhz);
uint16_t MHzToGf3Word(double mhz);

// The clock list search from 0x180 while the position lies below bufsize - 64.
// Sets core/mem to the list locations (first word) or kNone; generation 3 looks
// for the core list only.
void FindClockLists(const Image& img, int generation, int* core, int* mem);

// Locates the tables of an identified image (GeForce, NewVersion, ConfigBlockPTR
// and bmp_GenInitTblPTR set), sets COREptr, MEMptr and bmp_MemInitTblPTR, and
// yields every group field and the two image-wide fields. Reads only.
void DecodeTables(Image& img, TablesDecoded& out);

// The values the window's group and image-wide fields hold at a write-back.
struct GroupValues {
    double core_mhz = 0;
    double mem_mhz = 0;
    uint16_t mem_type = 0;
};
struct TableEdits {
    uint16_t id1 = 0, id2 = 0, device_id = 0;
    std::array<GroupValues, kGroups> groups{};
    int image_flag = 0;
    bool selector_visible = false;
    int selector = 0;
};

// Where a save writes the group fields: the places the last decode located, in the order
// WriteTables writes them (a later write to the same place wins).
enum class TableField { Core, Mem, Type };
struct FieldPlace {
    int group;
    TableField field;
    int64_t at;
    enum Kind {
        RecordWord,  // the group's memory init record, at its +kRecordCoreClock, +kRecordMemClock
                     // or +kRecordMemType: the word holds 10 kHz units (the type: as shown)
        ListWord,    // word `group` of the core or memory clock list, in 10 kHz units
        Gf3MemWord,  // the GeForce3 memory clock word, in units of 20 kHz (half the clock)
    } kind;
};
std::vector<FieldPlace> TablePlaces(const Image& img);

// Writes the identification words, the group tables, the image flag and the
// selector into the image, using the locations of the last decode. Does nothing
// while GeForce is 0. In the newer layout the record words +2 and +4 are left
// as the image has them: the window never shows them.
// The device id goes where the PCI data structure pointer (0x18) says; deviceIdAt is that
// place read when the write-back starts (a group record may lie on the pointer).
int64_t DeviceIdPlace(const Image& img);
void WriteTables(Image& img, const TableEdits& e, int64_t deviceIdAt);
void WriteTables(Image& img, const TableEdits& e);  // the device id where the pointer says now

}  // namespace tarnell
