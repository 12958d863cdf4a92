// Takes a screenshot of each window in each state a user meets: no image, each
// generation and layout, read-only info boxes, the font window with a preview,
// dimmed live clocks; on a whole screen, each menu open, the help window and About. Run under a
// display (scripts/screenshots uses Xvfb).
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QThread>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <string>

#include "app/controls.h"
#include "app/globals.h"
#include "app/callbacks.h"
#include "app/rte/dialogs.h"
#include "app/rte/rte.h"
#include "app/rte/rte_qt.h"
#include "app/sign_on_text.h"
#include "app/startup.h"
#include "hw/physmem.h"
#include "hw/ports.h"
#include "hw/simcard.h"
#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/palettes.h"
#include "tests/fixtures/gui/scripted_dialogs.h"

using namespace tarnell;
using namespace tarnell::app;
using tarnell::fixtures::ImageBuilder;

namespace {

std::string g_out;
std::string g_tmp;

void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

bool Shot(QWidget* w, const std::string& name) {
    Settle();
    const std::string path = g_out + "/" + name + ".png";
    if (!w->grab().save(QString::fromStdString(path))) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

// The whole screen, as a user sees the windows on it (under Xvfb: no title bar, no panel).
bool ScreenShot(const std::string& name) {
    Settle();
    QScreen* screen = QApplication::primaryScreen();
    const std::string path = g_out + "/" + name + ".png";
    if (!screen || !screen->grabWindow(0).save(QString::fromStdString(path))) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

// Every popup scripted, but the keep question after a clock change: the real dialog, whose
// screen is taken while it counts down before it is answered Revert.
class Dialogs : public rte::ScriptedDialogs {
public:
    std::string keepShot;  // the name of the screen shot taken with the question up
    int countdownConfirm(const rte::CountdownQuestion& q) override {
        QTimer::singleShot(1500, [this] {
            ScreenShot(keepShot);
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == "&Revert") b->click();
        });
        return rte::QtDialogs().countdownConfirm(q);
    }
};
Dialogs g_dialogs;

// Each menu of the main window's bar open where a click on its title opens it, as whole
// screens; the File menu once more with Open Recent expanded.
void MenuShots(const std::string& tail) {
    QMenuBar* bar = rte::PanelWidget(mp)->findChild<QMenuBar*>();
    if (!bar) return;
    for (QAction* title : bar->actions()) {
        QMenu* menu = title->menu();
        if (!menu) continue;
        std::string name = title->text().remove('&').toLower().toStdString();
        bar->setActiveAction(title);
        Settle();
        if (!menu->isVisible()) std::fprintf(stderr, "the %s menu did not open\n", name.c_str());
        ScreenShot("screen-menu-" + name + tail);
        if (QMenu* recent = rte::PanelWidget(mp)->findChild<QMenu*>("menuRecent"); recent && menu->actions().contains(recent->menuAction())) {
            // The keyboard's way into a submenu: its entry made current, then Right.
            menu->setActiveAction(recent->menuAction());
            QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
            if (!recent->isVisible()) QApplication::sendEvent(menu, &right);
            Settle();
            ScreenShot("screen-menu-file-recent" + tail);
        }
        menu->hide();
        bar->setActiveAction(nullptr);
        Settle();
    }
}

// Makes w the active window, as a click on it does, and waits (two seconds at most) for the
// window system to say so: a window hidden just before may still hold the focus.
void Activate(QWidget* w) {
    w->raise();
    w->activateWindow();
    for (int i = 0; i < 200 && QApplication::activeWindow() != w; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
}

// A whole screen while the real dialog that `show` opens is up; then the dialog is closed.
void DialogShot(const std::string& name, const std::function<void()>& show) {
    rte::SetDialogProvider(nullptr);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&poll, name] {
        QWidget* box = QApplication::activeModalWidget();
        // Shown, and drawn: the window manager maps it some time after Qt shows it.
        if (!box || !box->isVisible() || !box->windowHandle() || !box->windowHandle()->isExposed()) return;
        poll.stop();
        Activate(box);
        ScreenShot(name);
        box->close();
    });
    poll.start(20);
    show();
    rte::SetDialogProvider(&g_dialogs);
}

// Starts the program's windows against a card whose video BIOS holds rom (or no card).
void Start(const std::string* rom) {
    for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
    if (rom) {
        hw::InstallPhysMem(hw::MakeSimulatedPhysMem(*rom));
        hw::InstallPorts(std::make_unique<hw::SimCard>());
        setenv("TARNELL_SIMULATE", rom->c_str(), 1);
    } else {
        hw::InstallPhysMem(hw::MakeNoPhysMem());
        hw::InstallPorts(hw::MakeNoPorts());
        unsetenv("TARNELL_SIMULATE");
    }
    char name[] = "tarnell";
    char* argv[] = {name, nullptr};
    if (StartUp(1, argv) != 0) std::exit(1);
    DisplayPanel(mp);
}

void Open(const std::string& rom) {
    g_dialogs.files = {rom};
    OpenBiosFile(mp, MAIN_OPEN, EVENT_COMMIT, nullptr, 0, 0);
}

// Types over a field's text as a user does; with leave, Tab takes it.
void TypeOver(int id, const QString& text, bool leave) {
    QWidget* w = rte::CtrlWidget(mp, id);
    w->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w, text);
    if (leave) QTest::keyClick(w, Qt::Key_Tab);
}

std::string Write(const std::string& name, const ImageBuilder& b) {
    const std::string p = g_tmp + "/" + name;
    b.writeFile(p);
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    SetUpApplication();
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTDIR [CPI-FOLDER]\n", argv[0]);
        return 2;
    }
    g_out = argv[1];
    const std::string cpiDir = argc > 2 ? argv[2] : "";
    QDir().mkpath(QString::fromStdString(g_out));
    g_tmp = g_out + "/.images";
    QDir().mkpath(QString::fromStdString(g_tmp));
    rte::SetDialogProvider(&g_dialogs);
    const std::string suffix = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? "-x" + qEnvironmentVariable("QT_SCALE_FACTOR").toStdString() : "";

    const std::string gf256 = Write("gf256.rom", ImageBuilder::GeForce256(false));
    const std::string gf256n = Write("gf256-newer.rom", ImageBuilder::GeForce256(true));
    const std::string gf2 = Write("gf2.rom", ImageBuilder::GeForce2(true).selectorWord(0x0C00));
    const std::string gf2o = Write("gf2-older.rom", ImageBuilder::GeForce2(false).selectorWord(0x0400));
    const std::string gf3 = Write("gf3.rom", ImageBuilder::GeForce3());
    // Info strings that end in LF alone cannot be written back as they are: read-only boxes.
    std::vector<uint8_t> info = {'O', 'n', 'l', 'y', ' ', 'L', 'F', 0x0A, 0x00, 0x00, 'N', 'o', ' ', 'm', 'a', 'r', 'k', 'e', 'r', 0x0D, 0x0A, 0x00, 'X', 'Y'};
    const std::string ro = Write("readonly.rom", ImageBuilder::GeForce2(true).putBytes(0x800, std::vector<uint8_t>(64, 0)).infoArea(info, 9).fixChecksum());

    // No card, no access: the live clocks are dimmed, the editor waits for a file.
    Start(nullptr);
    Shot(rte::PanelWidget(mp), "main-no-image" + suffix);
    // The card's image on the simulated card, live clocks shown.
    Start(&gf2);
    Shot(rte::PanelWidget(mp), "main-geforce2-card" + suffix);
    Open(gf256);
    Shot(rte::PanelWidget(mp), "main-geforce256-older" + suffix);
    Open(gf256n);
    Shot(rte::PanelWidget(mp), "main-geforce256-newer" + suffix);
    Open(gf2o);
    Shot(rte::PanelWidget(mp), "main-geforce2-older" + suffix);
    Open(gf3);
    Shot(rte::PanelWidget(mp), "main-geforce3" + suffix);
    Open(ro);
    Shot(rte::PanelWidget(mp), "main-readonly-info" + suffix);
    // Values typed past their fields' ranges, kept as typed and shown as invalid; a clock
    // being typed (no Enter yet) marked already.
    Open(gf2);
    TypeOver(MemClkCtl[0], "700", true);
    TypeOver(MAIN_ID1, "12345", true);
    TypeOver(MemTypeCtl[9], "10000", true);
    TypeOver(CoreClkCtl[3], "210", false);
    Shot(rte::PanelWidget(mp), "main-out-of-range" + suffix);

    if (!cpiDir.empty()) {
        const struct { const char* file; int row; const char* name; } fonts[] = {
            {"EGA.CPI", 0, "font-window-cp437"},
            {"EGA3.CPI", 4, "font-window-cp866"},
        };
        for (const auto& f : fonts) {
            g_dialogs.files = {cpiDir + "/" + f.file};
            ChangeFntDlg(mp, MAIN_FONT, EVENT_COMMIT, nullptr, 0, 0);
            auto* list = qobject_cast<QListWidget*>(rte::CtrlWidget(fp, FONT_LIST));
            if (list && list->count() > f.row) list->setCurrentRow(f.row);
            Shot(rte::PanelWidget(fp), f.name + suffix);
            HidePanel(fp);
        }
    }
    // A Cyrillic console font (Debian's console-setup-linux) mapped to code page 866.
    const std::string cyr = "/usr/share/consolefonts/CyrSlav-VGA16.psf.gz";
    if (QFileInfo::exists(QString::fromStdString(cyr))) {
        // The image first given code page 437's fonts, so that its own font reads as text.
        if (!cpiDir.empty()) {
            g_dialogs.files = {cpiDir + "/EGA.CPI"};
            ChangeFntDlg(mp, MAIN_FONT, EVENT_COMMIT, nullptr, 0, 0);
            fp_OK(fp, FONT_OK, EVENT_COMMIT, nullptr, 0, 0);
        }
        g_dialogs.files = {cyr};
        ChangeFntDlg(mp, MAIN_FONT, EVENT_COMMIT, nullptr, 0, 0);
        auto* list = qobject_cast<QListWidget*>(rte::CtrlWidget(fp, FONT_LIST));
        for (int i = 0; list && i < list->count(); ++i)
            if (list->item(i)->text().startsWith("866 ")) list->setCurrentRow(i);
        QWidget* w = rte::PanelWidget(fp);
        Shot(w, "font-window-console-cp866" + suffix);
        std::printf("font window %dx%d (frame %dx%d) on a screen of %dx%d\n", w->width(), w->height(),
                    w->frameGeometry().width(), w->frameGeometry().height(), w->screen()->availableGeometry().width(),
                    w->screen()->availableGeometry().height());
        HidePanel(fp);
    }
    // Code page 866's fonts put in from a CPI file, Cyrillic sign-on text typed, and the boot
    // screen window that shows the text in the image's new font.
    if (!cpiDir.empty()) {
        Open(gf2);
        g_dialogs.files = {cpiDir + "/EGA3.CPI"};
        ChangeFntDlg(mp, MAIN_FONT, EVENT_COMMIT, nullptr, 0, 0);
        auto* list = qobject_cast<QListWidget*>(rte::CtrlWidget(fp, FONT_LIST));
        for (int i = 0; list && i < list->count(); ++i)
            if (list->item(i)->text().startsWith("866 ")) list->setCurrentRow(i);
        fp_OK(fp, FONT_OK, EVENT_COMMIT, nullptr, 0, 0);
        if (auto* box = qobject_cast<QPlainTextEdit*>(rte::CtrlWidget(mp, MAIN_INFO1))) {
            box->setFocus();
            box->selectAll();
            box->insertPlainText(QString::fromUtf8("\u041F\u0440\u0438\u0432\u0435\u0442!\nBIOS"));
        }
        Shot(rte::PanelWidget(mp), "main-text-cp866" + suffix);
        // Code page 857 leaves 0xD5, 0xE7 and 0xF2 undefined: marked placeholders in the box.
        if (auto* ring = qobject_cast<QComboBox*>(rte::CtrlWidget(mp, MAIN_TEXT_CODEPAGE)))
            ring->setCurrentIndex(ring->findData(857));
        InsertTextBoxLine(mp, MAIN_INFO1, -1, "G\x81n \xD5\xE7\xF2 \x8D");
        RefreshSignOnText();
        Shot(rte::PanelWidget(mp), "main-text-cp857-undefined" + suffix);
        if (auto* ring = qobject_cast<QComboBox*>(rte::CtrlWidget(mp, MAIN_TEXT_CODEPAGE)))
            ring->setCurrentIndex(ring->findData(866));
        ShowBootScreen(mp, MAIN_BOOT_SCREEN, EVENT_COMMIT, nullptr, 0, 0);
        Shot(rte::PanelWidget(bp), "boot-screen-cp866" + suffix);
        HidePanel(bp);
    }
    // Both windows on the whole screen, with an image and a code page file open: every control
    // within the screen, or reached by scrolling.
    if (!cpiDir.empty() && qEnvironmentVariableIsSet("TARNELL_SCREENSHOT_SCREEN")) {
        const std::string screen = "-" + qEnvironmentVariable("TARNELL_SCREENSHOT_SCREEN").toStdString();
        // The windows started anew, as a user starts the program (the shots above showed and hid
        // windows faster than a window manager follows).
        Start(&gf2);
        Open(gf2);
        Activate(rte::PanelWidget(mp));
        ScreenShot("screen-main" + screen + suffix);
        g_dialogs.files = {cpiDir + "/EGA.CPI"};
        ChangeFntDlg(mp, MAIN_FONT, EVENT_COMMIT, nullptr, 0, 0);
        Activate(rte::PanelWidget(fp));
        ScreenShot("screen-font" + screen + suffix);
        HidePanel(fp);
        Activate(rte::PanelWidget(mp));
        // Images opened before fill Open Recent.
        MenuShots(screen + suffix);
        Help(mp, MAIN_HELP, EVENT_COMMIT, nullptr, 0, 0);
        Activate(rte::HelpWindowWidget());
        ScreenShot("screen-help" + screen + suffix);
        rte::CloseHelpWindow();
        DialogShot("screen-about" + screen + suffix, [] { AboutTarnell(mp, 0, EVENT_COMMIT, nullptr, 0, 0); });
        // A clock change on the simulated card: the keep question counting down, then the window
        // after the clocks were put back.
        Start(&gf2);
        SetCtrlVal(mp, MAIN_CORE_CLK, 200.0);
        g_dialogs.confirmAnswers = {1};
        g_dialogs.keepShot = "screen-keep-clocks" + screen + suffix;
        SetNewClocks(mp, MAIN_SET_CLOCKS, EVENT_COMMIT, nullptr, 0, 0);
        ScreenShot("screen-clocks-put-back" + screen + suffix);
    }
    // The main window as a dark desktop theme shows it.
    QApplication::setStyle("Fusion");
    QApplication::setPalette(fixtures::DarkPalette());
    Start(&gf2);
    Shot(rte::PanelWidget(mp), "main-dark-palette" + suffix);
    return 0;
}
