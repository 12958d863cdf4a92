// Text boxes: lines as bytes in the box's code page.
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QTextCursor>
#include <QTextDocument>

#include <QMimeData>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "app/rte/control_kind.h"
#include "app/rte/panel_registry.h"
#include "app/rte/rte.h"
#include "app/rte/text_boxes.h"
#include "base/text.h"
#include "font/codepage.h"

using namespace tarnell::rte;

namespace {

// Text boxes show their bytes in a code page (the box's property kCodePage, 437 unless
// set). Each byte is one character (font::TextChar), and each character goes back to its
// byte (font::TextCode). Where a code page holds the graphic character of a code
// 0x01..0x1F or 0x7F a second time (850's 0x14 and 0xF4 both show a pilcrow), the
// character of the low code carries that code in its format (kCodeMark), so that it
// goes back to the byte it came from; typed or pasted text takes the code page's own code.
const char* kCodePage = "tarnellCodePage";
constexpr int kCodeMark = QTextFormat::UserProperty + 1;

// Lines a text box was filled with (as bytes), kept until the user edits the box, so
// that a box holding one empty line differs from an empty box.
const char* kLines = "tarnellLines";

const tarnell::font::CodePageChars& BoxCodePage(const QPlainTextEdit* t) {
    const QVariant v = t->property(kCodePage);
    const tarnell::font::CodePageChars* cp = tarnell::font::CodePageCharacters(v.isValid() ? v.toInt() : 437);
    return cp ? *cp : *tarnell::font::CodePageCharacters(437);
}

// A line of a box: each cell a byte 1..255, or minus a character with no byte in the
// box's code page.
using Cells = std::vector<int32_t>;

Cells BytesToCells(const std::string& bytes) {
    Cells c;
    for (unsigned char b : bytes) {
        if (b == 0) break;
        c.push_back(b);
    }
    return c;
}

// Marks the placeholders of undefined codes, so that they stand out of the text; the
// marking lives in the layout, not in the document, so typing never takes it over.
class PlaceholderMarks : public QSyntaxHighlighter {
public:
    explicit PlaceholderMarks(QTextDocument* d) : QSyntaxHighlighter(d) {
        mark_.setBackground(QColor(0xFF, 0xD8, 0x80));
        mark_.setToolTip("A code this code page leaves undefined; it is kept as it is");
    }

protected:
    void highlightBlock(const QString& text) override {
        for (int i = 0; i < text.size(); ++i) {
            const char16_t u = text[i].unicode();
            if (u > tarnell::font::kPlaceholderBase && u <= tarnell::font::kPlaceholderBase + 0xFF) setFormat(i, 1, mark_);
        }
    }

private:
    QTextCharFormat mark_;
};

void WatchBox(QPlainTextEdit* t) {
    if (t->property("tarnellWatched").toBool()) return;
    t->setProperty("tarnellWatched", true);
    // Any later edit by the user makes the document the only record of the lines. The
    // document tells of the change before the box's textChanged, so the box's routines
    // read the edited lines.
    QObject::connect(t->document(), &QTextDocument::contentsChange, t, [t] {
        if (!QuietScope::active()) t->setProperty(kLines, QVariant());
    });
    new PlaceholderMarks(t->document());
}

// Shows the lines in the box's code page; kept: the lines are the box's record until
// the user edits it. The cursor stays where it was.
void ShowCells(QPlainTextEdit* t, const std::vector<Cells>& lines, bool kept) {
    QuietScope quiet;
    WatchBox(t);
    const tarnell::font::CodePageChars& cp = BoxCodePage(t);
    QString text;
    std::vector<std::pair<int, int>> marks;  // position, low code
    for (size_t k = 0; k < lines.size(); ++k) {
        if (k) text += u'\n';
        for (int32_t c : lines[k]) {
            if (c < 0) {
                const char32_t u = static_cast<char32_t>(-c);
                text += QString::fromUcs4(&u, 1);
                continue;
            }
            const char32_t u = tarnell::font::TextChar(cp, static_cast<uint8_t>(c));
            if (tarnell::font::TextCode(cp, u) != c) marks.emplace_back(static_cast<int>(text.size()), c);
            text += QString::fromUcs4(&u, 1);
        }
    }
    QList<QByteArray> keep;
    if (kept)
        for (const Cells& l : lines) {
            QByteArray b;
            for (int32_t c : l) b += static_cast<char>(c);
            keep.append(b);
        }
    const int cursorAt = t->textCursor().position();
    QTextDocument* doc = t->document();
    doc->setUndoRedoEnabled(false);
    t->setPlainText(text);
    for (const auto& [pos, code] : marks) {
        QTextCursor c(doc);
        c.setPosition(pos);
        c.setPosition(pos + 1, QTextCursor::KeepAnchor);
        QTextCharFormat f;
        f.setProperty(kCodeMark, code);
        c.mergeCharFormat(f);
    }
    doc->setUndoRedoEnabled(true);
    if (kept) t->setProperty(kLines, QVariant::fromValue(keep));
    else t->setProperty(kLines, QVariant());
    QTextCursor c = t->textCursor();
    c.setPosition(std::min(cursorAt, static_cast<int>(text.size())));
    t->setTextCursor(c);
}

bool Kept(const QPlainTextEdit* t) { return t->property(kLines).isValid(); }

QPlainTextEdit* Box(int panel, int control, int* err) {
    QWidget* w = ControlOf(panel, control, err);
    if (!w) return nullptr;
    if (KindOf(w) == ControlKind::TextBox) return static_cast<QPlainTextEdit*>(w);
    *err = UIE_WRONG_KIND;
    return nullptr;
}

// The code of a character of the box: the low code its format carries, else the code page's
// code for it; minus the character where no byte stands for it.
int32_t CellOf(const tarnell::font::CodePageChars& cp, char32_t u, const QTextCharFormat& format) {
    const QVariant mark = format.property(kCodeMark);
    int code = -1;
    if (mark.isValid() && tarnell::font::TextChar(cp, static_cast<uint8_t>(mark.toInt())) == u)
        code = mark.toInt();
    else
        code = tarnell::font::TextCode(cp, u);
    return code > 0 ? code : -static_cast<int32_t>(u);
}

constexpr int32_t kLineBreak = 0;

// Each character of the document at positions from..to (to excluded), in order, with its
// format; a line break as U+2029. The fragments' own characters: a no-break space stays one
// (toPlainText would make it a space, and byte 0xFF would come back as 0x20).
template <class Fn>
void ForEachChar(const QTextDocument* doc, int from, int to, Fn fn) {
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (block.position() >= to) break;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QString text = f.text();
            for (int i = 0; i < text.size(); ++i) {
                const int pos = f.position() + i;
                char32_t u = text[i].unicode();
                const bool pair = QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate();
                if (pair) u = QChar::surrogateToUcs4(text[i], text[i + 1]);
                if (pos >= from && pos < to) fn(u == 0x2028 ? char32_t{0x2029} : u, f.charFormat());
                if (pair) ++i;
            }
        }
        const int separator = block.position() + block.length() - 1;
        if (block.next().isValid() && separator >= from && separator < to) fn(char32_t{0x2029}, QTextCharFormat());
    }
}

// The box's lines as cells: the kept lines, or the document read in the box's code page.
std::vector<Cells> CurrentCells(const QPlainTextEdit* t) {
    std::vector<Cells> lines;
    const QVariant kept = t->property(kLines);
    if (kept.isValid()) {
        for (const QByteArray& b : kept.value<QList<QByteArray>>()) lines.push_back(BytesToCells(b.toStdString()));
        return lines;
    }
    const tarnell::font::CodePageChars& cp = BoxCodePage(t);
    const QTextDocument* doc = t->document();
    if (doc->isEmpty()) return lines;
    lines.emplace_back();
    ForEachChar(doc, 0, std::numeric_limits<int>::max(), [&](char32_t u, const QTextCharFormat& format) {
        if (u == 0x2029) lines.emplace_back();
        else lines.back().push_back(CellOf(cp, u, format));
    });
    return lines;
}

}  // namespace

namespace tarnell::rte {

QString BoxText(const QPlainTextEdit* t) {
    QString all = t->document()->toRawText();
    for (QChar& ch : all)
        if (ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator) ch = u'\n';
    return all;
}

void SetBoxText(QPlainTextEdit* t, const QString& text) {
    t->setPlainText(text);
    t->setProperty(kLines, QVariant());
}

namespace {

int VisibleLines(const QPlainTextEdit* t) {
    bool ok = false;
    const int n = t->property(kVisibleLines).toInt(&ok);
    return ok && n > 0 ? std::min(n, 100) : 0;
}

}  // namespace

// The lines (each a whole number of pixels tall, as the box lays them out), the document's
// margin above and below them and the pixel the box keeps below the last line before it
// scrolls, the frame and any margins of the box around its viewport.
int CodePageTextEdit::heightForLines(int lines) const {
    const QMargins outer = contentsMargins(), view = viewportMargins();
    const int margin = static_cast<int>(std::ceil(document()->documentMargin()));
    const int text = lines * static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing()));
    return text + 2 * margin + 1 + outer.top() + outer.bottom() + view.top() + view.bottom();
}

QSize CodePageTextEdit::sizeHint() const {
    QSize s = QPlainTextEdit::sizeHint();
    if (const int lines = VisibleLines(this)) s.setHeight(heightForLines(lines));
    return s;
}

QSize CodePageTextEdit::minimumSizeHint() const {
    QSize s = QPlainTextEdit::minimumSizeHint();
    if (const int lines = VisibleLines(this)) s.setHeight(heightForLines(lines));
    return s;
}

QMimeData* CodePageTextEdit::createMimeDataFromSelection() const {
    const QTextCursor c = textCursor();
    if (!c.hasSelection()) return nullptr;
    const tarnell::font::CodePageChars& cp = BoxCodePage(this);
    QString text;
    QByteArray bytes;
    ForEachChar(document(), c.selectionStart(), c.selectionEnd(), [&](char32_t u, const QTextCharFormat& format) {
        const int32_t cell = u == 0x2029 ? kLineBreak : CellOf(cp, u, format);
        if (u == 0x2029) text += u'\n';
        else text += QString::fromUcs4(&u, 1);
        const auto n = static_cast<uint32_t>(cell);
        for (int k = 0; k < 4; ++k) bytes += static_cast<char>((n >> (8 * k)) & 0xFF);
    });
    auto* m = new QMimeData;
    m->setText(text);
    m->setData(kBoxBytesMime, bytes);
    return m;
}

bool CodePageTextEdit::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasFormat(kBoxBytesMime) || QPlainTextEdit::canInsertFromMimeData(source);
}

void CodePageTextEdit::insertFromMimeData(const QMimeData* source) {
    const QByteArray bytes = source->data(kBoxBytesMime);
    if (!source->hasFormat(kBoxBytesMime) || bytes.size() % 4 != 0) return QPlainTextEdit::insertFromMimeData(source);
    const tarnell::font::CodePageChars& cp = BoxCodePage(this);
    QTextCursor c = textCursor();
    QTextCharFormat plain = c.charFormat();
    plain.clearProperty(kCodeMark);
    QString run;  // characters that go back to their code without a mark
    auto flush = [&] {
        if (!run.isEmpty()) c.insertText(run, plain);
        run.clear();
    };
    c.beginEditBlock();
    for (qsizetype i = 0; i < bytes.size(); i += 4) {
        uint32_t n = 0;
        for (int k = 0; k < 4; ++k) n |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + k])) << (8 * k);
        const auto cell = static_cast<int32_t>(n);
        if (cell == kLineBreak) {
            run += u'\n';
            continue;
        }
        if (cell < 0) {
            const auto u = static_cast<char32_t>(-static_cast<int64_t>(cell));
            if (u <= 0x10FFFF) run += QString::fromUcs4(&u, 1);
            continue;
        }
        if (cell > 0xFF) continue;  // no byte of a box
        const char32_t u = tarnell::font::TextChar(cp, static_cast<uint8_t>(cell));
        if (tarnell::font::TextCode(cp, u) == cell) {
            run += QString::fromUcs4(&u, 1);
            continue;
        }
        // A low code whose character the code page also shows for another code: the mark
        // keeps it the byte it was.
        flush();
        QTextCharFormat marked = plain;
        marked.setProperty(kCodeMark, cell);
        c.insertText(QString::fromUcs4(&u, 1), marked);
    }
    flush();
    c.endEditBlock();
    setTextCursor(c);
    ensureCursorVisible();
}

}  // namespace tarnell::rte

int ResetTextBox(int panel, int control, const char* text) {
    int err = 0;
    QPlainTextEdit* t = Box(panel, control, &err);
    if (!t) return err;
    std::vector<Cells> lines;
    if (text && *text) {
        lines.emplace_back();
        for (const char* p = text; *p; ++p) {
            if (*p == '\n') lines.emplace_back();
            else lines.back().push_back(static_cast<unsigned char>(*p));
        }
    }
    ShowCells(t, lines, true);
    return 0;
}

int InsertTextBoxLine(int panel, int control, int index, const std::string& bytes) {
    int err = 0;
    QPlainTextEdit* t = Box(panel, control, &err);
    if (!t) return err;
    std::vector<Cells> lines = CurrentCells(t);
    const Cells line = BytesToCells(bytes);
    if (index < 0 || index >= static_cast<int>(lines.size())) lines.push_back(line);
    else lines.insert(lines.begin() + index, line);
    ShowCells(t, lines, Kept(t));
    return 0;
}

int GetNumTextBoxLines(int panel, int control, int* count) {
    int err = 0;
    QPlainTextEdit* t = Box(panel, control, &err);
    if (!t) return err;
    *count = static_cast<int>(CurrentCells(t).size());
    return 0;
}

int GetTextBoxLine(int panel, int control, int index, std::string* bytes) {
    int err = 0;
    QPlainTextEdit* t = Box(panel, control, &err);
    if (!t) return err;
    const std::vector<Cells> lines = CurrentCells(t);
    if (index < 0 || index >= static_cast<int>(lines.size())) return UIE_OUT_OF_RANGE;
    bytes->clear();
    int result = 0;
    for (int32_t c : lines[static_cast<size_t>(index)]) {
        if (c < 0) {
            result = UIE_UNMAPPABLE_TEXT;
            continue;
        }
        *bytes += static_cast<char>(c);
    }
    return result;
}

int SetTextBoxCodePage(int panel, int control, int codePage) {
    int err = 0;
    QPlainTextEdit* t = Box(panel, control, &err);
    if (!t) return err;
    if (!tarnell::font::CodePageCharacters(codePage)) return UIE_OUT_OF_RANGE;
    // The bytes stay: they are read in the old code page and shown in the new one. A
    // character no byte stands for stays as typed.
    const std::vector<Cells> lines = CurrentCells(t);
    const bool kept = Kept(t);
    t->setProperty(kCodePage, codePage);
    ShowCells(t, lines, kept);
    return 0;
}

int GetTextBoxCodePage(int panel, int control, int* codePage) {
    int err = 0;
    QPlainTextEdit* t = Box(panel, control, &err);
    if (!t) return err;
    *codePage = BoxCodePage(t).code_page;
    return 0;
}
