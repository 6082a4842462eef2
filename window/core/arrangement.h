#pragma once

// How the audience window lays out the numbers in use to fill its screen. Plain arithmetic, no toolkit.

#include "layout.h"

namespace tapsola::arrangement {

// A rectangle in device-independent pixels.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const Rect&) const = default;
};

// A slot is its number's cell and its name's cell side by side, one row tall. The number's cell is as wide
// for its height as in the window (two row heights), so its text has the same room. A name needs room for
// a first name and a surname, about sixteen characters of the board's bold face: six row heights, half of
// what the window gives it and all that a 100-player board on a 16:9 screen can give at a readable height.
inline constexpr double numberCell =
    double(layout::board::nameLeft - layout::board::numberLeft) / layout::board::rowPitch;
inline constexpr double nameRoom = 6.0;
inline constexpr double slotWidth = numberCell + nameRoom; // in row heights, at the least

// The slots 0..count-1 in the window's order, down each column and then the next, filling an area of
// width x height pixels.
struct Arrangement {
    int count = 0;
    int columns = 1;
    int rows = 1;
    // The row's height, which the text follows; as large as the count and the area allow with a slot at
    // least slotWidth row heights wide.
    double rowHeight = 0;
    // Where the first column starts and how wide each column is: the columns share the whole width.
    double left = 0;
    double top = 0;
    double columnWidth = 0;

    // The row height in units of the window's row (16 pixels at the design size): what fonts scale by.
    double zoom() const;
    // The width of the lines between the cells, at least a pixel, as in the window at that zoom.
    int lineWidth() const;
    // The cells of slot i (0 <= i < count), inside the lines around them; the edges are rounded, so that
    // neighbours keep their seams.
    Rect number(int i) const;
    Rect name(int i) const;
    // Every cell with the lines around them.
    Rect board() const;
    // The part of board() below the last slot's closing line, where the last column has no slots: empty
    // when every column is full.
    Rect emptyEnd() const;

private:
    int columnEdge(int column) const;
    int rowEdge(int row) const;
};

// The arrangement with the largest rows for `count` (1..100) slots in the area, among every number of
// columns: more columns give fewer rows, so taller ones, until the columns grow too narrow for names.
// Ties go to fewer columns. An area too small for any text still gets every slot, however small.
Arrangement arrange(int count, double width, double height);

} // namespace tapsola::arrangement
