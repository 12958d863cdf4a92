// The help window: rich text in a window of its own, beside the panels.
#include <QGuiApplication>
#include <QKeySequence>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QTextDocument>

#include "app/rte/geometry.h"
#include "app/rte/rte.h"
#include "app/rte/rte_qt.h"

namespace tarnell::rte {

namespace {

QPointer<QTextBrowser> g_help;

// The room between the window's edges and the text: two average characters (the document's own
// margin of 4 pixels put the text against the frame).
qreal TextMargin(const QWidget* help) { return 2 * QFontMetrics(help->font()).averageCharWidth(); }

// Wide enough for the manual's lines, and tall enough for a screenful of them.
QSize WantedSize(const QWidget* help) {
    const QFontMetrics fm(help->font());
    const int margins = static_cast<int>(2 * TextMargin(help));
    return QSize(fm.horizontalAdvance(QString(84, 'n')) + margins, fm.lineSpacing() * 36 + margins);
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
        g_help->document()->setDocumentMargin(TextMargin(g_help));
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
