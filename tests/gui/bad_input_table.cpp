// The bad-input table through the real program: the open command and the font window's file
// choice with every awkward kind of file, and the save command with every awkward target, all
// through the scripted dialogs. Each row states what the user sees and checks that no file
// that was there is damaged or gone. (tarnell-cli's side of the table: tests/unit/cli_bad_input_test.cpp.)
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QListWidget>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/callbacks.h"
#include "app/controls.h"
#include "app/globals.h"
#include "app/rte/dialogs.h"
#include "app/rte/rte.h"
#include "app/rte/rte_qt.h"
#include "app/startup.h"
#include "app/window_title.h"
#include "hw/physmem.h"
#include "image/identify.h"
#include "tests/fixtures/cpi_builder.h"
#include "tests/fixtures/gui/program.h"
#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/snapshot.h"
#include "tests/fixtures/run.h"

using namespace tarnell;
using namespace tarnell::app;
using tarnell::fixtures::CpiBuilder;
using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::ReadBytes;
using tarnell::fixtures::TempDir;
using tarnell::fixtures::WriteBytes;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

const char* kNotGeForce = "OOPS!|I think, this isn't GeForce BIOS";
const char* kWriteError = "ERROR|File write error!";

// Everything a path shows: its kind, and a regular file's bytes and mode.
using tarnell::fixtures::Snapshot;
Snapshot Take(const std::string& path) { return tarnell::fixtures::TakeSnapshot(path); }

// An extended attribute's value, with a mark that tells none from an empty one.
std::string Attribute(const std::string& path, const char* name) {
    char v[4096];
    const ssize_t n = getxattr(path.c_str(), name, v, sizeof v);
    return n < 0 ? std::string("(none)") : std::string(v, static_cast<size_t>(n));
}

// The file dialog answers with a path whose file is gone by the time the command opens it.
class VanishingDialogs : public rte::ScriptedDialogs {
public:
    int selectFile(const rte::FileRequest& request, std::string* path) override {
        const int r = ScriptedDialogs::selectFile(request, path);
        if (r > 0 && vanish) fs::remove(*path);
        return r;
    }
    bool vanish = false;
};

Bytes Sized(Bytes b, size_t n, uint8_t fill) {
    b.resize(n, fill);
    return b;
}

// A hang in a row ends the test program instead of blocking the run.
struct Watchdog {
    Watchdog() { alarm(30); }
    ~Watchdog() { alarm(0); }
};

// The rows of files that cannot be opened, each with what `cannot` says (its %1: the reason).
void AddUnopenableRows(const QString& cannot) {
    QTest::newRow("folder") << "folder" << -1 << false << cannot.arg("is a folder");
    QTest::newRow("no read permission") << "no read permission" << -1 << false << cannot.arg("Permission denied");
    QTest::newRow("FIFO") << "FIFO" << -1 << false << cannot.arg("not a regular file");
    QTest::newRow("character device") << "character device" << -1 << false << cannot.arg("not a regular file");
    QTest::newRow("vanished after the dialog") << "vanished after the dialog" << -1 << false
                                               << cannot.arg("No such file or directory");
}

}  // namespace

class BadInputTable : public QObject {
    Q_OBJECT

    VanishingDialogs dialogs_;
    tarnell::fixtures::Program program_{dialogs_};
    std::unique_ptr<TempDir> dir_;
    const Bytes image_ = ImageBuilder::GeForce2().bytes();       // 32,768 bytes
    const Bytes previous_ = ImageBuilder::GeForce3().bytes();    // open before each row
    const Bytes cpi_ = CpiBuilder().codePage(437).codePage(850).bytes();
    const Bytes previousCpi_ = CpiBuilder().codePage(860).bytes();

    std::string lastMessage() const {
        const auto* m = dialogs_.lastMessage();
        return m ? m->title + "|" + m->text : "";
    }
    void click(int panel, int id) {
        auto* b = qobject_cast<QAbstractButton*>(rte::CtrlWidget(panel, id));
        QVERIFY(b && b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
    }
    bool imageCommandsUsable() const {
        for (int id : ImageCommands)
            if (!rte::CtrlWidget(mp, id)->isEnabled()) return false;
        return true;
    }
    QStringList listed() const {
        auto* l = qobject_cast<QListWidget*>(rte::CtrlWidget(fp, FONT_LIST));
        QStringList v;
        // The code page numbers: each label's text before the code page's name.
        for (int i = 0; i < l->count(); ++i) v << l->item(i)->text().section(QString::fromUtf8(" \u2014 "), 0, 0);
        return v;
    }

    // Makes the file of an opening row; "no read permission" and "vanished" need more than a path.
    std::string makeOpenRow(const QString& row, const Bytes& content, const Bytes& sample) {
        const std::string p = dir_->file("row.bin");
        if (row == "folder") {
            fs::create_directory(p);
        } else if (row == "FIFO") {
            if (mkfifo(p.c_str(), 0644) != 0) return {};
        } else if (row == "character device") {
            return "/dev/zero";
        } else if (row == "vanished after the dialog") {
            WriteBytes(p, sample);
            dialogs_.vanish = true;
        } else if (row == "no read permission") {
            WriteBytes(p, sample);
            chmod(p.c_str(), 0);
        } else {
            WriteBytes(p, content);
        }
        return p;
    }

    void openRows() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("size");        // of a regular file of the given bytes; -1 for the other rows
        QTest::addColumn<bool>("taken");      // the file replaces what was open before
        QTest::addColumn<QString>("message");  // what the user sees
    }

    // The fields a refused image leaves: no number or text of the image open before, dimmed.
    void checkNothingShown(const QString& reason) {
        for (int id : {int(MAIN_ID1), int(MAIN_ID2), int(MAIN_DEVICE_ID), CoreClkCtl[0], MemClkCtl[0], MemTypeCtl[0], CoreClkCtl[9]}) {
            auto* f = qobject_cast<QAbstractSpinBox*>(rte::CtrlWidget(mp, id));
            QVERIFY2(f->text().isEmpty(), qPrintable(QString("field %1 shows %2").arg(id).arg(f->text())));
            QVERIFY(!f->isEnabled());
        }
        for (int id : {MAIN_DATE, MAIN_VERSION, MAIN_IDENT}) {
            std::string t;
            GetCtrlVal(mp, id, &t);
            QCOMPARE(t, std::string());
            QVERIFY(!rte::CtrlWidget(mp, id)->isEnabled());
        }
        for (int box : {MAIN_INFO1, MAIN_INFO2}) {
            int lines = -1;
            GetNumTextBoxLines(mp, box, &lines);
            QVERIFY(lines <= 1);
            std::string first;
            if (lines == 1) GetTextBoxLine(mp, box, 0, &first);
            QCOMPARE(first, std::string());
            QVERIFY(!rte::CtrlWidget(mp, box)->isEnabled());
        }
        std::string summary;
        GetCtrlVal(mp, MAIN_IMAGE_SUMMARY, &summary);
        QVERIFY2(QString::fromStdString(summary).contains(reason), summary.c_str());
    }

private slots:
    void initTestCase() {
        dir_ = std::make_unique<TempDir>();
        chmod(dir_->path().c_str(), 0755);  // the unprivileged rows must reach their files
        const std::string rom = dir_->file("card.rom");
        QVERIFY(ImageBuilder::GeForce2().writeFile(rom));
        QVERIFY2(program_.start({.cardImage = rom}), program_.why());
    }
    void init() {
        dialogs_.shown.clear();
        dialogs_.files.clear();
        dialogs_.vanish = false;
        if (fs::exists(dir_->file("target"))) chmod(dir_->file("target").c_str(), 0755);
        fs::remove_all(dir_->file("row.bin"));
        fs::remove_all(dir_->file("target"));
    }

    // Opening an image with the open command.
    void openImage_data() {
        openRows();
        QTest::newRow("empty") << "file" << 0 << false << kNotGeForce;
        QTest::newRow("1 byte") << "file" << 1 << false << kNotGeForce;
        QTest::newRow("no 55 AA") << "no 55 AA" << 32768 << false << kNotGeForce;
        QTest::newRow("device 0x0020") << "device 0x0020" << 32768 << false << kNotGeForce;
        QTest::newRow("9,727 bytes") << "file" << 9727 << true << "";
        QTest::newRow("65,536 bytes") << "file" << 65536 << true << "";
        QTest::newRow("70,000 bytes") << "file" << 70000 << true << "";
        QTest::newRow("100,001 bytes") << "file" << 100001 << true << "";
        // A file that cannot be opened says why (%PATH%: the row's file); the image shown stays.
        const QString cannot = "ERROR|The file cannot be opened: %PATH%: %1.\nThe image shown stays as it was.";
        AddUnopenableRows(cannot);
    }
    void openImage() {
        QFETCH(QString, row);
        QFETCH(int, size);
        QFETCH(bool, taken);
        QFETCH(QString, message);
        // What was open before: the card's GeForce3 image, through the same command.
        const std::string prev = dir_->file("previous.rom");
        QVERIFY(WriteBytes(prev, previous_));
        dialogs_.files.push_back(prev);
        click(mp, MAIN_OPEN);
        QCOMPARE(GeForce, 3);

        Bytes content = size >= 0 ? Sized(image_, static_cast<size_t>(size), 0x33) : Bytes{};
        if (row == "no 55 AA") content[0] = 0x00;
        if (row == "device 0x0020") content = ImageBuilder::GeForce2().device(0x0020).bytes();
        const std::string path = makeOpenRow(row, content, image_);
        QVERIFY(!path.empty());
        const Snapshot before = Take(path);
        dialogs_.shown.clear();
        dialogs_.files.push_back(path);
        {
            Watchdog w;
            fixtures::AsNobody u(row == "no read permission");
            if (!u.ok()) QSKIP("cannot take an unprivileged user's ids");
            click(mp, MAIN_OPEN);
        }
        QCOMPARE(QString::fromStdString(lastMessage()), QString(message).replace("%PATH%", QString::fromStdString(path)));
        if (row != "vanished after the dialog") QVERIFY(Take(path) == before);  // the file is as it was
        QVERIFY(Take(prev).bytes == previous_);
        if (taken) {
            // The first 65,536 bytes, the rest of the buffer 0xFF; the image decodes and can be saved.
            const size_t n = std::min<size_t>(content.size(), kImageBufSize);
            QVERIFY(std::equal(content.begin(), content.begin() + static_cast<long>(n), buff.begin()));
            QVERIFY(std::all_of(buff.begin() + static_cast<long>(n), buff.end(), [](uint8_t v) { return v == 0xFF; }));
            QCOMPARE(GeForce, 2);
            QVERIFY(imageCommandsUsable());
            QVERIFY(program_.title().toStdString().find("row.bin") != std::string::npos);
        } else if (size >= 0) {
            // Read and refused: its bytes are in the buffer, the image commands dimmed.
            QVERIFY(std::equal(content.begin(), content.end(), buff.begin()));
            QVERIFY(!imageCommandsUsable());
            QVERIFY(program_.title().toStdString().find("row.bin (not a GeForce BIOS)") != std::string::npos);
            // The window shows none of the image open before, and says why.
            checkNothingShown(row == "device 0x0020" ? "device id 0x0020 is not a GeForce 256, GeForce2 or GeForce3"
                                                     : "does not begin with the bytes 55 AA");
        } else {
            // Not opened at all (the message said why): the image open before stays, usable.
            QVERIFY(std::equal(previous_.begin(), previous_.end(), buff.begin()));
            QCOMPARE(GeForce, 3);
            QVERIFY(imageCommandsUsable());
            QVERIFY(program_.title().toStdString().find("previous.rom") != std::string::npos);
        }
    }

    // Choosing a code page file in the font window.
    void openCpi_data() {
        openRows();
        const QString tooShort = "ERROR!|The file is too short to hold a code page's three fonts: %1, at least 9,728 are needed!";
        QTest::newRow("empty") << "file" << 0 << false << tooShort.arg("0 bytes");
        QTest::newRow("1 byte") << "file" << 1 << false << tooShort.arg("1 byte");
        QTest::newRow("9,727 bytes") << "file" << 9727 << false << tooShort.arg("9727 bytes");
        QTest::newRow("65,536 bytes") << "file" << 65536 << true << "";
        QTest::newRow("70,000 bytes") << "file" << 70000 << true << "";
        QTest::newRow("100,001 bytes") << "file" << 100001 << true << "";
        const QString cannot = "ERROR!|The file cannot be opened: %PATH%: %1.";
        AddUnopenableRows(cannot);
    }
    void openCpi() {
        QFETCH(QString, row);
        QFETCH(int, size);
        QFETCH(bool, taken);
        QFETCH(QString, message);
        // What was chosen before: a file listing code page 860.
        const std::string prev = dir_->file("previous.cpi");
        QVERIFY(WriteBytes(prev, previousCpi_));
        dialogs_.files.push_back(prev);
        click(mp, MAIN_FONT);
        QCOMPARE(listed(), QStringList{"860"});
        const Bytes fntBefore(fntbuff.begin(), fntbuff.end());

        // A code page file cut short or filled up to the row's size.
        const Bytes content = size >= 0 ? Sized(cpi_, static_cast<size_t>(size), 0) : Bytes{};
        const std::string path = makeOpenRow(row, content, cpi_);
        QVERIFY(!path.empty());
        const Snapshot before = Take(path);
        dialogs_.shown.clear();
        dialogs_.files.push_back(path);
        {
            Watchdog w;
            fixtures::AsNobody u(row == "no read permission");
            if (!u.ok()) QSKIP("cannot take an unprivileged user's ids");
            click(mp, MAIN_FONT);
        }
        QCOMPARE(QString::fromStdString(lastMessage()), QString(message).replace("%PATH%", QString::fromStdString(path)));
        if (row != "vanished after the dialog") QVERIFY(Take(path) == before);
        QVERIFY(Take(prev).bytes == previousCpi_);
        QVERIFY(rte::PanelWidget(fp)->isVisible());
        if (taken) {
            // At most the first 100,000 bytes are read; both code pages are listed.
            QCOMPARE(listed(), (QStringList{"437", "850"}));
            QCOMPARE(fntcount, std::min(size, 100000));
            QVERIFY(std::equal(content.begin(), content.begin() + fntcount, fntbuff.begin()));
        } else {
            // Nothing changes: the list, and the bytes its entries point into.
            QCOMPARE(listed(), QStringList{"860"});
            QVERIFY(std::equal(fntBefore.begin(), fntBefore.end(), fntbuff.begin()));
        }
        click(fp, FONT_CANCEL);
    }

    // Paths longer than the 511 bytes a fixed path buffer once held work; a path longer than
    // the system takes gets a message, and nothing is opened or saved.
    void longPaths() {
        std::string folder = dir_->path();
        for (char c : {'a', 'b', 'c'}) folder += "/" + std::string(200, c);
        fs::create_directories(folder);
        const std::string source = folder + "/source.rom", saved = folder + "/saved.rom";
        QVERIFY(source.size() > 600);
        QVERIFY(WriteBytes(source, image_));
        dialogs_.files.push_back(source);
        click(mp, MAIN_OPEN);
        QCOMPARE(dialogs_.count("message"), 0);
        QCOMPARE(GeForce, 2);
        QVERIFY(std::equal(image_.begin(), image_.end(), buff.begin()));
        dialogs_.files.push_back(saved);
        click(mp, MAIN_SAVE);
        QCOMPARE(dialogs_.count("message"), 0);
        QCOMPARE(ReadBytes(saved).size(), image_.size());
        QCOMPARE(dialogs_.shown.back().request.directory, source);  // the save dialog starts at the path

        // 4,096 bytes: longer than any path the system takes.
        const std::string tooLong = dir_->path() + "/" + std::string(4096, 'x');
        const Snapshot before = Take(dir_->path());
        const Bytes buffBefore(buff.begin(), buff.end());
        for (int command : {MAIN_OPEN, MAIN_SAVE, MAIN_FONT}) {
            dialogs_.shown.clear();
            dialogs_.files.push_back(tooLong);
            click(mp, command);
            QCOMPARE(dialogs_.count("message"), 1);
            QVERIFY2(lastMessage().rfind("ERROR|The path chosen is too long: a path of at most 4,095 bytes fits.", 0) == 0,
                     lastMessage().c_str());
        }
        QVERIFY(Take(dir_->path()) == before);
        QVERIFY(std::equal(buffBefore.begin(), buffBefore.end(), buff.begin()));
        QVERIFY(imageCommandsUsable());
        fs::remove_all(dir_->file(std::string(200, 'a')));
    }

    // Saving the image with the save command.
    void save_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("message");
        QTest::newRow("folder without write permission") << "folder without write permission" << kWriteError;
        QTest::newRow("target is a folder") << "target is a folder" << kWriteError;
        QTest::newRow("disk fills during the write") << "disk fills during the write" << kWriteError;
        QTest::newRow("symbolic link") << "symbolic link" << "";
        QTest::newRow("write-protected file") << "write-protected file" << kWriteError;
        QTest::newRow("write-protected file, saved by root") << "write-protected file, saved by root" << kWriteError;
        QTest::newRow("writable file in a folder without write permission")
            << "writable file in a folder without write permission" << "";
        QTest::newRow("another user's file in a sticky folder") << "another user's file in a sticky folder" << "";
        QTest::newRow("file with another hard link") << "file with another hard link" << "";
        QTest::newRow("file owned by another user") << "file owned by another user" << "";
        QTest::newRow("disk fills, written in place") << "disk fills, written in place" << kWriteError;
        QTest::newRow("link another user planted in a sticky folder")
            << "link another user planted in a sticky folder" << kWriteError;
        QTest::newRow("another user's writable file, saved by root")
            << "another user's writable file, saved by root" << "";
        QTest::newRow("file with an access control list and an extended attribute")
            << "file with an access control list and an extended attribute" << "";
        // The image's own device id field: an id of another generation, or of no supported card,
        // would make an image whose tables the card cannot use; a sibling card's id is taken.
        QTest::newRow("device id of another generation")
            << "device id 0x0200"
            << "ERROR|The device id 0x0200 is a GeForce3's, and this is a GeForce2 image: its tables are a "
               "GeForce2's!\nNothing was written.";
        QTest::newRow("device id of no supported card")
            << "device id 0x1234"
            << "ERROR|The device id 0x1234 is of no supported card, and this is a GeForce2 image: its tables are a "
               "GeForce2's!\nNothing was written.";
        QTest::newRow("device id of a sibling card") << "device id 0x0151" << "";
        // A value typed past its field's range is kept as typed and refused, never cut to fit.
        const QString refused = "\nNothing was saved: mend the field first.";
        QTest::newRow("ID word typed past 0xFFFF")
            << "typed 12345 into ID word 1"
            << "Out of range|The first identification word holds 0x12345, outside its range of 0x0000 to 0xFFFF." + refused;
        QTest::newRow("device id typed past 0xFFFF")
            << "typed FFFFF into the device id"
            << "Out of range|The PCI device id holds 0xFFFFF, outside its range of 0x0000 to 0xFFFF." + refused;
        QTest::newRow("memory type typed past 0xFFFF")
            << "typed 10000 into group 2's memory type"
            << "Out of range|The memory type of group 2 holds 0x10000, outside its range of 0x0000 to 0xFFFF." + refused;
        QTest::newRow("memory clock typed past its maximum")
            << "typed 700 into group 0's memory clock"
            << "Out of range|The memory clock of group 0 holds 700.00 MHz, outside its range of 0.00 to 655.35 MHz." +
                   refused;
    }
    void save() {
        QFETCH(QString, row);
        QFETCH(QString, message);
        const std::string src = dir_->file("source.rom");
        QVERIFY(WriteBytes(src, image_));
        dialogs_.files.push_back(src);
        click(mp, MAIN_OPEN);
        QCOMPARE(GeForce, 2);

        // target/ holds old.rom, the file a save must never damage or lose.
        const std::string folder = dir_->file("target");
        fs::create_directory(folder);
        const std::string old = folder + "/old.rom";
        const Bytes oldBytes(40000, 0x5C);
        QVERIFY(WriteBytes(old, oldBytes));
        std::string chosen = old;
        if (row == "target is a folder") {
            chosen = folder + "/sub";
            fs::create_directory(chosen);
            QVERIFY(WriteBytes(chosen + "/keep.rom", oldBytes));
        } else if (row == "symbolic link") {
            chosen = folder + "/link.rom";
            fs::create_symlink("old.rom", chosen);
        } else if (row == "folder without write permission") {
            chmod(folder.c_str(), 0555);
        } else if (row == "write-protected file, saved by root") {
            if (geteuid() != 0) QSKIP("root passes the kernel's permission check; only root shows this row");
            chmod(old.c_str(), 0444);
            chmod(folder.c_str(), 0777);
        } else if (row == "write-protected file") {
            chmod(old.c_str(), 0444);
            chmod(folder.c_str(), 0777);  // a new file could be made beside it
        } else if (row == "writable file in a folder without write permission") {
            chmod(old.c_str(), 0666);
            chmod(folder.c_str(), 0555);
        } else if (row == "another user's file in a sticky folder") {
            chmod(old.c_str(), 0666);
            chmod(folder.c_str(), 01777);
        } else if (row == "file owned by another user") {
            chmod(old.c_str(), 0666);
            chmod(folder.c_str(), 0777);
        } else if (row == "file with another hard link" || row == "disk fills, written in place") {
            fs::create_hard_link(old, folder + "/other.rom");
        } else if (row == "link another user planted in a sticky folder") {
            // The link belongs to neither the one saving nor the folder's owner.
            if (geteuid() != 0) QSKIP("a link of another user needs root to make");
            chmod(old.c_str(), 0666);
            chmod(folder.c_str(), 01777);
            chosen = folder + "/planted.rom";
            fs::create_symlink("old.rom", chosen);
            QCOMPARE(lchown(chosen.c_str(), 47001, 47001), 0);
        } else if (row == "another user's writable file, saved by root") {
            if (geteuid() != 0) QSKIP("only root passes the kernel's check on another user's file");
            QCOMPARE(chown(old.c_str(), 65534, 65534), 0);
            chmod(old.c_str(), 0644);
        } else if (row == "file with an access control list and an extended attribute") {
            chmod(old.c_str(), 0640);
            const char acl[] = "\x02\0\0\0"                  // version 2
                               "\x01\0\x06\0\xff\xff\xff\xff"  // owner rw
                               "\x02\0\x06\0\xfe\xff\0\0"      // nobody rw
                               "\x04\0\x04\0\xff\xff\xff\xff"  // group r
                               "\x10\0\x06\0\xff\xff\xff\xff"  // mask rw
                               "\x20\0\0\0\xff\xff\xff\xff";   // others nothing
            if (setxattr(old.c_str(), "system.posix_acl_access", acl, sizeof acl - 1, 0) != 0 ||
                setxattr(old.c_str(), "user.tarnell", "x", 1, 0) != 0)
                QSKIP("this file system keeps no ACL or user attribute");
        }
        if (row.startsWith("device id ")) SetCtrlVal(mp, MAIN_DEVICE_ID, row.mid(10).toUInt(nullptr, 0));
        if (row.startsWith("typed ")) {
            // "typed VALUE into FIELD": over the field's text with Ctrl+A, then Tab, as a user types.
            const std::map<QString, int> fields = {{"ID word 1", MAIN_ID1},
                                                   {"the device id", MAIN_DEVICE_ID},
                                                   {"group 2's memory type", MemTypeCtl[2]},
                                                   {"group 0's memory clock", MemClkCtl[0]}};
            const QString value = row.section(' ', 1, 1), field = row.section(' ', 3);
            QVERIFY2(fields.count(field), qPrintable(field));
            auto* f = qobject_cast<QAbstractSpinBox*>(rte::CtrlWidget(mp, fields.at(field)));
            f->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(f, value);
            QTest::keyClick(f, Qt::Key_Tab);
        }
        const bool unprivileged = row == "folder without write permission" || row == "write-protected file" ||
                                  row == "writable file in a folder without write permission" ||
                                  row == "another user's file in a sticky folder" || row == "file owned by another user";
        const Snapshot before = Take(folder);
        const fixtures::FileIdentity oldId = fixtures::IdentityOf(old);
        const std::string aclBefore = Attribute(old, "system.posix_acl_access"),
                          userBefore = Attribute(old, "user.tarnell");

        struct rlimit was{};
        getrlimit(RLIMIT_FSIZE, &was);
        dialogs_.shown.clear();
        dialogs_.files.push_back(chosen);
        {
            Watchdog w;
            fixtures::AsNobody u(unprivileged);
            if (!u.ok()) QSKIP("cannot take an unprivileged user's ids");
            if (row == "disk fills during the write" || row == "disk fills, written in place") {
                // Room for 1,000 bytes of the 32,768: the write stops short.
                struct rlimit small = was;
                small.rlim_cur = 1000;
                std::signal(SIGXFSZ, SIG_IGN);
                QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
            }
            click(mp, MAIN_SAVE);
            setrlimit(RLIMIT_FSIZE, &was);
        }
        QCOMPARE(QString::fromStdString(lastMessage()), message);
        if (row == "another user's writable file, saved by root" ||
            row == "file with an access control list and an extended attribute" || row == "device id 0x0151") {
            // Replaced: the new file holds the image with the old one's owner, group, mode,
            // ACL and extended attributes; nothing else there.
            const Bytes saved = ReadBytes(old);
            QCOMPARE(saved.size(), image_.size());
            const fixtures::FileIdentity now = fixtures::IdentityOf(old);
            QCOMPARE(now.uid, oldId.uid);
            QCOMPARE(now.gid, oldId.gid);
            QCOMPARE(now.mode, oldId.mode);
            QVERIFY(Attribute(old, "system.posix_acl_access") == aclBefore);
            QVERIFY(Attribute(old, "user.tarnell") == userBefore);
            QCOMPARE(Take(folder).entries.size(), before.entries.size());
            if (row == "device id 0x0151") QCOMPARE(saved[tarnell::fixtures::kPciData + 6], uint8_t{0x51});
        } else if (row == "symbolic link") {
            // The link stays a link to the same file; that file now holds the saved image.
            QVERIFY(fs::is_symlink(chosen));
            QCOMPARE(fs::read_symlink(chosen), fs::path("old.rom"));
            Bytes saved = ReadBytes(old);
            QCOMPARE(saved.size(), image_.size());
            QVERIFY(std::equal(saved.begin(), saved.end(), buff.begin()));
            Snapshot expect = before;
            expect.entries["old.rom"] = saved;
            QVERIFY(Take(folder) == expect);  // nothing else there, no temporary file left
        } else if (message.isEmpty()) {
            // Written in place: the same file (every name of it) holds the image, with its owner,
            // group and mode; nothing else there, no temporary file left.
            const Bytes saved = ReadBytes(old);
            QCOMPARE(saved.size(), image_.size());
            QVERIFY(std::equal(saved.begin(), saved.end(), buff.begin()));
            QVERIFY(fixtures::IdentityOf(old) == oldId);
            QVERIFY(Take(folder) == fixtures::AllFilesHold(before, saved));
        } else {
            // Every file as it was, none added: no temporary file left behind.
            QVERIFY(Take(folder) == before);
            if (row == "target is a folder") QVERIFY(Take(chosen).entries.count("keep.rom") == 1);
        }
        QVERIFY(imageCommandsUsable());
    }
};

QTEST_MAIN(BadInputTable)
#include "bad_input_table.moc"
