// Panels: loading from the panel file, validation, callback binding, the event loop.
#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStackedLayout>
#include <QToolButton>
#include <QUiLoader>
#include <QXmlStreamReader>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "app/rte/canvas_widget.h"
#include "app/rte/panel_registry.h"
#include "app/rte/rte.h"

namespace tarnell::rte {

namespace {

std::vector<PanelEntry> g_panels;  // handle = index
const CallbackEntry* g_table = nullptr;
size_t g_tableSize = 0;
std::map<int, std::vector<RequiredControl>> g_required;
std::string g_lastError;
int g_quiet = 0;

// The widget and layout classes a panel file may use. Anything else makes the file damaged.
const std::set<QString>& KnownWidgets() {
    static const std::set<QString> s = {
        "QWidget",     "QFrame",       "QGroupBox",      "QLabel",        "QLineEdit",
        "QSpinBox",    "QDoubleSpinBox", "QPlainTextEdit", "QCheckBox",   "QComboBox",
        "QListWidget", "QPushButton",  "QToolButton",    "QRadioButton",  "QScrollArea",
        "QSplitter",   "QTabWidget",   "QMainWindow",    "QDialog",       "Line",
        "TarnellCanvas"};
    return s;
}
const std::set<QString>& KnownLayouts() {
    static const std::set<QString> s = {"QVBoxLayout", "QHBoxLayout", "QGridLayout", "QFormLayout",
                                        "QStackedLayout"};
    return s;
}

// Hexadecimal fields show every digit of their 16-bit word, in capitals.
class HexSpinBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    QString textFromValue(int v) const override {
        if (displayIntegerBase() != 16) return QSpinBox::textFromValue(v);
        return QString("%1").arg(v, maximum() > 0xFFFF ? 8 : 4, 16, QChar('0')).toUpper();
    }
};

// Numeric fields may hold whole steps only (ATTR_STEPS_ONLY): typed text is then taken as
// the nearest whole step, ties away from zero, counted in the field's last decimal.
class StepSpinBox : public QDoubleSpinBox {
public:
    using QDoubleSpinBox::QDoubleSpinBox;

protected:
    double valueFromText(const QString& text) const override {
        const double v = QDoubleSpinBox::valueFromText(text);
        if (!property("stepsOnly").toBool()) return v;
        const double unit = std::pow(10.0, -decimals());
        const long long step = std::llround(singleStep() / unit);
        if (step <= 1 || !std::isfinite(v)) return v;
        const long long units = std::llround(v / unit);
        const long long q = (units >= 0 ? units + step / 2 : units - step / 2) / step;
        return static_cast<double>(q * step) * unit;
    }
};

// Builds a form that PrecheckXml accepted, so of the known classes only.
class PanelLoader : public QUiLoader {
public:
    std::string error;

    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override {
        if (className == "QSpinBox") {
            auto* w = new HexSpinBox(parent);
            w->setObjectName(name);
            return w;
        }
        if (className == "QDoubleSpinBox") {
            auto* w = new StepSpinBox(parent);
            w->setObjectName(name);
            return w;
        }
        if (className == "TarnellCanvas") {
            auto* w = new CanvasWidget(parent);
            w->setObjectName(name);
            return w;
        }
        QWidget* w = QUiLoader::createWidget(className, parent, name);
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

// Elements nested deeper than this are refused before the form is built: the form reader
// descends one call per level, and a file nested deep enough would exhaust the stack. The
// program's own file nests 16 levels.
constexpr int kMaxPanelDepth = 64;
// Building a form takes time that grows faster than its widgets: a file of 270,000 widgets ran for
// minutes. The program's own file has 124 widgets in 1,851 elements.
constexpr int kMaxPanelWidgets = 2000;
constexpr int kMaxPanelElements = 100000;

// A first pass over the XML: well-formed, a Designer form, not nested too deep nor too large, and
// only known classes (the one place they are checked).
bool PrecheckXml(const QByteArray& bytes, std::string* why) {
    QXmlStreamReader xml(bytes);
    bool sawUi = false;
    int depth = 0, elements = 0, widgets = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement()) --depth;
        if (!xml.isStartElement()) continue;
        if (++depth > kMaxPanelDepth) {
            *why = "elements nested deeper than " + std::to_string(kMaxPanelDepth) + " levels at line " +
                   std::to_string(xml.lineNumber());
            return false;
        }
        const auto name = xml.name();
        if (++elements > kMaxPanelElements ||
            ((name == QLatin1String("widget") || name == QLatin1String("layout")) && ++widgets > kMaxPanelWidgets)) {
            *why = "more than " + std::to_string(kMaxPanelWidgets) + " widgets or " +
                   std::to_string(kMaxPanelElements) + " elements";
            return false;
        }
        if (!sawUi) {
            if (name != QLatin1String("ui")) {
                *why = "not a panel file (no <ui> element)";
                return false;
            }
            sawUi = true;
            continue;
        }
        if (name == QLatin1String("widget")) {
            const QString cls = xml.attributes().value("class").toString();
            if (!KnownWidgets().count(cls)) {
                *why = "unknown widget class " + cls.toStdString();
                return false;
            }
        } else if (name == QLatin1String("layout")) {
            const QString cls = xml.attributes().value("class").toString();
            if (!KnownLayouts().count(cls)) {
                *why = "unknown layout class " + cls.toStdString();
                return false;
            }
        }
    }
    if (xml.hasError()) {
        *why = "XML error at line " + std::to_string(xml.lineNumber()) + ": " + xml.errorString().toStdString();
        return false;
    }
    if (!sawUi) {
        *why = "empty panel file";
        return false;
    }
    return true;
}

CtrlCallbackPtr LookUp(const QString& name) {
    const std::string n = name.toStdString();
    for (size_t i = 0; i < g_tableSize; ++i)
        if (n == g_table[i].name) return g_table[i].fn;
    return nullptr;
}

bool KindMatches(QWidget* w, const std::string& kind) {
    if (kind == "text")
        return qobject_cast<QLineEdit*>(w) || qobject_cast<QLabel*>(w);
    if (kind == "int")
        return qobject_cast<QSpinBox*>(w) || (qobject_cast<QLineEdit*>(w) && w->property("valueFormat").isValid());
    if (kind == "hex16") {
        auto* s = qobject_cast<QSpinBox*>(w);
        return s && s->minimum() <= 0 && s->maximum() >= 0xFFFF;
    }
    if (kind == "double") return qobject_cast<QDoubleSpinBox*>(w) != nullptr;
    if (kind == "textbox") return qobject_cast<QPlainTextEdit*>(w) != nullptr;
    if (kind == "onoff") return qobject_cast<QCheckBox*>(w) != nullptr;
    if (kind == "ring") return qobject_cast<QComboBox*>(w) != nullptr;
    if (kind == "list") return qobject_cast<QListWidget*>(w) != nullptr;
    if (kind == "canvas") return qobject_cast<CanvasWidget*>(w) != nullptr;
    if (kind == "command")
        return qobject_cast<QPushButton*>(w) || (qobject_cast<QToolButton*>(w) && !w->property("commandMenu").toBool());
    if (kind == "menu") return qobject_cast<QToolButton*>(w) && w->property("commandMenu").toBool();
    return false;
}

// A numeric field takes its typed text only on Enter or when it loses the focus, and a
// command started by a shortcut or a mnemonic moves no focus. So before any command runs,
// the field holding the focus in each window takes the text it shows (text it cannot take
// goes back to its value, as on leaving the field): every command, however it is started,
// reads exactly what the fields show.
void TakeTypedText() {
    for (PanelEntry& p : g_panels) {
        if (!p.window) continue;
        for (QWidget* w = p.window->focusWidget(); w && w != p.window; w = w->parentWidget())
            if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) {
                s->interpretText();
                break;
            }
    }
}

void Deliver(int panel, int control, int event) {
    if (g_quiet) return;
    ControlEntry* c = FindControl(panel, control);
    if (!c || !c->widget) return;
    if (event == EVENT_COMMIT) {
        if (!c->callback || !c->widget->isEnabled()) return;
        TakeTypedText();
        // Taking the text runs the field's own callback, which may change what the command finds.
        c = FindControl(panel, control);
        if (!c || !c->callback || !c->widget || !c->widget->isEnabled()) return;
    }
    if (c->callback) c->callback(panel, control, event, nullptr, 0, 0);
    // The panel's watcher hears of every value change a user makes.
    if (event != EVENT_VAL_CHANGED || g_quiet) return;
    if (PanelEntry* p = FindPanel(panel); p && p->changeWatcher) p->changeWatcher(panel, control, event, nullptr, 0, 0);
}

// Lost focus and file drops reach the program through an event filter.
class PanelEvents : public QObject {
public:
    PanelEvents(int panel, int control, QObject* parent) : QObject(parent), panel_(panel), control_(control) {}

    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusOut && control_ >= 0) {
            auto* fe = static_cast<QFocusEvent*>(e);
            // Focus leaving for another window (a popup, a dialog) is not a lost focus:
            // the control gets it back when that window closes.
            if (fe->reason() != Qt::ActiveWindowFocusReason && fe->reason() != Qt::PopupFocusReason)
                Deliver(panel_, control_, EVENT_LOST_FOCUS);
        } else if (control_ < 0 && (e->type() == QEvent::DragEnter || e->type() == QEvent::Drop)) {
            PanelEntry* p = FindPanel(panel_);
            if (!p || !p->drop) return false;
            auto* de = static_cast<QDropEvent*>(e);
            const auto urls = de->mimeData()->urls();
            if (urls.size() != 1 || !urls.front().isLocalFile()) return false;
            const QString file = urls.front().toLocalFile();
            bool wanted = p->dropSuffixes.isEmpty();
            for (const QString& suffix : p->dropSuffixes) wanted |= file.endsWith(suffix, Qt::CaseInsensitive);
            if (!wanted) return false;
            if (e->type() == QEvent::DragEnter) {
                de->acceptProposedAction();
                return true;
            }
            de->acceptProposedAction();
            p->drop(panel_, urls.front().toLocalFile());
            return true;
        }
        return false;
    }

private:
    int panel_, control_;
};

void Bind(int panel, int control, QWidget* w) {
    auto fire = [panel, control](int ev) { Deliver(panel, control, ev); };
    auto* tool = qobject_cast<QToolButton*>(w);
    if (tool && w->property("commandMenu").toBool()) {
        // The click shows the menu at once; its entries are the program's to set.
        auto* menu = new QMenu(w);
        tool->setMenu(menu);
        tool->setPopupMode(QToolButton::InstantPopup);
        QObject::connect(menu, &QMenu::aboutToShow, w, [fire] { fire(EVENT_MENU_OPENING); });
    } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
        QObject::connect(b, &QCheckBox::toggled, w, [fire] { fire(EVENT_VAL_CHANGED); });
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        QObject::connect(b, &QAbstractButton::clicked, w, [fire] { fire(EVENT_COMMIT); });
        // A command's shortcut (Ctrl+S) takes the place of the mnemonic its caption
        // underlines (Alt+S); both start the command, as the caption promises.
        const QKeySequence mnemonic = QKeySequence::mnemonic(b->text());
        if (!mnemonic.isEmpty() && mnemonic != b->shortcut()) {
            auto* key = new QShortcut(mnemonic, b);
            QObject::connect(key, &QShortcut::activated, b, [b] {
                if (b->isEnabled() && b->isVisible()) b->animateClick();
            });
        }
    } else if (auto* s = qobject_cast<QDoubleSpinBox*>(w)) {
        QObject::connect(s, &QDoubleSpinBox::valueChanged, w, [fire] { fire(EVENT_VAL_CHANGED); });
        w->installEventFilter(new PanelEvents(panel, control, w));
    } else if (auto* s = qobject_cast<QSpinBox*>(w)) {
        QObject::connect(s, &QSpinBox::valueChanged, w, [fire] { fire(EVENT_VAL_CHANGED); });
        w->installEventFilter(new PanelEvents(panel, control, w));
    } else if (auto* t = qobject_cast<QPlainTextEdit*>(w)) {
        QObject::connect(t, &QPlainTextEdit::textChanged, w, [fire] { fire(EVENT_VAL_CHANGED); });
        w->installEventFilter(new PanelEvents(panel, control, w));
    } else if (auto* l = qobject_cast<QListWidget*>(w)) {
        QObject::connect(l, &QListWidget::currentRowChanged, w, [fire] { fire(EVENT_VAL_CHANGED); });
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        // The value of each item: the itemValues property ("1,0"), else the item's index.
        const QStringList values = w->property("itemValues").toString().split(',', Qt::SkipEmptyParts);
        for (int i = 0; i < c->count(); ++i)
            c->setItemData(i, i < values.size() ? values[i].trimmed().toInt() : i);
        QObject::connect(c, &QComboBox::currentIndexChanged, w, [fire] { fire(EVENT_VAL_CHANGED); });
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        QObject::connect(e, &QLineEdit::textEdited, w, [fire] { fire(EVENT_VAL_CHANGED); });
        w->installEventFilter(new PanelEvents(panel, control, w));
    }
}

int Fail(const std::string& why) {
    g_lastError = why;
    return UIE_PANEL_FILE;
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

QByteArray ReadPanelFile(const char* file, std::string* why) {
    QFileInfo info(QString::fromLocal8Bit(file));
    if (!info.exists()) {
        *why = std::string(file) + ": no such file";
        return {};
    }
    if (!info.isFile()) {
        *why = std::string(file) + ": not a regular file";
        return {};
    }
    if (info.size() > 8 * 1024 * 1024) {
        *why = std::string(file) + ": too large for a panel file";
        return {};
    }
    QFile f(info.filePath());
    if (!f.open(QIODevice::ReadOnly)) {
        *why = std::string(file) + ": " + f.errorString().toStdString();
        return {};
    }
    QByteArray bytes = f.readAll();
    if (bytes.isEmpty()) *why = std::string(file) + ": empty panel file";
    return bytes;
}

}  // namespace

PanelEntry* FindPanel(int panel) {
    if (panel < 0 || static_cast<size_t>(panel) >= g_panels.size()) return nullptr;
    PanelEntry& p = g_panels[static_cast<size_t>(panel)];
    return p.window ? &p : nullptr;
}

ControlEntry* FindControl(int panel, int control) {
    PanelEntry* p = FindPanel(panel);
    if (!p) return nullptr;
    auto it = p->controls.find(control);
    if (it == p->controls.end() || !it->second.widget) return nullptr;
    return &it->second;
}

QuietScope::QuietScope() { ++g_quiet; }
QuietScope::~QuietScope() { --g_quiet; }
bool QuietScope::active() { return g_quiet > 0; }

QWidget* PanelWidget(int panel) {
    PanelEntry* p = FindPanel(panel);
    return p ? p->window.data() : nullptr;
}
QWidget* CtrlWidget(int panel, int control) {
    ControlEntry* c = FindControl(panel, control);
    return c ? c->widget.data() : nullptr;
}
int PanelOf(const QWidget* w) {
    for (size_t i = 0; i < g_panels.size(); ++i) {
        const QWidget* win = g_panels[i].window.data();
        if (!win) continue;
        for (const QWidget* x = w; x; x = x->parentWidget())
            if (x == win) return static_cast<int>(i);
    }
    return -1;
}
void SetDropHandler(int panel, DropHandler handler, const QStringList& suffixes) {
    PanelEntry* p = FindPanel(panel);
    if (!p) return;
    p->drop = handler;
    p->dropSuffixes = suffixes;
    p->window->setAcceptDrops(handler != nullptr);
    static std::set<int> filtered;
    if (handler && !filtered.count(panel)) {
        p->window->installEventFilter(new PanelEvents(panel, -1, p->window));
        filtered.insert(panel);
    }
}

}  // namespace tarnell::rte

using namespace tarnell::rte;

void SetCallbackTable(const CallbackEntry* table, size_t count) {
    g_table = table;
    g_tableSize = count;
}

void SetRequiredControls(int resourceId, const std::vector<RequiredControl>& controls) {
    g_required[resourceId] = controls;
}

const std::string& LastPanelError() { return g_lastError; }

namespace {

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

}  // namespace

int LoadPanels(int parent, const char* file, const std::vector<int>& resourceIds, std::vector<int>* handles,
               size_t* failed) {
    g_lastError.clear();
    handles->clear();
    size_t at = 0;
    auto fail = [&](const std::string& why) {
        if (failed) *failed = at;
        return Fail(why);
    };
    if (!qApp) return fail("no application object");
    if (parent != 0) return fail("only top-level panels are supported");
    std::string why;
    const QByteArray bytes = ReadPanelFile(file, &why);
    if (bytes.isEmpty()) return fail(why);
    if (!PrecheckXml(bytes, &why)) return fail(std::string(file) + ": " + why);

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
        if (!CollectControls(file, w, id, &entry, &why)) return fail(why);
        panels.emplace_back(w, std::move(entry));
    }

    // Each panel becomes a hidden top-level window at the size its layout asks for; the
    // rest of the form goes.
    for (auto& [w, entry] : panels) {
        w->setParent(nullptr, Qt::Window);
        w->hide();
        const QVariant title = w->property("panelTitle");
        if (title.isValid()) w->setWindowTitle(title.toString());
        w->adjustSize();
        if (w == root.get()) (void)root.release();
        const int handle = static_cast<int>(g_panels.size());
        entry.window = w;
        g_panels.push_back(std::move(entry));
        for (auto& [ctrl, c] : g_panels.back().controls) Bind(handle, ctrl, c.widget);
        handles->push_back(handle);
    }
    return 0;
}

int LoadPanel(int parent, const char* file, int resourceId) {
    std::vector<int> handles;
    const int status = LoadPanels(parent, file, {resourceId}, &handles);
    return status < 0 ? status : handles.front();
}

int DisplayPanel(int panel) {
    QWidget* w = PanelWidget(panel);
    if (!w) return UIE_NO_SUCH_PANEL;
    w->show();
    w->raise();
    w->activateWindow();
    return 0;
}

int HidePanel(int panel) {
    QWidget* w = PanelWidget(panel);
    if (!w) return UIE_NO_SUCH_PANEL;
    w->hide();
    return 0;
}

int DiscardPanel(int panel) {
    PanelEntry* p = FindPanel(panel);
    if (!p) return UIE_NO_SUCH_PANEL;
    delete p->window.data();
    p->controls.clear();
    return 0;
}

int SetPanelAttribute(int panel, int attribute, const char* text) {
    QWidget* w = PanelWidget(panel);
    if (!w) return UIE_NO_SUCH_PANEL;
    if (attribute != ATTR_TITLE) return UIE_ERROR;
    w->setWindowTitle(QString::fromUtf8(text));
    return 0;
}

int GetPanelAttribute(int panel, int attribute, std::string* text) {
    QWidget* w = PanelWidget(panel);
    if (!w) return UIE_NO_SUCH_PANEL;
    if (attribute != ATTR_TITLE) return UIE_ERROR;
    *text = w->windowTitle().toStdString();
    return 0;
}

int SetActivePanel(int panel) {
    QWidget* w = PanelWidget(panel);
    if (!w) return UIE_NO_SUCH_PANEL;
    w->activateWindow();
    return 0;
}

int RunUserInterface() { return QApplication::exec(); }

int QuitUserInterface(int code) {
    QCoreApplication::exit(code);
    return 0;
}

int ProcessSystemEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return 0;
}

namespace {

QMenu* MenuOf(int panel, int control) {
    ControlEntry* c = FindControl(panel, control);
    auto* b = c ? qobject_cast<QToolButton*>(c->widget.data()) : nullptr;
    return b ? b->menu() : nullptr;
}

}  // namespace

int InstallPanelChangeWatcher(int panel, CtrlCallbackPtr fn) {
    PanelEntry* p = FindPanel(panel);
    if (!p) return UIE_NO_SUCH_PANEL;
    p->changeWatcher = fn;
    return 0;
}

int ClearMenuEntries(int panel, int control) {
    QMenu* m = MenuOf(panel, control);
    if (!m) return FindControl(panel, control) ? UIE_WRONG_KIND : UIE_NO_SUCH_CONTROL;
    m->clear();
    return 0;
}

int AddMenuEntry(int panel, int control, const char* label, CtrlCallbackPtr fn, int value) {
    QMenu* m = MenuOf(panel, control);
    if (!m) return FindControl(panel, control) ? UIE_WRONG_KIND : UIE_NO_SUCH_CONTROL;
    QAction* a = m->addAction(QString::fromUtf8(label));
    QObject::connect(a, &QAction::triggered, m, [panel, control, fn, value] {
        if (g_quiet || !fn) return;
        TakeTypedText();  // a menu entry is a command like any other
        fn(panel, control, EVENT_COMMIT, nullptr, value, 0);
    });
    return 0;
}
