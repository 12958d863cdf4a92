#include "app/rte/application.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QSocketNotifier>
#include <QWidget>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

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

int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char c = 1;
    if (write(g_signalPipe[1], &c, 1) < 0) { /* the loop is ending anyway */ }
}

std::map<int, FileDropHandler>& FileDropHandlers() {
    static std::map<int, FileDropHandler> handlers;
    return handlers;
}

}  // namespace

int WithApplication(int argc, char** argv, const std::function<int()>& body) {
    QApplication app(argc, argv);
    return body();
}

void SetApplicationNames(const std::string& name, const std::string& version, const std::string& desktopFile) {
    QApplication::setApplicationName(QString::fromStdString(name));
    QApplication::setApplicationVersion(QString::fromStdString(version));
    QApplication::setDesktopFileName(QString::fromStdString(desktopFile));
}

void QuitOnClose(int panel, std::function<bool()> mayClose) {
    if (QWidget* w = PanelWidget(panel)) w->installEventFilter(new QuitWhenClosed(w, std::move(mayClose)));
}

void QuitOnSignals(std::initializer_list<int> which) {
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* n = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(n, &QSocketNotifier::activated, [] {
        char c;
        while (read(g_signalPipe[0], &c, 1) > 0) {
        }
        QuitUserInterface(0);
    });
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : which) sigaction(sig, &sa, nullptr);
}

void SetFileDropHandler(int panel, FileDropHandler handler, const std::vector<std::string>& suffixes) {
    FileDropHandlers()[panel] = handler;
    QStringList names;
    for (const std::string& s : suffixes) names << QString::fromStdString(s);
    SetDropHandler(panel, [](int p, const QString& path) {
        const auto it = FileDropHandlers().find(p);
        if (it != FileDropHandlers().end() && it->second)
            it->second(p, QFile::encodeName(path).toStdString());
    }, names);
}

}  // namespace tarnell::rte
