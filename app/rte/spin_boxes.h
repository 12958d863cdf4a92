// Internal to the engine binding: the two numeric fields the panel file's spin boxes become.
#pragma once

#include <QDoubleSpinBox>
#include <QSpinBox>

namespace tarnell::rte {

// Hexadecimal fields show every digit of their 16-bit word, in capitals.
class HexSpinBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    QString textFromValue(int v) const override;
};

// Numeric fields may hold whole steps only (ATTR_STEPS_ONLY): typed text is then taken as
// the nearest whole step, ties away from zero, counted in the field's last decimal.
class StepSpinBox : public QDoubleSpinBox {
public:
    using QDoubleSpinBox::QDoubleSpinBox;

protected:
    double valueFromText(const QString& text) const override;
};

}  // namespace tarnell::rte
