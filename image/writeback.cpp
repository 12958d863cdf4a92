#include "image/writeback.h"

namespace tarnell {

Edits EditsFromDecoded(const Decoded& d) {
    Edits e;
    const IdentFields& f = d.ident.fields;
    e.tables.id1 = f.id1;
    e.tables.id2 = f.id2;
    e.tables.device_id = f.device_id;
    for (int g = 0; g < kGroups; ++g) {
        const GroupFields& gf = d.tables.groups[g];
        GroupValues& v = e.tables.groups[g];
        v.core_mhz = gf.core.set ? gf.core.mhz : 0;
        v.mem_mhz = gf.mem.set ? gf.mem.mhz : 0;
        v.mem_type = gf.type.set ? gf.type.value : 0;
    }
    e.tables.image_flag = d.tables.image_flag;
    e.tables.selector_visible = d.tables.selector_visible;
    e.tables.selector = d.tables.selector;
    e.info1 = {d.info.editable1, false, ToBoxLines(d.info.lines1)};
    e.info2 = {d.info.editable2, false, ToBoxLines(d.info.lines2)};
    return e;
}

WriteBackResult ApplyEdits(Image& img, const Edits& e) {
    WriteBackResult r;
    if (img.GeForce == 0) {
        r.status = WriteBackResult::NotDecoded;
        return r;
    }
    // Every place is found before the first write: a group record may lie on a word that
    // locates area 1 or the device id, and its new value must not move a later write.
    const InfoPlace info = InfoPlaceOf(img);
    WriteTables(img, e.tables, DeviceIdPlace(img));
    r.info = WriteInfo(img, e.info1, e.info2, info);
    if (!r.info.ok) {
        r.status = WriteBackResult::InfoStopped;
        return r;
    }
    CalcCheckSumm(img);
    return r;
}

}  // namespace tarnell
