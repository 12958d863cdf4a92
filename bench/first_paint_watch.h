// Ends the event loop once a window's first paint has been delivered: the end point of
// the start-up measurements, for the program's harness and its reference alike.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

namespace tarnell::bench {

class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* w) : w_(w) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == w_ && e->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
        }
        return false;
    }

private:
    QWidget* w_;
    bool seen_ = false;
};

}  // namespace tarnell::bench
