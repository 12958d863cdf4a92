/*
 * Answers --help and --version with a printed text and an exit code, or gives -1 so that the
 * caller can carry on. AnswerInfoArguments picks the text, UsageText or VersionText builds it as
 * one string, and Answer writes it and checks that it arrived. The help text is partly made at run
 * time: its two lists of places are tested against the file system on each call.
 */
#include "app/usage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/data_files.h"

namespace tarnell::app {

namespace {

// Keeps the order of the candidates and marks each one that exists, not just the first. A folder
// /a/b that exists gives "  /a/b  (found)" and a line end; an empty list gives an empty string.
std::string Listed(const std::vector<std::string>& candidates, bool folders) {
    std::string s;
    for (const std::string& c : candidates) {
        const bool there = folders ? IsFolder(c) : IsReadableFile(c);
        s += "  " + c + (there ? "  (found)\n" : "\n");
    }
    return s;
}

}  // namespace

std::string VersionText() {
    return std::string("Tarnell ") + TARNELL_VERSION + "\n"
           "Licence: GNU General Public License, version 2 or (at your option) any later version\n"
           "(GPL-2.0-or-later). There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string UsageText() {
    std::string s =
        "Usage: tarnell [c=MHZ] [m=MHZ]\n"
        "       tarnell --help | --version\n"
        "\n"
        "Tarnell edits GeForce 256, GeForce2 and GeForce3 video BIOS images, replaces their\n"
        "text-mode fonts from DOS code page (CPI) files or Linux console (PSF) fonts, and reads\n"
        "and sets the running card's clocks. Without arguments the main window opens.\n"
        "\n"
        "Clocks from the command line (for start scripts):\n"
        "  c=MHZ, C=MHZ   core clock, 80 to 400 MHz\n"
        "  m=MHZ, M=MHZ   memory clock, 80 to 800 MHz\n"
        "With either, a supported card's clocks are programmed and the program ends without a\n"
        "window; the clock not given is reprogrammed at its current value. The number is read up\n"
        "to its first character that is not part of it (m=183MHz is 183). A value that is not a\n"
        "number, or lies outside its range, counts as not given; a later argument for the same\n"
        "clock replaces an earlier one. Every other argument is ignored. Clocks that cannot be\n"
        "set (no supported card, no access to it) are reported on standard error; the window\n"
        "then opens where a display is, and the exit status is 1.\n"
        "\n"
        "Card access: reading the video BIOS (/dev/mem) and the clocks (VGA ports) needs the\n"
        "CAP_SYS_RAWIO capability: run as root, or once `sudo setcap cap_sys_rawio+ep tarnell`.\n"
        "\n"
        "Environment:\n"
        "  TARNELL_SIMULATE=FILE        run against a simulated card whose video BIOS holds FILE\n"
        "  TARNELL_SIMULATE_STATE=FILE  the simulated card's registers, read at start, written at exit\n"
        "  TARNELL_SIMULATE_TRACE=FILE  append every port operation of the simulated card to FILE\n"
        "  TARNELL_SIMULATE_REF=13500   a new simulated card's reference clock in kHz (else 14318)\n"
        "  TARNELL_UIR=FILE             the panel file to load\n"
        "  TARNELL_CPI_DIR=FOLDER       the folder of code page files the font dialog opens in\n"
        "\n"
        "Panel file, the first that exists:\n";
    // The order shown is the order of the candidates, which the heading above relies on when it
    // says that the first existing one counts.
    s += Listed(PanelFileCandidates(), false);
    s += "Code page files (where the font dialog opens until a folder is chosen there), the first\n"
         "folder that exists, else the current folder:\n";
    s += Listed(CpiFolderCandidates(), true);
    s += "\n"
         "Exit status: 0; 1 when clocks asked for were not set, or a window is needed and no\n"
         "display can be reached; 255 when the panel file cannot be loaded.\n"
         "See tarnell(1) and tarnell-cli(1).\n";
    return s;
}

namespace {

// Prints text on standard output: 0 when all of it got there, else 1 with a line on the error
// output (a full disk, /dev/full or a closed standard output must not pass for a printed answer).
int Answer(const std::string& text) {
    // Cleared so that a value left by an earlier call is not reported below as the cause.
    errno = 0;
    // Output may still sit in the stream's buffer when fputs succeeds, so the flush is what brings
    // out a full disk. ferror also catches an error already marked on the stream.
    if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    // Saved before fprintf, which may change errno itself.
    const int e = errno;
    std::fprintf(stderr, "tarnell: standard output: %s\n",
                 e == EBADF ? "it is closed" : e ? std::strerror(e) : "a write failed");
    return 1;
}

}  // namespace

// Compares whole arguments, starting after the program's name. With "c=200 --version --help" the
// first is passed over, the version is printed and the third is never looked at. Answer gives only
// 0 or 1, so -1 stays free to mean that nothing was asked.
int AnswerInfoArguments(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) return Answer(UsageText());
        if (std::strcmp(argv[i], "--version") == 0) return Answer(VersionText());
    }
    return -1;
}

}  // namespace tarnell::app
