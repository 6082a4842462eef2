#pragma once

#include "operations.h"
#include "window_model.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

namespace tapsola {

// A moment on the session's monotonic clock, counted from an origin of the clock's choice.
using Moment = std::chrono::nanoseconds;

// When each tick of the three timers falls due, and which ticks to deliver before a given moment, so that
// the logic sees exactly the operations that perfect timers would give however late or seldom the session
// wakes. A timer switched on at moment t is due at t + interval, t + 2 intervals, ... until an operation
// switches it off; the session delivers every tick due at or before the moment of whatever it delivers next.
// Needs no toolkit and reads no clock: the caller says what time it is.
class TickScheduler {
public:
    // Intervals of Tmr1, Tmr2 and Tmr3; each > 0.
    explicit TickScheduler(std::array<Moment, 3> intervals);

    // The event loop starts at `now`: the timers that the model has on are due one interval later.
    void start(const WindowModel& m, Moment now);

    // The longest stretch of ticks that one catch-up delivers. The session wakes at least once a second, and
    // a busy machine may hold it back a few seconds more; a longer gap means that the process was stopped
    // or the machine slept, and then the ticks due before the last maxBacklog are dropped, as a toolkit
    // timer drops the ticks it missed. Delivering them would cost the window a burst that grows with the
    // pause (about 0.2 ms per second of it) and show nothing: only the latest state is ever drawn.
    static constexpr Moment maxBacklog = std::chrono::seconds(5);

    // Delivers in due-time order every tick due at or before `now` and after `now - maxBacklog`, each as
    // tick(m, timer) followed by afterTick(timer, its due moment), and reads the timers from the model again
    // after each. Ticks due together come Tmr1, Tmr2, Tmr3. Within maxBacklog none is dropped, however
    // late the session: each one moves the random source. Returns the number of ticks delivered.
    template <typename AfterTick>
    std::int64_t catchUp(WindowModel& m, Moment now, AfterTick&& afterTick)
    {
        dropBacklog(now);
        std::int64_t delivered = 0;
        for (int k = earliest(); k >= 0 && *due_[k] <= now; k = earliest()) {
            const Moment at = *due_[k];
            due_[k] = at + intervals_[k];
            const Control timer = timerAt(k);
            tick(m, timer);
            afterTick(timer, at);
            follow(m, at);
            ++delivered;
        }
        return delivered;
    }

    // After an operation that ran at `now` outside catchUp (a click): a timer it switched on is due one
    // interval later, a timer it switched off never again. A timer left on keeps its due times.
    void follow(const WindowModel& m, Moment now);

    bool running(Control timer) const { return due_[indexOf(timer)].has_value(); }
    // The next tick of the timer; empty while it is off.
    std::optional<Moment> due(Control timer) const { return due_[indexOf(timer)]; }

    // What a person can see and when the session must wake for it, after `now`: the next display frame while
    // Tmr2 spins (frames counted from the moment Tmr2 was switched on), Tmr3's tick, and otherwise, while
    // Tmr1 runs, one wakeup per idleBound to keep the catch-up short. Empty when nothing is due at all.
    std::optional<Moment> nextWakeup(Moment now, Moment frame, Moment idleBound) const;

private:
    static constexpr int timerCount = 3;
    static constexpr int indexOf(Control timer) { return static_cast<int>(timer) - static_cast<int>(Control::Tmr1); }
    static constexpr Control timerAt(int k) { return static_cast<Control>(static_cast<int>(Control::Tmr1) + k); }
    // The timer with the earliest due time, the lowest index among equals; -1 when none runs.
    int earliest() const;
    // Moves each running timer past its ticks due at or before now - maxBacklog, in whole intervals, so
    // that it keeps its phase; a timer due once (Tmr3) still ticks once.
    void dropBacklog(Moment now);

    std::array<Moment, timerCount> intervals_;
    std::array<std::optional<Moment>, timerCount> due_{};
    Moment spinStart_{}; // when Tmr2 was last switched on: the origin of the display frames
};

} // namespace tapsola
