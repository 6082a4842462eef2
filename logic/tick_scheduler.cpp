/*
 * Keeps one due time per timer and brings it into line with the timers the model has on. start and
 * follow set or clear due times, dropBacklog and earliest serve the catch-up loop, and nextWakeup
 * tells the caller when to wake next.
 */
#include "tick_scheduler.h"

#include <algorithm>
#include <stdexcept>

namespace tapsola {

TickScheduler::TickScheduler(std::array<Moment, 3> intervals) : intervals_(intervals)
{
    for (Moment interval : intervals_)
        if (interval <= Moment::zero())
            throw std::invalid_argument("timer interval must be positive");
}

void TickScheduler::start(const WindowModel& m, Moment now)
{
    due_ = {};
    follow(m, now);
}

void TickScheduler::follow(const WindowModel& m, Moment now)
{
    for (int k = 0; k < timerCount; ++k) {
        const bool on = timerOn(m, timerAt(k));
        if (!on) {
            due_[k].reset();
        } else if (!due_[k]) {
            // Reached only when the timer had no due time, so a timer that stays on keeps its
            // rhythm.
            due_[k] = now + intervals_[k];
            if (timerAt(k) == Control::Tmr2)
                spinStart_ = now;
        }
    }
}

void TickScheduler::dropBacklog(Moment now)
{
    const Moment oldest = now - maxBacklog;
    // Lands on the first due time after oldest: with interval 10, due 3 and oldest 25, it adds (22
    // / 10 + 1) * 10 = 30 and gives 33.
    for (int k = 0; k < timerCount; ++k)
        if (due_[k] && *due_[k] <= oldest)
            *due_[k] += ((oldest - *due_[k]) / intervals_[k] + 1) * intervals_[k];
}

int TickScheduler::earliest() const
{
    int best = -1;
    for (int k = 0; k < timerCount; ++k)
        if (due_[k] && (best < 0 || *due_[k] < *due_[best]))
            best = k;
    return best;
}

std::optional<Moment> TickScheduler::nextWakeup(Moment now, Moment frame, Moment idleBound) const
{
    std::optional<Moment> wake;
    auto consider = [&wake](Moment t) { wake = wake ? std::min(*wake, t) : t; };
    if (running(Control::Tmr2)) {
        // The first frame boundary after now, so that frames neither drift nor come twice.
        const auto framesDone = (now - spinStart_) / frame;
        consider(spinStart_ + (framesDone + 1) * frame);
    }
    if (const auto placing = due(Control::Tmr3))
        consider(std::max(*placing, now));
    if (!wake && running(Control::Tmr1))
        consider(now + idleBound);
    return wake;
}

} // namespace tapsola
