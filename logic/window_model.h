#pragma once

#include "controls.h"
#include "random_source.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tapsola {

// One property of one control that an operation changed.
struct Change {
    ControlRef ref;
    Property property;

    bool operator==(const Change&) const = default;
};

// Place of a control's first member in the model's storage; -1 for the static controls that the model
// does not hold (Lblots, Lblver, the lines).
constexpr int heldOffset(Control c)
{
    int next = 0;
    for (int k = 0; k <= static_cast<int>(Control::Tmr3); ++k) {
        const auto each = static_cast<Control>(k);
        const bool held = each != Control::Lblots && each != Control::Lblver && each != Control::Line1;
        if (each == c)
            return held ? next : -1;
        if (held)
            next += arraySize(each);
    }
    return -1;
}

// The run-time properties of the controls that operations change. Lblots, Lblver and the lines are
// static layout and not held. The setters record which (control, property) changed, so that the views
// touches only the widgets whose properties differ after an operation.
class Controls {
public:
    // The design state of the window, before the load operation: every held property as the layout table
    // gives it.
    Controls();

    static constexpr bool holds(Control c) { return heldOffset(c) >= 0; }

    bool visible(ControlRef r) const { return at(r).visible; }
    // Slot labels and timers (a timer's Enabled is whether it runs).
    bool enabled(ControlRef r) const { return at(r).enabled; }
    Colour backColor(ControlRef r) const { return at(r).backColor; }
    // A label's or button's Caption, as designed until an operation sets it (Lblnimi(i), Lblpelaajat2).
    const std::string& caption(ControlRef r) const { return at(r).text; }
    // In twips, as designed until an operation moves the control (Txtnimi, Cmdok).
    std::int16_t left(ControlRef r) const { return at(r).left; }
    std::int16_t top(ControlRef r) const { return at(r).top; }
    const std::string& txtnimiText() const { return at({Control::Txtnimi}).text; }

    void setVisible(ControlRef r, bool v) { assign(r, Property::Visible, &State::visible, v); }
    void setEnabled(ControlRef r, bool v) { assign(r, Property::Enabled, &State::enabled, v); }
    void setBackColor(ControlRef r, Colour v) { assign(r, Property::BackColor, &State::backColor, v); }
    void setCaption(ControlRef r, std::string_view v) { assignText(r, Property::Caption, v); }
    void setLeft(ControlRef r, std::int16_t v) { assign(r, Property::Left, &State::left, v); }
    void setTop(ControlRef r, std::int16_t v) { assign(r, Property::Top, &State::top, v); }
    void setTxtnimiText(std::string_view v) { assignText({Control::Txtnimi}, Property::Text, v); }

    // The operator's edit of Txtnimi. The widget already shows it, so it is not recorded as a change.
    void setTypedText(std::string_view v) { at({Control::Txtnimi}).text = v; }

    // What differs from the state at the last clearChanges(), each (control, property) once, in order of
    // first change. A property set and set back in between (a slot lit again) is not listed.
    std::vector<Change> changes() const;
    // The same, without building a list: f(const Change&) for each.
    template <typename F>
    void forEachChange(F&& f) const
    {
        for (const Change& c : changes_) {
            const int slot = slotOf(c.ref);
            if (differs(before_[slot], states_[slot], c.property))
                f(c);
        }
    }
    void clearChanges();
    // Whether any property was set to another value since the last clearChanges(), even if set back since:
    // false costs the caller nothing to walk.
    bool anyRecorded() const { return !changes_.empty(); }

    // Compares the properties only, not the record of changes.
    bool operator==(const Controls& other) const { return states_ == other.states_; }

private:
    // The properties that copy without allocating, apart from the text, so that recording a colour or a
    // place never copies a name.
    struct Plain {
        bool visible = false;
        bool enabled = true;
        Colour backColor = Colour::ButtonFace;
        std::int16_t left = 0;
        std::int16_t top = 0;

        bool operator==(const Plain&) const = default;
    };
    struct State : Plain {
        std::string text; // Caption of a label or button, Text of Txtnimi

        bool operator==(const State&) const = default;
    };


    // r must be a held control with index within its array.
    static constexpr int heldCount = heldOffset(Control::Tmr3) + 1;

    // A table, so that the setters on the tick paths do not walk the control list.
    static constexpr auto heldOffsets = [] {
        std::array<int, static_cast<std::size_t>(Control::Tmr3) + 1> offsets{};
        for (std::size_t k = 0; k < offsets.size(); ++k)
            offsets[k] = heldOffset(static_cast<Control>(k));
        return offsets;
    }();
    static int slotOf(ControlRef r) { return heldOffsets[static_cast<std::size_t>(r.control)] + r.index; }
    State& at(ControlRef r) { return states_[slotOf(r)]; }
    const State& at(ControlRef r) const { return states_[slotOf(r)]; }

    // Called before the property changes: the first record of a control keeps its state as it was.
    void record(ControlRef r, Property p);
    static bool differs(const State& a, const State& b, Property p);

    template <typename T>
    void assign(ControlRef r, Property p, T Plain::*field, T value)
    {
        if (at(r).*field == value)
            return;
        record(r, p);
        at(r).*field = value;
    }
    void assignText(ControlRef r, Property p, std::string_view value);

    std::array<State, heldCount> states_;
    std::vector<Change> changes_;
    std::array<std::uint8_t, heldCount> recorded_{}; // one bit per Property
    std::array<State, heldCount> before_;            // valid where recorded_ has the property's bit
};

// The board as it stood before the last restart or the last confirmed removal: what one step of undo brings
// back. Names and flags only; colours, enabled and shown slots follow from them at rest.
struct SavedBoard {
    Control undoes = Control::Lblalusta; // the click it takes back: Lblalusta or Cmdyes2
    std::int16_t playerCount = 0;
    std::int16_t reservedCount = 0;
    std::array<std::int16_t, slotCount + 1> reserved{};
    std::array<std::string, slotCount> names;

    bool operator==(const SavedBoard&) const = default;
};

// The whole run-time state of the window.
struct WindowModel {
    Controls controls;

    std::int16_t playerCount = 0;
    std::int16_t reservedCount = 0;
    std::array<std::int16_t, slotCount + 1> reserved{}; // index 100 is never used
    std::int16_t targetSlot = 0;
    std::int16_t clickedSlot = 0;
    std::int16_t litSlot = 0;
    std::int16_t hasLit = 0;
    std::int16_t boxRow = 0;
    std::int16_t boxTop = 0;

    // Empty when nothing can be undone.
    std::optional<SavedBoard> undoable;

    RandomSource random;

    bool operator==(const WindowModel&) const = default;
};

// Shorthands for array members.
constexpr ControlRef Lblnro(int i) { return {Control::Lblnro, static_cast<std::int16_t>(i)}; }
constexpr ControlRef Lblnimi(int i) { return {Control::Lblnimi, static_cast<std::int16_t>(i)}; }
constexpr ControlRef Cmdmaara(int k) { return {Control::Cmdmaara, static_cast<std::int16_t>(k)}; }

enum class Phase : std::uint8_t { Setup, Ready, Full, Spinning, Placing, AskNew, AskRemove };

// The phase is not stored: it is what the visible controls and the running timers show.
Phase phaseOf(const WindowModel& m);

std::string_view phaseName(Phase p);

} // namespace tapsola
