#pragma once

#include "tick_scheduler.h"

#include <chrono>
#include <functional>
#include <optional>

namespace tapsola {

// One refresh period of a screen that refreshes `hz` times a second; 60 Hz where the screen does not say.
inline Moment refreshPeriod(double hz)
{
    return std::chrono::duration_cast<Moment>(std::chrono::duration<double>(1.0 / (hz >= 1 ? hz : 60.0)));
}

// Where the program's time comes from, and what wakes it. The session asks for a wakeup when a person will
// see something; between wakeups the program sleeps. Two implementations: the steady clock with one
// single-shot timer (steady_clock.h) and a manual clock for tests, which stands still until told to move.
class Clock {
public:
    virtual ~Clock() = default;

    // Monotonic, from an origin of the clock's choice.
    virtual Moment now() const = 0;
    // Calls the wake handler once at `at` or soon after, replacing any earlier request; never when empty.
    // `precise`: a person sees what the wakeup delivers, so it is kept to the millisecond.
    virtual void wakeAt(std::optional<Moment> at, bool precise) = 0;
    // Calls `f` once, when the event loop runs; at once where no event loop drives the clock.
    virtual void whenRunning(std::function<void()> f) = 0;

    // The one handler of every wakeup; empty: wakeups do nothing.
    void setWakeHandler(std::function<void()> handler) { wake_ = std::move(handler); }

protected:
    void wake() const
    {
        if (wake_)
            wake_();
    }

private:
    std::function<void()> wake_;
};

// Time that moves only when a test moves it. It starts at 0, nothing wakes by itself, and the event loop
// counts as running from the start.
class ManualClock : public Clock {
public:
    Moment now() const override { return now_; }
    void wakeAt(std::optional<Moment>, bool) override {}
    void whenRunning(std::function<void()> f) override { f(); }

    // Moves the clock on by `by` (>= 0) and wakes, as the timer would: every tick due by then is delivered.
    void advance(Moment by)
    {
        now_ += by;
        wake();
    }

private:
    Moment now_{};
};

} // namespace tapsola
