// Writing the image's own text-mode fonts out as files other programs read: a code page file
// (.cpi), a console font (.psf) or a picture of all three fonts (.png). tarnell-cli's
// export-fonts and the window's Fonts > Export fonts… both write through here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/image.h"
#include "ops/outcome.h"

namespace tarnell::ops {

enum class ExportFormat { Cpi, Psf, Png, None };

// The format a file name asks for by its ending (.cpi, .psf, .png in any case), or None.
ExportFormat ExportFormatOf(const std::string& path);

struct FontExport {
    enum class Problem { None, NoFontBlock, CodePage, Write };
    Outcome outcome = Outcome::Refused;
    Problem problem = Problem::None;
    std::string why;      // what went wrong, in one line (the path first where it concerns a file)
    std::string what;     // after a success: what the bytes hold ("code page 437 with ...")
    std::string message;  // after a write: "OUT: " and what
    std::vector<uint8_t> bytes;
    bool done() const { return outcome == Outcome::Done; }
};

// The file's bytes in the given format (not None), for the caller to write.
FontExport ExportFontBytes(const Image& img, ExportFormat format, int codePage, int height);

// Writes the fonts of a decoded image to out, in the format its name asks for: a CPI file
// with one entry of number codePage; a PSF2 font of height rows (8, 14 or 16) whose Unicode
// table is codePage's (one font::ConsoleCodePages names); a PNG sheet of the 8-, 14- and
// 16-row fonts side by side. The file is replaced as a whole or left as it was.
FontExport ExportImageFonts(const Image& img, const std::string& out, int codePage, int height);

}  // namespace tarnell::ops
