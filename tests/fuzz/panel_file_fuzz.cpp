// Any bytes as Tarnell.uir (an input that starts with '<'), or small patches over the project's
// own Tarnell.uir (any other input; see fuzz_common.h): both windows either load into a form the
// program can use (every control it needs is there and answers the operations of its kind) or
// fail with a reason, leaving no window and no panel behind.
#include <unistd.h>

#include <QApplication>
#include <QWidget>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/callbacks.h"
#include "app/controls.h"
#include "app/rte/panel_registry.h"
#include "app/rte/rte.h"
#include "tests/fixtures/image_builder.h"
#include "tests/fuzz/fuzz_common.h"

using namespace tarnell::app;

namespace {

using tarnell::fixtures::Check;

QApplication& App() {
    static int argc = 1;
    static char name[] = "panel_file_fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        auto* a = new QApplication(argc, argv);
        InstallCallbackTable();
        return a;
    }();
    return *app;
}

const std::string& PanelPath() {
    static const std::string path = [] {
        char dir[] = "/tmp/panel_file_fuzz.XXXXXX";
        Check(mkdtemp(dir) != nullptr, "no temporary folder");
        return std::string(dir) + "/Tarnell.uir";
    }();
    return path;
}

int Windows() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isWindow()) ++n;
    return n;
}

// The operations the program performs on the main window's controls, one of each kind.
void UseMainWindow(int panel) {
    std::string text;
    int i = 0;
    double d = 0;
    unsigned short u = 0;
    Check(SetCtrlVal(panel, MAIN_VERSION_LINE, "v") >= 0, "text control refuses a value");
    Check(SetCtrlVal(panel, MAIN_ID1, 0xFFFFu) >= 0 && GetCtrlVal(panel, MAIN_ID1, &u) >= 0 && u == 0xFFFF,
          "hex16 control does not keep 0xFFFF");
    // The group fields' ranges are set by the program after each decode, whatever the file says.
    for (int g = 0; g < 16; ++g) {
        Check(SetCtrlAttribute(panel, CoreClkCtl[g], ATTR_MIN_VALUE, 0.0) >= 0 &&
                  SetCtrlAttribute(panel, CoreClkCtl[g], ATTR_MAX_VALUE, 655.35) >= 0,
              "group clock control takes no range");
        Check(SetCtrlVal(panel, CoreClkCtl[g], 123.45) >= 0 && GetCtrlVal(panel, CoreClkCtl[g], &d) >= 0,
              "group clock control refuses a value inside its range");
        Check(SetCtrlAttribute(panel, MemTypeCtl[g], ATTR_MIN_VALUE, 0) >= 0 &&
                  SetCtrlAttribute(panel, MemTypeCtl[g], ATTR_MAX_VALUE, 65535) >= 0,
              "group type control takes no range");
        Check(SetCtrlVal(panel, MemTypeCtl[g], 0x1234u) >= 0 && GetCtrlVal(panel, MemTypeCtl[g], &u) >= 0 &&
                  u == 0x1234,
              "group type control refuses a value inside its range");
    }
    // An integer field's range is the file's: a value outside it is refused, one inside reads back.
    const int set = SetCtrlVal(panel, MAIN_TIM0, 3);
    Check(set >= 0 || set == UIE_OUT_OF_RANGE, "int control refuses a value with an unexpected code");
    if (set >= 0) Check(GetCtrlVal(panel, MAIN_TIM0, &i) >= 0, "int control does not read back");
    Check(ResetTextBox(panel, MAIN_INFO1, "") >= 0 && InsertTextBoxLine(panel, MAIN_INFO1, -1, "x") >= 0 &&
              GetNumTextBoxLines(panel, MAIN_INFO1, &i) >= 0 && i >= 1,
          "info box does not take a line");
    Check(SetCtrlVal(panel, MAIN_IMAGE_FLAG, 1) >= 0 && GetCtrlVal(panel, MAIN_IMAGE_FLAG, &i) >= 0,
          "on/off control refuses a value");
    for (int c : LiveClockControls)
        Check(SetCtrlAttribute(panel, c, ATTR_DIMMED, 1) >= 0, "live-clock control cannot be dimmed");
    for (int c : ImageCommands)
        Check(SetCtrlAttribute(panel, c, ATTR_DIMMED, 1) >= 0, "image command cannot be dimmed");
    Check(GetCtrlVal(panel, MAIN_STATUS, &text) >= 0, "status line cannot be read");
}

void UseFontWindow(int panel) {
    int i = 0;
    Check(ClearListCtrl(panel, FONT_LIST) >= 0 && InsertListItem(panel, FONT_LIST, -1, "437", 437) >= 0 &&
              GetCtrlVal(panel, FONT_LIST, &i) >= 0 && i == 437,
          "code page list does not take an item");
    Check(SetCtrlAttribute(panel, FONT_OK, ATTR_DIMMED, 0) >= 0, "OK cannot be made usable");
}

void LoadOne(int resource, void (*use)(int)) {
    const int windowsBefore = Windows();
    const int panel = LoadPanel(0, PanelPath().c_str(), resource);
    if (panel < 0) {
        Check(panel == UIE_PANEL_FILE, "failure with an unexpected code");
        Check(!LastPanelError().empty(), "failure without a reason");
        Check(Windows() == windowsBefore, "a failed load left a window");
        return;
    }
    Check(LastPanelError().empty(), "success with a reason");
    Check(tarnell::rte::FindPanel(panel) != nullptr, "success without a panel");
    use(panel);
    Check(DiscardPanel(panel) >= 0, "the panel cannot be discarded");
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Check(Windows() == windowsBefore, "a discarded panel left a window");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    App();
    static const std::vector<std::vector<uint8_t>> shipped = {tarnell::fixtures::ReadBytes(TARNELL_UIR)};
    static tarnell::fuzz::LaidBytes laid;
    if (size == 0 || data[0] != '<') {
        tarnell::fuzz::LayBytes(data, size, shipped, size_t{1} << 20, laid);
        data = laid.data();
        size = laid.size();
    }
    FILE* f = std::fopen(PanelPath().c_str(), "wb");
    Check(f != nullptr, "cannot write the panel file");
    Check((size == 0 || std::fwrite(data, 1, size, f) == size) && std::fclose(f) == 0, "cannot write the panel file");
    LoadOne(kMainPanelResource, UseMainWindow);
    LoadOne(kFontPanelResource, UseFontWindow);
    return 0;
}
