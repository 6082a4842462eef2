#include "audience_board.h"

#include "placement.h"
#include "qt_design.h"
#include "shown_text.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tapsola {

namespace {

QRect toQt(const arrangement::Rect& r, const arrangement::Rect& board)
{
    return {r.x - board.x, r.y - board.y, r.width, r.height};
}

} // namespace

AudienceBoard::AudienceBoard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("board"));
    // Every pixel is painted here: nothing beneath needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    const QPalette palette = qt::slotPalette();
    for (Colour c : {Colour::ButtonFace, Colour::Yellow, Colour::Red})
        backs_[static_cast<std::size_t>(c)] = palette.color(QPalette::Active, qt::slotRole(c));
    numberText_ = qt::colour(layout::controlDesign(Lblnro(0)).textColour);
    nameText_ = qt::colour(layout::controlDesign(Lblnimi(0)).textColour);
    lines_ = qt::colour(layout::controlDesign({Control::Line1}).textColour);
    around_ = qt::colour(layout::windowDesign().backColour);
}

QFont AudienceBoard::inPixels(QFont font) const
{
    // Sized in pixels for this screen's dots per inch, as the window's labels are painted: measured and drawn
    // into the cells' pictures alike, whatever dots per inch a picture or a measurement without a device
    // assumes (on Wayland the two differed).
    font.setPixelSize(std::max(1, qRound(font.pointSizeF() * logicalDpiY() / 72.0)));
    return font;
}

AudienceBoard::Face& AudienceBoard::face(ControlRef r)
{
    return (r.control == Control::Lblnro ? numbers_ : names_)[static_cast<std::size_t>(r.index)];
}

void AudienceBoard::arrange(const arrangement::Arrangement& a, const WindowModel& m)
{
    const arrangement::Rect b = a.board();
    setGeometry(b.x, b.y, b.width, b.height);
    const arrangement::Rect empty = a.emptyEnd();
    emptyEnd_ = toQt(empty, b);
    count_ = a.count;
    Placement p;
    p.zoom = a.zoom();
    numberFont_ = inPixels(p.font(layout::controlDesign(Lblnro(0)).font));
    nameFont_ = inPixels(p.font(layout::controlDesign(Lblnimi(0)).font));
    slotsToShow_.clear();
    toShow_.fill(false);
    for (int i = 0; i < slotCount; ++i) {
        for (ControlRef r : {Lblnro(i), Lblnimi(i)}) {
            Face& f = face(r);
            if (i >= count_) {
                f.visible = false;
                f.rect = {};
                continue;
            }
            f.rect = toQt(r.control == Control::Lblnro ? a.number(i) : a.name(i), b);
            f.visible = m.controls.visible(r);
            f.back = f.painted = m.controls.backColor(r);
            setCaption(r, m);
        }
    }
    update();
}

void AudienceBoard::setCaption(ControlRef r, const WindowModel& m)
{
    Face& f = face(r);
    // The numbers are the design's captions; only a name is the model's. Only what can be seen of a long
    // name is laid out; the model keeps the whole name.
    f.text = r.control == Control::Lblnro
                 ? qt::text(layout::controlDesign(r).caption)
                 : shownText(QString::fromStdString(m.controls.caption(r)), nameFont_, f.rect.width());
    // Drawn at the next paint, in the cell's place and font of now.
    f.inkRatio = 0;
}

void AudienceBoard::apply(const Change& change, const WindowModel& m)
{
    const ControlRef r = change.ref;
    if ((r.control != Control::Lblnro && r.control != Control::Lblnimi) || r.index >= count_)
        return; // the lines are the background here; slots not in use are not painted
    Face& f = face(r);
    switch (change.property) {
    case Property::Visible:
        f.visible = m.controls.visible(r);
        update(f.rect);
        break;
    case Property::BackColor:
        f.back = m.controls.backColor(r);
        if (!toShow_[static_cast<std::size_t>(r.index)] && f.back != f.painted) {
            toShow_[static_cast<std::size_t>(r.index)] = true;
            slotsToShow_.push_back(r.index);
        }
        break;
    case Property::Caption:
        setCaption(r, m);
        update(f.rect);
        break;
    case Property::Enabled: // never greyed: the room sees no controls
    case Property::Left:
    case Property::Top:
    case Property::Text: break;
    }
}

void AudienceBoard::showColours()
{
    for (int i : slotsToShow_) {
        const auto at = static_cast<std::size_t>(i);
        toShow_[at] = false;
        Face& number = numbers_[at];
        Face& name = names_[at];
        if (number.back == number.painted && name.back == name.painted)
            continue; // lit and put out again since the last frame
        number.painted = number.back;
        name.painted = name.back;
        // The whole slot, the line between its cells too: one rectangle for the display server, not two.
        update(number.rect.united(name.rect));
    }
    slotsToShow_.clear();
}

void AudienceBoard::drawInk(Face& f, Control control) const
{
    const bool number = control == Control::Lblnro;
    const QFont& font = number ? numberFont_ : nameFont_;
    const QFontMetricsF metrics(font);
    // At the cell's top, numbers to its right edge, names from its left, as the window's labels align them.
    const double advance = metrics.horizontalAdvance(f.text);
    const QPointF at(number ? f.rect.x() + f.rect.width() - advance : f.rect.x(), f.rect.y());
    const QPointF baseline = at + QPointF(0, metrics.ascent());
    // Letters may reach past their advance; a name too long for its cell is cut at the cell's edge, never
    // drawn over its neighbour.
    const QRect area = (QRectF(at, QSizeF(advance, metrics.height())) | metrics.boundingRect(f.text).translated(baseline))
                           .toAlignedRect() &
                       f.rect;
    const qreal ratio = devicePixelRatioF();
    QImage letters(static_cast<int>(std::ceil(area.width() * ratio)), static_cast<int>(std::ceil(area.height() * ratio)),
                   QImage::Format_ARGB32_Premultiplied);
    letters.setDevicePixelRatio(ratio);
    letters.fill(Qt::transparent);
    {
        QPainter painter(&letters);
        painter.setFont(font);
        painter.setPen(number ? numberText_ : nameText_);
        painter.drawText(baseline - QPointF(area.topLeft()), f.text);
    }
    // Only the pixels that the letters touch are kept: each paint blends the picture over the cell's colour, and
    // a number's leading space and the room above and below the letters would cost as much as the letters.
    int left = letters.width(), right = -1, top = letters.height(), bottom = -1;
    for (int y = 0; y < letters.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(letters.constScanLine(y));
        for (int x = 0; x < letters.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    QRect used(QPoint(left, top), QPoint(right, bottom));
    // Where the picture starts must be a whole logical pixel; at a fractional ratio the crop starts a little
    // before the letters.
    const QPoint from(static_cast<int>(std::floor(used.left() / ratio)), static_cast<int>(std::floor(used.top() / ratio)));
    const QPoint start(static_cast<int>(std::floor(from.x() * ratio)), static_cast<int>(std::floor(from.y() * ratio)));
    used.setTopLeft(start);
    f.ink = used.isEmpty() ? QPixmap() : QPixmap::fromImage(letters.copy(used));
    f.ink.setDevicePixelRatio(ratio);
    f.inkAt = area.topLeft() + from;
    f.inkRatio = ratio;
}

void AudienceBoard::paintFace(QPainter& painter, Face& f, Control control) const
{
    painter.fillRect(f.rect, backs_[static_cast<std::size_t>(f.painted)]);
    if (f.text.isEmpty())
        return;
    if (f.inkRatio != devicePixelRatioF())
        drawInk(f, control);
    if (!f.ink.isNull())
        painter.drawPixmap(f.inkAt, f.ink);
}

void AudienceBoard::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // A spin frame's region is the two slots it changes, often far apart: only the cells in it are painted.
    const QRegion& region = event->region();
    QRegion between = region;
    for (int i = 0; i < count_; ++i) {
        for (ControlRef r : {Lblnro(i), Lblnimi(i)}) {
            Face& f = face(r);
            if (!f.visible || !region.intersects(f.rect))
                continue;
            paintFace(painter, f, r.control);
            between -= f.rect;
        }
    }
    // What no cell covers: the lines, and below the last slot of a short last column the window's colour.
    if (between.isEmpty())
        return;
    const QRegion empty = between & emptyEnd_;
    for (const QRect& r : between - empty)
        painter.fillRect(r, lines_);
    for (const QRect& r : empty)
        painter.fillRect(r, around_);
}

} // namespace tapsola
