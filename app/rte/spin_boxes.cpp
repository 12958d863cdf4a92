#include "app/rte/spin_boxes.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QLineEdit>
#include <QVariant>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/text.h"

namespace tarnell::rte {

namespace {

// The box's own bounds: wide enough for any number a user types into a field.
constexpr double kWide = 9999999.0;
constexpr int kWideHex = 0x7FFFFFFF;

// How many steps are under way (a step's value change may reach code that steps another field).
int g_stepping = 0;

struct SteppingScope {
    SteppingScope() { ++g_stepping; }
    ~SteppingScope() { --g_stepping; }
    SteppingScope(const SteppingScope&) = delete;
    SteppingScope& operator=(const SteppingScope&) = delete;
};

}  // namespace

bool ChangeIsStep() { return g_stepping > 0; }

// The toolkit measures the texts of the least and the greatest value (each cut to 18
// characters) with the prefix, the suffix (for the size hint) and a space after, and the
// special value's text; the widest, plus room for the cursor, gives the field's width.
int BoldWidthExtra(const QAbstractSpinBox* box, const QString& lowest, const QString& highest, bool withSuffix) {
    const QFont& font = box->font();
    if (font.bold()) return 0;
    QString fixed;
    if (auto* d = qobject_cast<const QDoubleSpinBox*>(box)) fixed = d->prefix() + (withSuffix ? d->suffix() : QString());
    else if (auto* i = qobject_cast<const QSpinBox*>(box)) fixed = i->prefix() + (withSuffix ? i->suffix() : QString());
    fixed += ' ';
    const QString special = box->specialValueText();
    // The fields of a window share a few fonts and ranges, and the layouts ask for their sizes
    // often: each answer is measured once and kept with the font and the texts it measured.
    // (The screen's resolution goes with them: the metrics of a font are the primary screen's.)
    struct Measured {
        QFont font;
        qreal dpi;
        QString lowest, highest, fixed, special;
        int extra;
    };
    static std::vector<Measured> kept;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInch() : 0;
    for (const Measured& m : kept)
        if (m.dpi == dpi && m.lowest == lowest && m.highest == highest && m.fixed == fixed && m.special == special &&
            m.font == font)
            return m.extra;
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics now(font), wide(bold);
    int w = 0, b = 0;
    for (QString t : {lowest, highest}) {
        t.truncate(18);
        w = std::max(w, now.horizontalAdvance(t + fixed));
        b = std::max(b, wide.horizontalAdvance(t + fixed));
    }
    if (!special.isEmpty()) {
        w = std::max(w, now.horizontalAdvance(special));
        b = std::max(b, wide.horizontalAdvance(special));
    }
    const int extra = std::max(0, b - w);
    if (kept.size() >= 64) kept.erase(kept.begin());  // a bound on what many fonts could keep
    kept.push_back({font, dpi, lowest, highest, fixed, special, extra});
    return extra;
}

HexSpinBox::HexSpinBox(QWidget* parent) : QSpinBox(parent) {
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QSpinBox::valueChanged, this, [this] { showValidity(); });
    // The look follows the text as it is typed, before the field takes it.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { showValidity(); });
}

void HexSpinBox::setShowsNoValue(bool none) {
    if (none == none_) return;
    none_ = none;
    // The "0x" before the digits goes with them.
    if (none) {
        prefix_ = prefix();
        setPrefix({});
    } else {
        setPrefix(prefix_);
    }
    lineEdit()->setText(prefix() + textFromValue(value()));
    showValidity();
}

void HexSpinBox::widen() {
    QSpinBox::setRange(std::min(lo_, 0) < 0 ? -kWideHex : 0, kWideHex);
    showValidity();
}

void HexSpinBox::adoptRange() {
    lo_ = minimum();
    hi_ = maximum();
    widen();
}

void HexSpinBox::setValidMinimum(int v) {
    lo_ = v;
    if (hi_ < lo_) hi_ = lo_;
    widen();
}

void HexSpinBox::setValidMaximum(int v) {
    hi_ = v;
    if (lo_ > hi_) lo_ = hi_;
    widen();
}

bool HexSpinBox::outside(int v) const { return !none_ && (v < lo_ || v > hi_); }

bool HexSpinBox::outOfRange() const { return outside(value()); }

int HexSpinBox::digits() const { return hi_ > 0xFFFF ? 8 : 4; }

int HexSpinBox::judgedValue() const {
    const int t = typedValue();
    return t < lo_ ? value() : t;
}

QString HexSpinBox::rangeNote() const { return rangeNoteOf(judgedValue()); }

QString HexSpinBox::rangeNoteOf(int v) const {
    if (!outside(v)) return {};
    auto hex = [this](int v) {
        return displayIntegerBase() == 16 && v >= 0 ? QString::fromStdString(Hex(static_cast<uint64_t>(v), digits()))
                                                    : QString::number(v);
    };
    return QString("Out of range: %1 is outside %2 to %3. Nothing is saved until it is mended.")
        .arg(hex(v), hex(lo_), hex(hi_));
}

int HexSpinBox::typedValue() const {
    QString t = text();
    int pos = 0;
    if (none_ || validate(t, pos) != QValidator::Acceptable) return value();
    return valueFromText(t);
}

void HexSpinBox::setTypedValue(int v) {
    if (none_) setShowsNoValue(false);
    setValue(v);
    showValidity();
}

// Whether the field is out of range, and what its tooltip says of that: set, and the tooltip
// composed anew, only where either changed (the tooltip's other parts compose it anew as they
// change).
static void ShowRangeNote(QWidget* w, bool invalid, const QString& note, RangeNoteShown* shown) {
    if (shown->composed && shown->invalid == invalid && shown->note == note) return;
    w->setProperty("outOfRange", invalid);
    w->setProperty("tarnellTipRange", note);
    ComposeToolTip(w);
    *shown = {true, invalid, note};
}

void HexSpinBox::showValidity() {
    const int v = judgedValue();
    const bool invalid = outside(v);
    ShowRangeNote(this, invalid, rangeNoteOf(v), &note_);
    if (invalid == shownInvalid_) return;
    shownInvalid_ = invalid;
    ShowInvalid(this, invalid);
}

// A step moves on from what the field shows: a value typed and not taken yet is taken first
// (one change of its own), as the toolkit's own step does.
void HexSpinBox::stepBy(int steps) {
    interpretText();
    const SteppingScope stepping;
    const long long next = static_cast<long long>(value()) + static_cast<long long>(steps) * singleStep();
    setValue(static_cast<int>(std::clamp<long long>(next, lo_, hi_)));
    selectAll();
}

QSize HexSpinBox::sizeHint() const {
    return QSpinBox::sizeHint() + QSize(BoldWidthExtra(this, textFromValue(minimum()), textFromValue(maximum()), true), 0);
}

QSize HexSpinBox::minimumSizeHint() const {
    return QSpinBox::minimumSizeHint() +
           QSize(BoldWidthExtra(this, textFromValue(minimum()), textFromValue(maximum()), false), 0);
}

// Judged by what the field shows, which a step starts from.
QAbstractSpinBox::StepEnabled HexSpinBox::stepEnabled() const {
    if (isReadOnly()) return StepNone;
    const int v = typedValue();
    StepEnabled e = StepNone;
    if (v < hi_) e |= StepUpEnabled;
    if (v > lo_) e |= StepDownEnabled;
    return e;
}

QString HexSpinBox::textFromValue(int v) const {
    if (none_) return {};
    if (displayIntegerBase() != 16 || v < 0) return QSpinBox::textFromValue(v);
    return QString::fromStdString(HexDigits(static_cast<uint64_t>(v), digits()));
}

// A field changes by the wheel only while it has the focus; otherwise the wheel scrolls
// whatever holds the field.
void HexSpinBox::wheelEvent(QWheelEvent* e) {
    if (!hasFocus()) return e->ignore();
    QSpinBox::wheelEvent(e);
}

void ShowInvalid(QAbstractSpinBox* box, bool invalid) {
    box->setStyleSheet(invalid ? "QAbstractSpinBox { background: #ffd6d6; color: #8b0000; border: 2px solid #c00000; }"
                               : "");
    box->style()->unpolish(box);
    box->style()->polish(box);
}

StepSpinBox::StepSpinBox(QWidget* parent) : QDoubleSpinBox(parent) {
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QDoubleSpinBox::valueChanged, this, [this] { showValidity(); });
    // The look follows the text as it is typed, before the field takes it.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { showValidity(); });
}

void StepSpinBox::widen() {
    const double lo = std::min(lo_, 0.0) < 0 ? -kWide : 0.0;
    QDoubleSpinBox::setRange(lo, kWide);
    showValidity();
}

void StepSpinBox::adoptRange() {
    lo_ = minimum();
    hi_ = maximum();
    widen();
}

void StepSpinBox::setValidMinimum(double v) {
    lo_ = v;
    if (hi_ < lo_) hi_ = lo_;
    widen();
}

void StepSpinBox::setValidMaximum(double v) {
    hi_ = v;
    if (lo_ > hi_) lo_ = hi_;
    widen();
}

void StepSpinBox::setUnit(const QString& unit) {
    unit_ = unit;
    shownInvalid_ = !shownInvalid_;  // the tooltip names the unit anew
    showValidity();
}

void StepSpinBox::setShowsNoValue(bool none) {
    none_ = none;
    lineEdit()->setText(textFromValue(value()));
    showValidity();
}

QString StepSpinBox::textFromValue(double v) const {
    if (none_) return {};
    return QDoubleSpinBox::textFromValue(v);
}

bool StepSpinBox::outOfRange() const { return outside(value()); }

bool StepSpinBox::outside(double v) const {
    if (none_) return false;
    // A value shown with the field's decimals that equals a bound is inside.
    const double half = 0.5 * std::pow(10.0, -decimals());
    return v < lo_ - half || v > hi_ + half;
}

void StepSpinBox::setBoundedValue(double v) {
    if (none_) {
        none_ = false;
        lineEdit()->setText(textFromValue(value()));
    }
    setValue(std::clamp(v, lo_, hi_));
    showValidity();
}

void StepSpinBox::setTypedValue(double v) {
    if (none_) {
        none_ = false;
        lineEdit()->setText(textFromValue(value()));
    }
    setValue(v);
    showValidity();
}

// The value the field's look judges: the text as typed, except below the range, where more
// keys may still bring it in (the "2" of "210" in a field from 80): there, the value taken.
double StepSpinBox::judgedValue() const {
    const double t = typedValue();
    return t < lo_ ? value() : t;
}

QString StepSpinBox::rangeNote() const { return rangeNoteOf(judgedValue()); }

QString StepSpinBox::rangeNoteOf(double v) const {
    if (!outside(v)) return {};
    const QString unit = unit_.isEmpty() ? QString() : " " + unit_;
    return QString("Out of range: %1%2 is outside %3 to %4%2. Nothing is saved or programmed until it is mended.")
        .arg(QDoubleSpinBox::textFromValue(v), unit, QDoubleSpinBox::textFromValue(lo_),
             QDoubleSpinBox::textFromValue(hi_));
}

void StepSpinBox::showValidity() {
    const double v = judgedValue();
    const bool invalid = outside(v);
    ShowRangeNote(this, invalid, rangeNoteOf(v), &note_);
    if (invalid == shownInvalid_) return;
    shownInvalid_ = invalid;
    ShowInvalid(this, invalid);
}

double StepSpinBox::typedValue() const {
    QString t = text();
    int pos = 0;
    if (none_ || validate(t, pos) != QValidator::Acceptable) return value();
    return valueFromText(t);
}

void StepSpinBox::stepBy(int steps) {
    interpretText();  // as HexSpinBox::stepBy
    const SteppingScope stepping;
    const double now = value();
    double next = now + steps * singleStep();
    next = std::clamp(next, lo_, hi_);
    setValue(next);
    selectAll();
}

QSize StepSpinBox::sizeHint() const {
    return QDoubleSpinBox::sizeHint() + QSize(BoldWidthExtra(this, textFromValue(minimum()), textFromValue(maximum()), true), 0);
}

QSize StepSpinBox::minimumSizeHint() const {
    return QDoubleSpinBox::minimumSizeHint() +
           QSize(BoldWidthExtra(this, textFromValue(minimum()), textFromValue(maximum()), false), 0);
}

QAbstractSpinBox::StepEnabled StepSpinBox::stepEnabled() const {
    if (isReadOnly()) return StepNone;
    const double v = typedValue();  // as HexSpinBox::stepEnabled
    StepEnabled e = StepNone;
    if (v < hi_) e |= StepUpEnabled;
    if (v > lo_) e |= StepDownEnabled;
    return e;
}

void StepSpinBox::wheelEvent(QWheelEvent* e) {
    if (!hasFocus()) return e->ignore();
    QDoubleSpinBox::wheelEvent(e);
}

double StepSpinBox::valueFromText(const QString& text) const {
    const double v = QDoubleSpinBox::valueFromText(text);
    if (!stepsOnly_) return v;
    const double unit = std::pow(10.0, -decimals());
    const long long step = std::llround(singleStep() / unit);
    if (step <= 1 || !std::isfinite(v)) return v;
    const long long units = std::llround(v / unit);
    const long long q = (units >= 0 ? units + step / 2 : units - step / 2) / step;
    return static_cast<double>(q * step) * unit;
}

}  // namespace tarnell::rte
