// The session without a window: clicks and ticks delivered to the model under the rules of delivery, time
// from a manual clock, every operation's changes handed to each registered view.

#include "session.h"

#include "invariants.h"
#include "model_fixture.h"
#include "operations.h"
#include "watched_time.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tapsola {
namespace {

using namespace std::chrono_literals;

// A view that keeps its own copy of every property it was handed, so that it shows the model exactly when
// it was handed every change once; and what it was handed, operation by operation.
class ShadowView : public View {
public:
    explicit ShadowView(const WindowModel& now) : seen_(now.controls) {}

    void mirror(const WindowModel& m, const Changes& changes, const Operation& op) override
    {
        changes.forEach([&](const Change& c) {
            const Controls& from = m.controls;
            switch (c.property) {
            case Property::Visible: seen_.setVisible(c.ref, from.visible(c.ref)); break;
            case Property::Enabled: seen_.setEnabled(c.ref, from.enabled(c.ref)); break;
            case Property::BackColor: seen_.setBackColor(c.ref, from.backColor(c.ref)); break;
            case Property::Caption: seen_.setCaption(c.ref, from.caption(c.ref)); break;
            case Property::Left: seen_.setLeft(c.ref, from.left(c.ref)); break;
            case Property::Top: seen_.setTop(c.ref, from.top(c.ref)); break;
            case Property::Text: seen_.setTxtnimiText(from.txtnimiText()); break;
            }
            ++changes_;
        });
        ++operations[op.kind == Operation::Kind::Click ? "click " + std::string(controlName(op.source.control))
                     : op.kind == Operation::Kind::Tick ? "tick " + std::string(controlName(op.source.control))
                     : op.kind == Operation::Kind::Undo ? "undo " + std::string(controlName(op.source.control))
                                                       : std::string("load")];
    }
    void showBatch() override { ++batches; }

    // Whether the view shows the model; the text typed into the name box is the widget's own, never handed.
    bool shows(const WindowModel& m) const
    {
        Controls seen = seen_;
        seen.setTypedText(m.controls.txtnimiText());
        return seen == m.controls;
    }

    std::map<std::string, long> operations;
    long batches = 0;
    long changes_ = 0;

private:
    Controls seen_;
};

struct SessionFixture : ::testing::Test {
    SessionFixture()
    {
        auto owned = std::make_unique<test::WatchedClock>(std::make_unique<ManualClock>());
        clock = owned.get();
        time = clock->manual();
        session = std::make_unique<Session>(std::move(owned));
        session->setTypedTextSource([this] { return typed; });
        subscribed = {session->subscribe(first), session->subscribe(second)};
        session->load();
        timers.emplace(*session, *clock);
    }

    // Where the session's wakeup disagrees with the model's timers, with no view to set the frame.
    std::string timerMismatches() { return test::timerMismatches(session->model(), *clock, *timers, refreshPeriod(60)); }

    // The operator types into the name box.
    void type(const std::string& text)
    {
        typed = text;
        session->textEdited();
    }

    void expectShownByBoth()
    {
        const WindowModel& m = session->model();
        EXPECT_TRUE(first.shows(m));
        EXPECT_TRUE(second.shows(m));
        EXPECT_EQ(test::invariantViolations(m), "");
        EXPECT_TRUE(m.controls.changes().empty()) << "changes left for a reader after every view had them";
    }

    ShadowView first{WindowModel{}};
    ShadowView second{WindowModel{}};
    test::WatchedClock* clock = nullptr; // remembers what the session asked of it
    ManualClock* time = nullptr;         // the one it wraps, which the test moves
    std::unique_ptr<Session> session;
    std::array<Session::Subscription, 2> subscribed; // first's and second's
    std::optional<test::TimerWatch> timers;
    std::string typed;
};

TEST_F(SessionFixture, AnUndoIsDeliveredLikeAnyOperationAndHandedToEveryView)
{
    session->click({Control::Cmdcont});
    session->click(Lblnro(4));
    session->click({Control::Cmdyes});
    time->advance(20ms);
    type("Anna");
    session->click({Control::Cmdok});
    const WindowModel board = session->model();
    session->click({Control::Lblalusta});
    session->click({Control::Cmdmore});
    ASSERT_EQ(phaseOf(session->model()), Phase::Setup);

    // Tmr1 goes on ticking in Setup; the ticks due before the undo come first and keep it.
    time->advance(7ms);
    const long batches = first.batches;
    session->undo();
    EXPECT_EQ(first.operations["undo Lblalusta"], 1);
    EXPECT_EQ(second.operations["undo Lblalusta"], 1);
    EXPECT_EQ(first.batches, batches + 1);
    const WindowModel& m = session->model();
    EXPECT_EQ(phaseOf(m), Phase::Ready);
    EXPECT_EQ(m.playerCount, board.playerCount);
    EXPECT_EQ(m.controls.caption(Lblnimi(4)), "Anna");
    EXPECT_EQ(m.controls, board.controls);
    expectShownByBoth();
    EXPECT_EQ(timerMismatches(), "");

    // A removal taken back is told as such.
    session->click(Lblnro(4));
    session->click({Control::Cmdyes2});
    session->undo();
    EXPECT_EQ(first.operations["undo Cmdyes2"], 1);
    EXPECT_EQ(session->model().controls.caption(Lblnimi(4)), "Anna");
    expectShownByBoth();
}

TEST_F(SessionFixture, AnUndoWithNothingToUndoHandsNothingOver)
{
    session->click({Control::Cmdcont});
    const std::map<std::string, long> before = first.operations;
    const long changes = first.changes_;
    session->undo();
    session->undo();
    EXPECT_EQ(first.operations, before);
    EXPECT_EQ(first.changes_, changes);
    EXPECT_EQ(phaseOf(session->model()), Phase::Ready);
}

TEST_F(SessionFixture, AWholeDrawRunsThroughTheSessionAndEveryViewShowsIt)
{
    EXPECT_EQ(first.operations["load"], 1);
    expectShownByBoth();

    session->click({Control::Cmdcont});
    session->click({Control::Cmdstart});
    ASSERT_TRUE(timerOn(session->model(), Control::Tmr2));
    ASSERT_EQ(timerMismatches(), "");
    // A spin of 100 ms: 50 ticks of each running timer, delivered in one wakeup. The views are handed the
    // ticks that changed something: Tmr1's change nothing.
    time->advance(100ms);
    EXPECT_GE(first.operations["tick Tmr2"], 25);
    EXPECT_LE(first.operations["tick Tmr2"], 50);
    EXPECT_EQ(first.operations.count("tick Tmr1"), 0u);
    EXPECT_EQ(clock->wakeups(), 1);
    expectShownByBoth();
    const int lit = session->model().litSlot;

    session->click({Control::Cmdstop});
    time->advance(20ms);
    EXPECT_EQ(first.operations["tick Tmr3"], 1);
    EXPECT_TRUE(session->model().controls.visible({Control::Txtnimi}));
    expectShownByBoth();

    type("Anna");
    session->click({Control::Cmdok});
    const WindowModel& m = session->model();
    EXPECT_EQ(m.controls.caption(Lblnimi(lit)), "Anna");
    EXPECT_EQ(m.controls.backColor(Lblnro(lit)), Colour::Red);
    expectShownByBoth();

    // Exactly what perfect timers give the logic: every tick due, in due-time order, Tmr1 first on a tie.
    WindowModel perfect;
    onFrmtapsolaLoad(perfect);
    click(perfect, {Control::Cmdcont});
    click(perfect, {Control::Cmdstart});
    for (int k = 0; k < 50; ++k) {
        tapsola::tick(perfect, Control::Tmr1);
        tapsola::tick(perfect, Control::Tmr2);
    }
    click(perfect, {Control::Cmdstop});
    for (int k = 0; k < 10; ++k)
        tapsola::tick(perfect, Control::Tmr1);
    tapsola::tick(perfect, Control::Tmr3);
    perfect.controls.setTypedText("Anna");
    click(perfect, {Control::Cmdok});
    EXPECT_TRUE(m == perfect);

    EXPECT_EQ(first.operations, second.operations);
    EXPECT_EQ(first.changes_, second.changes_);
    // One batch for the load, each click and the two wakeups.
    EXPECT_EQ(first.batches, 1 + 4 + 2);
}

TEST_F(SessionFixture, AClickTheModelDoesNotAcceptReachesNoOperation)
{
    time->advance(10ms);
    const WindowModel before = session->model();
    const long ticks = first.operations["tick Tmr2"];
    const long changes = first.changes_;
    session->click({Control::Cmdstart}); // hidden in Setup
    session->click(Lblnro(3));           // greyed in Setup
    EXPECT_EQ(first.operations.count("click Cmdstart"), 0u);
    EXPECT_EQ(first.operations.count("click Lblnro"), 0u);
    EXPECT_EQ(first.changes_, changes);
    EXPECT_EQ(first.operations["tick Tmr2"], ticks);
    EXPECT_TRUE(session->model() == before);
}

TEST_F(SessionFixture, TheClockIsAskedForWhatAPersonSees)
{
    // Idle: once a second, not to the millisecond.
    ASSERT_TRUE(clock->asked());
    EXPECT_EQ(*clock->asked(), 1s);
    EXPECT_FALSE(clock->askedPrecise());
    session->click({Control::Cmdcont});
    session->click({Control::Cmdstart});
    // Spinning: the next display frame, precisely; 60 Hz while no view says otherwise.
    EXPECT_EQ(*clock->asked(), refreshPeriod(60));
    EXPECT_TRUE(clock->askedPrecise());
    time->advance(4ms);
    session->click({Control::Cmdstop});
    EXPECT_EQ(*clock->asked(), time->now() + 20ms);
    EXPECT_TRUE(clock->askedPrecise());
}

TEST_F(SessionFixture, ClosedNothingIsDeliveredAndNothingWakes)
{
    session->click({Control::Cmdcont});
    session->click({Control::Cmdstart});
    session->close();
    EXPECT_FALSE(clock->asked());
    const WindowModel atClose = session->model();
    const auto operations = first.operations;
    time->advance(1s);
    session->click({Control::Cmdstop});
    // The spin's timer, which the model still has on, ticks no more.
    test::advanceToTick(*time, *timers, Control::Tmr2);
    EXPECT_TRUE(session->model() == atClose);
    EXPECT_EQ(first.operations, operations);
    EXPECT_FALSE(clock->asked());
}

TEST_F(SessionFixture, AViewGetsTheOperationsWhileSubscribedOnly)
{
    subscribed[1].reset();
    session->click({Control::Cmdcont});
    EXPECT_EQ(second.operations.count("click Cmdcont"), 0u);
    EXPECT_EQ(first.operations["click Cmdcont"], 1);

    // One subscribed later starts from the model as it stands; its subscription ends when it goes, and with
    // it what is handed to the view.
    ShadowView late(session->model());
    {
        Session::Subscription lateSubscription = session->subscribe(late);
        session->click({Control::Cmdstart});
        time->advance(50ms);
        // Moved, it still holds the subscription, and the one moved from holds none.
        Session::Subscription moved = std::move(lateSubscription);
        EXPECT_FALSE(lateSubscription);
        EXPECT_TRUE(moved);
        session->click({Control::Cmdstop});
        EXPECT_TRUE(late.shows(session->model()));
    }
    const auto lateOperations = late.operations;
    time->advance(50ms);
    session->click({Control::Cmdok});
    EXPECT_EQ(late.operations, lateOperations);
    EXPECT_TRUE(first.shows(session->model()));
}

TEST_F(SessionFixture, ASingleTickIsDeliveredOnlyWhileItsTimerRuns)
{
    // Off in Setup: its interval passes with no tick of it.
    time->advance(test::timerInterval(Control::Tmr2));
    EXPECT_EQ(first.operations.count("tick Tmr2"), 0u);
    session->click({Control::Cmdcont});
    session->click({Control::Cmdstart});
    test::advanceToTick(*time, *timers, Control::Tmr2);
    EXPECT_EQ(first.operations["tick Tmr2"], 1);
    EXPECT_TRUE(session->model().hasLit);
}

TEST_F(SessionFixture, TheTypedTextIsReadOnlyWhenAnOperationOrAReaderNeedsIt)
{
    int reads = 0;
    session->setTypedTextSource([&] {
        ++reads;
        return typed;
    });
    type("A");
    type("An");
    type("Ann");
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(session->model().controls.txtnimiText(), "Ann");
    EXPECT_EQ(reads, 1);
    static_cast<void>(session->model());
    EXPECT_EQ(reads, 1);
}

} // namespace
} // namespace tapsola
