// A bare Qt 6 window with a menu bar of three menus and a status bar, shown and ended at its
// first paint: the yardstick of the program's start-up (window_map.cpp).
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

#include "bench/map/first_paint.h"

int main(int argc, char* argv[]) {
    bench::Phase("main");
    QApplication application(argc, argv);
    bench::Phase("application");
    bench::EndAtFirstPaint end;
    application.installEventFilter(&end);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare"));
    for (const char* title : {"&File", "&Mode", "&Help"}) {
        QMenu* menu = window.menuBar()->addMenu(QString::fromUtf8(title));
        menu->addAction(QStringLiteral("Item"));
    }
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    window.resize(640, 480);
    bench::Phase("window made");
    window.show();
    return application.exec();
}
