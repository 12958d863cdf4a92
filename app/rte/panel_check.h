// Internal to the engine binding: the checks a panel file passes before a form is built
// from it.
#pragma once

#include <QByteArray>

#include <string>

namespace tarnell::rte {

// Elements nested deeper than this are refused before the form is built: the form reader
// descends one call per level, and a file nested deep enough would exhaust the stack.
constexpr int kMaxPanelDepth = 64;
// Building a form takes time that grows faster than its widgets: a file of 270,000 widgets ran for
// minutes.
constexpr int kMaxPanelWidgets = 2000;  // widget and layout elements together
constexpr int kMaxPanelElements = 100000;
// The program's own file stays far inside all three: within half the depth and a quarter of
// the widgets and elements (the panel load test checks it).

// The file's bytes: a regular file of at most 8 MiB, not empty. Empty, with why, otherwise.
QByteArray ReadPanelFile(const char* file, std::string* why);

// A first pass over the XML: well-formed, a Designer form, not nested too deep nor too large, and
// only known classes (the one place they are checked). False, with why, otherwise.
bool PrecheckXml(const QByteArray& bytes, std::string* why);

}  // namespace tarnell::rte
