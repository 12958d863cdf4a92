// Control values, attributes, text boxes and lists.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QTextCursor>
#include <QSpinBox>
#include <QStyle>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/rte/control_kind.h"
#include "app/rte/panel_registry.h"
#include "app/rte/rte.h"
#include "base/text.h"
#include "font/codepage.h"

using namespace tarnell::rte;

namespace {

QWidget* W(int panel, int control, int* err) {
    if (!FindPanel(panel)) {
        *err = UIE_NO_SUCH_PANEL;
        return nullptr;
    }
    QWidget* w = CtrlWidget(panel, control);
    *err = w ? 0 : UIE_NO_SUCH_CONTROL;
    return w;
}

#define CTRL_OR_RETURN(w, panel, control) \
    int err_ = 0;                          \
    QWidget* w = W(panel, control, &err_); \
    if (!w) return err_

QString FormatInt(QWidget* w, long long v) {
    const QString fmt = w->property("valueFormat").toString();
    if (fmt == "hex32") return QString::fromStdString(tarnell::Hex(static_cast<uint64_t>(v) & 0xFFFFFFFFull, 8));
    if (fmt == "hex16") return QString::fromStdString(tarnell::Hex(static_cast<uint64_t>(v) & 0xFFFFull, 4));
    return QString::number(v);
}

bool ParseInt(const QString& text, long long* v) {
    bool ok = false;
    const QString t = text.trimmed();
    *v = t.startsWith("0x", Qt::CaseInsensitive) ? t.mid(2).toLongLong(&ok, 16) : t.toLongLong(&ok, 10);
    return ok;
}

int SetNumber(QWidget* w, double v, bool integral) {
    QuietScope quiet;
    switch (KindOf(w)) {
        case ControlKind::Double: {
            auto* s = static_cast<QDoubleSpinBox*>(w);
            const bool inside = v >= s->minimum() && v <= s->maximum();
            s->setValue(v);
            return inside ? 0 : UIE_OUT_OF_RANGE;
        }
        case ControlKind::Integer: {
            auto* s = static_cast<QSpinBox*>(w);
            const bool inside = v >= s->minimum() && v <= s->maximum();
            s->setValue(static_cast<int>(std::lround(v)));
            return inside ? 0 : UIE_OUT_OF_RANGE;
        }
        case ControlKind::OnOff:
            static_cast<QCheckBox*>(w)->setChecked(v != 0);
            return 0;
        case ControlKind::Ring: {
            auto* c = static_cast<QComboBox*>(w);
            const int i = c->findData(static_cast<int>(v));
            if (i < 0) return UIE_OUT_OF_RANGE;
            c->setCurrentIndex(i);
            return 0;
        }
        case ControlKind::List: {
            auto* l = static_cast<QListWidget*>(w);
            for (int i = 0; i < l->count(); ++i)
                if (l->item(i)->data(Qt::UserRole).toInt() == static_cast<int>(v)) {
                    l->setCurrentRow(i);
                    return 0;
                }
            return UIE_OUT_OF_RANGE;
        }
        case ControlKind::Line:
            static_cast<QLineEdit*>(w)->setText(integral ? FormatInt(w, static_cast<long long>(v)) : QString::number(v));
            return 0;
        case ControlKind::Label:
            static_cast<QLabel*>(w)->setText(integral ? FormatInt(w, static_cast<long long>(v)) : QString::number(v));
            return 0;
        default:
            return UIE_WRONG_KIND;
    }
}

int GetNumber(QWidget* w, double* v) {
    switch (KindOf(w)) {
        case ControlKind::Double:
            *v = static_cast<QDoubleSpinBox*>(w)->value();
            return 0;
        case ControlKind::Integer:
            *v = static_cast<QSpinBox*>(w)->value();
            return 0;
        case ControlKind::OnOff:
            *v = static_cast<QCheckBox*>(w)->isChecked() ? 1 : 0;
            return 0;
        case ControlKind::Ring: {
            auto* c = static_cast<QComboBox*>(w);
            if (c->currentIndex() < 0) return UIE_ERROR;
            *v = c->currentData().toInt();
            return 0;
        }
        case ControlKind::List: {
            auto* l = static_cast<QListWidget*>(w);
            if (!l->currentItem()) return UIE_ERROR;
            *v = l->currentItem()->data(Qt::UserRole).toInt();
            return 0;
        }
        case ControlKind::Line: {
            long long n;
            if (!ParseInt(static_cast<QLineEdit*>(w)->text(), &n)) return UIE_ERROR;
            *v = static_cast<double>(n);
            return 0;
        }
        default:
            return UIE_WRONG_KIND;
    }
}

// The read-only switch of a field that has one: a text box, a text field or a numeric field.
QWidget* WithReadOnly(QWidget* w, bool* readOnly, const bool* set) {
    const ControlKind k = KindOf(w);
    auto apply = [&](auto* x) {
        if (set) x->setReadOnly(*set);
        *readOnly = x->isReadOnly();
        return w;
    };
    if (k == ControlKind::TextBox) return apply(static_cast<QPlainTextEdit*>(w));
    if (k == ControlKind::Line) return apply(static_cast<QLineEdit*>(w));
    if (IsSpinBox(k)) return apply(static_cast<QAbstractSpinBox*>(w));
    return nullptr;
}

const char* kTipText = "tarnellTipText";
const char* kTipNote = "tarnellTipNote";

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
    QWidget* w = W(panel, control, err);
    if (!w) return nullptr;
    if (KindOf(w) == ControlKind::TextBox) return static_cast<QPlainTextEdit*>(w);
    *err = UIE_WRONG_KIND;
    return nullptr;
}

// The box's text with a line break between lines, every other character as it stands.
// (QPlainTextEdit::toPlainText turns a no-break space into a space.)
QString BoxText(const QPlainTextEdit* t) {
    QString all = t->document()->toRawText();
    for (QChar& ch : all)
        if (ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator) ch = u'\n';
    return all;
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
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        lines.emplace_back();
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QVariant mark = f.charFormat().property(kCodeMark);
            // The fragment's own characters: a no-break space stays one (toPlainText would
            // make it a space, and byte 0xFF would come back as 0x20).
            const std::u32string chars = f.text().toStdU32String();
            for (char32_t u : chars) {
                if (u == 0x2028 || u == 0x2029) {
                    lines.emplace_back();
                    continue;
                }
                int code = -1;
                if (mark.isValid() && tarnell::font::TextChar(cp, static_cast<uint8_t>(mark.toInt())) == u)
                    code = mark.toInt();
                else
                    code = tarnell::font::TextCode(cp, u);
                lines.back().push_back(code > 0 ? code : -static_cast<int32_t>(u));
            }
        }
    }
    return lines;
}

}  // namespace

int SetCtrlVal(int panel, int control, double value) {
    CTRL_OR_RETURN(w, panel, control);
    return SetNumber(w, value, false);
}
int SetCtrlVal(int panel, int control, int value) {
    CTRL_OR_RETURN(w, panel, control);
    return SetNumber(w, value, true);
}
int SetCtrlVal(int panel, int control, unsigned int value) {
    CTRL_OR_RETURN(w, panel, control);
    return SetNumber(w, static_cast<double>(value), true);
}
int SetCtrlVal(int panel, int control, const char* text) {
    CTRL_OR_RETURN(w, panel, control);
    QuietScope quiet;
    const QString t = QString::fromUtf8(text ? text : "");
    switch (KindOf(w)) {
        case ControlKind::Line: {
            auto* e = static_cast<QLineEdit*>(w);
            e->setText(t);
            e->setCursorPosition(0);
            return 0;
        }
        case ControlKind::Label:
            static_cast<QLabel*>(w)->setText(t);
            return 0;
        case ControlKind::TextBox:
            static_cast<QPlainTextEdit*>(w)->setPlainText(t);
            w->setProperty(kLines, QVariant());
            return 0;
        default:
            return UIE_WRONG_KIND;
    }
}
int SetCtrlVal(int panel, int control, const std::string& text) { return SetCtrlVal(panel, control, text.c_str()); }

int GetCtrlVal(int panel, int control, double* value) {
    CTRL_OR_RETURN(w, panel, control);
    return GetNumber(w, value);
}
int GetCtrlVal(int panel, int control, int* value) {
    CTRL_OR_RETURN(w, panel, control);
    double d = 0;
    const int r = GetNumber(w, &d);
    if (r == 0) *value = static_cast<int>(static_cast<long long>(std::llround(d)));
    return r;
}
int GetCtrlVal(int panel, int control, unsigned short* value) {
    CTRL_OR_RETURN(w, panel, control);
    double d = 0;
    const int r = GetNumber(w, &d);
    if (r == 0) *value = static_cast<unsigned short>(static_cast<long long>(std::llround(d)) & 0xFFFF);
    return r;
}
int GetCtrlVal(int panel, int control, std::string* text) {
    CTRL_OR_RETURN(w, panel, control);
    switch (KindOf(w)) {
        case ControlKind::Line: *text = static_cast<QLineEdit*>(w)->text().toStdString(); return 0;
        case ControlKind::Label: *text = static_cast<QLabel*>(w)->text().toStdString(); return 0;
        case ControlKind::TextBox: *text = BoxText(static_cast<QPlainTextEdit*>(w)).toStdString(); return 0;
        case ControlKind::Ring: *text = static_cast<QComboBox*>(w)->currentText().toStdString(); return 0;
        case ControlKind::List: {
            const QListWidgetItem* item = static_cast<QListWidget*>(w)->currentItem();
            *text = item ? item->text().toStdString() : "";
            return 0;
        }
        default: return UIE_WRONG_KIND;
    }
}

int SetCtrlAttribute(int panel, int control, int attribute, int value) {
    CTRL_OR_RETURN(w, panel, control);
    QuietScope quiet;
    switch (attribute) {
        case ATTR_DIMMED:
            w->setEnabled(value == 0);
            return 0;
        case ATTR_VISIBLE: {
            w->setVisible(value != 0);
            // A caption that names the control comes and goes with it.
            if (QWidget* top = PanelWidget(panel))
                for (QLabel* l : top->findChildren<QLabel*>())
                    if (l->buddy() == w) l->setVisible(value != 0);
            return 0;
        }
        case ATTR_CTRL_MODE: {
            const bool ro = value == VAL_INDICATOR;
            bool now = false;
            if (!WithReadOnly(w, &now, &ro)) return UIE_WRONG_KIND;
            w->setProperty("indicator", ro);
            w->style()->unpolish(w);
            w->style()->polish(w);
            return 0;
        }
        case ATTR_STEPS_ONLY:
            if (KindOf(w) != ControlKind::Double) return UIE_WRONG_KIND;
            w->setProperty("stepsOnly", value != 0);
            return 0;
        case ATTR_MIN_VALUE:
        case ATTR_MAX_VALUE:
        case ATTR_INCR_VALUE:
            return SetCtrlAttribute(panel, control, attribute, static_cast<double>(value));
        case ATTR_TEXT_BOLD: {
            // The font, and a property that a style sheet's rule can follow where the
            // sheet sets the weight itself.
            QFont f = w->font();
            f.setBold(value != 0);
            w->setFont(f);
            w->setProperty("textBold", value != 0);
            w->style()->unpolish(w);
            w->style()->polish(w);
            return 0;
        }
        default:
            return UIE_ERROR;
    }
}

int SetCtrlAttribute(int panel, int control, int attribute, double value) {
    CTRL_OR_RETURN(w, panel, control);
    QuietScope quiet;
    if (attribute != ATTR_MIN_VALUE && attribute != ATTR_MAX_VALUE && attribute != ATTR_INCR_VALUE)
        return SetCtrlAttribute(panel, control, attribute, static_cast<int>(value));
    auto apply = [attribute](auto* s, auto v) {
        if (attribute == ATTR_INCR_VALUE) s->setSingleStep(v);
        else attribute == ATTR_MIN_VALUE ? s->setMinimum(v) : s->setMaximum(v);
        return 0;
    };
    switch (KindOf(w)) {
        case ControlKind::Double: return apply(static_cast<QDoubleSpinBox*>(w), value);
        case ControlKind::Integer: return apply(static_cast<QSpinBox*>(w), static_cast<int>(value));
        default: return UIE_WRONG_KIND;
    }
}

int SetCtrlAttribute(int panel, int control, int attribute, const char* text) {
    CTRL_OR_RETURN(w, panel, control);
    const QString t = QString::fromUtf8(text ? text : "");
    if (attribute == ATTR_TOOLTIP_TEXT || attribute == ATTR_TOOLTIP_NOTE) {
        // The tooltip is its text (the panel file's until one is set) with the note below it.
        if (!w->property(kTipText).isValid()) w->setProperty(kTipText, w->toolTip());
        w->setProperty(attribute == ATTR_TOOLTIP_TEXT ? kTipText : kTipNote, t);
        const QString text = w->property(kTipText).toString(), note = w->property(kTipNote).toString();
        w->setToolTip(note.isEmpty() ? text : text.isEmpty() ? note : text + "\n\n" + note);
        return 0;
    }
    return UIE_ERROR;
}

int GetCtrlAttribute(int panel, int control, int attribute, int* value) {
    CTRL_OR_RETURN(w, panel, control);
    switch (attribute) {
        case ATTR_DIMMED: *value = w->isEnabled() ? 0 : 1; return 0;
        case ATTR_VISIBLE: *value = w->isHidden() ? 0 : 1; return 0;
        case ATTR_TEXT_BOLD: *value = w->property("textBold").toBool() ? 1 : 0; return 0;
        case ATTR_CTRL_MODE: {
            bool ro = false;
            if (!WithReadOnly(w, &ro, nullptr)) return UIE_WRONG_KIND;
            *value = ro ? VAL_INDICATOR : VAL_HOT;
            return 0;
        }
        default: return UIE_ERROR;
    }
}

int GetCtrlAttribute(int panel, int control, int attribute, double* value) {
    CTRL_OR_RETURN(w, panel, control);
    auto bound = [attribute, value](auto* s) {
        *value = attribute == ATTR_MIN_VALUE ? s->minimum() : s->maximum();
        return 0;
    };
    if (attribute == ATTR_MIN_VALUE || attribute == ATTR_MAX_VALUE) {
        switch (KindOf(w)) {
            case ControlKind::Double: return bound(static_cast<QDoubleSpinBox*>(w));
            case ControlKind::Integer: return bound(static_cast<QSpinBox*>(w));
            default: break;
        }
    }
    int iv = 0;
    const int r = GetCtrlAttribute(panel, control, attribute, &iv);
    if (r == 0) *value = iv;
    return r;
}

int SetActiveCtrl(int panel, int control) {
    CTRL_OR_RETURN(w, panel, control);
    w->setFocus(Qt::OtherFocusReason);
    return 0;
}

// Text boxes.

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

// Lists.

static QListWidget* List(int panel, int control, int* err) {
    QWidget* w = W(panel, control, err);
    if (!w) return nullptr;
    if (KindOf(w) == ControlKind::List) return static_cast<QListWidget*>(w);
    *err = UIE_WRONG_KIND;
    return nullptr;
}

// A ring's items: its label and its value (GetCtrlVal gives the current item's value).
static QComboBox* Ring(int panel, int control) {
    int err = 0;
    return qobject_cast<QComboBox*>(W(panel, control, &err));
}

int ClearListCtrl(int panel, int control) {
    if (QComboBox* r = Ring(panel, control)) {
        QuietScope quiet;
        r->clear();
        return 0;
    }
    int err = 0;
    QListWidget* l = List(panel, control, &err);
    if (!l) return err;
    QuietScope quiet;
    l->clear();
    return 0;
}

int InsertListItem(int panel, int control, int index, const char* label, int value) {
    if (QComboBox* r = Ring(panel, control)) {
        QuietScope quiet;
        const QString text = QString::fromUtf8(label ? label : "");
        if (index < 0 || index >= r->count()) r->addItem(text, value);
        else r->insertItem(index, text, value);
        return 0;
    }
    int err = 0;
    QListWidget* l = List(panel, control, &err);
    if (!l) return err;
    QuietScope quiet;
    auto* item = new QListWidgetItem(QString::fromUtf8(label ? label : ""));
    item->setData(Qt::UserRole, value);
    if (index < 0 || index >= l->count()) l->addItem(item);
    else l->insertItem(index, item);
    if (l->count() == 1) l->setCurrentRow(0);
    return 0;
}
