// Live clock commands. (Being built: reading and setting the card's clocks.)
#include "app/clock_cmds.h"

#include "app/callbacks.h"
#include "app/controls.h"
#include "app/globals.h"
#include "app/rte/rte.h"

namespace tarnell::app {

void AcquireClockHardware() {}
void ClockStartupReadCommandLine(int, char**) {}
void ClockStartupUnsupported() {
    for (int id : LiveClockControls) SetCtrlAttribute(mp, id, ATTR_DIMMED, 1);
}
bool ClockStartupSupported() { return false; }
void ClockShutdown() {}

TARNELL_CALLBACK(SetNewClocks) { return 0; }
TARNELL_CALLBACK(ChangeCoreClk) { return 0; }
TARNELL_CALLBACK(ChgMemClk) { return 0; }

}  // namespace tarnell::app
