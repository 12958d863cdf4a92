// Dropping privileges once the hardware is open: every capability, and the root
// user when the program was started through sudo.
#pragma once

namespace tarnell::hw {

void DropPrivileges();

}  // namespace tarnell::hw
