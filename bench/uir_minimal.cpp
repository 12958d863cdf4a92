// The reference program of the whole-process rows: a minimal Qt Widgets program that
// loads Tarnell.uir with a plain QUiLoader and exits.
//   bench_uir_minimal FILE          load, then exit
//   bench_uir_minimal FILE --show [WxH]
//                                   load, show the main window (at that size), exit after its
//                                   first paint
// The size is the one Tarnell's main window takes (bench_first_paint prints it), so that both
// first paints draw the same area: shown at the size the loader gives it, the panel is far
// smaller (its scroll area asks for at most 36 x 24 lines of text) and draws about a third of it.
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QUiLoader>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bench/first_paint_watch.h"


int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [--show]\n", argv[0]);
        return 2;
    }
    const bool show = argc > 2 && std::strcmp(argv[2], "--show") == 0;
    int width = 0, height = 0;
    if (show && argc > 3 && (std::sscanf(argv[3], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)) {
        std::fprintf(stderr, "%s: not a size: %s\n", argv[0], argv[3]);
        return 2;
    }
    QApplication app(argc, argv);
    QFile f(QString::fromLocal8Bit(argv[1]));
    if (!f.open(QIODevice::ReadOnly)) return 1;
    QUiLoader loader;
    std::unique_ptr<QWidget> root(loader.load(&f));
    if (!root) return 1;
    if (!show) return 0;
    // The main window is the panel with resource number 2.
    QWidget* main = nullptr;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        const QVariant v = w->property("panelResource");
        if (v.isValid() && v.toInt() == 2) main = w;
    }
    if (!main) return 1;
    main->setParent(nullptr, Qt::Window);
    std::unique_ptr<QWidget> window(main);
    if (width > 0) main->resize(width, height);
    tarnell::bench::FirstPaint watch(main);
    main->installEventFilter(&watch);
    main->show();
    return QApplication::exec();
}
