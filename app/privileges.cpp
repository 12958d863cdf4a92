// Hardware access is opened first, then every privilege is dropped before any
// window or file dialog appears.

#include <cstdlib>
#include <string>

#include "app/card_roms.h"
#include "app/clock_cmds.h"
#include "app/startup.h"
#include "hw/physmem.h"
#include "hw/privileges.h"

namespace tarnell::app {

std::string AcquireHardwareAndDropPrivileges() {
    // A caller with less privilege than the process chooses no code or files for it: nothing
    // it names in the environment is read from here on, by this program or the toolkit.
    if (hw::RunsWithMorePrivilegeThanCaller()) hw::IgnoreCallersPathVariables();
    std::string note;
    if (const char* sim = std::getenv("TARNELL_SIMULATE"); sim && *sim) {
        hw::InstallPhysMem(hw::MakeSimulatedPhysMem(sim));
        note = "simulated card";
    } else {
        std::string why;
        auto mem = hw::MakeDevMemPhysMem(&why);
        note = mem ? "physical memory" : why;
        hw::InstallPhysMem(mem ? std::move(mem) : hw::MakeNoPhysMem(why));
    }
    AcquireClockHardware();
    // Only root may open the cards' ROM files; they are read later from the Open drop-down.
    OpenCardRomFiles();
    hw::DropPrivileges();
    return note;
}

}  // namespace tarnell::app
