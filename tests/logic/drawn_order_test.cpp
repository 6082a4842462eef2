/*
 * Gives names to slots by hand and compares the text of drawnOrder() with the expected lines. Each
 * taken slot yields its number, a tab, the name and a line feed, sorted by number whatever the
 * order of giving. The text is built from the model's present state, so slots taken back or
 * cleared by a restart drop out.
 */
#include "drawn_order.h"
#include "model_fixture.h"
#include "operations.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tapsola {
namespace {

struct Board {
    const char* name;
    int players;
    std::vector<std::pair<int, std::string>> given; // slot index, name, in the order they are given
    std::string expected;
};

void PrintTo(const Board& b, std::ostream* out) { *out << b.name; }

class DrawnOrder : public testing::TestWithParam<Board> {};

TEST_P(DrawnOrder, ListsTheTakenNumbersInNumberOrder)
{
    const Board& b = GetParam();
    WindowModel m = test::openBoardModel(b.players);
    for (const auto& [slot, name] : b.given)
        test::giveByHand(m, slot, name);
    EXPECT_EQ(drawnOrder(m), b.expected);
}

// Numbers are slot index plus one, so slot 12 is listed as 13. Each tab or line break character in
// a name becomes one space, which is why "\r\n" leaves two.
INSTANTIATE_TEST_SUITE_P(
    Boards, DrawnOrder,
    testing::Values(
        Board{"nothing taken", 25, {}, ""},
        Board{"one", 25, {{12, "Anna"}}, "13\tAnna\n"},
        Board{"given out of order", 100, {{99, "Ö"}, {0, "Eka"}, {41, "Keski"}}, "1\tEka\n42\tKeski\n100\tÖ\n"},
        Board{"markup and ampersands literally", 10, {{2, "<b>Ville</b> & Co"}}, "3\t<b>Ville</b> & Co\n"},
        Board{"Unicode", 10, {{4, "李小龍 😀 Ελένη"}}, "5\t李小龍 😀 Ελένη\n"},
        Board{"tab and line breaks become spaces", 10, {{1, "a\tb\nc\r\nd"}}, "2\ta b c  d\n"},
        Board{"an empty name still holds its number", 10, {{6, ""}}, "7\t\n"},
        Board{"the prompt left as the name", 10, {{3, "Syötä nimi ja klikkaa ok"}}, "4\tSyötä nimi ja klikkaa ok\n"}),
    [](const testing::TestParamInfo<Board>& info) {
        // GoogleTest allows only letters, digits and underscores in test names: "given out of
        // order" becomes "given_out_of_order".
        std::string n = info.param.name;
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

TEST(DrawnOrder, FollowsTakingBackAndRestart)
{
    WindowModel m = test::openBoardModel(25);
    test::giveByHand(m, 3, "Neljäs");
    test::giveByHand(m, 8, "Yhdeksäs");
    // Taken back: slot click on the taken number, Cmdyes2.
    onLblnroClick(m, 3);
    // Confirms the removal asked for by the click; the click alone frees nothing.
    onCmdyes2Click(m);
    EXPECT_EQ(drawnOrder(m), "9\tYhdeksäs\n");
    onLblalustaClick(m);
    EXPECT_EQ(drawnOrder(m), "");
}

TEST(DrawnOrder, CopiesAHugeNameWhole)
{
    WindowModel m = test::openBoardModel(5);
    const std::string name(1'000'000, 'x');
    test::giveByHand(m, 0, name);
    EXPECT_EQ(drawnOrder(m), "1\t" + name + "\n");
}

} // namespace
} // namespace tapsola
