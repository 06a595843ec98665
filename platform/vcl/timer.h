// The timer component (TTimer of the ExtCtrls unit): OnTimer runs every Interval milliseconds
// while the timer is enabled, from the message loop, between the user's events.
//
// It is a component without a place on the screen that keeps a window of its own, which the
// widget set sends WM_TIMER; an exception that escapes OnTimer goes to the application's error
// display and the timer goes on. Interval 0 (our own addition) runs OnTimer whenever the loop has
// no other event waiting: work done in slices, each handled to its end before the next event.
// Like every timer of the widget set, it is held while a modal dialog or message box is open.
#pragma once
#include <cstdint>

#include "platform/vcl/classes.h"
#include "platform/win/types.h"

namespace vcl {

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool Value);
    uint32_t Interval() const { return interval_; }
    void SetInterval(uint32_t Value);
    // Setting the handler starts or stops the timer as Enabled says: without one it never runs.
    const TNotifyEvent& OnTimer() const { return onTimer_; }
    void SetOnTimer(TNotifyEvent Value);

    void Loaded() override;

protected:
    virtual void Timer();

private:
    // Kills the widget set's timer and, when enabled, with a handler and not loading, sets it
    // anew.
    void UpdateTimer();

    bool enabled_ = true;
    uint32_t interval_ = 1000;
    TNotifyEvent onTimer_;
    win::WNDPROC proc_ = 0;
    win::HWND window_ = 0;
    bool running_ = false;
};

}  // namespace vcl
