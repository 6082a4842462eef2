/*
 * Checks a whole WindowModel against the rules of its phase and returns one line per broken rule,
 * or an empty string when all hold. The phase comes from phaseOf(); shownIn() turns it into the
 * controls that should be visible, which are compared with the full list of phaseControls().
 * Timers, reserved flags and their count, the slot labels and the position of the name box follow.
 * Checking goes on after a failure, so one call can report several, except when playerCount is out
 * of range.
 */
#include "invariants.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <vector>

namespace tapsola::test {

namespace {

// Gives a control a readable name for the messages; members of a control array get their index,
// the others do not.
struct Named {
    ControlRef ref;
    std::string name() const
    {
        std::string s(controlName(ref.control));
        if (isArray(ref.control))
            s += "(" + std::to_string(ref.index) + ")";
        return s;
    }
};

// Every held control outside the board, which the phase table decides.
std::vector<ControlRef> phaseControls()
{
    std::vector<ControlRef> all;
    for (Control c : {Control::Lblsyota, Control::Lblpoista, Control::Lblpelaajat1, Control::Lblpelaajat2,
                      Control::Lblalusta, Control::Cmdstart, Control::Cmdstop, Control::Cmdyes, Control::Cmdno,
                      Control::Cmdyes2, Control::Cmdno2, Control::Cmdok, Control::Cmdless, Control::Cmdmore,
                      Control::Cmdcont, Control::Txtnimi})
        all.push_back({c});
    for (int k = 0; k < presetCount; ++k)
        all.push_back(Cmdmaara(k));
    return all;
}

// nameBoxShown is read from the model, so Placing accepts both of its halves here; the Tmr3 check
// later decides whether the half fits. A new Phase needs a case of its own, or the empty list at
// the end makes each shown control a violation.
std::vector<ControlRef> shownIn(Phase p, bool nameBoxShown)
{
    using C = Control;
    switch (p) {
    case Phase::Setup:
        return {{C::Lblpelaajat1}, {C::Lblpelaajat2}, {C::Cmdless}, {C::Cmdmore}, Cmdmaara(0), Cmdmaara(1),
                Cmdmaara(2), Cmdmaara(3), {C::Cmdcont}};
    case Phase::Ready: return {{C::Lblalusta}, {C::Cmdstart}};
    case Phase::Full: return {{C::Lblalusta}};
    case Phase::Spinning: return {{C::Lblalusta}, {C::Cmdstop}};
    case Phase::Placing:
        if (nameBoxShown)
            return {{C::Lblalusta}, {C::Txtnimi}, {C::Cmdok}};
        return {{C::Lblalusta}};
    case Phase::AskNew: return {{C::Lblalusta}, {C::Lblsyota}, {C::Cmdyes}, {C::Cmdno}};
    case Phase::AskRemove: return {{C::Lblalusta}, {C::Lblpoista}, {C::Cmdyes2}, {C::Cmdno2}};
    }
    return {};
}

const char* colourName(Colour c)
{
    switch (c) {
    case Colour::ButtonFace: return "button face";
    case Colour::Yellow: return "yellow";
    case Colour::Red: return "red";
    }
    return "?";
}

} // namespace

std::string invariantViolations(const WindowModel& m)
{
    std::ostringstream out;
    const Controls& c = m.controls;
    const Phase phase = phaseOf(m);
    const auto fail = [&](const std::string& what) { out << phaseName(phase) << ": " << what << '\n'; };

    if (m.playerCount < 2 || m.playerCount > slotCount) {
        fail("playerCount " + std::to_string(m.playerCount) + " outside 2..100");
        return out.str(); // everything below indexes by it
    }
    // The caption holds a space before the number, so 25 players read " 25".
    if (c.caption({Control::Lblpelaajat2}) != " " + std::to_string(m.playerCount))
        fail("count text '" + c.caption({Control::Lblpelaajat2}) + "' does not show playerCount");

    // Exactly this phase's controls are shown.
    const bool nameBoxShown = c.visible({Control::Txtnimi});
    const auto expected = shownIn(phase, nameBoxShown);
    for (ControlRef r : phaseControls()) {
        const bool shouldShow = std::find(expected.begin(), expected.end(), r) != expected.end();
        if (c.visible(r) != shouldShow)
            fail(Named{r}.name() + (shouldShow ? " hidden" : " shown"));
    }
    if (c.visible({Control::Cmdok}) != nameBoxShown)
        fail("Txtnimi and Cmdok not shown together");

    // Timers.
    if (!c.enabled({Control::Tmr1}))
        fail("Tmr1 off");
    // Compared in both directions: the timer being off while spinning is reported as well as its
    // running in another phase.
    if (c.enabled({Control::Tmr2}) != (phase == Phase::Spinning))
        fail("Tmr2 does not run exactly while spinning");
    const bool tmr3 = c.enabled({Control::Tmr3});
    // While placing, exactly one of the two holds: either Tmr3 is still pending or the name box is
    // already shown. In other phases Tmr3 must be off.
    if (phase == Phase::Placing ? tmr3 == nameBoxShown : tmr3)
        fail("Tmr3 on outside a pending placement");

    // Flags and their count.
    int flagged = 0;
    // Runs one past the last slot on purpose, as reserved has an entry more than there are slots.
    // Index 100 is never below playerCount, so a flag there is always reported.
    for (int i = 0; i <= slotCount; ++i) {
        if (m.reserved[i] != 0 && m.reserved[i] != 1)
            fail("reserved(" + std::to_string(i) + ") is neither 0 nor 1");
        if (m.reserved[i] != 0 && i >= m.playerCount)
            fail("slot " + std::to_string(i) + " beyond playerCount holds a flag");
        if (i < m.playerCount && m.reserved[i] == 1)
            ++flagged;
    }
    // The count is stored apart from the flags, so a handler that changes one without the other is
    // caught here.
    if (m.reservedCount != flagged)
        fail("reservedCount " + std::to_string(m.reservedCount) + " but " + std::to_string(flagged) + " flags");
    if (phase == Phase::Setup && m.reservedCount != 0)
        fail("a slot is taken in Setup");
    if (phase == Phase::Full && m.reservedCount != m.playerCount)
        fail("Full with a free slot");
    if (c.visible({Control::Cmdstart}) && m.reservedCount >= m.playerCount)
        fail("Cmdstart shown with no free slot");
    if (c.enabled({Control::Tmr2}) && m.reservedCount >= m.playerCount)
        fail("spinning with no free slot: the next spin tick would never end");

    // Which slot may be yellow, and how.
    int yellowSlot = -1;
    bool yellowName = false;
    switch (phase) {
    case Phase::Spinning:
        // Between Start and the first tick hasLit is not 1 and no slot may be yellow yet.
        if (m.hasLit == 1) {
            yellowSlot = m.litSlot;
            yellowName = true;
            if (m.litSlot != m.targetSlot)
                fail("the lit slot is not targetSlot");
        }
        break;
    case Phase::Placing:
        yellowSlot = m.targetSlot;
        // Taken from the model itself, so while placing the name label may be yellow or plain; red
        // would still be reported.
        yellowName = c.backColor(Lblnimi(m.targetSlot)) == Colour::Yellow; // a spin lights both labels
        break;
    case Phase::AskNew:
    case Phase::AskRemove: yellowSlot = m.clickedSlot; break;
    default: break;
    }
    if ((phase == Phase::Placing || phase == Phase::AskNew) && m.reserved[yellowSlot] != 0)
        fail("the slot served is taken");
    if (phase == Phase::AskRemove && m.reserved[yellowSlot] != 1)
        fail("removal asked for a free slot");
    if (yellowSlot >= m.playerCount)
        fail("slot " + std::to_string(yellowSlot) + " lit beyond playerCount");

    const bool inSetup = phase == Phase::Setup;
    const bool boardOpen = phase == Phase::Ready || phase == Phase::Full;
    for (int i = 0; i < slotCount; ++i) {
        const auto slot = [&](const std::string& what) { fail("slot " + std::to_string(i) + ": " + what); };
        // In Setup the labels of all slots are visible whatever the count; afterwards only those
        // below playerCount.
        const bool inPlay = inSetup || i < m.playerCount;
        for (ControlRef r : {Lblnro(i), Lblnimi(i)}) {
            if (c.visible(r) != inPlay)
                slot(Named{r}.name() + (inPlay ? " hidden" : " shown"));
            // Slots can be clicked only in Ready and Full. During a draw, a placement or a
            // question the board is frozen.
            const bool shouldEnable = boardOpen && i < m.playerCount;
            if (c.enabled(r) != shouldEnable)
                slot(Named{r}.name() + (shouldEnable ? " disabled" : " enabled"));
        }
        Colour nro = Colour::ButtonFace;
        Colour nimi = Colour::ButtonFace;
        if (m.reserved[i] == 1)
            nro = nimi = Colour::Red;
        // Yellow goes over red. While removal is asked, the taken slot therefore has a yellow
        // number label and a name label that is still red.
        if (i == yellowSlot) {
            nro = Colour::Yellow;
            if (yellowName)
                nimi = Colour::Yellow;
        }
        if (c.backColor(Lblnro(i)) != nro)
            slot(std::string("number label ") + colourName(c.backColor(Lblnro(i))) + ", expected " + colourName(nro));
        if (c.backColor(Lblnimi(i)) != nimi)
            slot(std::string("name label ") + colourName(c.backColor(Lblnimi(i))) + ", expected " + colourName(nimi));
        // Only this direction is checked, because a taken slot may have an empty name.
        if (m.reserved[i] == 0 && !c.caption(Lblnimi(i)).empty())
            slot("free but shows the name '" + c.caption(Lblnimi(i)) + "'");
    }

    // The name box stands over the name label of targetSlot, Cmdok in the spare cell beside it.
    if (nameBoxShown) {
        static constexpr int okLeft[4] = {3840, 8060, 12240, 16440};
        const int column = m.targetSlot / 25;
        // Slot 37 is column 1, row 12, so the box belongs at left 600 + 4200 = 4800 and top 720 +
        // 2880 = 3600.
        const int top = 720 + 240 * (m.targetSlot % 25);
        if (c.left({Control::Txtnimi}) != 600 + 4200 * column || c.top({Control::Txtnimi}) != top ||
            c.left({Control::Cmdok}) != okLeft[column] || c.top({Control::Cmdok}) != top)
            fail("name box not beside slot " + std::to_string(m.targetSlot));
    }
    for (std::int16_t v : {m.targetSlot, m.clickedSlot, m.litSlot})
        if (v < 0 || v >= slotCount)
            fail("a slot variable outside 0..99");
    return out.str();
}

} // namespace tapsola::test
