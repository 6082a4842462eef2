#include "model_fixture.h"
#include "operations.h"

#include <gtest/gtest.h>

#include <array>

namespace tapsola {
namespace {

// Spin ticks over the real sequence, with some slots taken: every free slot in play is lit equally
// often; taken slots and slots beyond the count never.
TEST(Fairness, SpinTicksLightEveryFreeSlotWithEqualChance)
{
    constexpr int players = 40;
    WindowModel m = test::openBoardModel(players, {0, 7, 13, 21, 39});
    onCmdstartClick(m);
    constexpr int free = players - 5;
    constexpr int ticks = free * 10'000;
    std::array<int, slotCount> lit{};
    for (int k = 0; k < ticks; ++k) {
        onTmr2Tick(m);
        ++lit[m.targetSlot];
        if (k % 3 == 0)
            onTmr1Tick(m); // the idle timer takes values in between, as it does at run time
    }
    double chiSquare = 0;
    const double expected = static_cast<double>(ticks) / free;
    for (int i = 0; i < slotCount; ++i) {
        if (i >= players || m.reserved[i] == 1) {
            EXPECT_EQ(lit[i], 0) << "slot " << i;
            continue;
        }
        chiSquare += (lit[i] - expected) * (lit[i] - expected) / expected;
    }
    // 34 degrees of freedom: 65.2 is the 0.1 % critical value.
    EXPECT_LT(chiSquare, 65.2);
}

} // namespace
} // namespace tapsola
