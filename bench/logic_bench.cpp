// Costs of the logic's hot operations, which run up to 1000 times a second for the whole evening.
//
// Each spin-tick benchmark ends its iteration with clearChanges(), as the session does once the views have read them:
// without it the change record would stop growing after the first ticks and the tick would look
// cheaper than it is in the running program.

#include "operations.h"
#include "tick_scheduler.h"
#include "window_model.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace {

using namespace tapsola;

// The board open with this many players, as the operator gets there: load, presets or -1/+1, Jatka.
WindowModel openBoard(int players)
{
    WindowModel m;
    onFrmtapsolaLoad(m);
    onCmdmaaraClick(m, 3); // 100
    while (m.playerCount > players)
        onCmdlessClick(m);
    onCmdcontClick(m);
    m.controls.clearChanges();
    return m;
}

// Takes `count` slots through full draws: start, one spin tick, stop, placement, commit.
void takeSlotsByDraw(WindowModel& m, int count)
{
    for (int k = 0; k < count; ++k) {
        onCmdstartClick(m);
        onTmr2Tick(m);
        onCmdstopClick(m);
        onTmr3Tick(m);
        onCmdokClick(m);
    }
    m.controls.clearChanges();
}

// A spin under way: Cmdstart clicked and the first tick done, so every further tick repaints two slots.
WindowModel spinning(int players, int taken)
{
    WindowModel m = openBoard(players);
    takeSlotsByDraw(m, taken);
    onCmdstartClick(m);
    onTmr2Tick(m);
    m.controls.clearChanges();
    return m;
}

void BM_Tmr1Tick(benchmark::State& state)
{
    WindowModel m = openBoard(25);
    for (auto _ : state) {
        onTmr1Tick(m);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Tmr1Tick);

// The same tick through the dispatcher that the session may call, with the delivery check before it.
void BM_Tmr1TickDispatched(benchmark::State& state)
{
    WindowModel m = openBoard(25);
    for (auto _ : state) {
        if (timerOn(m, Control::Tmr1))
            tick(m, Control::Tmr1);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Tmr1TickDispatched);

// The generator alone, for comparison with the tick.
void BM_RandomNext(benchmark::State& state)
{
    RandomSource source;
    for (auto _ : state)
        benchmark::DoNotOptimize(source.next());
}
BENCHMARK(BM_RandomNext);

// How many random values one spin tick takes on average (100 / free slots in expectation), counted by
// replaying the generator until it meets the state that the ticks left behind.
double valuesPerSpinTick(int taken)
{
    WindowModel m = spinning(100, taken);
    const RandomSource before = m.random;
    constexpr int ticks = 2000;
    for (int k = 0; k < ticks; ++k) {
        onTmr2Tick(m);
        m.controls.clearChanges();
    }
    RandomSource replay = before;
    std::int64_t values = 0;
    while (!(replay == m.random)) {
        static_cast<void>(replay.next());
        ++values;
    }
    return static_cast<double>(values) / ticks;
}

// Spin tick plus clearing its change record; Arg = slots taken out of 100 players.
void BM_SpinTick(benchmark::State& state)
{
    const int taken = static_cast<int>(state.range(0));
    WindowModel m = spinning(100, taken);
    for (auto _ : state) {
        onTmr2Tick(m);
        m.controls.clearChanges();
    }
    state.counters["values_per_tick"] = valuesPerSpinTick(taken);
}
BENCHMARK(BM_SpinTick)->Arg(0)->Arg(99);

// One spin tick and the whole round trip of its changes as the operator's window mirrors them: walk the net changes
// in place, read each new value, then clear the record. Arg = slots taken out of 100.
void BM_SpinTickMirrorRecord(benchmark::State& state)
{
    WindowModel m = spinning(100, static_cast<int>(state.range(0)));
    std::int64_t changes = 0;
    for (auto _ : state) {
        onTmr2Tick(m);
        m.controls.forEachChange([&](const Change& c) {
            benchmark::DoNotOptimize(m.controls.backColor(c.ref));
            ++changes;
        });
        m.controls.clearChanges();
    }
    state.counters["changes_per_tick"] =
        benchmark::Counter(static_cast<double>(changes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SpinTickMirrorRecord)->Arg(0)->Arg(99);

// Draining an empty record, as after a Tmr1 tick, which changes nothing.
void BM_Tmr1TickMirrorRecord(benchmark::State& state)
{
    WindowModel m = openBoard(25);
    for (auto _ : state) {
        onTmr1Tick(m);
        // A copy: newer Google Benchmark deprecates DoNotOptimize on a const reference.
        m.controls.forEachChange([](Change c) { benchmark::DoNotOptimize(c); });
        m.controls.clearChanges();
    }
}
BENCHMARK(BM_Tmr1TickMirrorRecord);

// The work a click finds waiting after the session has slept for a span with nothing moving: every Tmr1
// tick of the span through the scheduler, each with its (empty) mirroring, as the session delivers them.
// Arg = the span in ms. The session wakes once a second to keep this short; after a longer pause (an hour)
// only the last TickScheduler::maxBacklog (5 s) of ticks is caught up, so the hour costs what 5 s cost.
void BM_CatchUpAfterIdle(benchmark::State& state)
{
    using namespace std::chrono_literals;
    const Moment span = std::chrono::milliseconds(state.range(0));
    WindowModel m = openBoard(25);
    TickScheduler scheduler({Moment(2ms), Moment(2ms), Moment(20ms)});
    Moment now{};
    scheduler.start(m, now);
    std::int64_t ticks = 0;
    for (auto _ : state) {
        now += span;
        ticks += scheduler.catchUp(m, now, [&m](Control, Moment) {
            m.controls.forEachChange([](Change c) { benchmark::DoNotOptimize(c); });
            m.controls.clearChanges();
        });
    }
    state.counters["ticks"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CatchUpAfterIdle)->Arg(1'000)->Arg(5'000)->Arg(3'600'000)->Unit(benchmark::kMillisecond);

// One display frame of a spin: the 8 or 9 ticks of each timer due in 1/60 s, each spin tick mirrored.
void BM_CatchUpOneSpinFrame(benchmark::State& state)
{
    using namespace std::chrono_literals;
    const Moment frame = 16'666'667ns;
    WindowModel m = openBoard(100);
    TickScheduler scheduler({Moment(2ms), Moment(2ms), Moment(20ms)});
    Moment now{};
    scheduler.start(m, now);
    onCmdstartClick(m);
    scheduler.follow(m, now);
    m.controls.clearChanges();
    for (auto _ : state) {
        now += frame;
        scheduler.catchUp(m, now, [&m](Control, Moment) {
            m.controls.forEachChange([&m](const Change& c) { benchmark::DoNotOptimize(m.controls.backColor(c.ref)); });
            m.controls.clearChanges();
        });
    }
}
BENCHMARK(BM_CatchUpOneSpinFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
