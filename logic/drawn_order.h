#pragma once

#include "window_model.h"

#include <string>

namespace tapsola {

// The taken numbers as text, in number order, one line each: the number, a tab and the name as committed
// ("13\tAnna\n"). A tab or line break inside a name becomes a space here only, so that every line pastes
// into a spreadsheet as two cells. Empty when no number is taken.
std::string drawnOrder(const WindowModel& m);

} // namespace tapsola
