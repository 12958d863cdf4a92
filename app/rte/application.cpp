/*
 * Holds the application object for the length of one callback and gathers the ways out of its
 * event loop. A closed window and a byte on the pipe both end in QuitUserInterface(0), while an
 * exception out of an event handler ends the process. The pipe, the byte kept from it, the
 * exception handler and the drop handlers are state of the whole process.
 */
#include "app/rte/application.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QSocketNotifier>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <map>

#include "app/rte/rte.h"
#include "app/rte/rte_qt.h"

namespace tarnell::rte {

namespace {

class QuitWhenClosed : public QObject {
public:
    QuitWhenClosed(QObject* parent, std::function<bool()> mayClose) : QObject(parent), mayClose_(std::move(mayClose)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::Close) return false;
        // Returning true swallows the refused close, so the window never sees the event; an
        // accepted close goes on to the window after the loop was told to quit.
        if (mayClose_ && !mayClose_()) {
            e->ignore();
            return true;
        }
        QuitUserInterface(0);
        return false;
    }

private:
    std::function<bool()> mayClose_;
};

int g_quitPipe[2] = {-1, -1};
int g_quitByte = 0;

std::map<int, FileDropHandler>& FileDropHandlers() {
    static std::map<int, FileDropHandler> handlers;
    return handlers;
}

void (*g_escaped)(const char*) = nullptr;

[[noreturn]] void Escaped(const char* what) {
    // Should the handler return, the abort below still keeps the noreturn promise.
    if (g_escaped) g_escaped(what);
    std::abort();
}

// Every event reaches its handler through notify: an exception stops here.
class Application : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            Escaped(e.what());
        } catch (...) {
            Escaped("an exception");
        }
    }
};

}  // namespace

void OnEscapedException(void (*handler)(const char* what)) { g_escaped = handler; }

int WithApplication(int argc, char** argv, const std::function<int()>& body) {
    Application app(argc, argv);
    return body();
}

void SetApplicationNames(const std::string& name, const std::string& version, const std::string& desktopFile) {
    QApplication::setApplicationName(QString::fromStdString(name));
    QApplication::setApplicationVersion(QString::fromStdString(version));
    QApplication::setDesktopFileName(QString::fromStdString(desktopFile));
}

void QuitOnClose(int panel, std::function<bool()> mayClose) {
    // The window is the filter's parent, so the filter lives exactly as long as it.
    if (QWidget* w = PanelWidget(panel)) w->installEventFilter(new QuitWhenClosed(w, std::move(mayClose)));
}

int QuitOnPipeByte() {
    if (g_quitPipe[1] >= 0) return g_quitPipe[1];
    // Non-blocking on both ends: the read loop below stops at an empty pipe instead of hanging,
    // and a signal handler's write cannot block on a full one.
    if (pipe2(g_quitPipe, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    auto* n = new QSocketNotifier(g_quitPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(n, &QSocketNotifier::activated, [] {
        unsigned char c;
        // Drains the pipe, as the notifier would fire again for bytes left in it. Of 15 and then
        // 2, QuitByte keeps 15.
        while (read(g_quitPipe[0], &c, 1) > 0)
            if (g_quitByte == 0) g_quitByte = c;
        QuitUserInterface(0);
    });
    return g_quitPipe[1];
}

int QuitByte() { return g_quitByte; }

void SetFileDropHandler(int panel, FileDropHandler handler, const std::vector<std::string>& suffixes) {
    FileDropHandlers()[panel] = handler;
    QStringList names;
    for (const std::string& s : suffixes) names << QString::fromStdString(s);
    SetDropHandler(panel, [](int p, const QString& path) {
        // Looked up at the time of the drop, so a handler set later for the same panel takes over.
        const auto it = FileDropHandlers().find(p);
        if (it != FileDropHandlers().end() && it->second)
            it->second(p, QFile::encodeName(path).toStdString());
    }, names);
}

}  // namespace tarnell::rte
