// The Qt side of the engine binding, for the program's start-up and for tests.
#pragma once

#include <QImage>
#include <QStringList>
#include <QWidget>

namespace tarnell::rte {

// The window of a loaded panel, or nullptr.
QWidget* PanelWidget(int panel);
// The help window (see HelpWindow), or nullptr when none was shown; CloseHelpWindow ends it.
QWidget* HelpWindowWidget();
void CloseHelpWindow();
// The widget of a control, or nullptr.
QWidget* CtrlWidget(int panel, int control);
// The canvas's off-screen image (unscaled), or a null image.
QImage CanvasImage(int panel, int control);
// Called with a file dropped onto a panel's window (the main window opens it); only
// files whose names end in one of suffixes (any, when empty) are taken.
using DropHandler = void (*)(int panel, const QString& path);
void SetDropHandler(int panel, DropHandler handler, const QStringList& suffixes = {});

}  // namespace tarnell::rte
