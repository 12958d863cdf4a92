// The sign-on text in a code page: the selector shows the same bytes in every code page it
// offers and never changes one, typed text is encoded in the code page chosen, a refusal names
// it, the counters follow typing, the selector follows a font replacement, and the boot screen
// window draws the lines with the image's glyphs.
#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextDocument>
#include <QtTest>

#include <iconv.h>

#include <memory>

#include "app/callbacks.h"
#include "app/controls.h"
#include "app/globals.h"
#include "app/rte/dialogs.h"
#include "app/rte/rte.h"
#include "app/rte/rte_qt.h"
#include "app/sign_on_text.h"
#include "font/boot_screen.h"
#include "font/codepage.h"
#include "font/console.h"
#include "image/decode.h"
#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/gui/program.h"

using namespace tarnell;
using namespace tarnell::app;
using tarnell::fixtures::Ctrl;
using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::ReadBytes;
using tarnell::fixtures::TempDir;

namespace {

// Area 1 holding every byte 1..255 once: a line of 0x01..0x7F and one of 0x80..0xFF.
std::vector<uint8_t> AllBytesArea() {
    std::vector<uint8_t> a;
    for (int b = 1; b < 0x80; ++b) a.push_back(static_cast<uint8_t>(b));
    a.insert(a.end(), {0x0D, 0x0A, 0x00});
    for (int b = 0x80; b < 0x100; ++b) a.push_back(static_cast<uint8_t>(b));
    a.insert(a.end(), {0x0D, 0x0A, 0x00});
    return a;
}

// Area 1 of 22 bytes holding these bytes, the rest 0.
std::vector<uint8_t> Area22(std::vector<uint8_t> bytes) {
    bytes.resize(22, 0x00);
    return bytes;
}

std::string IconvEncode(int codePage, const QString& text) {
    const std::string name = "CP" + std::to_string(codePage);
    iconv_t cd = iconv_open(name.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) qFatal("iconv does not know %s", name.c_str());
    std::string in = text.toStdString(), out(in.size() * 4 + 4, '\0');
    char* ip = in.data();
    char* op = out.data();
    size_t il = in.size(), ol = out.size();
    const bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1);
    iconv_close(cd);
    if (!ok) qFatal("iconv cannot encode the text in %s", name.c_str());
    return out.substr(0, out.size() - ol);
}

std::string LineBytes(int control, int index) {
    std::string bytes;
    GetTextBoxLine(mp, control, index, &bytes);
    return bytes;
}

}  // namespace

class TextCodePageTest : public QObject {
    Q_OBJECT

    fixtures::Program program_;
    rte::ScriptedDialogs& dialogs_ = program_.dialogs;
    TempDir dir_;

    QComboBox* ring() { return Ctrl<QComboBox>(MAIN_TEXT_CODEPAGE); }
    QPlainTextEdit* box1() { return Ctrl<QPlainTextEdit>(MAIN_INFO1); }
    void choose(int codePage) {
        const int i = ring()->findData(codePage);
        QVERIFY2(i >= 0, qPrintable(QString("code page %1 is not offered").arg(codePage)));
        ring()->setCurrentIndex(i);
        QCOMPARE(TextCodePage(), codePage);
    }
    void open(const ImageBuilder& b, const std::string& name = "in.rom") {
        const std::string in = dir_.file(name);
        QVERIFY(b.writeFile(in));
        dialogs_.files = {in};
        Ctrl<QAbstractButton>(MAIN_OPEN)->click();
        QCOMPARE(LastDecodeResult, 0);
    }
    std::vector<uint8_t> save(const std::string& name) {
        const std::string out = dir_.file(name);
        dialogs_.files = {out};
        Ctrl<QAbstractButton>(MAIN_SAVE)->click();
        return ReadBytes(out);
    }
    void typeAtEnd(const QString& text) {
        box1()->setFocus();
        box1()->moveCursor(QTextCursor::End);
        fixtures::TypeText(box1(), text);
    }
    void leaveBox() { Ctrl<QSpinBox>(MAIN_ID2)->setFocus(Qt::TabFocusReason); }

private slots:
    void initTestCase() {
        QVERIFY2(program_.start(), program_.why());
    }

    void init() {
        choose(437);
        dialogs_.shown.clear();
    }

    void offersEveryConsoleCodePageStartingAt437() {
        QCOMPARE(ring()->currentData().toInt(), 437);
        for (int cp : font::ConsoleCodePages()) QVERIFY2(ring()->findData(cp) >= 0, qPrintable(QString::number(cp)));
        QCOMPARE(ring()->itemText(ring()->findData(866)), QString::fromUtf8("866 \u2014 Cyrillic Russian"));
    }

    // Every byte shows in every code page offered, and comes back as itself after a character
    // is typed and deleted and the image saved.
    void everyCodePageKeepsEveryByte() {
        const ImageBuilder b = ImageBuilder::GeForce2().infoArea(AllBytesArea(), 261);
        const std::vector<uint8_t> want = fixtures::WithChecksum(b.bytes());
        QVERIFY(ring()->count() >= 17);
        for (int i = 0; i < ring()->count(); ++i) {
            const int cp = ring()->itemData(i).toInt();
            open(b);
            ring()->setCurrentIndex(i);
            QCOMPARE(Info1changed, 0);  // showing another code page is no edit
            QCOMPARE(box1()->isReadOnly(), false);
            typeAtEnd("x");
            QTest::keyClick(box1(), Qt::Key_Backspace);
            QCOMPARE(Info1changed, 1);
            QVERIFY2(save("all-" + std::to_string(cp) + ".rom") == want, qPrintable(QString::number(cp)));
        }
    }

    void theSameBytesShowInTheCodePageChosen() {
        const std::vector<uint8_t> area = {0x8F, 0xE0, 0xA8, 0xA2, 0xA5, 0xE2, 0x0D, 0x0A, 0x00};
        open(ImageBuilder::GeForce2().infoArea(Area22(area), 22));
        QCOMPARE(box1()->toPlainText(), QString::fromUtf8("\u00C5\u03B1\u00BF\u00F3\u00D1\u0393"));
        choose(866);
        QCOMPARE(box1()->toPlainText(), QString::fromUtf8("\u041F\u0440\u0438\u0432\u0435\u0442"));
        QCOMPARE(LineBytes(MAIN_INFO1, 0), std::string(area.begin(), area.begin() + 6));
        QCOMPARE(Info1changed, 0);
        // A code the code page leaves undefined shows as its placeholder and stays the byte.
        open(ImageBuilder::GeForce2().infoArea(Area22({'A', 0xD5, 'B', 0x0D, 0x0A, 0x00}), 22));
        choose(857);
        QCOMPARE(box1()->toPlainText(), QString("A") + QChar(0xE0D5) + "B");
        QCOMPARE(LineBytes(MAIN_INFO1, 0), std::string("A\xD5" "B"));
    }

    // Text typed in a code page's script is the bytes iconv gives for it, saved as such.
    void typedTextIsEncodedInTheCodePage_data() {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QString>("text");
        QTest::newRow("437") << 437 << QString::fromUtf8("Caf\u00E9 \u2591\u2592\u2593");
        QTest::newRow("850") << 850 << QString::fromUtf8("\u00C7\u00E0 \u00B6\u00A7 \u00D5");
        QTest::newRow("852") << 852 << QString::fromUtf8("Za\u017C\u00F3\u0142\u0107 g\u0119\u015B");
        QTest::newRow("866") << 866 << QString::fromUtf8("\u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440");
        QTest::newRow("737") << 737 << QString::fromUtf8("\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1");
        QTest::newRow("857") << 857 << QString::fromUtf8("G\u00FCnayd\u0131n \u0130\u015F");
        QTest::newRow("869") << 869 << QString::fromUtf8("\u0393\u03B5\u03B9\u03AC \u03C3\u03BF\u03C5");
    }
    void typedTextIsEncodedInTheCodePage() {
        QFETCH(int, codePage);
        QFETCH(QString, text);
        open(ImageBuilder::GeForce2());
        choose(codePage);
        box1()->setFocus();
        box1()->selectAll();
        fixtures::TypeText(box1(), text);
        leaveBox();
        QCOMPARE(LOSTED, 0);
        const std::vector<uint8_t> saved = save("typed.rom");
        const std::string want = IconvEncode(codePage, text) + "\r\n";
        QCOMPARE(std::string(saved.begin() + fixtures::kInfo1, saved.begin() + fixtures::kInfo1 + static_cast<long>(want.size())),
                 want);
    }

    // A character the code page cannot show is refused naming the code page; 437 keeps its text.
    void aRefusalNamesTheCodePage_data() {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("437") << 437 << QString::fromUtf8("\u041F")
                             << "Line 1 of info strings in first area holds a character that code page 437 cannot show!\n";
        QTest::newRow("866") << 866 << QString::fromUtf8("\u00E9")
                             << "Line 1 of info strings in first area holds a character that code page 866 cannot show!\n";
    }
    void aRefusalNamesTheCodePage() {
        QFETCH(int, codePage);
        QFETCH(QString, text);
        QFETCH(QString, message);
        open(ImageBuilder::GeForce2());
        choose(codePage);
        box1()->setFocus();
        box1()->moveCursor(QTextCursor::Start);
        fixtures::TypeText(box1(), text);
        leaveBox();
        QCOMPARE(LOSTED, 1);
        QCOMPARE(dialogs_.lastMessage()->title, std::string("Get back!"));
        QCOMPARE(QString::fromStdString(dialogs_.lastMessage()->text), message);
        QTest::keyClick(box1(), Qt::Key_Delete);  // the focus came back to the box: take the character out
        QTest::keyClick(box1(), Qt::Key_Backspace);
    }

    void countersFollowTyping() {
        open(ImageBuilder::GeForce2());  // area 1: "ABCDEFGHIJ", "KLMNOP" (22 of 22); area 2: 17 bytes
        auto* count1 = Ctrl<QLabel>(MAIN_INFO1_COUNT);
        auto* count2 = Ctrl<QLabel>(MAIN_INFO2_COUNT);
        QCOMPARE(count1->text(), QString("22 of 22 bytes"));
        QCOMPARE(count2->text(), QString("17 of 17 bytes"));
        typeAtEnd("Q");
        QCOMPARE(count1->text(), QString("23 of 22 bytes (1 too many)"));
        QTest::keyClick(box1(), Qt::Key_Backspace);
        QTest::keyClick(box1(), Qt::Key_Backspace);
        QCOMPARE(count1->text(), QString("21 of 22 bytes"));
        QTest::keyClick(box1(), Qt::Key_Z, Qt::ControlModifier);  // undo
        QCOMPARE(count1->text(), QString("22 of 22 bytes"));
    }

    // Copy and paste inside the window keep every byte: the clipboard holds the characters the
    // box shows (a no-break space stays one) and the bytes, which a paste into either box
    // gives back. Ctrl+C, Ctrl+X and the context menu's Copy go the same way.
    void copyAndPasteKeepTheBytes_data() {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<int>("byte");
        QTest::addColumn<QString>("shown");  // the character the byte shows as
        QTest::newRow("437, 0xFF") << 437 << 0xFF << QString(QChar(0x00A0));
        QTest::newRow("850, 0xFF") << 850 << 0xFF << QString(QChar(0x00A0));
        // 850 shows 0x14 and 0xF4 both as a pilcrow: a copy of 0x14 stays 0x14.
        QTest::newRow("850, 0x14") << 850 << 0x14 << QString(QChar(0x00B6));
        QTest::newRow("437, 0x7F") << 437 << 0x7F << QString(QChar(0x2302));
    }
    void copyAndPasteKeepTheBytes() {
        QFETCH(int, codePage);
        QFETCH(int, byte);
        QFETCH(QString, shown);
        const auto b = static_cast<uint8_t>(byte);
        const std::string line{'A', static_cast<char>(b), 'B'};
        open(ImageBuilder::GeForce2().infoArea(Area22({'A', b, 'B', 0x0D, 0x0A, 0x00}), 22));
        choose(codePage);
        QCOMPARE(box1()->document()->toRawText().mid(1, 1), shown);  // (toPlainText makes U+00A0 a space)
        QClipboard* clip = QGuiApplication::clipboard();
        auto copied = [clip] { return clip->mimeData()->text(); };

        // Ctrl+C: the characters as shown; cleared and pasted back with Ctrl+V, the same bytes.
        clip->clear();
        box1()->setFocus();
        QTest::keyClick(box1(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box1(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(copied(), "A" + shown + "B");
        QTest::keyClick(box1(), Qt::Key_Delete);
        QCOMPARE(box1()->toPlainText(), QString());
        QTest::keyClick(box1(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(LineBytes(MAIN_INFO1, 0), line);

        // Ctrl+X, then Ctrl+V: the same.
        clip->clear();
        QTest::keyClick(box1(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box1(), Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(box1()->toPlainText(), QString());
        QCOMPARE(copied(), "A" + shown + "B");
        QTest::keyClick(box1(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(LineBytes(MAIN_INFO1, 0), line);

        // The context menu's Copy, pasted at the start of the other box.
        clip->clear();
        box1()->selectAll();
        std::unique_ptr<QMenu> menu(box1()->createStandardContextMenu());
        QAction* copy = nullptr;
        for (QAction* a : menu->actions())
            if (a->text().remove('&').startsWith("Copy")) copy = a;
        QVERIFY(copy && copy->isEnabled());
        copy->trigger();
        QCOMPARE(copied(), "A" + shown + "B");
        auto* box2 = Ctrl<QPlainTextEdit>(MAIN_INFO2);
        const std::string other = LineBytes(MAIN_INFO2, 0);
        box2->setFocus();
        box2->moveCursor(QTextCursor::Start);
        QTest::keyClick(box2, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(LineBytes(MAIN_INFO2, 0), line + other);
        QTest::keyClick(Ctrl<QPlainTextEdit>(MAIN_INFO2), Qt::Key_Z, Qt::ControlModifier);  // the paste undone
        QCOMPARE(LineBytes(MAIN_INFO2, 0), other);

        // Saved: the area holds the byte, not a space.
        leaveBox();
        const std::vector<uint8_t> saved = save("pasted.rom");
        QCOMPARE(std::string(saved.begin() + fixtures::kInfo1, saved.begin() + fixtures::kInfo1 + 5), line + "\r\n");
    }

    // Text from outside the window (no bytes with it) is taken as typed text is.
    void plainTextPastesAsTyped() {
        open(ImageBuilder::GeForce2());
        QGuiApplication::clipboard()->setText(QString::fromUtf8("x\u00A0y"));
        box1()->setFocus();
        box1()->moveCursor(QTextCursor::Start);
        QTest::keyClick(box1(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(LineBytes(MAIN_INFO1, 0).substr(0, 3), std::string("x\xFFy"));
        QTest::keyClick(box1(), Qt::Key_Z, Qt::ControlModifier);
        leaveBox();
    }

    // After fonts are replaced from code page N the selector moves to N and the window says so.
    void theSelectorFollowsAFontReplacement() {
        open(ImageBuilder::GeForce2().infoArea(Area22({0x8F, 0xE0, 0xA8, 0xA2, 0xA5, 0xE2, 0x0D, 0x0A, 0x00}), 22));
        const std::vector<uint8_t> before(buff.begin() + fixtures::kInfo1, buff.begin() + fixtures::kInfo1 + 22);
        dialogs_.files = {fixtures::RealCpi("EGA3.CPI")};
        Ctrl<QAbstractButton>(MAIN_FONT)->click();
        auto* list = qobject_cast<QListWidget*>(rte::CtrlWidget(fp, FONT_LIST));
        QVERIFY(list);
        int row = -1;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith("866")) row = i;
        QVERIFY(row >= 0);
        list->setCurrentRow(row);
        qobject_cast<QAbstractButton*>(rte::CtrlWidget(fp, FONT_OK))->click();
        QCOMPARE(dialogs_.lastMessage()->text, std::string("Font replaced!"));
        QCOMPARE(TextCodePage(), 866);
        QVERIFY(Ctrl<QLabel>(MAIN_TEXT_CP_NOTE)->text().contains("code page 866"));
        QCOMPARE(box1()->toPlainText(), QString::fromUtf8("\u041F\u0440\u0438\u0432\u0435\u0442"));
        QVERIFY(std::equal(before.begin(), before.end(), buff.begin() + fixtures::kInfo1));  // no byte changed
        // A CPI file's code pages beyond the console ones are offered once it is read.
        QVERIFY(ring()->findData(1253) < 0);
        dialogs_.files = {fixtures::RealCpi("EGA2WIN.CPI")};
        Ctrl<QAbstractButton>(MAIN_FONT)->click();
        QVERIFY(ring()->findData(1252) >= 0 && ring()->findData(1254) >= 0);
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith("1253")) list->setCurrentRow(i);
        qobject_cast<QAbstractButton*>(rte::CtrlWidget(fp, FONT_OK))->click();
        QCOMPARE(TextCodePage(), 1253);
        // Another CPI file read: its code pages are offered, and the one the boxes show stays.
        dialogs_.files = {fixtures::RealCpi("EGA.CPI")};
        Ctrl<QAbstractButton>(MAIN_FONT)->click();
        qobject_cast<QAbstractButton*>(rte::CtrlWidget(fp, FONT_CANCEL))->click();
        QCOMPARE(ring()->currentData().toInt(), 1253);
        QVERIFY(ring()->findData(1254) < 0);
        QVERIFY(std::equal(before.begin(), before.end(), buff.begin() + fixtures::kInfo1));
        // The user can change it at any time; the note goes.
        choose(437);
        QVERIFY(Ctrl<QLabel>(MAIN_TEXT_CP_NOTE)->text().isEmpty());
    }

    // The boot screen window draws the lines, area 1 then area 2, with the image's glyphs, and
    // follows typing and undo.
    void theBootScreenDrawsTheLinesWithTheImagesGlyphs() {
        open(ImageBuilder::GeForce2());
        Ctrl<QAbstractButton>(MAIN_BOOT_SCREEN)->click();
        QVERIFY(rte::PanelWidget(bp)->isVisible());
        auto expected = [](int h) {
            const uint8_t* g = font::ImageFont(image, h);
            std::vector<std::string> lines;
            for (int box : {MAIN_INFO1, MAIN_INFO2}) {
                int n = 0;
                GetNumTextBoxLines(mp, box, &n);
                for (int k = 0; k < n; ++k) lines.push_back(LineBytes(box, k));
            }
            QImage img(font::BootScreenWidth(), 400, QImage::Format_RGB32);
            img.fill(qRgb(0, 0, 0));
            for (size_t r = 0; r < lines.size(); ++r)
                for (size_t c = 0; c < lines[r].size(); ++c)
                    for (int k = 0; k < h; ++k)
                        for (int bit = 0; bit < 8; ++bit)
                            if ((g[static_cast<uint8_t>(lines[r][c]) * h + k] >> (7 - bit)) & 1)
                                img.setPixel(static_cast<int>(c) * 8 + bit, static_cast<int>(r) * h + k, qRgb(0xAA, 0xAA, 0xAA));
            return img;
        };
        auto shown = [] { return rte::CanvasImage(bp, BOOT_CANVAS).convertToFormat(QImage::Format_RGB32); };
        const QImage first = shown();
        QCOMPARE(first, expected(16));
        typeAtEnd("Q");
        QVERIFY(shown() != first);
        QCOMPARE(shown(), expected(16));
        QTest::keyClick(box1(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(shown(), first);
        // New fonts: the same bytes in the new glyphs.
        dialogs_.files = {fixtures::RealCpi("EGA.CPI")};
        Ctrl<QAbstractButton>(MAIN_FONT)->click();
        qobject_cast<QAbstractButton*>(rte::CtrlWidget(fp, FONT_OK))->click();
        QVERIFY(shown() != first);
        QCOMPARE(shown(), expected(16));
        auto* height = qobject_cast<QComboBox*>(rte::CtrlWidget(bp, BOOT_HEIGHT));
        height->setCurrentIndex(height->findData(14));
        QCOMPARE(shown(), expected(14));
        height->setCurrentIndex(height->findData(16));
        qobject_cast<QAbstractButton*>(rte::CtrlWidget(bp, BOOT_CLOSE))->click();
        QVERIFY(!rte::PanelWidget(bp)->isVisible());
    }
};

QTEST_MAIN(TextCodePageTest)
#include "text_codepage_test.moc"
