// The program's own command-line texts: --help and --version. Both are answered before
// anything else happens (no display, no card access, no window).
#pragma once

#include <string>

namespace tarnell::app {

// The usage text of `tarnell --help`, with where the panel file and the code page files
// are looked for here (and which of them exist).
std::string UsageText();

// The text of `tarnell --version`.
std::string VersionText();

// When an argument is --help or --version (the first of them counts), prints its text on
// standard output and returns the exit code: 0, or 1 (told on the error output) when the text did
// not all reach standard output; otherwise returns -1 and prints nothing.
int AnswerInfoArguments(int argc, char** argv);

}  // namespace tarnell::app
