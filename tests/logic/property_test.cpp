// Any sequence of operator input keeps the invariants. RapidCheck generates sequences of steps; each
// step picks one of the events that the window would deliver at that moment, so a shrunk failure is a
// short, replayable list of events (printed by name).

#include "invariants.h"
#include "model_fixture.h"
#include "operations.h"

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace tapsola {
namespace {

enum class Kind : std::uint8_t { Button, Slot, Tick, Type };

struct Step {
    Kind kind;
    std::uint16_t pick;
    std::string text;
};

struct Event {
    enum { Click, Tick, Type, Undo } what;
    ControlRef ref;
};

std::string nameOf(ControlRef r)
{
    std::string s(controlName(r.control));
    if (isArray(r.control))
        s += "(" + std::to_string(r.index) + ")";
    return s;
}

std::vector<Event> deliverable(const WindowModel& m, Kind kind)
{
    std::vector<Event> out;
    switch (kind) {
    case Kind::Button:
        for (int k = 0; k <= static_cast<int>(Control::Tmr3); ++k) {
            const auto c = static_cast<Control>(k);
            if (c == Control::Lblnro || c == Control::Lblnimi)
                continue;
            for (int i = 0; i < arraySize(c); ++i) {
                const ControlRef r{c, static_cast<std::int16_t>(i)};
                if (Controls::holds(c) && acceptsClick(m, r))
                    out.push_back({Event::Click, r});
            }
        }
        // Ctrl+Z, offered as the window offers it: whenever something can be undone.
        if (canUndo(m))
            out.push_back({Event::Undo, {Control::Lblalusta}});
        break;
    case Kind::Slot:
        for (int i = 0; i < slotCount; ++i)
            for (ControlRef r : {Lblnro(i), Lblnimi(i)})
                if (acceptsClick(m, r))
                    out.push_back({Event::Click, r});
        break;
    case Kind::Tick:
        for (Control t : {Control::Tmr1, Control::Tmr2, Control::Tmr3})
            if (timerOn(m, t))
                out.push_back({Event::Tick, {t}});
        break;
    case Kind::Type:
        if (m.controls.visible({Control::Txtnimi}))
            out.push_back({Event::Type, {Control::Txtnimi}});
        break;
    }
    return out;
}

// Runs the steps from a fresh model; returns the events applied and the first broken rule, if any.
std::string runSteps(const std::vector<Step>& steps, std::ostringstream& log)
{
    WindowModel m = test::loadedModel();
    for (const Step& step : steps) {
        std::vector<Event> events = deliverable(m, step.kind);
        if (events.empty())
            events = deliverable(m, Kind::Tick); // Tmr1 always runs
        const Event e = events[step.pick % events.size()];

        m.controls.clearChanges();
        const WindowModel before = m;
        switch (e.what) {
        case Event::Click:
            log << "click " << nameOf(e.ref) << '\n';
            click(m, e.ref);
            break;
        case Event::Tick:
            log << "tick " << nameOf(e.ref) << '\n';
            tick(m, e.ref.control);
            break;
        case Event::Undo:
            log << "undo\n";
            undoLast(m);
            break;
        case Event::Type:
            log << "type \"" << step.text << "\"\n";
            m.controls.setTypedText(step.text);
            break;
        }

        std::string broken = test::invariantViolations(m);
        // The operator's window mirrors exactly what was recorded: a change left out would stay stale on screen, one
        // too many would repaint in vain. Typing is the exception: the widget already shows it.
        const std::vector<Change> recorded = m.controls.changes();
        std::vector<Change> differing = test::differences(before, m);
        if (e.what == Event::Type)
            std::erase(differing, Change{{Control::Txtnimi}, Property::Text});
        for (const Change& c : differing)
            if (std::find(recorded.begin(), recorded.end(), c) == recorded.end())
                broken += "unrecorded change of " + nameOf(c.ref) + "\n";
        if (recorded.size() != differing.size())
            broken += std::to_string(recorded.size()) + " changes recorded, " + std::to_string(differing.size()) +
                      " made\n";
        if (!broken.empty())
            return broken;
    }
    return {};
}

} // namespace
} // namespace tapsola

namespace rc {

template <>
struct Arbitrary<tapsola::Step> {
    static Gen<tapsola::Step> arbitrary()
    {
        using tapsola::Kind;
        // Ticks come most often, as they do in the real window; slots and buttons drive the phases.
        const auto kind = gen::weightedElement<Kind>({{3, Kind::Button}, {2, Kind::Slot}, {4, Kind::Tick},
                                                      {1, Kind::Type}});
        const auto text = gen::oneOf(
            gen::element<std::string>("", "Ville", "<b>Ville</b>", "Tom & Jerry", "Syötä nimi ja klikkaa ok",
                                      "Äänekoski Öljy", "  "),
            gen::resize(20, gen::container<std::string>(gen::inRange<char>(' ', '~'))));
        return gen::construct<tapsola::Step>(kind, gen::arbitrary<std::uint16_t>(), text);
    }
};

} // namespace rc

namespace tapsola {
namespace {

RC_GTEST_PROP(AnyInput, KeepsEveryInvariant, (const std::vector<Step>& steps))
{
    std::ostringstream log;
    const std::string broken = runSteps(steps, log);
    if (!broken.empty())
        RC_FAIL("after the events\n" + log.str() + "broken:\n" + broken);
}

} // namespace
} // namespace tapsola
