// Start-up through the real panel file: the windows, the image at 0xC0000 and
// what a damaged panel file does.
#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "app/callbacks.h"
#include "app/controls.h"
#include "app/globals.h"
#include "app/rte/dialogs.h"
#include "app/rte/rte.h"
#include "app/rte/rte_qt.h"
#include "app/startup.h"
#include "hw/physmem.h"
#include "hw/ports.h"
#include "hw/simcard.h"
#include "tests/fixtures/gui/program.h"
#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/snapshot.h"
#include "tests/fixtures/run.h"

using namespace tarnell;
using namespace tarnell::app;
using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::Dimmed;
using tarnell::fixtures::TempDir;

namespace {

// /dev/mem opened, but the kernel refuses every read of the video BIOS area.
class RefusingDevMem final : public hw::PhysMemBackend {
public:
    // Fills the buffer with 0xFF before failing, so a caller that used the bytes in spite of the
    // -1 would see all ones and not stale data that might pass for an image.
    int read(uint32_t, uint8_t* buf, size_t count) override {
        std::memset(buf, 0xFF, count);
        return -1;
    }
    const char* name() const override { return "/dev/mem"; }
};

// The result of open() is not looked at: an unopened QFile reads as an empty array, which the size
// check in damagedPanelFilesFailCleanly_data turns into a failure.
QByteArray RealPanelFile() {
    QFile f(TARNELL_UIR);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

std::string Text(int panel, int ctrl) {
    std::string s;
    GetCtrlVal(panel, ctrl, &s);
    return s;
}

// Starts from -1, a value no test here expects, so a read that leaves v alone cannot pass for a
// real 0.
int Int(int panel, int ctrl) {
    int v = -1;
    GetCtrlVal(panel, ctrl, &v);
    return v;
}

}  // namespace

// QtTest runs the private slots in the order they are declared, and a slot with the suffix _data
// supplies the rows for the slot of the same name. The tests share one program_, so a test that
// needs a given start-up state calls program_.start() itself, and the later ones must not rely on
// what an earlier one left.
class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Set in this process's own environment, which the child processes also start from through
        // systemEnvironment(); the tests that need another panel file override it there.
        qputenv("TARNELL_UIR", TARNELL_UIR);
        InstallCallbackTable();  // for the panels loaded here without a start
    }

    // Apart from the first four rows, each row is the real panel file with one edit, so a refusal
    // can be put down to that edit.
    void damagedPanelFilesFailCleanly_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray real = RealPanelFile();
        // Stops here if the real file could not be read; otherwise replaced() would end the whole
        // run with qFatal at its first search.
        QVERIFY(real.size() > 1000);
        // Changes the first occurrence and leaves later ones alone. A text that is not found is
        // fatal, because the unchanged file would load and the row would no longer test any
        // damage.
        auto replaced = [&real](const char* from, const char* to) {
            QByteArray b = real;
            const int at = b.indexOf(from);
            if (at < 0) qFatal("fixture text not found: %s", from);
            return b.replace(at, static_cast<int>(qstrlen(from)), to);
        };
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated") << real.left(real.size() / 2);
        // The length is given because the bytes begin with a 0, at which a plain C string would
        // end. It counts the 11 bytes written here and the literal's own closing 0.
        QTest::newRow("not xml") << QByteArray("\x00\x01\x02garbage\xff", 12);
        QTest::newRow("other xml") << QByteArray("<?xml version=\"1.0\"?><html><body/></html>");
        QTest::newRow("unknown layout class") << replaced("class=\"QGridLayout\"", "class=\"QFooLayout\"");
        QTest::newRow("unknown widget class") << replaced("class=\"QPlainTextEdit\"", "class=\"QFancyEdit\"");
        QTest::newRow("missing control id") << replaced("<number>5</number>", "<number>555</number>");
        // The value stays 4 and the element around it changes, so this row is about the type of
        // the property and not about an unknown id.
        QTest::newRow("control id as text") << replaced("<number>4</number>", "<string>4</string>");
        QTest::newRow("unknown callback") << replaced("<string>OpenBiosFile</string>", "<string>OpenBiosFiles</string>");
        QTest::newRow("control of the wrong kind") << replaced("class=\"QCheckBox\"", "class=\"QLabel\"");
        // Turns the first 5 into a 4, so the value 4 occurs once more and that 5 is gone; the row
        // above it with 555 removes the 5 without creating a duplicate.
        QTest::newRow("duplicate control id") << replaced("<number>5</number>", "<number>4</number>");
        QTest::newRow("no font window") << replaced("<number>1</number>", "<number>7</number>");
        // Found by the panel file fuzz target: widgets nested 200,000 deep once exhausted the
        // stack of the form reader. Now refused in the first pass.
        const QByteArray open = "<widget class=\"QWidget\">", close = "</widget>";
        // The first closing tag becomes 200,000 opening tags, as many closing ones and then the
        // original closing tag. The tags still balance, so the file is well-formed XML and must be
        // refused for its depth, not for its syntax. At 24 + 9 characters a level this adds 6.6
        // million characters.
        QTest::newRow("nested 200,000 deep") << replaced("</widget>", (open.repeated(200000) + close.repeated(200000) +
                                                                         close).constData());
        // Likewise 270,000 widgets side by side took minutes and gigabytes to build.
        QTest::newRow("270,000 widgets") << replaced("</widget>", (close + QByteArray("<widget class=\"QLabel\"/>").repeated(270000)).constData());
        // Same balanced shape as the 200,000 row with just 64 levels, so a limit that merely
        // catches enormous files is not enough to pass.
        QTest::newRow("nested 64 more levels inside a control") << replaced("</widget>", (open.repeated(64) + close.repeated(64) +
                                                                               close).constData());
    }

    // Checks each damaged file twice: first through LoadPanel in this process, where the error
    // text can be compared with the result, then by running the real program on it, where a crash
    // cannot take the test down.
    void damagedPanelFilesFailCleanly() {
        QFETCH(QByteArray, bytes);
        TempDir d;
        const std::string path = d.file("Tarnell.uir");
        {
            // The inner block matters: the QFile is closed at its end, which flushes the bytes to
            // disk before LoadPanel opens the same path.
            QFile f(QString::fromStdString(path));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        const int main = LoadPanel(0, path.c_str(), kMainPanelResource);
        // Copied before the next load, since LastPanelError() tells about the latest LoadPanel
        // call and the font window's load would replace it.
        const std::string mainError = LastPanelError();
        const int font = LoadPanel(0, path.c_str(), kFontPanelResource);
        const std::string fontError = LastPanelError();
        // One failure is enough, because some damage touches a single window: with the font window
        // missing, the main one may still load.
        QVERIFY2(main < 0 || font < 0, "a damaged panel file loaded");
        // The error text must be empty exactly when the load succeeded, so neither a silent
        // failure nor a leftover message from an earlier row gets through.
        QVERIFY((main >= 0) == mainError.empty());
        QVERIFY((font >= 0) == fontError.empty());
        // A window that did load is given back, so it does not pile up over the rows.
        if (main >= 0) DiscardPanel(main);
        if (font >= 0) DiscardPanel(font);

        // The program itself: exit code -1, a one-line reason, no window, no crash.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TARNELL_UIR", QString::fromStdString(path));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // A simulated card set in the caller's environment must not reach the child, whose start
        // should depend on the damaged file alone.
        env.remove("TARNELL_SIMULATE");
        p.setProcessEnvironment(env);
        p.start(TARNELL_BIN, {});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // An exit status keeps the low 8 bits, so -1 arrives as 0xFF = 255. The line before rules
        // out a crash, for which exitCode() means nothing.
        QCOMPARE(p.exitCode(), 255);
        QVERIFY(p.readAllStandardError().contains("tarnell: cannot load the"));
    }

    void missingPanelFile() {
        QVERIFY(LoadPanel(0, "/nonexistent/Tarnell.uir", kMainPanelResource) < 0);
        QVERIFY(LastPanelError().find("no such file") != std::string::npos);
    }

    // Starts on an image whose fields all get recognisable values, then reads each one back from
    // the window's controls.
    void supportedImageAtStartUp() {
        TempDir d;
        const std::string rom = d.file("card.rom");
        QVERIFY(ImageBuilder::GeForce2().idWords(0xBEEF, 0x0102).date("09/25/01").version(0x05, 0x01, 0x10, 0x03)
                    .strings("NV", "Acme", "GF2 GTS", "A3").fixChecksum().writeFile(rom));
        // Live clocks need the card's ports.
        QVERIFY2(program_.start({.cardImage = rom, .ports = true, .show = false}), program_.why());
        hw::InstallPorts(nullptr);
        // The version bytes given as 05 01 10 03 are shown last first and in hexadecimal, the
        // leading digit without its zero: 3.10.01.05.
        QCOMPARE(Text(mp, MAIN_VERSION), std::string("3.10.01.05"));
        QCOMPARE(Text(mp, MAIN_DATE), std::string("09/25/01"));
        QCOMPARE(Int(mp, MAIN_ID1), 0xBEEF);
        QCOMPARE(Int(mp, MAIN_ID2), 0x0102);
        // The test sets no device id, so 0x0150 is what ImageBuilder::GeForce2() puts into the
        // image.
        QCOMPARE(Int(mp, MAIN_DEVICE_ID), 0x0150);
        QCOMPARE(Text(mp, MAIN_IDENT), std::string("OEM:NV, Vendor:Acme, Product:GF2 GTS, A3"));
        QCOMPARE(Text(mp, MAIN_VERSION_LINE), std::string("Tarnell " TARNELL_VERSION " (2026) by the Tarnell developers"));
        for (int id : ImageCommands) QCOMPARE(Dimmed(mp, id), 0);
        QCOMPARE(CanChangeClocks, 1);
        QVERIFY(dialogs_.shown.empty());
        // Hexadecimal fields show all four digits.
        auto* dev = rte::CtrlWidget(mp, MAIN_DEVICE_ID);
        QVERIFY(dev);
        // The value check above passes for 0x150 with or without padding; the text of the edit
        // field is what proves the leading zero.
        QVERIFY(dev->findChild<QLineEdit*>()->text().contains("0150"));
    }

    // Start-up faults: the window appears with the live-clock controls dimmed (their tooltip says
    // why) and the image editor usable; nothing is asked.
    void unsupportedImageOrNoAccessAtStartUp_data() {
        // The first column is a key that the test compares to choose its set-up, the second a
        // fragment the tooltip must contain. A %1 stands for the simulated file's path, which is
        // not known until the test has its temporary folder.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("tooltip");
        const QString notGeForce = "is not that of a GeForce 256, GeForce2 or GeForce3";
        const QString simulated = "the image file simulated as the card, ";
        QTest::newRow("unsupported device") << "unsupported device" << notGeForce;
        QTest::newRow("no access to ports or physical memory") << "no access"
                                                               << "Tarnell has no access to the card's memory.";
        QTest::newRow("no /dev/mem") << "no /dev/mem" << "cannot be read: this system has no ";
        QTest::newRow("no privilege for /dev/mem") << "no privilege" << "Tarnell has no privilege to read ";
        QTest::newRow("ports out of reach") << "no ports" << "Tarnell has no access to the card's VGA ports";
        QTest::newRow("a kernel that refuses /dev/mem") << "kernel refuses" << "the kernel refused to read the video BIOS";
        QTest::newRow("a /dev/mem that ends before 0xD0000") << "short source" << "cannot deliver 0xC0000";
        QTest::newRow("simulated image missing") << "missing" << simulated + "%1, cannot be read: No such file";
        QTest::newRow("simulated image is a folder") << "folder" << simulated + "%1, cannot be read: it is a folder";
        QTest::newRow("simulated image is a FIFO") << "FIFO" << simulated + "%1, cannot be read: it is not a regular file";
        QTest::newRow("simulated image without read permission")
            << "no read permission" << simulated + "%1, cannot be read: Permission denied";
    }

    // Builds the memory and port sources for one fault, starts on them and checks three things in
    // turn: the clock controls are dimmed for the right reason, a file can still be opened, and a
    // repeated card read fails without disturbing that file.
    void unsupportedImageOrNoAccessAtStartUp() {
        QFETCH(QString, fault);
        QFETCH(QString, tooltip);
        TempDir d;
        // Lets another user enter the folder, so that a refusal in the permission rows comes from
        // the mode of the file itself.
        chmod(d.path().c_str(), 0755);
        const std::string rom = d.file("card.rom");
        // Device 0x0400 is the unsupported one. The "no ports" row overwrites this file with a
        // GeForce2 image, since there the ports must be the sole fault.
        QVERIFY(ImageBuilder().device(0x0400).writeFile(rom));
        // Working simulated ports are the default, so a row that breaks the memory has no second
        // cause to report.
        fixtures::StartOptions start{.show = false, .cardPorts = std::make_unique<hw::SimCard>()};
        if (fault == "unsupported device") start.memory = hw::MakeSimulatedPhysMem(rom);
        if (fault == "no access") {
            start.memory = hw::MakeNoPhysMem();
            start.cardPorts = hw::MakeNoPorts();
        }
        if (fault == "kernel refuses") start.memory = std::make_unique<RefusingDevMem>();
        if (fault == "no ports") {
            QVERIFY(ImageBuilder::GeForce2().writeFile(rom));
            start.memory = hw::MakeSimulatedPhysMem(rom);
            start.cardPorts = hw::MakeNoPorts();
        }
        std::string simulatedFile;
        if (fault == "no /dev/mem" || fault == "no privilege") {
            std::string why;
            const std::string source = fault == "no /dev/mem" ? d.file("no-mem") : d.file("locked-mem");
            if (fault == "no privilege") {
                QVERIFY(ImageBuilder::GeForce2().writeFile(source));
                // Mode 0 does not stop root, so the tests may only rely on it while AsNobody is in
                // force. The file is written and locked before that, as the unprivileged user may
                // not create files in a 0755 folder it does not own.
                chmod(source.c_str(), 0);
            }
            fixtures::AsNobody nobody(fault == "no privilege");
            if (!nobody.ok()) QSKIP("cannot take an unprivileged user's ids");
            // No source is returned, and the reason comes back in why. Handing that text to
            // MakeNoPhysMem is what lets the tooltip name the cause.
            QVERIFY(!hw::MakeDevMemPhysMem(&why, source));
            start.memory = hw::MakeNoPhysMem(why);
        }
        if (fault == "short source") {
            // Physical memory that ends inside the video BIOS area, behind a supported image.
            const std::string mem = d.file("mem");
            const std::vector<uint8_t> card = ImageBuilder::GeForce2().fixChecksum().bytes();
            const int fd = ::open(mem.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            QVERIFY(fd >= 0);
            // From 0xC0000 to 0xC8000 is 0x8000, so 32 KB of the 64 KB up to 0xD0000 exist. The
            // image written next must fit in those 32 KB, or pwrite would lengthen the file and
            // move the end that the message is checked for.
            QCOMPARE(ftruncate(fd, 0xC8000), 0);
            QCOMPARE(pwrite(fd, card.data(), card.size(), 0xC0000), ssize_t(card.size()));
            ::close(fd);
            std::string why;
            // Opening must succeed here, unlike in the /dev/mem rows above: the shortage is to be
            // found when the memory is read.
            auto source = hw::MakeDevMemPhysMem(&why, mem);
            QVERIFY2(source, why.c_str());
            start.memory = std::move(source);
        }
        // The assignment inside the call keeps the path for the %1 in the expected tooltip.
        if (fault == "missing") start.memory = hw::MakeSimulatedPhysMem(simulatedFile = d.file("gone.rom"));
        if (fault == "folder") start.memory = hw::MakeSimulatedPhysMem(simulatedFile = d.path());
        if (fault == "FIFO") {
            QCOMPARE(mkfifo(d.file("fifo").c_str(), 0644), 0);
            // returns at once: no writer is waited for
            start.memory = hw::MakeSimulatedPhysMem(simulatedFile = d.file("fifo"));
        }
        if (fault == "no read permission") {
            QVERIFY(ImageBuilder::GeForce2().writeFile(d.file("locked.rom")));
            chmod(d.file("locked.rom").c_str(), 0);
            fixtures::AsNobody nobody;
            if (!nobody.ok()) QSKIP("cannot take an unprivileged user's ids");
            // Made while nobody is still in scope; with root's rights the locked file could be
            // read and there would be no fault.
            start.memory = hw::MakeSimulatedPhysMem(simulatedFile = d.file("locked.rom"));
        }
        // Guarded because arg() on a string without a placeholder prints a Qt warning.
        if (tooltip.contains("%1")) tooltip = tooltip.arg(QString::fromStdString(simulatedFile));
        QVERIFY2(program_.start(std::move(start)), program_.why());
        QCOMPARE(CanChangeClocks, 0);
        // As the panel file defines them; usable where the card's image is supported.
        for (int id : ImageCommands) QCOMPARE(Dimmed(mp, id), fault == "no ports" ? 0 : 1);
        // The tooltip names the cause, and no cause that did not happen.
        const QStringList causes = {"is not that of a GeForce", "the card's memory.", "this system has no",
                                    "no privilege to read", "VGA ports", "the kernel refused", "cannot deliver",
                                    "simulated as the card"};
        for (int id : LiveClockControls) {
            QCOMPARE(Dimmed(mp, id), 1);
            const QString tip = rte::CtrlWidget(mp, id)->toolTip();
            QVERIFY2(tip.contains(tooltip), qPrintable(tip));
            // Looks for the fragments of the other causes as well. In the "missing" row, for
            // example, the expected text contains "simulated as the card", so that one is skipped
            // and the other seven must be absent.
            for (const QString& other : causes)
                if (!tooltip.contains(other)) QVERIFY2(!tip.contains(other), qPrintable(tip));
            // How to get the access, only where a privilege is what is missing.
            QCOMPARE(tip.contains("setcap cap_sys_rawio+ep"), fault == "no privilege" || fault == "no ports");
        }
        QVERIFY(dialogs_.shown.empty());
        QCOMPARE(Text(mp, MAIN_VERSION_LINE), std::string("Tarnell " TARNELL_VERSION " (2026) by the Tarnell developers"));
        // The start was made with show = false, so the window is put up before the mouse clicks
        // below are sent to its buttons.
        DisplayPanel(mp);
        QVERIFY(rte::PanelWidget(mp)->isVisible());

        // The image editor works: a file opens and its image commands become usable.
        QCOMPARE(Dimmed(mp, MAIN_OPEN), 0);
        QVERIFY(ImageBuilder::GeForce2().writeFile(d.file("file.rom")));
        // Queued before the click, because the scripted dialog answers from this list while the
        // click is being handled.
        dialogs_.files.push_back(d.file("file.rom"));
        QTest::mouseClick(qobject_cast<QAbstractButton*>(rte::CtrlWidget(mp, MAIN_OPEN)), Qt::LeftButton);
        QVERIFY(dialogs_.shown.size() == 1 && dialogs_.shown[0].kind == "file");  // no message
        for (int id : ImageCommands) QCOMPARE(Dimmed(mp, id), 0);
        // Opening a file gives access to the image, not to the card, so the clock controls must
        // stay dimmed.
        for (int id : LiveClockControls) QCOMPARE(Dimmed(mp, id), 1);
        // These two rows are left out because their card image can be read: one has an unsupported
        // device, the other lacks just the ports.
        if (fault != "unsupported device" && fault != "no ports") {
            // Read card reads the same source again: it says that the card cannot be read and
            // why, and the image being edited stays as it was, with its commands usable.
            const std::vector<uint8_t> before(buff.begin(), buff.end());
            const QString title = rte::PanelWidget(mp)->windowTitle();
            // Drops the record of the file dialog, so that the count and the last message below
            // belong to Read card alone.
            dialogs_.shown.clear();
            QTest::mouseClick(qobject_cast<QAbstractButton*>(rte::CtrlWidget(mp, MAIN_REREAD)), Qt::LeftButton);
            QCOMPARE(dialogs_.count("message"), 1);
            QCOMPARE(dialogs_.lastMessage()->title, std::string("ERROR"));
            const QString text = QString::fromStdString(dialogs_.lastMessage()->text);
            QVERIFY2(text.startsWith("The card cannot be read: ") && text.contains(tooltip), qPrintable(text));
            // Nothing could be read, so the message must not pass judgement on the contents of an
            // image.
            QVERIFY(!text.contains("GeForce BIOS"));
            if (fault == "short source") QVERIFY2(text.contains("it ends at 0xC8000"), qPrintable(text));
            QVERIFY(std::equal(before.begin(), before.end(), buff.begin()));
            QCOMPARE(rte::PanelWidget(mp)->windowTitle(), title);
            for (int id : ImageCommands) QCOMPARE(Dimmed(mp, id), 0);
        }
        // Hides the shared window again, so the next row does not begin with it on screen.
        HidePanel(mp);
    }

    // The program itself under the same faults: it reaches its event loop with the window up and
    // prints no stack; stopped there.
    void realProgramStartsUnderFaults_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("no access to ports or physical memory (unprivileged user)") << "unprivileged";
        QTest::newRow("simulated image missing") << "missing";
        QTest::newRow("simulated image is a folder") << "folder";
        QTest::newRow("simulated image is a FIFO") << "FIFO";
        QTest::newRow("simulated image without read permission") << "no read permission";
    }
    // Runs the built program as a separate process, choosing the fault through TARNELL_SIMULATE or
    // the user it runs as. Success means it is found waiting for events, since a healthy program
    // would not end by itself.
    void realProgramStartsUnderFaults() {
        QFETCH(QString, fault);
        TempDir d;
        chmod(d.path().c_str(), 0755);
        // The program and its panel file where an unprivileged user reaches them, whatever the
        // folders of the checkout allow.
        std::string program = d.file("tarnell");
        // QFile::copy takes the permissions along, so the copy can be executed.
        QVERIFY(QFile::copy(TARNELL_BIN, QString::fromStdString(program)));
        QVERIFY(QFile::copy(TARNELL_UIR, QString::fromStdString(d.file("Tarnell.uir"))));
        std::vector<std::string> args;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TARNELL_UIR", QString::fromStdString(d.file("Tarnell.uir")));
        // Keeps the program out of the caller's home folder. XDG_RUNTIME_DIR is removed below for
        // a similar reason: it belongs to the calling user and is of no use to another one.
        env.insert("HOME", QString::fromStdString(d.path()));
        env.remove("TARNELL_SIMULATE");
        env.remove("XDG_RUNTIME_DIR");
        if (fault == "missing") env.insert("TARNELL_SIMULATE", QString::fromStdString(d.file("gone.rom")));
        if (fault == "folder") env.insert("TARNELL_SIMULATE", QString::fromStdString(d.path()));
        if (fault == "FIFO") {
            QCOMPARE(mkfifo(d.file("fifo").c_str(), 0644), 0);
            env.insert("TARNELL_SIMULATE", QString::fromStdString(d.file("fifo")));
        }
        if (fault == "no read permission") {
            QVERIFY(ImageBuilder::GeForce2().writeFile(d.file("locked.rom")));
            chmod(d.file("locked.rom").c_str(), 0);
            env.insert("TARNELL_SIMULATE", QString::fromStdString(d.file("locked.rom")));
        }
        // Rewrites program and args in place, so that what is started below is setpriv with
        // tarnell as its argument. It comes after the set-up of the files, which needs the
        // caller's own rights.
        if ((fault == "unprivileged" || fault == "no read permission") && !fixtures::AsNobodyCommand(&program, &args))
            QSKIP("setpriv is needed to start tarnell as an unprivileged user");
        QStringList qargs;
        for (const std::string& a : args) qargs << QString::fromStdString(a);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QString::fromStdString(program), qargs);
        QVERIFY(p.waitForStarted(20000));
        bool waiting = false;
        // Up to 1200 rounds of 50 ms give the program about 60 seconds to reach its event loop,
        // and a quick start ends the wait early.
        for (int i = 0; i < 1200 && !waiting; ++i) {  // a program that hangs or ends fails here
            // True means the program has ended. The loop is left with waiting still false, and the
            // check below fails with the program's error output as its message.
            if (p.waitForFinished(50)) break;
            waiting = tarnell::fixtures::WaitsInEventLoop(p.processId());
        }
        if (waiting) {
            // The event loop would run on for ever, so the process is killed; waiting for its end
            // afterwards lets the error output be read in full.
            p.kill();
            p.waitForFinished(20000);
        }
        const QByteArray err = p.readAllStandardError();
        QVERIFY2(waiting, err.constData());
        // Marks of a sanitizer report, an abort or an uncaught exception; "#0 " is how the first
        // frame of a printed stack begins.
        for (const char* bad : {"Sanitizer", "runtime error", "Segmentation", "Aborted", "terminate called", "#0 "})
            QVERIFY2(!err.contains(bad), err.constData());
    }

    void helpAndExit() {
        QVERIFY2(program_.start({.show = false}), program_.why());
        // Calls the callback with an event other than a commit, which must do nothing: neither a
        // dialog nor the help window may appear.
        Help(mp, MAIN_HELP, EVENT_VAL_CHANGED, nullptr, 0, 0);
        QVERIFY(dialogs_.shown.empty());
        QVERIFY(!rte::HelpWindowWidget());
        // Help opens the help window (no popup); About Tarnell names the version, the licence
        // and the credits.
        qobject_cast<QAbstractButton*>(rte::CtrlWidget(mp, MAIN_HELP))->click();
        QVERIFY(dialogs_.shown.empty());
        QVERIFY(rte::HelpWindowWidget() && rte::HelpWindowWidget()->isVisible());
        rte::CloseHelpWindow();
        // Called directly with EVENT_COMMIT, the event that makes the callback act, and not
        // through a click on the control.
        AboutTarnell(mp, MAIN_ABOUT, EVENT_COMMIT, nullptr, 0, 0);
        QCOMPARE(dialogs_.count("message"), 1);
        QCOMPARE(dialogs_.lastMessage()->title, std::string("About Tarnell"));
        QCOMPARE(dialogs_.lastMessage()->text,
                 std::string("Tarnell ") + TARNELL_VERSION +
                     "\nA GeForce video BIOS editor, font replacer and clock tool.\n\n"
                     "The Tarnell developers - realtime clock settings\n"
                     "The Tarnell developers - GeForce2 beta testing\n"
                     "The Tarnell developers - GeForce3 beta testing\n"
                     "Licence: GNU GPL, version 2 or (at your option)\nany later version (GPL-2.0-or-later)\n");
        // Exit stops the event loop with code 0.
        QTimer::singleShot(0, [] { qobject_cast<QAbstractButton*>(rte::CtrlWidget(mp, MAIN_EXIT))->click(); });
        // Blocks until the loop is stopped, so the click on Exit had to be queued beforehand: the
        // zero timer fires once the loop runs. A loop that Exit failed to stop would hang here.
        QCOMPARE(RunUserInterface(), 0);
    }

private:
    // Must stay ahead of dialogs_: members are initialised in the order they are declared, and
    // dialogs_ refers to a part of program_.
    fixtures::Program program_;
    rte::ScriptedDialogs& dialogs_ = program_.dialogs;
};

// Supplies main() with the QApplication that widgets need. The .moc file is included after it
// because a Q_OBJECT class defined in a .cpp file needs its generated code in the same translation
// unit.
QTEST_MAIN(StartupTest)
#include "startup_test.moc"
