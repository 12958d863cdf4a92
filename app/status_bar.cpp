/*
 * Holds no copy of the text: the control on the main panel stores it, and both functions go there.
 */
#include "app/status_bar.h"

#include "app/controls.h"
#include "app/globals.h"
#include "app/rte/rte.h"

namespace tarnell::app {

void ShowStatus(const std::string& text) { SetCtrlVal(mp, MAIN_STATUS_BAR, text); }

std::string StatusText() {
    std::string s;
    GetCtrlVal(mp, MAIN_STATUS_BAR, &s);
    return s;
}

}  // namespace tarnell::app
