// tarnell-cli card list, card dump --pci: every GeForce of the machine through the kernel's
// PCI tree, and a card's ROM through the kernel's ROM file.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "hw/pcicards.h"
#include "hw/privileges.h"
#include "base/safe_file.h"

namespace tarnell::cli {

namespace {

// Prints the listing as JSON or as one text line per card. Finding no card is not a failure: JSON
// gives an empty array, the text form a sentence, and the status is 0 both times.
void RunCardList(bool json) {
    const std::string root = hw::SysfsRoot();
    std::vector<hw::PciCard> cards;
    std::string why;
    const bool listed = hw::ListGeForceCards(root, &cards, &why);
    // Only the listing runs with the privileges the process started with; they are dropped before
    // its result is even looked at, so the failure path has dropped them too.
    hw::DropPrivileges();
    if (!listed) return Fail(kUsage, "cannot read the PCI devices: " + why);
    if (json) {
        nlohmann::ordered_json all = nlohmann::ordered_json::array();
        for (const hw::PciCard& c : cards) {
            nlohmann::ordered_json j;
            j["address"] = c.address;
            j["device_id"] = c.device_id;
            j["generation"] = hw::CardGenerationName(c.generation);
            j["boot_vga"] = c.boot_vga;
            j["rom_readable"] = c.rom_readable;
            // The key is present for every card: null when the ROM is readable, otherwise the
            // reason, so a reader need not test whether it exists.
            j["rom_problem"] = c.rom_readable ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(c.rom_problem);
            all.push_back(std::move(j));
        }
        std::cout << JsonText(all) << "\n";
    } else if (cards.empty()) {
        std::printf("no display device of vendor 0x10DE in %s/bus/pci/devices\n", root.c_str());
    } else {
        for (const hw::PciCard& c : cards) {
            const std::string rom = c.rom_readable ? "ROM readable" : "ROM not readable (" + c.rom_problem + ")";
            std::printf("%s  device 0x%04X  %-13s  %-8s  %s\n", c.address.c_str(), c.device_id,
                        hw::CardGenerationName(c.generation).c_str(), c.boot_vga ? "boot VGA" : "", rom.c_str());
        }
    }
    SetExitStatus(kOk);
}

}  // namespace

void RunCardDumpPci(const std::string& addressText, const std::string& out) {
    // The comparison below is on exact text, so the typed address is first brought to the form the
    // listing uses. An empty result means it is not an address, and the verb ends before any card
    // is looked at.
    const std::string address = hw::NormalizePciAddress(addressText);
    if (address.empty())
        return Fail(kUsage, "\"" + addressText + "\" is not a PCI address (such as 0000:01:00.0)");
    const std::string root = hw::SysfsRoot();
    std::vector<hw::PciCard> cards;
    std::string why;
    if (!hw::ListGeForceCards(root, &cards, &why)) {
        hw::DropPrivileges();
        return Fail(kUsage, "cannot read the PCI devices: " + why);
    }
    // Points into cards, which must stay unchanged until the last use of card in the closing
    // report.
    const hw::PciCard* card = nullptr;
    for (const hw::PciCard& c : cards)
        if (c.address == address) card = &c;
    hw::CardRom rom;
    // With no matching card the open is skipped and opened is false as well, which is why the
    // missing card is tested first below; otherwise it would be reported as a ROM that cannot be
    // opened.
    const bool opened = card && rom.open(root, address, &why);
    // The file is opened before the drop because opening may need root. Reading the ROM and
    // writing the output file come after it, so the output is written with the lowered privileges.
    hw::DropPrivileges();
    if (!card)
        return Fail(kNotSupported, "no display device of vendor 0x10DE at " + address +
                                       "; 'tarnell-cli card list' shows the cards; nothing was saved");
    if (!opened)
        return Fail(kNotSupported, "the ROM of card " + address + " cannot be opened (" + why + ")" +
                                       (rom.refusedForWantOfRoot() ? "; run as root" : "") + "; nothing was saved");
    std::vector<uint8_t> bytes;
    if (!rom.read(&bytes, &why)) return Fail(kNotSupported, why + "; nothing was saved");
    // WriteOutput has already told its failure, so a second message here would only repeat it.
    if (!WriteOutput(out, bytes.data(), bytes.size())) return;
    std::printf("saved %zu bytes of the ROM of card %s (%s) to %s\n", bytes.size(), address.c_str(),
                hw::CardGenerationName(card->generation).c_str(), out.c_str());
    SetExitStatus(kOk);
}

void RegisterCardListVerb(CLI::App& card) {
    // Static because the callback runs during parsing, after this function has returned. The
    // option writes into it and the lambda reads it without a capture.
    static bool json = false;
    auto* list = card.add_subcommand(
        "list", "List every GeForce of the machine (PCI display devices of vendor 0x10DE): address, device id, "
                "generation, boot VGA card or not, ROM readable or not");
    list->add_flag("--json", json, "Print JSON: an array of address, device_id, generation, boot_vga, rom_readable, "
                                   "rom_problem");
    list->callback([] { RunCardList(json); });
}

}  // namespace tarnell::cli
