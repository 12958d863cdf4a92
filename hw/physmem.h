// Physical memory: the legacy video BIOS area at 0xC0000.
//
// Three backends: Linux /dev/mem (read-only), a simulated video BIOS area that
// holds an image file (TARNELL_SIMULATE=<image file>), and none (every read fails).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tarnell::hw {

constexpr uint32_t kVideoBiosAddress = 0xC0000;
constexpr size_t kVideoBiosSize = 0x10000;

class PhysMemBackend {
public:
    virtual ~PhysMemBackend() = default;
    // Copies count bytes from physical address addr into buf. Returns 0 on
    // success, negative on failure; a failed read leaves buf filled with 0xFF.
    virtual int read(uint32_t addr, uint8_t* buf, size_t count) = 0;
    virtual const char* name() const = 0;
    // Why the last read failed, when the backend knows more than that it failed.
    virtual std::string lastError() const { return {}; }
};

// No access: every read fails; lastError() gives why (that there is no access, when not given).
std::unique_ptr<PhysMemBackend> MakeNoPhysMem(const std::string& why = {});
// The simulated card's video BIOS area: the file's bytes at 0xC0000, the rest
// of the 64 KiB 0xFF. When the file cannot be read (missing, a folder, not a regular
// file, no permission) every read fails and lastError() says why.
std::unique_ptr<PhysMemBackend> MakeSimulatedPhysMem(const std::string& imageFile);
// Linux /dev/mem (or another source of physical memory at its own offsets), opened
// read-only now (before privileges are dropped) for the 64 KiB video BIOS area alone: the
// area is mapped read-only and the source closed again, so only reads inside the area work
// afterwards. Returns nullptr when it cannot be opened; errorText receives why, in words for
// the user (no such file, no privilege). A read the source cannot deliver whole (it ends
// early, or its pages cannot be read) fails and says why; it never ends the program.
std::unique_ptr<PhysMemBackend> MakeDevMemPhysMem(std::string* errorText, const std::string& source = "/dev/mem");

// The backend in use by the program (none until InstallPhysMem).
void InstallPhysMem(std::unique_ptr<PhysMemBackend> backend);
PhysMemBackend* CurrentPhysMem();

// Run-time engine operation: physical address, buffer, count. 0 on success,
// negative on failure (buf then all 0xFF).
int ReadFromPhysicalMemory(uint32_t addr, void* buf, size_t count);

}  // namespace tarnell::hw
