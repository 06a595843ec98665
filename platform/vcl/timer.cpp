/*
 * Joins a hidden window to the widget set's timers: WM_TIMER reaches the window's procedure, which
 * calls Timer and so the handler. Setters and Loaded end in UpdateTimer, the one place that starts
 * the timer, and running_ remembers whether there is one to kill.
 */
#include "platform/vcl/timer.h"

#include "platform/vcl/forms.h"
#include "platform/vcl/objinst.h"
#include "platform/widgetset/widgetset.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

namespace vcl {

namespace {
// One number serves for all timers, since each has a window of its own and the widget set tells
// timers apart by window and id together.
constexpr uint32_t kTimerId = 1;
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
    proc_ = MakeObjectInstance([this](TMessage& message) {
        if (message.Msg != win::WM_TIMER) return;
        try {
            Timer();
        } catch (...) {
            // Caught here so that the exception does not travel out through the window procedure
            // into the message loop.
            Application->HandleException(this);
        }
    });
    window_ = win::CreateWindowHandle(proc_);
}

TTimer::~TTimer() {
    IncludeState(csDestroying);
    if (running_) {
        try {
            ws::CurrentWidgetSet().KillTimer(window_, kTimerId);
        } catch (...) {
            // The widget set has gone first, and its timers with it.
        }
    }
    // The window goes before the procedure it calls.
    win::DestroyWindow(window_);
    FreeObjectInstance(proc_);
}

void TTimer::SetEnabled(bool Value) {
    if (Value == enabled_) return;
    enabled_ = Value;
    UpdateTimer();
}

void TTimer::SetInterval(uint32_t Value) {
    if (Value == interval_) return;
    interval_ = Value;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent Value) {
    onTimer_ = std::move(Value);
    UpdateTimer();
}

void TTimer::Loaded() {
    TComponent::Loaded();
    UpdateTimer();
}

void TTimer::Timer() {
    if (onTimer_) onTimer_(this);
}

void TTimer::UpdateTimer() {
    ws::WidgetSet& widgetSet = ws::CurrentWidgetSet();
    if (running_) widgetSet.KillTimer(window_, kTimerId);
    // Worked out anew from the whole state, so the order of the setters does not matter: a handler
    // set while disabled starts nothing, and SetEnabled(true) then does.
    running_ = enabled_ && onTimer_ && !ComponentState().Contains(csLoading) &&
               !ComponentState().Contains(csDesigning) && !ComponentState().Contains(csDestroying);
    if (running_) widgetSet.SetTimer(window_, kTimerId, interval_);
}

}  // namespace vcl
