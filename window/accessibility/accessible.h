#pragma once

#include "control_surface.h"

class QWidget;

namespace tapsola {

// Presents a window to assistive technology through the program's own interfaces for as long as it lives: Qt
// asks a factory for each object's interface when an assistive technology (or Qt itself) first needs it. Made
// before the window's first change, which Qt (6.8 with a screen reader listening) may already describe.
class PresentedWindow {
public:
    explicit PresentedWindow(ControlSurface& surface);
    ~PresentedWindow();
    PresentedWindow(const PresentedWindow&) = delete;
    PresentedWindow& operator=(const PresentedWindow&) = delete;

private:
    ControlSurface& surface_;
};

// Keeps a window and everything in it from assistive technology for as long as it lives: a second view of
// what a presented window already tells.
void keepFromAssistiveTechnology(QWidget& window);

} // namespace tapsola
