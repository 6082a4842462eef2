/*
 * Brings a WindowModel into a given state through the event handlers, so tests start from states
 * an operator can reach. loadedModel sets up and loads, openBoardModel adds the count and the
 * names on top, and giveByHand goes through the whole naming sequence. differences compares two
 * models control by control, and the stream operators make its entries readable in test messages.
 */
#include "model_fixture.h"

#include <stdexcept>

namespace tapsola::test {

WindowModel loadedModel(std::vector<float> script)
{
    WindowModel m;
    m.random = RandomSource::scripted(std::move(script));
    onFrmtapsolaLoad(m);
    m.controls.clearChanges();
    return m;
}

// At most one of the loops runs. Each relies on its click moving playerCount, so players must be a
// count the buttons can reach, or the loop does not end.
void chooseCount(WindowModel& m, int players)
{
    while (m.playerCount < players)
        onCmdmoreClick(m);
    while (m.playerCount > players)
        onCmdlessClick(m);
}

WindowModel openBoardModel(int players, std::initializer_list<int> taken, std::vector<float> script)
{
    WindowModel m = loadedModel(std::move(script));
    chooseCount(m, players);
    onCmdcontClick(m);
    for (int i : taken)
        giveByHand(m, i, "Pelaaja " + std::to_string(i + 1));
    m.controls.clearChanges();
    return m;
}

void giveByHand(WindowModel& m, int i, const std::string& name)
{
    // A click on a taken slot asks for removal, while the Cmdyes step below answers the other
    // prompt.
    if (m.reserved[i] != 0)
        throw std::logic_error("giveByHand on a taken slot");
    onLblnroClick(m, static_cast<std::int16_t>(i));
    onCmdyesClick(m);
    // The name box appears only with this tick, so it has to come before commitName.
    onTmr3Tick(m);
    commitName(m, name);
}

void commitName(WindowModel& m, const std::string& name)
{
    m.controls.setTypedText(name);
    onCmdokClick(m);
}

std::vector<Change> differences(const WindowModel& before, const WindowModel& after)
{
    std::vector<Change> out;
    const Controls& a = before.controls;
    const Controls& b = after.controls;
    // Tmr3 has to stay the last enumerator, or controls after it are not compared.
    for (int k = 0; k <= static_cast<int>(Control::Tmr3); ++k) {
        const auto control = static_cast<Control>(k);
        if (!Controls::holds(control))
            continue;
        for (int i = 0; i < arraySize(control); ++i) {
            const ControlRef r{control, static_cast<std::int16_t>(i)};
            if (a.visible(r) != b.visible(r))
                out.push_back({r, Property::Visible});
            if (a.enabled(r) != b.enabled(r))
                out.push_back({r, Property::Enabled});
            if (a.backColor(r) != b.backColor(r))
                out.push_back({r, Property::BackColor});
            if (a.caption(r) != b.caption(r))
                out.push_back({r, control == Control::Txtnimi ? Property::Text : Property::Caption});
            if (a.left(r) != b.left(r))
                out.push_back({r, Property::Left});
            if (a.top(r) != b.top(r))
                out.push_back({r, Property::Top});
        }
    }
    return out;
}

} // namespace tapsola::test

namespace tapsola {

std::ostream& operator<<(std::ostream& out, const ControlRef& r)
{
    out << controlName(r.control);
    if (isArray(r.control))
        out << '(' << r.index << ')';
    return out;
}

std::ostream& operator<<(std::ostream& out, const Change& c)
{
    // Indexed by the value of Property, so the names must keep the order of its enumerators.
    static constexpr const char* names[] = {"Visible", "Enabled", "BackColor", "Caption", "Left", "Top", "Text"};
    return out << c.ref << '.' << names[static_cast<int>(c.property)];
}

} // namespace tapsola
