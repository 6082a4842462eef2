// The audience's arrangement: every number in use on the screen, in the window's order, as large as the
// count and the screen's shape allow with room for names.

#include "arrangement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tapsola::arrangement {
namespace {

// Checks the geometry that arrange() returns for a count of numbers and a screen size. A table of
// screens is crossed with a few counts, and two parameterised tests run on every pair: one walks
// the cells for bounds, order and overlap, the other tries each possible column count against the
// one chosen. Two plain tests then check minimum heights on a projector and how rows change with
// count and screen size. Each test calls arrange() itself, so the tests share only the constant
// table and run in any order.
struct Screen {
    std::string name;
    int width;
    int height;
};

// The names end up in the test names, so they must be unique and hold only letters, digits and
// underscores.
const std::vector<Screen> screens = {
    {"full_hd", 1920, 1080}, {"hd", 1280, 720},      {"xga", 1024, 768},
    {"uhd", 3840, 2160},     {"portrait", 1080, 1920}, {"tiny", 200, 120},
};

struct Case {
    int count;
    Screen screen;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.count << " on " << c.screen.name; }

std::vector<Case> cases()
{
    std::vector<Case> all;
    for (int count : {2, 25, 26, 100})
        for (const Screen& s : screens)
            all.push_back({count, s});
    return all;
}

bool inside(const Rect& r, int width, int height)
{
    // The far edges are exclusive: a cell with x + width equal to the screen's width still fits,
    // while one without area fails.
    return r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 && r.x + r.width <= width && r.y + r.height <= height;
}

bool overlap(const Rect& a, const Rect& b)
{
    // Strict comparisons let neighbours share an edge: a cell at x 0, 10 wide, does not overlap
    // one starting at x 10.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

class Arranged : public ::testing::TestWithParam<Case> {};

TEST_P(Arranged, EveryNumberInUseIsOnTheScreenInTheWindowsOrderWithRoomForItsName)
{
    const Case c = GetParam();
    const Arrangement a = arrange(c.count, c.screen.width, c.screen.height);
    ASSERT_EQ(a.count, c.count);
    ASSERT_GE(a.columns * a.rows, c.count);
    ASSERT_LT((a.columns - 1) * a.rows, c.count) << "an empty column";
    EXPECT_TRUE(inside(a.board(), c.screen.width, c.screen.height));
    std::vector<Rect> cells;
    for (int i = 0; i < c.count; ++i) {
        const Rect number = a.number(i);
        const Rect name = a.name(i);
        EXPECT_TRUE(inside(number, c.screen.width, c.screen.height)) << "number " << i + 1;
        EXPECT_TRUE(inside(name, c.screen.width, c.screen.height)) << "name " << i + 1;
        // The name beside its number, on one row, with a line between them.
        EXPECT_EQ(name.y, number.y);
        EXPECT_EQ(name.height, number.height);
        EXPECT_EQ(name.x, number.x + number.width + a.lineWidth());
        if (c.screen.width >= 640) {
            // A pixel for the rounding of the edges.
            EXPECT_GE(name.width, nameRoom * a.rowHeight - 2 * a.lineWidth() - 1) << "name " << i + 1;
        }
        if (i > 0) {
            const Rect before = a.number(i - 1);
            const bool below = number.x == before.x && number.y > before.y;
            const bool nextColumn = number.x > before.x && number.y == a.number(0).y;
            EXPECT_TRUE(below || nextColumn) << "number " << i + 1 << " after " << i;
        }
        for (const Rect& other : cells) {
            EXPECT_FALSE(overlap(other, number)) << "number " << i + 1;
            EXPECT_FALSE(overlap(other, name)) << "name " << i + 1;
        }
        cells.push_back(number);
        cells.push_back(name);
    }
    // What the last column leaves empty is below its last slot and inside the board, touching no cell.
    const Rect empty = a.emptyEnd();
    if (c.count % a.rows == 0) {
        EXPECT_EQ(empty.width * empty.height, 0);
    } else {
        EXPECT_TRUE(inside(empty, c.screen.width, c.screen.height));
        EXPECT_EQ(empty.y + empty.height, a.board().y + a.board().height);
        for (const Rect& cell : cells)
            EXPECT_FALSE(overlap(cell, empty));
        // The column before keeps the line on its right all the way down: its last name's cell ends a line
        // before the empty end.
        const Rect before = a.name(a.rows * ((c.count - 1) / a.rows) - 1);
        EXPECT_EQ(empty.x, before.x + before.width + a.lineWidth());
    }
}

TEST_P(Arranged, NoOtherNumberOfColumnsGivesLargerRowsWithRoomForNames)
{
    const Case c = GetParam();
    const Arrangement a = arrange(c.count, c.screen.width, c.screen.height);
    // The board's room: the safe area below the count's strip and its gap.
    const double width = (1 - 2 * safeMargin) * c.screen.width;
    const double strip = countStrip * std::min(c.screen.width, c.screen.height);
    const double height = (1 - 2 * safeMargin) * c.screen.height - strip * (1 + countGap);
    for (int columns = 1; columns <= c.count; ++columns) {
        const int rows = (c.count + columns - 1) / columns;
        const double row = std::min(height / rows, width / columns / slotWidth);
        // A row a line's width short of the ideal, which the closing line takes.
        EXPECT_LE(row, a.rowHeight + a.lineWidth()) << columns << " columns";
    }
}

// Made for a room: what matters inside the picture's safe area (3.5 % of each side), the count above the
// board as wide as it, the two together in the middle of the safe area's height, and the text clear of the
// lines.
TEST_P(Arranged, TheBoardAndTheCountStayInTheSafeAreaWithEvenMargins)
{
    const Case c = GetParam();
    const Arrangement a = arrange(c.count, c.screen.width, c.screen.height);
    const Rect safe = a.safe;
    EXPECT_NEAR(safe.x, 0.035 * c.screen.width, 1);
    EXPECT_NEAR(safe.y, 0.035 * c.screen.height, 1);
    EXPECT_NEAR(safe.x + safe.width, 0.965 * c.screen.width, 1);
    EXPECT_NEAR(safe.y + safe.height, 0.965 * c.screen.height, 1);
    auto within = [&](const Rect& r) {
        return r.x >= safe.x && r.y >= safe.y && r.x + r.width <= safe.x + safe.width + 1 &&
               r.y + r.height <= safe.y + safe.height + 1;
    };
    const Rect board = a.board();
    EXPECT_TRUE(within(board)) << board.x << "," << board.y << " " << board.width << "x" << board.height;
    EXPECT_TRUE(within(a.countArea));
    EXPECT_EQ(a.countArea.x, board.x);
    EXPECT_EQ(a.countArea.width, board.width);
    EXPECT_LT(a.countArea.y + a.countArea.height, board.y) << "the count over the board";
    // Even margins: the board as far from either side, the count and the board as far from the top as from
    // the bottom.
    EXPECT_NEAR(board.x, c.screen.width - board.x - board.width, 2);
    EXPECT_NEAR(a.countArea.y, c.screen.height - board.y - board.height, 2);
    if (c.screen.width >= 640) {
        EXPECT_GE(a.textPadding(), 0.1 * a.rowHeight);
        // "100." at the row's letters (1.95 of their size in the board's face) fits its cell with the padding
        // on its right, and at least half of it on its left.
        EXPECT_GE(a.number(99 % c.count).width - 1.5 * a.textPadding(), 1.95 * a.letters());
        // The letters with their accents and tails (1.12 of their size) fit the cell's height.
        EXPECT_LE(1.12 * a.letters(), a.number(0).height);
        // The count's letters as legible as 32 pixels on a 1080-line picture, and the names' smallest.
        const double legible = 32.0 * std::min(c.screen.width, c.screen.height) / 1080;
        EXPECT_GE(a.countLetters, legible);
        EXPECT_LE(a.smallestLetters, a.letters());
        EXPECT_GE(a.smallestLetters, 0.6 * a.letters());
        EXPECT_GE(a.smallestLetters, std::min(a.letters(), legible) - 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(CountsAndScreens, Arranged, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.screen.name + "_" + std::to_string(info.param.count);
                         });

// From the back of a room: a projector's 1920x1080.
TEST(ArrangedForTheRoom, SlotsAreTallEnoughOnAFullHdProjector)
{
    // Three columns at 25: two would give rows of 71 pixels in the safe area below the count.
    EXPECT_EQ(arrange(25, 1920, 1080).columns, 3);
    EXPECT_EQ(arrange(100, 1920, 1080).columns, 5);
    EXPECT_GE(arrange(25, 1920, 1080).number(0).height + arrange(25, 1920, 1080).lineWidth(), 80);
    EXPECT_GE(arrange(100, 1920, 1080).number(0).height + arrange(100, 1920, 1080).lineWidth(), 45);
    for (int i : {0, 24, 99}) {
        const Arrangement a = arrange(100, 1920, 1080);
        EXPECT_GE(a.number(i).height + a.lineWidth(), 45) << "number " << i + 1;
    }
}

TEST(ArrangedForTheRoom, MoreNumbersNeverGetLargerTextAndABiggerScreenScalesIt)
{
    for (const Screen& s : screens) {
        double previous = arrange(2, s.width, s.height).rowHeight;
        for (int count = 3; count <= 100; ++count) {
            const Arrangement a = arrange(count, s.width, s.height);
            // Thinner lines at a smaller zoom may give back what they took.
            EXPECT_LE(a.rowHeight, previous + a.lineWidth()) << s.name << ", " << count << " numbers";
            // Each count is compared with the one just below it, not with the first.
            previous = a.rowHeight;
        }
    }
    for (int count : {2, 25, 26, 100}) {
        const Arrangement small = arrange(count, 1920, 1080);
        const Arrangement large = arrange(count, 3840, 2160);
        // Both screens are 16:9, so doubling the size must keep the columns; the tolerance of 3
        // leaves room for rounding and line widths, so a row of 54 may become 105 to 111.
        EXPECT_EQ(large.columns, small.columns) << count;
        EXPECT_NEAR(large.rowHeight, 2 * small.rowHeight, 3) << count;
    }
}

} // namespace
} // namespace tapsola::arrangement
