#include "arguments.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <numeric>

namespace tapsola::arguments {

namespace {

struct QtOption {
    std::string_view name;
    bool value;  // takes the next argument as its value
    bool equals; // takes its value after '=' too
};

// Qt's own options as Qt 6.4 reads them from argv: QCoreApplication (-qmljsdebugger), QGuiApplication,
// QApplication (-stylesheet, -widgetcount) and the X11 platform (-display, -name, -visual, -nograb,
// -dograb; -geometry, -title and -icon are X11's names for the -qwindow ones). Qt takes each with two
// dashes as well. A value comes as the next argument; only three take it after '=' too, and Qt passes over
// "-platform=xcb" as if it were not there.
constexpr std::array<QtOption, 22> qtOptions{{
    {"platform", true, false},
    {"platformpluginpath", true, false},
    {"platformtheme", true, false},
    {"plugin", true, false},
    {"style", true, true},
    {"stylesheet", true, true},
    {"widgetcount", false, false},
    {"reverse", false, false},
    {"session", true, false},
    {"qwindowgeometry", true, false},
    {"qwindowtitle", true, false},
    {"qwindowicon", true, false},
    {"qmljsdebugger", true, true},
    {"testability", false, false},
    {"display", true, false},
    {"geometry", true, false},
    {"title", true, false},
    {"icon", true, false},
    {"name", true, false},
    {"visual", true, false},
    {"nograb", false, false},
    {"dograb", false, false},
}};

std::string lower(std::string_view s)
{
    std::string l(s);
    for (char& c : l)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return l;
}

// The text after one or two dashes, up to an '='.
std::string_view nameOf(std::string_view argument)
{
    const std::string_view rest = argument.substr(argument.starts_with("--") ? 2 : 1);
    return rest.substr(0, rest.find('='));
}

// The program's own option that the argument gives, as QCommandLineParser reads it: a long name after two
// dashes (with "=value" for one that takes a value), a letter after one.
const Own* ownOption(std::string_view argument, std::span<const Own> own)
{
    const bool twoDashes = argument.starts_with("--");
    const std::string_view name = twoDashes ? nameOf(argument) : argument.substr(1);
    for (const Own& o : own)
        for (const std::string& n : o.names)
            if (n == name && (n.size() == 1) != twoDashes)
                return &o;
    return nullptr;
}

// Qt's option that the argument gives; inlineValue tells whether its value came after '='.
const QtOption* qtOption(std::string_view argument, bool& inlineValue)
{
    const std::string_view name = argument.substr(argument.starts_with("--") ? 2 : 1);
    for (const QtOption& q : qtOptions) {
        inlineValue = q.equals && name.size() > q.name.size() && name.starts_with(q.name) && name[q.name.size()] == '=';
        if (name == q.name || inlineValue)
            return &q;
    }
    return nullptr;
}

// The option that was most likely meant, spelt as it is given, or empty when none is near enough to say so.
std::string nearest(std::string_view typed, std::span<const Own> own)
{
    const std::string dashes = typed.starts_with("--") ? "--" : "-";
    const std::string key = lower(nameOf(typed));
    const std::size_t equals = typed.find('=');

    // Qt's option with its value after '=', where Qt takes it only as the next argument.
    if (equals != std::string_view::npos)
        for (const QtOption& q : qtOptions)
            if (key == q.name) {
                const std::string_view value = typed.substr(equals + 1);
                return dashes + std::string(q.name) + (q.value && !value.empty() ? " " + std::string(value) : "");
            }

    // Ours are spelt as QCommandLineParser takes them, Qt's with the dashes that were typed.
    std::vector<std::pair<std::string, std::string>> candidates; // key, spelling
    for (const Own& o : own)
        for (const std::string& n : o.names)
            candidates.emplace_back(n, (n.size() == 1 ? "-" : "--") + n);
    for (const QtOption& q : qtOptions)
        candidates.emplace_back(q.name, dashes + std::string(q.name));

    // The start of exactly one name, three letters or more: "--full", "--aud".
    if (key.size() >= 3) {
        const auto starts = [&](const auto& c) { return c.first.starts_with(key); };
        if (std::count_if(candidates.begin(), candidates.end(), starts) == 1)
            return std::find_if(candidates.begin(), candidates.end(), starts)->second;
    }
    // Otherwise the first of the nearest, where a short name allows fewer slips than a long one: "-x" is not
    // a slip for "-h", but "--fullscreen" is one for "--full-screen".
    const std::size_t allowed = key.size() <= 2 ? 0 : key.size() <= 4 ? 1 : 2;
    std::string best;
    std::size_t bestDistance = allowed + 1;
    for (const auto& [name, spelling] : candidates)
        if (const std::size_t d = editDistance(key, name); d < bestDistance) {
            bestDistance = d;
            best = spelling;
        }
    return best;
}

} // namespace

std::size_t editDistance(std::string_view a, std::string_view b)
{
    // One row of the table at a time: row[j] is the distance between the first i letters of a and the
    // first j of b.
    std::vector<std::size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t replaced = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
            diagonal = row[j];
            row[j] = std::min({replaced, row[j] + 1, row[j - 1] + 1});
        }
    }
    return row[b.size()];
}

Sorted sortOut(std::span<const std::string> arguments, std::span<const Own> own)
{
    Sorted sorted;
    if (arguments.empty())
        return sorted;
    sorted.ours.push_back(arguments[0]);
    for (std::size_t k = 1; k < arguments.size(); ++k) {
        const std::string& a = arguments[k];
        const bool hasNext = k + 1 < arguments.size();
        // Qt reads its options after a "--" all the same, so here it cannot end the options.
        if (a.size() < 2 || a[0] != '-' || a == "--") {
            sorted.problem = "unexpected argument '" + a + "'";
            return sorted;
        }
        if (const Own* o = ownOption(a, own)) {
            sorted.ours.push_back(a);
            // QCommandLineParser takes the next argument as the value, whatever it is, and says when there is none.
            if (o->value && a.find('=') == std::string::npos && hasNext)
                sorted.ours.push_back(arguments[++k]);
            continue;
        }
        bool inlineValue = false;
        if (const QtOption* q = qtOption(a, inlineValue)) {
            if (q->value && !inlineValue) {
                if (!hasNext) {
                    sorted.problem = "missing value after " + a;
                    return sorted;
                }
                ++k;
            }
            continue;
        }
        sorted.problem = "unknown option " + a;
        if (const std::string meant = nearest(a, own); !meant.empty())
            sorted.problem += "; did you mean " + meant + "?";
        return sorted;
    }
    return sorted;
}

} // namespace tapsola::arguments
