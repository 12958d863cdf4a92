// A program with more privilege than its caller reads nothing the caller's environment points
// it to: a copy given the capability the README recommends, run as nobody, and a start through
// sudo, with the toolkit's plugin paths and the program's own file overrides set. Every file
// and folder they name is watched; the same run without the privilege shows the watch works.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/run.h"
#include "tests/fixtures/snapshot.h"

using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::TempDir;

namespace {

// Plugin folders the toolkit looks into under each plugin path.
const char* kPluginFolders[] = {"platforms", "platformthemes", "styles", "imageformats", "iconengines",
                                "platforminputcontexts", "generic", "xcbglintegrations"};

// Watches a folder tree for anything opened or read in it.
class Watch {
public:
    Watch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~Watch() { close(fd_); }
    bool add(const std::string& path) { return inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_ACCESS) >= 0; }
    // How many opens and reads happened since the last call.
    int events() {
        int n = 0;
        alignas(inotify_event) char buf[4096];
        for (ssize_t got; (got = read(fd_, buf, sizeof buf)) > 0;)
            for (char* p = buf; p < buf + got; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
                ++n;
        return n;
    }

private:
    int fd_;
};

}  // namespace

class Privileged : public QObject {
    Q_OBJECT

    TempDir dir_;
    std::string bait_;       // what the environment points to
    std::string plain_, capable_;  // copies of the program: as built, and with the capability

    // Runs program (as nobody when asNobody) until it waits in its event loop with its window
    // shown, then ends it. False when it ended by itself or never got there.
    bool runToTheWindow(const std::string& program, bool asNobody, const QStringList& extraEnv) {
        std::string exe = program;
        std::vector<std::string> args;
        if (asNobody && !tarnell::fixtures::AsNobodyCommand(&exe, &args)) return false;
        QStringList qargs;
        for (const auto& a : args) qargs << QString::fromStdString(a);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& k : env.keys())
            if (k.startsWith("TARNELL_") || k.startsWith("QT_") || k.startsWith("SUDO_")) env.remove(k);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        const QString b = QString::fromStdString(bait_);
        env.insert("QT_PLUGIN_PATH", b);
        env.insert("QT_QPA_PLATFORM_PLUGIN_PATH", b + "/platforms");
        env.insert("QT_STYLE_OVERRIDE", "bait");
        env.insert("QT_QPA_PLATFORMTHEME", "bait");
        env.insert("QT_QPA_FONTDIR", b + "/fonts");
        env.insert("TARNELL_UIR", b + "/Tarnell.uir");
        env.insert("TARNELL_SIMULATE", b + "/card.rom");
        env.insert("TARNELL_SIMULATE_STATE", b + "/card.state");
        for (const QString& e : extraEnv) env.insert(e.section('=', 0, 0), e.section('=', 1));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QString::fromStdString(exe), qargs);
        if (!p.waitForStarted(20000)) return false;
        QElapsedTimer guard;
        guard.start();
        bool shown = false;
        while (guard.elapsed() < 60000) {
            if (p.waitForFinished(50)) break;
            if (tarnell::fixtures::WaitsInEventLoop(p.processId())) {
                shown = true;
                break;
            }
        }
        p.terminate();
        if (!p.waitForFinished(20000)) p.kill();
        if (!shown) qWarning("%s", p.readAllStandardError().constData());
        return shown;
    }

private slots:
    void initTestCase() {
        if (geteuid() != 0) QSKIP("needs root: to give a copy the capability and to run as nobody");
        if (access("/usr/sbin/setcap", X_OK) != 0 && access("/sbin/setcap", X_OK) != 0)
            QSKIP("setcap is not installed");
        chmod(dir_.path().c_str(), 0755);
        bait_ = dir_.file("bait");
        QVERIFY(std::filesystem::create_directory(bait_));
        for (const char* f : kPluginFolders) QVERIFY(std::filesystem::create_directory(bait_ + "/" + f));
        QVERIFY(std::filesystem::create_directory(bait_ + "/fonts"));
        QVERIFY(QFile::copy(TARNELL_UIR, QString::fromStdString(bait_ + "/Tarnell.uir")));
        QVERIFY(ImageBuilder::GeForce2().fixChecksum().writeFile(bait_ + "/card.rom"));
        for (const auto& e : std::filesystem::recursive_directory_iterator(bait_))
            chmod(e.path().c_str(), e.is_directory() ? 0755 : 0644);
        chmod(bait_.c_str(), 0755);

        // Two copies of the program, each with the panel file beside it.
        for (const char* name : {"plain", "capable"}) {
            const std::string d = dir_.file(name);
            QVERIFY(std::filesystem::create_directory(d));
            chmod(d.c_str(), 0755);
            QVERIFY(QFile::copy(TARNELL_BIN, QString::fromStdString(d + "/tarnell")));
            QVERIFY(QFile::copy(TARNELL_UIR, QString::fromStdString(d + "/Tarnell.uir")));
            chmod((d + "/tarnell").c_str(), 0755);
            chmod((d + "/Tarnell.uir").c_str(), 0644);
        }
        plain_ = dir_.file("plain") + "/tarnell";
        capable_ = dir_.file("capable") + "/tarnell";
        const std::string cmd = "setcap cap_sys_rawio+ep '" + capable_ + "' 2>/dev/null";
        if (std::system(cmd.c_str()) != 0) QSKIP("this file system or kernel takes no file capabilities");
    }

    void theCallersPathsAreNeverRead_data() {
        QTest::addColumn<bool>("capable");
        QTest::addColumn<bool>("asNobody");
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<bool>("privileged");
        // Without more privilege than the caller the paths are the caller's to choose: the
        // same run reads them, which shows that the watch sees what is read.
        QTest::newRow("as nobody, no capability") << false << true << QStringList{} << false;
        QTest::newRow("as nobody, with the file capability") << true << true << QStringList{} << true;
        QTest::newRow("through sudo") << false << false
                                      << QStringList{"SUDO_UID=65534", "SUDO_GID=65534", "SUDO_USER=nobody"} << true;
    }
    void theCallersPathsAreNeverRead() {
        QFETCH(bool, capable);
        QFETCH(bool, asNobody);
        QFETCH(QStringList, env);
        QFETCH(bool, privileged);
        Watch watch;
        QVERIFY(watch.add(bait_));
        for (const char* f : kPluginFolders) QVERIFY(watch.add(bait_ + "/" + f));
        QVERIFY(watch.add(bait_ + "/fonts"));
        watch.events();
        QVERIFY2(runToTheWindow(capable ? capable_ : plain_, asNobody, env), "the window was not shown");
        const int seen = watch.events();
        if (privileged) QCOMPARE(seen, 0);
        else QVERIFY2(seen > 0, "the unprivileged run read nothing of the paths it was given");
    }
};

QTEST_GUILESS_MAIN(Privileged)
#include "privileged_test.moc"
