/*
 * Checks what happens between a click on a slot and the answer to the prompt it opens. A free slot
 * leads to AskNew and, after Cmdyes and a Tmr3 tick, to the name box; a taken slot leads to
 * AskRemove, where Cmdyes2 frees it. The cases start from openBoardModel, call the handlers
 * directly, and check the phase, the colours or the whole model. After a refusal the board must
 * come back as it was.
 */
#include "invariants.h"
#include "model_fixture.h"
#include "operations.h"

#include <gtest/gtest.h>

namespace tapsola {
namespace {

using test::invariantViolations;

// Slots in play are disabled while a prompt is open, so another one cannot be chosen before the
// answer. Only indexes below playerCount are checked.
void expectFrozen(const WindowModel& m)
{
    for (int i = 0; i < m.playerCount; ++i) {
        EXPECT_FALSE(m.controls.enabled(Lblnro(i))) << i;
        EXPECT_FALSE(m.controls.enabled(Lblnimi(i))) << i;
    }
}

struct SlotLabel {
    const char* name;
    void (*click)(WindowModel&, std::int16_t);
};

// GoogleTest finds this overload by argument-dependent lookup and prints the label's name instead
// of the raw bytes.
void PrintTo(const SlotLabel& c, std::ostream* out) { *out << c.name; }

class SlotClick : public testing::TestWithParam<SlotLabel> {};

TEST_P(SlotClick, OnAFreeSlotAsksForANewName)
{
    WindowModel m = test::openBoardModel(30, {4});
    GetParam().click(m, 9);
    EXPECT_EQ(phaseOf(m), Phase::AskNew);
    EXPECT_EQ(m.clickedSlot, 9);
    EXPECT_EQ(m.controls.backColor(Lblnro(9)), Colour::Yellow);
    EXPECT_EQ(m.controls.backColor(Lblnimi(9)), Colour::ButtonFace);
    EXPECT_FALSE(m.controls.visible({Control::Cmdstart}));
    expectFrozen(m);
    EXPECT_EQ(invariantViolations(m), "");
}

TEST_P(SlotClick, OnATakenSlotAsksForRemoval)
{
    WindowModel m = test::openBoardModel(30, {4});
    GetParam().click(m, 4);
    EXPECT_EQ(phaseOf(m), Phase::AskRemove);
    EXPECT_EQ(m.clickedSlot, 4);
    EXPECT_EQ(m.controls.backColor(Lblnro(4)), Colour::Yellow);
    EXPECT_EQ(m.controls.backColor(Lblnimi(4)), Colour::Red);
    expectFrozen(m);
    EXPECT_EQ(invariantViolations(m), "");
}

// Whether a slot is taken must not depend on its text: judged by the caption alone, this slot
// would look free.
TEST_P(SlotClick, OnATakenSlotWithAnEmptyNameStillAsksForRemoval)
{
    WindowModel m = test::openBoardModel(30);
    test::giveByHand(m, 6, "");
    GetParam().click(m, 6);
    EXPECT_EQ(phaseOf(m), Phase::AskRemove);
}

INSTANTIATE_TEST_SUITE_P(NumberOrName, SlotClick,
                         testing::Values(SlotLabel{"Lblnro", onLblnroClick}, SlotLabel{"Lblnimi", onLblnimiClick}),
                         [](const auto& info) { return std::string(info.param.name); });

// Slots 0 and 29 are the two ends of a board of 30 and are free, while 4 is taken, so both prompts
// are covered.
TEST(SlotClick, NumberAndNameLabelGiveTheSameState)
{
    for (int i : {0, 4, 29}) {
        WindowModel byNumber = test::openBoardModel(30, {4});
        WindowModel byName = byNumber;
        onLblnroClick(byNumber, static_cast<std::int16_t>(i));
        onLblnimiClick(byName, static_cast<std::int16_t>(i));
        EXPECT_EQ(byNumber, byName) << i;
    }
}

TEST(NewNamePrompt, DeclinedGivesTheBoardBack)
{
    const WindowModel before = test::openBoardModel(30, {4});
    WindowModel m = before;
    onLblnroClick(m, 9);
    onCmdnoClick(m);
    // clickedSlot may keep the last click after a refusal. It is the one member set back, so a
    // difference in any other compared member fails the test.
    m.clickedSlot = before.clickedSlot;
    EXPECT_EQ(m, before);
}

TEST(NewNamePrompt, AcceptedPlacesTheNameBoxAtTheClickedSlot)
{
    WindowModel m = test::openBoardModel(40);
    onLblnroClick(m, 30);
    onCmdyesClick(m);
    EXPECT_EQ(phaseOf(m), Phase::Placing);
    EXPECT_FALSE(m.controls.visible({Control::Lblsyota}));
    EXPECT_FALSE(m.controls.visible({Control::Txtnimi}));
    EXPECT_EQ(m.controls.backColor(Lblnro(30)), Colour::Yellow);
    expectFrozen(m);
    EXPECT_EQ(invariantViolations(m), "");

    // The box gets its place on this tick. Slot 30 is row 5 of the second column: top 720 + 5 *
    // 240 = 1920, left 4800 like its name label. Cmdok follows 3260 to the right, 5 past the
    // label's end at 8055.
    onTmr3Tick(m);
    EXPECT_EQ(m.controls.left({Control::Txtnimi}), 4800);
    EXPECT_EQ(m.controls.top({Control::Txtnimi}), 1920);
    EXPECT_EQ(m.controls.left({Control::Cmdok}), 8060);
    EXPECT_EQ(m.controls.top({Control::Cmdok}), 1920);
    EXPECT_EQ(m.boxRow, 5);

    test::commitName(m, "Käsin annettu");
    EXPECT_EQ(m.controls.caption(Lblnimi(30)), "Käsin annettu");
    EXPECT_EQ(m.controls.backColor(Lblnro(30)), Colour::Red);
    EXPECT_EQ(m.controls.backColor(Lblnimi(30)), Colour::Red);
    EXPECT_EQ(phaseOf(m), Phase::Ready);
    EXPECT_EQ(invariantViolations(m), "");
}

TEST(NewNamePrompt, GivingTheLastFreeNumberLeavesTheBoardFull)
{
    WindowModel m = test::openBoardModel(3, {0, 2});
    test::giveByHand(m, 1, "Viimeinen");
    EXPECT_EQ(phaseOf(m), Phase::Full);
    EXPECT_FALSE(m.controls.visible({Control::Cmdstart}));
    EXPECT_EQ(invariantViolations(m), "");
}

// The flag, the count and both colours have to go back along with the text, also when the text was
// empty to begin with.
TEST(RemovalPrompt, AcceptedClearsTheNameWhateverItHeld)
{
    for (const std::string name : {"Ville", "", "Syötä nimi ja klikkaa ok"}) {
        WindowModel m = test::openBoardModel(30);
        test::giveByHand(m, 8, name);
        onLblnimiClick(m, 8);
        onCmdyes2Click(m);
        EXPECT_EQ(m.controls.caption(Lblnimi(8)), "") << name;
        EXPECT_EQ(m.reserved[8], 0);
        EXPECT_EQ(m.reservedCount, 0);
        EXPECT_EQ(m.controls.backColor(Lblnro(8)), Colour::ButtonFace);
        EXPECT_EQ(m.controls.backColor(Lblnimi(8)), Colour::ButtonFace);
        EXPECT_EQ(phaseOf(m), Phase::Ready);
        EXPECT_EQ(invariantViolations(m), "");
        onLblnroClick(m, 8);
        EXPECT_EQ(phaseOf(m), Phase::AskNew) << "the freed slot can be given again";
    }
}

TEST(RemovalPrompt, FreedSlotCanBeDrawnAgain)
{
    // Slot 2 is the only free one after the removal, and 0.5 * 4 = 2 points straight at it, so a
    // single spin tick has to land there.
    WindowModel m = test::openBoardModel(4, {0, 1, 2, 3}, {0.5f});
    onLblnroClick(m, 2);
    onCmdyes2Click(m);
    onCmdstartClick(m);
    onTmr2Tick(m);
    EXPECT_EQ(m.targetSlot, 2);
}

TEST(RemovalPrompt, AcceptedOnAFullBoardGivesReady)
{
    WindowModel m = test::openBoardModel(3, {0, 1, 2});
    onLblnroClick(m, 1);
    onCmdyes2Click(m);
    EXPECT_EQ(phaseOf(m), Phase::Ready);
    EXPECT_TRUE(m.controls.visible({Control::Cmdstart}));
    EXPECT_EQ(m.reservedCount, 2);
    EXPECT_EQ(invariantViolations(m), "");
}

// The removal prompt opens from both Full and Ready, so Cmdno2 has to find the right one to return
// to.
TEST(RemovalPrompt, DeclinedGivesTheBoardBackFullOrNot)
{
    for (bool full : {true, false}) {
        const WindowModel before = full ? test::openBoardModel(3, {0, 1, 2}) : test::openBoardModel(3, {0, 2});
        WindowModel m = before;
        onLblnimiClick(m, 2);
        onCmdno2Click(m);
        m.clickedSlot = before.clickedSlot;
        EXPECT_EQ(m, before) << (full ? "full" : "with a free slot");
        EXPECT_EQ(phaseOf(m), full ? Phase::Full : Phase::Ready);
    }
}

TEST(RemovalPrompt, RemovingEveryNameEndsWithAnEmptyBoard)
{
    WindowModel m = test::openBoardModel(5, {0, 1, 2, 3, 4});
    // i is signed, so it can reach -1 and end the loop. The rules are checked after each removal,
    // which shows the first one that breaks them.
    for (std::int16_t i = 4; i >= 0; --i) {
        onLblnroClick(m, i);
        onCmdyes2Click(m);
        ASSERT_EQ(invariantViolations(m), "");
    }
    EXPECT_EQ(m.reservedCount, 0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(m.reserved[i], 0);
        EXPECT_EQ(m.controls.caption(Lblnimi(i)), "");
        EXPECT_EQ(m.controls.backColor(Lblnro(i)), Colour::ButtonFace);
    }
    EXPECT_EQ(phaseOf(m), Phase::Ready);
}

} // namespace
} // namespace tapsola
