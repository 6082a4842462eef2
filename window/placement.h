#pragma once

#include "layout.h"
#include "zoom.h"

#include <QFont>
#include <QPoint>
#include <QRect>

namespace tapsola {

// Where a view draws the design: at `zoom` times its design size, with the design's top-left corner at
// `origin` in the view's client area. The one place where twips become pixels, for places, sizes, fonts
// and line widths alike.
struct Placement {
    // 15 twips to a device-independent pixel at the design size; Qt scales those to the screen.
    static constexpr double twipsPerPixel = 15.0;

    double zoom = 1.0;
    QPoint origin;

    // The size of the design's client area in device-independent pixels at the design size.
    static zoom::Size designSize();

    // Device-independent pixels at the zoom, from twips.
    int pixels(layout::Twips t) const { return qRound(t * zoom / twipsPerPixel); }
    int lineWidth() const { return std::max(1, qRound(zoom)); }
    // The client area of the design at the zoom.
    QSize clientSize() const;
    // A control at the zoom with its top-left corner at (left, top) in the design, relative to the design's
    // origin: a line from its first point to its last, as thick as the line width. Both edges are rounded,
    // so that neighbouring controls keep their shared seams at every zoom.
    QRect rect(const layout::ControlDesign& d, layout::Twips left, layout::Twips top) const;
    QRect rect(const layout::ControlDesign& d) const { return rect(d, d.left, d.top); }
    // The design's font at the zoom.
    QFont font(const layout::FontDesign& f) const;
};

} // namespace tapsola
