#pragma once

#include "window_model.h"

#include <cstdint>

namespace tapsola {

// One operation per handled event. Each runs to its end, changes only the model and tests no phase:
// the session delivers a click only from a visible control (a slot label also enabled) and a tick only
// from a running timer (see acceptsClick and timerOn).

// Setup and restart.
void onFrmtapsolaLoad(WindowModel& m);
void onCmdlessClick(WindowModel& m);
void onCmdmoreClick(WindowModel& m);
void onCmdmaaraClick(WindowModel& m, std::int16_t k); // k 0..3; any other k changes nothing
void onCmdcontClick(WindowModel& m);
void onLblalustaClick(WindowModel& m);

// Random source.
void onTmr1Tick(WindowModel& m);

// Draw and name entry.
void onCmdstartClick(WindowModel& m);
void onTmr2Tick(WindowModel& m);
void onCmdstopClick(WindowModel& m);
void onTmr3Tick(WindowModel& m);
void onCmdokClick(WindowModel& m);

// Slot prompts. i 0..99.
void onLblnroClick(WindowModel& m, std::int16_t i);
void onLblnimiClick(WindowModel& m, std::int16_t i);
void onCmdyesClick(WindowModel& m);
void onCmdnoClick(WindowModel& m);
void onCmdyes2Click(WindowModel& m);
void onCmdno2Click(WindowModel& m);

// One step of undo, beyond the window's own design. The restart and a confirmed removal (Cmdyes2) save the
// board as it stood; Cmdcont, Cmdstart and a slot click forget it, and a later restart or removal saves its
// own instead. The count buttons of Setup and the ticks keep it: until Cmdcont opens a new board, the old
// one with its old count can come back.
bool canUndo(const WindowModel& m);
// Brings the saved board back at rest, Ready or (every slot in play taken) Full: the count, every name and
// flag, red on the taken slots; a spin, prompt or name box open when it was saved stays closed. Then
// nothing is left to undo. Does nothing at all when nothing can be undone; never touches the random source.
void undoLast(WindowModel& m);

// Shared steps.
void freezeBoard(WindowModel& m);
void openBoard(WindowModel& m);
void paintSlot(WindowModel& m, int i, Colour c);
void showCount(WindowModel& m);

// The delivery rule of the session: a click counts only on a visible control (a slot label also
// enabled) that handles clicks; a tick only while its timer is on.
bool acceptsClick(const WindowModel& m, ControlRef r);
bool timerOn(const WindowModel& m, Control timer);

// Runs the one operation wired to a click on r. r must be accepted by acceptsClick.
void click(WindowModel& m, ControlRef r);
// Runs the one operation wired to a tick of a timer (Tmr1, Tmr2 or Tmr3).
void tick(WindowModel& m, Control timer);

} // namespace tapsola
