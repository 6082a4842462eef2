#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tapsola::arguments {

// One of the program's own options: its names as QCommandLineParser has them ("h", "help"; one letter is
// given with one dash, a longer name with two) and whether it takes a value.
struct Own {
    std::vector<std::string> names;
    bool value = false;
};

// The command line split between the program and Qt. ours holds the program's name and its own options with
// their values, in order, for QCommandLineParser; Qt's own options (which QApplication reads from argv
// later) are left out. problem is the one line about the first argument that neither takes, or empty; ours
// then ends before that argument.
struct Sorted {
    std::vector<std::string> ours;
    std::string problem;
};

// arguments[0] is the program's name.
Sorted sortOut(std::span<const std::string> arguments, std::span<const Own> own);

// Levenshtein distance: the fewest inserted, deleted or replaced characters that turn a into b.
std::size_t editDistance(std::string_view a, std::string_view b);

} // namespace tapsola::arguments
