// Popups and file dialogs.
#include "app/rte/dialogs.h"
#include "app/rte/look.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstring>

#include "app/rte/rte.h"

namespace tarnell::rte {

namespace {

// The active window comes first, and without one the first visible top-level window stands in.
// With neither, the null parent makes the dialog a window of its own.
QWidget* DialogParent() {
    QWidget* w = QApplication::activeWindow();
    if (w) return w;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t->isVisible()) return t;
    return nullptr;
}

// "*.rom;*.bin" as a dialog filter.
QString FilterOf(const std::string& typeList) {
    QString patterns = QString::fromStdString(typeList);
    patterns.replace(';', ' ');
    // Qt reads the patterns inside the parentheses, split by spaces, so "*.rom;*.bin" becomes
    // "*.rom *.bin (*.rom *.bin)".
    return QString("%1 (%2)").arg(patterns, patterns);
}

// Read once as each countdown box opens. A tick takes one off the count however long it lasts.
std::chrono::milliseconds g_countdownSecond{1000};

QString CountdownLine(const CountdownQuestion& q, int left) {
    QString line = QString::fromStdString(q.countdown);
    // A plain text replacement, not printf: with 5 left, "Closing in %d s" becomes "Closing in 5
    // s", and other percent signs stay as they are.
    line.replace("%d", QString::number(left));
    return QString::fromStdString(q.question) + "\n\n" + line;
}

// Holds no state: each method builds its dialog on the stack and blocks in exec() until it closes,
// so one shared instance serves all callers.
class RealDialogs final : public DialogProvider {
public:
    void message(const std::string& title, const std::string& text) override {
        QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(title), QString::fromStdString(text),
                        QMessageBox::Ok, DialogParent());
        box.exec();
    }
    // The answer is an index into buttons, found by comparing pointers, because Qt may lay buttons
    // out by role rather than in the order they were added.
    int choose(const std::string& title, const std::string& question,
               const std::vector<std::string>& buttons) override {
        QMessageBox box(QMessageBox::Question, QString::fromStdString(title), QString::fromStdString(question),
                        QMessageBox::NoButton, DialogParent());
        std::vector<QPushButton*> made;
        for (size_t i = 0; i < buttons.size(); ++i) {
            const QString caption = QString::fromStdString(buttons[i]);
            // The last button is the one Escape and the window's close button choose.
            const auto role = i + 1 == buttons.size() ? QMessageBox::RejectRole
                              : i == 0                ? QMessageBox::AcceptRole
                                                      : QMessageBox::DestructiveRole;
            // With three captions the roles are accept, destructive, reject. A lone button gets
            // the reject role, since the test for the last one comes first.
            made.push_back(box.addButton(caption, role));
        }
        if (!made.empty()) {
            box.setDefaultButton(made.front());
            box.setEscapeButton(made.back());
        }
        box.exec();
        for (size_t i = 0; i < made.size(); ++i)
            if (box.clickedButton() == made[i]) return static_cast<int>(i);
        // Reached when no button of ours was clicked, as with an empty list.
        return -1;
    }
    int confirm(const std::string& title, const std::string& question) override {
        QMessageBox box(QMessageBox::Question, QString::fromStdString(title), QString::fromStdString(question),
                        QMessageBox::Yes | QMessageBox::No, DialogParent());
        // Enter must not agree by accident. Whatever closes the box other than Yes counts as 0.
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? 1 : 0;
    }
    int selectFile(const FileRequest& r, std::string* path) override {
        QFileDialog dlg(DialogParent(), QString::fromStdString(r.title));
        // Set before the other properties, as Qt asks for this option, because it decides which
        // kind of dialog they apply to.
        dlg.setOption(QFileDialog::DontUseNativeDialog, true);
        const bool save = r.buttonLabel == VAL_SAVE_BUTTON;
        dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Saving must accept a name that does not exist yet, while opening insists on a file that
        // does.
        dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        // The type list stays at index 0 and the further filters follow in order; the folder
        // lookup below relies on this.
        QStringList filters{FilterOf(r.typeList)};
        for (const FileFilter& f : r.moreFilters) {
            const QString patterns = QString::fromStdString(f.patterns).replace(';', ' ');
            filters << QString("%1 (%2)").arg(QString::fromStdString(f.label), patterns);
        }
        if (!r.restrictExtension) filters << "All files (*)";
        dlg.setNameFilters(filters);
        // A filter with a folder of its own moves the dialog there when it is chosen.
        QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&dlg, &r, filters](const QString& chosen) {
            // Turns a position in filters into one in moreFilters. With two further filters, the
            // type list gives -1 and "All files" gives 2, both out of range, so neither moves the
            // dialog.
            const qsizetype i = filters.indexOf(chosen) - 1;
            if (i < 0 || i >= static_cast<qsizetype>(r.moreFilters.size())) return;
            const QString folder = QString::fromStdString(r.moreFilters[static_cast<size_t>(i)].folder);
            if (!folder.isEmpty() && QFileInfo(folder).isDir()) dlg.setDirectory(folder);
        });
        // ReadOnly covers more than new folders: renaming and deleting inside the dialog go too.
        if (!r.allowMakeDirectory) dlg.setOption(QFileDialog::ReadOnly, true);
        // Start in the given folder, else in the default file specification's folder when it
        // exists there, else in the current folder.
        QString dir = QString::fromStdString(r.directory);
        QFileInfo given(dir);
        // The directory may itself name a file: "/a/b.rom" opens "/a" with "b.rom" selected. The
        // folder is set first because only the bare name is passed on.
        if (!dir.isEmpty() && given.isFile()) {
            dlg.setDirectory(given.absolutePath());
            dlg.selectFile(given.fileName());
        } else if (!dir.isEmpty() && given.isDir()) {
            dlg.setDirectory(dir);
        } else {
            QString spec = QString::fromStdString(r.fileSpec);
            spec.replace('\\', '/');
            QFileInfo specInfo(spec);
            // The specification counts only if it has a folder part and names something that
            // exists. A pattern such as "*.rom" or a bare file name falls through to the current
            // folder.
            if (spec.contains('/') && specInfo.exists()) {
                dlg.setDirectory(specInfo.absolutePath());
                dlg.selectFile(specInfo.fileName());
            } else {
                dlg.setDirectory(QDir::currentPath());
            }
        }
        // On this way out *path is left untouched.
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return VAL_NO_FILE_SELECTED;
        const QString chosen = dlg.selectedFiles().front();
        *path = QFile::encodeName(chosen).toStdString();
        // Looked up after the dialog has closed, so saving over a file already there reports an
        // existing one and a fresh name a new one.
        return QFileInfo::exists(chosen) ? VAL_EXISTING_FILE_SELECTED : VAL_NEW_FILE_SELECTED;
    }
    void text(const std::string& title, const std::string& body) override {
        QDialog dlg(DialogParent());
        dlg.setWindowTitle(QString::fromStdString(title));
        auto* layout = new QVBoxLayout(&dlg);
        auto* view = new QPlainTextEdit(&dlg);
        view->setObjectName("popupText");
        view->setReadOnly(true);
        // Has to follow setReadOnly, which sets interaction flags itself and would drop selection
        // by keyboard.
        view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        // Without wrapping, and in a fixed-width font, columns in the text stay aligned.
        view->setLineWrapMode(QPlainTextEdit::NoWrap);
        view->setPlainText(QString::fromStdString(body));
        view->setMinimumSize(640, 360);
        ApplyLook(view);
        layout->addWidget(view);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dlg);
        // The action role neither accepts nor rejects, so the dialog stays open after copying. The
        // whole text is copied, not just the selection.
        QPushButton* copy = buttons->addButton("&Copy", QDialogButtonBox::ActionRole);
        QObject::connect(copy, &QPushButton::clicked, view,
                         [view] { QGuiApplication::clipboard()->setText(view->toPlainText()); });
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
        layout->addWidget(buttons);
        dlg.exec();
    }

    // Runs a timer inside the box's own event loop. The answer comes from a button or from the
    // timer closing the box, and timedOut tells the two apart.
    int countdownConfirm(const CountdownQuestion& q) override {
        QMessageBox box(QMessageBox::Question, QString::fromStdString(q.title), CountdownLine(q, q.seconds),
                        QMessageBox::NoButton, DialogParent());
        QPushButton* yes = box.addButton(QString::fromStdString(q.yes), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QString::fromStdString(q.no), QMessageBox::NoRole);
        // Enter and Escape, like the time running out, take the answer that changes nothing.
        box.setDefaultButton(no);
        box.setEscapeButton(no);
        int left = q.seconds;
        bool timedOut = false;
        QTimer tick;
        tick.setInterval(g_countdownSecond);
        QObject::connect(&tick, &QTimer::timeout, &box, [&] {
            // From 3 seconds the ticks leave 2, 1 and 0, and the third ends the box. A start of
            // zero or less ends it on the first tick.
            if (--left > 0) {
                // The box keeps its size as the count's text gets shorter (the box would fit
                // itself to each new text): it never jumps under the pointer.
                const QSize shown = box.size();
                // The old size must be read before this call, which may shrink the box. expandedTo
                // then takes the larger width and height, so it can grow but not shrink.
                box.setText(CountdownLine(q, left));
                box.setFixedSize(box.size().expandedTo(shown));
                return;
            }
            timedOut = true;
            tick.stop();
            box.reject();
        });
        tick.start();
        box.exec();
        // Tested before the clicked button, so running out of time is not reported as a plain no.
        if (timedOut) return VAL_TIMED_OUT;
        return box.clickedButton() == yes ? 1 : 0;
    }
};

// Not owned here: whoever sets a provider keeps it alive until it is replaced. Null selects the Qt
// dialogs.
DialogProvider* g_provider = nullptr;

}  // namespace

DialogProvider& QtDialogs() {
    static RealDialogs real;
    return real;
}

void SetDialogProvider(DialogProvider* provider) { g_provider = provider; }

// A countdown already on screen keeps the interval it started with.
void SetCountdownSecond(std::chrono::milliseconds length) { g_countdownSecond = length; }

// Looked up afresh for each popup, so a changed provider takes effect from the next one.
DialogProvider& CurrentDialogs() { return g_provider ? *g_provider : QtDialogs(); }

}  // namespace tarnell::rte

using tarnell::rte::CurrentDialogs;

int MessagePopup(const char* title, const char* message) {
    // Null strings become empty here, since building a std::string from a null pointer is
    // undefined.
    CurrentDialogs().message(title ? title : "", message ? message : "");
    return 0;
}

int TextPopup(const char* title, const std::string& text) {
    CurrentDialogs().text(title ? title : "", text);
    return 0;
}

// Here 0 means the first button, unlike ConfirmPopup, where 0 is the answer for no.
int ChoicePopup(const char* title, const char* message, const std::vector<std::string>& buttons) {
    return CurrentDialogs().choose(title ? title : "", message ? message : "", buttons);
}

int ConfirmPopup(const char* title, const char* message) {
    return CurrentDialogs().confirm(title ? title : "", message ? message : "");
}

int CountdownPopup(const char* title, const char* question, const char* countdown, const char* yesLabel,
                   const char* noLabel, int seconds) {
    tarnell::rte::CountdownQuestion q;
    q.title = title ? title : "";
    q.question = question ? question : "";
    q.countdown = countdown ? countdown : "";
    q.yes = yesLabel ? yesLabel : "";
    q.no = noLabel ? noLabel : "";
    q.seconds = seconds;
    return CurrentDialogs().countdownConfirm(q);
}

int FileSelectPopup(const char* directory, const char* fileSpec, const char* typeList, const char* title,
                    int buttonLabel, int restrictDirectory, int restrictExtension, int allowCancel,
                    int allowMakeDirectory, char* pathOut, size_t pathSize) {
    // The empty braces mean no further filters, leaving the type list and perhaps "All files".
    return FileSelectPopupFilters(directory, fileSpec, typeList, {}, title, buttonLabel, restrictDirectory,
                                  restrictExtension, allowCancel, allowMakeDirectory, pathOut, pathSize);
}

int FileSelectPopupFilters(const char* directory, const char* fileSpec, const char* typeList,
                           const std::vector<tarnell::rte::FileFilter>& moreFilters, const char* title,
                           int buttonLabel, int restrictDirectory, int restrictExtension, int allowCancel,
                           int allowMakeDirectory, char* pathOut, size_t pathSize) {
    tarnell::rte::FileRequest r;
    r.moreFilters = moreFilters;
    r.directory = directory ? directory : "";
    r.fileSpec = fileSpec ? fileSpec : "";
    r.typeList = typeList ? typeList : "";
    r.title = title ? title : "";
    r.buttonLabel = buttonLabel;
    r.restrictDirectory = restrictDirectory != 0;
    r.restrictExtension = restrictExtension != 0;
    r.allowCancel = allowCancel != 0;
    r.allowMakeDirectory = allowMakeDirectory != 0;
    std::string path;
    const int result = CurrentDialogs().selectFile(r, &path);
    // No selection or a provider's error goes back unchanged, and pathOut is not written.
    if (result <= 0) return result;
    if (!pathOut) return UIE_ERROR;
    // The extra byte is the terminating null: a path of 10 bytes needs a pathSize of 11. A longer
    // path is refused whole, never cut.
    if (path.size() + 1 > pathSize) return UIE_PATH_TOO_LONG;
    std::memcpy(pathOut, path.c_str(), path.size() + 1);
    return result;
}
