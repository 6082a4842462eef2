/*
 * Holds the key table of keys::groups() against the README's keyboard section and the text of the
 * spoken card. The table is flattened to a set of names and the README's bold words to another,
 * and the two must match in both directions. The README is read from TAPSOLA_README as the test
 * runs, so a key added or renamed in the table needs the same change there.
 */
#include "keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace tapsola {
namespace {

std::set<std::string> tableNames()
{
    // Empty entries are skipped, and the set merges a name listed twice into one, which
    // NoKeyIsListedTwice relies on.
    std::set<std::string> names;
    for (const keys::Group& g : keys::groups())
        for (const keys::Key& k : g.keys)
            for (std::string_view n : k.names)
                if (!n.empty())
                    names.emplace(n);
    return names;
}

// The README's section on the keyboard, from its heading to the next one.
std::string keyboardSection()
{
    // A file that cannot be opened gives empty text, and so an empty section, just like a missing
    // heading.
    std::ifstream file(TAPSOLA_README);
    std::stringstream whole;
    whole << file.rdbuf();
    const std::string text = whole.str();
    const std::string heading = "## Using it from the keyboard\n";
    const std::size_t start = text.find(heading);
    if (start == std::string::npos)
        return {};
    // The space after ## keeps ### subsections inside; with no later heading the section runs to
    // the end of the file.
    const std::size_t end = text.find("\n## ", start + heading.size());
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Every key in bold there: "**Ctrl+0**".
std::set<std::string> boldInSection(const std::string& section)
{
    std::set<std::string> bold;
    const std::regex pattern(R"(\*\*([^*]+)\*\*)");
    for (auto it = std::sregex_iterator(section.begin(), section.end(), pattern); it != std::sregex_iterator(); ++it)
        bold.insert((*it)[1].str());
    return bold;
}

TEST(Keys, NoKeyIsListedTwice)
{
    std::size_t count = 0;
    for (const keys::Group& g : keys::groups())
        for (const keys::Key& k : g.keys)
            for (std::string_view n : k.names)
                count += n.empty() ? 0 : 1;
    // A name in two places adds 2 to the count but 1 to the set, so the sizes differ.
    EXPECT_EQ(tableNames().size(), count);
    // Without a lower bound an empty table would pass, 0 being equal to 0.
    EXPECT_GE(count, 20U);
}

TEST(Keys, EveryKeySaysWhatItDoesInBothLanguages)
{
    for (const keys::Group& g : keys::groups()) {
        EXPECT_FALSE(g.finnish.empty());
        EXPECT_FALSE(g.english.empty());
        EXPECT_FALSE(g.keys.empty()) << g.english;
        for (const keys::Key& k : g.keys) {
            EXPECT_FALSE(k.names[0].empty());
            EXPECT_FALSE(k.shown.empty()) << k.names[0];
            EXPECT_FALSE(k.finnish.empty()) << k.names[0];
            EXPECT_FALSE(k.english.empty()) << k.names[0];
        }
    }
}

// The README names exactly the table's keys in bold, and says that F1 shows them.
TEST(Keys, TheReadmeNamesTheSameKeys)
{
    const std::string section = keyboardSection();
    ASSERT_FALSE(section.empty()) << "no keyboard section in " << TAPSOLA_README;
    std::set<std::string> bold = boldInSection(section);
    // "Alt with the underlined letter", before the keys themselves.
    bold.erase("Alt");
    const std::set<std::string> table = tableNames();
    for (const std::string& name : table)
        EXPECT_TRUE(bold.count(name) == 1) << name << " is not in the README's keyboard section";
    for (const std::string& name : bold)
        EXPECT_TRUE(table.count(name) == 1) << name << " is in the README's keyboard section but not on the card";
}

TEST(Keys, TheSpokenCardHasALinePerKey)
{
    const std::string text = keys::cardText();
    std::size_t lines = 0;
    for (const keys::Group& g : keys::groups())
        for (const keys::Key& k : g.keys) {
            ++lines;
            const std::string line = std::string(k.shown) + ": " + std::string(k.finnish) + "\n";
            EXPECT_NE(text.find(line), std::string::npos) << line;
        }
    // A group heading on a line of its own, or a line break in the closing text, would fail here.
    EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), lines);
    EXPECT_TRUE(text.ends_with(keys::cardClosing));
}

} // namespace
} // namespace tapsola
