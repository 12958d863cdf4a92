// Numeric fields holding a typed value outside their range: such a value is kept as typed
// and shown as invalid (see ATTR_OUT_OF_RANGE), and no command saves or programs anything
// while a field it would use holds one.
#pragma once

#include <string>
#include <vector>

namespace tarnell::app {

// The clock fields of the image's groups, in group order (core, memory).
std::vector<int> GroupClockFields();

// The fields a save writes into the image: the identification words, the device id and
// each group's clocks and memory type.
std::vector<int> SavedFields();

// When one of the fields (those usable: neither dimmed nor hidden) is out of range: says
// which, its value, range and unit, and what was not done (nothingDone), moves the focus
// there and returns true. False when every field lies in its range.
bool RefuseOutOfRange(const std::vector<int>& fields, const std::string& nothingDone);

}  // namespace tarnell::app
