// A control's tooltip, composed the same way for every control of the windows from parts
// that different routines own: what the control is and its unit and range on the first line,
// where its value lies in the image on the second, then (after a blank line) why a typed
// value was not taken, why the control is dimmed, and what the program does with the value.
//
//     Group 3 core clock, MHz: 0 to 655.35 in steps of 0.01
//     At 0x3F2A (the core clock list, word 3) and 0x0219 (group 3's record, word +4)
//
//     Dimmed: ...
//     A save writes ...
//
// Each routine sets only its own part; the tooltip shown is always composed from all parts.
// An empty part is left out. Without a What part the first line is the panel file's tooltip.
#pragma once

#include <string>

namespace tarnell::app {

enum class TipPart {
    What,     // what the control is, with its unit: "Group 3 core clock, MHz"
    Range,    // the values it takes: "0 to 655.35 in steps of 0.01"
    Place,    // where the value lies in the image: "At 0x0219 (...)"
    Refused,  // why the value typed last was not taken
    Dimmed,   // why the control is dimmed
    Use,      // what the program does with the value: which bytes a save writes, what Sync copies
};

// Sets one part of a control's tooltip and shows the tooltip composed anew.
void SetTipPart(int panel, int control, TipPart part, const std::string& text);
// The part as last set (empty when never set).
std::string TipPartOf(int panel, int control, TipPart part);
// The tooltip the parts make (what SetTipPart shows).
std::string ComposedTip(int panel, int control);
// Forgets every part of every control (the windows are gone).
void ForgetTips();

// "0 to 655.35 in steps of 0.01", "0 to 65535", with the given number of decimals.
std::string RangeText(double min, double max, int decimals, double step = 0);
// "0x01A4".
std::string OffsetText(long long at);

}  // namespace tarnell::app
