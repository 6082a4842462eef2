/*
 * Works out zoom factors from sizes alone and holds no state: the current zoom is passed in, and a
 * new one, or none, is returned.
 */
#include "zoom.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace tapsola::zoom {

namespace {
// Within this of a step counts as on it: zoom values are computed, not typed.
constexpr double slack = 1e-9;
} // namespace

bool fits(double zoom, Size design, Size room)
{
    return design.width * zoom <= room.width + slack && design.height * zoom <= room.height + slack;
}

std::optional<double> stepUp(double current, Size design, Size room)
{
    // Only the next step is tried: where it does not fit, no larger one can. From 1.1 that is
    // 1.25; 1.2499999999 counts as 1.25 already, so there it is 1.5.
    for (double step : steps)
        if (step > current + slack)
            return fits(step, design, room) ? std::optional(step) : std::nullopt;
    return std::nullopt;
}

std::optional<double> stepDown(double current)
{
    // Backwards, so that the first smaller step is the largest: 1.6 gives 1.5.
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        if (*it < current - slack)
            return *it;
    return std::nullopt;
}

double fitting(Size design, Size screen)
{
    if (design.width <= 0 || design.height <= 0)
        return 1.0;
    // The tighter side decides: 800 x 600 on 1920 x 1080 gives min(2.4, 1.8) = 1.8.
    return std::max(0.25, std::min(screen.width / design.width, screen.height / design.height));
}

std::optional<double> fromPercent(const char* text)
{
    int percent = 0;
    const char* end = text + std::strlen(text);
    const auto [rest, error] = std::from_chars(text, end, percent);
    // The whole text must be used: "150%" stops at the % and is refused, as is a number too large
    // for int.
    if (error != std::errc() || rest != end || rest == text || percent < leastPercent || percent > mostPercent)
        return std::nullopt;
    return percent / 100.0;
}

} // namespace tapsola::zoom
