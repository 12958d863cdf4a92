// The callbacks of both windows. Each takes the six callback arguments, acts
// only on the events named, and returns 0.
#pragma once

#define TARNELL_CALLBACK(name) \
    int name(int panel, int control, int event, void* callbackData, int eventData1, int eventData2)

namespace tarnell::app {

// Image files and video memory.
TARNELL_CALLBACK(OpenBiosFile);
TARNELL_CALLBACK(OpenMoreMenu);
TARNELL_CALLBACK(CompareWithFile);
TARNELL_CALLBACK(SaveBiosFile);
TARNELL_CALLBACK(GetRAMbios);
TARNELL_CALLBACK(LoadInitBIOS);
// Tables and info strings.
TARNELL_CALLBACK(SyncWith1st);
TARNELL_CALLBACK(ChangeInfo);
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
// Shell.
TARNELL_CALLBACK(Help);
TARNELL_CALLBACK(Exit);

// Installs the table of these routines for LoadPanel and the controls each panel must carry.
void InstallCallbackTable();

}  // namespace tarnell::app
