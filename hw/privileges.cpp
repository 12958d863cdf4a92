#include "hw/privileges.h"

#include <grp.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>

namespace tarnell::hw {

namespace {

void DropRoot() {
    if (getuid() != 0 && geteuid() != 0) return;
    const char* uid = std::getenv("SUDO_UID");
    const char* gid = std::getenv("SUDO_GID");
    if (!uid || !gid) return;  // a real root session keeps its user, without capabilities
    const uid_t u = static_cast<uid_t>(std::strtoul(uid, nullptr, 10));
    const gid_t g = static_cast<gid_t>(std::strtoul(gid, nullptr, 10));
    if (u == 0) return;
    // When the user cannot be taken back, the capabilities still go below.
    if (setgroups(0, nullptr) == 0 && setgid(g) == 0) (void)setuid(u);
}

void DropCapabilities() {
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0;
    __user_cap_data_struct data[2] = {};
    syscall(SYS_capset, &header, data);
}

}  // namespace

void DropPrivileges() {
    DropRoot();
    DropCapabilities();
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
}

}  // namespace tarnell::hw
