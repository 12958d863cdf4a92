// The start-up reads the panel file on a thread of its own while the application object is
// made. The thread that makes the application object must stay Qt's main thread: else the
// toolkit warns ("QApplication was not created in the main() thread") and takes the reader,
// a thread that soon ends, for the one its windows and timers belong to.
//
// Whether the reader asks Qt for its thread before the application object is made depends on
// timing, so each try is a process of its own that waits a different while (0 to 4 ms) between
// the two, most of them landing while the reader is at work.
#include <QCoreApplication>
#include <QThread>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/rte/rte.h"

namespace {

constexpr int kTries = 200;

bool g_toldNotMain = false;

void Listen(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (message.contains("not created in the main() thread")) g_toldNotMain = true;
}

// One start-up in a child process: 0 where the application object's thread is this one and Qt
// had nothing to say about it.
int OneStartUp(const char* panel, int waitMicroseconds, int argc, char** argv) {
    qInstallMessageHandler(Listen);
    PrepareLoadPanels(panel);
    std::this_thread::sleep_for(std::chrono::microseconds(waitMicroseconds));
    QCoreApplication app(argc, argv);
    const bool mine = app.thread() == QThread::currentThread() && !g_toldNotMain;
    DropPreparedPanels();
    return mine ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const char* panel = std::getenv("TARNELL_UIR");
    if (!panel) {
        std::fprintf(stderr, "TARNELL_UIR names no panel file\n");
        return 1;
    }
    int lost = 0;
    for (int i = 0; i < kTries; ++i) {
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child < 0) {
            std::perror("fork");
            return 1;
        }
        if (child == 0) _exit(OneStartUp(panel, (i * 4000) / kTries, argc, argv));
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
            std::fprintf(stderr, "FAIL: start-up %d did not end by itself\n", i);
            return 1;
        }
        lost += WEXITSTATUS(status);
    }
    if (lost) {
        std::fprintf(stderr, "FAIL: in %d of %d start-ups the panel file's reader thread became Qt's main thread\n",
                     lost, kTries);
        return 1;
    }
    std::printf("PASS: in %d start-ups the thread that made the application object was Qt's main thread\n", kTries);
    return 0;
}
