/*
 * Builds the main window's title from a subject, a pending mark and whether the card is simulated.
 * The functions that change this file-scope state then call Apply, which composes the whole title
 * anew and sets it on the panel.
 */
#include "app/window_title.h"


#include "app/globals.h"
#include "app/rte/rte.h"
#include "ops/card.h"
#include "base/paths.h"

namespace tarnell::app {

namespace {

std::string g_subject = "no image";
bool g_editPending = false;
std::string g_file;  // the file the image belongs to, "" for the card's or a card ROM's

void Apply() { SetPanelAttribute(mp, ATTR_TITLE, MainWindowTitle().c_str()); }

}  // namespace

bool CardIsSimulated() { return ops::CardIsSimulated(); }

std::string MainWindowTitle() {
    std::string t = std::string(g_editPending ? "*" : "") + "Tarnell \u2014 " + g_subject;
    if (CardIsSimulated()) t += " \u2014 simulated card";
    return t;
}

void TitleEditPending(bool pending) {
    // An unchanged state leaves the panel alone, so repeated calls cost nothing there.
    if (pending == g_editPending) return;
    g_editPending = pending;
    Apply();
}

std::string ImageFilePath() { return g_file; }

void TitleForCardImage(bool supported) {
    // Cleared so that ImageFilePath no longer names an earlier file. The pending mark stays; only
    // TitleEditPending changes it.
    g_file.clear();
    g_subject = supported ? "video BIOS of the running card" : "no supported image";
    Apply();
}

void TitleForFile(const std::string& path, bool supported) {
    // The path is kept for an unsupported file too.
    g_file = path;
    const std::string name = FileNameOf(path);
    g_subject = supported ? name : name + " (not a GeForce BIOS)";
    Apply();
}

void TitleForCardRom(const std::string& address, bool supported) {
    g_file.clear();
    g_subject = "ROM of card " + address + (supported ? "" : " (not a GeForce BIOS)");
    Apply();
}

}  // namespace tarnell::app
