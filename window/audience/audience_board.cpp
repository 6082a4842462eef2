#include "audience_board.h"

#include "application.h"
#include "qt_design.h"
#include "shown_text.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tapsola {

namespace {

QRect toQt(const arrangement::Rect& r) { return {r.x, r.y, r.width, r.height}; }

} // namespace

AudienceBoard::AudienceBoard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("board"));
    // Every pixel is painted here: nothing beneath needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (Colour c : {Colour::ButtonFace, Colour::Yellow, Colour::Red})
        backs_[static_cast<std::size_t>(c)] = qt::slotColour(c);
    numberText_ = qt::colour(layout::controlDesign(Lblnro(0)).textColour);
    nameText_ = qt::colour(layout::controlDesign(Lblnimi(0)).textColour);
    lines_ = qt::colour(layout::controlDesign({Control::Line1}).textColour);
    around_ = qt::colour(layout::windowDesign().backColour);
    // The count in the title's colour on the window's ground, as the title is shown before the draw.
    countColour_ = qt::colour(layout::controlDesign({Control::Lblots}).textColour);
    // The drawn number framed in the window's magenta, which no cell is painted in, on its yellow; the name
    // last confirmed in the yellow it was drawn in, on its red.
    spotColour_ = qt::colour(layout::controlDesign({Control::Lblalusta}).backColour);
    confirmedColour_ = backs_[static_cast<std::size_t>(Colour::Yellow)];
}

QFont AudienceBoard::letters(double pixels)
{
    // Sized in pixels, measured and drawn alike whatever dots per inch a picture or a measurement assumes.
    QFont font = designFont(layout::controlDesign(Lblnimi(0)).font);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    return font;
}

QString AudienceBoard::countText(int taken, int players)
{
    return QStringLiteral("Varattu: %1 / %2").arg(taken).arg(players);
}

AudienceBoard::Fitted AudienceBoard::fitName(const QString& name, QFont full, int room, double smallest)
{
    // Only what can be seen of a very long name is measured: a prefix that reaches well past the cell.
    const QString seen = shownText(name, full, room);
    const bool whole = seen.size() == name.size();
    const int size = full.pixelSize();
    const double advance = whole ? QFontMetricsF(full).horizontalAdvance(name) : 2.0 * room;
    if (whole && advance <= room)
        return {name, full};
    const int least = std::min(size, std::max(1, static_cast<int>(std::ceil(smallest - 1e-9))));
    QFont font = full;
    if (whole) {
        // The advance follows the size nearly in proportion; hinting may take a pixel or two more.
        for (int s = std::min(size - 1, static_cast<int>(size * room / advance)); s >= least; --s) {
            font.setPixelSize(s);
            if (QFontMetricsF(font).horizontalAdvance(name) <= room)
                return {name, font};
        }
    }
    font.setPixelSize(least);
    return {QFontMetrics(font).elidedText(seen, Qt::ElideRight, room), font};
}

QPointF AudienceBoard::baseline(const QRect& cell, const QFont& font, const QString& text, bool number, int padding)
{
    const QFontMetricsF metrics(font);
    const double x = number ? cell.x() + cell.width() - padding - metrics.horizontalAdvance(text) : cell.x() + padding;
    return {x, cell.y() + (cell.height() - metrics.ascent() - metrics.descent()) / 2 + metrics.ascent()};
}

int AudienceBoard::spotlightWidth(const arrangement::Arrangement& a)
{
    return std::max(3, static_cast<int>(std::lround(0.14 * a.rowHeight)));
}

int AudienceBoard::confirmedWidth(const arrangement::Arrangement& a)
{
    return std::max(2, static_cast<int>(std::lround(0.07 * a.rowHeight)));
}

AudienceBoard::Face& AudienceBoard::face(ControlRef r)
{
    return (r.control == Control::Lblnro ? numbers_ : names_)[static_cast<std::size_t>(r.index)];
}

QRect AudienceBoard::slotRect(int i) const { return toQt(arranged_.slot(i)); }

void AudienceBoard::arrange(const arrangement::Arrangement& a, const WindowModel& m)
{
    setGeometry(parentWidget()->rect());
    arranged_ = a;
    board_ = toQt(a.board());
    emptyEnd_ = toQt(a.emptyEnd());
    slots_ = a.count;
    padding_ = a.textPadding();
    numberFont_ = letters(a.letters());
    nameFont_ = numberFont_;
    smallest_ = a.smallestLetters;
    slotsToShow_.clear();
    toShow_.fill(false);
    for (int i = 0; i < slotCount; ++i) {
        for (ControlRef r : {Lblnro(i), Lblnimi(i)}) {
            Face& f = face(r);
            if (i >= slots_) {
                f.visible = false;
                f.rect = {};
                continue;
            }
            f.rect = toQt(r.control == Control::Lblnro ? a.number(i) : a.name(i));
            f.visible = m.controls.visible(r);
            f.back = f.painted = m.controls.backColor(r);
            setCaption(r, m);
        }
    }
    count_.rect = toQt(a.countArea);
    count_.font = letters(a.countLetters);
    count_.visible = true;
    taken_ = -1;
    namesCommitted_ = 0;
    // Laid out afresh, the marks are what the model shows: the name last confirmed keeps its mark if it still
    // has it.
    if (confirmed_ >= slots_)
        confirmed_ = -1;
    spot_ = -1;
    showMarks(m);
    update();
}

void AudienceBoard::setCaption(ControlRef r, const WindowModel& m)
{
    Face& f = face(r);
    // The numbers are the design's captions; only a name is the model's, and only what can be seen of a long
    // one is laid out; the model keeps the whole name.
    if (r.control == Control::Lblnro) {
        f.text = qt::text(layout::controlDesign(r).caption).trimmed();
        f.font = numberFont_;
    } else {
        Fitted fitted = fitName(QString::fromStdString(m.controls.caption(r)), nameFont_,
                                f.rect.width() - 2 * padding_, smallest_);
        f.text = std::move(fitted.text);
        f.font = std::move(fitted.font);
    }
    // Drawn at the next paint, in the cell's place and font of now.
    f.inkRatio = 0;
}

void AudienceBoard::apply(const Change& change, const WindowModel& m)
{
    const ControlRef r = change.ref;
    if ((r.control != Control::Lblnro && r.control != Control::Lblnimi) || r.index >= slots_)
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
        if (r.control == Control::Lblnimi && !m.controls.caption(r).empty()) {
            ++namesCommitted_;
            lastCommitted_ = r.index;
        }
        break;
    case Property::Enabled: // never greyed: the room sees no controls
    case Property::Left:
    case Property::Top:
    case Property::Text: break;
    }
}

void AudienceBoard::showMarks(const WindowModel& m)
{
    const Phase phase = phaseOf(m);
    // The number drawn, by a spin's stop or by hand, while its name is awaited.
    const int spot = phase == Phase::Placing && m.targetSlot >= 0 && m.targetSlot < slots_ ? m.targetSlot : -1;
    // One name committed is the one last confirmed; several at once (a whole board brought back) are none.
    int confirmed = confirmed_;
    if (namesCommitted_ == 1)
        confirmed = lastCommitted_;
    else if (namesCommitted_ > 1)
        confirmed = -1;
    namesCommitted_ = 0;
    if (confirmed >= 0) {
        const auto at = static_cast<std::size_t>(confirmed);
        if (confirmed >= slots_ || phase == Phase::Setup || phase == Phase::Spinning || phase == Phase::Placing ||
            m.reserved[at] == 0 || m.controls.caption(Lblnimi(confirmed)).empty())
            confirmed = -1;
    }
    if (spot != spot_) {
        if (spot_ >= 0)
            update(slotRect(spot_));
        if (spot >= 0)
            update(slotRect(spot));
        spot_ = spot;
    }
    if (confirmed != confirmed_) {
        if (confirmed_ >= 0)
            update(slotRect(confirmed_));
        if (confirmed >= 0)
            update(slotRect(confirmed));
        confirmed_ = confirmed;
    }
    if (m.reservedCount != taken_ && slots_ > 0) {
        taken_ = m.reservedCount;
        count_.text = countText(taken_, m.playerCount);
        count_.inkRatio = 0;
        update(count_.rect);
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

void AudienceBoard::drawInk(Face& f, const QColor& colour, bool number) const
{
    const QFontMetricsF metrics(f.font);
    QPointF base = baseline(f.rect, f.font, f.text, number, padding_);
    if (&f == &count_) // the count in the middle of its strip
        base.setX(f.rect.x() + (f.rect.width() - metrics.horizontalAdvance(f.text)) / 2);
    const QPointF at = base - QPointF(0, metrics.ascent());
    // Letters may reach past their advance; nothing is ever drawn over a neighbour.
    const QRect area = (QRectF(at, QSizeF(metrics.horizontalAdvance(f.text), metrics.height())) |
                        metrics.boundingRect(f.text).translated(base))
                           .toAlignedRect() &
                       f.rect;
    const qreal ratio = devicePixelRatioF();
    f.inkRatio = ratio;
    if (area.isEmpty()) {
        f.ink = QPixmap();
        return;
    }
    QImage letters(static_cast<int>(std::ceil(area.width() * ratio)), static_cast<int>(std::ceil(area.height() * ratio)),
                   QImage::Format_ARGB32_Premultiplied);
    letters.setDevicePixelRatio(ratio);
    letters.fill(Qt::transparent);
    {
        QPainter painter(&letters);
        painter.setFont(f.font);
        painter.setPen(colour);
        painter.drawText(base - QPointF(area.topLeft()), f.text);
    }
    // Only the pixels that the letters touch are kept: each paint blends the picture over the cell's colour, and
    // the room above and below the letters would cost as much as the letters.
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
}

void AudienceBoard::paintFace(QPainter& painter, Face& f) const
{
    painter.fillRect(f.rect, backs_[static_cast<std::size_t>(f.painted)]);
}

void AudienceBoard::paintInk(QPainter& painter, Face& f, bool number) const
{
    if (f.text.isEmpty())
        return;
    if (f.inkRatio != devicePixelRatioF())
        drawInk(f, &f == &count_ ? countColour_ : number ? numberText_ : nameText_, number);
    if (!f.ink.isNull())
        painter.drawPixmap(f.inkAt, f.ink);
}

void AudienceBoard::paintFrame(QPainter& painter, const QRect& around, int width, const QColor& colour) const
{
    // Inside the slot, so that the lines around it stay and a frame's change repaints the slot alone.
    const int w = std::min({width, around.width() / 2, around.height() / 2});
    painter.fillRect(QRect(around.x(), around.y(), around.width(), w), colour);
    painter.fillRect(QRect(around.x(), around.bottom() - w + 1, around.width(), w), colour);
    painter.fillRect(QRect(around.x(), around.y() + w, w, around.height() - 2 * w), colour);
    painter.fillRect(QRect(around.right() - w + 1, around.y() + w, w, around.height() - 2 * w), colour);
}

void AudienceBoard::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // A spin frame's region is the two slots it changes, often far apart: only the cells in it are painted.
    const QRegion& region = event->region();
    QRegion between = region & board_;
    // The cells' grounds, the marks over them, then the letters over both.
    for (int i = 0; i < slots_; ++i) {
        for (ControlRef r : {Lblnro(i), Lblnimi(i)}) {
            Face& f = face(r);
            if (!f.visible || !region.intersects(f.rect))
                continue;
            paintFace(painter, f);
            between -= f.rect;
        }
    }
    if (spot_ >= 0 && region.intersects(slotRect(spot_)))
        paintFrame(painter, slotRect(spot_), spotlightWidth(arranged_), spotColour_);
    if (confirmed_ >= 0 && region.intersects(slotRect(confirmed_)))
        paintFrame(painter, slotRect(confirmed_), confirmedWidth(arranged_), confirmedColour_);
    for (int i = 0; i < slots_; ++i) {
        for (ControlRef r : {Lblnro(i), Lblnimi(i)}) {
            Face& f = face(r);
            if (f.visible && region.intersects(f.rect))
                paintInk(painter, f, r.control == Control::Lblnro);
        }
    }
    // What no cell covers: the lines, and around the board and below the last slot of a short last column the
    // window's ground, as if the board ended there; the count on that ground.
    const QRegion ground = (region - board_) | (between & emptyEnd_);
    for (const QRect& r : between - emptyEnd_)
        painter.fillRect(r, lines_);
    for (const QRect& r : ground)
        painter.fillRect(r, around_);
    if (slots_ > 0 && region.intersects(count_.rect))
        paintInk(painter, count_, false);
}

} // namespace tapsola
