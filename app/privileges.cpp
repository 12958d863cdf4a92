// Hardware access is opened first, then every privilege is dropped before any
// window or file dialog appears.

#include <string>

#include "app/card_roms.h"
#include "app/clock_cmds.h"
#include "app/startup.h"
#include "hw/privileges.h"
#include "ops/card.h"

namespace tarnell::app {

std::string AcquireHardwareAndDropPrivileges() {
    // A caller with less privilege than the process chooses no code or files for it: nothing
    // it names in the environment is read from here on, by this program or the toolkit.
    if (hw::RunsWithMorePrivilegeThanCaller()) hw::IgnoreCallersPathVariables();
    const ops::CardMemoryChoice memory = ops::InstallCardMemory();
    const std::string note = memory.backend == ops::CardBackend::Simulated ? "simulated card"
                             : memory.backend == ops::CardBackend::Linux   ? "physical memory"
                                                                           : memory.why;
    AcquireClockHardware();
    // Only root may open the cards' ROM files; they are read later from the Open drop-down.
    OpenCardRomFiles();
    hw::DropPrivileges();
    return note;
}

}  // namespace tarnell::app
