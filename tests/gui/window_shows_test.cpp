// What the window shows is the image's, and says what it holds: fields the image does not hold
// show no number (the tooltip says why), a refused file leaves nothing of the image before on
// screen, and the image group names generation, layout and source.
#include <QAbstractSpinBox>
#include <QDoubleSpinBox>
#include <QtTest>

#include "app/controls.h"
#include "app/globals.h"
#include "app/rte/rte.h"
#include "app/rte/rte_qt.h"
#include "tests/fixtures/gui/program.h"
#include "tests/fixtures/image_builder.h"

using namespace tarnell;
using namespace tarnell::app;
using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::ReadBytes;
using tarnell::fixtures::WithChecksum;

namespace {

QAbstractSpinBox* Box(int id) { return tarnell::fixtures::Ctrl<QAbstractSpinBox>(id); }

std::string Summary() {
    std::string s;
    GetCtrlVal(mp, MAIN_IMAGE_SUMMARY, &s);
    return s;
}

}  // namespace

class WindowShowsTest : public QObject {
    Q_OBJECT
    tarnell::fixtures::Program program;

private slots:
    void init() { QVERIFY2(program.start(), program.why()); }
    void cleanup() { program.reset(); }

    // GeForce3 after a GeForce2 file: groups 1-15 memory show no 220.00, and say why.
    void fieldsTheImageDoesNotHoldShowNoNumber() {
        QVERIFY(program.openImage(ImageBuilder::GeForce2().memList({22000, 22000, 22000, 22000, 22000, 22000, 22000,
                                                                    22000, 22000, 22000, 22000, 22000, 22000, 22000,
                                                                    22000, 22000})
                                      .bytes(),
                                  "g2.rom"));
        QCOMPARE(Box(MemClkCtl[3])->text(), QString("220.00"));
        const auto g3 = ImageBuilder::GeForce3().bytes();
        QVERIFY(program.openImage(g3, "g3.rom"));
        QVERIFY(!Box(MemClkCtl[0])->text().isEmpty());
        for (int g = 1; g < 16; ++g) {
            QVERIFY(!Box(MemClkCtl[g])->isEnabled());
            QCOMPARE(Box(MemClkCtl[g])->text(), QString());
            QVERIFY2(Box(MemClkCtl[g])->toolTip().contains("holds one memory clock word, shown in group 0"),
                     qPrintable(Box(MemClkCtl[g])->toolTip()));
            QCOMPARE(Box(MemTypeCtl[g])->text(), QString());
            QVERIFY(Box(MemTypeCtl[g])->toolTip().contains("knows no memory type word"));
        }
        // The bytes a save writes are those of the file (and its checksum).
        const std::string out = program.file("out.rom");
        QVERIFY(program.save(out));
        QVERIFY(ReadBytes(out) == WithChecksum(g3));
    }

    // A refused file, then a good one: the fields come back with the new image's values.
    void aRefusedFileShowsNothingOfThePreviousImage() {
        QVERIFY(program.openImage(ImageBuilder::GeForce2().idWords(0x1234, 1).bytes(), "good.rom"));
        QCOMPARE(Box(MAIN_ID1)->text(), QString("0x1234"));
        QVERIFY(program.openImage(ImageBuilder::GeForce2().device(0x0020).bytes(), "bad.rom"));
        QCOMPARE(program.lastMessage(), std::string("OOPS!|I think, this isn't GeForce BIOS"));
        QCOMPARE(Box(MAIN_ID1)->text(), QString());
        QVERIFY(!Box(MAIN_ID1)->isEnabled());
        QCOMPARE(Box(CoreClkCtl[0])->text(), QString());
        QVERIFY2(Summary().find("device id 0x0020 is not a GeForce 256, GeForce2 or GeForce3") != std::string::npos,
                 Summary().c_str());
        QVERIFY(program.openImage(ImageBuilder::GeForce2().idWords(0x4321, 1).bytes(), "again.rom"));
        QCOMPARE(Box(MAIN_ID1)->text(), QString("0x4321"));
        QVERIFY(Box(MAIN_ID1)->isEnabled());
        QVERIFY(Box(CoreClkCtl[0])->isEnabled());
        QVERIFY(!Box(CoreClkCtl[0])->text().isEmpty());
        QVERIFY(rte::CtrlWidget(mp, MAIN_INFO1)->isEnabled());
    }

    // After a refused file the status bar says so and why: it no longer says that the image
    // before was opened, while the window shows none of it.
    void theStatusBarSaysARefusedFileWasNotOpened_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        std::vector<uint8_t> no55AA = ImageBuilder::GeForce2().bytes();
        no55AA[0] = 0;
        const std::vector<uint8_t> g20 = ImageBuilder::GeForce2().device(0x0020).bytes();
        auto raw = [](const std::vector<uint8_t>& v) {
            return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
        };
        QTest::newRow("no 55 AA") << raw(no55AA) << "does not begin with the bytes 55 AA";
        QTest::newRow("device 0x0020") << raw(g20) << "device id 0x0020 is not a GeForce 256, GeForce2 or GeForce3";
        QTest::newRow("1 byte") << QByteArray(1, 0x55) << "";
        QTest::newRow("empty") << QByteArray() << "";
    }
    void theStatusBarSaysARefusedFileWasNotOpened() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        QVERIFY(program.openImage(ImageBuilder::GeForce2().bytes(), "good.rom"));
        QVERIFY(program.openImage(std::vector<uint8_t>(bytes.begin(), bytes.end()), "bad.rom"));
        std::string status;
        GetCtrlVal(mp, MAIN_STATUS_BAR, &status);
        QVERIFY2(status.find("good.rom") == std::string::npos, status.c_str());
        QVERIFY2(status.rfind("Not opened for editing: ", 0) == 0 && status.find("bad.rom") != std::string::npos,
                 status.c_str());
        QVERIFY2(status.find(why.toStdString()) != std::string::npos, status.c_str());
    }

    // The image group says what the window holds.
    void theWindowSaysWhatItHolds_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("said");
        QTest::newRow("GeForce3") << 3 << "GeForce3, newer layout, from the file x.rom";
        QTest::newRow("GeForce2 newer") << 2 << "GeForce2, newer layout, from the file x.rom";
        QTest::newRow("GeForce 256 older") << 1 << "GeForce 256, older layout, from the file x.rom";
    }
    void theWindowSaysWhatItHolds() {
        QFETCH(int, which);
        QFETCH(QString, said);
        const auto b = which == 3 ? ImageBuilder::GeForce3() : which == 2 ? ImageBuilder::GeForce2(true)
                                                                          : ImageBuilder::GeForce256(false);
        QVERIFY(program.openImage(b.bytes(), "x.rom"));
        QCOMPARE(QString::fromStdString(Summary()), said);
    }

    // The card's image: where it was read, and whether the card is the simulated one.
    void theWindowSaysWhereTheCardsImageCameFrom() {
        const std::string card = program.file("card.rom");
        QVERIFY(ImageBuilder::GeForce2().writeFile(card));
        QVERIFY2(program.start({.cardImage = card}), program.why());
        QCOMPARE(QString::fromStdString(Summary()), QString("GeForce2, newer layout, from the running card's video "
                                                            "BIOS at 0xC0000"));
        qputenv("TARNELL_SIMULATE", QByteArray::fromStdString(card));
        const bool started = program.start({.cardImage = card});
        qunsetenv("TARNELL_SIMULATE");
        QVERIFY2(started, program.why());
        QCOMPARE(QString::fromStdString(Summary()), QString("GeForce2, newer layout, from the simulated card's video "
                                                            "BIOS at 0xC0000"));
    }
};

QTEST_MAIN(WindowShowsTest)
#include "window_shows_test.moc"
