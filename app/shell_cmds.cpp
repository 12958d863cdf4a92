// The two commands that belong to the shell: the credits and the end of the program.
#include "app/callbacks.h"
#include "app/image_cmds.h"
#include "app/rte/rte.h"

namespace tarnell::app {

TARNELL_CALLBACK(Help) {
    if (event != EVENT_COMMIT) return 0;
    MessagePopup("Credits",
                 "The Tarnell developers - realtime clock settings\n"
                 "The Tarnell developers - GeForce2 beta testing\n"
                 "The Tarnell developers - GeForce3 beta testing\n"
                 "Licence: GNU GPL, version 2 or (at your option) any later version (GPL-2.0-or-later)\n");
    return 0;
}

TARNELL_CALLBACK(Exit) {
    if (event != EVENT_COMMIT) return 0;
    if (!MayDiscardEdits("ending Tarnell")) return 0;
    QuitUserInterface(0);
    return 0;
}

}  // namespace tarnell::app
