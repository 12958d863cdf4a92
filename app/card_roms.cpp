/*
 * Lists the GeForce cards once, tries to open each one's ROM file, and later serves the menu
 * entries from what was kept. OpenCardRomFiles fills two vectors in step, so that one index stands
 * for a card, its file and its menu entry. Choosing an entry passes that index to OpenCardRom,
 * which reads the file and hands the bytes on to be opened as an image. A card whose file could
 * not be opened keeps its entry, and choosing it tells the reason.
 */
#include "app/card_roms.h"

#include <algorithm>
#include <cstring>

#include "app/controls.h"
#include "app/globals.h"
#include "app/image_cmds.h"
#include "app/rte/rte.h"

namespace tarnell::app {

namespace {

// One per card, made even when the open fails: rom is then not open and problem holds the reason
// that OpenCardRom shows.
struct CardRomFile {
    hw::CardRom rom;
    std::string problem;  // why the file is not open
};

// g_files[i] belongs to g_cards[i]. Anything that adds, drops or reorders cards must do the same
// to both, or an entry would open another card's ROM.
std::vector<hw::PciCard> g_cards;
std::vector<CardRomFile> g_files;

}  // namespace

void OpenCardRomFiles() {
    ForgetCardRoms();
    const std::string root = hw::SysfsRoot();
    std::string why;
    if (!hw::ListGeForceCards(root, &g_cards, &why)) return;  // no PCI tree: no entries
    for (const hw::PciCard& c : g_cards) {
        CardRomFile f;
        // A failed open that gives no reason gets a general one, so the message in OpenCardRom
        // does not end in an empty reason.
        if (!f.rom.open(root, c.address, &f.problem) && f.problem.empty()) f.problem = "cannot be opened";
        g_files.push_back(std::move(f));
    }
}

const std::vector<hw::PciCard>& CardsWithRoms() { return g_cards; }

void ForgetCardRoms() {
    g_cards.clear();
    g_files.clear();
}

std::string CardRomEntryText(const hw::PciCard& card) {
    std::string t = "Open card ROM\u2026 " + card.address + " (" + hw::CardGenerationName(card.generation);
    if (card.boot_vga) t += ", boot VGA";
    return t + ")";
}

namespace {

// An entry of the drop-down: its value is the card's index.
int OpenCardRomEntry(int, int, int event, void*, int index, int) {
    // A negative index is turned away before the cast, which would make it a huge size_t.
    // MayDiscardEdits comes last, so it is consulted only for a commit on an entry with an index.
    if (event == EVENT_COMMIT && index >= 0 && MayDiscardEdits("opening the card's ROM"))
        OpenCardRom(static_cast<size_t>(index));
    return 0;
}

}  // namespace

void AddCardRomEntries(int panel, int menu) {
    for (size_t i = 0; i < g_cards.size(); ++i)
        AddMenuEntry(panel, menu, CardRomEntryText(g_cards[i]).c_str(), OpenCardRomEntry, static_cast<int>(i));
}

void OpenCardRom(size_t index) {
    // Guards both vectors at once, since they have the same length after a successful listing.
    if (index >= g_cards.size()) return;
    const hw::PciCard& card = g_cards[index];
    const CardRomFile& f = g_files[index];
    std::vector<uint8_t> bytes;
    std::string why;
    if (!f.rom.isOpen()) {
        // Starting as root is offered only where the want of root is what stopped it.
        std::string text = "The ROM of card " + card.address + " cannot be read: " + f.problem + ".";
        if (f.rom.refusedForWantOfRoot())
            text += "\nOnly root may read card ROMs: start Tarnell as root (sudo) to open them.";
        MessagePopup("ERROR", text.c_str());
        return;
    }
    // The bytes go into a local vector first, so a failed read returns before anything of the open
    // image is touched.
    if (!f.rom.read(&bytes, &why)) {
        const std::string text = "The ROM of card " + card.address + " cannot be read:\n" + why +
                                 "\nThe image open before stays.";
        MessagePopup("ERROR", text.c_str());
        return;
    }
    OpenCardRomBytes(bytes, card.address);
}

}  // namespace tarnell::app
