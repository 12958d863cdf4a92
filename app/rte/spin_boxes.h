// Internal to the engine binding: the two numeric fields the panel file's spin boxes become.
#pragma once

#include <QDoubleSpinBox>
#include <QSpinBox>

namespace tarnell::rte {

// Hexadecimal fields show every digit of their word, in capitals.
//
// As with StepSpinBox, a typed value past the field's range is kept as typed (the toolkit's
// box would drop the digit that passes its maximum): the box itself takes any value up to
// 0x7FFFFFFF, the range the program sets is the field's valid range, and a value outside it
// is shown as invalid, with the range in the tooltip, until it is mended.
// What a numeric field's tooltip shows of its range (see ShowRangeNote in spin_boxes.cpp).
struct RangeNoteShown {
    bool composed = false;
    bool invalid = false;
    QString note;
};

class HexSpinBox : public QSpinBox {
public:
    explicit HexSpinBox(QWidget* parent = nullptr);
    // Shows no number (the value stays); any value set shows it again.
    void setShowsNoValue(bool none);
    bool showsNoValue() const { return none_; }

    void setValidMinimum(int v);
    void setValidMaximum(int v);
    int validMinimum() const { return lo_; }
    int validMaximum() const { return hi_; }
    // Takes the range the panel file gave the box as the field's valid range.
    void adoptRange();
    // The value lies outside the valid range.
    bool outOfRange() const;
    // What the tooltip says about the range ("" while the value, as typed, lies in it; a
    // typed value below the range is judged once the field takes it).
    QString rangeNote() const;
    // The value the text gives as the user types it; the value while the text gives none.
    int typedValue() const;
    // Shows a value as a user typed it (kept outside the valid range).
    void setTypedValue(int v);
    void stepBy(int steps) override;
    // As wide as the field's text needs in bold (see BoldWidthExtra).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    QString textFromValue(int v) const override;
    StepEnabled stepEnabled() const override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void widen();
    void showValidity();
    int digits() const;
    bool outside(int v) const;
    int judgedValue() const;
    QString rangeNoteOf(int v) const;  // the note for the value judged
    bool none_ = false;
    QString prefix_;
    int lo_ = 0, hi_ = 99;
    bool shownInvalid_ = false;
    RangeNoteShown note_;
};

// Numeric fields may hold whole steps only (ATTR_STEPS_ONLY): typed text is then taken as
// the nearest whole step, ties away from zero, counted in the field's last decimal.
//
// A typed value outside the field's range is kept as typed (the toolkit's own box would
// drop the keystroke that passes its maximum, or put the old value back): the box itself
// takes any number, the range the program sets is the field's valid range, and a value
// outside it is shown as invalid (from the key that takes it outside), with the range and
// unit in the tooltip, until it is mended.
// The arrow keys and the wheel move only within the range.
class StepSpinBox : public QDoubleSpinBox {
public:
    explicit StepSpinBox(QWidget* parent = nullptr);

    void setValidMinimum(double v);
    void setValidMaximum(double v);
    double validMinimum() const { return lo_; }
    double validMaximum() const { return hi_; }
    // Takes the range the panel file gave the box as the field's valid range.
    void adoptRange();
    void setUnit(const QString& unit);
    // A typed value is taken at the nearest step of the field (ATTR_STEPS_ONLY).
    void setStepsOnly(bool on) { stepsOnly_ = on; }
    bool stepsOnly() const { return stepsOnly_; }
    // Shows no number (the value stays); any value set shows it again.
    void setShowsNoValue(bool none);
    bool showsNoValue() const { return none_; }
    QString textFromValue(double v) const override;
    // The value lies outside the valid range.
    bool outOfRange() const;
    // Shows a value the program sets (which the valid range bounds, as the toolkit's box did).
    void setBoundedValue(double v);
    // Shows a value as a user typed it (kept outside the valid range).
    void setTypedValue(double v);
    // What the tooltip says about the range ("" while the value, as typed, lies in it; a
    // typed value below the range is judged once the field takes it).
    QString rangeNote() const;
    // The value the text gives as the user types it; the value while the text gives none.
    double typedValue() const;
    void stepBy(int steps) override;
    // As wide as the field's text needs in bold (see BoldWidthExtra).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    double valueFromText(const QString& text) const override;
    StepEnabled stepEnabled() const override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void widen();
    void showValidity();
    bool outside(double v) const;
    double judgedValue() const;
    QString rangeNoteOf(double v) const;  // the note for the value judged
    bool stepsOnly_ = false;
    double lo_ = 0, hi_ = 99.99;
    QString unit_;
    bool shownInvalid_ = false;
    bool none_ = false;
    RangeNoteShown note_;
};

// A numeric field is shown bold while it holds an edit (ATTR_TEXT_BOLD), and the toolkit sizes
// a field by the widest text its range gives in the field's font: bold would ask for more
// width, and the columns of the window would move as edits come and go. A field asks for the
// width its text needs in bold, whatever its weight: this is what to add to the toolkit's size
// (0 while the field is bold). withSuffix: the size hint counts the suffix, the least size not.
int BoldWidthExtra(const QAbstractSpinBox* box, const QString& lowest, const QString& highest, bool withSuffix);

// True while a numeric field's value changes by a step (stepBy: an arrow or Page key, the
// wheel, the field's arrows), not by typed text or the program.
bool ChangeIsStep();

// How a field out of range looks: in the error colours, with a frame.
void ShowInvalid(QAbstractSpinBox* box, bool invalid);

// Composes a control's tooltip from its parts (text, note, range); see controls.cpp.
void ComposeToolTip(QWidget* w);

}  // namespace tarnell::rte
