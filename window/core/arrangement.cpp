#include "arrangement.h"

#include <algorithm>
#include <cmath>

namespace tapsola::arrangement {

namespace {

// The window's row in device-independent pixels at the design size.
constexpr double designRow = layout::board::rowPitch / 15.0;

int rounded(double v) { return static_cast<int>(std::lround(v)); }

} // namespace

double Arrangement::zoom() const { return rowHeight / designRow; }

int Arrangement::lineWidth() const { return std::max(1, rounded(zoom())); }

int Arrangement::textPadding() const { return std::max(1, rounded(padding * rowHeight)); }

int Arrangement::columnEdge(int column) const { return rounded(left + column * columnWidth); }

int Arrangement::rowEdge(int row) const { return rounded(top + row * rowHeight); }

Rect Arrangement::number(int i) const
{
    const int column = i / rows;
    const int row = i % rows;
    const int x = columnEdge(column);
    const int split = x + rounded(numberCell * rowHeight);
    const int y = rowEdge(row);
    const int w = lineWidth();
    return {x + w, y + w, split - x - w, rowEdge(row + 1) - y - w};
}

Rect Arrangement::name(int i) const
{
    const Rect n = number(i);
    const int column = i / rows;
    const int w = lineWidth();
    const int x = n.x + n.width + w;
    return {x, n.y, columnEdge(column + 1) - x, n.height};
}

Rect Arrangement::slot(int i) const
{
    const Rect n = number(i);
    const Rect m = name(i);
    return {n.x, n.y, m.x + m.width - n.x, n.height};
}

Rect Arrangement::board() const
{
    const int usedColumns = (count + rows - 1) / rows;
    const int x = columnEdge(0);
    const int y = rowEdge(0);
    const int w = lineWidth();
    return {x, y, columnEdge(usedColumns) - x + w, rowEdge(std::min(rows, count)) - y + w};
}

Rect Arrangement::emptyEnd() const
{
    const Rect b = board();
    const Rect last = name(count - 1);
    const int top = last.y + last.height + lineWidth();
    if (top >= b.y + b.height)
        return {};
    // The line on the last column's left stays, closing the column before it.
    const int x = columnEdge((count - 1) / rows) + lineWidth();
    return {x, top, b.x + b.width - x, b.y + b.height - top};
}

Arrangement arrange(int count, double width, double height)
{
    count = std::clamp(count, 1, 100);
    Arrangement best;
    best.count = count;
    const double marginX = safeMargin * width;
    const double marginY = safeMargin * height;
    const double safeWidth = std::max(0.0, width - 2 * marginX);
    const double safeHeight = std::max(0.0, height - 2 * marginY);
    const double shorter = std::min(width, height);
    const double strip = countStrip * shorter;
    const double gap = countGap * strip;
    const double boardHeight = std::max(0.0, safeHeight - strip - gap);
    for (int columns = 1; columns <= count; ++columns) {
        const int rows = (count + columns - 1) / columns;
        // A column count that leaves a column empty only repeats a smaller one with narrower columns.
        if ((count + rows - 1) / rows != columns)
            continue;
        const double row = std::min(boardHeight / rows, safeWidth / columns / slotWidth);
        if (row > best.rowHeight) {
            best.columns = columns;
            best.rows = rows;
            best.rowHeight = row;
        }
    }
    // The line that closes the last row and column stays inside the safe area; the columns share its width.
    const double line = std::max(1.0, std::round(best.zoom()));
    best.rowHeight = std::max(0.0, std::min(best.rowHeight, (boardHeight - line) / best.rows));
    best.columnWidth = std::max(0.0, (safeWidth - line) / best.columns);
    best.left = marginX;
    // The count and the board, one above the other, in the middle of the safe area's height.
    const double used = strip + gap + best.rows * best.rowHeight + line;
    const double groupTop = marginY + std::max(0.0, (safeHeight - used) / 2);
    best.top = groupTop + strip + gap;
    best.safe = {rounded(marginX), rounded(marginY), rounded(safeWidth), rounded(safeHeight)};
    const Rect b = best.board();
    best.countArea = {b.x, rounded(groupTop), b.width, std::max(1, rounded(best.top) - rounded(groupTop) - rounded(gap))};
    best.countLetters = letterSize * strip;
    const double letters = best.letters();
    best.smallestLetters = std::min(letters, std::max(smallestShare * letters, legibleLetters * shorter));
    return best;
}

} // namespace tapsola::arrangement
