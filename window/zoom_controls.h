#pragma once

#include "placement.h"

#include <QDeadlineTimer>
#include <QRect>

#include <functional>
#include <optional>

class QWheelEvent;
class QWidget;

namespace tapsola {

// The view, never the model: how many times its design size a window draws the design, and full screen,
// with their keys and the wheel. Works for any window that draws the design at a placement: it keeps the
// placement and calls `place` whenever it changes. Each works in every state of the draw and changes
// nothing else.
class ZoomControls {
public:
    // `host` is a top-level window; `place` lays it out again at placement().
    ZoomControls(QWidget& host, std::function<void()> place);

    const Placement& placement() const { return placement_; }
    double zoom() const { return placement_.zoom; }
    // Where the design's top-left corner is in the client area: centred in full screen, else (0, 0).
    QPoint origin() const { return placement_.origin; }

    // Ctrl+Plus, Ctrl+Minus and Ctrl+0, Ctrl with the wheel, F11 and Escape, on the host window whatever
    // has the focus in it.
    void addKeys();

    // Draws everything at that many times the design size; a normal window keeps its top-left corner where
    // it fits the screen. Ignored in full screen, which has its own zoom.
    void setZoom(double zoom);
    // Before the window is shown: `zoom`, or the largest step below it at which the window fits the screen.
    void startZoomed(double zoom);
    // The next step that fits the screen, the step below, the design size.
    void zoomIn();
    void zoomOut();
    void zoomReset();
    // The whole screen at the largest zoom that fits, centred; off again, the window as it was.
    void setFullScreen(bool on);
    bool fullScreen() const { return restore_.has_value(); }

    // From the host's own events.
    void resized();
    void wheel(QWheelEvent* event);

private:
    // The zoom and origin that fill the client area in full screen.
    void fitFullScreen();
    // A normal window's place and size; only its size where the compositor places windows.
    void setGeometry(const QRect& geometry);
    // The room a normal window of the screen has for its client area.
    zoom::Size clientRoom() const;

    QWidget& host_;
    std::function<void()> place_;
    Placement placement_;
    std::optional<double> restore_; // the normal window's zoom, while in full screen
    bool restoreMaximised_ = false;  // whether it was maximised, while in full screen
    bool maximiseWhenNormal_ = false; // on Wayland, just back from full screen to a maximised window
    // Just back from full screen on Wayland, while the compositor's late answers may still come: a late full
    // screen starts it again. Expired at all other times.
    QDeadlineTimer returning_{0};
    static constexpr int returnSettles = 2000; // ms
    static constexpr int maximiseAfterMs = 100;
    int wheelAngle_ = 0;             // Ctrl+wheel turned since the last step, in eighths of a degree
};

} // namespace tapsola
