// Fonts > Export fonts…: the image's own text-mode fonts written to a CPI, PSF or PNG file,
// as tarnell-cli export-fonts writes them (through the same ops::ExportImageFonts).
#include <string>
#include <vector>

#include "app/callbacks.h"
#include "app/font_cmds.h"
#include "app/globals.h"
#include "app/image_cmds.h"
#include "app/recent_folder.h"
#include "app/rte/dialogs.h"
#include "app/rte/rte.h"
#include "app/sign_on_text.h"
#include "app/status_bar.h"
#include "ops/font_export.h"

namespace tarnell::app {

// The code page the sign-on text is shown in names the CPI entry and gives the PSF font's
// Unicode table; a PSF font gets the 16-row font (tarnell-cli's --height gives the others).
TARNELL_CALLBACK(ExportFontsCmd) {
    if (event != EVENT_COMMIT) return 0;
    if (LastDecodeResult != 0 || GeForce == 0) {
        MessagePopup("ERROR!", "No supported BIOS image is loaded: open one before exporting its fonts!");
        return 0;
    }
    const std::vector<rte::FileFilter> more = {{"Console font, 16 rows (*.psf)", "*.psf", ""},
                                               {"Picture of the three fonts (*.png)", "*.png", ""}};
    char path[kPathBufferSize] = "";
    const std::string start = LastImageFolder();
    const int chosen = FileSelectPopupFilters(start.c_str(), "fonts.cpi", "*.cpi", more, "Export fonts",
                                              VAL_SAVE_BUTTON, 0, 0, 1, 1, path, sizeof path);
    if (chosen == UIE_PATH_TOO_LONG) PathTooLong(0);
    if (chosen <= 0) return 0;
    const ops::FontExport r = ops::ExportImageFonts(image, path, TextCodePage(), 16);
    if (!r.done()) {
        MessagePopup("ERROR", ("The fonts were not exported: " + r.why).c_str());
        return 0;
    }
    ShowStatus("Fonts exported: " + r.message);
    return 0;
}

}  // namespace tarnell::app
