#pragma once

#include <QString>

class QFont;
class QLabel;

namespace tapsola {

// The part of `text` that `label` shows when it holds the whole of it: for a left-aligned, one-line
// plain-text label, a prefix that reaches well past the right edge, cut where nothing after it can move or
// reshape what comes before. The whole text when it is short, or when a cut might change a pixel: a line
// break, a right-to-left character that could reorder what is visible, or a character after the cut drawn in
// a font that the part before it does not use. Costs two passes over the text.
QString shownText(const QLabel& label, const QString& text);
// The same for a left-aligned line of plain text in `font`, `width` pixels wide, left to right.
QString shownText(const QString& text, const QFont& font, int width);

} // namespace tapsola
