// The reference program of the whole-process rows: a minimal Qt Widgets program that
// loads Tarnell.uir with a plain QUiLoader and exits.
//   bench_uir_minimal FILE          load, then exit
//   bench_uir_minimal FILE --show   load, show the main window, exit after its first paint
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
    tarnell::bench::FirstPaint watch(main);
    main->installEventFilter(&watch);
    main->show();
    return QApplication::exec();
}
