// The run-time engine operations the program is written against: windows,
// controls, text boxes, lists, canvas, popups, file dialogs, files and the
// event loop. Implemented over Qt 6 Widgets; panels come from Tarnell.uir.
//
// Return values follow the engine's convention: 0 or more is success, a
// negative number is an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Events delivered to control callbacks.
enum { EVENT_COMMIT = 1, EVENT_VAL_CHANGED = 2, EVENT_LOST_FOCUS = 9 };
// Delivered to a menu button's own routine just before its menu shows.
enum { EVENT_MENU_OPENING = 30 };
// Delivered to a panel's change watcher (not to the control's routine) at each keystroke that
// changes a numeric field's text before the field takes it (see GetCtrlTypedVal).
enum { EVENT_TEXT_TYPED = 31 };

// Control attributes.
enum {
    ATTR_DIMMED = 500,       // int: 1 dims, 0 makes usable
    ATTR_VISIBLE = 530,      // int: 1 shown, 0 hidden
    ATTR_CTRL_MODE = 620,    // int: VAL_INDICATOR (read-only) or VAL_HOT (editable)
    ATTR_MIN_VALUE = 700,    // double: least value a numeric field accepts (a value the program
                             // sets is bounded by the range; one a user types is kept as typed)
    ATTR_MAX_VALUE = 701,    // double: largest value a numeric field accepts
    ATTR_INCR_VALUE = 702,   // double: the step by which the arrow keys move a numeric field
    ATTR_STEPS_ONLY = 703,   // int: 1 makes a numeric field hold whole steps only: typed text
                             // is taken as the nearest whole step, shown so at once
    ATTR_TOOLTIP_TEXT = 710, // text
    ATTR_TOOLTIP_FILE_TEXT = 711,  // text, read only: the tooltip the panel file gives the control
    ATTR_TOOLTIP_NOTE = 712, // text: shown below the tooltip text (empty: none)
    ATTR_UNIT = 714,         // text: the unit a numeric field's value is in ("MHz"), named with its range
    ATTR_TEXT_BOLD = 720,    // int: 1 shows the control's text bold, 0 in its usual weight
    ATTR_SHOWS_NO_VALUE = 731, // int: 1 makes a numeric field show no number (its value stays for the
                               // program to read); setting a value shows it again
    ATTR_OUT_OF_RANGE = 730, // int, read only: 1 while a numeric field holds a typed value outside
                             // its range (kept as typed, shown as invalid, its range in the tooltip)
};
enum { VAL_INDICATOR = 0, VAL_HOT = 1 };

// Panel attributes.
enum { ATTR_TITLE = 800 };

// File dialog button labels.
enum { VAL_SAVE_BUTTON = 1, VAL_SELECT_BUTTON = 2, VAL_LOAD_BUTTON = 3 };
// FileSelectPopup results.
enum { VAL_NO_FILE_SELECTED = 0, VAL_EXISTING_FILE_SELECTED = 1, VAL_NEW_FILE_SELECTED = 2 };

// CVI_OpenFile arguments.
enum { VAL_READ_WRITE = 0, VAL_READ_ONLY = 1, VAL_WRITE_ONLY = 2 };
enum { VAL_TRUNCATE = 0, VAL_APPEND = 1, VAL_OPEN_AS_IS = 2 };
enum { VAL_BINARY = 0, VAL_ASCII = 1 };

// Error codes.
enum {
    UIE_ERROR = -1,
    UIE_NO_SUCH_PANEL = -2,
    UIE_NO_SUCH_CONTROL = -3,
    UIE_WRONG_KIND = -4,
    UIE_OUT_OF_RANGE = -5,
    UIE_UNMAPPABLE_TEXT = -6,  // a text box line holds a character with no byte in the box's code page
    UIE_PANEL_FILE = -7,       // the panel file is missing or damaged
    UIE_PATH_TOO_LONG = -8,    // the chosen path does not fit the caller's path buffer
};

using CtrlCallbackPtr = int (*)(int panel, int control, int event, void* callbackData,
                                int eventData1, int eventData2);

// The program's routines that a panel file may name in a control's "callback" property.
struct CallbackEntry {
    const char* name;
    CtrlCallbackPtr fn;
};
// Installs the table LoadPanel binds callback names against (the program's own table by default).
void SetCallbackTable(const CallbackEntry* table, size_t count);

// The controls each panel resource must carry for the code that uses it.
struct RequiredControl {
    int id;
    const char* kind;  // "text" (a text field or a caption), "int" (an integer field), "hex16" (an
                       // integer field that holds every 16-bit word), "double", "textbox", "onoff",
                       // "ring", "list", "canvas", "command", "menu" (a menu button, or a menu of
                       // the menu bar), "status" (the status bar: SetCtrlVal sets its message)
};
void SetRequiredControls(int resourceId, const std::vector<RequiredControl>& controls);

// Why the last LoadPanel failed, in one line (empty after a success).
const std::string& LastPanelError();

// Windows.
int LoadPanel(int parent, const char* file, int resourceId);
// Loads the panels with these (distinct) resource numbers from one build of the file, as
// hidden windows: handles gets their handles in the same order. Returns 0, or the negative
// code of the first failure with none of them loaded; *failed (when given) is then the
// index of the panel it concerns (0 when the file as a whole is at fault).
int LoadPanels(int parent, const char* file, const std::vector<int>& resourceIds, std::vector<int>* handles,
               size_t* failed = nullptr);
// Reads and checks the panel file on a thread of its own, so that the next LoadPanel(s) of the
// same file (by the same name) takes those bytes and that verdict instead of reading and checking
// the file itself: for a start-up, which makes the application object meanwhile. Needs no
// application object.
void PrepareLoadPanels(const char* file);
// Waits for what PrepareLoadPanels started and forgets it (no window is to be loaded).
void DropPreparedPanels();
// Shows the panel's window and makes it active, with a control focused (the one focused
// last, else the first usable one in the tab order).
int DisplayPanel(int panel);
int HidePanel(int panel);
int DiscardPanel(int panel);
int SetPanelAttribute(int panel, int attribute, const char* text);

// Event loop.
int RunUserInterface();
int QuitUserInterface(int code);
int ProcessSystemEvents();

// Controls. Numeric fields take and give double, int or unsigned 16-bit; text fields text.
// Setting a value never delivers an event to the control's callback.
int SetCtrlVal(int panel, int control, double value);
int SetCtrlVal(int panel, int control, int value);
int SetCtrlVal(int panel, int control, unsigned int value);
int SetCtrlVal(int panel, int control, const char* text);
int SetCtrlVal(int panel, int control, const std::string& text);
int GetCtrlVal(int panel, int control, double* value);
int GetCtrlVal(int panel, int control, int* value);
int GetCtrlVal(int panel, int control, unsigned short* value);
int GetCtrlVal(int panel, int control, std::string* text);
// A numeric field's value as its text gives it while the user types, before Enter, Tab or
// leaving the field takes the text (GetCtrlVal gives the value taken); the value taken while
// the text gives none. Other controls: their value, as GetCtrlVal.
int GetCtrlTypedVal(int panel, int control, double* value);
// Puts a numeric field back to a value as a user typed it: kept as it is outside the field's
// range (shown as out of range, see ATTR_OUT_OF_RANGE), where SetCtrlVal would bound it. Other
// controls: as SetCtrlVal. Delivers no event.
int SetCtrlTypedVal(int panel, int control, double value);
int SetCtrlAttribute(int panel, int control, int attribute, int value);
int SetCtrlAttribute(int panel, int control, int attribute, double value);
int SetCtrlAttribute(int panel, int control, int attribute, const char* text);
int GetCtrlAttribute(int panel, int control, int attribute, int* value);
int GetCtrlAttribute(int panel, int control, int attribute, double* value);
int GetCtrlAttribute(int panel, int control, int attribute, std::string* text);
int SetActiveCtrl(int panel, int control);

// Menu buttons: a button whose click shows a menu of further commands. The button's own
// routine gets EVENT_MENU_OPENING just before the menu shows, so the program can set its
// entries anew; choosing an entry calls the entry's routine with EVENT_COMMIT, the menu
// button as the control and the entry's value in eventData1.
int ClearMenuEntries(int panel, int control);
// A routine called with EVENT_VAL_CHANGED after every value change a user makes in any
// control of the panel (after the control's own routine), eventData1 being VAL_BY_STEP when a
// numeric field moved by a step (an arrow or Page key, the wheel, the field's arrows) and 0
// otherwise; with EVENT_TEXT_TYPED while the user types into a numeric field; with
// EVENT_LOST_FOCUS when a control of the panel loses the focus; and with EVENT_COMMIT just
// before any command a user starts, in any window (panel and control are the command's).
// nullptr removes it.
enum { VAL_BY_STEP = 1 };
int InstallPanelChangeWatcher(int panel, CtrlCallbackPtr fn);
int AddMenuEntry(int panel, int control, const char* label, CtrlCallbackPtr fn, int value);

// Text boxes. Lines pass as bytes: each byte 0x01..0xFF is shown as its character in
// the box's code page (437 unless set; see font::TextChar), so every line maps back to
// exactly its bytes.
int ResetTextBox(int panel, int control, const char* text);
int InsertTextBoxLine(int panel, int control, int index, const std::string& bytes);
int GetNumTextBoxLines(int panel, int control, int* count);
// The line without its break, as bytes. UIE_UNMAPPABLE_TEXT when it holds a character
// that has no byte in the box's code page (bytes then holds the mappable part).
int GetTextBoxLine(int panel, int control, int index, std::string* bytes);
// The code page a box shows its bytes in. Changing it changes no byte: the box shows the
// same bytes in the new code page (a character no byte stands for stays as it is).
// UIE_OUT_OF_RANGE for a code page the program carries no table for.
int SetTextBoxCodePage(int panel, int control, int codePage);
int GetTextBoxCodePage(int panel, int control, int* codePage);

// Lists (and rings): text label, int value; the first item appended becomes the current one.
// GetCtrlVal(int*) gives the current item's value.
int ClearListCtrl(int panel, int control);
int InsertListItem(int panel, int control, int index, const char* label, int value);

// Canvas: drawing goes into an off-screen image; the widget is repainted once when the
// outermost batch ends.
struct Rect { int top, left, height, width; };
Rect MakeRect(int top, int left, int height, int width);
extern const Rect VAL_ENTIRE_OBJECT;
int CanvasStartBatchDraw(int panel, int control);
int CanvasEndBatchDraw(int panel, int control);
int CanvasClear(int panel, int control, Rect rect);
// Draws rows of up to 8 points each, in order: bit 7 of a row's bits at x, bit 0 at x + 7
// (one row per glyph row), in the canvas's pen colour; points outside the canvas are left
// out. The canvas is looked up once for all of them.
struct BitRow { int x, y; uint8_t bits; };
int CanvasDrawBitRows(int panel, int control, const BitRow* rows, size_t count);

// Popups, all modal, through the installed dialog provider (see dialogs.h).
enum { VAL_TIMED_OUT = -2 };  // CountdownPopup: nobody answered in time
int MessagePopup(const char* title, const char* message);
// A read-only text in a window of its own, which the user can select and copy.
int TextPopup(const char* title, const std::string& text);
int ConfirmPopup(const char* title, const char* message);
// A window of rich text (HTML) beside the panels, not modal: shown, raised and given the text
// anew when it is up already. Escape closes it.
int HelpWindow(const char* title, const std::string& html);
// A question with buttons of its own ("&Save", "&Discard", "Cancel"; the first the default,
// the last what Escape chooses): the index of the button chosen, -1 when closed without one.
int ChoicePopup(const char* title, const char* message, const std::vector<std::string>& buttons);
// A yes-or-no question that counts down under the question (countdown holds %d for the
// seconds left) and answers itself when the seconds run out. 1 yes, 0 no, VAL_TIMED_OUT.
int CountdownPopup(const char* title, const char* question, const char* countdown, const char* yesLabel,
                   const char* noLabel, int seconds);
// pathOut receives the chosen path (at most pathSize - 1 bytes, zero-terminated);
// UIE_PATH_TOO_LONG when the chosen path is longer.
int FileSelectPopup(const char* directory, const char* fileSpec, const char* typeList,
                    const char* title, int buttonLabel, int restrictDirectory,
                    int restrictExtension, int allowCancel, int allowMakeDirectory,
                    char* pathOut, size_t pathSize = 512);
// The same with further choices of file types after the type list (see dialogs.h).
namespace tarnell::rte { struct FileFilter; }
int FileSelectPopupFilters(const char* directory, const char* fileSpec, const char* typeList,
                           const std::vector<tarnell::rte::FileFilter>& moreFilters, const char* title,
                           int buttonLabel, int restrictDirectory, int restrictExtension, int allowCancel,
                           int allowMakeDirectory, char* pathOut, size_t pathSize = 512);

// Files, for reading only (VAL_READ_ONLY): a file opened must be a regular file (a folder,
// FIFO or device cannot be opened). The program replaces a file it writes as a whole,
// through SafeFileWriter (base/safe_file.h).
int CVI_OpenFile(const char* path, int access, int action, int type);
// Why the last CVI_OpenFile gave no handle ("PATH: reason"); empty after one that opened.
std::string CVI_OpenFileError();
int CVI_ReadFile(int handle, void* buffer, int count);
int CVI_CloseFile(int handle);
