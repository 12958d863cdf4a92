// The help window: rich text in a window of its own, beside the panels.
#include <QGuiApplication>
#include <QKeySequence>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>

#include "app/rte/geometry.h"
#include "app/rte/rte.h"
#include "app/rte/rte_qt.h"

namespace tarnell::rte {

namespace {

QPointer<QTextBrowser> g_help;

// Wide enough for the manual's lines, and tall enough for a screenful of them.
QSize WantedSize(const QWidget* help) {
    const QFontMetrics fm(help->font());
    return QSize(fm.horizontalAdvance(QString(84, 'n')), fm.lineSpacing() * 36);
}

}  // namespace

QWidget* HelpWindowWidget() { return g_help.data(); }

QSize FitHelpWindowInto(QSize room) {
    if (!g_help) return {};
    const QSize size = WantedSize(g_help).boundedTo(room).expandedTo(g_help->minimumSizeHint());
    g_help->resize(size);
    return size;
}

void CloseHelpWindow() { delete g_help.data(); }

}  // namespace tarnell::rte

using namespace tarnell::rte;

int HelpWindow(const char* title, const std::string& html) {
    if (!g_help) {
        g_help = new QTextBrowser;
        g_help->setAttribute(Qt::WA_DeleteOnClose);
        g_help->setObjectName("helpWindow");
        g_help->setOpenLinks(false);  // nothing is fetched: the text is all there is
        auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), g_help);
        QObject::connect(close, &QShortcut::activated, g_help.data(), &QWidget::close);
        // Never larger than the screen's free area (FitHelpWindowInto fits it more closely).
        QSize size = WantedSize(g_help);
        if (const QScreen* s = QGuiApplication::primaryScreen())
            size = size.boundedTo(s->availableGeometry().size() * 0.9);
        g_help->resize(size);
    }
    g_help->setWindowTitle(QString::fromUtf8(title ? title : ""));
    g_help->setHtml(QString::fromStdString(html));
    g_help->show();
    g_help->raise();
    g_help->activateWindow();
    return 0;
}
