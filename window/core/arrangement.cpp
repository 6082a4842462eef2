#include "arrangement.h"

#include <algorithm>
#include <cmath>

namespace tapsola::arrangement {

namespace {

// The window's row in device-independent pixels at the design size.
constexpr double designRow = layout::board::rowPitch / 15.0;

} // namespace

double Arrangement::zoom() const { return rowHeight / designRow; }

int Arrangement::lineWidth() const { return std::max(1, static_cast<int>(std::lround(zoom()))); }

int Arrangement::columnEdge(int column) const { return static_cast<int>(std::lround(left + column * columnWidth)); }

int Arrangement::rowEdge(int row) const { return static_cast<int>(std::lround(top + row * rowHeight)); }

Rect Arrangement::number(int i) const
{
    const int column = i / rows;
    const int row = i % rows;
    const int x = columnEdge(column);
    const int split = x + static_cast<int>(std::lround(numberCell * rowHeight));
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
    const int x = columnEdge((count - 1) / rows);
    return {x, top, b.x + b.width - x, b.y + b.height - top};
}

Arrangement arrange(int count, double width, double height)
{
    count = std::clamp(count, 1, 100);
    Arrangement best;
    best.count = count;
    for (int columns = 1; columns <= count; ++columns) {
        const int rows = (count + columns - 1) / columns;
        // A column count that leaves a column empty only repeats a smaller one with narrower columns.
        if ((count + rows - 1) / rows != columns)
            continue;
        // The lines close the last row and column inside the area.
        const double row = std::min(height / rows, width / columns / slotWidth);
        if (row > best.rowHeight) {
            best.columns = columns;
            best.rows = rows;
            best.rowHeight = row;
        }
    }
    // What is left of the height goes above and below; the columns share the whole width. The line that
    // closes the last row and column stays inside the area.
    const double line = std::max(1.0, std::round(best.zoom()));
    best.rowHeight = std::max(0.0, std::min(best.rowHeight, (height - line) / best.rows));
    best.columnWidth = std::max(0.0, (width - line) / best.columns);
    best.left = 0;
    best.top = std::max(0.0, (height - line - best.rows * best.rowHeight) / 2);
    return best;
}

} // namespace tapsola::arrangement
