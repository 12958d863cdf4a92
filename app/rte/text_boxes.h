// Internal to the engine binding: what the value operations need of a text box.
#pragma once

#include <QPlainTextEdit>
#include <QString>

namespace tarnell::rte {

// The box's text with a line break between lines, every other character as it stands.
// (QPlainTextEdit::toPlainText turns a no-break space into a space.)
QString BoxText(const QPlainTextEdit* t);

// Replaces the box's text; the lines it was filled with are no longer its record.
void SetBoxText(QPlainTextEdit* t, const QString& text);

}  // namespace tarnell::rte
