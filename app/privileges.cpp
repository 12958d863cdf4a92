// Hardware access is opened first, then every privilege is dropped before any
// window or file dialog appears.
#include <grp.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/clock_cmds.h"
#include "app/startup.h"
#include "hw/physmem.h"

namespace tarnell::app {

namespace {

void DropCapabilities() {
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0;
    __user_cap_data_struct data[2] = {};
    syscall(SYS_capset, &header, data);
}

void DropRoot() {
    if (getuid() != 0 && geteuid() != 0) return;
    const char* uid = std::getenv("SUDO_UID");
    const char* gid = std::getenv("SUDO_GID");
    if (!uid || !gid) return;  // a real root session keeps its user, without capabilities
    const uid_t u = static_cast<uid_t>(std::strtoul(uid, nullptr, 10));
    const gid_t g = static_cast<gid_t>(std::strtoul(gid, nullptr, 10));
    if (u == 0) return;
    if (setgroups(0, nullptr) != 0 || setgid(g) != 0 || setuid(u) != 0) {
        // Could not become the user again: carry on without capabilities.
        return;
    }
}

}  // namespace

std::string AcquireHardwareAndDropPrivileges() {
    std::string note;
    if (const char* sim = std::getenv("TARNELL_SIMULATE"); sim && *sim) {
        hw::InstallPhysMem(hw::MakeSimulatedPhysMem(sim));
        note = "simulated card";
    } else {
        std::string why;
        auto mem = hw::MakeDevMemPhysMem(&why);
        note = mem ? "physical memory" : why;
        hw::InstallPhysMem(mem ? std::move(mem) : hw::MakeNoPhysMem());
    }
    AcquireClockHardware();
    DropRoot();
    DropCapabilities();
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    return note;
}

}  // namespace tarnell::app
