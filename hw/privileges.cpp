#include "hw/privileges.h"

#include <grp.h>
#include <linux/capability.h>
#include <sys/auxv.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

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
    if (setgroups(0, nullptr) == 0 && setgid(g) == 0 && setuid(u) != 0) return;
}

bool HoldsRawIo() {
    if (geteuid() == 0) return true;
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0;
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    return (data[CAP_TO_INDEX(CAP_SYS_RAWIO)].effective & CAP_TO_MASK(CAP_SYS_RAWIO)) != 0;
}

// -1 until DropPrivileges runs; then whether the process held them just before.
int g_hadBeforeDrop = -1;

void DropCapabilities() {
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0;
    __user_cap_data_struct data[2] = {};
    syscall(SYS_capset, &header, data);
}

}  // namespace

void DropPrivileges() {
    if (g_hadBeforeDrop < 0) g_hadBeforeDrop = HoldsRawIo() ? 1 : 0;
    DropRoot();
    DropCapabilities();
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
}

bool HadHardwarePrivilege() { return g_hadBeforeDrop < 0 ? HoldsRawIo() : g_hadBeforeDrop == 1; }

bool RunsWithMorePrivilegeThanCaller() {
    if (getauxval(AT_SECURE) != 0) return true;
    if (getuid() != 0 && geteuid() != 0) return false;
    const char* uid = std::getenv("SUDO_UID");
    return uid && *uid && std::strtoul(uid, nullptr, 10) != 0;
}

namespace {


// Variables of the toolkit that are kept: they name no path.
constexpr const char* kHarmlessToolkitVariables[] = {
    "QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING",
    "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_FONT_DPI",
};

// Variables of the libraries beneath the toolkit that load code or files from a path.
constexpr const char* kLibraryPathVariables[] = {
    "LIBGL_DRIVERS_PATH", "__EGL_VENDOR_LIBRARY_DIRS", "__EGL_VENDOR_LIBRARY_FILENAMES",
    "__GLX_VENDOR_LIBRARY_NAME", "VK_ICD_FILENAMES", "VK_DRIVER_FILES", "VK_ADD_DRIVER_FILES",
    "VK_LAYER_PATH", "VK_ADD_LAYER_PATH", "VK_INSTANCE_LAYERS", "GIO_MODULE_DIR", "GIO_EXTRA_MODULES",
    "GTK_PATH", "GTK_MODULES", "GTK3_MODULES", "GTK_EXE_PREFIX", "GTK_DATA_PREFIX",
    "GDK_PIXBUF_MODULE_FILE", "GDK_PIXBUF_MODULEDIR", "FONTCONFIG_FILE", "FONTCONFIG_PATH",
    "FONTCONFIG_SYSROOT", "XCURSOR_PATH", "XLOCALEDIR", "XCOMPOSEFILE", "XKB_CONFIG_ROOT",
    "XKB_CONFIG_EXTRA_PATH",
};

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool Ignored(const std::string& name) {
    if (StartsWith(name, "TARNELL_")) return true;
    for (const char* n : kLibraryPathVariables)
        if (name == n) return true;
    if (!StartsWith(name, "QT_") && !StartsWith(name, "QML_") && !StartsWith(name, "QML2_")) return false;
    for (const char* n : kHarmlessToolkitVariables)
        if (name == n) return false;
    return true;
}

// A path no folder can ever be at: everything beneath it fails with ENOTDIR.
constexpr const char* kNoFolder = "/dev/null";

std::string g_callersConfigFolder;

}  // namespace

const std::string& CallersConfigFolder() { return g_callersConfigFolder; }

std::string RefusedToolkitOption(int argc, const char* const* argv) {
    // Options of the toolkit, its platform plugins and its widgets that load code or read a
    // file: each takes its value from the next argument or after '='.
    static const char* const kRefused[] = {"platformpluginpath", "plugin", "platformtheme", "style", "stylesheet",
                                           "qwindowicon", "icon", "testability", "qmljsdebugger"};
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!a || a[0] != '-') continue;
        std::string name = a + 1;
        if (!name.empty() && name[0] == '-') name.erase(0, 1);
        const size_t eq = name.find('=');
        const std::string value = eq == std::string::npos ? (i + 1 < argc && argv[i + 1] ? argv[i + 1] : "")
                                                          : name.substr(eq + 1);
        if (eq != std::string::npos) name.resize(eq);
        for (const char* r : kRefused)
            if (name == r) return a;
        // A platform by name is taken; its arguments (after ':') can name files.
        if (name == "platform" && value.find(':') != std::string::npos)
            return eq == std::string::npos ? std::string(a) + " " + value : std::string(a);
    }
    return "";
}

namespace {

void PointUserFoldersAtNone() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (config && config[0] == '/') g_callersConfigFolder = config;
    else if (home && home[0] == '/') g_callersConfigFolder = std::string(home) + "/.config";
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        setenv(v, kNoFolder, 1);
    unsetenv("XDG_CONFIG_DIRS");  // the default: /etc/xdg
    unsetenv("XDG_DATA_DIRS");    // the default: /usr/local/share:/usr/share
}

}  // namespace

std::vector<std::string> IgnoreCallersPathVariables() {
    PointUserFoldersAtNone();
    std::vector<std::string> names;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        if (Ignored(name)) names.push_back(name);
    }
    for (const std::string& n : names) unsetenv(n.c_str());
    // The platform by name only: its arguments can name files (a configuration file, a device).
    if (const char* p = std::getenv("QT_QPA_PLATFORM")) {
        std::string kept;
        for (const char* c = p; *c; ++c) {
            if (*c == ':') {
                while (*c && *c != ';') ++c;
                if (!*c) break;
            }
            kept += *c;
        }
        setenv("QT_QPA_PLATFORM", kept.c_str(), 1);
    }
    return names;
}

}  // namespace tarnell::hw
