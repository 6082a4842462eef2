#pragma once

// What a screen reader says of the window, in the window's own language: every word comes from the model,
// none from a widget, so a label that shows only part of a long name still speaks the whole of it.
// No toolkit types.

#include "controls.h"
#include "window_model.h"

#include <string>
#include <string_view>

namespace tapsola::spoken {

enum class SlotState : std::uint8_t { Free, Drawn, Taken };

// Drawn: the number that the name box is open over, or about to open over. 0 <= i < slotCount.
SlotState slotState(const WindowModel& m, int i);
// "vapaa", "arvottu", "varattu".
std::string_view stateWord(SlotState s);

// "13" for slot 12; "13, Anna" once a name is committed to it. 0 <= i < slotCount.
std::string slotName(const WindowModel& m, int i);

// "Nimi numerolle 13": the name box, for the number it is open over.
std::string nameBoxName(const WindowModel& m);

// The open prompt's question with the number it asks about ("13: Syötä uusi nimi?"); empty without one.
std::string promptQuestion(const WindowModel& m);

// What is told at once after a click on `clicked` has run: the drawn number at a stop, the question of a
// prompt, the name at a commit, a number taken back, the restart. Empty when the click tells nothing.
std::string news(ControlRef clicked, const WindowModel& after);

// What is told at once after an undo of the click on `undone` has run: the board brought back after a
// restart, or the number that got its name back after a removal, told as at its commit.
std::string undoneNews(Control undone, const WindowModel& after);

} // namespace tapsola::spoken
