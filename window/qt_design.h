#pragma once

#include "controls.h"
#include "layout.h"

#include <QColor>
#include <QPalette>
#include <QString>

#include <array>
#include <string_view>

// The layout's design values in Qt's terms: texts, colours, palettes and alignments.
namespace tapsola::qt {

inline QString text(std::string_view t) { return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())); }

inline constexpr std::array allGroups = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};

QColor systemColour(layout::ColourRole role);
QColor colour(const layout::DesignColour& c);

// palette with role set to c in every colour group: a colour set for the active group alone falls back to
// the style's colour when the widget is disabled or the window inactive.
QPalette withColour(QPalette palette, QPalette::ColorRole role, const QColor& c);

// A label's palette in every colour group: a colour set for the active group alone falls back to the
// style's colour when the label is disabled or the window inactive. Disabled text is the style's grey.
QPalette labelPalette(QColor back, QColor text);

Qt::Alignment alignment(layout::Alignment a);

// A slot label holds all three of its colours, each in its own palette role, and shows one by its
// background role. Switching the role costs a fraction of setting a palette, which Qt resolves against
// the window's and propagates; during a spin each tick switches up to four. Nothing else in a plain
// label paints with these roles.
QPalette::ColorRole slotRole(Colour c);
// The back colour a slot label shows for each of the model's colours.
QColor slotColour(Colour c);
// The palette of every slot label: each of its colours in its own role, the text in the design's.
QPalette slotPalette();

} // namespace tapsola::qt
