// Lists and rings: items with a text label and an int value.
#include <QComboBox>
#include <QListWidget>

#include "app/rte/control_kind.h"
#include "app/rte/panel_registry.h"
#include "app/rte/rte.h"

using namespace tarnell::rte;

// On null, *err holds the code to return: UIE_WRONG_KIND for a control that exists but is no list.
static QListWidget* List(int panel, int control, int* err) {
    QWidget* w = ControlOf(panel, control, err);
    if (!w) return nullptr;
    if (KindOf(w) == ControlKind::List) return static_cast<QListWidget*>(w);
    *err = UIE_WRONG_KIND;
    return nullptr;
}

// A ring's items: its label and its value (GetCtrlVal gives the current item's value).
static QComboBox* Ring(int panel, int control) {
    // The error is dropped on purpose: null only means "not a ring", and the callers then go to
    // List, which looks the control up again and supplies the code.
    int err = 0;
    QWidget* w = ControlOf(panel, control, &err);
    return KindOf(w) == ControlKind::Ring ? static_cast<QComboBox*>(w) : nullptr;
}

int ClearListCtrl(int panel, int control) {
    if (QComboBox* r = Ring(panel, control)) {
        QuietScope quiet;
        r->clear();
        return 0;
    }
    int err = 0;
    QListWidget* l = List(panel, control, &err);
    if (!l) return err;
    QuietScope quiet;
    l->clear();
    return 0;
}

int InsertListItem(int panel, int control, int index, const char* label, int value) {
    if (QComboBox* r = Ring(panel, control)) {
        QuietScope quiet;
        const QString text = QString::fromUtf8(label ? label : "");
        // Any index outside the present items appends. With 3 items, index 2 inserts before the
        // last, while 3 or -1 adds at the end.
        if (index < 0 || index >= r->count()) r->addItem(text, value);
        else r->insertItem(index, text, value);
        return 0;
    }
    int err = 0;
    QListWidget* l = List(panel, control, &err);
    if (!l) return err;
    QuietScope quiet;
    auto* item = new QListWidgetItem(QString::fromUtf8(label ? label : ""));
    // The same role QComboBox::addItem stores its value under, so lists and rings keep values
    // alike.
    item->setData(Qt::UserRole, value);
    if (index < 0 || index >= l->count()) l->addItem(item);
    else l->insertItem(index, item);
    // A QListWidget does not make its first item current by itself. This also holds for the first
    // insert after a clear.
    if (l->count() == 1) l->setCurrentRow(0);
    return 0;
}
