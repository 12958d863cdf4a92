#include "app/display.h"

#include <QLibraryInfo>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tarnell::app {

namespace {

// How long a display may take to accept the connection.
constexpr int kAnswerMs = 700;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// True when the X server named by display accepts a connection in time. The toolkit's own
// connection would block for as long as the server does not answer, so the attempt runs in a
// child process that is given up after kAnswerMs.
bool XAnswers(const std::string& display) {
    if (display.empty()) return false;
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) {
        close(p[0]);
        close(p[1]);
        return false;
    }
    if (pid == 0) {
        xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
        const char ok = (c && !xcb_connection_has_error(c)) ? 1 : 0;
        if (write(p[1], &ok, 1) < 0) { /* the parent takes silence as no answer */ }
        _exit(0);
    }
    close(p[1]);
    pollfd f{p[0], POLLIN, 0};
    int r;
    do r = poll(&f, 1, kAnswerMs);
    while (r < 0 && errno == EINTR);
    char ok = 0;
    const bool answered = r > 0 && read(p[0], &ok, 1) == 1 && ok == 1;
    close(p[0]);
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return answered;
}

// True when the Wayland compositor's socket accepts a connection.
bool WaylandAnswers(const std::string& display) {
    if (display.empty()) return false;
    std::string path = display;
    if (path[0] != '/') {
        const std::string dir = Env("XDG_RUNTIME_DIR");
        if (dir.empty()) return false;
        path = dir + "/" + path;
    }
    sockaddr_un a{};
    if (path.size() >= sizeof a.sun_path) return false;
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, path.c_str(), path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

bool HaveWaylandPlugin() {
    const std::string dir = QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/platforms/";
    return access((dir + "libqwayland-generic.so").c_str(), R_OK) == 0 ||
           access((dir + "libqwayland-egl.so").c_str(), R_OK) == 0;
}

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const size_t at = s.find(sep, from);
        parts.push_back(s.substr(from, at - from));
        if (at == std::string::npos) return parts;
        from = at + 1;
    }
}

}  // namespace

DisplayChoice ChooseDisplay(int argc, char** argv) {
    // The platform asked for: the command line's wins over the environment's, as in the toolkit.
    char** platformArg = nullptr;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            platformArg = &argv[i + 1];
    const std::string asked = platformArg ? *platformArg : Env("QT_QPA_PLATFORM");
    const std::string x = Env("DISPLAY"), wayland = Env("WAYLAND_DISPLAY");

    std::vector<std::string> candidates;
    if (!asked.empty()) candidates = Split(asked, ';');
    else if (Env("XDG_SESSION_TYPE") == "wayland") candidates = {"wayland", "xcb"};
    else candidates = {"xcb", "wayland"};

    std::string usable, why;
    for (const std::string& c : candidates) {
        const std::string name = c.substr(0, c.find(':'));
        if (name.empty()) continue;
        std::string fault;
        if (name == "xcb") {
            if (x.empty()) fault = "DISPLAY is not set";
            else if (!XAnswers(x)) fault = "the X display \"" + x + "\" does not answer";
        } else if (name.rfind("wayland", 0) == 0) {
            if (wayland.empty()) fault = "WAYLAND_DISPLAY is not set";
            else if (!WaylandAnswers(wayland)) fault = "the Wayland display \"" + wayland + "\" does not answer";
            else if (!HaveWaylandPlugin()) fault = "the toolkit's Wayland platform plugin is not installed";
        }
        // Any other platform (offscreen, vnc, linuxfb, ...) was asked for by name: taken as it is.
        if (fault.empty()) {
            usable += (usable.empty() ? "" : ";") + c;
        } else if (why.find(fault) == std::string::npos) {
            why += (why.empty() ? "" : ", ") + fault;
        }
    }

    DisplayChoice choice;
    choice.canShow = !usable.empty();
    if (!choice.canShow) {
        usable = "offscreen";
        choice.why = "cannot show the window: no display can be reached (" + why +
                     "). Clocks given as c=MHz or m=MHz are set without a display.";
    }
    setenv("QT_QPA_PLATFORM", usable.c_str(), 1);
    if (platformArg) *platformArg = strdup(usable.c_str());
    return choice;
}

}  // namespace tarnell::app
