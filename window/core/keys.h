#pragma once

// Every key that the operator's window answers to, as one table: F1's card in the window shows it in
// Finnish, `tapsola --help` in English, and the README names the same keys. No toolkit types.

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace tapsola::keys {

struct Key {
    // As --help and the README name them: one or two, the second empty when there is one.
    std::array<std::string_view, 2> names;
    // As the card names them, in Finnish.
    std::string_view shown;
    // What they do: on the card, and in --help.
    std::string_view finnish;
    std::string_view english;
};

struct Group {
    std::string_view finnish;
    std::string_view english;
    std::span<const Key> keys;
};

// In the order the card and --help list them; no key is in two groups.
std::span<const Group> groups();

// The card's title and its last line, which tells how it closes.
inline constexpr std::string_view cardTitle = "Näppäimet";
inline constexpr std::string_view cardClosing = "Mikä tahansa näppäin tai napsautus sulkee ohjeen.";

// The card as a screen reader reads it: a line per key, "Ctrl+0: Alkuperäinen koko", then the last line.
std::string cardText();

} // namespace tapsola::keys
