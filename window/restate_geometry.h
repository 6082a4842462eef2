#pragma once

class QWidget;

namespace tapsola {

// For a top-level window whose size changes while it is shown (full screen and back, a zoom, a projector's
// new resolution). Qt's Wayland plugin before 6.8 tells the compositor a window's new size only while the
// window counts as exposed, and it does not count so while a frame has waited over 100 ms for the
// compositor's acknowledgement, as on a busy machine. A size changed meanwhile then reached the compositor as
// a buffer alone: GNOME 43 kept the full screen's size as the frame around the window back from full screen.
// Here the window states its geometry again each time it is exposed, as Qt 6.8 does by itself; with any other
// Qt or platform this does nothing.
void restateGeometryWhenExposed(QWidget& window);

} // namespace tapsola
