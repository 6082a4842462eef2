#pragma once

class QWindow;

namespace tapsola {

// Whether the view, at a start with it, opens after the operator's window instead of before it. KWin on
// Wayland places a new window on the output of the active one: the view, mapped first and active for a
// moment, would take the operator's window onto the projector with it. Where that is so and the view then
// has the keyboard, handKeyboardBack gives it back. False wherever Qt cannot do that (before Qt 6.5).
bool viewOpensAfterTheOperator();

// Once `view` has the keyboard (within a few seconds), hands it to `to` with an activation token that `view`
// asks for itself: KWin grants one to the active window, and before the first key Qt has no input event to
// ask with for `to`. Nothing where that cannot be done.
void handKeyboardBack(QWindow& view, QWindow& to);

} // namespace tapsola
