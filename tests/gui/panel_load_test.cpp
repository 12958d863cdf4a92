// Loading both windows from one build of the panel file: each is the same window a build
// of its own gives; a file changed between two loads is read anew; a window has the size
// its layout asks for.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QWidget>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/callbacks.h"
#include "app/controls.h"
#include "app/rte/panel_check.h"
#include "app/rte/rte.h"
#include "app/rte/rte_qt.h"
#include "tests/fixtures/image_builder.h"

using namespace tarnell;
using namespace tarnell::app;
using tarnell::fixtures::TempDir;

namespace {

QByteArray RealPanelFile() {
    QFile f(TARNELL_UIR);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void Write(const std::string& path, const QByteArray& bytes) {
    QFile f(QString::fromStdString(path));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// What a loaded window is: its control ids with their widgets' classes and names, its
// title, its size, and how it renders.
struct Shape {
    std::map<int, std::string> controls;
    QString title;
    QSize size;
    QImage pixels;
};

Shape ShapeOf(int panel) {
    Shape s;
    QWidget* w = rte::PanelWidget(panel);
    if (!w) return s;
    s.title = w->windowTitle();
    s.size = w->size();
    for (QWidget* c : w->findChildren<QWidget*>()) {
        const QVariant id = c->property("ctrlId");
        if (id.isValid()) s.controls[id.toInt()] = std::string(c->metaObject()->className()) + " " + c->objectName().toStdString();
    }
    s.pixels = w->grab().toImage();
    return s;
}

}  // namespace

class PanelLoadTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { InstallCallbackTable(); }

    void secondPanelIsTheWindowABuildOfItsOwnGives() {
        TempDir d;
        const std::string a = d.file("a.uir"), b = d.file("b.uir"), c = d.file("c.uir");
        for (const std::string& p : {a, b, c}) Write(p, RealPanelFile());
        // Both from one build of a file.
        std::vector<int> both;
        QCOMPARE(LoadPanels(0, a.c_str(), {kMainPanelResource, kFontPanelResource}, &both), 0);
        QCOMPARE(both.size(), size_t{2});
        const int main1 = both[0], font1 = both[1];
        // Each from a file of its own: both are new builds.
        const int font2 = LoadPanel(0, b.c_str(), kFontPanelResource);
        const int main2 = LoadPanel(0, c.c_str(), kMainPanelResource);
        QVERIFY(main1 >= 0 && font1 >= 0 && font2 >= 0 && main2 >= 0);
        const Shape m1 = ShapeOf(main1), m2 = ShapeOf(main2), f1 = ShapeOf(font1), f2 = ShapeOf(font2);
        QVERIFY(!m1.controls.empty() && !f1.controls.empty());
        QVERIFY(m1.controls == m2.controls);
        QVERIFY(f1.controls == f2.controls);
        QCOMPARE(m1.title, m2.title);
        QCOMPARE(f1.title, f2.title);
        QCOMPARE(m1.size, m2.size);
        QCOMPARE(f1.size, f2.size);
        QCOMPARE(m1.pixels, m2.pixels);
        QCOMPARE(f1.pixels, f2.pixels);
        for (int h : {main1, font1, font2, main2}) DiscardPanel(h);
    }

    void samePanelTwiceIsTwoWindows() {
        const int x = LoadPanel(0, TARNELL_UIR, kFontPanelResource);
        const int y = LoadPanel(0, TARNELL_UIR, kFontPanelResource);
        QVERIFY(x >= 0 && y >= 0 && x != y);
        QVERIFY(rte::PanelWidget(x) != rte::PanelWidget(y));
        QVERIFY(ShapeOf(x).controls == ShapeOf(y).controls);
        DiscardPanel(x);
        DiscardPanel(y);
        const int main = LoadPanel(0, TARNELL_UIR, kMainPanelResource);
        QVERIFY(main >= 0);
        DiscardPanel(main);
    }

    void fileChangedBetweenTheLoadsIsReadAnew() {
        TempDir d;
        const std::string p = d.file("Tarnell.uir");
        const QByteArray real = RealPanelFile();
        Write(p, real);
        const int main = LoadPanel(0, p.c_str(), kMainPanelResource);
        QVERIFY(main >= 0);
        // Damaged now: the font window's load sees it.
        QByteArray damaged = real;
        const int at = damaged.indexOf("class=\"QListWidget\"");
        QVERIFY(at >= 0);
        damaged.replace(at, 19, "class=\"QListWidgetX\"");
        Write(p, damaged);
        QVERIFY(LoadPanel(0, p.c_str(), kFontPanelResource) < 0);
        QVERIFY(LastPanelError().find("unknown widget class QListWidgetX") != std::string::npos);
        DiscardPanel(main);

        // Changed but sound: the second window shows the new file's text.
        Write(p, real);
        const int main2 = LoadPanel(0, p.c_str(), kMainPanelResource);
        QVERIFY(main2 >= 0);
        QByteArray edited = real;
        const QByteArray from = "<string>Tarnell: code page fonts</string>";
        const int t = edited.indexOf(from);
        QVERIFY(t >= 0);
        edited.replace(t, from.size(), "<string>Tarnell: code page fonts!</string>");
        Write(p, edited);
        const int font = LoadPanel(0, p.c_str(), kFontPanelResource);
        QVERIFY(font >= 0);
        QCOMPARE(rte::PanelWidget(font)->windowTitle(), QString("Tarnell: code page fonts!"));
        DiscardPanel(font);
        DiscardPanel(main2);
    }

    // A file read and checked ahead (while a start-up makes the application object) serves the
    // next load of that file once: the load after it reads the file anew, a load of another file
    // reads that one, and a damaged file is refused as it would be without the read ahead.
    void aFileReadAheadServesTheNextLoadOfItOnce() {
        TempDir d;
        const std::string p = d.file("Tarnell.uir"), other = d.file("Other.uir");
        const QByteArray real = RealPanelFile();
        QByteArray damaged = real;
        const int at = damaged.indexOf("class=\"QListWidget\"");
        QVERIFY(at >= 0);
        damaged.replace(at, 19, "class=\"QListWidgetX\"");

        Write(p, real);
        PrepareLoadPanels(p.c_str());
        const int main = LoadPanel(0, p.c_str(), kMainPanelResource);
        QVERIFY(main >= 0);
        Write(p, damaged);
        QVERIFY(LoadPanel(0, p.c_str(), kMainPanelResource) < 0);  // read anew: damaged
        QVERIFY(LastPanelError().find("unknown widget class QListWidgetX") != std::string::npos);
        DiscardPanel(main);

        PrepareLoadPanels(p.c_str());  // the damaged file, read ahead
        QVERIFY(LoadPanel(0, p.c_str(), kMainPanelResource) < 0);
        QCOMPARE(LastPanelError(), p + ": unknown widget class QListWidgetX");

        Write(other, real);
        PrepareLoadPanels(p.c_str());
        const int fromOther = LoadPanel(0, other.c_str(), kMainPanelResource);
        QVERIFY2(fromOther >= 0, LastPanelError().c_str());
        DiscardPanel(fromOther);
        QVERIFY(LoadPanel(0, p.c_str(), kMainPanelResource) < 0);  // its read ahead is gone too

        PrepareLoadPanels(d.file("missing.uir").c_str());
        QVERIFY(LoadPanel(0, d.file("missing.uir").c_str(), kMainPanelResource) < 0);
        QCOMPARE(LastPanelError(), d.file("missing.uir") + ": no such file");
    }

    void aDamagedPanelLoadsNoneOfThem() {
        // The font panel's resource number changed: the main panel is sound, but neither loads.
        TempDir d;
        const std::string p = d.file("Tarnell.uir");
        QByteArray bytes = RealPanelFile();
        const QByteArray font = "name=\"panelFont\">\n          <property name=\"panelResource\" stdset=\"0\">\n"
                                "            <number>1</number>";
        const int at = bytes.indexOf(font);
        QVERIFY(at >= 0);
        bytes.replace(at + font.size() - 10, 1, "9");
        Write(p, bytes);
        const int windowsBefore = static_cast<int>(QApplication::topLevelWidgets().size());
        std::vector<int> handles = {7};
        size_t failed = 0;
        QVERIFY(LoadPanels(0, p.c_str(), {kMainPanelResource, kFontPanelResource}, &handles, &failed) < 0);
        QCOMPARE(failed, size_t{1});
        QVERIFY(handles.empty());
        QVERIFY(LastPanelError().find("no panel with resource number 1") != std::string::npos);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(static_cast<int>(QApplication::topLevelWidgets().size()), windowsBefore);
        // A file damaged as a whole concerns the first.
        Write(p, "<ui><widget class=\"QListWidgetX\"/></ui>");
        QVERIFY(LoadPanels(0, p.c_str(), {kMainPanelResource, kFontPanelResource}, &handles, &failed) < 0);
        QCOMPARE(failed, size_t{0});
    }

    void libraryPathsAreAsBeforeTheLoad() {
        const QStringList before = QCoreApplication::libraryPaths();
        QVERIFY(!before.isEmpty());
        TempDir d;
        const std::string p = d.file("Tarnell.uir");
        Write(p, RealPanelFile());
        const int h = LoadPanel(0, p.c_str(), kMainPanelResource);
        QVERIFY(h >= 0);
        QCOMPARE(QCoreApplication::libraryPaths(), before);
        DiscardPanel(h);
    }

    // The limits a panel file is checked against leave the program's own file far inside:
    // within half the depth, a quarter of the widgets and layouts, a quarter of the elements.
    void theProgramsOwnFileIsFarInsideTheLimits() {
        QXmlStreamReader xml(RealPanelFile());
        int depth = 0, deepest = 0, elements = 0, widgets = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement()) --depth;
            if (!xml.isStartElement()) continue;
            deepest = std::max(deepest, ++depth);
            ++elements;
            if (xml.name() == QLatin1String("widget") || xml.name() == QLatin1String("layout")) ++widgets;
        }
        QVERIFY(!xml.hasError());
        QVERIFY2(deepest > 8 && deepest <= rte::kMaxPanelDepth / 2, qPrintable(QString::number(deepest)));
        QVERIFY2(widgets > 100 && widgets <= rte::kMaxPanelWidgets / 4, qPrintable(QString::number(widgets)));
        QVERIFY2(elements > 1000 && elements <= rte::kMaxPanelElements / 4, qPrintable(QString::number(elements)));
    }

    void windowHasTheSizeItsLayoutAsksFor() {
        const int h = LoadPanel(0, TARNELL_UIR, kFontPanelResource);
        QVERIFY(h >= 0);
        QWidget* w = rte::PanelWidget(h);
        const QSize first = w->size();
        w->adjustSize();
        QCOMPARE(w->size(), first);  // nothing changed it between the load and the first use
        QVERIFY(first.width() > 200 && first.height() > 200);
        DiscardPanel(h);
    }
};

QTEST_MAIN(PanelLoadTest)
#include "panel_load_test.moc"
