// The man pages name every verb and option the programs take: the verbs and options are read
// from tarnell-cli's own --help, the environment variables from tarnell --help.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/fixtures/run.h"

using tarnell::fixtures::RunProgram;

namespace {

// The page's text as it reads: font escapes dropped, "\-" as "-".
std::string ManText(const std::string& page) {
    // A page that cannot be opened yields an empty string, so the searches made in it fail.
    std::ifstream in(std::string(TARNELL_SOURCE_DIR) + "/packaging/man/" + page);
    std::stringstream ss;
    ss << in.rdbuf();
    // Turns a source text such as \fB\-\-help\fR into --help in two steps, so that the tests can
    // search for options as the user types them.
    std::string s = std::regex_replace(ss.str(), std::regex(R"(\\f[BIRP])"), "");
    return std::regex_replace(s, std::regex(R"(\\-)"), "-");
}

// The names listed under "Subcommands:" of a --help text.
std::set<std::string> Verbs(const std::string& help) {
    std::set<std::string> v;
    // Without the heading the set stays empty; the caller takes that to mean a verb with no
    // subcommands of its own.
    const size_t at = help.find("Subcommands:\n");
    if (at == std::string::npos) return v;
    // 13 is the length of the heading with its line end, so reading starts at the first entry.
    std::istringstream in(help.substr(at + 13));
    std::string line;
    std::smatch m;
    // The list ends at the first empty line. A name counts when it follows exactly two spaces and
    // has a space after it, which leaves out deeper indented continuation lines.
    while (std::getline(in, line) && !line.empty())
        if (std::regex_search(line, m, std::regex(R"(^  ([a-z][a-z-]*) )"))) v.insert(m[1]);
    return v;
}

// Every long option in the "Options:" part of a --help text.
std::set<std::string> Options(const std::string& help) {
    std::set<std::string> o;
    // The option is in group 1, without the space or comma before it. The regex is a named object
    // because the iterator below keeps a pointer to it.
    const std::regex opt(R"((?:^|[ ,])(--[a-z][a-z0-9-]*))");
    std::istringstream in(help);
    std::string line;
    while (std::getline(in, line)) {
        // Option entries are known by their indent of two spaces and a dash; an option mentioned
        // in running text is passed over.
        if (line.rfind("  -", 0) != 0) continue;
        for (std::sregex_iterator it(line.begin(), line.end(), opt), end; it != end; ++it) o.insert((*it)[1]);
    }
    return o;
}

// Finds word as a whole: a lower-case letter or hyphen on either side rules a match out, so --dry
// is not found inside --dry-run.
bool Names(const std::string& text, const std::string& word) {
    return std::regex_search(text, std::regex("(^|[^a-z-])" + std::regex_replace(word, std::regex("-"), "\\-") +
                                              "($|[^a-z-])"));
}

}  // namespace

TEST(ManPages, TarnellCliNamesEveryVerbAndOption) {
    const std::string man = ManText("tarnell-cli.1");
    const auto top = RunProgram(TARNELL_CLI, {"--help"});
    ASSERT_EQ(top.status, 0);
    const std::set<std::string> verbs = Verbs(top.out);
    // Guards the loops below, which would pass without checking anything if the help text were no
    // longer understood.
    ASSERT_GE(verbs.size(), 8u) << top.out;
    // Each entry is one verb, or a verb and its subcommand, as the words to pass to the program.
    std::vector<std::vector<std::string>> commands;
    for (const std::string& v : verbs) {
        const auto h = RunProgram(TARNELL_CLI, {v, "--help"});
        const std::set<std::string> sub = Verbs(h.out);
        if (sub.empty()) commands.push_back({v});
        for (const std::string& s : sub) commands.push_back({v, s});
    }
    for (const auto& c : commands) {
        std::vector<std::string> args = c;
        const std::string name = c.size() == 1 ? c[0] : c[0] + " " + c[1];
        // Accepts the several ways the page marks up an entry. The unquoted forms are matched by
        // the first word, the quoted ones by the full name.
        EXPECT_TRUE(man.find(".B " + c[0]) != std::string::npos || man.find(".BI " + c[0]) != std::string::npos ||
                    man.find(".BR \"" + name) != std::string::npos || man.find(".BI \"" + name) != std::string::npos ||
                    man.find("\n" + c[0] + " ") != std::string::npos)
            << "verb " << name << " has no entry";
        args.push_back("--help");
        const auto h = RunProgram(TARNELL_CLI, args);
        // Options come from the help of the complete command, so those of a subcommand are checked
        // too.
        for (const std::string& o : Options(h.out))
            if (o != "--help") EXPECT_TRUE(Names(man, o)) << name << " " << o;
    }
    for (const char* part : {"EXIT STATUS", "ENVIRONMENT", "TARNELL_SIMULATE", "c=", "m="})
        EXPECT_NE(man.find(part), std::string::npos) << part;
}

TEST(ManPages, TarnellNamesItsArgumentsEnvironmentAndExitCodes) {
    const std::string man = ManText("tarnell.1");
    const auto help = RunProgram(TARNELL_BIN, {"--help"});
    ASSERT_EQ(help.status, 0);
    std::set<std::string> vars;
    // A variable counts when the help shows it with an equals sign; group 1 leaves that sign out.
    const std::regex var(R"(\b(TARNELL_[A-Z_]+)=)");
    for (std::sregex_iterator it(help.out.begin(), help.out.end(), var), end; it != end; ++it)
        vars.insert((*it)[1]);
    // Too few names would mean that the pattern no longer fits the help text, and the loop would
    // check little.
    EXPECT_GE(vars.size(), 6u);
    for (const std::string& v : vars) EXPECT_TRUE(Names(man, v + "=") || Names(man, v)) << v;
    for (const char* part : {"c=", "C=", "m=", "M=", "--help", "--version", "EXIT STATUS", "255", "/dev/mem",
                             "CAP_SYS_RAWIO", "share/tarnell/cpi", "Tarnell.uir"})
        EXPECT_NE(man.find(part), std::string::npos) << part;
}

namespace {

// Text with every run of white space (line ends included) as one space.
std::string Flat(std::string s) { return std::regex_replace(s, std::regex(R"(\s+)"), " "); }

// Gives the file's text unchanged, or an empty string if it cannot be read.
std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

// Whatever describes the program says that it takes Linux console fonts as well as CPI files:
// the package's description, tarnell --help, both man pages and the metainfo.
TEST(ManPages, EveryDescriptionNamesConsoleFonts) {
    const auto help = RunProgram(TARNELL_BIN, {"--help"});
    ASSERT_EQ(help.status, 0);
    // Written to the build directory when CMake configures the package, so the test needs a
    // configured build.
    const std::string package = FileText(std::string(TARNELL_BUILD_DIR) + "/CPackConfig.cmake");
    const size_t at = package.find("CPACK_DEBIAN_PACKAGE_DESCRIPTION");
    ASSERT_NE(at, std::string::npos);
    // The description is cut from the variable's name up to the quote and bracket that close its
    // value, so words elsewhere in the file cannot satisfy the check.
    const std::pair<const char*, std::string> texts[] = {
        {"package description", package.substr(at, package.find("\")", at) - at)},
        {"tarnell --help", help.out},
        {"tarnell(1)", ManText("tarnell.1")},
        {"tarnell-cli(1)", ManText("tarnell-cli.1")},
        {"metainfo", FileText(std::string(TARNELL_SOURCE_DIR) + "/packaging/tarnell.metainfo.xml")},
    };
    for (const auto& [what, text] : texts) {
        // The phrase may be broken across lines in any of the texts, hence the flattening; CPI is
        // a single word and needs none.
        EXPECT_NE(Flat(text).find("console (PSF) fonts"), std::string::npos) << what;
        EXPECT_NE(text.find("CPI"), std::string::npos) << what;
    }
}

// Both man pages have examples, and every tarnell-cli example names a verb the program has.
TEST(ManPages, BothPagesHaveExamplesOfRealVerbs) {
    const auto help = RunProgram(TARNELL_CLI, {"--help"});
    const std::set<std::string> verbs = Verbs(help.out);
    ASSERT_FALSE(verbs.empty());
    for (const char* page : {"tarnell.1", "tarnell-cli.1"}) {
        const std::string man = ManText(page);
        const size_t at = man.find(".SH EXAMPLES\n");
        ASSERT_NE(at, std::string::npos) << page;
        // The search for the next heading starts 4 characters on, or it would find this section's
        // own heading and cut an empty text. If this is the last section, substr stops at the end
        // of the page.
        const std::string examples = man.substr(at, man.find(".SH ", at + 4) - at);
        // Group 2 is the program and group 5 its verb, with or without sudo in front.
        const std::regex call(R"(^\.B (sudo )?(tarnell(-cli)?)( ([a-z-]+))?)");
        int calls = 0;
        std::istringstream in(examples);
        std::string line;
        std::smatch m;
        while (std::getline(in, line)) {
            if (!std::regex_search(line, m, call)) continue;
            ++calls;
            // A tarnell-cli example without a verb leaves group 5 empty and fails here. Examples
            // of tarnell are counted but have no verb to check.
            if (m[2] == "tarnell-cli") EXPECT_TRUE(verbs.count(m[5])) << line;
        }
        EXPECT_GE(calls, 2) << page;
    }
}
