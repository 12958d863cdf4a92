// Image commands. (Being built: open, save, re-read, load-and-initialise, sync, info boxes.)
#include "app/callbacks.h"
#include "app/rte/rte.h"

namespace tarnell::app {

TARNELL_CALLBACK(OpenBiosFile) { return 0; }
TARNELL_CALLBACK(SaveBiosFile) { return 0; }
TARNELL_CALLBACK(GetRAMbios) { return 0; }
TARNELL_CALLBACK(LoadInitBIOS) { return 0; }
TARNELL_CALLBACK(SyncWith1st) { return 0; }
TARNELL_CALLBACK(ChangeInfo) { return 0; }

}  // namespace tarnell::app
