// The commands that belong to the shell: the help, the version and credits, the end of the program.
#include <string>

#include "app/callbacks.h"
#include "app/help_text.h"
#include "app/font_window_fit.h"
#include "app/image_cmds.h"
#include "app/main_window_fit.h"
#include "app/rte/rte.h"

namespace tarnell::app {

TARNELL_CALLBACK(Help) {
    if (event != EVENT_COMMIT) return 0;
    HelpWindow("Tarnell Help", HelpHtml());
    FitHelpWindow(FreeScreenArea());
    return 0;
}

TARNELL_CALLBACK(AboutTarnell) {
    if (event != EVENT_COMMIT) return 0;
    // The conversion to std::string comes first so that each + joins strings; two character
    // pointers cannot be added. The local also keeps the buffer behind c_str() alive during the
    // MessagePopup call.
    const std::string text = std::string("Tarnell ") + TARNELL_VERSION +
                             "\nA GeForce video BIOS editor, font replacer and clock tool.\n\n"
                             "The Tarnell developers - realtime clock settings\n"
                             "The Tarnell developers - GeForce2 beta testing\n"
                             "The Tarnell developers - GeForce3 beta testing\n"
                             "Licence: GNU GPL, version 2 or (at your option)\nany later version (GPL-2.0-or-later)\n";
    MessagePopup("About Tarnell", text.c_str());
    return 0;
}

TARNELL_CALLBACK(Exit) {
    if (event != EVENT_COMMIT) return 0;
    // Closing the main window asks this same question. A refusal returns before QuitUserInterface,
    // so the program runs on; otherwise RunTarnell, once its event loop ends, puts unconfirmed
    // clocks back.
    if (!MayDiscardEdits("ending Tarnell")) return 0;
    QuitUserInterface(0);
    return 0;
}

}  // namespace tarnell::app
