// Where windows can be shown, decided before the application object is made: the toolkit
// aborts on a display that does not answer, and a window on a platform that shows nothing
// would wait for ever for a person who cannot see it.
#pragma once

#include <string>

namespace tarnell::app {

struct DisplayChoice {
    bool canShow = false;     // a window would appear where a person can see it
    bool noPlatform = false;  // the platforms asked for have no plugin: nothing can start
    std::string why;          // when not: one line saying why and what to do
};

// Looks at the platform asked for (-platform NAME on the command line or QT_QPA_PLATFORM),
// WAYLAND_DISPLAY and DISPLAY, and checks that the display answers. A platform named by the
// user other than xcb or wayland (offscreen, vnc, ...) is taken as it is where the toolkit has
// a plugin for it. When no display can be reached, the toolkit is set to the offscreen
// platform, so the program can still do what needs no window (the clocks from the command
// line), and canShow is false. When every platform asked for lacks a plugin (where the toolkit
// itself would abort), noPlatform is set and why names them and the platforms installed.
DisplayChoice ChooseDisplay(int argc, char** argv);

}  // namespace tarnell::app
