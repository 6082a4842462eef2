/*
 * Notes each wakeup a session requests and when its timers went on, then works out whether the two
 * agree. Requests pass through WatchedClock to the wrapped clock, and wakeups come back through it
 * to the session. TimerWatch stamps each switch-on as operations are mirrored to it, and nextTick
 * counts whole intervals from that stamp. timerMismatches joins both records with the model, so
 * all three must belong to the same session and the watch must read the same time as the clock.
 */
#include "watched_time.h"

#include "layout.h"
#include "operations.h"

#include <algorithm>
#include <stdexcept>

namespace tapsola::test {

namespace {

constexpr Control timers[] = {Control::Tmr1, Control::Tmr2, Control::Tmr3};

// Maps Tmr1 to 0, Tmr2 to 1 and Tmr3 to 2, which relies on their being consecutive in Control;
// another control would index outside on_.
std::size_t timerIndex(Control timer)
{
    return static_cast<std::size_t>(static_cast<int>(timer) - static_cast<int>(Control::Tmr1));
}

std::string shown(std::optional<Moment> at)
{
    return at ? std::to_string(at->count()) + " ns" : std::string("none");
}

} // namespace

Moment timerInterval(Control timer) { return std::chrono::milliseconds(layout::controlDesign({timer}).intervalMs); }

WatchedClock::WatchedClock(std::unique_ptr<Clock> inner)
    : inner_(std::move(inner)), manual_(dynamic_cast<ManualClock*>(inner_.get()))
{
    // The count and time are noted before wake(), so code that runs during the wakeup already sees
    // them.
    inner_->setWakeHandler([this] {
        ++wakeups_;
        wokeAt_ = inner_->now();
        wake();
    });
}

// The handler holds this object's address, so it is removed before the members it writes are
// destroyed.
WatchedClock::~WatchedClock() { inner_->setWakeHandler(nullptr); }

void WatchedClock::wakeAt(std::optional<Moment> at, bool precise)
{
    // The request is noted in full before it is passed on, and the handler comes last, so a
    // handler may compare the new request with the model.
    asked_ = at;
    askedPrecise_ = precise;
    askedAt_ = inner_->now();
    inner_->wakeAt(at, precise);
    if (askedHandler_)
        askedHandler_();
}

TimerWatch::TimerWatch(Session& session, const Clock& clock) : clock_(clock)
{
    const WindowModel& m = session.model();
    for (Control t : timers)
        if (timerOn(m, t))
            on_[timerIndex(t)] = clock_.now();
    subscription_ = session.subscribe(*this);
}

void TimerWatch::mirror(const WindowModel& m, const Changes&, const Operation& op)
{
    for (Control t : timers) {
        std::optional<Moment>& on = on_[timerIndex(t)];
        if (!timerOn(m, t)) {
            // Forgetting the old moment lets the next switch-on start a new count; a timer that
            // stays on keeps its first stamp.
            on.reset();
        } else if (!on) {
            // A tick is handed over after its due moment, which only the session knows.
            if (op.kind == Operation::Kind::Tick)
                throw std::logic_error("a tick switched a timer on: its moment is unknown here");
            on = clock_.now();
        }
    }
}

std::optional<Moment> TimerWatch::switchedOn(Control timer) const { return on_[timerIndex(timer)]; }

std::optional<Moment> TimerWatch::nextTick(Control timer, Moment after) const
{
    const std::optional<Moment> on = switchedOn(timer);
    if (!on)
        return std::nullopt;
    const Moment interval = timerInterval(timer);
    return *on + ((after - *on) / interval + 1) * interval;
}

void advanceToTick(ManualClock& clock, const TimerWatch& watch, Control timer)
{
    if (const std::optional<Moment> at = watch.nextTick(timer))
        clock.advance(*at - clock.now());
}

std::string timerMismatches(const WindowModel& m, const WatchedClock& clock, const TimerWatch& watch, Moment frame)
{
    const bool tmr1 = timerOn(m, Control::Tmr1);
    const bool spin = timerOn(m, Control::Tmr2);
    const bool placing = timerOn(m, Control::Tmr3);
    const Moment at = clock.askedAt();
    const std::optional<Moment> asked = clock.asked();
    std::string out;
    auto report = [&out](const std::string& what) { out += (out.empty() ? "" : "\n") + what; };
    const std::string timersOn = std::string("timers on:") + (tmr1 ? " Tmr1" : "") + (spin ? " Tmr2" : "") +
                                 (placing ? " Tmr3" : "");
    if (!tmr1 && !spin && !placing) {
        if (asked)
            report("no timer on, yet a wakeup is asked for at " + shown(asked));
        return out;
    }
    // Returns at once, since the checks below read the requested moment.
    if (!asked)
        return timersOn + ", yet no wakeup is asked for";
    if (clock.askedPrecise() != (spin || placing))
        report(timersOn + ", wakeup asked for " + (clock.askedPrecise() ? "precisely" : "roughly"));
    if (clock.manual() != nullptr) {
        std::optional<Moment> want;
        if (spin) {
            // The display frames count from the moment the spin started.
            const Moment start = *watch.switchedOn(Control::Tmr2);
            // The next frame boundary strictly after the request: with 16 ms frames, a start at 10
            // ms and a request at 30 ms, one whole frame has passed, so the wakeup belongs at 42
            // ms.
            want = start + ((at - start) / frame + 1) * frame;
        }
        if (placing) {
            const Moment tick = std::max(*watch.nextTick(Control::Tmr3, at), at);
            // With both timers on, the earlier of frame and tick wins.
            want = want ? std::min(*want, tick) : tick;
        }
        if (!want)
            want = at + idleWakeup;
        if (asked != want)
            report(timersOn + ", wakeup asked for at " + shown(asked) + ", not " + shown(want) + " (asked at " +
                   shown(at) + ")");
    } else {
        // The session read the steady clock a little before this clock noted the time of the request.
        const Moment ahead = *asked - at;
        // The delay between the two readings can only shorten the distance seen, so the full
        // interval is the upper limit. The idle case also has a lower one: with a 1 s bound,
        // anything above 500 ms and up to 1 s passes, which still catches a session that wakes far
        // too often.
        const bool fits = spin      ? ahead <= frame
                          : placing ? ahead <= timerInterval(Control::Tmr3)
                                    : ahead > idleWakeup / 2 && ahead <= idleWakeup;
        if (!fits)
            report(timersOn + ", wakeup asked for " + shown(ahead) + " ahead");
    }
    return out;
}

} // namespace tapsola::test
