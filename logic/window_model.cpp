/*
 * Holds the run-time properties of the controls, records which of them change, and derives the
 * phase from them. The constructor fills the states from the layout table; after that each
 * recorded setter calls record before it writes, so the old value can still be saved. changes then
 * compares old with current values, and clearChanges starts the next round of recording.
 */
#include "window_model.h"

#include "layout.h"

namespace tapsola {

Controls::Controls()
{
    for (const layout::ControlDesign& d : layout::controlDesigns()) {
        if (!holds(d.ref.control))
            continue;
        State& s = at(d.ref);
        s.visible = d.visible;
        // A timer's Enabled is whether it runs.
        s.enabled = d.kind == layout::ControlKind::Timer ? d.onAtStart : d.enabled;
        s.left = static_cast<std::int16_t>(d.left);
        s.top = static_cast<std::int16_t>(d.top);
        s.text = d.caption;
        // The back colour keeps ButtonFace: the model's colours are those of the slot labels at run time, and
        // the design paints every slot label in the button face.
    }

    // A restart records up to four properties of every slot label; reserving keeps the ticks allocation-free.
    changes_.reserve(static_cast<std::size_t>(heldCount) * 4);
}

void Controls::record(ControlRef r, Property p)
{
    const auto bit = static_cast<std::uint8_t>(1u << static_cast<unsigned>(p));
    const int slot = slotOf(r);
    std::uint8_t& seen = recorded_[slot];
    // A later change keeps the first saved value, so yellow to grey to yellow compares equal and
    // is not reported.
    if (seen & bit)
        return;
    // No property of this control has changed yet, so one copy holds the old values for later
    // records of its other plain properties as well.
    if (seen == 0)
        static_cast<Plain&>(before_[slot]) = states_[slot];
    // Text is saved only when it is about to change, which spares colour and position changes a
    // string copy.
    if (p == Property::Caption || p == Property::Text)
        before_[slot].text = states_[slot].text;
    seen |= bit;
    changes_.push_back({r, p});
}

void Controls::assignText(ControlRef r, Property p, std::string_view value)
{
    // Setting an equal text leaves no record, so the views have nothing to update.
    if (at(r).text == value)
        return;
    record(r, p);
    at(r).text = value;
}

bool Controls::differs(const State& a, const State& b, Property p)
{
    switch (p) {
    case Property::Visible: return a.visible != b.visible;
    case Property::Enabled: return a.enabled != b.enabled;
    case Property::BackColor: return a.backColor != b.backColor;
    case Property::Caption:
    case Property::Text: return a.text != b.text;
    case Property::Left: return a.left != b.left;
    case Property::Top: return a.top != b.top;
    }
    return true;
}

std::vector<Change> Controls::changes() const
{
    std::vector<Change> net;
    forEachChange([&net](const Change& c) { net.push_back(c); });
    return net;
}

void Controls::clearChanges()
{
    // Resets only the controls that were recorded, so the cost follows the number of changes.
    // before_ may keep old values, as they are not read without a new record.
    for (const Change& c : changes_)
        recorded_[slotOf(c.ref)] = 0;
    changes_.clear();
}

// Tests run from the most telling sign to the least, and the first match wins.
Phase phaseOf(const WindowModel& m)
{
    const Controls& c = m.controls;
    if (c.visible({Control::Cmdcont}))
        return Phase::Setup;
    if (c.enabled({Control::Tmr2}))
        return Phase::Spinning;
    if (c.visible({Control::Lblsyota}))
        return Phase::AskNew;
    if (c.visible({Control::Lblpoista}))
        return Phase::AskRemove;
    // Covers both the wait for Tmr3 and the open name box, since the box appears only when Tmr3
    // ticks.
    if (c.enabled({Control::Tmr3}) || c.visible({Control::Txtnimi}))
        return Phase::Placing;
    if (c.visible({Control::Cmdstart}))
        return Phase::Ready;
    // What remains is a board with no prompt, spin or entry and Cmdstart hidden, as
    // showStartIfSlotFree leaves it when every slot in play is taken.
    return Phase::Full;
}

// The views point at string literals, so they stay valid for the whole run.
std::string_view phaseName(Phase p)
{
    switch (p) {
    case Phase::Setup: return "Setup";
    case Phase::Ready: return "Ready";
    case Phase::Full: return "Full";
    case Phase::Spinning: return "Spinning";
    case Phase::Placing: return "Placing";
    case Phase::AskNew: return "AskNew";
    case Phase::AskRemove: return "AskRemove";
    }
    // Reached only for a value outside the enumerators, which gets an empty name.
    return {};
}

} // namespace tapsola
