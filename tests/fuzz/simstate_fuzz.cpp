// Any bytes as a simulated card's state file: either refused with the card unchanged, or
// read into a state that writes out and reads back as itself.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "hw/simcard.h"

using namespace tarnell::hw;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    SimCard card;
    const std::string before = card.formatState();
    std::string why;
    if (!card.parseState(text, &why)) {
        if (card.formatState() != before || why.empty()) std::abort();
        return 0;
    }
    const std::string out = card.formatState();
    SimCard again;
    if (!again.parseState(out, &why) || again.formatState() != out) std::abort();
    return 0;
}
