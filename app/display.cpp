#include "app/display.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QStringList>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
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

// The toolkit's platform plugins, found where it looks for them: the folder named by
// -platformpluginpath or QT_QPA_PLATFORM_PLUGIN_PATH, then "platforms" beneath each folder of
// QT_PLUGIN_PATH, the toolkit's own plugin folder and the program's folder; and those built in.
// A plugin is known by the platform names (keys) of its metadata, which is read from the file
// without loading it; the toolkit matches a name to them without regard to case.
class PlatformPlugins {
public:
    PlatformPlugins(int argc, char** argv) {
        std::string direct = Env("QT_QPA_PLATFORM_PLUGIN_PATH");
        for (int i = 1; i + 1 < argc; ++i)
            if (std::strcmp(argv[i], "-platformpluginpath") == 0 || std::strcmp(argv[i], "--platformpluginpath") == 0)
                direct = argv[i + 1];
        if (!direct.empty()) folders_ << QString::fromLocal8Bit(direct.c_str());
        for (const std::string& p : Split(Env("QT_PLUGIN_PATH"), ':'))
            if (!p.empty()) folders_ << QString::fromLocal8Bit(p.c_str()) + "/platforms";
        folders_ << QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms";
        char exe[4096];
        if (const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1); n > 0) {
            exe[n] = 0;
            folders_ << QFileInfo(QString::fromLocal8Bit(exe)).absolutePath() + "/platforms";
        }
    }

    // A plugin answers to the platform name.
    bool has(const std::string& name) const {
        const QString wanted = QString::fromLocal8Bit(name.c_str());
        for (const QStaticPlugin& p : QPluginLoader::staticPlugins())
            if (Keys(p.metaData()).contains(wanted, Qt::CaseInsensitive)) return true;
        // The plugin of a platform is usually named after it (libqxcb.so for xcb): such a file is
        // taken for it without being read (the toolkit reads it as it starts, and every start
        // would pay for reading it twice); only where there is none are the plugins' names read.
        const QString usual = "libq" + wanted.toLower() + ".so";
        for (const QString& f : folders_)
            if (QFileInfo::exists(f + "/" + usual)) return true;
        for (const QString& file : files())
            if (Keys(file).contains(wanted, Qt::CaseInsensitive)) return true;
        return false;
    }

    // Every platform name a plugin answers to, sorted, each once.
    std::vector<std::string> names() const {
        QStringList all;
        for (const QStaticPlugin& p : QPluginLoader::staticPlugins()) all += Keys(p.metaData());
        for (const QString& file : files()) all += Keys(file);
        for (QString& k : all) k = k.toLower();
        all.sort();
        all.removeDuplicates();
        std::vector<std::string> out;
        for (const QString& k : all) out.push_back(k.toStdString());
        return out;
    }

private:
    static QStringList Keys(const QJsonObject& meta) {
        QStringList keys;
        if (meta.value("IID").toString() != "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3")
            return keys;
        for (const QJsonValue& k : meta.value("MetaData").toObject().value("Keys").toArray()) keys << k.toString();
        return keys;
    }
    static QStringList Keys(const QString& file) { return Keys(QPluginLoader(file).metaData()); }

    QStringList files() const {
        QStringList out;
        for (const QString& f : folders_)
            for (const QFileInfo& i : QDir(f).entryInfoList(QDir::Files | QDir::Readable, QDir::Name))
                if (QLibrary::isLibrary(i.fileName())) out << i.absoluteFilePath();
        return out;
    }

    QStringList folders_;
};

// "a", "a" and "b", "a", "b" and "c"
std::string NamesInWords(const std::vector<std::string>& names, bool quoted) {
    std::string out;
    for (size_t k = 0; k < names.size(); ++k) {
        if (k > 0) out += k + 1 == names.size() ? " and " : ", ";
        out += quoted ? "\"" + names[k] + "\"" : names[k];
    }
    return out;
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

    const PlatformPlugins plugins(argc, argv);
    std::string usable, why;
    std::vector<std::string> missing;  // platforms asked for that no plugin answers to
    for (const std::string& c : candidates) {
        const std::string name = c.substr(0, c.find(':'));
        if (name.empty()) continue;
        std::string fault;
        if (name == "xcb") {
            if (x.empty()) fault = "DISPLAY is not set";
            else if (!XAnswers(x)) fault = "the X display \"" + x + "\" does not answer";
            else if (!plugins.has(name)) fault = "the toolkit's X11 platform plugin (xcb) is not installed";
        } else if (name.rfind("wayland", 0) == 0) {
            if (wayland.empty()) fault = "WAYLAND_DISPLAY is not set";
            else if (!WaylandAnswers(wayland)) fault = "the Wayland display \"" + wayland + "\" does not answer";
            else if (!plugins.has(name)) fault = "the toolkit's Wayland platform plugin is not installed";
        } else if (!plugins.has(name)) {
            // The toolkit would end the program itself, with a stack of its own.
            if (std::find(missing.begin(), missing.end(), name) == missing.end()) missing.push_back(name);
            continue;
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
    if (!choice.canShow && why.empty() && !missing.empty()) {
        // Only platforms without a plugin were asked for: nothing can start, with a window or without.
        const std::string where = platformArg ? "-platform" : "QT_QPA_PLATFORM";
        const std::string undo = platformArg ? "leave out -platform" : "unset QT_QPA_PLATFORM";
        const std::vector<std::string> installed = plugins.names();
        choice.noPlatform = true;
        choice.why = where + " names " + (missing.size() == 1 ? "the platform " : "the platforms ") +
                     NamesInWords(missing, true) + ", for which the toolkit has no plugin here; " + undo +
                     (installed.empty() ? std::string(" (no platform plugin is installed)")
                                        : " or name an installed platform: " + NamesInWords(installed, false));
        return choice;
    }
    if (!choice.canShow) {
        for (const std::string& m : missing) why += (why.empty() ? "" : ", ") + ("no plugin for the platform \"" + m + "\"");
        usable = "offscreen";
        choice.why = "cannot show the window: no display can be reached (" + why +
                     "). Clocks given as c=MHz or m=MHz are set without a display.";
    }
    setenv("QT_QPA_PLATFORM", usable.c_str(), 1);
    if (platformArg) *platformArg = strdup(usable.c_str());
    return choice;
}

}  // namespace tarnell::app
