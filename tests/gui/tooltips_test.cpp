// Tooltips that help: a group field's tooltip names the field, its unit and range, then on
// its second line the places a save writes it to, and below why it is dimmed and what a
// save and Sync groups do with it. The places named are the bytes a save changes.
#include <QDoubleSpinBox>
#include <QRegularExpression>
#include <QtTest>

#include "tests/fixtures/gui/program.h"

using namespace tarnell;
using namespace tarnell::app;
using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::ReadBytes;

namespace {

QString Tip(int ctrl) { return rte::CtrlWidget(mp, ctrl)->toolTip(); }

// The offsets the tooltip's second line names.
QList<int> NamedOffsets(const QString& tip) {
    QList<int> out;
    const QStringList lines = tip.split('\n');
    if (lines.size() < 2 || !lines[1].startsWith("At ")) return out;
    static const QRegularExpression hex("0x([0-9A-F]{4,})\\b");
    for (auto it = hex.globalMatch(lines[1]); it.hasNext();) out << it.next().captured(1).toInt(nullptr, 16);
    return out;
}

ImageBuilder Built(const QString& kind) {
    if (kind == "GeForce2") return ImageBuilder::GeForce2(true);
    if (kind == "GeForce2 older") return ImageBuilder::GeForce2(false);
    if (kind == "GeForce256") return ImageBuilder::GeForce256(false);
    if (kind == "GeForce256 newer") return ImageBuilder::GeForce256(true);
    return ImageBuilder::GeForce3();
}

}  // namespace

class TooltipsTest : public QObject {
    Q_OBJECT

    tarnell::fixtures::Program program_;

    void images() {
        QTest::addColumn<QString>("kind");
        for (const char* k : {"GeForce2", "GeForce2 older", "GeForce256", "GeForce256 newer", "GeForce3"}) QTest::newRow(k) << k;
    }

private slots:
    void init() { QVERIFY2(program_.start({.show = true}), program_.why()); }
    void cleanup() { program_.reset(); }

    // Every group field: the first line with the unit and the range, then either its places
    // (a usable field) or why it is dimmed (and that a save writes nothing for it, where so).
    void everyGroupFieldSaysWhatItIs_data() { images(); }
    void everyGroupFieldSaysWhatItIs() {
        QFETCH(QString, kind);
        QVERIFY(program_.openImage(Built(kind).bytes()));
        for (int g = 0; g < kGroups; ++g) {
            for (int ctrl : {CoreClkCtl[g], MemClkCtl[g], MemTypeCtl[g]}) {
                const QString tip = Tip(ctrl);
                const QString first = tip.section('\n', 0, 0);
                QVERIFY2(first.contains(QString("group %1").arg(g)), qPrintable(tip));
                if (ctrl == MemTypeCtl[g]) QVERIFY2(first.endsWith("0x0000 to 0xFFFF"), qPrintable(tip));
                else QVERIFY2(QRegularExpression("MHz: 0\\.00 to [0-9]+\\.[0-9]{2} in steps of 0\\.0[12] MHz$").match(first).hasMatch(),
                              qPrintable(tip));
                if (program_.dimmed(ctrl)) QVERIFY2(tip.contains("\n\nDimmed: "), qPrintable(tip));
                else {
                    QVERIFY2(!NamedOffsets(tip).isEmpty(), qPrintable(tip));
                    QVERIFY2(!tip.contains("Dimmed"), qPrintable(tip));
                }
                QVERIFY2(tip.contains(g == 0 ? "Sync groups copies this value to groups 1 to 15."
                                             : "Sync groups replaces this value with group 0's"),
                         qPrintable(tip));
            }
        }
    }

    // A usable field's named places are exactly the bytes a save changes when the field
    // changes (besides the checksum byte at the image's end).
    void namedPlacesAreTheBytesASaveWrites_data() { images(); }
    void namedPlacesAreTheBytesASaveWrites() {
        QFETCH(QString, kind);
        const std::vector<uint8_t> bytes = Built(kind).bytes();
        QVERIFY(program_.openImage(bytes));
        const std::string path = program_.file("out.rom");
        QVERIFY(program_.save(path));
        const std::vector<uint8_t> base = ReadBytes(path);
        int checked = 0;
        for (int ctrl : {CoreClkCtl[3], MemClkCtl[3], MemTypeCtl[3], CoreClkCtl[0], MemClkCtl[0], MemTypeCtl[0]}) {
            if (program_.dimmed(ctrl)) continue;
            QVERIFY(program_.openImage(bytes));
            const QList<int> named = NamedOffsets(Tip(ctrl));
            program_.type(ctrl, ctrl == MemTypeCtl[3] || ctrl == MemTypeCtl[0] ? "0x1234" : "123.46");
            QVERIFY(program_.save(path));
            const std::vector<uint8_t> saved = ReadBytes(path);
            QCOMPARE(saved.size(), base.size());
            QSet<int> changed;
            for (size_t i = 0; i + 1 < saved.size(); ++i)
                if (saved[i] != base[i]) changed.insert(static_cast<int>(i) & ~1);  // words
            QSet<int> words;
            for (int at : named) words.insert(at & ~1);
            QVERIFY2(changed == words, qPrintable(Tip(ctrl)));
            ++checked;
        }
        QVERIFY(checked >= 2);
    }

    // The identification words and the device id name their places, which a save writes.
    void identificationWordsNameTheirPlaces() {
        const std::vector<uint8_t> bytes = ImageBuilder::GeForce2().bytes();
        QVERIFY(program_.openImage(bytes));
        const std::string path = program_.file("out.rom");
        QVERIFY(program_.save(path));
        const std::vector<uint8_t> base = ReadBytes(path);
        for (int ctrl : {MAIN_ID1, MAIN_ID2, MAIN_DEVICE_ID}) {
            QVERIFY(program_.openImage(bytes));
            const QList<int> named = NamedOffsets(Tip(ctrl));
            QCOMPARE(named.size(), ctrl == MAIN_DEVICE_ID ? 2 : 1);  // the device id: and the pointer's place
            const uint16_t v = ctrl == MAIN_DEVICE_ID ? 0x0152 : 0x5AA5;  // a GeForce2's device id
            program_.type(ctrl, QString("0x%1").arg(v, 4, 16, QChar('0')));
            QVERIFY(program_.save(path));
            QCOMPARE(program_.lastMessage(), std::string());
            const std::vector<uint8_t> saved = ReadBytes(path);
            QVERIFY(saved[named[0]] == (v & 0xFF) && saved[named[0] + 1] == v >> 8);
            for (size_t i = 0; i + 1 < saved.size(); ++i)
                if (static_cast<int>(i) != named[0] && static_cast<int>(i) != named[0] + 1) QCOMPARE(saved[i], base[i]);
        }
        QVERIFY(Tip(MAIN_DEVICE_ID).contains("At 0x0166 "));
    }

    // A GeForce3 image's memory clock lies in one word, which group 0 shows; the other groups
    // say so, and that a save writes nothing for them.
    void aDimmedFieldSaysWhy() {
        QVERIFY(program_.openImage(ImageBuilder::GeForce3().bytes()));
        QVERIFY(program_.dimmed(MemClkCtl[5]));
        QVERIFY(Tip(MemClkCtl[5]).contains("Dimmed: a GeForce3 image holds one memory clock word, shown in group 0."));
        QVERIFY(Tip(MemClkCtl[5]).contains("A save writes nothing for this field"));
        QVERIFY(Tip(MemClkCtl[0]).contains("half the clock"));
        QVERIFY(Tip(MemTypeCtl[0]).contains("Dimmed: "));
    }
};

QTEST_MAIN(TooltipsTest)
#include "tooltips_test.moc"
