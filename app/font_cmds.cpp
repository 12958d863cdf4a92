// Font commands. (Being built: code page files, preview, replacement.)
#include "app/callbacks.h"
#include "app/rte/rte.h"

namespace tarnell::app {

TARNELL_CALLBACK(ChangeFntDlg) { return 0; }
TARNELL_CALLBACK(ChgCPage) { return 0; }
TARNELL_CALLBACK(fp_OK) { return 0; }
TARNELL_CALLBACK(fp_Cancel) { return 0; }

}  // namespace tarnell::app
