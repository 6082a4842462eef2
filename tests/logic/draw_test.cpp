/*
 * Drives draws through the handlers of a WindowModel and checks slots, colours, visible controls
 * and names along the way. A draw has a fixed order: onCmdstartClick, one or more calls of
 * onTmr2Tick, onCmdstopClick, one onTmr3Tick that shows the name box, then commitName. Where a
 * test needs a known slot it scripts the random values, since a tick lights the floor of value
 * times player count and draws again if that slot is taken. Each test builds its own model, so
 * none depends on another; invariantViolations returns an empty string when the whole state fits
 * its phase.
 */
#include "invariants.h"
#include "model_fixture.h"
#include "operations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tapsola {
namespace {

using test::invariantViolations;

// The upper edge of the random range. Multiplied by 2, 25 or 100 it must still floor to the last
// index and not round up to the count, which would be one slot too far.
const float largestBelowOne = std::nextafter(1.0f, 0.0f);

// Looks at the number labels of all slots, also those beyond the player count, so a stray yellow
// one there is counted too. Name labels are not looked at.
int yellowSlots(const WindowModel& m)
{
    int n = 0;
    for (int i = 0; i < slotCount; ++i)
        n += m.controls.backColor(Lblnro(i)) == Colour::Yellow;
    return n;
}

// Returns a model that is already spinning but has no lit slot yet. The script holds the values
// the spin ticks take, in order; a tick that hits a taken slot uses up more than one.
WindowModel startedDraw(int players, std::initializer_list<int> taken, std::vector<float> script)
{
    WindowModel m = test::openBoardModel(players, taken, std::move(script));
    onCmdstartClick(m);
    return m;
}

struct SpinCase {
    const char* name;
    int players;
    float r;
    int slot;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SpinCase; without it a failure would print the raw bytes of the struct.
void PrintTo(const SpinCase& c, std::ostream* out) { *out << c.name; }

class SpinTickIndex : public testing::TestWithParam<SpinCase> {};

TEST_P(SpinTickIndex, IsTheFloorOfRTimesTheCount)
{
    const SpinCase& c = GetParam();
    WindowModel m = startedDraw(c.players, {}, {c.r});
    onTmr2Tick(m);
    EXPECT_EQ(m.targetSlot, c.slot);
    EXPECT_EQ(m.litSlot, c.slot);
    EXPECT_EQ(m.controls.backColor(Lblnro(c.slot)), Colour::Yellow);
    EXPECT_EQ(m.controls.backColor(Lblnimi(c.slot)), Colour::Yellow);
    EXPECT_EQ(invariantViolations(m), "");
}

INSTANTIATE_TEST_SUITE_P(
    Draw, SpinTickIndex,
    testing::Values(SpinCase{"ZeroGivesTheFirst", 25, 0.0f, 0},
                    SpinCase{"LargestBelowOneGivesTheLastOf25", 25, largestBelowOne, 24},
                    SpinCase{"LargestBelowOneGivesTheLastOf100", 100, largestBelowOne, 99},
                    SpinCase{"LargestBelowOneGivesTheLastOf2", 2, largestBelowOne, 1},
                    SpinCase{"HalfOf2", 2, 0.5f, 1}, SpinCase{"JustBelowHalfOf2", 2, std::nextafter(0.5f, 0.0f), 0},
                    SpinCase{"ThreeQuartersOf10", 10, 0.75f, 7}, SpinCase{"EighthOf100", 100, 0.125f, 12}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SpinTick, DrawsAgainUntilItMeetsAFreeSlot)
{
    // 0.5 gives the taken slot 12, 0.125 the free slot 3; then the sequence goes on at 0.75.
    WindowModel m = startedDraw(25, {12}, {0.5f, 0.125f, 0.75f});
    onTmr2Tick(m);
    EXPECT_EQ(m.targetSlot, 3);
    EXPECT_EQ(m.random.next(), 0.75f) << "one tick took exactly two values";
}

TEST(SpinTick, WithOneFreeSlotAlwaysLightsIt)
{
    // No script is given: whatever values come, slot 2 is the only one a tick can end on.
    WindowModel m = test::openBoardModel(5, {0, 1, 3, 4});
    onCmdstartClick(m);
    for (int k = 0; k < 200; ++k) {
        onTmr2Tick(m);
        ASSERT_EQ(m.targetSlot, 2);
    }
    onCmdstopClick(m);
    onTmr3Tick(m);
    // Slot 2 is the third row of the first column, so the top is 720 + 480 = 1200.
    EXPECT_EQ(m.controls.top({Control::Txtnimi}), 720 + 2 * 240);
    EXPECT_EQ(invariantViolations(m), "");
}

TEST(SpinTick, MovesTheOneYellowSlot)
{
    // With 25 players the values give slots 12, 12 and 0. The repeat matters because a tick that
    // painted the new slot before restoring the old one would leave slot 12 grey.
    WindowModel m = startedDraw(25, {}, {0.5f, 0.5f, 0.0f});
    onTmr2Tick(m);
    EXPECT_EQ(yellowSlots(m), 1);
    onTmr2Tick(m); // the lit slot again: it stays yellow
    EXPECT_EQ(m.controls.backColor(Lblnro(12)), Colour::Yellow);
    EXPECT_EQ(m.controls.backColor(Lblnimi(12)), Colour::Yellow);
    onTmr2Tick(m);
    EXPECT_EQ(m.controls.backColor(Lblnro(12)), Colour::ButtonFace);
    EXPECT_EQ(m.controls.backColor(Lblnimi(12)), Colour::ButtonFace);
    EXPECT_EQ(m.controls.backColor(Lblnro(0)), Colour::Yellow);
    EXPECT_EQ(yellowSlots(m), 1);
    // These ticks run past the script, so the slot is not predicted; only the rules that hold for
    // each tick are checked.
    for (int k = 0; k < 500; ++k) {
        onTmr2Tick(m);
        ASSERT_EQ(yellowSlots(m), 1);
        ASSERT_EQ(invariantViolations(m), "");
    }
}

TEST(SpinTick, FirstTickOfADrawRepaintsNoEarlierSlot)
{
    // The previous draw lit and took slot 0; the next draw's first tick must leave it red.
    WindowModel m = startedDraw(25, {}, {0.0f, 0.5f});
    onTmr2Tick(m);
    onCmdstopClick(m);
    onTmr3Tick(m);
    test::commitName(m, "Ensimmäinen");
    onCmdstartClick(m);
    // Start has to clear this flag, as it tells the first tick whether litSlot names a slot to be
    // restored to its plain colour.
    EXPECT_EQ(m.hasLit, 0);
    onTmr2Tick(m);
    EXPECT_EQ(m.controls.backColor(Lblnro(0)), Colour::Red);
    EXPECT_EQ(m.controls.backColor(Lblnimi(0)), Colour::Red);
    EXPECT_EQ(invariantViolations(m), "");
}

TEST(Start, FreezesTheBoardAndShowsStop)
{
    WindowModel m = startedDraw(30, {3}, {});
    EXPECT_EQ(phaseOf(m), Phase::Spinning);
    EXPECT_TRUE(m.controls.visible({Control::Cmdstop}));
    EXPECT_FALSE(m.controls.visible({Control::Cmdstart}));
    EXPECT_EQ(yellowSlots(m), 0) << "no slot is lit before the first tick";
    EXPECT_EQ(invariantViolations(m), "");
}

TEST(Stop, BeforeTheFirstSpinTickIsIgnored)
{
    // targetSlot still names slot 4 from the previous draw, which is now taken.
    WindowModel m = startedDraw(6, {}, {0.75f});
    // 6 * 0.75 = 4.5, so this tick lights slot 4.
    onTmr2Tick(m);
    onCmdstopClick(m);
    onTmr3Tick(m);
    test::commitName(m, "Aino");
    ASSERT_EQ(m.targetSlot, 4);
    onCmdstartClick(m);
    // Emptied before the copy is taken, so that changes() afterwards shows only what the ignored
    // click did.
    m.controls.clearChanges();
    const WindowModel before = m;

    onCmdstopClick(m);

    EXPECT_EQ(m, before);
    EXPECT_TRUE(m.controls.changes().empty());
    EXPECT_EQ(phaseOf(m), Phase::Spinning);
    // The ignored Stop must not have broken the draw: it goes on to another free slot, and slot 4
    // keeps its first name.
    onTmr2Tick(m);
    onCmdstopClick(m);
    onTmr3Tick(m);
    test::commitName(m, "Eino");
    EXPECT_EQ(m.reservedCount, 2);
    EXPECT_EQ(m.controls.caption(Lblnimi(4)), "Aino");
    EXPECT_EQ(invariantViolations(m), "");
}

// Placing has two halves. After Stop the name box is still hidden and Tmr3 is on; its single tick
// shows the box and turns the timer off.
TEST(Stop, KeepsTheLitSlotAndArmsThePlacement)
{
    WindowModel m = startedDraw(25, {}, {0.5f});
    onTmr2Tick(m);
    onCmdstopClick(m);
    EXPECT_EQ(phaseOf(m), Phase::Placing);
    EXPECT_FALSE(m.controls.enabled({Control::Tmr2}));
    EXPECT_TRUE(m.controls.enabled({Control::Tmr3}));
    EXPECT_FALSE(m.controls.visible({Control::Txtnimi}));
    EXPECT_FALSE(m.controls.visible({Control::Cmdok}));
    EXPECT_EQ(m.controls.backColor(Lblnro(12)), Colour::Yellow);
    EXPECT_EQ(invariantViolations(m), "");

    onTmr3Tick(m);
    EXPECT_FALSE(m.controls.enabled({Control::Tmr3})) << "Tmr3 ticks once";
    EXPECT_TRUE(m.controls.visible({Control::Txtnimi}));
    EXPECT_TRUE(m.controls.visible({Control::Cmdok}));
}

// Expected positions for one slot. The board has four columns of 25 rows, so slot 74 is column 2,
// row 24, with the box at 600 + 2 * 4200 = 9000 and the top at 720 + 24 * 240 = 6480.
struct PlacementCase {
    int slot;
    int boxLeft;
    int okLeft;
    int top;
};

void PrintTo(const PlacementCase& c, std::ostream* out) { *out << "slot " << c.slot; }

class Placement : public testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, PutsTheNameBoxOverTheSlotsName)
{
    const PlacementCase& c = GetParam();
    // Half a slot is added so that the product lies midway between two indexes and float rounding
    // cannot reach the neighbour: slot 49 gives 0.495, then 49.5, then 49.
    WindowModel m = test::openBoardModel(100, {}, {(static_cast<float>(c.slot) + 0.5f) / 100.0f});
    // Text left from before, so that the check of the prompt below shows that placing replaced it.
    m.controls.setTypedText("edellinen");
    onCmdstartClick(m);
    onTmr2Tick(m);
    ASSERT_EQ(m.targetSlot, c.slot);
    onCmdstopClick(m);
    onTmr3Tick(m);
    EXPECT_EQ(m.controls.left({Control::Txtnimi}), c.boxLeft);
    EXPECT_EQ(m.controls.top({Control::Txtnimi}), c.top);
    EXPECT_EQ(m.controls.left({Control::Cmdok}), c.okLeft);
    EXPECT_EQ(m.controls.top({Control::Cmdok}), c.top);
    EXPECT_EQ(m.boxTop, c.top);
    EXPECT_EQ(m.boxRow, c.slot % 25);
    EXPECT_EQ(m.controls.txtnimiText(), "Syötä nimi ja klikkaa ok");
    EXPECT_EQ(invariantViolations(m), "");
}

// The first and the last row of each column, where a mistake in the division or the remainder by
// 25 would show.
INSTANTIATE_TEST_SUITE_P(
    Draw, Placement,
    testing::Values(PlacementCase{0, 600, 3840, 720}, PlacementCase{24, 600, 3840, 6480},
                    PlacementCase{25, 4800, 8060, 720}, PlacementCase{49, 4800, 8060, 6480},
                    PlacementCase{50, 9000, 12240, 720}, PlacementCase{74, 9000, 12240, 6480},
                    PlacementCase{75, 13200, 16440, 720}, PlacementCase{99, 13200, 16440, 6480}),
    [](const auto& info) { return "Slot" + std::to_string(info.param.slot); });

struct CommitCase {
    const char* name;
    std::string text;
};
// The case's name: a result line or a failure shows that rather than the whole text.
void PrintTo(const CommitCase& c, std::ostream* out) { *out << c.name; }

class Commit : public testing::TestWithParam<CommitCase> {};

// Slot 12 is the one drawn (25 * 0.5 = 12.5). The copy is taken just before the commit, so each
// difference from it comes from the commit alone.
TEST_P(Commit, WritesTheTextUnchangedAndTakesTheSlot)
{
    WindowModel m = startedDraw(25, {1}, {0.5f});
    onTmr2Tick(m);
    onCmdstopClick(m);
    onTmr3Tick(m);
    const WindowModel before = m;
    test::commitName(m, GetParam().text);

    EXPECT_EQ(m.controls.caption(Lblnimi(12)), GetParam().text);
    EXPECT_EQ(m.reserved[12], 1);
    EXPECT_EQ(m.reservedCount, before.reservedCount + 1);
    EXPECT_EQ(m.controls.backColor(Lblnro(12)), Colour::Red);
    EXPECT_EQ(m.controls.backColor(Lblnimi(12)), Colour::Red);
    EXPECT_EQ(m.controls.txtnimiText(), GetParam().text) << "only the next placement resets the box";
    EXPECT_EQ(phaseOf(m), Phase::Ready);
    for (int i = 0; i < 25; ++i) {
        EXPECT_TRUE(m.controls.enabled(Lblnro(i)));
        if (i != 12) {
            EXPECT_EQ(m.controls.caption(Lblnimi(i)), before.controls.caption(Lblnimi(i)));
            EXPECT_EQ(m.reserved[i], before.reserved[i]);
        }
    }
    EXPECT_EQ(invariantViolations(m), "");
}

// None of these texts is special: an empty name takes the slot too, since the reserved flag and
// not the caption decides, and the prompt is stored like a typed name.
INSTANTIATE_TEST_SUITE_P(Draw, Commit,
                         testing::Values(CommitCase{"Name", "Ville"}, CommitCase{"Empty", ""},
                                         CommitCase{"PromptLeft", "Syötä nimi ja klikkaa ok"},
                                         CommitCase{"Spaces", "  väli  "}, CommitCase{"Markup", "<b>Tom & Jerry</b>"},
                                         CommitCase{"Long", std::string(500, 'x')}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Commit, OfTheLastFreeSlotLeavesTheBoardFull)
{
    // The first draw uses one value and the second uses two.
    WindowModel m = startedDraw(2, {}, {0.0f, 0.0f, 0.9f});
    onTmr2Tick(m);
    onCmdstopClick(m);
    onTmr3Tick(m);
    test::commitName(m, "Eka");
    EXPECT_TRUE(m.controls.visible({Control::Cmdstart}));
    onCmdstartClick(m);
    onTmr2Tick(m); // 0.0 hits the taken slot 0, 0.9 gives slot 1
    EXPECT_EQ(m.targetSlot, 1);
    onCmdstopClick(m);
    onTmr3Tick(m);
    test::commitName(m, "Toka");
    EXPECT_FALSE(m.controls.visible({Control::Cmdstart}));
    EXPECT_EQ(phaseOf(m), Phase::Full);
    EXPECT_EQ(invariantViolations(m), "");
}

TEST(Draw, NamesSurviveSpinsPromptsAndCancels)
{
    WindowModel m = test::openBoardModel(10, {2, 7});
    for (int round = 0; round < 5; ++round) {
        onCmdstartClick(m);
        for (int k = 0; k < 50; ++k)
            onTmr2Tick(m);
        onCmdstopClick(m);
        onTmr3Tick(m);
        test::commitName(m, "Kierros " + std::to_string(round));
        // Slot 2 is taken, so a click on it asks about removal, and Cmdno2 declines.
        onLblnroClick(m, 2);
        onCmdno2Click(m);
        // The lowest free slot. One is left in each round, as at most 7 of the 10 slots are taken;
        // clicking it asks for a new name, which Cmdno cancels.
        const std::int16_t free = static_cast<std::int16_t>(std::find(m.reserved.begin(), m.reserved.end(), 0) -
                                                            m.reserved.begin());
        onLblnimiClick(m, free);
        onCmdnoClick(m);
    }
    EXPECT_EQ(m.controls.caption(Lblnimi(2)), "Pelaaja 3");
    EXPECT_EQ(m.controls.caption(Lblnimi(7)), "Pelaaja 8");
    // Two slots taken at the start and one more in each of five rounds.
    EXPECT_EQ(m.reservedCount, 7);
    EXPECT_EQ(invariantViolations(m), "");
}

} // namespace
} // namespace tapsola
