// Unsaved edits in the main window: a field whose value differs from what the image
// last opened, read or saved holds is shown bold (readable in any palette), and the
// window title starts with "*" while any edit is pending: a field, an info box, or a
// font replaced in the image.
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

}  // namespace tarnell::app
