// Control ids of the two windows, as Tarnell.uir carries them.
#pragma once

namespace tarnell::app {

constexpr int kMainPanelResource = 2;
constexpr int kFontPanelResource = 1;
constexpr int kBootPanelResource = 3;

// Main window.
enum MainCtrl {
    MAIN_INFO1 = 2,
    MAIN_INFO2 = 3,
    MAIN_VERSION = 4,
    MAIN_DATE = 5,
    MAIN_ID1 = 6,
    MAIN_ID2 = 7,
    MAIN_DEVICE_ID = 8,
    // 9 .. 56: group fields, see CoreClkCtl, MemClkCtl, MemTypeCtl.
    MAIN_SAVE = 59,       // image command
    MAIN_FONT = 60,       // image command
    MAIN_SYNC = 61,       // image command
    MAIN_CORE_CLK = 0x3F,
    MAIN_MEM_CLK = 0x40,
    MAIN_TIM0 = 0x41,
    MAIN_TIM1 = 0x42,
    MAIN_TIM2 = 0x43,
    MAIN_SET_CLOCKS = 0x44,
    MAIN_IDENT = 0x45,
    MAIN_IMAGE_FLAG = 0x46,
    MAIN_MEM_SELECTOR = 0x47,
    MAIN_VERSION_LINE = 0x50,
    MAIN_STATUS = 0x51,
    MAIN_TEXT_CODEPAGE = 0x52,  // the code page the info boxes show and take their text in
    MAIN_TEXT_CP_NOTE = 0x53,   // says when the code page followed a font replacement
    MAIN_INFO1_COUNT = 0x54,    // "41 of 64 bytes"
    MAIN_INFO2_COUNT = 0x55,
    MAIN_BOOT_SCREEN = 0x56,    // command: shows the boot screen window
    MAIN_IMAGE_SUMMARY = 0x57,  // what the window holds ("GeForce3, older layout, from file x.rom"),
                                // or why an image opened is not shown
    MAIN_OPEN = 0x5A,
    MAIN_REREAD = 0x5B,
    MAIN_LOAD_INIT = 0x5C,
    MAIN_HELP = 0x5D,
    MAIN_EXIT = 0x5E,
    MAIN_OPEN_MORE = 0x5F,  // the drop-down of further ways to open, beside Open
    MAIN_STATUS_BAR = 0x60,    // what the program last did; what the pointer is over
    // The menu bar: the menus the program fills as they open, and the entries of their own.
    MAIN_MENU_CARD_ROMS = 0x61,  // File > Open card ROM: one entry per card
    MAIN_MENU_RECENT = 0x62,     // File > Open Recent: the last images opened or saved
    MAIN_MENU_EDIT = 0x63,       // Edit: its entries dimmed when there is nothing to undo or redo
    MAIN_UNDO = 0x64,
    MAIN_REDO = 0x65,
    MAIN_REVERT = 0x66,
    MAIN_COMPARE = 0x67,
    MAIN_EXPORT_FONTS = 0x68,
    MAIN_ABOUT = 0x69,
};

// Group g's fields: core 54 - 3g, memory 55 - 3g, memory type 56 - 3g.
constexpr int CoreClkCtl[16] = {54, 51, 48, 45, 42, 39, 36, 33, 30, 27, 24, 21, 18, 15, 12, 9};
constexpr int MemClkCtl[16] = {55, 52, 49, 46, 43, 40, 37, 34, 31, 28, 25, 22, 19, 16, 13, 10};
constexpr int MemTypeCtl[16] = {56, 53, 50, 47, 44, 41, 38, 35, 32, 29, 26, 23, 20, 17, 14, 11};

// The three image commands, in the order they are dimmed and made usable.
constexpr int ImageCommands[3] = {MAIN_SAVE, MAIN_FONT, MAIN_SYNC};
// The six live-clock controls, in the order they are dimmed.
constexpr int LiveClockControls[6] = {MAIN_CORE_CLK, MAIN_MEM_CLK, MAIN_TIM0, MAIN_TIM1, MAIN_TIM2,
                                      MAIN_SET_CLOCKS};

// Font window.
enum FontCtrl {
    FONT_CANVAS = 2,
    FONT_LIST = 3,
    FONT_OK = 4,
    FONT_CANCEL = 5,
    FONT_IMAGE_CANVAS = 6,  // the image's own font
    FONT_HEIGHT = 7,        // rows both previews show: 16, 14, 8
    FONT_IMAGE_NOTE = 8,    // caption of the image's font
};

// Boot screen window.
enum BootCtrl {
    BOOT_CANVAS = 2,
    BOOT_HEIGHT = 3,  // the image's font that draws it: 16 or 14 rows
    BOOT_NOTE = 4,
    BOOT_CLOSE = 5,
};

}  // namespace tarnell::app
