// The cards' ROMs in the Open drop-down: one "Open card ROM…" entry per GeForce of a PCI tree
// built for TARNELL_SYSFS_ROOT, each read through the card's ROM file as the user chooses it.
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/card_roms.h"
#include "app/controls.h"
#include "app/globals.h"
#include "app/image_window.h"
#include "app/rte/dialogs.h"
#include "app/rte/rte.h"
#include "app/rte/rte_qt.h"
#include "app/status_bar.h"
#include "app/window_title.h"
#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/gui/menus.h"
#include "tests/fixtures/gui/program.h"
#include "tests/fixtures/pci_tree.h"
#include "tests/fixtures/run.h"

using namespace tarnell;
using namespace tarnell::app;
using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::PciTree;

namespace {

const std::string kCard2 = "0000:01:00.0", kCard3 = "0000:02:00.0", kNoRom = "0000:03:00.0",
                  kOther = "0000:04:00.0", kEmpty = "0000:05:00.0";

QString Summary() {
    std::string s;
    GetCtrlVal(mp, MAIN_IMAGE_SUMMARY, &s);
    return QString::fromStdString(s);
}

std::vector<uint8_t> Plus(std::vector<uint8_t> a, const std::string& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Opens the drop-down with a click, records its entries and chooses the one labelled `choose`
// from the keyboard (nothing when empty: Escape).
QStringList ChooseFromMenu(const QString& choose) {
    return fixtures::ChooseFromMenu([] { QTest::mouseClick(fixtures::Ctrl<QToolButton>(MAIN_OPEN_MORE), Qt::LeftButton); },
                                    choose);
}

}  // namespace

class CardRomsTest : public QObject {
    Q_OBJECT

    PciTree tree_;
    fixtures::Program program_;
    rte::ScriptedDialogs& dialogs_ = program_.dialogs;
    std::vector<uint8_t> g2_, g3_;

private slots:
    void initTestCase() {
        g2_ = ImageBuilder::GeForce2().bytes();
        g3_ = ImageBuilder::GeForce3().bytes();
        tree_.add({kCard2, 0x10DE, 0x0110, 0x030000, true, g2_});
        tree_.add({kCard3, 0x10DE, 0x0201, 0x030200, std::nullopt, g3_});
        tree_.add({kNoRom, 0x10DE, 0x0200, 0x030000, false, std::nullopt});
        tree_.add({kOther, 0x10DE, 0x0322, 0x030000, false, ImageBuilder::GeForce2().device(0x0322).bytes()});
        tree_.add({kEmpty, 0x10DE, 0x0150, 0x030000, false, std::vector<uint8_t>{}});
        qputenv("TARNELL_SYSFS_ROOT", QByteArray::fromStdString(tree_.root()));
        qunsetenv("SUDO_UID");
        QVERIFY2(program_.start({.cardRoms = true}), program_.why());
    }

    void oneEntryPerCard() {
        const QStringList labels = ChooseFromMenu({});
        QCOMPARE(labels, QStringList({"&Open file…", "Open card ROM… 0000:01:00.0 (GeForce2, boot VGA)",
                                      "Open card ROM… 0000:02:00.0 (GeForce3)",
                                      "Open card ROM… 0000:03:00.0 (GeForce3)",
                                      "Open card ROM… 0000:04:00.0 (not supported)",
                                      "Open card ROM… 0000:05:00.0 (GeForce2)", "&Compare with file…"}));
        QCOMPARE(tree_.romBytes(kCard2), g2_);  // nothing read yet
    }

    // The entry reads the ROM (enabled, read, disabled again) and opens it as Open does a file.
    void anEntryOpensItsCardsRom_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("generation");
        QTest::newRow("GeForce2") << QString::fromStdString(kCard2) << 2;
        QTest::newRow("GeForce3") << QString::fromStdString(kCard3) << 3;
    }
    void anEntryOpensItsCardsRom() {
        QFETCH(QString, address);
        QFETCH(int, generation);
        const std::string a = address.toStdString();
        const std::vector<uint8_t> rom = tree_.romBytes(a);
        GeForce = 0;
        DimImageCommands(1);
        dialogs_.shown.clear();
        ChooseFromMenu("Open card ROM… " + address + (generation == 2 ? " (GeForce2, boot VGA)" : " (GeForce3)"));
        QVERIFY(dialogs_.shown.empty());
        QCOMPARE(GeForce, generation);
        QVERIFY(std::equal(rom.begin(), rom.end(), buff.begin()));
        QCOMPARE(program_.title(), "Tarnell — ROM of card " + address);
        // The image group names the card as the title does, and the status bar says what was opened.
        QCOMPARE(Summary(), QString("GeForce%1, newer layout, from the ROM of card %2").arg(generation).arg(address));
        QCOMPARE(QString::fromStdString(StatusText()), "Opened the ROM of card " + address);
        int dimmed = -1;
        GetCtrlAttribute(mp, MAIN_SAVE, ATTR_DIMMED, &dimmed);
        QCOMPARE(dimmed, 0);
        QCOMPARE(tree_.romBytes(a), Plus(rom, "1\n0\n"));
    }

    // A ROM that cannot be read is said so, with the real cause (the test runs as root, to whom
    // starting as root is no remedy); the image open before stays. A failed read still
    // disables the ROM.
    void aRomThatCannotBeReadLeavesTheImage_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("says");
        QTest::newRow("no rom file") << "Open card ROM… 0000:03:00.0 (GeForce3)"
                                     << "The ROM of card 0000:03:00.0 cannot be read: No such file or directory.";
        QTest::newRow("empty read") << "Open card ROM… 0000:05:00.0 (GeForce2)"
                                    << QString::fromStdString("The ROM of card 0000:05:00.0 cannot be read:\n" +
                                                              tree_.romPath(kEmpty) +
                                                              ": the ROM cannot be read: the kernel gave no bytes\n"
                                                              "The image open before stays.");
    }
    void aRomThatCannotBeReadLeavesTheImage() {
        QFETCH(QString, label);
        QFETCH(QString, says);
        ChooseFromMenu("Open card ROM… 0000:01:00.0 (GeForce2, boot VGA)");
        const auto before = buff;
        const std::string title = program_.title().toStdString();
        dialogs_.shown.clear();
        ChooseFromMenu(label);
        QCOMPARE(dialogs_.count("message"), 1);
        QCOMPARE(dialogs_.lastMessage()->title, std::string("ERROR"));
        QCOMPARE(QString::fromStdString(dialogs_.lastMessage()->text), says);
        QVERIFY(buff == before);
        QCOMPARE(GeForce, 2);
        QCOMPARE(program_.title().toStdString(), title);
        if (label.contains("05:00.0")) QCOMPARE(tree_.romBytes(kEmpty), Plus({}, "1\n0\n"));
    }

    // Only where the want of root stopped the ROM file from opening (a process that was not
    // root, and a file that is root's only) is starting as root offered; a ROM file larger than
    // any card's ROM is read in no part.
    void startingAsRootIsOfferedOnlyForWantOfRoot() {
        PciTree t;
        chmod(t.root().c_str(), 0755);
        t.add({"0000:07:00.0", 0x10DE, 0x0110, 0x030000, false, g2_});
        t.add({"0000:08:00.0", 0x10DE, 0x0110, 0x030000, false, std::vector<uint8_t>((16u << 20) + 1, 0x55)});
        chmod(t.romPath("0000:07:00.0").c_str(), 0600);
        qputenv("TARNELL_SYSFS_ROOT", QByteArray::fromStdString(t.root()));
        if (geteuid() != 0) QSKIP("needs root: the run without root is taken as nobody");
        {
            fixtures::AsNobody nobody;
            if (!nobody.ok()) QSKIP("cannot take an unprivileged user's ids");
            OpenCardRomFiles();
        }
        dialogs_.shown.clear();
        ChooseFromMenu("Open card ROM… 0000:07:00.0 (GeForce2)");
        QCOMPARE(dialogs_.count("message"), 1);
        QCOMPARE(QString::fromStdString(dialogs_.lastMessage()->text),
                 QString("The ROM of card 0000:07:00.0 cannot be read: Permission denied.\n"
                         "Only root may read card ROMs: start Tarnell as root (sudo) to open them."));
        OpenCardRomFiles();  // as root: the big one opens, and is refused when read
        const size_t before = t.romBytes("0000:08:00.0").size();
        dialogs_.shown.clear();
        ChooseFromMenu("Open card ROM… 0000:08:00.0 (GeForce2)");
        QCOMPARE(dialogs_.count("message"), 1);
        QVERIFY2(dialogs_.lastMessage()->text.find("more than the 16 MiB a card's ROM can have") != std::string::npos,
                 dialogs_.lastMessage()->text.c_str());
        QCOMPARE(t.romBytes("0000:08:00.0").size(), before);  // not even enabled
        qputenv("TARNELL_SYSFS_ROOT", QByteArray::fromStdString(tree_.root()));
        OpenCardRomFiles();
    }

    // A ROM that is not a supported image is refused as a file would be.
    void anUnsupportedRomIsRefusedAsAFileWouldBe() {
        dialogs_.shown.clear();
        ChooseFromMenu("Open card ROM… 0000:04:00.0 (not supported)");
        QCOMPARE(dialogs_.count("message"), 1);
        QCOMPARE(dialogs_.lastMessage()->title, std::string("OOPS!"));
        QCOMPARE(dialogs_.lastMessage()->text, std::string("I think, this isn't GeForce BIOS"));
        QCOMPARE(program_.title(), QString("Tarnell — ROM of card 0000:04:00.0 (not a GeForce BIOS)"));
        int dimmed = -1;
        GetCtrlAttribute(mp, MAIN_SAVE, ATTR_DIMMED, &dimmed);
        QCOMPARE(dimmed, 1);
    }

    // The video BIOS at 0xC0000 is the boot VGA card's: the image group names that card, at
    // the start and after Read card; the card's ROM then names its own.
    void theCardsVideoBiosNamesTheBootVgaCard() {
        const std::string card = program_.file("card.rom");
        QVERIFY(fixtures::WriteBytes(card, g3_));
        QVERIFY2(program_.start({.cardImage = card, .cardRoms = true}), program_.why());
        const QString said = "GeForce3, newer layout, from the video BIOS at 0xC0000 of card 0000:01:00.0 (boot VGA)";
        QCOMPARE(Summary(), said);
        ChooseFromMenu("Open card ROM… 0000:02:00.0 (GeForce3)");
        QCOMPARE(Summary(), QString("GeForce3, newer layout, from the ROM of card 0000:02:00.0"));
        QVERIFY(program_.press(QKeySequence("Alt+R")));
        QCOMPARE(Summary(), said);
        // No boot VGA card among the GeForces: the card is not named.
        PciTree t;
        t.add({kCard3, 0x10DE, 0x0201, 0x030200, false, g3_});
        qputenv("TARNELL_SYSFS_ROOT", QByteArray::fromStdString(t.root()));
        QVERIFY2(program_.start({.cardImage = card, .cardRoms = true}), program_.why());
        QCOMPARE(Summary(), QString("GeForce3, newer layout, from the running card's video BIOS at 0xC0000"));
        qputenv("TARNELL_SYSFS_ROOT", QByteArray::fromStdString(tree_.root()));
        QVERIFY2(program_.start({.cardRoms = true}), program_.why());
    }
};

QTEST_MAIN(CardRomsTest)
#include "card_roms_test.moc"
