#include "app/rte/spin_boxes.h"

#include <QVariant>

#include <cmath>

#include "base/text.h"

namespace tarnell::rte {

QString HexSpinBox::textFromValue(int v) const {
    if (displayIntegerBase() != 16 || v < 0) return QSpinBox::textFromValue(v);
    return QString::fromStdString(HexDigits(static_cast<uint64_t>(v), maximum() > 0xFFFF ? 8 : 4));
}

double StepSpinBox::valueFromText(const QString& text) const {
    const double v = QDoubleSpinBox::valueFromText(text);
    if (!property("stepsOnly").toBool()) return v;
    const double unit = std::pow(10.0, -decimals());
    const long long step = std::llround(singleStep() / unit);
    if (step <= 1 || !std::isfinite(v)) return v;
    const long long units = std::llround(v / unit);
    const long long q = (units >= 0 ? units + step / 2 : units - step / 2) / step;
    return static_cast<double>(q * step) * unit;
}

}  // namespace tarnell::rte
