/*
 * Keeps the parts of each control's tooltip in one map, keyed by panel and control, and joins them
 * into the text shown. SetTipPart stores a part first and then has ComposedTip read the map, so
 * the new text is included. ForgetTips empties the map and leaves the controls themselves alone.
 */
#include "app/field_tip.h"

#include <array>
#include <cstdio>
#include <map>
#include <utility>

#include "app/rte/rte.h"
#include "base/text.h"

namespace tarnell::app {

namespace {

// Must equal the number of TipPart values, since each value is used as an index into the array.
constexpr size_t kParts = 6;
using Parts = std::array<std::string, kParts>;
std::map<std::pair<int, int>, Parts> g_tips;

std::string Number(double v, int decimals) {
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", decimals, v);
    return b;
}

}  // namespace

std::string ComposedTip(int panel, int control) {
    const auto it = g_tips.find({panel, control});
    if (it == g_tips.end()) return {};
    const Parts& p = it->second;
    auto at = [&p](TipPart part) -> const std::string& { return p[static_cast<size_t>(part)]; };
    std::string what = at(TipPart::What);
    if (what.empty()) GetCtrlAttribute(panel, control, ATTR_TOOLTIP_FILE_TEXT, &what);
    std::string first = what;
    // The colon appears only after some leading text, so a range alone starts the line.
    if (!at(TipPart::Range).empty()) first += (first.empty() ? "" : ": ") + at(TipPart::Range);
    std::string tip = first;
    if (!at(TipPart::Place).empty()) tip += (tip.empty() ? "" : "\n") + at(TipPart::Place);
    std::string rest;
    for (TipPart part : {TipPart::Refused, TipPart::Dimmed, TipPart::Use})
        if (!at(part).empty()) rest += (rest.empty() ? "" : "\n") + at(part);
    if (!rest.empty()) tip += (tip.empty() ? "" : "\n\n") + rest;
    return tip;
}

void SetTipPart(int panel, int control, TipPart part, const std::string& text) {
    // A control's first call goes on even with an empty text: made is true, so the tooltip is set
    // once from whatever the parts give.
    auto [it, made] = g_tips.try_emplace({panel, control});
    std::string& kept = it->second[static_cast<size_t>(part)];
    // The part as it stands: the tooltip shown already is what the parts make.
    if (!made && kept == text) return;
    kept = text;
    SetCtrlAttribute(panel, control, ATTR_TOOLTIP_TEXT, ComposedTip(panel, control).c_str());
}

std::string TipPartOf(int panel, int control, TipPart part) {
    const auto it = g_tips.find({panel, control});
    return it == g_tips.end() ? std::string() : it->second[static_cast<size_t>(part)];
}

void ForgetTips() { g_tips.clear(); }

std::string RangeText(double min, double max, int decimals, double step) {
    std::string r = Number(min, decimals) + " to " + Number(max, decimals);
    if (step > 0) r += " in steps of " + Number(step, decimals);
    return r;
}

std::string OffsetText(long long at) { return Hex(static_cast<uint64_t>(at), 4); }

}  // namespace tarnell::app
