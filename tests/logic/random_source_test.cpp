/*
 * Tests the number source behind the draws: the range and spread of its values, its fixed starting
 * point, and the scripted values that go ahead of its sequence. The last two tests tie it to the
 * timers, where a Tmr1 tick takes one value and so shifts what the next Tmr2 tick gets.
 */
#include "model_fixture.h"
#include "operations.h"
#include "random_source.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <stdexcept>

namespace tapsola {
namespace {

TEST(RandomSource, ValuesLieInHalfOpenUnitIntervalWith24Bits)
{
    RandomSource source;
    float smallest = 1.0f;
    float largest = 0.0f;
    for (int k = 0; k < 1'000'000; ++k) {
        const float r = source.next();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
        // Scaling by a power of two is exact, so the product is whole only for a multiple of
        // 2^-24.
        const float scaled = r * 0x1p24f;
        ASSERT_EQ(scaled, std::floor(scaled)) << "more than 24 significant bits: " << r;
        smallest = std::min(smallest, r);
        largest = std::max(largest, r);
    }
    // A million uniform values come within 1e-5 of both ends.
    EXPECT_LT(smallest, 1e-5f);
    EXPECT_GT(largest, 1.0f - 1e-5f);
}

TEST(RandomSource, IsUniformOverSixteenBuckets)
{
    RandomSource source;
    constexpr int buckets = 16;
    constexpr int draws = 160'000;
    std::array<int, buckets> counts{};
    // Values are below 1, so the index is at most 15, and each bucket expects 160000 / 16 = 10000.
    // The source starts at the same place each time, so the result does not vary between runs.
    for (int k = 0; k < draws; ++k)
        ++counts[static_cast<int>(source.next() * buckets)];
    const double expected = static_cast<double>(draws) / buckets;
    double chiSquare = 0;
    for (int c : counts)
        chiSquare += (c - expected) * (c - expected) / expected;
    // 15 degrees of freedom: 37.7 is the 0.1 % critical value.
    EXPECT_LT(chiSquare, 37.7);
}

TEST(RandomSource, EveryLaunchStartsAtTheSamePlace)
{
    RandomSource first;
    RandomSource second;
    for (int k = 0; k < 100; ++k)
        ASSERT_EQ(first.next(), second.next()) << "value " << k;
}

TEST(RandomSource, ScriptedValuesComeFirstThenTheSequence)
{
    RandomSource plain;
    RandomSource scripted = RandomSource::scripted({0.125f, 0.5f, 0.75f});
    EXPECT_EQ(scripted.next(), 0.125f);
    EXPECT_EQ(scripted.next(), 0.5f);
    EXPECT_EQ(scripted.next(), 0.75f);
    // The script uses up none of the sequence: the fourth value equals the first of a plain
    // source.
    EXPECT_EQ(scripted.next(), plain.next());
}

TEST(RandomSource, ScriptRejectsValuesOutsideTheContract)
{
    // NaN is neither below 0 nor at least 1, so the check has to accept only what lies inside the
    // range. The bad value comes second to show that the script is checked past its start.
    for (float bad : {1.0f, -0.0625f, 2.0f, std::nanf("")})
        EXPECT_THROW(RandomSource::scripted({0.5f, bad}), std::invalid_argument) << bad;
    EXPECT_NO_THROW(RandomSource::scripted({0.0f, std::nextafter(1.0f, 0.0f)}));
}

TEST(Tmr1Tick, ChangesNothingButThePlaceInTheSequence)
{
    WindowModel m = test::openBoardModel(10, {2, 5});
    WindowModel expected = m;
    // The copy takes one value by hand, so the models match only if the tick takes exactly one as
    // well.
    static_cast<void>(expected.random.next());

    onTmr1Tick(m);

    EXPECT_EQ(m, expected);
    EXPECT_TRUE(m.controls.changes().empty());
}

TEST(Tmr1Tick, TicksDuringASpinMoveTheValuesTheSpinDraws)
{
    // Two Tmr1 ticks take 0.125 and 0.5, so the first spin tick takes 0.75: slot 7 of 10.
    WindowModel m = test::openBoardModel(10, {}, {0.125f, 0.5f, 0.75f});
    // Cmdstart itself must take no value, or the ticks below would be one place off.
    onCmdstartClick(m);
    onTmr1Tick(m);
    onTmr1Tick(m);
    onTmr2Tick(m);
    EXPECT_EQ(m.targetSlot, 7);
    EXPECT_EQ(m.controls.backColor(Lblnro(7)), Colour::Yellow);
}

} // namespace
} // namespace tapsola
