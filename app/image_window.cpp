#include "app/image_window.h"

#include "app/controls.h"
#include "app/globals.h"
#include "app/rte/rte.h"
#include "image/cp437.h"

namespace tarnell::app {

void ShowDecoded(const Decoded& d) {
    const Identification& id = d.ident;
    if (!id.fields_shown) return;
    const IdentFields& f = id.fields;
    SetCtrlVal(mp, MAIN_ID1, static_cast<int>(f.id1));
    SetCtrlVal(mp, MAIN_ID2, static_cast<int>(f.id2));
    SetCtrlVal(mp, MAIN_DEVICE_ID, static_cast<int>(f.device_id));
    SetCtrlVal(mp, MAIN_DATE, Cp437ToUtf8(f.date));
    SetCtrlVal(mp, MAIN_VERSION, f.version);
    if (!id.ident_shown) return;
    SetCtrlVal(mp, MAIN_IDENT, Cp437ToUtf8(f.ident));
}

int GetBIOSinfo() {
    Decoded d;
    const int r = DecodeImage(image, d);
    ShowDecoded(d);
    LastDecodeResult = r;
    return r;
}

void DimImageCommands(int dimmed) {
    for (int id : ImageCommands) SetCtrlAttribute(mp, id, ATTR_DIMMED, dimmed);
}

}  // namespace tarnell::app
