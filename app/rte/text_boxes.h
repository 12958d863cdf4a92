// Internal to the engine binding: what the value operations need of a text box.
#pragma once

#include <QPlainTextEdit>
#include <QString>

class QMimeData;

namespace tarnell::rte {

// A text box of a panel. Copying (Ctrl+C, Ctrl+X, the context menu, a drag) puts the
// characters the selection shows on the clipboard as they are (a no-break space stays one),
// and its bytes in the box's code page under kBoxBytesMime; a paste of that type gives the
// same bytes in any box, whatever its code page shows them as.
//
// A box whose panel gives it the property kVisibleLines (a number of lines) is as tall as that
// many lines of its own font, at the size the desktop gives the font, and no shorter.
class CodePageTextEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // The height that shows `lines` whole lines of the box's font.
    int heightForLines(int lines) const;

    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};

inline constexpr const char* kVisibleLines = "visibleLines";

// The bytes of a box's selection: each character as a 32-bit little-endian number, its code
// 1..255 in the box's code page, 0 for a line break, minus the code point for a character no
// byte stands for.
inline constexpr const char* kBoxBytesMime = "application/x-tarnell-sign-on-bytes";

// The box's text with a line break between lines, every other character as it stands.
// (QPlainTextEdit::toPlainText turns a no-break space into a space.)
QString BoxText(const QPlainTextEdit* t);

// Replaces the box's text; the lines it was filled with are no longer its record.
void SetBoxText(QPlainTextEdit* t, const QString& text);

}  // namespace tarnell::rte
