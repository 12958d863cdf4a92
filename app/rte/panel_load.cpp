// Loading panels from the panel file: the form built from checked XML, each panel's controls
// checked against what the program needs of them and bound to their routines.
#include <QApplication>
#include <QBuffer>
#include <QScrollArea>
#include <QLineEdit>
#include <QSpinBox>
#include <QThread>
#include <QUiLoader>

#include <algorithm>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "app/rte/canvas_widget.h"
#include "app/rte/control_kind.h"
#include "app/rte/focus_ring.h"
#include "app/rte/look.h"
#include "app/rte/menu_bar.h"
#include "app/rte/panel_check.h"
#include "app/rte/panel_events.h"
#include "app/rte/panel_registry.h"
#include "app/rte/rte.h"
#include "app/rte/spin_boxes.h"
#include "app/rte/text_boxes.h"

using namespace tarnell::rte;

namespace {

// A panel file's bytes and whether they passed the checks (why when not).
struct CheckedPanelFile {
    QByteArray bytes;
    bool passed = false;
    std::string why;
};

CheckedPanelFile ReadAndCheck(const std::string& file) {
    CheckedPanelFile c;
    c.bytes = ReadPanelFile(file.c_str(), &c.why);
    if (!c.bytes.isEmpty()) c.passed = PrecheckXml(c.bytes, &c.why);
    return c;
}

// The file PrepareLoadPanels was given, with the read and check it started.
std::mutex g_preparedLock;
std::string g_preparedFile;
std::future<CheckedPanelFile> g_prepared;

// From PrepareLoadPanels when it was given this file (once), else read and checked now. The
// thread it started is done with either way.
CheckedPanelFile TakeCheckedPanelFile(const std::string& file) {
    std::future<CheckedPanelFile> prepared;
    std::string preparedFile;
    {
        std::lock_guard<std::mutex> hold(g_preparedLock);
        prepared = std::move(g_prepared);
        preparedFile = g_preparedFile;
    }
    if (prepared.valid()) {
        CheckedPanelFile c = prepared.get();
        if (preparedFile == file) return c;
    }
    return ReadAndCheck(file);
}

const CallbackEntry* g_table = nullptr;
size_t g_tableSize = 0;
std::map<int, std::vector<RequiredControl>> g_required;
std::string g_lastError;

// A scroll area that asks for the whole size of its contents (QScrollArea asks for at most
// 36 x 24 lines of text), so that a window fitted to its screen is only as small as the screen
// makes it, and scrolls only then.
// The control that takes the focus is scrolled wholly into view, with its focus ring.
class ContentsScrollArea : public QScrollArea {
public:
    explicit ContentsScrollArea(QWidget* parent) : QScrollArea(parent) {
        setFocusPolicy(Qt::NoFocus);  // no stop of its own between the controls on Tab
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (!now || !widget() || !widget()->isAncestorOf(now)) return;
            const QRect r(now->mapTo(widget(), QPoint(0, 0)), now->size());
            const int m = kFocusRingOutside + kFocusRingWidth;
            ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + m, r.height() / 2 + m);
        });
    }
    // The contents are no item of a layout of this area: a change of their size reaches the
    // window's layout only through the area.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == widget() && e->type() == QEvent::LayoutRequest) updateGeometry();
        return QScrollArea::eventFilter(o, e);
    }
    // Contents whose height depends on their width (a label that wraps its text) ask for the
    // height they take at the width they have once shown, at the width they ask for before.
    QSize sizeHint() const override {
        const int f = 2 * frameWidth();
        QSize s(f, f);
        if (QWidget* c = widget()) {
            QSize need = c->sizeHint().expandedTo(c->minimumSizeHint());
            if (c->hasHeightForWidth()) {
                const int width = c->isVisible() ? c->width() : need.width();
                need.setHeight(std::max(need.height(), c->heightForWidth(width)));
            }
            s += need;
        }
        return s;
    }
};

// Builds a form that PrecheckXml accepted, so of the known classes only.
class PanelLoader : public QUiLoader {
public:
    std::string error;

    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override {
        QWidget* w = nullptr;
        if (className == "QSpinBox") w = new HexSpinBox(parent);
        else if (className == "QDoubleSpinBox") w = new StepSpinBox(parent);
        else if (className == "QPlainTextEdit") w = new CodePageTextEdit(parent);
        else if (className == "TarnellCanvas") w = new CanvasWidget(parent);
        else if (className == "QScrollArea") w = new ContentsScrollArea(parent);
        if (w) {
            w->setObjectName(name);
            return w;
        }
        w = QUiLoader::createWidget(className, parent, name);
        if (!w) {
            if (error.empty()) error = "cannot create widget class " + className.toStdString();
            return new QWidget(parent);
        }
        return w;
    }

    QLayout* createLayout(const QString& className, QObject* parent, const QString& name) override {
        QLayout* l = QUiLoader::createLayout(className, parent, name);
        if (!l) {
            if (error.empty()) error = "cannot create layout class " + className.toStdString();
            return QUiLoader::createLayout("QVBoxLayout", parent, name);
        }
        return l;
    }
};

CtrlCallbackPtr LookUp(const QString& name) {
    const std::string n = name.toStdString();
    for (size_t i = 0; i < g_tableSize; ++i)
        if (n == g_table[i].name) return g_table[i].fn;
    return nullptr;
}

// Whether a widget is a control of the kind the program names (see RequiredControl).
bool KindMatches(QWidget* w, const std::string& kind) {
    const ControlKind k = KindOf(w);
    if (kind == "status") return k == ControlKind::Status;
    if (kind == "text") return k == ControlKind::Line || k == ControlKind::Label;
    if (kind == "int") return k == ControlKind::Integer || (k == ControlKind::Line && w->property("valueFormat").isValid());
    if (kind == "hex16") {
        if (k != ControlKind::Integer) return false;
        auto* s = static_cast<QSpinBox*>(w);
        return s->minimum() <= 0 && s->maximum() >= 0xFFFF;
    }
    static const std::map<std::string, ControlKind> kOne = {
        {"double", ControlKind::Double}, {"textbox", ControlKind::TextBox}, {"onoff", ControlKind::OnOff},
        {"ring", ControlKind::Ring},     {"list", ControlKind::List},       {"canvas", ControlKind::Canvas},
        {"command", ControlKind::Command}, {"menu", ControlKind::Menu}};
    const auto it = kOne.find(kind);
    return it != kOne.end() && it->second == k;
}

// The controls of one panel of the form with their callbacks, checked against the controls
// its resource must carry. False (and why) when the panel is damaged.
bool CollectControls(const std::string& file, QWidget* panelWidget, int resourceId, PanelEntry* entry,
                     std::string* why) {
    entry->resourceId = resourceId;
    for (QWidget* w : panelWidget->findChildren<QWidget*>()) {
        QVariant id = w->property("ctrlId");
        QVariant cb = w->property("callback");
        if (!id.isValid()) {
            if (!cb.isValid()) continue;
            *why = file + ": control '" + w->objectName().toStdString() + "' names a callback but has no control id";
            return false;
        }
        if (id.typeId() != QMetaType::Int) {
            *why = file + ": control '" + w->objectName().toStdString() + "' has a control id that is not a number";
            return false;
        }
        const int ctrl = id.toInt();
        if (entry->controls.count(ctrl)) {
            *why = file + ": control id " + std::to_string(ctrl) + " used twice in panel " + std::to_string(resourceId);
            return false;
        }
        ControlEntry c;
        c.widget = w;
        if (cb.isValid()) {
            const QString name = cb.toString();
            c.callback = LookUp(name);
            if (cb.typeId() != QMetaType::QString || !c.callback) {
                *why = file + ": control id " + std::to_string(ctrl) + " names unknown callback '" +
                       name.toStdString() + "'";
                return false;
            }
        }
        entry->controls[ctrl] = c;
    }
    for (const RequiredControl& r : g_required[resourceId]) {
        auto it = entry->controls.find(r.id);
        if (it == entry->controls.end()) {
            *why = file + ": panel " + std::to_string(resourceId) + " lacks control id " + std::to_string(r.id);
            return false;
        }
        if (!KindMatches(it->second.widget, r.kind)) {
            *why = file + ": control id " + std::to_string(r.id) + " of panel " + std::to_string(resourceId) +
                   " is not a " + r.kind + " control";
            return false;
        }
    }
    return true;
}

// The panel with this resource number among root and its children, or nullptr.
QWidget* FindPanelIn(QWidget* root, int resourceId) {
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.prepend(root);
    for (QWidget* w : all) {
        QVariant v = w->property("panelResource");
        if (v.isValid() && v.typeId() == QMetaType::Int && v.toInt() == resourceId) return w;
    }
    return nullptr;
}

}  // namespace

void SetCallbackTable(const CallbackEntry* table, size_t count) {
    g_table = table;
    g_tableSize = count;
}

void SetRequiredControls(int resourceId, const std::vector<RequiredControl>& controls) {
    g_required[resourceId] = controls;
}

const std::string& LastPanelError() { return g_lastError; }

void DropPreparedPanels() {
    std::future<CheckedPanelFile> prepared;
    {
        std::lock_guard<std::mutex> hold(g_preparedLock);
        prepared = std::move(g_prepared);
    }
    if (prepared.valid()) prepared.wait();
}

void PrepareLoadPanels(const char* file) {
    // Qt takes the first thread that asks for its thread data as its main thread. The read on
    // the thread below makes no Qt object (ReadPanelFile reads with the system's calls), and the
    // calling thread asks here first: so it stays the main one. Otherwise the application object
    // made after is on "another" thread, and under a real display its window never paints nor
    // takes a key.
    (void)QThread::currentThread();
    std::lock_guard<std::mutex> hold(g_preparedLock);
    g_preparedFile = file ? file : "";
    g_prepared = std::async(std::launch::async, ReadAndCheck, g_preparedFile);
}

int LoadPanels(int parent, const char* file, const std::vector<int>& resourceIds, std::vector<int>* handles,
               size_t* failed) {
    g_lastError.clear();
    handles->clear();
    size_t at = 0;
    auto fail = [&](const std::string& why) {
        if (failed) *failed = at;
        g_lastError = why;
        return UIE_PANEL_FILE;
    };
    if (!qApp) return fail("no application object");
    if (parent != 0) return fail("only top-level panels are supported");
    std::string why;
    const CheckedPanelFile checked = TakeCheckedPanelFile(file);
    const QByteArray& bytes = checked.bytes;
    if (bytes.isEmpty()) return fail(checked.why);
    if (!checked.passed) return fail(std::string(file) + ": " + checked.why);

    // A panel file may use only the known classes, all of which the loader makes without
    // plugins: the loader is built with no library path, so that it does not load the
    // designer plugins found there (one pulls in Qt Quick and its libraries).
    const QStringList libraryPaths = QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths({});
    PanelLoader loader;
    QCoreApplication::setLibraryPaths(libraryPaths);
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    std::unique_ptr<QWidget> root(loader.load(&buffer));
    if (!loader.error.empty()) return fail(std::string(file) + ": " + loader.error);
    if (!root) return fail(std::string(file) + ": " + loader.errorString().toStdString());

    // Each panel is the widget whose panelResource property is its resource number; all are
    // checked before any becomes a window.
    std::vector<std::pair<QWidget*, PanelEntry>> panels;
    for (at = 0; at < resourceIds.size(); ++at) {
        const int id = resourceIds[at];
        QWidget* w = FindPanelIn(root.get(), id);
        if (!w) return fail(std::string(file) + ": no panel with resource number " + std::to_string(id));
        PanelEntry entry;
        if (!CollectControls(file, w, id, &entry, &why) || !CollectMenuItems(file, w, &entry, LookUp, &why))
            return fail(why);
        panels.emplace_back(w, std::move(entry));
    }

    // Each panel becomes a hidden top-level window at the size its layout asks for; the
    // rest of the form goes.
    for (auto& [w, entry] : panels) {
        w->setParent(nullptr, Qt::Window);
        w->hide();
        const QVariant title = w->property("panelTitle");
        if (title.isValid()) w->setWindowTitle(title.toString());
        ApplyLook(w);
        w->adjustSize();
        if (w == root.get()) (void)root.release();
        entry.window = w;
        const int handle = AddPanel(std::move(entry));
        for (auto& [ctrl, c] : FindPanel(handle)->controls) Bind(handle, ctrl, c.widget);
        BindMenuBar(handle);
        handles->push_back(handle);
    }
    ShowFocusRing();
    return 0;
}

int LoadPanel(int parent, const char* file, int resourceId) {
    std::vector<int> handles;
    const int status = LoadPanels(parent, file, {resourceId}, &handles);
    return status < 0 ? status : handles.front();
}
