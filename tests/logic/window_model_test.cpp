/*
 * Pins down the window model itself: its state on construction, its record of changed control
 * properties, and the phase that follows from its controls. Operations write to the controls
 * through setters, and the record then names the properties whose values differ from those at the
 * last clearing. The parameterised test runs operations from prepared states and compares that
 * record with a separately computed difference between the models before and after. Preparing a
 * state fills the record too, so it has to be cleared just before the measured step.
 */
#include "invariants.h"
#include "model_fixture.h"
#include "operations.h"
#include "window_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace tapsola {
namespace {

// Walks the enum values from 0 up to Tmr3, so it relies on their being contiguous and on Tmr3
// being the last one wanted. Values for which the model holds no state are skipped, and a control
// array yields one reference per index.
std::vector<ControlRef> heldControls()
{
    std::vector<ControlRef> all;
    for (int k = 0; k <= static_cast<int>(Control::Tmr3); ++k) {
        const auto c = static_cast<Control>(k);
        if (Controls::holds(c))
            for (int i = 0; i < arraySize(c); ++i)
                all.push_back({c, static_cast<std::int16_t>(i)});
    }
    return all;
}

TEST(DesignState, ShowsTheSetupControlsAndEveryEnabledEmptySlot)
{
    const WindowModel m;
    const std::vector<Control> setupShown = {Control::Lblpelaajat1, Control::Lblpelaajat2, Control::Cmdless,
                                             Control::Cmdmore, Control::Cmdmaara, Control::Cmdcont,
                                             Control::Lblnro, Control::Lblnimi};
    for (ControlRef r : heldControls()) {
        // Timers are left out of the visibility check; their enabled flags are checked further
        // down instead.
        if (r.control == Control::Tmr1 || r.control == Control::Tmr2 || r.control == Control::Tmr3)
            continue;
        const bool shown = std::find(setupShown.begin(), setupShown.end(), r.control) != setupShown.end();
        EXPECT_EQ(m.controls.visible(r), shown) << controlName(r.control) << "(" << r.index << ")";
    }
    for (int i = 0; i < slotCount; ++i) {
        for (ControlRef r : {Lblnro(i), Lblnimi(i)}) {
            // Slots start out enabled; it is loading that disables them for setup.
            EXPECT_TRUE(m.controls.enabled(r));
            EXPECT_EQ(m.controls.backColor(r), Colour::ButtonFace);
        }
        EXPECT_EQ(m.controls.caption(Lblnimi(i)), "");
    }
    EXPECT_TRUE(m.controls.enabled({Control::Tmr1}));
    EXPECT_FALSE(m.controls.enabled({Control::Tmr2}));
    EXPECT_FALSE(m.controls.enabled({Control::Tmr3}));
    EXPECT_EQ(m.controls.caption({Control::Lblpelaajat2}), " 25");
    EXPECT_EQ(m.controls.txtnimiText(), "Syötä nimi ja klikkaa ok");
    EXPECT_EQ(m.controls.left({Control::Txtnimi}), 120);
    EXPECT_EQ(m.controls.top({Control::Txtnimi}), 240);
    EXPECT_EQ(m.controls.left({Control::Cmdok}), 3240);
    EXPECT_EQ(m.controls.top({Control::Cmdok}), 240);
    // The caption already reads 25 here while the count is still 0: the two agree only after
    // loading has set the count.
    EXPECT_EQ(m.playerCount, 0);
    EXPECT_EQ(m.reserved.size(), 101u);
}

// Equal colours would let the colour checks in other tests pass without proving anything, so each
// of the three pairs is compared.
TEST(DesignState, ColoursAreDistinct)
{
    EXPECT_NE(Colour::ButtonFace, Colour::Yellow);
    EXPECT_NE(Colour::ButtonFace, Colour::Red);
    EXPECT_NE(Colour::Yellow, Colour::Red);
}

TEST(ChangeRecord, RecordsEachChangedPropertyOnceAndNothingUnchanged)
{
    Controls c;
    c.setVisible({Control::Cmdstart}, false); // already hidden
    c.setBackColor(Lblnro(4), Colour::ButtonFace);
    EXPECT_TRUE(c.changes().empty());

    c.setBackColor(Lblnro(4), Colour::Yellow);
    // A second write to the same property adds no second entry; the record names the property, not
    // its values.
    c.setBackColor(Lblnro(4), Colour::Red);
    c.setVisible({Control::Cmdstart}, true);
    c.setCaption(Lblnimi(4), "Ville");
    // Entries stand in the order in which the properties first changed, so the colour written
    // twice still comes first.
    const std::vector<Change> expected = {{Lblnro(4), Property::BackColor},
                                          {{Control::Cmdstart}, Property::Visible},
                                          {Lblnimi(4), Property::Caption}};
    EXPECT_EQ(c.changes(), expected);

    c.clearChanges();
    EXPECT_TRUE(c.changes().empty());
    // Clearing made "visible" the new baseline, so hiding and showing again ends where it began.
    // The record therefore measures against the last clearing, not against the previous write.
    c.setVisible({Control::Cmdstart}, false);
    c.setVisible({Control::Cmdstart}, true);
    EXPECT_TRUE(c.changes().empty()) << "set and set back is no change";
    // The colour was Red at the clearing, so Yellow counts as a change although the slot has been
    // yellow before.
    c.setBackColor(Lblnro(4), Colour::Yellow);
    EXPECT_EQ(c.changes(), (std::vector<Change>{{Lblnro(4), Property::BackColor}}));
}

// Typed text comes in from the window, so it is not something the window has to be told to show.
TEST(ChangeRecord, TypedTextIsHeldButNotRecorded)
{
    Controls c;
    c.setTypedText("Ville");
    EXPECT_EQ(c.txtnimiText(), "Ville");
    EXPECT_TRUE(c.changes().empty());
}

TEST(ChangeRecord, EqualityIgnoresTheRecord)
{
    Controls a;
    Controls b;
    a.setVisible({Control::Cmdok}, true);
    // Emptying only the record of `a` gives the two objects equal properties but different
    // records, which is the difference equality must overlook.
    a.clearChanges();
    b.setVisible({Control::Cmdok}, true);
    EXPECT_FALSE(b.changes().empty());
    EXPECT_EQ(a, b);
}

// `before` is a factory, so each test builds its own starting state, and `operation` is the single
// step whose record is measured.
struct OperationCase {
    const char* name;
    std::function<WindowModel()> before;
    std::function<void(WindowModel&)> operation;
};

void PrintTo(const OperationCase& c, std::ostream* out) { *out << c.name; }

class RecordedChanges : public testing::TestWithParam<OperationCase> {};

// What an operation records is exactly what differs afterwards: the operator's window touches no widget in vain
// and misses none.
TEST_P(RecordedChanges, EqualTheDifferenceOfTheModels)
{
    WindowModel m = GetParam().before();
    m.controls.clearChanges();
    const WindowModel before = m;
    GetParam().operation(m);
    std::vector<Change> recorded = m.controls.changes();
    std::vector<Change> differing = test::differences(before, m);
    // The record follows the order of the writes and the difference its own order, so both are
    // sorted by control, index and property. A property recorded twice would still fail, because
    // the vectors would then differ in length.
    const auto order = [](const Change& a, const Change& b) {
        return std::tie(a.ref.control, a.ref.index, a.property) < std::tie(b.ref.control, b.ref.index, b.property);
    };
    std::sort(recorded.begin(), recorded.end(), order);
    std::sort(differing.begin(), differing.end(), order);
    EXPECT_EQ(recorded, differing);
}

// Returns a spin that has already had its first tick, so a slot is lit. That tick uses the first
// number of the script, and the second is left for the tick a test measures.
WindowModel spinning(int players, std::initializer_list<int> taken, std::vector<float> script)
{
    WindowModel m = test::openBoardModel(players, taken, std::move(script));
    onCmdstartClick(m);
    onTmr2Tick(m);
    return m;
}

// Goes through the whole path to an open name box: spin, stop, then the Tmr3 tick that opens it.
WindowModel nameBoxOpen()
{
    WindowModel m = spinning(25, {1, 2}, {0.5f});
    onCmdstopClick(m);
    onTmr3Tick(m);
    return m;
}

// The two spin cases differ only in their script: 0.0 then 0.5 moves the light to another slot,
// while 0.5 twice draws the lit slot again. Cases such as Cmdless at the limit cover operations
// that should change nothing, where both lists must be empty.
INSTANTIATE_TEST_SUITE_P(
    Operations, RecordedChanges,
    testing::Values(
        OperationCase{"Tmr1Tick", [] { return test::openBoardModel(25); }, onTmr1Tick},
        OperationCase{"Load", [] { return WindowModel{}; }, onFrmtapsolaLoad},
        OperationCase{"CmdlessAtTheLimit", [] { auto m = test::loadedModel(); test::chooseCount(m, 2); return m; },
                      onCmdlessClick},
        OperationCase{"Cmdcont", [] { return test::loadedModel(); }, onCmdcontClick},
        OperationCase{"SpinTickOntoAnotherSlot", [] { return spinning(25, {}, {0.0f, 0.5f}); }, onTmr2Tick},
        OperationCase{"SpinTickOntoTheLitSlot", [] { return spinning(25, {}, {0.5f, 0.5f}); }, onTmr2Tick},
        OperationCase{"Placement", [] { auto m = spinning(25, {}, {0.5f}); onCmdstopClick(m); return m; },
                      onTmr3Tick},
        OperationCase{"Commit",
                      [] { auto m = nameBoxOpen(); m.controls.setTypedText("Ville"); return m; },
                      onCmdokClick},
        OperationCase{"RestartWithTheNameBoxOpen", nameBoxOpen, onLblalustaClick},
        OperationCase{"SlotClickOnATakenSlot", [] { return test::openBoardModel(25, {7}); },
                      [](WindowModel& m) { onLblnimiClick(m, 7); }},
        OperationCase{"RemovalAccepted",
                      [] { auto m = test::openBoardModel(3, {0, 1, 2}); onLblnroClick(m, 1); return m; },
                      onCmdyes2Click}),
    [](const testing::TestParamInfo<OperationCase>& info) { return std::string(info.param.name); });

// A tick can recolour the slot lit before and the newly lit one, each with a number and a name
// label: 2 times 2 makes 4.
TEST(ChangeRecord, SpinTickRecordsAtMostFourSlotColours)
{
    WindowModel m = spinning(100, {3, 50}, {});
    for (int k = 0; k < 1000; ++k) {
        // Cleared in each round, so that the limit applies to one tick and not to the sum of all.
        m.controls.clearChanges();
        onTmr2Tick(m);
        ASSERT_LE(m.controls.changes().size(), 4u);
        for (const Change& c : m.controls.changes()) {
            ASSERT_EQ(c.property, Property::BackColor);
            ASSERT_TRUE(c.ref.control == Control::Lblnro || c.ref.control == Control::Lblnimi);
        }
    }
}

TEST(Phase, IsToldByTheShownControls)
{
    WindowModel m = test::loadedModel({0.5f});
    EXPECT_EQ(phaseOf(m), Phase::Setup);
    onCmdcontClick(m);
    EXPECT_EQ(phaseOf(m), Phase::Ready);
    onCmdstartClick(m);
    EXPECT_EQ(phaseOf(m), Phase::Spinning);
    // The phase is Spinning from the start click on, but the stop takes effect only once a tick
    // has lit a slot.
    onTmr2Tick(m);
    onCmdstopClick(m);
    EXPECT_EQ(phaseOf(m), Phase::Placing);
    onTmr3Tick(m);
    // Placing covers both the wait for Tmr3 and the open name box, so the tick does not change the
    // phase.
    EXPECT_EQ(phaseOf(m), Phase::Placing);
    test::commitName(m, "A");
    EXPECT_EQ(phaseOf(m), Phase::Ready);
    // Slot 0 must still be free here, so the scripted draw has to have placed the name elsewhere.
    onLblnroClick(m, 0);
    EXPECT_EQ(phaseOf(m), Phase::AskNew);
    onCmdnoClick(m);
    // targetSlot still names the slot that was just filled, as the declined prompt for slot 0 did
    // not move it; a click on that taken slot asks about removal.
    onLblnroClick(m, m.targetSlot);
    EXPECT_EQ(phaseOf(m), Phase::AskRemove);
    EXPECT_EQ(test::invariantViolations(m), "");
}

} // namespace
} // namespace tapsola
