#pragma once

class QWidget;

namespace tapsola {

// For a window about to close. Qt's Wayland plugin before 6.4.3 can crash when a window is hidden while the
// plugin's own thread handles the compositor's acknowledgement of its last frame: both let go of it, without
// a lock. There this stops the window drawing (for good) and waits, 100 ms at most, until every frame it
// sent is acknowledged and let go of; with any other Qt or platform it does nothing.
void awaitLastFrame(QWidget& window);

} // namespace tapsola
