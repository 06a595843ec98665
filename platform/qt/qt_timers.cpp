#include "platform/qt/qt_timers.h"

#include <QApplication>
#include <QTimer>
#include <algorithm>

#include "platform/win/messages.h"
#include "platform/win/window.h"

namespace qtws {

Timers::Timers() = default;
Timers::~Timers() = default;

void Timers::Set(win::HWND window, uint32_t id, uint32_t intervalMs) {
    Kill(window, id);
    const int interval = static_cast<int>(std::min<uint32_t>(intervalMs, 0x7FFFFFFF));
    auto timer = std::make_unique<QTimer>();
    QTimer* self = timer.get();
    QObject::connect(self, &QTimer::timeout, self, [self, window, id, interval] {
        if (QApplication::activeModalWidget() != nullptr) {
            self->setInterval(std::max(interval, kModalPoll));
            return;
        }
        if (self->interval() != interval) self->setInterval(interval);
        // The handler may kill this very timer: nothing of it is touched after the send.
        win::SendMessageA(window, win::WM_TIMER, id, 0);
    });
    self->setTimerType(Qt::PreciseTimer);
    self->start(interval);
    timers_[{window, id}] = std::move(timer);
}

void Timers::Kill(win::HWND window, uint32_t id) {
    auto it = timers_.find({window, id});
    if (it == timers_.end()) return;
    // Killed from inside its own timeout: QTimer may not be deleted in its own signal.
    it->second->stop();
    it->second.release()->deleteLater();
    timers_.erase(it);
}

}  // namespace qtws
