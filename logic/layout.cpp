/*
 * Builds the window's design once as a flat table of control records and lends it out read-only.
 * Small builders fill one record per kind of control with shared defaults, the add functions push
 * those records in stacking order, and the first request for the table runs them all. Callers can
 * walk the whole table or ask for one control, which goes through a position table made from the
 * finished list. Both tables are function-local statics, so each is built on first use and
 * references into them stay valid until the program's statics are destroyed.
 */
#include "layout.h"

#include <array>
#include <vector>

namespace tapsola::layout {

namespace {

constexpr auto grey = DesignColour::rgb(128, 128, 128);
constexpr auto yellow = DesignColour::rgb(255, 255, 0);
constexpr auto cyan = DesignColour::rgb(0, 255, 255);
constexpr auto orange = DesignColour::rgb(255, 128, 0);
constexpr auto magenta = DesignColour::rgb(255, 0, 255);
constexpr auto green = DesignColour::rgb(0, 255, 0);
constexpr auto red = DesignColour::rgb(255, 0, 0);
constexpr auto buttonFace = DesignColour::system(ColourRole::ButtonFace);
constexpr auto buttonText = DesignColour::system(ColourRole::ButtonText);

// The cast is needed because braces reject a narrowing conversion from int to the 16-bit index.
constexpr ControlRef member(Control c, int i) { return {c, static_cast<std::int16_t>(i)}; }

constexpr FontDesign windowFont{"MS Sans Serif", 8.25, 400, false};
constexpr FontDesign boldSansSerif{"MS Sans Serif", 9.75, 700, false};

// Starts a label as shown, enabled, left-aligned and borderless in the system colours; callers
// then change the fields that differ. The reference gets index 0, so a label in an array must have
// its ref replaced afterwards.
ControlDesign label(Control c, Twips left, Twips top, Twips width, Twips height, std::string caption)
{
    ControlDesign d;
    d.kind = ControlKind::Label;
    d.ref = {c};
    d.left = left;
    d.top = top;
    d.width = width;
    d.height = height;
    d.caption = std::move(caption);
    d.backColour = buttonFace;
    d.textColour = buttonText;
    d.font = windowFont;
    d.visible = true;
    d.enabled = true;
    return d;
}

// The style stays Standard here, so the back colour set below does not show unless the record
// passes through coloured().
ControlDesign button(ControlRef r, Twips left, Twips top, Twips width, Twips height, std::string caption,
                     bool visible, int tabPlace)
{
    ControlDesign d;
    d.kind = ControlKind::PushButton;
    d.ref = r;
    d.left = left;
    d.top = top;
    d.width = width;
    d.height = height;
    d.caption = std::move(caption);
    d.backColour = buttonFace;
    d.font = windowFont;
    d.visible = visible;
    d.enabled = true;
    d.tabPlace = tabPlace;
    return d;
}

// Works on its own copy and sets style and colour together, since a colour without the Coloured
// style would not be shown.
ControlDesign coloured(ControlDesign d, DesignColour face)
{
    d.style = ButtonStyle::Coloured;
    d.backColour = face;
    return d;
}

// Lines are placed by their two end points; left, top, width and height stay 0. The colour of the
// line is carried in textColour.
ControlDesign line(int k, Twips x1, Twips y1, Twips x2, Twips y2)
{
    ControlDesign d;
    d.kind = ControlKind::Line;
    d.ref = member(Control::Line1, k);
    d.x1 = x1;
    d.y1 = y1;
    d.x2 = x2;
    d.y2 = y2;
    d.textColour = DesignColour::system(ColourRole::WindowText);
    d.visible = true;
    d.enabled = true;
    return d;
}

// The enabled flag follows onAtStart, so a record cannot describe a timer that is off at start yet
// enabled.
ControlDesign timer(Control c, int intervalMs, bool onAtStart)
{
    ControlDesign d;
    d.kind = ControlKind::Timer;
    d.ref = {c};
    d.intervalMs = intervalMs;
    d.onAtStart = onAtStart;
    d.enabled = onAtStart;
    return d;
}

// " 1." to " 99." with one leading space, "100." without: the captions keep a width of four characters.
std::string slotNumberCaption(int i)
{
    const std::string number = std::to_string(i + 1) + ".";
    return i + 1 < 100 ? " " + number : number;
}

void addLabelsOutsideBoard(std::vector<ControlDesign>& all)
{
    auto lblots = label(Control::Lblots, 5640, 0, 5055, 495, "TAPSOLA");
    lblots.backColour = grey;
    lblots.textColour = yellow;
    lblots.font = {"Arial Black", 20.25, 900, false};
    all.push_back(lblots);

    auto lblver = label(Control::Lblver, 10800, 240, 975, 255, "Ver 1.01");
    lblver.backColour = grey;
    lblver.textColour = yellow;
    lblver.font = {"Arial", 9.75, 700, false};
    all.push_back(lblver);

    // Ends at 1080 + 1815 = 2895, just left of Cmdyes at 3000. Lblpoista ends at 2775, the same
    // 105 twips before Cmdyes2 at 2880, so moving either label means moving its buttons too.
    auto lblsyota = label(Control::Lblsyota, 1080, 240, 1815, 255, "Syötä uusi nimi?");
    lblsyota.backColour = grey;
    lblsyota.textColour = cyan;
    lblsyota.font = boldSansSerif;
    lblsyota.visible = false;
    all.push_back(lblsyota);

    auto lblpoista = label(Control::Lblpoista, 480, 240, 2295, 255, "Poista varaus ja nimi?");
    lblpoista.backColour = grey;
    lblpoista.textColour = yellow;
    lblpoista.font = boldSansSerif;
    lblpoista.visible = false;
    all.push_back(lblpoista);

    auto lblpelaajat1 = label(Control::Lblpelaajat1, 2640, 6840, 1575, 255, "Pelaajamäärä:");
    lblpelaajat1.backColour = orange;
    lblpelaajat1.font = boldSansSerif;
    lblpelaajat1.alignment = Alignment::Centre;
    all.push_back(lblpelaajat1);

    auto lblpelaajat2 = label(Control::Lblpelaajat2, 4320, 6840, 615, 255, " 25");
    lblpelaajat2.backColour = orange;
    lblpelaajat2.font = boldSansSerif;
    lblpelaajat2.alignment = Alignment::Centre;
    all.push_back(lblpelaajat2);

    auto lblalusta = label(Control::Lblalusta, 11280, 6960, 1695, 255, "Aloita arvonta alusta");
    lblalusta.backColour = magenta;
    lblalusta.alignment = Alignment::Centre;
    lblalusta.border = Border::Single;
    lblalusta.visible = false;
    all.push_back(lblalusta);
}

void addSlotLabels(std::vector<ControlDesign>& all)
{
    // Slots run down a column before moving right. Slot 30 gives column 1, row 5: top 720 + 240 *
    // 5 = 1920, number at 120 + 4200 = 4320 and name at 4800.
    for (int i = 0; i < slotCount; ++i) {
        const int column = i / board::rows;
        const int row = i % board::rows;
        const Twips top = board::firstRowTop + board::rowPitch * row;

        // A cell is 255 high on a pitch of 240, so neighbouring rows overlap by 15 twips, one
        // pixel at 96 dots per inch. The number cell likewise reaches 615, past the name cell's
        // left edge at 600.
        auto number = label(Control::Lblnro, board::numberLeft + board::columnPitch * column, top,
                            board::numberWidth, board::slotHeight, slotNumberCaption(i));
        // Replaces the index 0 set by label(); without this all the number labels would claim the
        // same place in the position table.
        number.ref = member(Control::Lblnro, i);
        number.font = boldSansSerif;
        number.alignment = Alignment::Right;
        all.push_back(number);

        auto name = label(Control::Lblnimi, board::nameLeft + board::columnPitch * column, top, board::nameWidth,
                          board::slotHeight, "");
        name.ref = member(Control::Lblnimi, i);
        name.font = boldSansSerif;
        all.push_back(name);
    }
}

void addGridLines(std::vector<ControlDesign>& all)
{
    // Row boundaries, 0..25.
    for (int k = 0; k <= board::rows; ++k) {
        const Twips y = board::firstRowTop + board::rowPitch * k;
        all.push_back(line(k, board::numberLeft, y, board::right, y));
    }
    // Three per column: left of the number cell, between number and name, right of the name cell.
    constexpr std::array<Twips, 3> columnLines = {board::numberLeft, board::nameLeft, board::spareLeft};
    // Indexes 26 to 37 are the twelve inner verticals. For k = 31 the offset is 5, so column 1 and
    // entry 2: x = 3840 + 4200 = 8040. The count works only while lineCount equals rows + 1 + 3 *
    // columns + 1, here 39.
    for (int k = board::rows + 1; k < lineCount - 1; ++k) {
        const int column = (k - board::rows - 1) / 3;
        const Twips x = columnLines[(k - board::rows - 1) % 3] + board::columnPitch * column;
        all.push_back(line(k, x, board::firstRowTop, x, board::bottom));
    }
    // Index 38 closes the board on the right, where no further column supplies a left edge.
    all.push_back(line(lineCount - 1, board::right, board::firstRowTop, board::right, board::bottom));
}

// Visible is left at its default of false, so the name box starts hidden although it is enabled.
void addTextBox(std::vector<ControlDesign>& all)
{
    ControlDesign d;
    d.kind = ControlKind::TextBox;
    d.ref = {Control::Txtnimi};
    d.left = 120;
    d.top = 240;
    d.width = board::nameWidth;
    d.height = 285;
    d.caption = namePrompt;
    d.backColour = DesignColour::system(ColourRole::WindowBackground);
    d.textColour = DesignColour::system(ColourRole::WindowText);
    d.font = windowFont;
    d.enabled = true;
    d.tabPlace = 1;
    all.push_back(d);
}

// Push order decides stacking, while the last number of each button is its tab place, so the two
// can differ: Cmdok is pushed last but comes second in tab order. The buttons in the top strip
// start hidden because they share that space with each other, the name box and the two question
// labels.
void addPushButtons(std::vector<ControlDesign>& all)
{
    all.push_back(coloured(button({Control::Cmdstart}, 120, 240, 2415, 375, "&Aloita arvonta", false, 6), green));
    all.push_back(coloured(button({Control::Cmdstop}, 2640, 240, 2415, 375, "&Pysäytä arvonta", false, 7), red));
    all.push_back(coloured(button({Control::Cmdyes}, 3000, 240, 735, 255, "&Kyllä", false, 12), green));
    all.push_back(coloured(button({Control::Cmdno}, 3840, 240, 735, 255, "&Ei", false, 13), red));
    all.push_back(coloured(button({Control::Cmdyes2}, 2880, 240, 735, 255, "&Kyllä", false, 14), green));
    all.push_back(coloured(button({Control::Cmdno2}, 3720, 240, 735, 255, "&Ei", false, 15), red));
    all.push_back(button({Control::Cmdless}, 5280, 6840, 855, 255, "-1", true, 3));
    // Both caption and tab place derive from k: k = 3 gives left 6240 + 2160 = 8400, caption "100"
    // and tab place 11.
    for (int k = 0; k < presetCount; ++k)
        all.push_back(button(member(Control::Cmdmaara, k), 6240 + 720 * k, 6840, 615, 255, std::to_string(25 * (k + 1)), true, 8 + k));
    all.push_back(button({Control::Cmdmore}, 9120, 6840, 855, 255, "+1", true, 4));
    all.push_back(coloured(button({Control::Cmdcont}, 10320, 6840, 2535, 255, "&Jatka", true, 5), green));
    // Last of the buttons: drawn above Txtnimi, which it stands beside.
    all.push_back(coloured(button({Control::Cmdok}, 3240, 240, 495, 255, "&Ok", false, 2), yellow));
}

std::vector<ControlDesign> buildDesigns()
{
    std::vector<ControlDesign> all;
    // 7 labels, 200 slot labels, 39 lines, the text box, 14 buttons and 3 timers make 264. This
    // only avoids regrowth; a wrong sum would not change the result.
    all.reserve(7 + 2 * slotCount + lineCount + 1 + 14 + 3);
    // The order of these calls is the stacking order promised by controlDesigns(). The text box
    // must precede the buttons, because it reaches 120 + 3255 = 3375 and Cmdok begins at 3240.
    addLabelsOutsideBoard(all);
    addSlotLabels(all);
    addGridLines(all);
    addTextBox(all);
    addPushButtons(all);
    all.push_back(timer(Control::Tmr1, 2, true));
    all.push_back(timer(Control::Tmr2, 2, false));
    all.push_back(timer(Control::Tmr3, 20, false));
    return all;
}

const std::vector<ControlDesign>& designs()
{
    static const std::vector<ControlDesign> all = buildDesigns();
    return all;
}

// Relies on Tmr3 being the last enumerator; a control added after it would index past the position
// array.
constexpr int controlKinds = static_cast<int>(Control::Tmr3) + 1;

// Place of each control's first member in designs(); array members are stored in index order,
// possibly interleaved with another array (Lblnro and Lblnimi), so each member is looked up by a table.
struct Index {
    std::array<std::vector<int>, controlKinds> positions;

    Index()
    {
        const auto& all = designs();
        for (int p = 0; p < static_cast<int>(all.size()); ++p) {
            auto& members = positions[static_cast<int>(all[p].ref.control)];
            // The first record of a control sizes its list and fills it with -1; for later members
            // the size is unchanged and the positions already stored are kept. With seven labels
            // ahead of the slots, Lblnro(3) gets position 7 + 2 * 3 = 13 and Lblnimi(3) gets 14.
            members.resize(static_cast<std::size_t>(arraySize(all[p].ref.control)), -1);
            members[static_cast<std::size_t>(all[p].ref.index)] = p;
        }
    }
};

} // namespace

const WindowDesign& windowDesign()
{
    // At 15 twips to a pixel the client area is 1138 by 490 pixels. Its width leaves 150 twips to
    // the right of the board's last line at 16920.
    static constexpr WindowDesign window{"Frmtapsola", "Tapsola", grey, 17070, 7350, windowFont};
    return window;
}

std::span<const ControlDesign> controlDesigns() { return designs(); }

const ControlDesign& controlDesign(ControlRef r)
{
    // Built on the first lookup, and its constructor calls designs(), so the records exist before
    // they are indexed.
    static const Index index;
    // Neither subscript is range-checked: r.index must be below arraySize(r.control), and 0 for a
    // single control.
    const int position = index.positions[static_cast<int>(r.control)][static_cast<std::size_t>(r.index)];
    return designs()[static_cast<std::size_t>(position)];
}

std::string objectName(ControlRef r)
{
    std::string name(controlName(r.control));
    // A single control's index is left out of its name.
    if (isArray(r.control))
        name += "(" + std::to_string(r.index) + ")";
    return name;
}

} // namespace tapsola::layout
