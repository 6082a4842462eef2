#pragma once

// The zoom of the view: how many times its design size the window is drawn. Plain arithmetic, no toolkit.

#include <array>
#include <optional>

namespace tapsola::zoom {

// The steps of Ctrl+Plus and Ctrl+Minus, from the design size up.
inline constexpr std::array<double, 7> steps = {1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
// What --zoom accepts, in percent.
inline constexpr int leastPercent = 100;
inline constexpr int mostPercent = 300;

struct Size {
    double width = 0;
    double height = 0;
};

// Whether `design` times `zoom` fits inside `room`.
bool fits(double zoom, Size design, Size room);

// The smallest step above `current` at which the window fits `room`; empty when none does.
std::optional<double> stepUp(double current, Size design, Size room);
// The largest step below `current`; empty at the design size.
std::optional<double> stepDown(double current);

// The largest zoom at which the whole design fits `screen`, at least 1/4: what full screen uses.
double fitting(Size design, Size screen);

// The zoom a --zoom value names, or empty when it is no whole percentage from leastPercent to mostPercent.
std::optional<double> fromPercent(const char* text);

} // namespace tapsola::zoom
