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

// What matters stays inside the picture's safe area, as broadcast practice keeps it: a projector may crop or
// bend the edges, and heads in front hide the bottom. 3.5 % of each side.
inline constexpr double safeMargin = 0.035;

// A slot is its number's cell and its name's cell side by side, one row tall. The letters are three quarters
// of the row, which leaves the accents above a capital and the tails below clear of the lines. The number's
// cell holds "100." at that size (1.46 rows) with the padding on its right and, on its left, room for the
// drawn number's frame, which is drawn inside the cell, and a pixel more; the name's cell a first name and a
// surname of about fourteen characters of the board's bold face at full size, more at the smaller sizes a
// longer name is drawn at. Narrower than the window's proportions, so that a 25-player board on a 16:9
// projector gets three columns of rows as tall as two columns had before the safe area and the count.
inline constexpr double letterSize = 0.75;
inline constexpr double numberCell = 1.9;
inline constexpr double nameRoom = 5.5;
inline constexpr double slotWidth = numberCell + nameRoom; // in row heights, at the least
// Between a cell's line and its text, each side, in row heights.
inline constexpr double padding = 0.15;

// The count of numbers taken sits in a strip above the board, as tall as this part of the screen's shorter
// side (65 pixels on 1920x1080, letters of 48), and this much of the strip's height away from it.
inline constexpr double countStrip = 0.06;
inline constexpr double countGap = 0.3;

// The smallest letters that a name is drawn at before it is shortened: as legible from the back of a room as
// 32 pixels on a 1080-line picture (3 % of the picture's height: 7 cm on a 2.5-metre screen, which reads at
// 10 m), and never less than this part of the row's letters; where the row's letters are smaller than that,
// the row's size.
inline constexpr double legibleLetters = 32.0 / 1080.0;
inline constexpr double smallestShare = 0.6;

// The slots 0..count-1 in the window's order, down each column and then the next, filling an area of
// width x height pixels.
struct Arrangement {
    int count = 0;
    int columns = 1;
    int rows = 1;
    // The row's height, which the text follows; as large as the count and the area allow with a slot at
    // least slotWidth row heights wide.
    double rowHeight = 0;
    // Where the first column starts and how wide each column is: the columns share the safe area's width.
    double left = 0;
    double top = 0;
    double columnWidth = 0;
    // The picture's safe area, and the strip above the board where the count is shown, as wide as the board.
    Rect safe;
    Rect countArea;
    // In pixels: the letters of the count's strip, and the smallest letters a name may be drawn at.
    double countLetters = 0;
    double smallestLetters = 0;

    // The row height in units of the window's row (16 pixels at the design size): what the lines scale by.
    double zoom() const;
    // The width of the lines between the cells, at least a pixel, as in the window at that zoom.
    int lineWidth() const;
    // The letters' size in pixels (the font's pixel size), and the room kept clear between a cell's line and
    // its text on either side.
    double letters() const { return letterSize * rowHeight; }
    int textPadding() const;
    // The cells of slot i (0 <= i < count), inside the lines around them; the edges are rounded, so that
    // neighbours keep their seams.
    Rect number(int i) const;
    Rect name(int i) const;
    // Both cells of slot i and the line between them.
    Rect slot(int i) const;
    // Every cell with the lines around them.
    Rect board() const;
    // The part of board() below the last slot's closing line, where the last column has no slots, right of
    // the line that closes the column before: empty when every column is full. Drawn as the ground around
    // the board, as if the board ended there.
    Rect emptyEnd() const;

private:
    int columnEdge(int column) const;
    int rowEdge(int row) const;
};

// The arrangement with the largest rows for `count` (1..100) slots in the safe area below the count's
// strip, among every number of columns: more columns give fewer rows, so taller ones, until the columns grow
// too narrow for names. Ties go to fewer columns. The board spans the safe area's width; the count and the
// board together are centred in its height, so that the margins left over are even. An area too small for
// any text still gets every slot, however small.
Arrangement arrange(int count, double width, double height);

} // namespace tapsola::arrangement
