// The audience's arrangement: every number in use on the screen, in the window's order, as large as the
// count and the screen's shape allow with room for names.

#include "arrangement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tapsola::arrangement {
namespace {

struct Screen {
    std::string name;
    int width;
    int height;
};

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
    return r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 && r.x + r.width <= width && r.y + r.height <= height;
}

bool overlap(const Rect& a, const Rect& b)
{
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
            EXPECT_GE(name.width, nameRoom * a.rowHeight - 2 * a.lineWidth()) << "name " << i + 1;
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
    }
}

TEST_P(Arranged, NoOtherNumberOfColumnsGivesLargerRowsWithRoomForNames)
{
    const Case c = GetParam();
    const Arrangement a = arrange(c.count, c.screen.width, c.screen.height);
    for (int columns = 1; columns <= c.count; ++columns) {
        const int rows = (c.count + columns - 1) / columns;
        const double row = std::min(double(c.screen.height) / rows, double(c.screen.width) / columns / slotWidth);
        // A row a line's width short of the ideal, which the closing line takes.
        EXPECT_LE(row, a.rowHeight + a.lineWidth()) << columns << " columns";
    }
}

INSTANTIATE_TEST_SUITE_P(CountsAndScreens, Arranged, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.screen.name + "_" + std::to_string(info.param.count);
                         });

// From the back of a room: a projector's 1920x1080.
TEST(ArrangedForTheRoom, SlotsAreTallEnoughOnAFullHdProjector)
{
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
            previous = a.rowHeight;
        }
    }
    for (int count : {2, 25, 26, 100}) {
        const Arrangement small = arrange(count, 1920, 1080);
        const Arrangement large = arrange(count, 3840, 2160);
        EXPECT_EQ(large.columns, small.columns) << count;
        EXPECT_NEAR(large.rowHeight, 2 * small.rowHeight, 3) << count;
    }
}

} // namespace
} // namespace tapsola::arrangement
