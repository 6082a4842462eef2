/*
 * Checks the Finnish phrases that spoken derives from the window model: what a click did, what an
 * undo brought back, and a slot's name and state. No timer runs here: the steps call the click and
 * tick handlers directly, in the order of a draw, which is start, Tmr2's tick, stop, Tmr3's tick
 * and the name. Each row gets a fresh board of 25. Slots count from 0 and spoken numbers from 1,
 * so slot 3 is told as 4.
 */
#include "model_fixture.h"
#include "operations.h"
#include "spoken.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace tapsola {
namespace {

using spoken::SlotState;

// A board of 25 with slot 3 (number 4) given to "Ville", then the steps of the row.
struct Moment {
    const char* name;
    std::function<void(WindowModel&)> steps;
    ControlRef clicked; // the last step's click
    std::string news;
};

// GoogleTest finds this through the argument's namespace, so it must stay in the namespace of
// Moment; failures then show the row's name.
void PrintTo(const Moment& m, std::ostream* out) { *out << m.name; }

class News : public testing::TestWithParam<Moment> {};

TEST_P(News, TellsWhatTheClickDid)
{
    WindowModel m = test::openBoardModel(25, {}, {0.5f});
    test::giveByHand(m, 3, "Ville");
    GetParam().steps(m);
    EXPECT_EQ(spoken::news(GetParam().clicked, m), GetParam().news);
}

// One tick is enough to give the stop something to draw. The model must have been opened with the
// scripted 0.5 for the expected 13 to come out.
void spin(WindowModel& m)
{
    onCmdstartClick(m);
    onTmr2Tick(m); // the scripted 0.5 of 25 players lights slot 12
}

// An empty text means that the click has nothing to tell. The tests are numbered, not named after
// the rows, so a row's name may hold a question mark, which a GoogleTest name may not.
INSTANTIATE_TEST_SUITE_P(
    Moments, News,
    testing::Values(
        Moment{"stop", [](WindowModel& m) { spin(m), onCmdstopClick(m); }, {Control::Cmdstop}, "13 arvottu"},
        // Ignored by the draw: nothing lit yet, nothing drawn.
        Moment{"stop before the first tick", [](WindowModel& m) { onCmdstartClick(m), onCmdstopClick(m); },
               {Control::Cmdstop}, ""},
        Moment{"commit", [](WindowModel& m) { spin(m), onCmdstopClick(m), onTmr3Tick(m), test::commitName(m, "Anna"); },
               {Control::Cmdok}, "13, Anna"},
        Moment{"commit of an empty name", [](WindowModel& m) { spin(m), onCmdstopClick(m), onTmr3Tick(m), test::commitName(m, ""); },
               {Control::Cmdok}, "13 varattu"},
        Moment{"give a number?", [](WindowModel& m) { onLblnimiClick(m, 20); }, Lblnimi(20), "21: Syötä uusi nimi?"},
        Moment{"take it back?", [](WindowModel& m) { onLblnroClick(m, 3); }, Lblnro(3), "4: Poista varaus ja nimi?"},
        Moment{"taken back", [](WindowModel& m) { onLblnroClick(m, 3), onCmdyes2Click(m); }, {Control::Cmdyes2},
               "4 vapautettu"},
        Moment{"kept", [](WindowModel& m) { onLblnroClick(m, 3), onCmdno2Click(m); }, {Control::Cmdno2}, ""},
        Moment{"restart", [](WindowModel& m) { onLblalustaClick(m); }, {Control::Lblalusta},
               "Arvonta aloitettu alusta"},
        Moment{"start", [](WindowModel& m) { onCmdstartClick(m); }, {Control::Cmdstart}, ""}));

// Only the control is given, no slot, so the 4 in "4, Ville" has to come from the model after the
// undo.
struct Undone {
    const char* name;
    std::function<void(WindowModel&)> steps; // before the undo
    Control undone;
    std::string news;
};

void PrintTo(const Undone& u, std::ostream* out) { *out << u.name; }

class UndoneNews : public testing::TestWithParam<Undone> {};

TEST_P(UndoneNews, TellsWhatCameBack)
{
    WindowModel m = test::openBoardModel(25);
    test::giveByHand(m, 3, "Ville");
    // A slot given an empty name is still taken, so undoing its removal is told as "8 varattu".
    test::giveByHand(m, 7, "");
    GetParam().steps(m);
    undoLast(m);
    EXPECT_EQ(spoken::undoneNews(GetParam().undone, m), GetParam().news);
}

INSTANTIATE_TEST_SUITE_P(
    Undos, UndoneNews,
    testing::Values(
        Undone{"restart", [](WindowModel& m) { onLblalustaClick(m); }, Control::Lblalusta, "Arvonta palautettu"},
        Undone{"removal", [](WindowModel& m) { onLblnroClick(m, 3), onCmdyes2Click(m); }, Control::Cmdyes2,
               "4, Ville"},
        Undone{"removal of an empty name", [](WindowModel& m) { onLblnimiClick(m, 7), onCmdyes2Click(m); },
               Control::Cmdyes2, "8 varattu"}),
    [](const auto& info) {
        // Test names may not hold spaces: "removal of an empty name" becomes
        // removal_of_an_empty_name.
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(SpokenSlots, StateAndNameFollowTheDraw)
{
    WindowModel m = test::openBoardModel(25, {}, {0.5f});
    test::giveByHand(m, 3, "Ville");
    EXPECT_EQ(spoken::slotName(m, 3), "4, Ville");
    EXPECT_EQ(spoken::slotState(m, 3), SlotState::Taken);
    EXPECT_EQ(spoken::slotName(m, 12), "13");

    spin(m);
    // Lit by the spin is not drawn.
    EXPECT_EQ(spoken::slotState(m, 12), SlotState::Free);
    // The stop alone makes the lit slot Drawn; it stays so through Tmr3's tick, until the name is
    // committed.
    onCmdstopClick(m);
    EXPECT_EQ(spoken::slotState(m, 12), SlotState::Drawn);
    onTmr3Tick(m);
    EXPECT_EQ(spoken::slotState(m, 12), SlotState::Drawn);
    EXPECT_EQ(spoken::nameBoxName(m), "Nimi numerolle 13");
    test::commitName(m, "Anna");
    EXPECT_EQ(spoken::slotState(m, 12), SlotState::Taken);
    EXPECT_EQ(spoken::slotName(m, 12), "13, Anna");

    // Restarting frees the slot given by hand as well as the drawn one, and "13, Anna" goes back
    // to "13".
    onLblalustaClick(m);
    for (int i : {3, 12})
        EXPECT_EQ(spoken::slotState(m, i), SlotState::Free) << i;
    EXPECT_EQ(spoken::slotName(m, 12), "13");
    EXPECT_EQ(spoken::promptQuestion(m), "");
}

} // namespace
} // namespace tapsola
