// tarnell-cli: the image editor's decode, write-back, fonts and clocks without a window.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "app/cli/cli.h"
#include "base/files.h"
#include "base/safe_file.h"
#include "base/text.h"
#include "base/utf8.h"
#include "hw/privileges.h"

namespace tarnell::cli {

int ExitStatusOf(ops::Outcome outcome) {
    switch (outcome) {
    case ops::Outcome::Done: return kOk;
    case ops::Outcome::Refused: return kNotSupported;
    case ops::Outcome::CannotRead:
    case ops::Outcome::CannotWrite: return kUsage;
    }
    return kUsage;
}

void Fail(int status, const std::string& text) {
    std::fprintf(stderr, "tarnell-cli: %s%s", text.c_str(), text.empty() || text.back() != '\n' ? "\n" : "");
    SetExitStatus(status);
}

void Fail(ops::Outcome outcome, const std::string& text) { Fail(ExitStatusOf(outcome), text); }

void PutName(nlohmann::ordered_json& j, const std::string& key, const std::string& name) {
    bool utf8 = true;
    j[key] = ValidUtf8(name, &utf8);
    if (utf8) return;
    std::string hex;
    for (unsigned char c : name) hex += HexDigits(c, 2, false);
    j[key + "_hex"] = hex;
}

bool OutputTarget(const std::string& out, ops::SaveTarget* target) {
    if (out != "-") {
        *target = ops::SaveTarget(out);
        return true;
    }
    static int descriptor = -1;
    if (descriptor < 0) {
        if (isatty(STDOUT_FILENO)) {
            Fail(kUsage, "-o -: standard output is a terminal; send it to a file or a pipe (> FILE, | ...)");
            return false;
        }
        // Closed (main keeps its number taken by a descriptor that cannot be written), or open
        // for reading only: no byte could get there.
        if (const int flags = fcntl(STDOUT_FILENO, F_GETFL); flags >= 0 && (flags & O_ACCMODE) == O_RDONLY) {
            Fail(kUsage, "-o -: standard output is closed; send it to a file or a pipe (> FILE, | ...)");
            return false;
        }
        // What was standard output takes only the bytes; the report printed there goes to the error output.
        std::fflush(stdout);
        descriptor = dup(STDOUT_FILENO);
        if (descriptor < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
            Fail(kUsage, "-o -: standard output cannot be taken");
            return false;
        }
    }
    *target = ops::SaveTarget("standard output", descriptor);
    return true;
}

bool WriteOutput(const std::string& out, const uint8_t* data, size_t count) {
    ops::SaveTarget target(out);
    if (!OutputTarget(out, &target)) return false;
    std::string why;
    const bool written = target.fd >= 0 ? WriteFully(target.fd, data, count, target.path, &why)
                                        : WriteFileSafely(out, data, count, &why);
    if (!written) Fail(kUsage, why);
    return written;
}

namespace {
std::vector<std::string> g_ignored;
bool g_ignoresCallers = false;
}  // namespace

const std::vector<std::string>& IgnoredVariables() { return g_ignored; }
bool IgnoresCallersVariables() { return g_ignoresCallers; }

bool NoEmptyValues(const CLI::App& verb, std::initializer_list<const char*> options) {
    for (const char* name : options) {
        const CLI::Option* o = verb.get_option_no_throw(name);
        if (!o || o->count() == 0) continue;
        for (const std::string& v : o->results())
            if (v.empty()) {
                Fail(kUsage, std::string(name) + ": the value given is empty");
                return false;
            }
    }
    return true;
}

std::string JsonText(const nlohmann::ordered_json& j) {
    return j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

namespace {

// The verbs, each group with the function that adds it to the command line: a command line
// whose first word names a verb gets only that verb's group (building the others' options
// would cost a process more than its work); any other (--help, --version, a wrong verb) gets
// every verb, in this order.
struct VerbGroup {
    std::initializer_list<const char*> verbs;
    void (*add)(CLI::App&);
};
const VerbGroup kVerbGroups[] = {
    {{"info"}, RegisterInfoVerb},
    {{"set", "checksum"}, RegisterImageVerbs},
    {{"pll", "card"}, RegisterClockVerbs},
    {{"cpi", "font", "preview"}, RegisterFontVerbs},
    {{"psf", "export-fonts"}, RegisterConsoleFontVerbs},
    {{"diff"}, RegisterDiffVerb},
};

// What the run printed on standard output must have reached it: a full disk, a closed descriptor
// or a device that takes nothing (/dev/full) would otherwise leave a cut report behind a status
// that says all went well. The exit status when it did not (2, a file that cannot be written),
// else status.
int CheckStandardOutput(int status) {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (flushed && !std::ferror(stdout)) return status;
    const int e = errno;
    std::string why = e == EBADF ? "it is closed" : e ? std::strerror(e) : "a write failed";
    std::fprintf(stderr, "tarnell-cli: standard output: %s; what was printed there is not whole\n", why.c_str());
    return kUsage;
}

void AddVerbs(CLI::App& app, const char* first) {
    if (first)
        for (const VerbGroup& g : kVerbGroups)
            for (const char* v : g.verbs)
                if (std::strcmp(v, first) == 0) return g.add(app);
    for (const VerbGroup& g : kVerbGroups) g.add(app);
}

}  // namespace

}  // namespace tarnell::cli

int main(int argc, char** argv) {
    // A closed standard output must not hand its number to a file the verb writes.
    tarnell::OccupyClosedStandardDescriptors();
    // A caller with less privilege than the process (sudo) chooses no code or files for it.
    if (tarnell::hw::RunsWithMorePrivilegeThanCaller()) {
        tarnell::cli::g_ignored = tarnell::hw::IgnoreCallersPathVariables();
        tarnell::cli::g_ignoresCallers = true;
    }
    CLI::App app{"Tarnell's companion for the command line: decode, edit and check GeForce video BIOS "
                 "images, read CPI code page files, and work out or read the card's clocks.",
                 "tarnell-cli"};
    app.set_version_flag("--version", std::string("tarnell-cli ") + TARNELL_VERSION);
    app.require_subcommand(1);
    app.footer("Run 'tarnell-cli VERB --help' for the options of each verb.\n"
               "Exit status: 0 success, 1 an image not supported or a request refused, 2 usage error "
               "or a file that cannot be read or written.");
    tarnell::cli::AddVerbs(app, argc > 1 ? argv[1] : nullptr);
    int status = tarnell::cli::kUsage;
    try {
        app.parse(argc, argv);
        status = tarnell::cli::ExitStatus();  // each verb's callback stored its exit status
    } catch (const CLI::CallForHelp& e) {
        status = app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        status = app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        status = app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        status = tarnell::cli::kUsage;
    }
    return tarnell::cli::CheckStandardOutput(status);
}
