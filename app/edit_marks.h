// Unsaved edits in the main window: a field whose value differs from what the image
// last opened, read or saved holds is shown bold (readable in any palette), and the
// window title starts with "*" while any edit is pending: a field, an info box, or a
// font replaced in the image. The marks follow a numeric field's text at each keystroke;
// the edit history takes the value once the field takes it (Enter, Tab, leaving the field,
// or any command), so a value typed is one edit however many keys it took.
#pragma once

namespace tarnell::app {

// What the window and the image hold now become the image's own values: every mark
// goes and the title loses its "*". Run after each open, re-read and save.
void TakeEditBaseline();

// Marks the fields that differ from the baseline and sets the title's "*". Runs after
// every value change a user makes in the main window, and after the commands that
// change fields or the image without one (group sync, font replacement).
void RefreshEditMarks();

// An edit is pending (what the title's "*" shows).
bool EditsPending();

// The edit history since the last open, read or save (TakeEditBaseline starts it anew): each
// value change a user makes (steps on in one field, by the arrow or Page keys or the wheel, are
// one edit until another field changes, a command starts or the field loses the focus), each
// box edit (typing on in one box is one edit), each group sync and font replacement. Undo and redo put the fields, the boxes and the image's bytes back;
// they never touch the card. Each is false when there is nothing to undo or redo.
bool CanUndo();
bool CanRedo();
bool UndoLastEdit();
bool RedoLastEdit();
// Puts back what the image held when it was last opened, read or saved, as one more edit
// (which Undo takes back). False when nothing differs.
bool RevertToBaseline();

}  // namespace tarnell::app
