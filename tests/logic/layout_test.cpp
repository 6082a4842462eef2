/*
 * Holds the design table from layout.h to fixed figures: how many records it has, where they lie
 * in twips, how they are stacked and tabbed, and what is on at the start. Some tests walk
 * controlDesigns() and judge each record by its kind, others look up single records with
 * controlDesign(). The LayoutAndModel tests then build a default WindowModel or apply its
 * Controls::holds filter, so the table has to agree with the model too.
 */
#include "layout.h"
#include "window_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace tapsola::layout {
namespace {

TEST(Layout, HoldsOneRecordPerControlOfEachKind)
{
    std::map<ControlKind, int> counts;
    for (const ControlDesign& d : controlDesigns())
        ++counts[d.kind];
    EXPECT_EQ(counts[ControlKind::Label], 7 + 2 * slotCount);
    EXPECT_EQ(counts[ControlKind::PushButton], 14);
    EXPECT_EQ(counts[ControlKind::TextBox], 1);
    EXPECT_EQ(counts[ControlKind::Line], lineCount);
    EXPECT_EQ(counts[ControlKind::Timer], 3);
}

TEST(Layout, FindsEveryRecordByItsNameAndIndex)
{
    std::set<std::string> names;
    for (const ControlDesign& d : controlDesigns()) {
        // Compares addresses, so the lookup has to return the table's own record and not an equal
        // copy.
        EXPECT_EQ(&controlDesign(d.ref), &d) << objectName(d.ref);
        // insert().second is false for a name already in the set, which catches two records with
        // the same control and index.
        EXPECT_TRUE(names.insert(objectName(d.ref)).second) << "twice: " << objectName(d.ref);
    }
    EXPECT_EQ(objectName({Control::Cmdstart}), "Cmdstart");
    EXPECT_EQ(objectName(Lblnro(3)), "Lblnro(3)");
    // Index 38 is the last of the 39 grid lines, 26 horizontal and 13 vertical.
    EXPECT_EQ(objectName({Control::Line1, 38}), "Line1(38)");
}

// The caption is the index plus 1 and a full stop. Index 9 gives " 10." with its space, index 99
// gives "100." without one; the pairs sit on both sides of each change in digit count.
TEST(Layout, SlotNumbersKeepOneLeadingSpaceUpTo99)
{
    const std::map<int, std::string> expected = {
        {0, " 1."}, {8, " 9."}, {9, " 10."}, {98, " 99."}, {99, "100."}};
    for (const auto& [i, caption] : expected)
        EXPECT_EQ(controlDesign(Lblnro(i)).caption, caption) << "Lblnro(" << i << ")";
}

struct Place {
    ControlRef ref;
    Twips left, top, width, height;
};

// Slots fill columns of 25 from the top. Slot i has its number label at left 120 + 4200 * (i / 25)
// and top 720 + 240 * (i % 25), its name label 480 further right. Slot 30 is in column 1, row 5,
// so its name lies at 600 + 4200 = 4800 and 720 + 5 * 240 = 1920.
TEST(Layout, SlotLabelsRunDownEachColumn)
{
    const Place places[] = {
        {Lblnro(0), 120, 720, 495, 255},    {Lblnimi(0), 600, 720, 3255, 255},
        {Lblnro(24), 120, 6480, 495, 255},  {Lblnro(25), 4320, 720, 495, 255},
        {Lblnimi(30), 4800, 1920, 3255, 255}, {Lblnro(74), 8520, 6480, 495, 255},
        {Lblnimi(99), 13200, 6480, 3255, 255},
    };
    for (const Place& p : places) {
        const ControlDesign& d = controlDesign(p.ref);
        SCOPED_TRACE(objectName(p.ref));
        EXPECT_EQ(d.left, p.left);
        EXPECT_EQ(d.top, p.top);
        EXPECT_EQ(d.width, p.width);
        EXPECT_EQ(d.height, p.height);
    }
    EXPECT_LT(controlDesign(Lblnimi(99)).left + controlDesign(Lblnimi(99)).width, board::right);
}

TEST(Layout, SlotLabelsShareTheBoardFont)
{
    for (int i = 0; i < slotCount; ++i) {
        for (ControlRef r : {Lblnro(i), Lblnimi(i)}) {
            const ControlDesign& d = controlDesign(r);
            SCOPED_TRACE(objectName(r));
            EXPECT_EQ(d.font, (FontDesign{"MS Sans Serif", 9.75, 700, false}));
            EXPECT_EQ(d.backColour, DesignColour::system(ColourRole::ButtonFace));
            EXPECT_EQ(d.textColour, DesignColour::system(ColourRole::ButtonText));
            EXPECT_EQ(d.border, Border::None);
        }
        EXPECT_EQ(controlDesign(Lblnro(i)).alignment, Alignment::Right);
        EXPECT_EQ(controlDesign(Lblnimi(i)).alignment, Alignment::Left);
        EXPECT_EQ(controlDesign(Lblnimi(i)).caption, "");
    }
}

// Each of the four slot columns has three vertical lines: at its left edge, between number and
// name, and after the name. One more at 16920 closes the board, which makes 13. The 25 rows need
// 26 horizontal lines.
TEST(Layout, GridHas26HorizontalAnd13VerticalLinesOnTheBoardOnly)
{
    std::vector<Twips> rowsY;
    std::vector<Twips> columnsX;
    for (const ControlDesign& d : controlDesigns()) {
        if (d.kind != ControlKind::Line)
            continue;
        SCOPED_TRACE(objectName(d.ref));
        EXPECT_TRUE(d.x1 == d.x2 || d.y1 == d.y2);
        for (Twips y : {d.y1, d.y2}) {
            EXPECT_GE(y, board::firstRowTop);
            EXPECT_LE(y, 6720);
        }
        if (d.y1 == d.y2) {
            rowsY.push_back(d.y1);
            EXPECT_EQ(d.x1, 120);
            EXPECT_EQ(d.x2, 16920);
        } else {
            columnsX.push_back(d.x1);
            EXPECT_EQ(d.y1, 720);
            EXPECT_EQ(d.y2, 6720);
        }
    }
    ASSERT_EQ(rowsY.size(), 26u);
    EXPECT_EQ(rowsY.back(), 6720);
    const std::vector<Twips> expectedX = {120, 600, 3840, 4320, 4800, 8040, 8520, 9000, 12240, 12720, 13200, 16440, 16920};
    // Compared unsorted, so the vertical lines must also stand in the table from left to right.
    EXPECT_EQ(columnsX, expectedX);
}

// A tabPlace of 0 marks a control outside the tab order, which is allowed only for labels, lines
// and timers.
TEST(Layout, TabOrderFollowsTheTabPlaces)
{
    std::vector<std::pair<int, std::string>> focusable;
    for (const ControlDesign& d : controlDesigns()) {
        if (d.tabPlace != 0) {
            focusable.emplace_back(d.tabPlace, objectName(d.ref));
        } else {
            EXPECT_TRUE(d.kind == ControlKind::Label || d.kind == ControlKind::Line || d.kind == ControlKind::Timer)
                << objectName(d.ref);
        }
    }
    std::sort(focusable.begin(), focusable.end());
    std::vector<std::string> order;
    for (const auto& [place, name] : focusable)
        order.push_back(name);
    const std::vector<std::string> expected = {"Txtnimi", "Cmdok", "Cmdless", "Cmdmore", "Cmdcont",
                                               "Cmdstart", "Cmdstop", "Cmdmaara(0)", "Cmdmaara(1)",
                                               "Cmdmaara(2)", "Cmdmaara(3)", "Cmdyes", "Cmdno",
                                               "Cmdyes2", "Cmdno2"};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(focusable.front().first, 1);
    EXPECT_EQ(focusable.back().first, static_cast<int>(expected.size()));
}

// Records run from the bottom of the stack to the top. The order matters because slot labels
// overlap the grid: a name label at 600 is 3255 wide and reaches 3855, past the line at 3840, and
// would cover it if it lay above.
TEST(Layout, StacksLabelsBelowLinesBelowTheBoxBelowButtons)
{
    auto rank = [](ControlKind k) {
        switch (k) {
        case ControlKind::Label: return 0;
        case ControlKind::Line: return 1;
        case ControlKind::TextBox: return 2;
        case ControlKind::PushButton: return 3;
        case ControlKind::Timer: return 4;
        }
        return -1;
    };
    const auto all = controlDesigns();
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(),
                               [&](const ControlDesign& a, const ControlDesign& b) { return rank(a.kind) < rank(b.kind); }));
    // The three timers rank last, so the fourth record from the end is the topmost button.
    EXPECT_EQ(all[all.size() - 4].ref, ControlRef{Control::Cmdok}) << "Cmdok must lie above Txtnimi and the others";
}

TEST(Layout, PromptPairsDifferOnlyInPlace)
{
    for (auto [ask, remove] : {std::pair{Control::Cmdyes, Control::Cmdyes2}, std::pair{Control::Cmdno, Control::Cmdno2}}) {
        const ControlDesign& a = controlDesign({ask});
        const ControlDesign& b = controlDesign({remove});
        EXPECT_EQ(a.caption, b.caption);
        EXPECT_EQ(a.backColour, b.backColour);
        EXPECT_EQ(a.style, ButtonStyle::Coloured);
        EXPECT_EQ(b.left, a.left - 120);
        EXPECT_EQ(b.top, a.top);
    }
}

TEST(Layout, TimersAndWindow)
{
    EXPECT_EQ(controlDesign({Control::Tmr1}).intervalMs, 2);
    EXPECT_EQ(controlDesign({Control::Tmr2}).intervalMs, 2);
    EXPECT_EQ(controlDesign({Control::Tmr3}).intervalMs, 20);
    const WindowDesign& w = windowDesign();
    EXPECT_EQ(w.caption, "Tapsola");
    EXPECT_EQ(w.backColour, DesignColour::rgb(128, 128, 128));
    EXPECT_EQ(w.clientWidth, 17070);
    EXPECT_EQ(w.clientHeight, 7350);
}

// The model reads its design state from the layout: every held property must arrive, a timer's as whether it runs.
TEST(LayoutAndModel, ModelStartsFromTheLayout)
{
    const WindowModel model;
    int compared = 0;
    for (const ControlDesign& d : controlDesigns()) {
        // Grid lines and two of the plain labels have no state in Controls and are skipped.
        if (!Controls::holds(d.ref.control))
            continue;
        ++compared;
        SCOPED_TRACE(objectName(d.ref));
        const Controls& c = model.controls;
        if (d.kind == ControlKind::Timer) {
            EXPECT_EQ(c.enabled(d.ref), d.onAtStart);
            continue;
        }
        EXPECT_EQ(c.visible(d.ref), d.visible);
        EXPECT_EQ(c.enabled(d.ref), d.enabled);
        const bool slot = d.ref.control == Control::Lblnro || d.ref.control == Control::Lblnimi;
        if (slot) {
            // Checked first, since the next line compares the model with a fixed ButtonFace and
            // would say nothing about the layout if the record held another colour.
            ASSERT_EQ(d.backColour, DesignColour::system(ColourRole::ButtonFace));
            EXPECT_EQ(c.backColor(d.ref), Colour::ButtonFace);
        }
        EXPECT_EQ(c.caption(d.ref), d.caption);
        if (d.ref.control == Control::Txtnimi) {
            EXPECT_EQ(c.txtnimiText(), d.caption);
        }
        EXPECT_EQ(c.left(d.ref), d.left);
        EXPECT_EQ(c.top(d.ref), d.top);
    }
    // Counts the comparisons, so that a control dropped from Controls fails here instead of being
    // passed over: the slot labels, 5 other labels, 14 buttons, the text box and 3 timers.
    EXPECT_EQ(compared, 2 * slotCount + 5 + 14 + 1 + 3);
}

TEST(LayoutAndModel, VisibleAtStartIsTheSetupScreenAndOnlyTmr1Runs)
{
    std::set<std::string> visible;
    std::set<std::string> running;
    for (const ControlDesign& d : controlDesigns()) {
        if (!Controls::holds(d.ref.control))
            continue;
        // A timer that is off at the start falls to the second branch, so its visible flag has to
        // be false or its name would end up in the visible set.
        if (d.kind == ControlKind::Timer && d.onAtStart)
            running.insert(objectName(d.ref));
        else if (d.visible && d.ref.control != Control::Lblnro && d.ref.control != Control::Lblnimi)
            visible.insert(objectName(d.ref));
        if (d.ref.control == Control::Lblnro || d.ref.control == Control::Lblnimi) {
            EXPECT_TRUE(d.visible && d.enabled) << objectName(d.ref);
        }
    }
    const std::set<std::string> setup = {"Lblpelaajat1", "Lblpelaajat2", "Cmdless", "Cmdmore", "Cmdmaara(0)",
                                         "Cmdmaara(1)", "Cmdmaara(2)", "Cmdmaara(3)", "Cmdcont"};
    EXPECT_EQ(visible, setup);
    EXPECT_EQ(running, std::set<std::string>{"Tmr1"});
}

} // namespace
} // namespace tapsola::layout
