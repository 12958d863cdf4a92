// Every popup and file dialog goes through one provider: real Qt dialogs in the
// program, a scripted one in GUI tests.
#pragma once

#include <deque>
#include <string>
#include <vector>

namespace tarnell::rte {

struct FileRequest {
    std::string directory, fileSpec, typeList, title;
    int buttonLabel = 0;
    bool restrictDirectory = false, restrictExtension = false, allowCancel = true, allowMakeDirectory = false;
};

class DialogProvider {
public:
    virtual ~DialogProvider() = default;
    virtual void message(const std::string& title, const std::string& text) = 0;
    // 1 for yes, 0 otherwise.
    virtual int confirm(const std::string& title, const std::string& question) = 0;
    // VAL_NO_FILE_SELECTED, VAL_EXISTING_FILE_SELECTED, VAL_NEW_FILE_SELECTED or negative.
    virtual int selectFile(const FileRequest& request, std::string* path) = 0;
};

// Real Qt dialogs, parented to the active window.
DialogProvider& QtDialogs();
void SetDialogProvider(DialogProvider* provider);  // nullptr: back to QtDialogs()
DialogProvider& CurrentDialogs();

// Records what was shown and answers as the test queued. With nothing queued,
// confirm answers no and selectFile answers "cancelled".
class ScriptedDialogs : public DialogProvider {
public:
    struct Shown {
        std::string kind;  // "message", "confirm", "file"
        std::string title, text;
        FileRequest request;
    };
    std::vector<Shown> shown;
    std::deque<int> confirmAnswers;
    std::deque<std::string> files;  // an empty string answers "cancelled"

    void message(const std::string& title, const std::string& text) override;
    int confirm(const std::string& title, const std::string& question) override;
    int selectFile(const FileRequest& request, std::string* path) override;

    // The last message shown (title and text), or empty strings.
    const Shown* lastMessage() const;
    int count(const std::string& kind) const;
};

}  // namespace tarnell::rte
