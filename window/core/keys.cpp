/*
 * Builds the key table at compile time and joins it into the text of the card. The rows of each
 * group sit in an array of their own, and one outer array holds spans over them in listing order.
 * groups() hands out that outer array and cardText() walks it, so a row added to a group's array
 * reaches both. The table only describes keys; no key press is handled here.
 */
#include "keys.h"

namespace tapsola::keys {

namespace {

// The array's length is deduced from its rows, so a row can be added without touching a count, as
// long as it is spelled out as Key{...}.
constexpr std::array moving{
    Key{{"Tab", "Shift+Tab"}, "Tab / Shift+Tab", "Seuraava / edellinen painike tai kenttä",
        "the next or previous button or the name box"},
    Key{{"Space", "Enter"}, "Välilyönti / Enter", "Painaa valittua painiketta", "clicks the focused button"},
};

// Each while its button is shown; Shift makes no difference.
constexpr std::array buttons{
    Key{{"Alt+A", ""}, "Alt+A", "Aloita arvonta", "Aloita arvonta (start a draw)"},
    Key{{"Alt+P", ""}, "Alt+P", "Pysäytä arvonta", "Pysäytä arvonta (stop it)"},
    Key{{"Alt+J", ""}, "Alt+J", "Jatka", "Jatka (open the board)"},
    Key{{"Alt+O", ""}, "Alt+O", "Ok", "Ok (confirm the name)"},
    Key{{"Alt+K", ""}, "Alt+K", "Kyllä", "Kyllä (yes to the question shown)"},
    Key{{"Alt+E", ""}, "Alt+E", "Ei", "Ei (no to it)"},
};

// A Key holds at most two names, so the wheel, a third way to zoom, has its own row with the same
// Finnish text.
constexpr std::array view{
    Key{{"Ctrl+Plus", "Ctrl+Minus"}, "Ctrl+Plus / Ctrl+Miinus", "Suurentaa / pienentää",
        "zoom in and out, 100 to 300 %"},
    Key{{"Ctrl+wheel", ""}, "Ctrl+hiiren rulla", "Suurentaa / pienentää", "zooms too"},
    Key{{"Ctrl+0", ""}, "Ctrl+0", "Alkuperäinen koko", "back to 100 %"},
    Key{{"F11", ""}, "F11", "Koko näyttö päälle / pois", "full screen on and off"},
    Key{{"Esc", ""}, "Esc", "Pois koko näytöstä", "leaves full screen"},
    Key{{"F5", ""}, "F5", "Yleisönäkymä auki / kiinni", "opens and closes the audience view"},
    Key{{"Shift+F5", ""}, "Shift+F5", "Yleisönäkymä seuraavalle näytölle",
        "moves the audience view to the next screen"},
};

// A presenter's remote sends these; in the name box they type as in any text box.
constexpr std::array remote{
    Key{{"Page Down", ""}, "Page Down", "Aloittaa tai pysäyttää arvonnan", "starts a draw, or stops it"},
    Key{{"B", "."}, "B / .", "Yleisönäkymä mustaksi / takaisin", "blanks the audience view, and back"},
};

constexpr std::array other{
    Key{{"Ctrl+C", ""}, "Ctrl+C", "Kopioi arvotun järjestyksen", "copies the drawn order (outside the name box)"},
    Key{{"Ctrl+Z", ""}, "Ctrl+Z", "Palauttaa tyhjennetyn taulun tai poistetun nimen",
        "brings back the board after a restart, or a name taken back"},
    Key{{"F1", ""}, "F1", "Tämä ohje", "shows these keys in the window"},
};

// The spans point into the arrays above without copying them, so those must keep static storage
// and be defined before this one.
constexpr std::array all{
    Group{"Liikkuminen", "Moving", moving},
    Group{"Näkyvät painikkeet", "The buttons shown", buttons},
    Group{"Näkymä", "The view", view},
    Group{"Esitysohjain", "A presenter's remote", remote},
    Group{"Muut", "Other", other},
};

} // namespace

// A view of static data: it stays valid for the whole run.
std::span<const Group> groups() { return all; }

std::string cardText()
{
    std::string text;
    // Group titles are left out: only the rows are joined, so F1's becomes "F1: Tämä ohje".
    for (const Group& g : all)
        for (const Key& k : g.keys)
            text.append(k.shown).append(": ").append(k.finnish).append("\n");
    // Each row has ended its own line, so the closing text starts on a new one, and the result has
    // no line break at its end.
    return text.append(cardClosing);
}

} // namespace tapsola::keys
