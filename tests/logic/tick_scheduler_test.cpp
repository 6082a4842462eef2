// The scheduler gives the logic exactly the operations of perfect timers, whenever the session wakes.
// Time is a number here: no clock is read and nothing waits.

#include "model_fixture.h"
#include "operations.h"
#include "tick_scheduler.h"

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <queue>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace tapsola {
namespace {

using namespace std::chrono_literals;

constexpr std::array<Moment, 3> intervals{Moment(2ms), Moment(2ms), Moment(20ms)};
constexpr Moment frame = 16'666'667ns; // 60 Hz
constexpr Moment idleBound = 1s;

// One operation as the logic received it, with the moment it stands for.
struct Operation {
    bool isTick;
    ControlRef ref;
    Moment at;

    bool operator==(const Operation&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Operation& op)
{
    return out << (op.isTick ? "tick " : "click ") << op.ref << " at " << op.at.count() << " ns";
}

// The session's side, driven by a clock the test sets: catch-up, then the click, then follow.
class Driven {
public:
    explicit Driven(WindowModel model) : m(std::move(model)) { scheduler.start(m, Moment::zero()); }

    void catchUp(Moment t)
    {
        now = std::max(now, t);
        scheduler.catchUp(m, now, [this](Control timer, Moment at) { log.push_back({true, {timer}, at}); });
    }

    // False when the window would not deliver the click (hidden or disabled control).
    bool click(ControlRef r, Moment t)
    {
        catchUp(t);
        if (!acceptsClick(m, r))
            return false;
        tapsola::click(m, r);
        scheduler.follow(m, now);
        log.push_back({false, r, now});
        return true;
    }

    std::vector<Control> ticksOnly() const
    {
        std::vector<Control> out;
        for (const Operation& op : log)
            if (op.isTick)
                out.push_back(op.ref.control);
        return out;
    }

    WindowModel m;
    TickScheduler scheduler{intervals};
    Moment now{};
    std::vector<Operation> log;
};

std::int64_t countOf(const std::vector<Control>& ticks, Control t)
{
    return std::count(ticks.begin(), ticks.end(), t);
}

TEST(TickScheduler, RefusesAnIntervalThatIsNotPositive)
{
    EXPECT_THROW(TickScheduler({Moment(2ms), Moment::zero(), Moment(20ms)}), std::invalid_argument);
    EXPECT_THROW(TickScheduler({Moment(-1ms), Moment(2ms), Moment(20ms)}), std::invalid_argument);
}

TEST(TickScheduler, Tmr1TicksEveryIntervalFromTheStart)
{
    Driven d(test::loadedModel());
    EXPECT_EQ(d.scheduler.due(Control::Tmr1), Moment(2ms));
    d.catchUp(1999us);
    EXPECT_TRUE(d.log.empty());
    d.catchUp(10ms);
    ASSERT_EQ(d.log.size(), 5u);
    for (std::size_t k = 0; k < d.log.size(); ++k)
        EXPECT_EQ(d.log[k], (Operation{true, {Control::Tmr1}, Moment(2ms) * static_cast<int>(k + 1)}));
}

// A timer switched on by a click is first due one full interval after the click, not on the grid of
// another timer and not at once.
TEST(TickScheduler, FirstTickComesOneFullIntervalAfterTheSwitchOn)
{
    Driven d(test::openBoardModel(25));
    ASSERT_TRUE(d.click({Control::Cmdstart}, 5300us));
    EXPECT_EQ(d.scheduler.due(Control::Tmr2), Moment(7300us));
    d.catchUp(7299us);
    EXPECT_EQ(countOf(d.ticksOnly(), Control::Tmr2), 0);
    d.catchUp(7300us);
    EXPECT_EQ(d.log.back(), (Operation{true, {Control::Tmr2}, Moment(7300us)}));
    EXPECT_EQ(d.m.hasLit, 1);
}

// Cmdstop switches Tmr2 off: no tick of it comes afterwards, even one that the session has not yet caught
// up on; the slot lit at the stop is the slot placed.
TEST(TickScheduler, NoTickAfterTheSwitchOff)
{
    Driven d(test::openBoardModel(40, {3, 7}));
    ASSERT_TRUE(d.click({Control::Cmdstart}, 1ms));
    d.catchUp(100ms);
    ASSERT_TRUE(d.click({Control::Cmdstop}, 100ms + 500us));
    const std::int16_t drawn = d.m.litSlot;
    const std::size_t atStop = d.log.size();
    EXPECT_FALSE(d.scheduler.running(Control::Tmr2));
    d.catchUp(10s);
    for (std::size_t k = atStop; k < d.log.size(); ++k)
        EXPECT_NE(d.log[k].ref.control, Control::Tmr2) << d.log[k];
    EXPECT_EQ(d.m.targetSlot, drawn);
    EXPECT_TRUE(d.m.controls.visible({Control::Txtnimi}));
}

// Tmr3 ticks once per switch-on, Tmr3's interval after it: by a stop and by a yes on the new-name prompt.
TEST(TickScheduler, Tmr3TicksOncePerSwitchOn)
{
    Driven d(test::openBoardModel(25));
    ASSERT_TRUE(d.click({Control::Cmdstart}, 1ms));
    ASSERT_TRUE(d.click({Control::Cmdstop}, 9ms));
    d.catchUp(2s);
    ASSERT_TRUE(d.click({Control::Cmdok}, 2s));
    ASSERT_TRUE(d.click(Lblnro(d.m.targetSlot == 0 ? 1 : 0), 3s));
    ASSERT_TRUE(d.click({Control::Cmdyes}, 3s + 1ms));
    // As long as one catch-up delivers whole: and no second tick in all that time.
    d.catchUp(3s + TickScheduler::maxBacklog);

    std::vector<Moment> placements;
    for (const Operation& op : d.log)
        if (op.isTick && op.ref.control == Control::Tmr3)
            placements.push_back(op.at);
    EXPECT_EQ(placements, (std::vector<Moment>{Moment(29ms), Moment(3s + 21ms)}));
}

TEST(TickScheduler, TicksDueTogetherComeInTimerOrderAndBeforeAClickAtThatMoment)
{
    Driven d(test::openBoardModel(25));
    ASSERT_TRUE(d.click({Control::Cmdstart}, 4ms)); // Tmr2 now shares Tmr1's grid
    // A stop at exactly the first spin tick's moment comes after that tick, so it is taken.
    ASSERT_TRUE(d.click({Control::Cmdstop}, 6ms));
    const std::vector<Operation> expected{
        {true, {Control::Tmr1}, Moment(2ms)}, {true, {Control::Tmr1}, Moment(4ms)},
        {false, {Control::Cmdstart}, Moment(4ms)}, {true, {Control::Tmr1}, Moment(6ms)},
        {true, {Control::Tmr2}, Moment(6ms)}, {false, {Control::Cmdstop}, Moment(6ms)},
    };
    EXPECT_EQ(d.log, expected);
    EXPECT_TRUE(d.scheduler.running(Control::Tmr3));
}

// A stop before the first spin tick is ignored by the logic, and the spin goes on with its due times.
TEST(TickScheduler, AStopBeforeTheFirstSpinTickLeavesTheSpinRunning)
{
    Driven d(test::openBoardModel(25));
    ASSERT_TRUE(d.click({Control::Cmdstart}, 3ms));
    ASSERT_TRUE(d.click({Control::Cmdstop}, 4ms));
    EXPECT_EQ(d.scheduler.due(Control::Tmr2), Moment(5ms));
    EXPECT_FALSE(d.scheduler.running(Control::Tmr3));
    ASSERT_TRUE(d.click({Control::Cmdstop}, 5ms));
    EXPECT_FALSE(d.scheduler.running(Control::Tmr2));
}

// After a pause (the process stopped, the machine asleep) one catch-up delivers the ticks of the last
// maxBacklog only, each timer in its own phase: the cost of the first frame after the pause no longer
// grows with it. Within maxBacklog every tick comes, and what runs goes on running.
struct GapCase {
    const char* name;
    int clicks;  // 0: idle; 1: Cmdstart at 1 ms, a spin runs; 2: and Cmdstop at 5 ms, Tmr3 due at 25 ms
    Moment gap;  // from the last click (or the start) to the catch-up
    std::array<std::int64_t, 3> ticks; // of Tmr1, Tmr2 and Tmr3 in that catch-up
};

std::ostream& operator<<(std::ostream& out, const GapCase& c) { return out << c.name; }

class AfterAGap : public testing::TestWithParam<GapCase> {};

TEST_P(AfterAGap, OnlyTheLastBacklogIsDelivered)
{
    const GapCase& c = GetParam();
    Driven d(test::openBoardModel(25));
    Moment last{};
    if (c.clicks >= 1) {
        ASSERT_TRUE(d.click({Control::Cmdstart}, last = 1ms));
    }
    if (c.clicks >= 2) {
        ASSERT_TRUE(d.click({Control::Cmdstop}, last = 5ms));
    }
    const std::size_t before = d.log.size();
    const Moment now = last + c.gap;
    d.catchUp(now);

    std::array<std::int64_t, 3> ticks{};
    for (std::size_t k = before; k < d.log.size(); ++k) {
        const Operation& op = d.log[k];
        ASSERT_TRUE(op.isTick);
        EXPECT_GT(op.at, now - TickScheduler::maxBacklog) << op;
        ++ticks[static_cast<std::size_t>(static_cast<int>(op.ref.control) - static_cast<int>(Control::Tmr1))];
    }
    EXPECT_EQ(ticks, c.ticks);
    // The timers keep their phase (every 2 ms from their switch-on) and go on: a spin still spins.
    const std::optional<Moment> tmr1 = d.scheduler.due(Control::Tmr1);
    ASSERT_TRUE(tmr1.has_value());
    EXPECT_GT(*tmr1, now);
    EXPECT_EQ(*tmr1 % intervals[0], Moment::zero());
    EXPECT_EQ(d.scheduler.running(Control::Tmr2), c.clicks == 1);
    if (c.clicks == 1) {
        EXPECT_GT(*d.scheduler.due(Control::Tmr2), now);
        EXPECT_EQ((*d.scheduler.due(Control::Tmr2) - 1ms) % intervals[1], Moment::zero());
    }
    EXPECT_FALSE(d.scheduler.running(Control::Tmr3));
}

constexpr Moment day = std::chrono::hours(24);

INSTANTIATE_TEST_SUITE_P(
    Scheduler, AfterAGap,
    testing::Values(GapCase{"AFrameIdle", 0, frame, {8, 0, 0}},
                    GapCase{"ASecondIdle", 0, 1s, {500, 0, 0}},
                    GapCase{"TheWholeBacklogIdle", 0, TickScheduler::maxBacklog, {2500, 0, 0}},
                    GapCase{"JustBeyondItIdle", 0, TickScheduler::maxBacklog + 2ms, {2500, 0, 0}},
                    GapCase{"AnHourIdle", 0, 1h, {2500, 0, 0}},
                    GapCase{"ADayIdle", 0, day, {2500, 0, 0}},
                    GapCase{"AFrameSpinning", 1, frame, {8, 8, 0}},
                    GapCase{"ASecondSpinning", 1, 1s, {500, 500, 0}},
                    GapCase{"AnHourSpinning", 1, 1h, {2500, 2500, 0}},
                    GapCase{"ADaySpinning", 1, day, {2500, 2500, 0}},
                    GapCase{"ASecondAfterAStop", 2, 1s, {500, 0, 1}},
                    GapCase{"ADayAfterAStop", 2, day, {2500, 0, 1}}),
    [](const testing::TestParamInfo<GapCase>& info) { return std::string(info.param.name); });

// Within the backlog a catch-up is exact however late: ticks come as perfect timers give them.
TEST(TickScheduler, CatchesUpOnTheWholeBacklogExactly)
{
    Driven d(test::openBoardModel(25));
    WindowModel expected = d.m;
    const std::int64_t delivered = d.scheduler.catchUp(d.m, TickScheduler::maxBacklog,
                                                       [](Control timer, Moment) { EXPECT_EQ(timer, Control::Tmr1); });
    EXPECT_EQ(delivered, 2500);
    for (int k = 0; k < 2500; ++k)
        onTmr1Tick(expected);
    EXPECT_TRUE(d.m == expected);
    EXPECT_EQ(d.scheduler.due(Control::Tmr1), TickScheduler::maxBacklog + Moment(2ms));
}

// The session wakes for what a person sees: frames counted from the switch-on of Tmr2, Tmr3's tick, and
// otherwise once per idle bound.
struct WakeCase {
    const char* name;
    int players;
    Moment startAt; // Cmdstart at this moment; negative: no spin
    Moment stopAt;  // Cmdstop at this moment; negative: none
    Moment askAt;   // given by hand: slot click and Cmdyes at this moment; negative: none
    Moment now;
    std::optional<Moment> wake;
};

std::ostream& operator<<(std::ostream& out, const WakeCase& c) { return out << c.name; }

class NextWakeup : public testing::TestWithParam<WakeCase> {};

TEST_P(NextWakeup, IsWhatAPersonWillSeeNext)
{
    const WakeCase& c = GetParam();
    Driven d(test::openBoardModel(c.players));
    if (c.startAt >= Moment::zero()) {
        ASSERT_TRUE(d.click({Control::Cmdstart}, c.startAt));
    }
    if (c.stopAt >= Moment::zero()) {
        ASSERT_TRUE(d.click({Control::Cmdstop}, c.stopAt));
    }
    if (c.askAt >= Moment::zero()) {
        ASSERT_TRUE(d.click(Lblnro(4), c.askAt));
        ASSERT_TRUE(d.click({Control::Cmdyes}, c.askAt));
    }
    d.catchUp(c.now);
    EXPECT_EQ(d.scheduler.nextWakeup(c.now, frame, idleBound), c.wake);
}

constexpr Moment none = -1ns;

INSTANTIATE_TEST_SUITE_P(
    Scheduler, NextWakeup,
    testing::Values(WakeCase{"IdleReady", 25, none, none, none, Moment(7ms), Moment(1s + 7ms)},
                    WakeCase{"FirstFrameOfASpin", 25, Moment(5ms), none, none, Moment(5ms), Moment(5ms) + frame},
                    WakeCase{"MidFrame", 25, Moment(5ms), none, none, Moment(30ms), Moment(5ms) + 2 * frame},
                    WakeCase{"OnAFrameBoundary", 25, Moment(5ms), none, none, Moment(5ms) + 3 * frame,
                             Moment(5ms) + 4 * frame},
                    WakeCase{"LongIntoASpin", 100, Moment(1ms), none, none, Moment(60s), Moment(1ms) + 3600 * frame},
                    WakeCase{"PlacingAfterAStop", 25, Moment(5ms), Moment(40ms), none, Moment(41ms), Moment(60ms)},
                    WakeCase{"PlacingAfterAYes", 25, none, none, Moment(3s), Moment(3s), Moment(3s + 20ms)},
                    WakeCase{"AfterThePlacement", 25, none, none, Moment(3s), Moment(4s), Moment(5s)}),
    [](const testing::TestParamInfo<WakeCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------
// Equivalence with perfect timers.

// Perfect timers, simulated independently of the scheduler: a queue of pending ticks in which a timer's
// switch-off makes its queued tick stale (a generation count), and each tick queues the timer's next.
class PerfectTimers {
public:
    explicit PerfectTimers(WindowModel model) : m(std::move(model)) { refresh(Moment::zero()); }

    void runUntil(Moment t)
    {
        while (!queue_.empty() && queue_.top().at <= t) {
            const Pending p = queue_.top();
            queue_.pop();
            if (p.generation != generation_[p.timer])
                continue;
            const auto timer = static_cast<Control>(static_cast<int>(Control::Tmr1) + p.timer);
            tick(m, timer);
            log.push_back({true, {timer}, p.at});
            queue_.push({p.at + intervals[static_cast<std::size_t>(p.timer)], p.timer, p.generation});
            refresh(p.at);
        }
    }

    void click(ControlRef r, Moment t)
    {
        runUntil(t);
        if (!acceptsClick(m, r))
            return;
        tapsola::click(m, r);
        log.push_back({false, r, t});
        refresh(t);
    }

    WindowModel m;
    std::vector<Operation> log;

private:
    struct Pending {
        Moment at;
        int timer;
        std::uint64_t generation;
        // Earliest first; among equals Tmr1, Tmr2, Tmr3.
        bool operator>(const Pending& o) const { return at != o.at ? at > o.at : timer > o.timer; }
    };

    void refresh(Moment t)
    {
        for (int k = 0; k < 3; ++k) {
            const bool nowOn = timerOn(m, static_cast<Control>(static_cast<int>(Control::Tmr1) + k));
            if (nowOn == on_[k])
                continue;
            on_[k] = nowOn;
            ++generation_[k];
            if (nowOn)
                queue_.push({t + intervals[static_cast<std::size_t>(k)], k, generation_[k]});
        }
    }

    std::priority_queue<Pending, std::vector<Pending>, std::greater<>> queue_;
    std::array<bool, 3> on_{};
    std::array<std::uint64_t, 3> generation_{};
};

// What the session does next. Clicks pick among the controls that the window would deliver at that moment;
// a wakeup comes at the moment the scheduler asked for, late by up to 50 ms or early by up to 5 ms;
// an idle gap is the session not running at all for seconds, up to the backlog that a catch-up delivers whole.
struct Step {
    enum Kind : std::uint8_t { Click, Wake, Idle } kind;
    Moment gap;   // Click and Idle: time since the last step
    Moment late;  // Wake: negative for early
    bool button;  // Click: a push button or Lblalusta rather than a slot, where one is live
    bool onGrid;  // Click: at a whole millisecond, where ticks of two timers can fall due together
    std::uint16_t pick;
};

std::vector<ControlRef> live(const WindowModel& m, bool button)
{
    std::vector<ControlRef> out;
    for (int k = 0; k < static_cast<int>(Control::Line1); ++k) {
        const auto c = static_cast<Control>(k);
        const bool slot = c == Control::Lblnro || c == Control::Lblnimi;
        if (slot == button || !Controls::holds(c))
            continue;
        for (int i = 0; i < arraySize(c); ++i)
            if (acceptsClick(m, {c, static_cast<std::int16_t>(i)}))
                out.push_back({c, static_cast<std::int16_t>(i)});
    }
    return out;
}

} // namespace
} // namespace tapsola

namespace rc {

template <>
struct Arbitrary<tapsola::Step> {
    static Gen<tapsola::Step> arbitrary()
    {
        using tapsola::Moment;
        using tapsola::Step;
        auto microseconds = [](std::int64_t from, std::int64_t to) {
            return gen::map(gen::inRange<std::int64_t>(from, to), [](std::int64_t us) { return Moment(us * 1000); });
        };
        const auto kind = gen::weightedElement<Step::Kind>({{5, Step::Click}, {6, Step::Wake}, {1, Step::Idle}});
        return gen::mapcat(kind, [microseconds](Step::Kind k) {
            // Clicks mostly within a few ms of each other, around the spin's 2 ms grid; idle gaps of seconds.
            const auto gap = k == Step::Idle ? microseconds(1'000'000, 5'000'001)
                                             : gen::weightedOneOf<Moment>({{3, microseconds(0, 3'001)},
                                                                           {1, microseconds(0, 100'001)}});
            return gen::construct<Step>(gen::just(k), gap, microseconds(-5'000, 50'001),
                                        gen::weightedElement<bool>({{3, true}, {1, false}}), gen::arbitrary<bool>(),
                                        gen::arbitrary<std::uint16_t>());
        });
    }
};

} // namespace rc

namespace tapsola {
namespace {

RC_GTEST_PROP(Scheduler, GivesTheOperationsOfPerfectTimers, (const std::vector<Step>& steps))
{
    Driven session(test::loadedModel());
    std::vector<std::pair<Moment, ControlRef>> clicks;
    for (const Step& step : steps) {
        switch (step.kind) {
        case Step::Click: {
            Moment t = session.now + step.gap;
            if (step.onGrid)
                t = std::chrono::ceil<std::chrono::milliseconds>(t);
            session.catchUp(t);
            std::vector<ControlRef> choices = live(session.m, step.button);
            if (choices.empty())
                choices = live(session.m, !step.button);
            const ControlRef r = choices[step.pick % choices.size()];
            RC_ASSERT(session.click(r, t));
            clicks.emplace_back(t, r);
            break;
        }
        case Step::Wake: {
            const std::optional<Moment> wake = session.scheduler.nextWakeup(session.now, frame, idleBound);
            RC_ASSERT(wake.has_value()); // Tmr1 always runs
            session.catchUp(*wake + step.late);
            break;
        }
        case Step::Idle: session.catchUp(session.now + step.gap); break;
        }
    }
    const Moment end = session.now + 100ms;
    session.catchUp(end);

    PerfectTimers perfect(test::loadedModel());
    for (const auto& [t, r] : clicks)
        perfect.click(r, t);
    perfect.runUntil(end);

    RC_ASSERT(session.log.size() == perfect.log.size());
    for (std::size_t k = 0; k < session.log.size(); ++k)
        if (!(session.log[k] == perfect.log[k])) {
            std::ostringstream what;
            what << "operation " << k << ": scheduler " << session.log[k] << ", perfect timers " << perfect.log[k];
            RC_FAIL(what.str());
        }
    RC_ASSERT(session.m == perfect.m); // random source position included

    // Shown with the result, so that a change of the generator that stops reaching spins is noticed.
    const auto ticksOf = [&session](Control t) {
        return std::count_if(session.log.begin(), session.log.end(),
                             [t](const Operation& op) { return op.isTick && op.ref.control == t; });
    };
    RC_TAG(ticksOf(Control::Tmr2) > 0 ? "spins" : "no spin", ticksOf(Control::Tmr3) > 0 ? "placements" : "no placement");
}

} // namespace
} // namespace tapsola
