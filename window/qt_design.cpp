/*
 * Turns the layout's colours and alignments into Qt's and builds the palettes that labels are
 * drawn with. System colours are read from the application's palette at each call, so a finished
 * palette keeps the colours of that moment. slotPalette() joins slotRole() and slotColour(), so a
 * new model colour needs a case in both and a place in its loop.
 */
#include "qt_design.h"

#include "window_model.h"

#include <QApplication>

namespace tapsola::qt {

// Rgb names no palette entry and yields an invalid QColor; colour() deals with it before calling
// here.
QColor systemColour(layout::ColourRole role)
{
    const QPalette palette = QApplication::palette();
    switch (role) {
    case layout::ColourRole::ButtonFace: return palette.color(QPalette::Active, QPalette::Button);
    case layout::ColourRole::ButtonText: return palette.color(QPalette::Active, QPalette::ButtonText);
    case layout::ColourRole::WindowBackground: return palette.color(QPalette::Active, QPalette::Base);
    case layout::ColourRole::WindowText: return palette.color(QPalette::Active, QPalette::Text);
    case layout::ColourRole::Rgb: break;
    }
    return {};
}

QColor colour(const layout::DesignColour& c)
{
    if (c.role == layout::ColourRole::Rgb)
        return {c.red, c.green, c.blue};
    return systemColour(c.role);
}

QPalette withColour(QPalette palette, QPalette::ColorRole role, const QColor& c)
{
    for (QPalette::ColorGroup g : allGroups)
        palette.setColor(g, role, c);
    return palette;
}

QPalette labelPalette(QColor back, QColor text)
{
    QPalette palette = QApplication::palette();
    // Written back unchanged in the loop, which marks the role as explicitly set in the disabled
    // group too.
    const QColor greyed = palette.color(QPalette::Disabled, QPalette::WindowText);
    for (QPalette::ColorGroup g : allGroups) {
        palette.setColor(g, QPalette::Window, back);
        palette.setColor(g, QPalette::WindowText, g == QPalette::Disabled ? greyed : text);
    }
    return palette;
}

Qt::Alignment alignment(layout::Alignment a)
{
    switch (a) {
    case layout::Alignment::Left: return Qt::AlignLeft | Qt::AlignTop;
    case layout::Alignment::Right: return Qt::AlignRight | Qt::AlignTop;
    case layout::Alignment::Centre: return Qt::AlignHCenter | Qt::AlignTop;
    }
    return Qt::AlignLeft | Qt::AlignTop;
}

// The roles must stay distinct, or one colour would overwrite another in slotPalette().
QPalette::ColorRole slotRole(Colour c)
{
    switch (c) {
    case Colour::ButtonFace: return QPalette::Window;
    case Colour::Yellow: return QPalette::AlternateBase;
    case Colour::Red: return QPalette::ToolTipBase;
    }
    return QPalette::Window;
}

QColor slotColour(Colour c)
{
    switch (c) {
    case Colour::ButtonFace: return systemColour(layout::ColourRole::ButtonFace);
    case Colour::Yellow: return {255, 255, 0};
    case Colour::Red: return {255, 0, 0};
    }
    return {};
}

QPalette slotPalette()
{
    const layout::ControlDesign& d = layout::controlDesign(Lblnro(0));
    QPalette palette = labelPalette(colour(d.backColour), colour(d.textColour));
    // ButtonFace replaces the design's back colour, as both use QPalette::Window; WindowText is no
    // slot role, so the text colour survives.
    for (Colour c : {Colour::ButtonFace, Colour::Yellow, Colour::Red})
        palette = withColour(palette, slotRole(c), slotColour(c));
    return palette;
}

} // namespace tapsola::qt
