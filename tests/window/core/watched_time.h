#pragma once

// What a session does with its time, seen from outside it: the wakeups it asks of its clock and when each
// timer ticks next. For tests and the benchmark; the session itself has no hooks for them.

#include "clock.h"
#include "session.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tapsola::test {

// The session wakes at least this often while Tmr1 runs and nothing else is due.
inline constexpr Moment idleWakeup = std::chrono::seconds(1);

// A timer's interval, as the layout gives it.
Moment timerInterval(Control timer);

// A clock that hands everything on to the clock it wraps (the steady clock or a manual one), and remembers
// what the session last asked of it and how often it woke the session.
class WatchedClock : public Clock {
public:
    explicit WatchedClock(std::unique_ptr<Clock> inner);
    WatchedClock(const WatchedClock&) = delete;
    WatchedClock& operator=(const WatchedClock&) = delete;
    ~WatchedClock() override;

    Moment now() const override { return inner_->now(); }
    void wakeAt(std::optional<Moment> at, bool precise) override;
    void whenRunning(std::function<void()> f) override { inner_->whenRunning(std::move(f)); }

    // The wrapped clock when it is a manual one, else nullptr: moving it wakes the session through this one.
    ManualClock* manual() const { return manual_; }
    // The wakeup last asked for: empty before the first request, when nothing is due, and once the session
    // has closed.
    std::optional<Moment> asked() const { return asked_; }
    bool askedPrecise() const { return askedPrecise_; }
    // The clock's time when the wakeup was asked for.
    Moment askedAt() const { return askedAt_; }
    // Called after each request, once it is noted; empty: nothing is called.
    void setAskedHandler(std::function<void()> handler) { askedHandler_ = std::move(handler); }
    // Times this clock has woken the session, and its time at the last, read before the session read it: the
    // session has caught up to at least that moment.
    long wakeups() const { return wakeups_; }
    Moment wokeAt() const { return wokeAt_; }

private:
    std::unique_ptr<Clock> inner_;
    ManualClock* manual_ = nullptr;
    std::optional<Moment> asked_;
    bool askedPrecise_ = false;
    Moment askedAt_{};
    std::function<void()> askedHandler_;
    long wakeups_ = 0;
    Moment wokeAt_{};
};

// When each timer ticks next, by the rule the session keeps: a timer switched on at moment t ticks at
// t + its interval, t + 2 intervals, ... while the model has it on. A view of the session: a click's moment
// is the clock's time when it is handed over, exact on a manual clock only. Only clicks switch timers on.
class TimerWatch : public View {
public:
    // Subscribed for as long as it lives; the session must outlive it. The timers that the model has on
    // now count from the clock's time now: made as the session starts, before a manual clock first moves.
    TimerWatch(Session& session, const Clock& clock);
    TimerWatch(const TimerWatch&) = delete;
    TimerWatch& operator=(const TimerWatch&) = delete;

    void mirror(const WindowModel& m, const Changes& changes, const Operation& op) override;

    // When the model last switched the timer on; empty while it has it off.
    std::optional<Moment> switchedOn(Control timer) const;
    // The timer's first tick after `after`; empty while the model has it off.
    std::optional<Moment> nextTick(Control timer, Moment after) const;
    std::optional<Moment> nextTick(Control timer) const { return nextTick(timer, clock_.now()); }

private:
    const Clock& clock_;
    std::array<std::optional<Moment>, 3> on_{}; // Tmr1, Tmr2, Tmr3
    Session::Subscription subscription_;
};

// Moves the manual clock on to the timer's next tick, so that the session wakes and delivers it, with every
// other tick due by then, as the program does; nothing while the model has the timer off.
void advanceToTick(ManualClock& clock, const TimerWatch& watch, Control timer);

// Where the wakeup that the session last asked for disagrees with the timers that the model has on: it wakes
// at each display frame of `frame` while Tmr2 runs, at Tmr3's tick, else once per idleWakeup while Tmr1 runs,
// and not at all when none runs; precisely while Tmr2 or Tmr3 runs. Exact on a manual clock; on the steady
// clock only how far ahead it wakes is known. Empty when they agree.
std::string timerMismatches(const WindowModel& m, const WatchedClock& clock, const TimerWatch& watch, Moment frame);

} // namespace tapsola::test
