#pragma once

#include "operations.h"
#include "window_model.h"

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace tapsola::test {

// A model as the session makes it: design state, random source (scripted values first), load.
WindowModel loadedModel(std::vector<float> script = {});

// Sets the count in Setup through the count buttons, as the operator would.
void chooseCount(WindowModel& m, int players);

// Setup with this count, then Cmdcont: phase Ready (or Full only if taken covers every slot).
// Each slot in taken gets the name "Pelaaja <number>" by hand (slot click, Cmdyes, Tmr3 tick, Cmdok).
WindowModel openBoardModel(int players, std::initializer_list<int> taken = {}, std::vector<float> script = {});

// Gives slot i a name by hand, from Ready or Full with slot i free.
void giveByHand(WindowModel& m, int i, const std::string& name);

// Types into Txtnimi and clicks Cmdok, with the name box shown.
void commitName(WindowModel& m, const std::string& name);

// Every held control's (control, property) pairs that differ between two models.
std::vector<Change> differences(const WindowModel& before, const WindowModel& after);

} // namespace tapsola::test

namespace tapsola {
// Readable test output: "Lblnro(3).BackColor".
std::ostream& operator<<(std::ostream& out, const Change& c);
std::ostream& operator<<(std::ostream& out, const ControlRef& r);
} // namespace tapsola
