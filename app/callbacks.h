// The callbacks of both windows. Each takes the six callback arguments, acts
// only on the events named, and returns 0. A callback may leave any argument unused.
#pragma once

#define TARNELL_CALLBACK(name)                                                                  \
    int name([[maybe_unused]] int panel, [[maybe_unused]] int control, [[maybe_unused]] int event, \
             [[maybe_unused]] void* callbackData, [[maybe_unused]] int eventData1,                \
             [[maybe_unused]] int eventData2)

namespace tarnell::app {

// Image files and video memory.
TARNELL_CALLBACK(OpenBiosFile);
TARNELL_CALLBACK(OpenMoreMenu);
TARNELL_CALLBACK(CompareWithFile);
TARNELL_CALLBACK(SaveBiosFile);
TARNELL_CALLBACK(GetRAMbios);
TARNELL_CALLBACK(LoadInitBIOS);
TARNELL_CALLBACK(CardRomMenu);
TARNELL_CALLBACK(RecentMenu);
// Edit history.
TARNELL_CALLBACK(EditMenu);
TARNELL_CALLBACK(UndoEdit);
TARNELL_CALLBACK(RedoEdit);
TARNELL_CALLBACK(RevertToSaved);
// Tables and info strings.
TARNELL_CALLBACK(SyncWith1st);
TARNELL_CALLBACK(ChangeInfo);
TARNELL_CALLBACK(ChgTextCodePage);
// The boot screen window.
TARNELL_CALLBACK(ShowBootScreen);
TARNELL_CALLBACK(ChgBootHeight);
TARNELL_CALLBACK(CloseBootScreen);
// Live clocks.
TARNELL_CALLBACK(SetNewClocks);
TARNELL_CALLBACK(ChangeCoreClk);
TARNELL_CALLBACK(ChgMemClk);
// Fonts.
TARNELL_CALLBACK(ChangeFntDlg);
TARNELL_CALLBACK(ChgCPage);
TARNELL_CALLBACK(fp_OK);
TARNELL_CALLBACK(fp_Cancel);
TARNELL_CALLBACK(ChgFontHeight);
TARNELL_CALLBACK(ExportFontsCmd);
// Shell.
TARNELL_CALLBACK(Help);
TARNELL_CALLBACK(AboutTarnell);
TARNELL_CALLBACK(Exit);

// Installs the table of these routines for LoadPanel and the controls each panel must carry.
void InstallCallbackTable();

}  // namespace tarnell::app
