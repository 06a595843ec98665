// TTimer on the headless widget set: OnTimer from the loop while enabled, errors to the
// application's display, and nothing left running when it is disabled, loading or destroyed.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/vcl/vcl.h"
#include "platform/widgetset/headless.h"
#include "platform/win/window.h"

using namespace vcl;

namespace {

// The owner stands in for a form: timers made with it are destroyed by resetting it.
class TimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ws::SetWidgetSet(&set);
        windowsBefore = win::LiveWindowCount();
        Application->SetTitle("Morvane File");
    }
    void TearDown() override {
        // Must come before the checks and before the widget set is removed, since a running timer
        // is killed through the set when it is destroyed.
        owner.reset();
        EXPECT_EQ(set.RunningTimers(), 0u);
        EXPECT_EQ(win::LiveWindowCount(), windowsBefore);
        ws::SetWidgetSet(nullptr);
    }
    ws::HeadlessWidgetSet set;
    size_t windowsBefore = 0;
    std::unique_ptr<TComponent> owner = std::make_unique<TComponent>(nullptr);
};

TEST_F(TimerTest, RunsWhileEnabledAndAnErrorGoesToTheErrorDisplay) {
    auto* timer = new TTimer(owner.get());
    // Enabled is true from the start, so only the missing handler holds the timer back.
    EXPECT_EQ(set.RunningTimers(), 0u) << "no handler, no timer";
    int ticks = 0;
    timer->SetOnTimer([&](TObject* sender) {
        EXPECT_EQ(sender, timer);
        // Tick 1 does nothing, tick 2 throws, tick 3 shows that the timer survived, and tick 4
        // disables it. With no timer and no action left, RunMessageLoop returns.
        if (++ticks == 2) throw std::runtime_error("slice failed");
        if (ticks == 4) timer->SetEnabled(false);
    });
    EXPECT_EQ(set.RunningTimers(), 1u);
    set.RunMessageLoop();
    EXPECT_EQ(ticks, 4) << "the timer went on after the error, until it was disabled";
    ASSERT_EQ(set.MessageBoxes().size(), 1u);
    // The thrown text has no full stop; the one expected here is added on the way to the message
    // box.
    EXPECT_EQ(set.MessageBoxes()[0].text, "slice failed.");
    EXPECT_EQ(set.MessageBoxes()[0].icon, ws::MessageBoxIcon::Stop);

    timer->SetEnabled(true);
    // Changing the interval kills the running timer and sets it again, so the count stays at one.
    timer->SetInterval(0);
    EXPECT_EQ(set.RunningTimers(), 1u);
    owner.reset();  // destroyed with its owner: its timer and window go too
    EXPECT_EQ(set.RunningTimers(), 0u);
}

TEST_F(TimerTest, ATimerOfADesignStartsWhenTheDesignIsLoaded) {
    TTimer* timer = nullptr;
    int ticks = 0;
    // Enabled, interval and handler are all in place inside the callback, yet the start waits for
    // the end of loading, when Loaded looks at the state again.
    owner->LoadDesign([&] {
        timer = new TTimer(owner.get());
        timer->SetInterval(5);
        timer->SetOnTimer([&](TObject*) { ++ticks; });
        EXPECT_EQ(set.RunningTimers(), 0u) << "not while loading";
    });
    EXPECT_EQ(set.RunningTimers(), 1u);
    EXPECT_EQ(set.FireTimers(), 1);
    EXPECT_EQ(ticks, 1);
    timer->SetEnabled(false);
    EXPECT_EQ(set.FireTimers(), 0);
}

}  // namespace
