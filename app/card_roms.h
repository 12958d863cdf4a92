// The ROMs of the machine's GeForce cards in the main window's Open drop-down: one
// "Open card ROM…" entry per card, read through the kernel's PCI ROM file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "hw/pcicards.h"

namespace tarnell::app {

// Finds the cards and opens their ROM files. Runs before privileges are dropped, since only
// root may open them; the files stay open for the whole run.
void OpenCardRomFiles();

// The cards found, in the order of their entries.
const std::vector<hw::PciCard>& CardsWithRoms();

// The entry's caption: "Open card ROM… 0000:01:00.0 (GeForce2, boot VGA)".
std::string CardRomEntryText(const hw::PciCard& card);

// Adds the entries to a menu of the main window as it opens (the Open drop-down, File > Open card ROM).
void AddCardRomEntries(int panel, int menu);

// Opens the ROM of the card at index as the open command opens an image file.
void OpenCardRom(size_t index);

// Drops the cards and closes their files (tests).
void ForgetCardRoms();

}  // namespace tarnell::app
