/*
 * Checks how a command line is divided between the program's own options and Qt's, and which
 * message names the first argument that neither takes. A table of command lines drives one
 * parameterized test, which runs sortOut on each row with the shared option list and compares both
 * the arguments kept and the message. A smaller table does the same for editDistance. Each row
 * carries its own test name, so a new case needs only a new row.
 */
#include "arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tapsola::arguments::editDistance;
using tapsola::arguments::Own;
using tapsola::arguments::sortOut;
using tapsola::arguments::Sorted;

// The program's own options, as QCommandLineParser names them.
const std::vector<Own> own{{{"h", "help"}, false},
                            {{"v", "version"}, false},
                            {{"zoom"}, true},
                            {{"full-screen"}, false},
                            {{"audience"}, false}};

// One command line and what sortOut must make of it. Arguments that Qt takes show up only in
// given: -platform offscreen --zoom 125 must leave --zoom 125 in ours and an empty problem.
struct Case {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, or GoogleTest refuses it.
    std::string name;
    std::vector<std::string> given;   // after the program's name
    // When there is a problem, these are the program's own arguments from before the wrong one;
    // nothing after it is kept.
    std::vector<std::string> ours;    // after the program's name
    // Empty when every argument is taken. Otherwise the whole message, compared exactly, so
    // rewording a message means changing its rows here.
    std::string problem;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failure would print the bytes of the struct instead of the row's name.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

std::vector<Case> cases()
{
    // The suggestions pin down more than edit distance. --full is seven insertions away from
    // full-screen and is still matched, as the start of one option only; --plat starts several Qt
    // options, so none is suggested. -x is one replacement from -h or -v yet gets no suggestion,
    // while -V, differing only in case, does. A suggested Qt option keeps the dashes as typed; an
    // own long option gets two.
    return {
        {"Nothing", {}, {}, ""},
        {"OwnOptions",
         {"--zoom", "150", "--full-screen", "--audience"},
         {"--zoom", "150", "--full-screen", "--audience"},
         ""},
        {"ZoomWithEquals", {"--zoom=150"}, {"--zoom=150"}, ""},
        {"ShortHelpAndVersion", {"-h", "-v"}, {"-h", "-v"}, ""},
        // The parser takes the next argument as the value and judges it.
        {"ZoomTakesTheNextArgumentWhateverItIs", {"--zoom", "-platform"}, {"--zoom", "-platform"}, ""},
        {"ZoomLastIsLeftToTheParser", {"--zoom"}, {"--zoom"}, ""},
        {"FlagWithAValueIsLeftToTheParser", {"--full-screen=yes"}, {"--full-screen=yes"}, ""},
        // Qt's own, with one or two dashes, with the value after them or after '=' where Qt takes that.
        {"QtPlatform", {"-platform", "offscreen", "--zoom", "125"}, {"--zoom", "125"}, ""},
        {"QtPlatformTwoDashes", {"--platform", "offscreen"}, {}, ""},
        {"QtStyleBothWays",
         {"-style", "Fusion", "-style=Fusion", "--style=fusion", "--style", "fusion"},
         {},
         ""},
        {"QtStyleSheetBothWays", {"-stylesheet", "a.qss", "--stylesheet=a.qss"}, {}, ""},
        {"QtQmlDebuggerBothWays", {"-qmljsdebugger=port:1234", "-qmljsdebugger", "port:1234"}, {}, ""},
        {"QtFlags", {"-reverse", "--widgetcount", "-testability", "-nograb", "--dograb"}, {}, ""},
        {"QtValues",
         {"-platformpluginpath", "p", "-platformtheme", "t", "-plugin", "evdevtouch", "-session", "s",
          "-qwindowgeometry", "640x480", "-qwindowtitle", "T", "-qwindowicon", "i"},
         {},
         ""},
        {"QtX11Values",
         {"-display", ":0", "-geometry", "1x1", "-title", "T", "-icon", "i", "-name", "n", "-visual", "33"},
         {},
         ""},
        // A Qt option's value is taken whatever it is, as Qt takes it.
        {"QtValueThatLooksLikeAnOption", {"-qwindowtitle", "--bogus", "--audience"}, {"--audience"}, ""},
        // Misspelt or unknown options, and the nearest one.
        {"MissingHyphen", {"--fullscreen"}, {}, "unknown option --fullscreen; did you mean --full-screen?"},
        {"OneDashForALongName", {"-full-screen"}, {}, "unknown option -full-screen; did you mean --full-screen?"},
        {"OneLetterWrong", {"--audiance"}, {}, "unknown option --audiance; did you mean --audience?"},
        {"OneLetterShort", {"--zom", "150"}, {}, "unknown option --zom; did you mean --zoom?"},
        {"OtherCase", {"--Zoom", "150"}, {}, "unknown option --Zoom; did you mean --zoom?"},
        {"StartOfOne", {"--full"}, {}, "unknown option --full; did you mean --full-screen?"},
        {"StartOfMany", {"--plat"}, {}, "unknown option --plat"},
        {"NothingNear", {"--bogus"}, {}, "unknown option --bogus"},
        {"OneLetterIsNoSlip", {"-x"}, {}, "unknown option -x"},
        {"CapitalLetter", {"-V"}, {}, "unknown option -V; did you mean -v?"},
        {"QtOptionMisspelt", {"-platfrom", "offscreen"}, {}, "unknown option -platfrom; did you mean -platform?"},
        {"QtOptionMisspeltTwoDashes", {"--stlye", "fusion"}, {}, "unknown option --stlye; did you mean --style?"},
        {"CompactedLetters", {"-hv"}, {}, "unknown option -hv"},
        // Qt takes these values only as the next argument: with '=' Qt passes the option over.
        {"PlatformWithEquals",
         {"--platform=offscreen"},
         {},
         "unknown option --platform=offscreen; did you mean --platform offscreen?"},
        {"PlatformWithEqualsOneDash",
         {"-platform=xcb"},
         {},
         "unknown option -platform=xcb; did you mean -platform xcb?"},
        {"QtFlagWithEquals", {"-reverse=1"}, {}, "unknown option -reverse=1; did you mean -reverse?"},
        // Qt's options that need a value and have none.
        {"StyleWithoutValue", {"-style"}, {}, "missing value after -style"},
        {"PlatformWithoutValue", {"--full-screen", "--platform"}, {"--full-screen"}, "missing value after --platform"},
        // Words that are no option.
        {"StrayWord", {"foo"}, {}, "unexpected argument 'foo'"},
        {"WordAfterAValue", {"--zoom", "150", "extra"}, {"--zoom", "150"}, "unexpected argument 'extra'"},
        {"WordAfterQtOption", {"-platform", "offscreen", "extra"}, {}, "unexpected argument 'extra'"},
        {"LoneDash", {"-"}, {}, "unexpected argument '-'"},
        // Qt reads its options after "--" all the same, so "--" ends nothing.
        {"DoubleDash", {"--", "--audience"}, {}, "unexpected argument '--'"},
        // The first wrong argument is named; what came before is kept for the parser.
        {"FirstOfTwo", {"--audience", "--bogus", "foo"}, {"--audience"}, "unknown option --bogus"},
    };
}

class Sorting : public ::testing::TestWithParam<Case> {};

TEST_P(Sorting, KeepsOursAndNamesTheFirstArgumentThatNeitherTakes)
{
    const Case& c = GetParam();
    // Element 0 is the program's name, as in argv. It goes in front of both lists because sortOut
    // must pass it through: the row Nothing expects one element back, not none.
    std::vector<std::string> given{"tapsola"};
    given.insert(given.end(), c.given.begin(), c.given.end());
    std::vector<std::string> ours{"tapsola"};
    ours.insert(ours.end(), c.ours.begin(), c.ours.end());
    const Sorted sorted = sortOut(given, own);
    EXPECT_EQ(sorted.ours, ours);
    EXPECT_EQ(sorted.problem, c.problem);
}

// The lambda puts the row's name in place of an index, giving
// CommandLines/Sorting.KeepsOursAndNamesTheFirstArgumentThatNeitherTakes/QtPlatform, which a test
// filter can pick out.
INSTANTIATE_TEST_SUITE_P(CommandLines, Sorting, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// Here even the program's name is absent, which no row of the table can express because the test
// above always adds it. sortOut must not count on an element 0.
TEST(Sorting, AnEmptyCommandLineHasNothing)
{
    const Sorted sorted = sortOut({}, own);
    EXPECT_TRUE(sorted.ours.empty());
    EXPECT_TRUE(sorted.problem.empty());
}

struct Distance {
    std::string name;
    std::string a;
    std::string b;
    // Insertions, deletions and replacements cost 1 each, and a swap of neighbours has no price of
    // its own: stlye to style takes two replacements. kitten to sitting is 3: k to s, e to i, and
    // a g added.
    std::size_t distance;
};

void PrintTo(const Distance& c, std::ostream* out) { *out << c.name; }

class EditDistance : public ::testing::TestWithParam<Distance> {};

TEST_P(EditDistance, CountsTheFewestEdits)
{
    const Distance& d = GetParam();
    EXPECT_EQ(editDistance(d.a, d.b), d.distance);
    // The distance must not depend on the order. For unequal lengths this also turns insertions
    // into deletions: fullscreen gains a hyphen one way and loses it the other.
    EXPECT_EQ(editDistance(d.b, d.a), d.distance);
}

INSTANTIATE_TEST_SUITE_P(Pairs, EditDistance,
                         ::testing::Values(Distance{"Same", "zoom", "zoom", 0}, Distance{"BothEmpty", "", "", 0},
                                           Distance{"OneEmpty", "", "zoom", 4},
                                           Distance{"Inserted", "fullscreen", "full-screen", 1},
                                           Distance{"Replaced", "audiance", "audience", 1},
                                           Distance{"Swapped", "stlye", "style", 2},
                                           Distance{"KittenSitting", "kitten", "sitting", 3},
                                           Distance{"NothingInCommon", "abc", "xyz", 3}),
                         [](const ::testing::TestParamInfo<Distance>& info) { return info.param.name; });

} // namespace
