// Internal to the engine binding: what kind of control a widget is, decided in one place.
// Every operation on a control switches on its kind and then uses the widget as that class.
#pragma once

#include <QWidget>

namespace tarnell::rte {

enum class ControlKind {
    Other,    // a frame, a group, a container: no value of its own
    Double,   // QDoubleSpinBox (a StepSpinBox from the panel file)
    Integer,  // QSpinBox (a HexSpinBox from the panel file)
    OnOff,    // QCheckBox
    Ring,     // QComboBox
    List,     // QListWidget
    Line,     // QLineEdit
    Label,    // QLabel
    TextBox,  // QPlainTextEdit
    Command,  // QPushButton, or a QToolButton without a menu
    Menu,     // QToolButton whose commandMenu property is set: its click shows a menu; or a
              // QMenu of the window's menu bar whose entries the program sets as it opens
    Status,   // QStatusBar: what the program last did, and what the pointer is over
    Button,   // another button (a radio button): clicked like a command, not a command control
    Canvas,   // CanvasWidget
};

ControlKind KindOf(const QWidget* w);

// The widget of a control; nullptr with *err UIE_NO_SUCH_PANEL or UIE_NO_SUCH_CONTROL.
QWidget* ControlOf(int panel, int control, int* err);

// A numeric field with arrows: Double or Integer.
inline bool IsSpinBox(ControlKind k) { return k == ControlKind::Double || k == ControlKind::Integer; }

}  // namespace tarnell::rte
