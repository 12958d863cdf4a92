// The signal hold: a signal that would end the process waits while a hold lives, on this
// thread and on any other, and is acted on as soon as the outermost hold ends. Each case runs
// in a child process, since the signals end it.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "base/signal_hold.h"

using tarnell::InstallSignalDeferral;
using tarnell::SignalHold;

namespace {

// Runs body in a child process; returns what it wrote on the pipe and how it ended.
struct Child {
    std::string said;
    int signal = 0;  // the signal that ended it, 0 when it exited
};

template <typename Body>
Child RunChild(Body body) {
    int p[2];
    EXPECT_EQ(pipe(p), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(p[0]);
        body(p[1]);
        _exit(0);
    }
    close(p[1]);
    Child c;
    char buf[256];
    for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;) c.said.append(buf, static_cast<size_t>(n));
    close(p[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    c.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return c;
}

void Say(int fd, const char* what) {
    if (write(fd, what, 1) < 0) _exit(3);
}

}  // namespace

// A signal sent to this thread inside nested holds waits until the outermost one ends, and
// then ends the process at once.
TEST(SignalHold, ASignalWaitsForTheOutermostHold) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGALRM}) {
        const Child c = RunChild([sig](int fd) {
            InstallSignalDeferral();
            {
                const SignalHold outer;
                {
                    const SignalHold inner;
                    raise(sig);
                    Say(fd, "a");  // still running inside the holds
                }
                Say(fd, "b");      // the inner hold's end lets nothing through
            }
            Say(fd, "c");          // never: the signal is acted on as the outer hold ends
        });
        EXPECT_EQ(c.said, "ab") << sig;
        EXPECT_EQ(c.signal, sig);
    }
}

// A signal that the kernel gives to another thread during a hold (the holding thread blocks
// it) waits too, and is acted on when the hold ends.
TEST(SignalHold, ASignalOnAnotherThreadWaitsToo) {
    const Child c = RunChild([](int fd) {
        InstallSignalDeferral();
        {
            const SignalHold hold;
            // The process-directed signal can only go to the other thread, which does not block it.
            // It is delivered to that thread as kill returns.
            std::thread other([] { kill(getpid(), SIGTERM); });
            other.join();
            Say(fd, "a");
        }
        Say(fd, "b");
    });
    EXPECT_EQ(c.said, "a");
    EXPECT_EQ(c.signal, SIGTERM);
}

// Outside a hold the default action happens at once; a signal the caller ignored stays ignored.
TEST(SignalHold, OutsideAHoldNothingChanges) {
    const Child ended = RunChild([](int fd) {
        InstallSignalDeferral();
        raise(SIGTERM);
        Say(fd, "a");
    });
    EXPECT_EQ(ended.said, "");
    EXPECT_EQ(ended.signal, SIGTERM);

    const Child ignored = RunChild([](int fd) {
        signal(SIGHUP, SIG_IGN);
        InstallSignalDeferral();
        {
            const SignalHold hold;
            raise(SIGHUP);
        }
        raise(SIGHUP);
        Say(fd, "a");
    });
    EXPECT_EQ(ignored.said, "a");
    EXPECT_EQ(ignored.signal, 0);
}
