// tarnell-cli pll, card clocks, card dump: the clock arithmetic and the running card.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "base/text.h"
#include "hw/cmdline.h"
#include "hw/liveclock.h"
#include "hw/physmem.h"
#include "hw/privileges.h"
#include "hw/pll.h"
#include "hw/ports.h"
#include "hw/regwin.h"
#include "hw/simcard.h"
#include "ops/card.h"
#include "ops/load.h"
#include "image/decode.h"
#include "image/identify.h"
#include "image/layout.h"
#include "base/safe_file.h"

namespace tarnell::cli {

namespace {

// Filled by the options of the pll verb. The clock is kept as text so that RunPll can check the
// whole argument itself and quote it in its messages.
struct PllArgs {
    std::string mhz;
    bool memory = false;
    int ref = hw::kRef14318;
    bool json = false;
};

// Shared by card clocks and card dump: the first reads json, the second the other three. pciGiven
// is kept apart from pci so that an empty --pci value still counts as given.
struct CardArgs {
    bool json = false;
    std::string out;
    std::string pci;
    bool pciGiven = false;
};

// Turns the typed clock into kHz, searches for coefficients, and then works the frequency out
// again from the resulting register word. The report can so show both what was asked for and what
// the clock would run at.
void RunPll(const PllArgs& a) {
    // The whole argument must be a number (MHz).
    const auto mhz = hw::ReadWholeNumber(a.mhz.c_str());
    // Text that is not wholly a number gives no value, and zero and negative clocks are refused
    // with the same message.
    if (!mhz || *mhz <= 0.0) {
        Fail(kUsage, "\"" + a.mhz + "\" is not a clock in MHz (a number above 0)");
        return;
    }
    const uint32_t khz = hw::TypedMhzToKhz(*mhz);
    // A number above 0 can still come to 0 kHz, and the search takes a signed 32-bit request.
    // Checking both ends here keeps the cast below from turning a large clock into a negative one.
    if (khz == 0 || khz > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        Fail(kUsage, "\"" + a.mhz + "\" MHz is not a clock the search can take (1 kHz to 2,147,483,647 kHz)");
        return;
    }
    const int32_t request = static_cast<int32_t>(khz);
    // The core and memory clocks have separate searches, so the same request can give different
    // coefficients with --memory.
    const hw::PllCoeffs c = a.memory ? hw::CalcMemPLL(request, a.ref) : hw::CalcCorePLL(request, a.ref);
    if (!c.found()) {
        Fail(kNotSupported, "no coefficients the synthesizer can hold give " + std::to_string(khz) +
                                " kHz at the " + std::to_string(a.ref) + " kHz reference");
        return;
    }
    const uint32_t word = c.word();
    // Worked out from the packed word and not from the request, since the coefficients may only
    // come near it. This value, and not khz, is the clock reported as running.
    const uint32_t runs = hw::PllFrequency(word, a.ref);
    if (a.json) {
        nlohmann::ordered_json j;
        j["request_khz"] = khz;
        j["m"] = c.M;
        j["n"] = c.N;
        j["p"] = c.P;
        j["word"] = word;
        j["khz"] = runs;
        std::cout << JsonText(j) << "\n";
    } else {
        std::printf("%s clock %u kHz at the %d kHz reference\n", a.memory ? "memory" : "core", khz, a.ref);
        std::printf("  M %d, N %d, P %d (off by %u kHz before the post-divider)\n", c.M, c.N, c.P, c.error);
        std::printf("  word %s\n", Hex(word, 8).c_str());
        std::printf("  runs at %u kHz (%s MHz)\n", runs, MhzFromKhz(runs).c_str());
        const uint32_t lo = a.memory ? hw::kMemMinKhz : hw::kCoreMinKhz;
        const uint32_t hi = a.memory ? hw::kMemMaxKhz : hw::kCoreMaxKhz;
        // A clock outside the program's own range is still worked out and the verb still succeeds;
        // the text output merely adds a note. The JSON form carries no such note.
        if (khz < lo || khz > hi)
            std::printf("  note: tarnell sets the %s clock only from %u to %u MHz\n",
                        a.memory ? "memory" : "core", lo / 1000, hi / 1000);
    }
    SetExitStatus(kOk);
}

// What OpenCard hands to the verbs. They look at load.read first, then at load.supported(), and
// use why only to explain a lack of access.
struct Card {
    Image img;
    ops::ImageLoad load;  // the video BIOS area as read (as_read) and its decode
    std::string why;      // when there is no access
};

// The ports are asked for only once the image at 0xC0000 has been found supported, as the
// program touches them only then.
Card OpenCard(bool withPorts) {
    Card c;
    // The reason for having no memory access is kept first, and a read error replaces it only when
    // there is one, so the more exact cause is the one told.
    c.why = ops::InstallCardMemory().why;
    c.load = ops::LoadCardImage(c.img, ops::OnReadFailure::KeepImage);
    if (!c.load.read && !c.load.read_error.empty()) c.why = c.load.read_error;
    if (withPorts && c.load.supported()) {
        const ops::CardPortsChoice ports = ops::InstallCardPorts();
        if (!ports.warnings.empty()) std::fprintf(stderr, "tarnell-cli: %s", ports.warnings.c_str());
        if (ports.backend == ops::CardBackend::None) c.why = ports.why;
    }
    // Reached on every path, after memory and, where asked for, the ports have been set up. What
    // the verbs do afterwards, writing an output file included, runs with the lowered privileges.
    hw::DropPrivileges();
    return c;
}

// Picks one hint by the first condition that holds. The ignored TARNELL_SIMULATE comes first, then
// any process that ignores its caller's variables, which gets no hint. Next comes one that had
// hardware privilege, for which advice to run as root would be no help, and last the ordinary
// user.
std::string NoAccess(const Card& c) {
    const std::vector<std::string>& ignored = IgnoredVariables();
    // A process with more privilege than its caller takes no simulated card from the caller: the
    // hint to set the variable would only be followed by the same refusal.
    const std::string hint =
        std::find(ignored.begin(), ignored.end(), "TARNELL_SIMULATE") != ignored.end()
            ? "; TARNELL_SIMULATE is ignored by a process with more privilege than its caller (run without sudo or "
              "the capability for the simulated card)"
        : IgnoresCallersVariables() ? ""
        : hw::HadHardwarePrivilege()
            ? "; TARNELL_SIMULATE=<image file> gives the simulated card"
            : "; run as root, or with TARNELL_SIMULATE=<image file> for the simulated card";
    return "no access to the card" + (c.why.empty() ? std::string() : " (" + c.why + ")") + hint;
}

const char* kNotSupportedText =
    "the video BIOS at 0xC0000 is not a supported GeForce 256, GeForce2 or GeForce3 image";

// The checks go from the general to the particular: the area could be read, it holds a supported
// image, the ports are open. Ports are asked about last because OpenCard sets them up only for a
// supported image.
void RunCardClocks(const CardArgs& a) {
    Card c = OpenCard(true);
    if (!c.load.read) return Fail(kNotSupported, NoAccess(c));
    if (!c.load.supported()) return Fail(kNotSupported, kNotSupportedText);
    if (!hw::CurrentPorts()->hasAccess()) return Fail(kNotSupported, NoAccess(c));
    // Must come before the clocks are read, which relies on the port base being set.
    hw::SetBaseport();
    hw::ClockState st;
    hw::ReadCurrentClocks(true, st);
    std::string why;
    // A failure here is a warning only: the clocks have been read by then and are still printed
    // with status 0.
    if (!hw::WriteBackSimulatedCard(&why)) std::fprintf(stderr, "tarnell-cli: %s\n", why.c_str());
    if (a.json) {
        nlohmann::ordered_json j;
        j["reference_khz"] = st.base_freq;
        j["core_khz"] = st.nvclk;
        j["memory_khz"] = st.memclk;
        j["timings"] = {st.tim0, st.tim1, st.tim2};
        std::cout << JsonText(j) << "\n";
    } else {
        std::printf("reference %d kHz\n", st.base_freq);
        std::printf("core clock %u kHz (%s MHz)\n", st.nvclk, MhzFromKhz(st.nvclk).c_str());
        std::printf("memory clock %u kHz (%s MHz)\n", st.memclk, MhzFromKhz(st.memclk).c_str());
        std::printf("memory timings %s %s %s\n", Hex(st.tim0, 8).c_str(), Hex(st.tim1, 8).c_str(),
                    Hex(st.tim2, 8).c_str());
    }
    SetExitStatus(kOk);
}

void RunCardDump(const CardArgs& a) {
    // A given --pci takes a separate path through the kernel's ROM file, so the 0xC0000 area is
    // not read at all.
    if (a.pciGiven) return RunCardDumpPci(a.pci, a.out);
    // Reading the area needs memory access alone, so the ports are left out.
    Card c = OpenCard(false);
    if (!c.load.read) return Fail(kNotSupported, NoAccess(c));
    if (!c.load.supported()) return Fail(kNotSupported, std::string(kNotSupportedText) + "; nothing was saved");
    // The card's bytes untouched (the decode may have enlarged info area 1's size word in
    // its copy): the image's own length from its header, else the whole 64 KiB area.
    const std::vector<uint8_t>& read = c.load.as_read;
    // The checks above have made sure that an area was read and is supported before its length
    // byte is used. The byte counts units of kLengthUnit, so the product can exceed what was read,
    // and the next line tests for that.
    const size_t headerLength = static_cast<size_t>(read[kLengthByte]) * kLengthUnit;
    const size_t length = headerLength == 0 || headerLength > read.size() ? read.size() : headerLength;
    std::string why;
    if (!WriteOutput(a.out, read.data(), length)) return;
    std::printf("saved %zu bytes of the video BIOS at 0xC0000 to %s\n", length, a.out.c_str());
    SetExitStatus(kOk);
}

}  // namespace

// The argument structs are static because CLI11 keeps references to them and runs the callbacks
// after this function has returned.
void RegisterClockVerbs(CLI::App& app) {
    static PllArgs pll;
    static CardArgs card;

    auto* p = app.add_subcommand("pll", "Work out the synthesizer coefficients for a clock, and what it then runs at");
    p->add_option("MHZ", pll.mhz, "Requested clock in MHz (turned into kHz as tarnell's c= and m= do)")->required();
    p->add_flag("--memory", pll.memory, "Use the memory clock's search (default: the core clock's)");
    p->add_option("--ref", pll.ref, "Reference frequency in kHz")
        ->check(CLI::IsMember({hw::kRef14318, hw::kRef13500}))
        ->capture_default_str();
    p->add_flag("--json", pll.json, "Print JSON: request_khz, m, n, p, word, khz");
    p->callback([] { RunPll(pll); });

    auto* c = app.add_subcommand("card", "The running card (or the simulated one of TARNELL_SIMULATE)");
    // Exactly one subcommand per run, so clocks and dump can share the one card struct without
    // mixing their options.
    c->require_subcommand(1);
    auto* clocks = c->add_subcommand("clocks", "Show the card's reference, core and memory clocks and memory timings");
    clocks->add_flag("--json", card.json, "Print JSON: reference_khz, core_khz, memory_khz, timings");
    clocks->callback([] { RunCardClocks(card); });
    auto* dump = c->add_subcommand("dump", "Save the card's video BIOS (0xC0000), or with --pci a card's ROM, as an image file");
    dump->add_option("-o,--output", card.out, "Image file to write")->required();
    auto* pci = dump->add_option("--pci", card.pci, "PCI address of the card (see 'card list'): its ROM through the kernel's ROM file");
    // Asks the option itself whether it was given. Testing card.pci for empty text would let an
    // empty value fall back to dumping 0xC0000, a different ROM from the one asked for.
    dump->callback([pci] {
        card.pciGiven = pci->count() > 0;
        RunCardDump(card);
    });
    RegisterCardListVerb(*c);
}

}  // namespace tarnell::cli
