/*
 * Sorts a widget into a kind by trying casts in a fixed order, and finds a control's widget with
 * an error that tells a missing panel from a missing control.
 */
#include "app/rte/control_kind.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QStatusBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include "app/rte/canvas_widget.h"
#include "app/rte/panel_registry.h"

namespace tarnell::rte {

// Subclasses count as the class they derive from. QCheckBox, QToolButton and QPushButton are all
// QAbstractButtons, so their tests must stay ahead of that one, or they would come out as Button.
ControlKind KindOf(const QWidget* w) {
    if (!w) return ControlKind::Other;
    if (qobject_cast<const QDoubleSpinBox*>(w)) return ControlKind::Double;
    if (qobject_cast<const QSpinBox*>(w)) return ControlKind::Integer;
    if (qobject_cast<const QCheckBox*>(w)) return ControlKind::OnOff;
    if (qobject_cast<const QComboBox*>(w)) return ControlKind::Ring;
    if (qobject_cast<const QListWidget*>(w)) return ControlKind::List;
    if (qobject_cast<const QLineEdit*>(w)) return ControlKind::Line;
    if (qobject_cast<const QLabel*>(w)) return ControlKind::Label;
    if (qobject_cast<const QPlainTextEdit*>(w)) return ControlKind::TextBox;
    // An unset commandMenu property reads as false, which makes the button a Command.
    if (qobject_cast<const QToolButton*>(w))
        return w->property("commandMenu").toBool() ? ControlKind::Menu : ControlKind::Command;
    if (qobject_cast<const QPushButton*>(w)) return ControlKind::Command;
    if (qobject_cast<const QAbstractButton*>(w)) return ControlKind::Button;
    if (qobject_cast<const CanvasWidget*>(w)) return ControlKind::Canvas;
    if (qobject_cast<const QMenu*>(w)) return ControlKind::Menu;
    if (qobject_cast<const QStatusBar*>(w)) return ControlKind::Status;
    return ControlKind::Other;
}

QWidget* ControlOf(int panel, int control, int* err) {
    // Asked first because a null widget alone would not say which of the two is missing. Each path
    // writes *err, so it must point to an int.
    if (!FindPanel(panel)) {
        *err = UIE_NO_SUCH_PANEL;
        return nullptr;
    }
    QWidget* w = CtrlWidget(panel, control);
    *err = w ? 0 : UIE_NO_SUCH_CONTROL;
    return w;
}

}  // namespace tarnell::rte
