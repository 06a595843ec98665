// The widget set's timers on Qt: one QTimer each, which sends WM_TIMER to the timer's window.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "platform/win/types.h"

class QTimer;

namespace qtws {

class Timers {
public:
    Timers();
    ~Timers();
    // See ws::WidgetSet::SetTimer: a timeout while a modal dialog or box is open sends nothing
    // and looks again a little later (kModalPoll), so that a timer of interval 0 does not spin
    // while the user answers a dialog.
    void Set(win::HWND window, uint32_t id, uint32_t intervalMs);
    void Kill(win::HWND window, uint32_t id);
    size_t Count() const { return timers_.size(); }

    static constexpr int kModalPoll = 50;

private:
    std::map<std::pair<win::HWND, uint32_t>, std::unique_ptr<QTimer>> timers_;
};

}  // namespace qtws
