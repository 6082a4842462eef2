/*
 * Converts the design's twips to pixels at one zoom. Rectangles stay relative to the design's
 * corner, since the origin is not added here.
 */
#include "placement.h"

#include "application.h"

namespace tapsola {

zoom::Size Placement::designSize()
{
    const layout::WindowDesign& w = layout::windowDesign();
    return {w.clientWidth / twipsPerPixel, w.clientHeight / twipsPerPixel};
}

QSize Placement::clientSize() const
{
    const layout::WindowDesign& w = layout::windowDesign();
    return {pixels(w.clientWidth), pixels(w.clientHeight)};
}

QRect Placement::rect(const layout::ControlDesign& d, layout::Twips left, layout::Twips top) const
{
    if (d.kind == layout::ControlKind::Line) {
        // Grows with the zoom.
        const int w = lineWidth() - 1;
        // QRect includes both corner points, hence the width less one: at zoom 2 one extra pixel
        // makes two.
        return QRect(QPoint(pixels(d.x1), pixels(d.y1)), QPoint(pixels(d.x2) + w, pixels(d.y2) + w)).normalized();
    }
    const int x = pixels(left);
    const int y = pixels(top);
    // At zoom 1, adjoining 20-twip widths from 0 become 1 and 2 pixels, without a gap.
    return {x, y, pixels(left + d.width) - x, pixels(top + d.height) - y};
}

QFont Placement::font(const layout::FontDesign& f) const
{
    QFont font = designFont(f);
    font.setPointSizeF(f.points * zoom);
    return font;
}

} // namespace tapsola
