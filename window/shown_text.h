#pragma once

#include <QString>

class QLabel;

namespace tapsola {

// The part of `text` that `label` shows when it holds the whole of it: for a left-aligned, one-line
// plain-text label, a prefix that reaches well past the right edge, cut where nothing after it can move or
// reshape what comes before. The whole text when it is short, or when a cut might change a pixel: a line
// break, a right-to-left character that could reorder what is visible, or a character after the cut drawn in
// a font that the part before it does not use. Costs two passes over the text.
QString shownText(const QLabel& label, const QString& text);

} // namespace tapsola
