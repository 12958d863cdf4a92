// The routines a panel file may name, and the controls each window must carry.
#include "app/callbacks.h"
#include "app/controls.h"
#include "app/rte/rte.h"

namespace tarnell::app {

namespace {

// The text and the routine in a row are tied together only here: renaming a routine leaves its
// string as it was, and panel files go by the string. A new callback therefore needs its
// declaration in app/callbacks.h and a row in this table.
const CallbackEntry kCallbacks[] = {
    {"OpenBiosFile", OpenBiosFile}, {"OpenMoreMenu", OpenMoreMenu}, {"SaveBiosFile", SaveBiosFile}, {"GetRAMbios", GetRAMbios},
    {"LoadInitBIOS", LoadInitBIOS}, {"ChangeFntDlg", ChangeFntDlg}, {"SyncWith1st", SyncWith1st},
    {"SetNewClocks", SetNewClocks}, {"ChangeCoreClk", ChangeCoreClk}, {"ChgMemClk", ChgMemClk},
    {"ChangeInfo", ChangeInfo},     {"Help", Help},                   {"Exit", Exit},
    {"ChgCPage", ChgCPage},         {"fp_OK", fp_OK},                 {"fp_Cancel", fp_Cancel},
    {"ChgFontHeight", ChgFontHeight},
    {"ChgTextCodePage", ChgTextCodePage}, {"ShowBootScreen", ShowBootScreen}, {"ChgBootHeight", ChgBootHeight},
    {"CloseBootScreen", CloseBootScreen},
    {"CompareWithFile", CompareWithFile}, {"CardRomMenu", CardRomMenu}, {"RecentMenu", RecentMenu},
    {"EditMenu", EditMenu},         {"UndoEdit", UndoEdit},           {"RedoEdit", RedoEdit},
    {"RevertToSaved", RevertToSaved}, {"ExportFontsCmd", ExportFontsCmd}, {"AboutTarnell", AboutTarnell},
};

// Lists the 37 single controls first and then appends 48 more in the loop, 85 in all. The second
// field is the kind of control expected under that id, so changing a control's kind in the panel
// means changing it here too.
std::vector<RequiredControl> MainControls() {
    std::vector<RequiredControl> c = {
        {MAIN_INFO1, "textbox"},      {MAIN_INFO2, "textbox"},       {MAIN_VERSION, "text"},
        {MAIN_DATE, "text"},          {MAIN_ID1, "hex16"},           {MAIN_ID2, "hex16"},
        {MAIN_DEVICE_ID, "hex16"},    {MAIN_SAVE, "command"},        {MAIN_FONT, "command"},
        {MAIN_SYNC, "command"},       {MAIN_CORE_CLK, "double"},     {MAIN_MEM_CLK, "double"},
        {MAIN_TIM0, "int"},           {MAIN_TIM1, "int"},            {MAIN_TIM2, "int"},
        {MAIN_SET_CLOCKS, "command"}, {MAIN_IDENT, "text"},          {MAIN_IMAGE_FLAG, "onoff"},
        {MAIN_MEM_SELECTOR, "ring"},  {MAIN_VERSION_LINE, "text"},   {MAIN_STATUS, "text"},
        {MAIN_OPEN, "command"},       {MAIN_OPEN_MORE, "menu"},      {MAIN_REREAD, "command"},      {MAIN_LOAD_INIT, "command"},
        {MAIN_HELP, "command"},       {MAIN_EXIT, "command"},
        {MAIN_TEXT_CODEPAGE, "ring"}, {MAIN_TEXT_CP_NOTE, "text"},   {MAIN_INFO1_COUNT, "text"},
        {MAIN_INFO2_COUNT, "text"},   {MAIN_BOOT_SCREEN, "command"}, {MAIN_IMAGE_SUMMARY, "text"},
        {MAIN_STATUS_BAR, "status"},  {MAIN_MENU_CARD_ROMS, "menu"}, {MAIN_MENU_RECENT, "menu"},
        {MAIN_MENU_EDIT, "menu"},
    };
    // Each index from 0 to 15 adds a core clock, a memory clock and a memory type control, 16 * 3
    // = 48 entries. The three id arrays must hold at least 16 elements each, since the loop does
    // not ask their sizes.
    for (int g = 0; g < 16; ++g) {
        c.push_back({CoreClkCtl[g], "double"});
        c.push_back({MemClkCtl[g], "double"});
        c.push_back({MemTypeCtl[g], "hex16"});
    }
    return c;
}

}  // namespace

// Covers the main, font and boot screen panels. A control added to one of them becomes required
// only once it is in that panel's list.
void InstallCallbackTable() {
    // The division gives the number of rows, so a new row is counted without further change. It
    // works because kCallbacks is an array here; through a pointer the same expression would give
    // a wrong count.
    SetCallbackTable(kCallbacks, sizeof kCallbacks / sizeof kCallbacks[0]);
    SetRequiredControls(kMainPanelResource, MainControls());
    SetRequiredControls(kFontPanelResource, {{FONT_CANVAS, "canvas"}, {FONT_LIST, "list"},
                                             {FONT_OK, "command"}, {FONT_CANCEL, "command"},
                                             {FONT_IMAGE_CANVAS, "canvas"}, {FONT_HEIGHT, "ring"},
                                             {FONT_IMAGE_NOTE, "text"}});
    SetRequiredControls(kBootPanelResource, {{BOOT_CANVAS, "canvas"}, {BOOT_HEIGHT, "ring"}, {BOOT_NOTE, "text"},
                                             {BOOT_CLOSE, "command"}});
}

}  // namespace tarnell::app
