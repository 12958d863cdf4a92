/*
 * Turns two manual pages from roff source into one HTML string. HelpHtml looks for each page
 * through the candidate folders, reads it and appends what ManPageHtml makes of it, or a paragraph
 * naming the paths tried. ManPageHtml goes line by line: a line starting with a dot is split by
 * Words and steers which tags are open, while other lines pass through Inline for their escapes.
 * The font carries over from one text line to the next, but headings and macro arguments start
 * afresh in plain text.
 */
#include "app/help_text.h"

#include <cstdlib>
#include <sstream>

#include "app/data_files.h"
#include "base/files.h"
#include "base/paths.h"

namespace tarnell::app {

namespace {

// Works on single bytes, so the bytes of a multi-byte UTF-8 character pass through unchanged and
// in order.
std::string Escape(char c) {
    switch (c) {
        case '<': return "&lt;";
        case '>': return "&gt;";
        case '&': return "&amp;";
        case '"': return "&quot;";
        default: return std::string(1, c);
    }
}

// One line of text with its escapes; font changes open and close <b> and <i>.
std::string Inline(const std::string& s, std::string& font) {
    std::string out;
    // Closes the current font's tag before opening the next, so bold and italic do not nest. The
    // font belongs to the caller and outlives this line.
    auto setFont = [&](const std::string& f) {
        if (font == "B") out += "</b>";
        if (font == "I") out += "</i>";
        font = f;
        if (font == "B") out += "<b>";
        if (font == "I") out += "<i>";
    };
    for (size_t i = 0; i < s.size(); ++i) {
        // A backslash that ends the line has nothing to escape and is printed as it is.
        if (s[i] != '\\' || i + 1 >= s.size()) {
            out += Escape(s[i]);
            continue;
        }
        const char e = s[++i];
        if (e == 'f' && i + 1 < s.size()) {
            const char f = s[++i];
            // Any font letter other than B and I, P included, goes back to plain text.
            setFont(f == 'B' ? "B" : f == 'I' ? "I" : "R");
        } else if (e == '(' && i + 2 < s.size()) {
            // Needs both letters of the name; one cut short by the line's end falls to the last
            // branch, which prints the bracket itself.
            const std::string name = s.substr(i + 1, 2);
            i += 2;
            if (name == "mu") out += "×";
            else if (name == "en") out += "–";
            else if (name == "em") out += "—";
            else if (name == "lq") out += "“";
            else if (name == "rq") out += "”";
            else if (name == "co") out += "©";
            else out += "?";
        } else if (e == '-') {
            out += '-';
        } else if (e == 'e' || e == '\\') {
            out += '\\';
        } else if (e == '&' || e == '/' || e == ',') {
            // zero-width
        } else if (e == ' ') {
            out += "&nbsp;";
        } else {
            out += Escape(e);
        }
    }
    return out;
}

// The words of a macro line: blanks separate them, quotes keep blanks inside one.
std::vector<std::string> Words(const std::string& s) {
    std::vector<std::string> w;
    std::string cur;
    bool quoted = false, any = false;
    for (char c : s) {
        if (c == '"') {
            quoted = !quoted;
            // Remembers that a quote was seen, so "" yields an empty word instead of vanishing.
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any || !cur.empty()) w.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += c;
        }
    }
    if (any || !cur.empty()) w.push_back(cur);
    return w;
}

// .BR a b c: the words alternately in the two fonts, with nothing between them.
std::string Alternate(const std::vector<std::string>& words, char a, char b) {
    std::string out;
    for (size_t k = 0; k < words.size(); ++k) {
        const char f = k % 2 == 0 ? a : b;
        std::string font = f == 'B' ? "B" : f == 'I' ? "I" : "R";
        // Each word gets its own font state, and a tag left open by an escape inside it is closed
        // before the word's outer tag. The words tarnell and (1) under BR give <b>tarnell</b>(1).
        std::string tmp = "R";
        const std::string text = Inline(words[k], tmp);
        const std::string close = tmp == "B" ? "</b>" : tmp == "I" ? "</i>" : "";
        if (f == 'B') out += "<b>" + text + close + "</b>";
        else if (f == 'I') out += "<i>" + text + close + "</i>";
        else out += text + close;
    }
    return out;
}

}  // namespace

std::vector<std::string> HelpFolderCandidates() {
    // A folder set in the environment replaces the whole list; a variable set to nothing is
    // ignored.
    if (const char* env = std::getenv("TARNELL_HELP_DIR"); env && *env) return {env};
    const std::string exe = ExecutableFolder();
    return {JoinPath(exe, "help"), JoinPath(FolderOf(exe), "share/tarnell/help"), JoinPath(TARNELL_DATA_DIR, "help")};
}

std::string ManPageHtml(const std::string& source) {
    std::ostringstream html;
    std::istringstream in(source);
    std::string line, font = "R";
    bool inPara = false, inList = false, termNext = false, inTerm = false, noFill = false;
    auto closePara = [&] {
        if (inTerm) html << "</dt>";
        // The closing tag depends on inList, so a paragraph has to be closed before that flag
        // changes.
        if (inPara) html << (inList ? "</dd>" : "</p>");
        inPara = inTerm = false;
    };
    auto closeList = [&] {
        closePara();
        if (inList) html << "</dl>";
        inList = false;
    };
    auto text = [&](const std::string& t) {
        if (termNext) {
            // A second term line directly after the first, as TQ asks for, joins the open term
            // with a line break.
            html << (inTerm ? "<br>" : "<dt>");
            inTerm = true;
            termNext = false;
            html << t;
            return;
        }
        if (inTerm) {
            html << "</dt>";
            inTerm = false;
        }
        if (!inPara) {
            html << (inList ? "<dd>" : "<p>");
            inPara = true;
        }
        html << t << (noFill ? "<br>" : " ");
    };
    while (std::getline(in, line)) {
        // Comment lines go first: the form starting with an apostrophe has no leading dot and
        // would otherwise be printed as text.
        if (line.rfind(".\\\"", 0) == 0 || line.rfind("'\\\"", 0) == 0) continue;
        if (line.empty() || line[0] != '.') {
            if (!line.empty()) text(Inline(line, font));
            continue;
        }
        const size_t sp = line.find(' ');
        // The name runs from after the dot to the first blank: in ".SH NAME" the blank is at 3, so
        // two characters are taken, "SH".
        const std::string macro = line.substr(1, sp == std::string::npos ? std::string::npos : sp - 1);
        const std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
        const std::vector<std::string> words = Words(rest);
        if (macro == "TH") {
            closeList();
            std::string tmp = "R";
            html << "<h1>" << Inline(words.empty() ? "" : words[0], tmp) << "</h1>";
        } else if (macro == "SH" || macro == "SS") {
            closeList();
            std::string tmp = "R", title;
            // Rejoining the words with single blanks makes quoted and unquoted headings come out
            // alike.
            for (const std::string& w : words) title += (title.empty() ? "" : " ") + w;
            html << (macro == "SH" ? "<h2>" : "<h3>") << Inline(title, tmp) << (macro == "SH" ? "</h2>" : "</h3>");
        } else if (macro == "PP" || macro == "P" || macro == "LP") {
            closeList();
        } else if (macro == "TP") {
            // Must come before inList is set, or an open <p> would be closed as </dd>. The list
            // itself stays open, so successive terms share one <dl>.
            closePara();
            if (!inList) html << "<dl>";
            inList = true;
            termNext = true;
        } else if (macro == "TQ") {
            termNext = true;
        } else if (macro == "RS") {
            closeList();
            html << "<blockquote>";
        } else if (macro == "RE") {
            closeList();
            html << "</blockquote>";
        } else if (macro == "br") {
            html << "<br>";
        } else if (macro == "nf" || macro == "fi") {
            noFill = macro == "nf";  // lines as they are, one per line
        } else if (macro == "B" || macro == "I") {
            std::string all;
            for (const std::string& w : words) all += (all.empty() ? "" : " ") + w;
            // The words are passed as one string, so the blanks between them survive; Alternate
            // puts nothing between separate words.
            text(Alternate({all}, macro[0], macro[0]));
        } else if (macro.size() == 2 && (macro[0] == 'B' || macro[0] == 'I' || macro[0] == 'R') &&
                   (macro[1] == 'B' || macro[1] == 'I' || macro[1] == 'R')) {
            text(Alternate(words, macro[0], macro[1]));
        }
        // Other requests (spacing, hyphenation) change nothing the window shows.
    }
    closeList();
    // A font escape still in force on the last text line leaves its tag open, and it is closed
    // here.
    if (font == "B") html << "</b>";
    if (font == "I") html << "</i>";
    return html.str();
}

std::string HelpHtml() {
    std::string html = "<html><body>";
    for (const char* page : {"tarnell.1", "tarnell-cli.1"}) {
        std::string found, tried;
        // The search is repeated for each page, so the two may come from different folders; the
        // first readable match wins.
        for (const std::string& folder : HelpFolderCandidates()) {
            const std::string path = JoinPath(folder, page);
            tried += (tried.empty() ? "" : ", ") + path;
            if (IsReadableFile(path)) {
                found = path;
                break;
            }
        }
        std::vector<uint8_t> bytes;
        std::string why;
        // A page that was found but could not be read gets the same paragraph as a missing one,
        // and the loop goes on to the next page.
        if (found.empty() || !ReadFileBytes(found, 1 << 20, &bytes, &why)) {
            std::string tmp = "R";
            html += "<p><b>" + Inline(page, tmp) + " was not found</b> (looked for: " + Inline(tried, tmp) + ").</p>";
            continue;
        }
        html += ManPageHtml(std::string(bytes.begin(), bytes.end())) + "<hr>";
    }
    return html + "</body></html>";
}

}  // namespace tarnell::app
