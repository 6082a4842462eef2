// One step of undo for the restart and for a confirmed removal.

#include "invariants.h"
#include "model_fixture.h"
#include "operations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace tapsola {
namespace {

using test::invariantViolations;

// The changes that undoLast recorded are exactly what differs from the model it started from.
void expectRecordedAsMade(const WindowModel& before, const WindowModel& after)
{
    // The order in which undoLast touched the controls doesn't matter, so both lists are sorted
    // before they are compared. A change that is missing, surplus or recorded twice still shows.
    // The caller must clear the record just before undoLast, or older changes would be counted as
    // its own.
    std::vector<Change> recorded = after.controls.changes();
    std::vector<Change> made = test::differences(before, after);
    // std::tie compares control first, then index, then property, so two changes to one label stay
    // apart by their property.
    auto byPlace = [](const Change& a, const Change& b) {
        return std::tie(a.ref.control, a.ref.index, a.property) < std::tie(b.ref.control, b.ref.index, b.property);
    };
    std::sort(recorded.begin(), recorded.end(), byPlace);
    std::sort(made.begin(), made.end(), byPlace);
    EXPECT_EQ(recorded, made);
}

// With nothing to undo, undoLast leaves the model as it was and changes no control; the record of changes
// in m is then undoLast's alone.
void expectNothingUndone(WindowModel& m)
{
    // Fails early if the model does hold an undo; the checks below would then be testing the wrong
    // situation.
    EXPECT_FALSE(canUndo(m));
    m.controls.clearChanges();
    const WindowModel before = m;

    undoLast(m);

    EXPECT_EQ(m, before);
    EXPECT_TRUE(m.controls.changes().empty());
}

// What the restart and the undo leave as they found them: the draw's variables, the name box's text and
// place, and the random source where a spin left it. `to` is the board at rest that the undo must bring back.
void keepUntouched(WindowModel& to, const WindowModel& from)
{
    // The undo doesn't rewind the random source: numbers drawn by a spin stay drawn, and the next
    // spin goes on from there.
    to.random = from.random;
    to.targetSlot = from.targetSlot;
    to.clickedSlot = from.clickedSlot;
    to.litSlot = from.litSlot;
    to.hasLit = from.hasLit;
    to.boxRow = from.boxRow;
    to.boxTop = from.boxTop;
    to.controls.setTxtnimiText(from.controls.txtnimiText());
    for (Control c : {Control::Txtnimi, Control::Cmdok}) {
        to.controls.setLeft({c}, from.controls.left({c}));
        to.controls.setTop({c}, from.controls.top({c}));
    }
}

// Stops short of the Tmr3 tick that opens the name box, so a case can restart in that gap or tick
// Tmr3 itself to go on.
void spinAndStop(WindowModel& m)
{
    onCmdstartClick(m);
    for (int k = 0; k < 5; ++k)
        onTmr2Tick(m);
    onCmdstopClick(m);
}

// An initializer_list doesn't own its elements. The copies that ValuesIn makes still point at the
// arrays behind restartCases, which last for the whole run, so cases like these belong in a static
// table and not in a local one.
struct RestartCase {
    const char* name;
    int players;
    std::initializer_list<int> taken;
    // A plain function pointer, so the lambdas in the table can't capture anything; all they need
    // must come through the model.
    void (*before)(WindowModel&); // from the board at rest to the moment of the restart
    void (*inSetup)(WindowModel&); // between the restart and the undo
    // The phase of the board at rest, not of the moment of the restart: a restart during a spin
    // still comes back as Ready.
    Phase restored;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const RestartCase& c, std::ostream* out) { *out << c.name; }

void nothing(WindowModel&) {}

// Slots are counted from 0, so 29 is the last of 30 players. A case is Full when every slot is
// taken, as with 3 players and slots 0, 1 and 2.
const RestartCase restartCases[] = {
    {"Ready", 30, {0, 7, 29}, nothing, nothing, Phase::Ready},
    {"Full", 3, {0, 1, 2}, nothing, nothing, Phase::Full},
    {"HundredSlots", 100, {0, 25, 50, 99}, nothing, nothing, Phase::Ready},
    {"DuringASpin",
     20,
     {3},
     [](WindowModel& m) {
         onCmdstartClick(m);
         for (int k = 0; k < 7; ++k)
             onTmr2Tick(m);
     },
     nothing, Phase::Ready},
    {"BeforeTheNameBoxOpens", 20, {3}, spinAndStop, nothing, Phase::Ready},
    {"WithTheNameBoxOpen",
     20,
     {3},
     [](WindowModel& m) {
         spinAndStop(m);
         onTmr3Tick(m);
         // A half-typed name: keepUntouched copies the box's text as it is at the restart, so the
         // undo must neither clear nor replace it.
         m.controls.setTypedText("Kesken");
     },
     nothing, Phase::Ready},
    {"WithTheLastFreeNumberInTheNameBox",
     3,
     {0, 2},
     [](WindowModel& m) {
         // Slot 1 is the only free one of three, and it is reached through the prompt instead of a
         // spin. Its name is not yet committed, so the board comes back as Ready and not as Full.
         onLblnroClick(m, 1);
         onCmdyesClick(m);
         onTmr3Tick(m);
     },
     nothing, Phase::Ready},
    {"WithTheNewNamePromptOpen", 20, {3}, [](WindowModel& m) { onLblnimiClick(m, 11); }, nothing, Phase::Ready},
    {"WithTheRemovalPromptOpen", 20, {3}, [](WindowModel& m) { onLblnroClick(m, 3); }, nothing, Phase::Ready},
    {"WithTheRemovalPromptOpenOnAFullBoard", 2, {0, 1}, [](WindowModel& m) { onLblnroClick(m, 1); }, nothing,
     Phase::Full},
    {"AfterCountChangesInSetup", 30, {2, 28}, nothing,
     [](WindowModel& m) {
         // Two steps up and one down leave the count off its starting value, so the undo has to
         // bring back the 30 itself.
         onCmdmoreClick(m);
         onCmdmoreClick(m);
         onCmdlessClick(m);
     },
     Phase::Ready},
    {"AfterAPresetInSetup", 30, {2, 28}, nothing, [](WindowModel& m) { onCmdmaaraClick(m, 3); }, Phase::Ready},
    {"AfterTheLowestCountInSetup", 4, {0, 1, 2, 3}, nothing, [](WindowModel& m) { test::chooseCount(m, 2); },
     Phase::Full},
};

class UndoRestart : public testing::TestWithParam<RestartCase> {};

TEST_P(UndoRestart, BringsBackTheBoardAtRest)
{
    const RestartCase& c = GetParam();
    WindowModel m = test::openBoardModel(c.players, c.taken);
    // Copied before the case moves the model on: this is the board at rest that the undo is
    // measured against.
    WindowModel expected = m;
    c.before(m);
    // Has to stand between the case's own steps and the restart, to pick up the values the spin or
    // the prompt left behind.
    keepUntouched(expected, m);
    onLblalustaClick(m);
    ASSERT_TRUE(canUndo(m));
    c.inSetup(m);
    ASSERT_EQ(phaseOf(m), Phase::Setup);
    ASSERT_TRUE(canUndo(m)) << "the count buttons keep the undo";
    // Drops what the restart and the count buttons recorded, so that the comparison with `setup`
    // at the end covers undoLast alone.
    m.controls.clearChanges();
    const WindowModel setup = m;

    undoLast(m);

    EXPECT_EQ(m, expected);
    EXPECT_EQ(phaseOf(m), c.restored);
    EXPECT_FALSE(canUndo(m));
    EXPECT_EQ(invariantViolations(m), "");
    expectRecordedAsMade(setup, m);
}

// GoogleTest needs these names unique and free of spaces or punctuation. The first case runs as
// From/UndoRestart.BringsBackTheBoardAtRest/Ready.
INSTANTIATE_TEST_SUITE_P(From, UndoRestart, testing::ValuesIn(restartCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain TEST has no parameter and registers under UndoRestart without the From/ prefix, so a
// filter of UndoRestart.* runs these tests but not the table above.
TEST(UndoRestart, KeepsTheNamesAsTyped)
{
    WindowModel m = test::openBoardModel(10);
    test::giveByHand(m, 0, "Tom & Jerry");
    // An empty name still takes its slot. The caption can't tell such a slot from a free one,
    // which is why reserved, the red colour and the count of 3 are checked below.
    test::giveByHand(m, 4, "");
    test::giveByHand(m, 9, "Syötä nimi ja klikkaa ok");
    onLblalustaClick(m);
    undoLast(m);
    EXPECT_EQ(m.controls.caption(Lblnimi(0)), "Tom & Jerry");
    EXPECT_EQ(m.controls.caption(Lblnimi(4)), "");
    EXPECT_EQ(m.reserved[4], 1);
    EXPECT_EQ(m.controls.backColor(Lblnimi(4)), Colour::Red);
    EXPECT_EQ(m.controls.caption(Lblnimi(9)), "Syötä nimi ja klikkaa ok");
    EXPECT_EQ(m.reservedCount, 3);
    EXPECT_EQ(m.controls.caption({Control::Lblpelaajat2}), " 10");
}

TEST(UndoRestart, Tmr1TicksKeepItAndTheRandomSourceGoesOnWhereItWas)
{
    WindowModel m = test::openBoardModel(12, {5});
    WindowModel expected = m;
    onLblalustaClick(m);
    for (int k = 0; k < 3; ++k) {
        onTmr1Tick(m);
        // Each Tmr1 tick draws one number, so the expected source is moved on by the same three
        // draws.
        static_cast<void>(expected.random.next());
    }

    undoLast(m);

    EXPECT_EQ(m, expected) << "neither advanced nor rewound by the undo";
}

TEST(UndoRestart, IsForgottenWhenCmdcontOpensANewBoard)
{
    WindowModel m = test::openBoardModel(12, {5});
    onLblalustaClick(m);
    onCmdcontClick(m);
    expectNothingUndone(m);
}

TEST(UndoRestart, ThenANewBoardWorksAsEver)
{
    WindowModel m = test::openBoardModel(5, {1});
    onLblalustaClick(m);
    undoLast(m);
    // The count runs from 1 taken slot to 2 with this name, back to 1 with the removal, and to 0
    // on the new board, which shows the undo left no stale state behind.
    test::giveByHand(m, 3, "Eino");
    EXPECT_EQ(m.reservedCount, 2);
    onLblnroClick(m, 1);
    onCmdyes2Click(m);
    EXPECT_EQ(m.reservedCount, 1);
    onLblalustaClick(m);
    EXPECT_EQ(m.controls.caption({Control::Lblpelaajat2}), " 5");
    onCmdcontClick(m);
    EXPECT_EQ(phaseOf(m), Phase::Ready);
    EXPECT_EQ(m.reservedCount, 0);
    EXPECT_EQ(invariantViolations(m), "");
}

struct RemovalCase {
    const char* name;
    int players;
    std::initializer_list<int> taken;
    // Counted from 0, and it must be one of `taken`: a click on a free slot asks for a new name
    // instead of a removal.
    int removed;
    Phase restored;
};

void PrintTo(const RemovalCase& c, std::ostream* out) { *out << c.name; }

const RemovalCase removalCases[] = {
    {"WithAFreeSlotLeft", 30, {4, 9}, 9, Phase::Ready},
    {"TheOnlyName", 30, {4}, 4, Phase::Ready},
    {"FromAFullBoard", 3, {0, 1, 2}, 1, Phase::Full},
    {"TheLastSlot", 100, {0, 99}, 99, Phase::Ready},
};

class UndoRemoval : public testing::TestWithParam<RemovalCase> {};

TEST_P(UndoRemoval, GivesTheNumberItsNameBack)
{
    const RemovalCase& c = GetParam();
    WindowModel m = test::openBoardModel(c.players, c.taken);
    const auto removed = static_cast<std::int16_t>(c.removed);
    WindowModel expected = m;
    // The click that opens the prompt sets clickedSlot, and the undo leaves it so; the rest must
    // equal the board before the click.
    expected.clickedSlot = removed;
    onLblnroClick(m, removed);
    onCmdyes2Click(m);
    ASSERT_EQ(m.reserved[removed], 0);
    ASSERT_TRUE(canUndo(m));
    m.controls.clearChanges();
    const WindowModel afterRemoval = m;

    undoLast(m);

    EXPECT_EQ(m, expected);
    EXPECT_EQ(phaseOf(m), c.restored);
    // The model's names count from 1, so slot 9 gets back "Pelaaja 10".
    EXPECT_EQ(m.controls.caption(Lblnimi(removed)), "Pelaaja " + std::to_string(c.removed + 1));
    EXPECT_EQ(m.controls.backColor(Lblnro(removed)), Colour::Red);
    EXPECT_FALSE(canUndo(m));
    EXPECT_EQ(invariantViolations(m), "");
    expectRecordedAsMade(afterRemoval, m);
    // Only that slot, its count and (on a full board) Cmdstart came back.
    for (const Change& ch : m.controls.changes())
        EXPECT_TRUE(ch.ref == Lblnro(removed) || ch.ref == Lblnimi(removed) || ch.ref.control == Control::Cmdstart)
            << ch;
}

INSTANTIATE_TEST_SUITE_P(Of, UndoRemoval, testing::ValuesIn(removalCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UndoRemoval, OfAnEmptyNameGivesBackTheTakenSlot)
{
    WindowModel m = test::openBoardModel(8);
    test::giveByHand(m, 2, "");
    // The lambda is called on the spot, so that `expected` can be const although one field differs
    // from the model.
    const WindowModel expected = [&] {
        WindowModel e = m;
        e.clickedSlot = 2;
        return e;
    }();
    onLblnimiClick(m, 2);
    onCmdyes2Click(m);
    undoLast(m);
    EXPECT_EQ(m, expected);
    EXPECT_EQ(m.reserved[2], 1);
}

struct LaterCase {
    const char* name;
    void (*later)(WindowModel&);
};

void PrintTo(const LaterCase& c, std::ostream* out) { *out << c.name; }

// From Ready after slot 4 of 10 was removed; slots 2 and 6 hold names.
const LaterCase laterCases[] = {
    {"ASpin", [](WindowModel& m) { onCmdstartClick(m); }},
    {"ADeclinedNewNamePrompt",
     [](WindowModel& m) {
         // Slot 4 is free again, so this click asks for a new name. Even a declined prompt, which
         // changes no slot, ends the chance to undo the removal.
         onLblnroClick(m, 4);
         onCmdnoClick(m);
     }},
    {"ADeclinedRemovalPrompt",
     [](WindowModel& m) {
         // Slot 6 is taken, so here the click opens the removal prompt, and Cmdno2 declines it.
         onLblnimiClick(m, 6);
         onCmdno2Click(m);
     }},
    {"ANameGivenByHand", [](WindowModel& m) { test::giveByHand(m, 4, "Uusi"); }},
    {"ARestartAndANewBoard",
     [](WindowModel& m) {
         // The restart puts its own undo in place of the removal's, and Cmdcont then drops that
         // one too.
         onLblalustaClick(m);
         onCmdcontClick(m);
     }},
};

class UndoAfterAnotherOperation : public testing::TestWithParam<LaterCase> {};

TEST_P(UndoAfterAnotherOperation, DoesNothing)
{
    WindowModel m = test::openBoardModel(10, {2, 4, 6});
    onLblnroClick(m, 4);
    onCmdyes2Click(m);
    GetParam().later(m);
    expectNothingUndone(m);
}

INSTANTIATE_TEST_SUITE_P(After, UndoAfterAnotherOperation, testing::ValuesIn(laterCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UndoAfterAnotherOperation, ARestartAfterARemovalUndoesOnlyTheRestart)
{
    WindowModel m = test::openBoardModel(10, {2, 4});
    onLblnroClick(m, 4);
    onCmdyes2Click(m);
    WindowModel afterRemoval = m;
    // The copy still holds the removal's undo. The restart replaces it and undoLast uses up the
    // replacement, so the model expected at the end has none.
    afterRemoval.undoable.reset();
    onLblalustaClick(m);

    undoLast(m);
    EXPECT_EQ(m, afterRemoval);
    EXPECT_EQ(m.reserved[4], 0) << "one step back, not a history";
}

struct NothingCase {
    const char* name;
    WindowModel (*make)();
};

void PrintTo(const NothingCase& c, std::ostream* out) { *out << c.name; }

const NothingCase nothingCases[] = {
    {"AfterLoad", [] { return test::loadedModel(); }},
    {"OnAnOpenBoard", [] { return test::openBoardModel(10, {1}); }},
    {"OnAFullBoard", [] { return test::openBoardModel(2, {0, 1}); }},
    {"AfterARestartUndone",
     [] {
         WindowModel m = test::openBoardModel(10, {1});
         onLblalustaClick(m);
         // This undo uses up the only step, so the one in expectNothingUndone must neither repeat
         // it nor bring the restart back.
         undoLast(m);
         return m;
     }},
    {"AfterARemovalUndone",
     [] {
         WindowModel m = test::openBoardModel(10, {1});
         onLblnroClick(m, 1);
         onCmdyes2Click(m);
         undoLast(m);
         return m;
     }},
};

class UndoWithNothingToUndo : public testing::TestWithParam<NothingCase> {};

TEST_P(UndoWithNothingToUndo, DoesNothingAtAll)
{
    WindowModel m = GetParam().make();
    expectNothingUndone(m);
    EXPECT_FALSE(m.controls.anyRecorded());
}

INSTANTIATE_TEST_SUITE_P(When, UndoWithNothingToUndo, testing::ValuesIn(nothingCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tapsola
