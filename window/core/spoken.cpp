/*
 * Turns the state of the window model into the Finnish phrases that are spoken. One set of
 * functions describes the model as it stands: a slot, the name box, an open prompt. news() and
 * undoneNews() choose a phrase by the control clicked or undone, and need the model as it is after
 * that operation has run. Nothing is stored or changed here.
 */
#include "spoken.h"

#include "layout.h"
#include "operations.h"

namespace tapsola::spoken {

namespace {

std::string number(int i) { return std::to_string(i + 1); }

std::string question(int i, Control prompt)
{
    // The wording is the prompt's design caption; the model supplies only the number.
    return number(i) + ": " + layout::controlDesign({prompt}).caption;
}

// A number that holds a name, as told when the name is given.
std::string committed(const WindowModel& m, int i)
{
    // A bare number would not tell that it is taken, so a slot without a name gives "13 varattu",
    // one with a name "13, Anna".
    return m.controls.caption(Lblnimi(i)).empty() ? number(i) + " varattu" : slotName(m, i);
}

} // namespace

SlotState slotState(const WindowModel& m, int i)
{
    // targetSlot still holds the number after a commit, where news() reads it, so it counts as
    // drawn only while Tmr3 runs or the name box is visible. During that time Drawn takes
    // precedence over the reserved mark.
    const bool placing = timerOn(m, Control::Tmr3) || m.controls.visible({Control::Txtnimi});
    if (placing && i == m.targetSlot)
        return SlotState::Drawn;
    return m.reserved[static_cast<std::size_t>(i)] != 0 ? SlotState::Taken : SlotState::Free;
}

std::string_view stateWord(SlotState s)
{
    switch (s) {
    case SlotState::Free: return "vapaa";
    case SlotState::Drawn: return "arvottu";
    case SlotState::Taken: return "varattu";
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::string slotName(const WindowModel& m, int i)
{
    const std::string& name = m.controls.caption(Lblnimi(i));
    return name.empty() ? number(i) : number(i) + ", " + name;
}

std::string nameBoxName(const WindowModel& m) { return "Nimi numerolle " + number(m.targetSlot); }

std::string promptQuestion(const WindowModel& m)
{
    for (Control prompt : {Control::Lblsyota, Control::Lblpoista})
        if (m.controls.visible({prompt}))
            return question(m.clickedSlot, prompt);
    // news() relies on this for a click on a slot that opened no prompt: it then tells nothing.
    return {};
}

std::string news(ControlRef clicked, const WindowModel& after)
{
    // The draw's answers take their number from targetSlot, those about a clicked slot from
    // clickedSlot.
    switch (clicked.control) {
    case Control::Cmdstop:
        // A stop before the first tick of the spin is ignored and draws nothing.
        return timerOn(after, Control::Tmr3) ? number(after.targetSlot) + " arvottu" : std::string();
    case Control::Lblnro:
    case Control::Lblnimi: return promptQuestion(after);
    case Control::Cmdok: return committed(after, after.targetSlot);
    case Control::Cmdyes2: return number(after.clickedSlot) + " vapautettu";
    case Control::Lblalusta: return "Arvonta aloitettu alusta";
    default: return {};
    }
}

std::string undoneNews(Control undone, const WindowModel& after)
{
    switch (undone) {
    case Control::Lblalusta: return "Arvonta palautettu";
    // No slot click since the removal: clickedSlot is still the number removed.
    case Control::Cmdyes2: return committed(after, after.clickedSlot);
    default: return {};
    }
}

} // namespace tapsola::spoken
