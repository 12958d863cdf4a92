// A program with more privilege than its caller reads nothing the caller's environment points
// it to: a copy given the capability the README recommends, run as nobody, and a start through
// sudo, with the toolkit's plugin paths and the program's own file overrides set. Every file
// and folder they name is watched; the same run without the privilege shows the watch works.
// The same copy refuses, before anything starts, every toolkit option on its command line that
// names a path, a plugin or a platform's arguments, and a platform it has no plugin for (looked
// for where it looks, not where the caller points); and it reads none of the caller's own
// configuration of the toolkit and of fontconfig (logging rules, font folders) and writes no
// font cache into the caller's cache folder.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/run.h"
#include "tests/fixtures/snapshot.h"

using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::TempDir;

namespace {

// A font file of the system's, for the caller's own font folder.
std::string AnyFontFile() {
    for (const char* root : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            const std::string p = it->path().string();
            if (p.size() > 4 && (p.ends_with(".ttf") || p.ends_with(".otf") || p.ends_with(".pfb"))) return p;
        }
    }
    return "/dev/null";
}

// Plugin folders the toolkit looks into under each plugin path.
const char* kPluginFolders[] = {"platforms", "platformthemes", "styles", "imageformats", "iconengines",
                                "platforminputcontexts", "generic", "xcbglintegrations"};

// Watches a folder tree for anything opened or read in it.
class Watch {
public:
    Watch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~Watch() { close(fd_); }
    bool add(const std::string& path) {
        return inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_ACCESS | IN_CREATE) >= 0;
    }
    bool addTree(const std::string& path) {
        if (!add(path)) return false;
        for (const auto& e : std::filesystem::recursive_directory_iterator(path))
            if (e.is_directory() && !add(e.path().string())) return false;
        return true;
    }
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

    struct Ran {
        bool shown = false;      // it waited in its event loop with its window shown (then ended)
        bool exited = false;     // it ended by itself with exit code `code`
        int code = -1;
        QByteArray err;
    };

    // Runs program with args (as nobody when asNobody) until it ends by itself, or until it
    // waits in its event loop with its window shown, when it is ended.
    Ran run(const std::string& program, bool asNobody, const QStringList& programArgs, const QStringList& extraEnv,
            bool baitEnvironment = true) {
        Ran ran;
        std::string exe = program;
        std::vector<std::string> args;
        if (asNobody && !tarnell::fixtures::AsNobodyCommand(&exe, &args)) return ran;
        QStringList qargs;
        for (const auto& a : args) qargs << QString::fromStdString(a);
        qargs << programArgs;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& k : env.keys())
            if (k.startsWith("TARNELL_") || k.startsWith("QT_") || k.startsWith("SUDO_")) env.remove(k);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        const QString b = QString::fromStdString(bait_);
        if (baitEnvironment) {
            env.insert("QT_PLUGIN_PATH", b);
            env.insert("QT_QPA_PLATFORM_PLUGIN_PATH", b + "/platforms");
            env.insert("QT_STYLE_OVERRIDE", "bait");
            env.insert("QT_QPA_PLATFORMTHEME", "bait");
            env.insert("QT_QPA_FONTDIR", b + "/fonts");
            env.insert("TARNELL_UIR", b + "/Tarnell.uir");
            env.insert("TARNELL_SIMULATE", b + "/card.rom");
            env.insert("TARNELL_SIMULATE_STATE", b + "/card.state");
        }
        env.insert("BAIT_PLUGIN_MARK", QString::fromStdString(mark_));
        for (const QString& e : extraEnv) env.insert(e.section('=', 0, 0), e.section('=', 1));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QString::fromStdString(exe), qargs);
        if (!p.waitForStarted(20000)) return ran;
        QElapsedTimer guard;
        guard.start();
        while (guard.elapsed() < 60000) {
            if (p.waitForFinished(50)) {
                ran.exited = p.exitStatus() == QProcess::NormalExit;
                ran.code = p.exitCode();
                break;
            }
            if (tarnell::fixtures::WaitsInEventLoop(p.processId())) {
                ran.shown = true;
                break;
            }
        }
        if (p.state() != QProcess::NotRunning) {
            p.terminate();
            if (!p.waitForFinished(20000)) p.kill();
        }
        ran.err = p.readAllStandardError();
        return ran;
    }

    // Runs program (as nobody when asNobody) until it waits in its event loop with its window
    // shown, then ends it. False when it ended by itself or never got there.
    bool runToTheWindow(const std::string& program, bool asNobody, const QStringList& extraEnv) {
        const Ran r = run(program, asNobody, {}, extraEnv);
        if (!r.shown) qWarning("%s", r.err.constData());
        return r.shown;
    }

    std::string mark_;  // written by the bait platform plugin when it is loaded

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
        // The bait platform plugin, and files for the options that name one.
        QVERIFY(QFile::copy(TARNELL_BAIT_PLUGIN, QString::fromStdString(bait_ + "/platforms/libqbait.so")));
        QVERIFY(std::filesystem::create_directory(bait_ + "/files"));
        for (const char* f : {"offscreen.json", "style.qss", "icon.png"})
            std::ofstream(bait_ + "/files/" + f) << "{}\n";
        // The caller's own configuration: logging rules for the toolkit, a fontconfig file that
        // names a font folder, an empty cache folder, and the system folders pointed here too.
        for (const char* d : {"config", "config/QtProject", "config/fontconfig", "userfonts", "cache", "data",
                              "data/fonts", "xdg", "xdg/QtProject"})
            QVERIFY(std::filesystem::create_directories(bait_ + "/" + d));
        std::ofstream(bait_ + "/config/QtProject/qtlogging.ini") << "[Rules]\n*.debug=true\n";
        std::ofstream(bait_ + "/xdg/QtProject/qtlogging.ini") << "[Rules]\n*.debug=true\n";
        std::ofstream(bait_ + "/config/fontconfig/fonts.conf")
            << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig><dir>" << bait_
            << "/userfonts</dir></fontconfig>\n";
        QVERIFY(QFile::copy(QString::fromStdString(AnyFontFile()), QString::fromStdString(bait_ + "/userfonts/font")));
        QVERIFY(QFile::copy(TARNELL_UIR, QString::fromStdString(bait_ + "/Tarnell.uir")));
        QVERIFY(ImageBuilder::GeForce2().fixChecksum().writeFile(bait_ + "/card.rom"));
        for (const auto& e : std::filesystem::recursive_directory_iterator(bait_))
            chmod(e.path().c_str(), e.is_directory() ? 0755 : 0644);
        chmod(bait_.c_str(), 0755);
        chmod((bait_ + "/cache").c_str(), 0777);
        mark_ = dir_.file("marks") + "/loaded";
        QVERIFY(std::filesystem::create_directory(dir_.file("marks")));
        chmod(dir_.file("marks").c_str(), 0777);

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

    // Each toolkit option that names a path, a plugin or a platform's arguments: the capable
    // copy, run as nobody, says so in one line naming it and ends with exit code 1 before it
    // starts anything; the bait plugin's constructor never runs and nothing of the bait is
    // opened. The plain copy, for the options that load the bait plugin or read a file, shows
    // that the mark and the watch see it.
    void everyOptionThatNamesCodeOrAFileIsRefused_data() {
        const QString b = QString::fromStdString(bait_);
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("named");    // how the line names the option
        QTest::addColumn<bool>("plainReads");  // the plain copy loads the plugin or opens the file
        QTest::newRow("-platformpluginpath") << QStringList{"-platformpluginpath", b + "/platforms", "-platform", "bait"}
                                             << "-platformpluginpath" << true;
        QTest::newRow("--platformpluginpath") << QStringList{"--platformpluginpath", b + "/platforms", "--platform",
                                                             "bait"}
                                              << "--platformpluginpath" << true;
        QTest::newRow("-platform NAME:ARGS") << QStringList{"-platform", "offscreen:configfile=" + b + "/files/offscreen.json"}
                                             << "-platform offscreen:configfile=" + b + "/files/offscreen.json" << true;
        QTest::newRow("-plugin") << QStringList{"-plugin", "bait"} << "-plugin" << false;
        QTest::newRow("-platformtheme") << QStringList{"-platformtheme", "bait"} << "-platformtheme" << false;
        QTest::newRow("-style") << QStringList{"-style", "bait"} << "-style" << false;
        QTest::newRow("-style=") << QStringList{"-style=bait"} << "-style=bait" << false;
        QTest::newRow("-stylesheet") << QStringList{"-stylesheet", b + "/files/style.qss"} << "-stylesheet" << false;
        QTest::newRow("-qwindowicon") << QStringList{"-qwindowicon", b + "/files/icon.png"} << "-qwindowicon" << false;
        QTest::newRow("-icon") << QStringList{"-icon", b + "/files/icon.png"} << "-icon" << false;
        QTest::newRow("-testability") << QStringList{"-testability"} << "-testability" << false;
        QTest::newRow("-qmljsdebugger=") << QStringList{"-qmljsdebugger=file:" + b + "/files/socket"}
                                         << "-qmljsdebugger=file:" + b + "/files/socket" << false;
        QTest::newRow("after the clock words") << QStringList{"c=200", "m=166", "-plugin", "bait"} << "-plugin" << false;
    }
    void everyOptionThatNamesCodeOrAFileIsRefused() {
        QFETCH(QStringList, args);
        QFETCH(QString, named);
        QFETCH(bool, plainReads);
        Watch watch;
        QVERIFY(watch.addTree(bait_));
        watch.events();
        QFile::remove(QString::fromStdString(mark_));
        const Ran refused = run(capable_, true, args, {}, false);
        const int seen = watch.events();
        QVERIFY2(refused.exited && refused.code == 1, refused.err.constData());
        const QStringList lines = QString::fromLocal8Bit(refused.err).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith("tarnell: " + named + ": refused"), qPrintable(lines[0]));
        QVERIFY2(!QFile::exists(QString::fromStdString(mark_)), "the bait plugin's constructor ran");
        QCOMPARE(seen, 0);

        // Without the privilege the same options are the caller's to give.
        if (!plainReads) return;
        const Ran plain = run(plain_, true, args, {}, false);
        const int plainSeen = watch.events();
        QVERIFY2(QFile::exists(QString::fromStdString(mark_)) || plainSeen > 0,
                 "the plain copy read nothing it was pointed to: the watch proves nothing");
        QVERIFY(!plain.exited || plain.code != 1 || !plain.err.contains(": refused"));
    }

    // A platform the privileged copy finds no plugin for where it looks (never in the caller's
    // plugin paths) is refused in one line with exit code 1 before anything starts: the bait
    // plugin the caller's path holds for that name is neither loaded nor read. The plain copy,
    // which looks where the caller says, loads it.
    void aPlatformWithoutAPluginIsRefusedInOneLine() {
        Watch watch;
        QVERIFY(watch.addTree(bait_));
        watch.events();
        QFile::remove(QString::fromStdString(mark_));
        const Ran refused = run(capable_, true, {}, {"QT_QPA_PLATFORM=bait"});
        const int seen = watch.events();
        QVERIFY2(refused.exited && refused.code == 1, refused.err.constData());
        const QStringList lines = QString::fromLocal8Bit(refused.err).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith("tarnell: QT_QPA_PLATFORM names the platform \"bait\", for which the toolkit has no "
                                     "plugin here; unset QT_QPA_PLATFORM or name an installed platform: "),
                 qPrintable(lines[0]));
        QCOMPARE(lines[0].count("bait"), 1);  // not among the platforms installed
        QVERIFY2(!QFile::exists(QString::fromStdString(mark_)), "the bait plugin's constructor ran");
        QCOMPARE(seen, 0);

        const Ran plain = run(plain_, true, {}, {"QT_QPA_PLATFORM=bait"});
        QVERIFY2(QFile::exists(QString::fromStdString(mark_)) || watch.events() > 0,
                 "the plain copy read nothing it was pointed to: the watch proves nothing");
        QVERIFY(!plain.err.contains("no plugin here"));
    }

    // Plain platform names and the clock words stay.
    void plainPlatformNamesAreTaken() {
        const Ran r = run(capable_, true, {"-platform", "offscreen"}, {}, false);
        QVERIFY2(r.shown, r.err.constData());
    }

    // The caller's own configuration of the toolkit (logging rules, in its folder and in a
    // system folder it names) and of fontconfig (a configuration file naming a font folder, the
    // user's font folder), and its cache folder: the capable copy reads and writes none of it;
    // the plain copy reads them, which shows the watch sees it.
    void theCallersConfigurationIsNeverRead_data() {
        QTest::addColumn<bool>("capable");
        QTest::newRow("as nobody, no capability") << false;
        QTest::newRow("as nobody, with the file capability") << true;
    }
    void theCallersConfigurationIsNeverRead() {
        QFETCH(bool, capable);
        const QString b = QString::fromStdString(bait_);
        Watch watch;
        for (const char* d : {"config", "config/QtProject", "config/fontconfig", "userfonts", "cache", "data",
                              "data/fonts", "xdg", "xdg/QtProject"})
            QVERIFY(watch.add(bait_ + "/" + d));
        watch.events();
        const Ran r = run(capable ? capable_ : plain_, true, {},
                          {"XDG_CONFIG_HOME=" + b + "/config", "XDG_CACHE_HOME=" + b + "/cache",
                           "XDG_DATA_HOME=" + b + "/data", "XDG_CONFIG_DIRS=" + b + "/xdg"},
                          false);
        QVERIFY2(r.shown, r.err.constData());
        const int seen = watch.events();
        if (capable) QCOMPARE(seen, 0);
        else QVERIFY2(seen > 0, "the unprivileged run read nothing of its configuration");
        if (!capable) std::filesystem::remove_all(bait_ + "/cache/fontconfig");
    }
};

QTEST_GUILESS_MAIN(Privileged)
#include "privileged_test.moc"
