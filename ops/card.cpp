/*
 * Picks the backends for the card's memory and its ports, installs each one and reports the
 * choice. Both installers check the simulation setting first; otherwise each tries the Linux
 * backend and falls back to None independently of the other.
 */
#include "ops/card.h"

#include <cstdlib>
#include <utility>

#include "hw/physmem.h"
#include "hw/ports.h"
#include "hw/simcard.h"

namespace tarnell::ops {

std::string SimulatedCardImage() {
    const char* sim = std::getenv("TARNELL_SIMULATE");
    // getenv gives null when unset, which std::string must not receive; unset and empty both mean
    // no simulation.
    return sim ? sim : "";
}

bool CardIsSimulated() { return !SimulatedCardImage().empty(); }

CardMemoryChoice InstallCardMemory() {
    CardMemoryChoice c;
    if (CardIsSimulated()) {
        hw::InstallPhysMem(hw::MakeSimulatedPhysMem(SimulatedCardImage()));
        c.backend = CardBackend::Simulated;
        return c;
    }
    auto mem = hw::MakeDevMemPhysMem(&c.why);
    // Tested before the next line moves mem away.
    c.backend = mem ? CardBackend::Linux : CardBackend::None;
    hw::InstallPhysMem(mem ? std::move(mem) : hw::MakeNoPhysMem(c.why));
    return c;
}

CardPortsChoice InstallCardPorts() {
    CardPortsChoice c;
    if (CardIsSimulated()) {
        hw::InstallPorts(hw::MakeSimCardFromEnvironment(&c.warnings));
        c.backend = CardBackend::Simulated;
        return c;
    }
    // Without the ports (no privilege, or no port I/O) live clock control stays off.
    auto ports = hw::MakeLinuxPorts(&c.why);
    c.backend = ports ? CardBackend::Linux : CardBackend::None;
    // MakeNoPorts takes no reason, so the cause stays in c.why.
    hw::InstallPorts(ports ? std::move(ports) : hw::MakeNoPorts());
    return c;
}

}  // namespace tarnell::ops
