// Choosing the card's backends, once for both front ends: the simulated card when
// TARNELL_SIMULATE names an image file, else the machine's own (/dev/mem for the video BIOS area,
// the Linux VGA ports), else none (every read fails and says why).
#pragma once

#include <string>

namespace tarnell::ops {

enum class CardBackend { Simulated, Linux, None };

// TARNELL_SIMULATE names an image file: the card is the simulated one.
bool CardIsSimulated();
// The image file of the simulated card ("" when the card is the machine's own).
std::string SimulatedCardImage();

struct CardMemoryChoice {
    CardBackend backend = CardBackend::None;
    std::string why;  // None: why there is no access (the none backend's reads say it too)
};
// Installs the physical-memory backend (before privileges are dropped).
CardMemoryChoice InstallCardMemory();

struct CardPortsChoice {
    CardBackend backend = CardBackend::None;
    std::string why;       // None: why the ports could not be had
    std::string warnings;  // Simulated: what the card's settings did not allow (lines, each ended)
};
// Installs the port backend (before privileges are dropped).
CardPortsChoice InstallCardPorts();

}  // namespace tarnell::ops
