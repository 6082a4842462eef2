#pragma once

class QWidget;

namespace tapsola {

// For a window just shown that never asks for attention, such as the audience view: on X11, whatever mark of
// attention the window manager gives it is taken away, for as long as the window exists. Elsewhere nothing.
void askForNothing(QWidget& shown);

} // namespace tapsola
