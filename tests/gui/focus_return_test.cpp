// When a window of the program goes (the font window, the boot screen window), the main window
// that showed it is active again and takes the keys: by its buttons, Escape, OK and its title bar.
#include <QApplication>
#include <QtTest>

#include <filesystem>
#include <string>

#include "app/controls.h"
#include "app/globals.h"
#include "app/rte/rte.h"
#include "app/rte/rte_qt.h"
#include "tests/fixtures/gui/program.h"
#include "tests/fixtures/image_builder.h"

using namespace tarnell;
using namespace tarnell::app;
using tarnell::fixtures::ImageBuilder;

namespace {

// Read by the font rows only, but the test checks for it in each row, so without it the boot
// screen rows fail too.
const char* kLat2 = "/usr/share/consolefonts/Lat2-VGA16.psf.gz";

enum class Window { Font, BootScreen };
enum class Leave { Cancel, Escape, Ok, TitleBar };

}  // namespace

// QTest passes row data through QVariant, so both enums must be known as metatypes for addColumn
// and QFETCH. The macro specializes a Qt template and has to stand outside the anonymous
// namespace.
Q_DECLARE_METATYPE(Window)
Q_DECLARE_METATYPE(Leave)

class FocusReturnTest : public QObject {
    Q_OBJECT

    fixtures::Program program;

private slots:
    void cleanup() { program.reset(); }

    void theMainWindowTakesTheKeysAgain_data() {
        QTest::addColumn<Window>("window");
        QTest::addColumn<Leave>("leave");
        QTest::newRow("font window, Cancel") << Window::Font << Leave::Cancel;
        QTest::newRow("font window, Escape") << Window::Font << Leave::Escape;
        QTest::newRow("font window, OK") << Window::Font << Leave::Ok;
        QTest::newRow("font window, title bar") << Window::Font << Leave::TitleBar;
        // Cancel stands for the Close button here. The boot screen gets no Ok row, since that case
        // clicks FONT_OK.
        QTest::newRow("boot screen, Close") << Window::BootScreen << Leave::Cancel;
        QTest::newRow("boot screen, Escape") << Window::BootScreen << Leave::Escape;
        QTest::newRow("boot screen, title bar") << Window::BootScreen << Leave::TitleBar;
    }

    void theMainWindowTakesTheKeysAgain() {
        QFETCH(Window, window);
        QFETCH(Leave, leave);
        QVERIFY2(std::filesystem::exists(kLat2), "scripts/setup installs console-setup-linux");
        QVERIFY2(program.start(), program.why());
        QVERIFY(program.openImage(ImageBuilder::GeForce2().fontBlock().bytes()));
        QWidget* main = program.mainWindow();
        // Taken before the click that shows the window, so the handle must already be valid once
        // the program has started.
        const int panel = window == Window::Font ? fp : bp;
        if (window == Window::Font) {
            // The answer has to be set before the click, which asks for the font file.
            program.chooseFile(kLat2);
            QVERIFY(program.click(MAIN_FONT));
        } else {
            QVERIFY(program.click(MAIN_BOOT_SCREEN));
        }
        QWidget* shown = rte::PanelWidget(panel);
        // Without this wait the focus could still be in the main window: Escape would go there,
        // and the check for the active window could pass too early.
        QVERIFY(QTest::qWaitForWindowActive(shown));

        switch (leave) {
            case Leave::Cancel:
                QVERIFY(program.click(window == Window::Font ? FONT_CANCEL : BOOT_CLOSE, panel));
                break;
            case Leave::Escape:
                // Sent to the focused control, as a real key press would be, not to the panel
                // itself.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                break;
            case Leave::Ok:
                QVERIFY(program.click(FONT_OK, panel));
                break;
            case Leave::TitleBar:
                // close() returns false if the window refuses its close event.
                QVERIFY(shown->close());
                break;
        }
        QTRY_VERIFY(!shown->isVisible());  // a key's click comes a moment after the key
        QTRY_COMPARE(QApplication::activeWindow(), main);
        QWidget* focus = QApplication::focusWidget();
        // An active window can still have no focused control, and then keys would go nowhere
        // useful.
        QVERIFY(focus && main->isAncestorOf(focus));

        // The keys reach the main window: Ctrl+O at the focused control opens the file dialog.
        program.clearDialogs();
        // An empty name cancels the dialog. The counts were cleared just before, so the 1 below
        // comes from Ctrl+O and not from choosing the font.
        program.chooseFile("");
        QTest::keySequence(focus, QKeySequence("Ctrl+O"));
        QTRY_COMPARE(program.dialogs.count("file"), 1);
    }
};

QTEST_MAIN(FocusReturnTest)
#include "focus_return_test.moc"
