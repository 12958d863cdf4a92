// Every popup and file dialog goes through one provider: real Qt dialogs in the
// program, a scripted one in GUI tests (tests/fixtures/gui/scripted_dialogs.h).
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace tarnell::rte {

// A further choice of file types in a file dialog: "Console fonts" with "*.psf;*.psf.gz";
// choosing it moves the dialog to folder when that exists (empty: it stays).
struct FileFilter {
    std::string label, patterns, folder;
};

struct FileRequest {
    std::string directory, fileSpec, typeList, title;
    std::vector<FileFilter> moreFilters;  // offered after the type list
    int buttonLabel = 0;
    bool restrictDirectory = false, restrictExtension = false, allowCancel = true, allowMakeDirectory = false;
};

// A question that answers itself when nobody answers in time.
struct CountdownQuestion {
    std::string title, question;
    std::string countdown;  // the line under the question, %d the seconds left
    std::string yes, no;    // the two buttons' captions
    int seconds = 0;
};

class DialogProvider {
public:
    virtual ~DialogProvider() = default;
    virtual void message(const std::string& title, const std::string& text) = 0;
    // 1 for yes, 0 otherwise.
    virtual int confirm(const std::string& title, const std::string& question) = 0;
    // VAL_NO_FILE_SELECTED, VAL_EXISTING_FILE_SELECTED, VAL_NEW_FILE_SELECTED or negative.
    virtual int selectFile(const FileRequest& request, std::string* path) = 0;
    // 1 for yes, 0 for no (also when closed), VAL_TIMED_OUT when the seconds ran out.
    virtual int countdownConfirm(const CountdownQuestion& question) = 0;
    // A read-only text the user can select and copy (a provider without its own shows it
    // as a message).
    virtual void text(const std::string& title, const std::string& body) { message(title, body); }
    // A question with buttons of its own (captions with "&" mnemonics), the first the default:
    // the index of the button chosen, -1 when the dialog was closed without one.
    virtual int choose(const std::string& title, const std::string& question,
                       const std::vector<std::string>& buttons) = 0;
};

// How long one second of the real countdown dialog lasts: a second in the program; tests
// shorten it so that a time-out comes without waiting.
void SetCountdownSecond(std::chrono::milliseconds length);

// Real Qt dialogs, parented to the active window.
DialogProvider& QtDialogs();
void SetDialogProvider(DialogProvider* provider);  // nullptr: back to QtDialogs()
DialogProvider& CurrentDialogs();

}  // namespace tarnell::rte
