/*
 * Checks the zoom arithmetic without a window: the largest zoom at which the design fits a screen,
 * the steps up and down, and the reading of a percentage. A zoom is a factor on the design's size,
 * 1.0 being the design itself. stepUp is told the room and gives nothing once no larger step fits,
 * which is what ends the loops here; stepDown needs the current zoom only.
 */
#include "layout.h"
#include "zoom.h"

#include <gtest/gtest.h>

#include <optional>

namespace tapsola {
namespace {

// The design's client area in device-independent pixels.
const zoom::Size design{1138, 490};

struct Screen {
    const char* name;
    zoom::Size size;
    // The smaller of the two ratios decides: full HD has 1920 / 1138 = 1.687 across and 1080 / 490
    // = 2.204 down, so 1.687.
    double fitting;     // the full-screen zoom
    double largestStep; // the last step Ctrl+Plus reaches in that room
};

void PrintTo(const Screen& s, std::ostream* out) { *out << s.name; }

class ZoomOnScreen : public testing::TestWithParam<Screen> {};

TEST_P(ZoomOnScreen, FullScreenFitsTheWholeDesign)
{
    const Screen& s = GetParam();
    const double z = zoom::fitting(design, s.size);
    EXPECT_NEAR(z, s.fitting, 1e-3);
    EXPECT_TRUE(zoom::fits(z, design, s.size));
    EXPECT_FALSE(zoom::fits(z * 1.001, design, s.size)) << "not the largest that fits";
}

TEST_P(ZoomOnScreen, StepsUpToTheLargestThatFitsThenStops)
{
    const Screen& s = GetParam();
    // The walk starts at 1.0 even where the design does not fit at that size: on the portrait
    // screen 1138 is wider than 1080, the first stepUp gives nothing and 1.0 remains.
    double z = 1.0;
    while (const std::optional<double> next = zoom::stepUp(z, design, s.size)) {
        EXPECT_GT(*next, z);
        EXPECT_TRUE(zoom::fits(*next, design, s.size));
        z = *next;
    }
    EXPECT_DOUBLE_EQ(z, s.largestStep);
}

INSTANTIATE_TEST_SUITE_P(Screens, ZoomOnScreen,
                         testing::Values(Screen{"full_hd", {1920, 1080}, 1920.0 / 1138, 1.5},
                                         Screen{"hd_720", {1280, 720}, 1280.0 / 1138, 1.0},
                                         Screen{"uhd", {3840, 2160}, 3840.0 / 1138, 3.0},
                                         Screen{"portrait", {1080, 1920}, 1080.0 / 1138, 1.0},
                                         Screen{"available_area_of_full_hd", {1920, 1040}, 1920.0 / 1138, 1.5}));

TEST(Zoom, StepsDownExactlyBackThroughEveryStep)
{
    // So much room that no step is refused for its size, so the walk up has to visit every entry
    // of zoom::steps.
    const zoom::Size huge{100'000, 100'000};
    std::vector<double> up{1.0};
    while (const std::optional<double> next = zoom::stepUp(up.back(), design, huge))
        up.push_back(*next);
    ASSERT_EQ(up.size(), zoom::steps.size());
    for (std::size_t k = up.size() - 1; k > 0; --k)
        EXPECT_DOUBLE_EQ(zoom::stepDown(up[k]).value(), up[k - 1]);
    EXPECT_FALSE(zoom::stepDown(1.0).has_value());
}

TEST(Zoom, FromAFittedZoomTheStepsGoOnFromTheNearestStep)
{
    const zoom::Size huge{100'000, 100'000};
    // 1.687 lies between the steps 1.5 and 1.75. If it were first rounded to the nearer one, 1.75,
    // stepping up would skip that step.
    EXPECT_DOUBLE_EQ(zoom::stepUp(1.687, design, huge).value(), 1.75);
    EXPECT_DOUBLE_EQ(zoom::stepDown(1.687).value(), 1.5);
    EXPECT_DOUBLE_EQ(zoom::stepUp(1.6, design, huge).value(), 1.75);
}

TEST(Zoom, TheDesignSizeIsWhatTheLayoutSays)
{
    const layout::WindowDesign& w = layout::windowDesign();
    // Ties the design constant to the layout, whose lengths are 15 to the pixel here: a client
    // width of 17070 gives 1138. A window resized in the layout alone fails this test.
    EXPECT_EQ(w.clientWidth / 15, static_cast<int>(design.width));
    EXPECT_EQ(w.clientHeight / 15, static_cast<int>(design.height));
}

struct Percent {
    const char* name;
    const char* text;
    std::optional<double> zoom;
};

// Quoted, so that an empty text or a leading space can be seen in a failure.
void PrintTo(const Percent& p, std::ostream* out) { *out << '"' << p.text << '"'; }

class ZoomPercent : public testing::TestWithParam<Percent> {};

TEST_P(ZoomPercent, ReadsWholePercentagesInRange)
{
    const std::optional<double> z = zoom::fromPercent(GetParam().text);
    // Asserted, because the comparison below dereferences both values and needs both to be there.
    ASSERT_EQ(z.has_value(), GetParam().zoom.has_value()) << GetParam().text;
    if (z) {
        EXPECT_DOUBLE_EQ(*z, *GetParam().zoom);
    }
}

// Both ends belong to the range: 100 and 300 are read, while 99 and 301 are refused, not pulled
// into it. The text counts as a whole, so "150%" is not read as 150.
INSTANTIATE_TEST_SUITE_P(Values, ZoomPercent,
                         testing::Values(Percent{"Lowest", "100", 1.0}, Percent{"Between", "150", 1.5},
                                         Percent{"NotAStep", "160", 1.6}, Percent{"Highest", "300", 3.0},
                                         Percent{"Letters", "abc", std::nullopt},
                                         Percent{"FarBelow", "5", std::nullopt},
                                         Percent{"JustBelow", "99", std::nullopt},
                                         Percent{"JustAbove", "301", std::nullopt},
                                         Percent{"Empty", "", std::nullopt},
                                         Percent{"PercentSign", "150%", std::nullopt},
                                         Percent{"Fraction", "1.5", std::nullopt},
                                         Percent{"LeadingSpace", " 150", std::nullopt},
                                         Percent{"Negative", "-150", std::nullopt},
                                         Percent{"Overflowing", "99999999999999999999", std::nullopt}),
                         [](const testing::TestParamInfo<Percent>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tapsola
