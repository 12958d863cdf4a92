// Control values and attributes (text boxes: text_boxes.cpp; lists and rings: lists.cpp).
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>

#include "app/rte/menu_bar.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "app/rte/control_kind.h"
#include "app/rte/panel_registry.h"
#include "app/rte/rte.h"
#include "app/rte/spin_boxes.h"
#include "app/rte/text_boxes.h"
#include "base/text.h"

using namespace tarnell::rte;

namespace {

QWidget* W(int panel, int control, int* err) { return ControlOf(panel, control, err); }

// Declares err_ and w in the caller's scope, so it fits once into a function that returns int.
// Past it, w is not null.
#define CTRL_OR_RETURN(w, panel, control) \
    int err_ = 0;                          \
    QWidget* w = W(panel, control, &err_); \
    if (!w) return err_

// The mask drops the sign extension of a negative number: -1 reaches Hex as 0xFFFFFFFF for hex32
// and as 0xFFFF for hex16. Any other valueFormat, or none, gives decimal.
QString FormatInt(QWidget* w, long long v) {
    const QString fmt = w->property("valueFormat").toString();
    if (fmt == "hex32") return QString::fromStdString(tarnell::Hex(static_cast<uint64_t>(v) & 0xFFFFFFFFull, 8));
    if (fmt == "hex16") return QString::fromStdString(tarnell::Hex(static_cast<uint64_t>(v) & 0xFFFFull, 4));
    return QString::number(v);
}

// Takes "0x1F" and " 31 " alike as 31, but refuses "1F", since without the prefix the text is read
// as decimal. On failure *v is set to 0, so only the result tells a bad text from a real zero.
bool ParseInt(const QString& text, long long* v) {
    bool ok = false;
    const QString t = text.trimmed();
    *v = t.startsWith("0x", Qt::CaseInsensitive) ? t.mid(2).toLongLong(&ok, 16) : t.toLongLong(&ok, 10);
    return ok;
}

// A control shown bold at times (an edit mark, ATTR_TEXT_BOLD) other than a numeric field
// (which sizes itself for bold: see BoldWidthExtra): where its bold text asks for more width,
// its least width is that width, whatever its weight, so that the window's columns stay where
// they are as the mark comes and goes. Taken anew as the control's font or style changes (a
// change of weight alone gives the same width again).
class BoldWidthReserve : public QObject {
public:
    static constexpr const char* kHeld = "tarnellBoldWidth";  // the control has its reserve

    // given_ is read before reserve() first raises the minimum; later measurements start from the
    // panel file's width and not from an earlier reserve. The object is the control's child and
    // goes with it.
    explicit BoldWidthReserve(QWidget* w) : QObject(w), w_(w), given_(w->minimumWidth()) {
        w->setProperty(kHeld, true);
        w->installEventFilter(this);
        reserve();
    }

    bool eventFilter(QObject*, QEvent* e) override {
        // reserve() itself changes the font twice, and each change comes back here; busy_ keeps
        // that from recursing.
        if (!busy_ && (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)) reserve();
        return false;
    }

private:
    int wanted() const { return std::max(w_->sizeHint().width(), w_->minimumSizeHint().width()); }

    // Each width is taken once the control has seen its font change (an event filter hears of
    // the change before the control has dropped the size it keeps).
    void reserve() {
        busy_ = true;
        const QFont own = w_->font();
        QFont other = own;
        // The opposite weight is tried, whichever the control has now, so both widths are known
        // after one pass and the control ends in its own font.
        other.setBold(!own.bold());
        w_->setFont(other);
        const int then = wanted();
        w_->setFont(own);
        const int now = wanted();
        busy_ = false;
        // Widths of 80 plain and 86 bold with a given minimum of 60 hold the control at 86; with a
        // given minimum of 100 it stays at 100. Equal widths put the given minimum back.
        w_->setMinimumWidth(now != then ? std::max(given_, std::max(now, then)) : given_);
    }

    QWidget* w_;
    int given_;  // the least width the panel file gave
    bool busy_ = false;
};

// A plain spin box takes the nearest limit for a number beyond its range, as Qt clamps it, and the
// call still answers UIE_OUT_OF_RANGE. A ring or list with no entry for the number keeps its
// selection and answers the same.
int SetNumber(QWidget* w, double v, bool integral) {
    QuietScope quiet;
    switch (KindOf(w)) {
        case ControlKind::Double: {
            auto* s = static_cast<QDoubleSpinBox*>(w);
            if (auto* step = dynamic_cast<StepSpinBox*>(w)) {
                // Judged by the field's valid range, which is set apart from the minimum() and
                // maximum() of the Qt class.
                const bool inside = v >= step->validMinimum() && v <= step->validMaximum();
                step->setBoundedValue(v);
                return inside ? 0 : UIE_OUT_OF_RANGE;
            }
            const bool inside = v >= s->minimum() && v <= s->maximum();
            s->setValue(v);
            return inside ? 0 : UIE_OUT_OF_RANGE;
        }
        case ControlKind::Integer: {
            auto* s = static_cast<QSpinBox*>(w);
            if (auto* hex = dynamic_cast<HexSpinBox*>(w)) {
                if (hex->showsNoValue()) hex->setShowsNoValue(false);
                // Rounded before the range test: with a valid maximum of 255, 255.4 counts as 255
                // and is inside, while 255.5 becomes 256, is reported out of range and is stored
                // as 255.
                const long long n = std::llround(v);
                const bool inside = n >= hex->validMinimum() && n <= hex->validMaximum();
                // The clamp works in long long, so a number too large for int is brought into
                // range before the cast.
                hex->setValue(static_cast<int>(std::clamp<long long>(n, hex->validMinimum(), hex->validMaximum())));
                return inside ? 0 : UIE_OUT_OF_RANGE;
            }
            const bool inside = v >= s->minimum() && v <= s->maximum();
            s->setValue(static_cast<int>(std::lround(v)));
            return inside ? 0 : UIE_OUT_OF_RANGE;
        }
        case ControlKind::OnOff:
            static_cast<QCheckBox*>(w)->setChecked(v != 0);
            return 0;
        case ControlKind::Ring: {
            auto* c = static_cast<QComboBox*>(w);
            // Matches the data attached to an entry, not its position: among entries carrying 10,
            // 20 and 30, the value 20 selects index 1.
            const int i = c->findData(static_cast<int>(v));
            if (i < 0) return UIE_OUT_OF_RANGE;
            c->setCurrentIndex(i);
            return 0;
        }
        case ControlKind::List: {
            auto* l = static_cast<QListWidget*>(w);
            // As for a ring, the number is the one stored with the item; where two items carry it,
            // the first is selected.
            for (int i = 0; i < l->count(); ++i)
                if (l->item(i)->data(Qt::UserRole).toInt() == static_cast<int>(v)) {
                    l->setCurrentRow(i);
                    return 0;
                }
            return UIE_OUT_OF_RANGE;
        }
        case ControlKind::Line:
            // Only integral values follow the valueFormat property. Others get QString::number's
            // six significant digits, so 1234567.0 shows as 1.23457e+06.
            static_cast<QLineEdit*>(w)->setText(integral ? FormatInt(w, static_cast<long long>(v)) : QString::number(v));
            return 0;
        case ControlKind::Label:
            static_cast<QLabel*>(w)->setText(integral ? FormatInt(w, static_cast<long long>(v)) : QString::number(v));
            return 0;
        default:
            return UIE_WRONG_KIND;
    }
}

// Leaves *v alone on every error, such as a ring or list with nothing selected. A label can be
// given a number by SetNumber but is not read back as one: it answers UIE_WRONG_KIND.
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
            // A text field counts as a number only when all of its text is an integer; "3.5" gives
            // UIE_ERROR.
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
    // Generic because the three Qt classes each have setReadOnly and isReadOnly but share no base
    // class that declares them. With set null the state is only read; *readOnly gets the state
    // after any change.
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

// Names of dynamic properties on the widget. The parts of a tooltip are kept apart there so that
// one can change while the others stay.
const char* kTipText = "tarnellTipText";
const char* kTipNote = "tarnellTipNote";
const char* kTipFile = "tarnellTipFile";  // the panel file's tooltip, kept when another is set
const char* kTipRange = "tarnellTipRange";  // set by a numeric field whose value is out of range

}  // namespace

namespace tarnell::rte {

// The tooltip is its text (the panel file's until one is set) with the note below it, and
// below that what a field out of range says about its range.
void ComposeToolTip(QWidget* w) {
    // Done once, while the tooltip is still the panel file's. Taken again later, it would be the
    // composed text, and the note would be added to itself.
    if (!w->property(kTipText).isValid()) {
        w->setProperty(kTipText, w->toolTip());
        w->setProperty(kTipFile, w->toolTip());
    }
    QStringList parts;
    // Empty parts are left out, so a text and a range message without a note give two paragraphs
    // with a single blank line between them.
    for (const char* part : {kTipText, kTipNote, kTipRange}) {
        const QString t = w->property(part).toString();
        if (!t.isEmpty()) parts << t;
    }
    w->setToolTip(parts.join("\n\n"));
}

}  // namespace tarnell::rte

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
    // A double holds each 32-bit value exactly, so 0xFFFFFFFF arrives in FormatInt as 4294967295
    // and not as -1.
    return SetNumber(w, static_cast<double>(value), true);
}
int SetCtrlVal(int panel, int control, const char* text) {
    CTRL_OR_RETURN(w, panel, control);
    QuietScope quiet;
    // A null text clears the field.
    const QString t = QString::fromUtf8(text ? text : "");
    switch (KindOf(w)) {
        case ControlKind::Line: {
            auto* e = static_cast<QLineEdit*>(w);
            e->setText(t);
            // setText leaves the cursor at the end, which would scroll a long text to its tail;
            // this shows its beginning.
            e->setCursorPosition(0);
            return 0;
        }
        case ControlKind::Label:
            static_cast<QLabel*>(w)->setText(t);
            return 0;
        case ControlKind::TextBox:
            SetBoxText(static_cast<QPlainTextEdit*>(w), t);
            return 0;
        case ControlKind::Status:
            SetStatusMessage(static_cast<QStatusBar*>(w), t);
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
    // Passing through long long keeps a text field's 0xFFFFFFFF defined: 4294967295 narrows to -1,
    // where a direct cast from double to int would be undefined. On an error *value is untouched.
    if (r == 0) *value = static_cast<int>(static_cast<long long>(std::llround(d)));
    return r;
}
int GetCtrlVal(int panel, int control, unsigned short* value) {
    CTRL_OR_RETURN(w, panel, control);
    double d = 0;
    const int r = GetNumber(w, &d);
    // Keeps the low 16 bits: 0x12345 gives 0x2345, and -1 gives 0xFFFF.
    if (r == 0) *value = static_cast<unsigned short>(static_cast<long long>(std::llround(d)) & 0xFFFF);
    return r;
}
int GetCtrlVal(int panel, int control, std::string* text) {
    CTRL_OR_RETURN(w, panel, control);
    switch (KindOf(w)) {
        case ControlKind::Line: *text = static_cast<QLineEdit*>(w)->text().toStdString(); return 0;
        case ControlKind::Label: *text = static_cast<QLabel*>(w)->text().toStdString(); return 0;
        case ControlKind::TextBox: *text = BoxText(static_cast<QPlainTextEdit*>(w)).toStdString(); return 0;
        case ControlKind::Status: *text = StatusMessage(static_cast<QStatusBar*>(w)).toStdString(); return 0;
        // The text shown, where the numeric overloads give the data stored with the entry.
        case ControlKind::Ring: *text = static_cast<QComboBox*>(w)->currentText().toStdString(); return 0;
        case ControlKind::List: {
            const QListWidgetItem* item = static_cast<QListWidget*>(w)->currentItem();
            *text = item ? item->text().toStdString() : "";
            return 0;
        }
        default: return UIE_WRONG_KIND;
    }
}

// Differs from GetCtrlVal only for the two spin box classes that keep a typed value; for any other
// control it is the same reading.
int GetCtrlTypedVal(int panel, int control, double* value) {
    CTRL_OR_RETURN(w, panel, control);
    if (auto* step = dynamic_cast<StepSpinBox*>(w)) {
        *value = step->typedValue();
        return 0;
    }
    if (auto* hex = dynamic_cast<HexSpinBox*>(w)) {
        *value = hex->typedValue();
        return 0;
    }
    return GetNumber(w, value);
}

int SetCtrlTypedVal(int panel, int control, double value) {
    CTRL_OR_RETURN(w, panel, control);
    QuietScope quiet;
    if (auto* step = dynamic_cast<StepSpinBox*>(w)) {
        step->setTypedValue(value);
        return 0;
    }
    if (auto* hex = dynamic_cast<HexSpinBox*>(w)) {
        // Clamped to the limits of int alone, not to the field's valid range as SetCtrlVal does,
        // so a number outside that range reaches the field as it is.
        hex->setTypedValue(static_cast<int>(std::clamp<long long>(std::llround(value), INT_MIN, INT_MAX)));
        return 0;
    }
    return SetNumber(w, value, false);
}

int SetCtrlAttribute(int panel, int control, int attribute, int value) {
    // A menu entry is a QAction and not a widget, so it is looked for before the widget lookup.
    // Dimming is the one attribute it has here.
    if (QAction* item = FindMenuItem(panel, control)) {
        if (attribute != ATTR_DIMMED) return UIE_ERROR;
        item->setEnabled(value == 0);
        return 0;
    }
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
            // The property is set first, then the style is taken off and put on again: Qt does not
            // by itself re-evaluate style sheet rules that depend on a dynamic property.
            w->setProperty("indicator", ro);
            w->style()->unpolish(w);
            w->style()->polish(w);
            return 0;
        }
        case ATTR_SHOWS_NO_VALUE:
            if (auto* step = dynamic_cast<StepSpinBox*>(w)) step->setShowsNoValue(value != 0);
            else if (auto* hex = dynamic_cast<HexSpinBox*>(w)) hex->setShowsNoValue(value != 0);
            else return UIE_WRONG_KIND;
            return 0;
        case ATTR_STEPS_ONLY:
            if (KindOf(w) != ControlKind::Double) return UIE_WRONG_KIND;
            // A plain QDoubleSpinBox passes the kind test but has no such switch; it is left as it
            // is and the call answers 0.
            if (auto* step = dynamic_cast<StepSpinBox*>(w)) step->setStepsOnly(value != 0);
            return 0;
        case ATTR_MIN_VALUE:
        case ATTR_MAX_VALUE:
        case ATTR_INCR_VALUE:
            // The int and double overloads hand attributes to each other. Both split them by the
            // same three names, and that keeps the calls from going round for ever; a new numeric
            // attribute has to be added on both sides.
            return SetCtrlAttribute(panel, control, attribute, static_cast<double>(value));
        case ATTR_TEXT_BOLD: {
            // Made on first use and before the font changes, then kept; the kHeld property stops a
            // second call from installing another filter.
            if (!qobject_cast<QAbstractSpinBox*>(w) && !w->property(BoldWidthReserve::kHeld).toBool()) new BoldWidthReserve(w);
            // The font, and a property that tells the attribute back as it was set.
            QFont f = w->font();
            f.setBold(value != 0);
            w->setFont(f);
            w->setProperty("textBold", value != 0);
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
    // The limits of these fields go to the valid range that SetNumber tests. The increment falls
    // through to the plain Qt setter further down.
    if (auto* step = dynamic_cast<StepSpinBox*>(w); step && attribute != ATTR_INCR_VALUE) {
        attribute == ATTR_MIN_VALUE ? step->setValidMinimum(value) : step->setValidMaximum(value);
        return 0;
    }
    if (auto* hex = dynamic_cast<HexSpinBox*>(w); hex && attribute != ATTR_INCR_VALUE) {
        const int v = static_cast<int>(std::lround(value));
        attribute == ATTR_MIN_VALUE ? hex->setValidMinimum(v) : hex->setValidMaximum(v);
        return 0;
    }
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
        // ComposeToolTip makes the same first-time copy, but too late for this call: the line
        // below fills kTipText, so its test would find a text already there and the panel file's
        // tooltip would never be kept.
        if (!w->property(kTipText).isValid()) {
            w->setProperty(kTipText, w->toolTip());
            w->setProperty(kTipFile, w->toolTip());
        }
        w->setProperty(attribute == ATTR_TOOLTIP_TEXT ? kTipText : kTipNote, t);
        ComposeToolTip(w);
        // Must follow ComposeToolTip, as the status tip is drawn from the whole composed tooltip.
        w->setStatusTip(StatusTipOf(w->toolTip()));
        return 0;
    }
    if (attribute == ATTR_UNIT) {
        auto* step = dynamic_cast<StepSpinBox*>(w);
        if (!step) return UIE_WRONG_KIND;
        step->setUnit(t);
        return 0;
    }
    return UIE_ERROR;
}

int GetCtrlAttribute(int panel, int control, int attribute, int* value) {
    if (QAction* item = FindMenuItem(panel, control)) {
        if (attribute != ATTR_DIMMED) return UIE_ERROR;
        *value = item->isEnabled() ? 0 : 1;
        return 0;
    }
    CTRL_OR_RETURN(w, panel, control);
    switch (attribute) {
        case ATTR_DIMMED: *value = w->isEnabled() ? 0 : 1; return 0;
        // isHidden and not isVisible: a control in a window that is not on the screen still
        // answers 1 unless it was hidden itself.
        case ATTR_VISIBLE: *value = w->isHidden() ? 0 : 1; return 0;
        case ATTR_TEXT_BOLD: *value = w->property("textBold").toBool() ? 1 : 0; return 0;
        // A control without this state answers 0 here, whereas setting it on such a control gives
        // UIE_WRONG_KIND.
        case ATTR_SHOWS_NO_VALUE:
            if (auto* step = dynamic_cast<StepSpinBox*>(w)) *value = step->showsNoValue() ? 1 : 0;
            else if (auto* hex = dynamic_cast<HexSpinBox*>(w)) *value = hex->showsNoValue() ? 1 : 0;
            else *value = 0;
            return 0;
        case ATTR_OUT_OF_RANGE: {
            // For any control other than these two classes both pointers are null and the answer
            // is 0.
            auto* step = dynamic_cast<StepSpinBox*>(w);
            auto* hex = dynamic_cast<HexSpinBox*>(w);
            *value = (step && step->outOfRange()) || (hex && hex->outOfRange()) ? 1 : 0;
            return 0;
        }
        case ATTR_CTRL_MODE: {
            bool ro = false;
            // The null third argument makes this a pure query.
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
        // Reads the valid limits, the same ones the setter wrote, so a limit set on such a field
        // comes back from here.
        if (auto* step = dynamic_cast<StepSpinBox*>(w)) {
            *value = attribute == ATTR_MIN_VALUE ? step->validMinimum() : step->validMaximum();
            return 0;
        }
        if (auto* hex = dynamic_cast<HexSpinBox*>(w)) {
            *value = attribute == ATTR_MIN_VALUE ? hex->validMinimum() : hex->validMaximum();
            return 0;
        }
        switch (KindOf(w)) {
            case ControlKind::Double: return bound(static_cast<QDoubleSpinBox*>(w));
            case ControlKind::Integer: return bound(static_cast<QSpinBox*>(w));
            default: break;
        }
    }
    // Everything but a limit of a numeric field ends here. The int overload has no case for limits
    // or the increment, so asking a label for its minimum, or a spin box for its increment, gives
    // UIE_ERROR.
    int iv = 0;
    const int r = GetCtrlAttribute(panel, control, attribute, &iv);
    if (r == 0) *value = iv;
    return r;
}

int GetCtrlAttribute(int panel, int control, int attribute, std::string* text) {
    CTRL_OR_RETURN(w, panel, control);
    if (attribute != ATTR_TOOLTIP_FILE_TEXT) return UIE_ERROR;
    // No stored copy means that neither a text nor a note has been set through this code, so the
    // current tooltip is used in its place.
    const QVariant file = w->property(kTipFile);
    *text = (file.isValid() ? file.toString() : w->toolTip()).toStdString();
    return 0;
}

int SetActiveCtrl(int panel, int control) {
    CTRL_OR_RETURN(w, panel, control);
    // Answers 0 for a disabled control too, though Qt gives it no focus.
    w->setFocus(Qt::OtherFocusReason);
    return 0;
}
