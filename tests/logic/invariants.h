#pragma once

#include "window_model.h"

#include <string>

namespace tapsola::test {

// Every rule that must hold between operations: the phase table (exactly one phase's controls shown,
// its timers on), the board (slots in play, colours, names, flags and their count), the count text and
// the name box's place. Returns one line per broken rule; empty when all hold.
std::string invariantViolations(const WindowModel& m);

} // namespace tapsola::test
