// The help window's text: the program's manual pages (tarnell.1, tarnell-cli.1), installed
// with the program, read from there and shown as rich text. Nothing is fetched.
#pragma once

#include <string>
#include <vector>

namespace tarnell::app {

// The help folder: $TARNELL_HELP_DIR, "help" beside the executable (the build tree),
// <prefix>/share/tarnell/help, then the configured data folder's help.
std::vector<std::string> HelpFolderCandidates();

// A manual page's source (the man macros the project's pages use: .TH .SH .SS .PP .TP .TQ
// .RS .RE .br .nf .fi .B .I .BR .BI .IR .RB .RI and the escapes \fB \fI \fR \fP \- \(mu \(en \(lq
// \(rq \&) as HTML.
std::string ManPageHtml(const std::string& source);

// Both pages as one HTML document, or a line saying which files were looked for and not found.
std::string HelpHtml();

}  // namespace tarnell::app
