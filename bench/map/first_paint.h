// The end of a start-up measurement: the process ends as soon as the first top-level window has
// been painted and put on the screen, so that the time from outside, from the start of the
// process to its exit, is the time to the window's first picture.
#pragma once
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <unistd.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace bench {

// With MORVANE_MAP_PHASES set, each phase's time since main began, in milliseconds, on the
// standard error: where a start-up's time goes.
inline void Phase(const char* name) {
    static const bool shown = std::getenv("MORVANE_MAP_PHASES") != nullptr;
    static timespec start{};
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (start.tv_sec == 0 && start.tv_nsec == 0) start = now;
    if (shown)
        std::fprintf(stderr, "%-28s %8.2f ms\n", name, (now.tv_sec - start.tv_sec) * 1e3 + (now.tv_nsec - start.tv_nsec) / 1e6);
}

class EndAtFirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && !shown_ && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            shown_ = true;
            Phase("shown");
        }
        if (event->type() == QEvent::Paint && !ending_) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->isWindow() && widget->isVisible()) {
                ending_ = true;
                Phase("first paint");
                // After this paint and its flush to the window system, at the loop's next turn.
                QTimer::singleShot(0, [] {
                    Phase("painted");
                    std::fflush(stdout);
                    _exit(0);
                });
            }
        }
        return false;
    }

private:
    bool shown_ = false;
    bool ending_ = false;
};

}  // namespace bench
