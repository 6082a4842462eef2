/*
 * Checks the Setup phase, where the number of players is chosen, and the restart that leads back
 * to it. A test takes a WindowModel from the fixture, calls the click and tick operations on it
 * directly, then reads back its fields and controls. Some board makers build on each other: a
 * running spin becomes a pending placement, then an open name box with text in it, so a change to
 * midSpin reaches the later ones too. expectSetupBoard holds the state that load and restart must
 * both arrive at.
 */
#include "invariants.h"
#include "model_fixture.h"
#include "operations.h"

#include <gtest/gtest.h>

namespace tapsola {
namespace {

using test::invariantViolations;

// Leaves out the player count, which differs between the callers: load gives 25, a restart keeps
// what was chosen.
void expectSetupBoard(const WindowModel& m)
{
    for (int i = 0; i < slotCount; ++i) {
        // Slots beyond the count are checked as well, because Setup shows the whole board
        // disabled; hiding them is left to Cmdcont.
        for (ControlRef r : {Lblnro(i), Lblnimi(i)}) {
            EXPECT_TRUE(m.controls.visible(r)) << i;
            EXPECT_FALSE(m.controls.enabled(r)) << i;
            EXPECT_EQ(m.controls.backColor(r), Colour::ButtonFace) << i;
        }
        EXPECT_EQ(m.controls.caption(Lblnimi(i)), "") << i;
        EXPECT_EQ(m.reserved[i], 0) << i;
    }
    EXPECT_EQ(m.reservedCount, 0);
    EXPECT_EQ(phaseOf(m), Phase::Setup);
    EXPECT_EQ(invariantViolations(m), "");
}

TEST(Load, GivesSetupWith25Players)
{
    const WindowModel m = test::loadedModel();
    EXPECT_EQ(m.playerCount, 25);
    // The caption has a space before the number, so the expected text needs it too.
    EXPECT_EQ(m.controls.caption({Control::Lblpelaajat2}), " 25");
    EXPECT_FALSE(m.controls.visible({Control::Lblalusta}));
    EXPECT_FALSE(m.controls.visible({Control::Cmdstart}));
    expectSetupBoard(m);
}

struct CountCase {
    const char* name;
    int from;
    void (*operation)(WindowModel&);
    int clicks;
    int expected;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const CountCase& c, std::ostream* out) { *out << c.name; }

class CountButtons : public testing::TestWithParam<CountCase> {};

TEST_P(CountButtons, StepWithinTwoToHundred)
{
    const CountCase& c = GetParam();
    WindowModel m = test::loadedModel();
    test::chooseCount(m, c.from);
    for (int k = 0; k < c.clicks; ++k)
        c.operation(m);
    EXPECT_EQ(m.playerCount, c.expected);
    EXPECT_EQ(m.controls.caption({Control::Lblpelaajat2}), " " + std::to_string(c.expected));
    EXPECT_EQ(invariantViolations(m), "");
}

// LessFrom25To2 lands exactly on the limit, 25 - 23 = 2, while LessPastTheLimit makes 17 further
// clicks that must have no effect. Upwards, 25 + 75 = 100, and 90 clicks are 15 too many.
INSTANTIATE_TEST_SUITE_P(
    Setup, CountButtons,
    testing::Values(CountCase{"LessFrom3", 3, onCmdlessClick, 1, 2}, CountCase{"LessAt2", 2, onCmdlessClick, 1, 2},
                    CountCase{"LessFrom25To2", 25, onCmdlessClick, 23, 2},
                    CountCase{"LessPastTheLimit", 25, onCmdlessClick, 40, 2},
                    CountCase{"MoreFrom99", 99, onCmdmoreClick, 1, 100},
                    CountCase{"MoreAt100", 100, onCmdmoreClick, 1, 100},
                    CountCase{"MoreFrom25To100", 25, onCmdmoreClick, 75, 100},
                    CountCase{"MorePastTheLimit", 25, onCmdmoreClick, 90, 100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CountButtons, AtTheLimitChangeNothingAtAll)
{
    WindowModel m = test::loadedModel();
    test::chooseCount(m, 2);
    // chooseCount has clicked its way down from 25 and left changes recorded; clearing them makes
    // the list below hold only what the click at the limit records.
    m.controls.clearChanges();
    const WindowModel before = m;
    onCmdlessClick(m);
    EXPECT_EQ(m, before);
    EXPECT_TRUE(m.controls.changes().empty());
}

TEST(Presets, SetTheirCountFromAnyCount)
{
    const int values[] = {25, 50, 75, 100};
    // The starts are both limits, the count after load (25, where k = 0 sets what is already
    // there) and 63, which no preset gives.
    for (int from : {2, 25, 63, 100}) {
        for (std::int16_t k = 0; k < 4; ++k) {
            WindowModel m = test::loadedModel();
            test::chooseCount(m, from);
            onCmdmaaraClick(m, k);
            EXPECT_EQ(m.playerCount, values[k]) << "from " << from << " k " << k;
            EXPECT_EQ(m.controls.caption({Control::Lblpelaajat2}), " " + std::to_string(values[k]));
        }
    }
    WindowModel m = test::loadedModel();
    // Index 1 gives 50, so one more click must give 51: the buttons step from the preset count,
    // not from the 25 of the load.
    onCmdmaaraClick(m, 1);
    onCmdmoreClick(m);
    EXPECT_EQ(m.controls.caption({Control::Lblpelaajat2}), " 51");
}

TEST(Presets, AnIndexOutsideTheButtonsChangesNothing)
{
    WindowModel m = test::loadedModel();
    const WindowModel before = m;
    for (std::int16_t k : {std::int16_t{-1}, std::int16_t{4}, std::int16_t{100}})
        onCmdmaaraClick(m, k);
    EXPECT_EQ(m, before);
}

class Continue : public testing::TestWithParam<int> {};

TEST_P(Continue, OpensExactlyTheSlotsInPlay)
{
    const int players = GetParam();
    WindowModel m = test::loadedModel();
    test::chooseCount(m, players);
    onCmdcontClick(m);
    EXPECT_EQ(phaseOf(m), Phase::Ready);
    for (int i = 0; i < slotCount; ++i) {
        for (ControlRef r : {Lblnro(i), Lblnimi(i)}) {
            // With 25 players, slots 0 to 24 must be shown and enabled, and slot 25 is the first
            // that is neither.
            EXPECT_EQ(m.controls.visible(r), i < players) << i;
            EXPECT_EQ(m.controls.enabled(r), i < players) << i;
        }
    }
    EXPECT_TRUE(m.controls.visible({Control::Cmdstart}));
    EXPECT_TRUE(m.controls.visible({Control::Lblalusta}));
    EXPECT_EQ(invariantViolations(m), "");
}

INSTANTIATE_TEST_SUITE_P(Setup, Continue, testing::Values(2, 25, 30, 99, 100),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Players";
                         });

// A board in each phase after Setup, for the restart.
struct RestartCase {
    const char* name;
    // A function rather than a finished model, so the board is built inside the running test;
    // lambdas without captures convert to it.
    WindowModel (*make)();
};

void PrintTo(const RestartCase& c, std::ostream* out) { *out << c.name; }

WindowModel fullBoard() { return test::openBoardModel(3, {0, 1, 2}); }

WindowModel midSpin()
{
    WindowModel m = test::openBoardModel(30, {4}, {0.5f});
    onCmdstartClick(m);
    // The logic ignores a stop before the first spin tick, so without this tick pendingPlacement
    // would still be spinning.
    onTmr2Tick(m);
    return m;
}

WindowModel pendingPlacement()
{
    WindowModel m = midSpin();
    // The stop switches Tmr3 on; the name box opens only at its tick, which has not run yet.
    onCmdstopClick(m);
    return m;
}

WindowModel nameBoxWithTyping()
{
    WindowModel m = pendingPlacement();
    onTmr3Tick(m);
    // Typed but not committed with Cmdok, so no slot has this name yet.
    m.controls.setTypedText("puolikas nimi");
    return m;
}

WindowModel newNamePrompt()
{
    WindowModel m = test::openBoardModel(30, {4});
    // Slot 9 is free, so the click asks for a new name; in removalPrompt slot 4 is taken and the
    // click asks about removal.
    onLblnroClick(m, 9);
    return m;
}

WindowModel removalPrompt()
{
    WindowModel m = test::openBoardModel(30, {4});
    onLblnimiClick(m, 4);
    return m;
}

WindowModel acceptedNewName()
{
    WindowModel m = newNamePrompt();
    // The yes switches Tmr3 on without a tick following, so this placement is pending by hand
    // rather than after a spin.
    onCmdyesClick(m);
    return m;
}

class Restart : public testing::TestWithParam<RestartCase> {};

TEST_P(Restart, ClearsTheBoardAndKeepsTheCount)
{
    WindowModel m = GetParam().make();
    const int players = m.playerCount;
    onLblalustaClick(m);
    expectSetupBoard(m);
    EXPECT_EQ(m.playerCount, players);
    EXPECT_EQ(m.controls.caption({Control::Lblpelaajat2}), " " + std::to_string(players));
    EXPECT_FALSE(m.controls.enabled({Control::Tmr2}));
    EXPECT_FALSE(m.controls.enabled({Control::Tmr3})) << "a pending placement would open the name box in Setup";

    // Ready also shows that no name survived: in the Full case three kept names on three slots
    // would give Full again.
    onCmdcontClick(m);
    EXPECT_EQ(phaseOf(m), Phase::Ready);
    EXPECT_TRUE(m.controls.visible({Control::Cmdstart}));
    EXPECT_EQ(invariantViolations(m), "");
}

INSTANTIATE_TEST_SUITE_P(
    FromEveryPhase, Restart,
    testing::Values(RestartCase{"Ready", [] { return test::openBoardModel(60, {1, 59}); }},
                    RestartCase{"Full", fullBoard}, RestartCase{"Spinning", midSpin},
                    RestartCase{"PlacementPending", pendingPlacement},
                    RestartCase{"NameBoxOpen", nameBoxWithTyping}, RestartCase{"AskNew", newNamePrompt},
                    RestartCase{"AskRemove", removalPrompt}, RestartCase{"AcceptedNewName", acceptedNewName}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Restart, TypedTextGoesToNoSlot)
{
    WindowModel m = nameBoxWithTyping();
    // Read before the restart, so that the checks below look at the slot the name box was open
    // for.
    const int served = m.targetSlot;
    onLblalustaClick(m);
    onCmdcontClick(m);
    EXPECT_EQ(m.reserved[served], 0);
    EXPECT_EQ(m.controls.caption(Lblnimi(served)), "");
    onLblnroClick(m, static_cast<std::int16_t>(served));
    EXPECT_EQ(phaseOf(m), Phase::AskNew) << "the served slot is free like every other";
}

TEST(Restart, ShowsAgainTheSlotsBeyondTheCount)
{
    WindowModel m = test::openBoardModel(10);
    EXPECT_FALSE(m.controls.visible(Lblnro(10)));
    onLblalustaClick(m);
    // Ten players use slots 0 to 9, so slot 10 is the first one that Cmdcont had hidden.
    for (int i = 10; i < slotCount; ++i) {
        EXPECT_TRUE(m.controls.visible(Lblnro(i)));
        EXPECT_TRUE(m.controls.visible(Lblnimi(i)));
    }
}

TEST(Restart, KeepsTheChosenCountForTheNextBoard)
{
    WindowModel m = test::openBoardModel(60);
    onLblalustaClick(m);
    EXPECT_EQ(m.controls.caption({Control::Lblpelaajat2}), " 60");
    onCmdcontClick(m);
    EXPECT_TRUE(m.controls.visible(Lblnro(59)));
    EXPECT_FALSE(m.controls.visible(Lblnro(60)));
}

TEST(Restart, DuringASpinLightsNoFurtherSlot)
{
    WindowModel m = midSpin();
    const int lit = m.litSlot;
    onLblalustaClick(m);
    EXPECT_EQ(m.controls.backColor(Lblnro(lit)), Colour::ButtonFace);
    EXPECT_FALSE(m.controls.visible({Control::Cmdstop}));
    EXPECT_FALSE(acceptsClick(m, {Control::Cmdstop}));
    EXPECT_FALSE(timerOn(m, Control::Tmr2));
}

} // namespace
} // namespace tapsola
