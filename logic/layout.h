#pragma once

// The design of the window as constant data: the window record and one record per control.
// No toolkit types: the windows build their widgets from it and the model takes its starting values from it.

#include "controls.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tapsola::layout {

// Places and sizes are in twips: 1440 to the inch, 15 to a pixel at 96 dots per inch,
// from the top-left corner of the client area.
using Twips = int;

// Board constants, shared by the slot labels, the grid lines and the name box placement.
namespace board {
inline constexpr int columns = 4;
inline constexpr int rows = 25;
inline constexpr Twips columnPitch = 4200;
inline constexpr Twips rowPitch = 240;
inline constexpr Twips firstRowTop = 720;
inline constexpr Twips numberLeft = 120;
inline constexpr Twips numberWidth = 495;
inline constexpr Twips nameLeft = 600;
inline constexpr Twips nameWidth = 3255;
inline constexpr Twips slotHeight = 255;
inline constexpr Twips spareLeft = 3840; // the spare cell of column 0, right of the name cell
inline constexpr Twips right = 16920;    // the board's right-hand line
inline constexpr Twips bottom = firstRowTop + rows * rowPitch; // 6720, the last horizontal line
// Cmdok's left beside the name box, by column: the spare cell's left, but 20 twips further right in column 1.
inline constexpr std::array<Twips, columns> okLefts = {spareLeft, spareLeft + columnPitch + 20,
                                                       spareLeft + 2 * columnPitch, spareLeft + 3 * columnPitch};
} // namespace board

// Txtnimi's text at design, and again each time the name box opens for a new name.
inline constexpr std::string_view namePrompt = "Syötä nimi ja klikkaa ok";

// A colour is an RGB triple or one of the system colours, which the toolkit resolves at run time.
enum class ColourRole : std::uint8_t { Rgb, ButtonFace, ButtonText, WindowBackground, WindowText };

struct DesignColour {
    ColourRole role = ColourRole::Rgb;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    static constexpr DesignColour rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b)
    {
        return {ColourRole::Rgb, r, g, b};
    }
    static constexpr DesignColour system(ColourRole role) { return {role, 0, 0, 0}; }

    bool operator==(const DesignColour&) const = default;
};

struct FontDesign {
    std::string_view face;
    double points = 0;   // fractional: 8.25, 9.75, 20.25
    int weight = 400;    // 400 regular, 700 bold, 900 heavy
    bool italic = false;

    bool operator==(const FontDesign&) const = default;
};

enum class ControlKind : std::uint8_t { Label, PushButton, TextBox, Line, Timer };
enum class Alignment : std::uint8_t { Left, Right, Centre };
enum class Border : std::uint8_t { None, Single };
// Standard: the toolkit's own face, back colour not shown. Coloured: the face filled with the back colour.
enum class ButtonStyle : std::uint8_t { Standard, Coloured };

// One control. Fields that do not apply to a kind keep their zero or default value.
struct ControlDesign {
    ControlKind kind = ControlKind::Label;
    ControlRef ref{Control::Lblots};

    // Labels, push buttons, text box.
    Twips left = 0;
    Twips top = 0;
    Twips width = 0;
    Twips height = 0;
    // Lines.
    Twips x1 = 0;
    Twips y1 = 0;
    Twips x2 = 0;
    Twips y2 = 0;

    std::string caption; // Caption of a label or push button ("&" marks a button's access key); Text of the text box
    DesignColour backColour;
    DesignColour textColour; // labels and text box
    FontDesign font;
    Alignment alignment = Alignment::Left;
    Border border = Border::None;
    ButtonStyle style = ButtonStyle::Standard;
    bool visible = false;
    bool enabled = false;
    int tabPlace = 0; // 1 first; 0 for controls that take no focus

    // Timers.
    int intervalMs = 0;
    bool onAtStart = false;
};

struct WindowDesign {
    std::string_view name;
    std::string_view caption;
    DesignColour backColour;
    Twips clientWidth = 0;
    Twips clientHeight = 0;
    FontDesign font; // of every control that names none
};

const WindowDesign& windowDesign();

// Every control record, in stacking order from the bottom: labels, lines, the text box, push buttons
// (Cmdok last, above Txtnimi), timers.
std::span<const ControlDesign> controlDesigns();

// r names an existing control: index within its array (0 for a single control).
const ControlDesign& controlDesign(ControlRef r);

// The control's own name as the widgets carry it: "Cmdstart", "Lblnro(3)".
std::string objectName(ControlRef r);

} // namespace tapsola::layout
