// tarnell-cli: the headless companion. Each subsystem registers its verbs.
#pragma once

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <initializer_list>
#include <string>
#include <vector>

#include "image/decode.h"
#include "image/image.h"
#include "image/info.h"
#include "image/writeback.h"
#include "ops/outcome.h"
#include "ops/save.h"

namespace tarnell::cli {

// Exit statuses, the same for every verb.
constexpr int kOk = 0;
constexpr int kNotSupported = 1;  // a file is not a supported image, or a request was refused
constexpr int kUsage = 2;         // usage error or a file that cannot be read or written

// The exit status of an operation's outcome: done 0, refused 1, a file that cannot be read or
// written 2.
int ExitStatusOf(ops::Outcome outcome);

// Tells the failure on the error output ("tarnell-cli: TEXT", one line end) and sets the exit status.
void Fail(int status, const std::string& text);
void Fail(ops::Outcome outcome, const std::string& text);

// What info --json gives for the image file at path (false with why set when it cannot be read), the
// info lines decoded with codePage.
bool InfoReport(const std::string& path, nlohmann::ordered_json* out, std::string* why, int codePage = 437);

// The option value of --codepage: a code page the sign-on text can be written in. Otherwise a usage
// error naming the code pages there are, and false.
bool TakeTextCodePage(int codePage);

// UTF-8 text to bytes of codePage (one the program carries), one box line per text line (ending in LF
// or CR LF); a line holding a character without a byte in the code page (or text that is not UTF-8) is
// marked, with the first such character's column.
std::vector<BoxLine> TextToBoxLines(const std::string& text, int codePage = 437);

// A line whose text is the text of the image's line at its place keeps the image's bytes: where
// a code page shows two codes alike (850's 0x14 and 0xF4), text taken back unchanged changes no byte.
void KeepShownBytes(std::vector<BoxLine>& lines, const std::vector<std::string>& shown, int codePage);


// The most an edits file (or standard input) may hold.
constexpr size_t kEditsMax = 1 << 20;
// The text of an edits file; path "-" is standard input. CannotRead, or Refused for more than
// kEditsMax bytes, with why set.
ops::Outcome ReadEditsText(const std::string& path, std::string* text, std::string* why);
// Takes the edits (the shape of info --json, any subset of the keys the main window
// can change) into e as the window's fields would take them. shape is info --json of
// the same image: a key it does not give is unknown. A field the image does not hold (a
// hidden selector, a dimmed field, a read-only info box) is left out and listed in skipped as
// "KEY (why)"; a value a field cannot take, a key given twice, a number no double holds or
// nesting deeper than the shape's is refused: e is then unchanged and refusal names the key
// and why.
bool ApplyEditsFile(const std::string& text, const nlohmann::ordered_json& shape, const Image& img, const Decoded& d,
                    Edits& e, std::string* refusal, int codePage = 437, std::vector<std::string>* skipped = nullptr);

// Puts a file name into j under key. A name that is not UTF-8 is given with U+FFFD in place of
// each byte that is not, and beside it KEY_hex: the name's bytes in hexadecimal, so that a reader
// can tell and can rebuild the name.
void PutName(nlohmann::ordered_json& j, const std::string& key, const std::string& name);
// The text of a --json output, indented by 2; a string that is not UTF-8 is written with U+FFFD
// in place of the bytes that are not, never refused.
std::string JsonText(const nlohmann::ordered_json& j);

// The target of a verb's -o: "-" is standard output, which then takes only the bytes written (the
// verb's report goes to standard error); a terminal there is refused (false, with the failure told).
bool OutputTarget(const std::string& out, ops::SaveTarget* target);
// Writes bytes to -o's file (replaced safely) or to standard output ("-"). False with the failure told.
bool WriteOutput(const std::string& out, const uint8_t* data, size_t count);

// False, with a usage error told, when one of the named options of verb was given an empty value
// ("--info1 ''", as an unset shell variable gives): such a value names nothing, and taking it as
// not given would save an image without the edit asked for.
bool NoEmptyValues(const CLI::App& verb, std::initializer_list<const char*> options);

// The names of the caller's variables that were taken out of the environment at start (a process
// with more privilege than its caller ignores TARNELL_SIMULATE and the like), and whether that was done.
const std::vector<std::string>& IgnoredVariables();
bool IgnoresCallersVariables();

// The exit status the verb that ran has set.
int ExitStatus();
void SetExitStatus(int status);

void RegisterInfoVerb(CLI::App& app);    // info (identification, tables, info areas, font block)
void RegisterImageVerbs(CLI::App& app);  // set, checksum
void RegisterClockVerbs(CLI::App& app);  // pll, card clocks, card dump
void RegisterFontVerbs(CLI::App& app);   // cpi, font, preview
void RegisterConsoleFontVerbs(CLI::App& app);  // psf, export-fonts
void RegisterDiffVerb(CLI::App& app);    // diff
void RegisterCardListVerb(CLI::App& card);  // card list
// card dump --pci ADDRESS -o FILE: the card's ROM through the kernel's ROM file.
void RunCardDumpPci(const std::string& address, const std::string& out);

}  // namespace tarnell::cli
