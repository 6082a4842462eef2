#pragma once

#include <cstdint>
#include <string_view>

namespace tapsola {

// Every control of the window, by name. Arrays (Lblnro, Lblnimi, Cmdmaara, Line1) are one name plus an index.
enum class Control : std::uint8_t {
    Lblnro,
    Lblnimi,
    Lblots,
    Lblver,
    Lblsyota,
    Lblpoista,
    Lblpelaajat1,
    Lblpelaajat2,
    Lblalusta,
    Cmdstart,
    Cmdstop,
    Cmdyes,
    Cmdno,
    Cmdyes2,
    Cmdno2,
    Cmdok,
    Cmdless,
    Cmdmaara,
    Cmdmore,
    Cmdcont,
    Txtnimi,
    Line1,
    Tmr1,
    Tmr2,
    Tmr3,
};

inline constexpr int slotCount = 100;
inline constexpr int presetCount = 4;
inline constexpr int lineCount = 39;

// Number of members: 1 for a single control.
constexpr int arraySize(Control c)
{
    switch (c) {
    case Control::Lblnro:
    case Control::Lblnimi: return slotCount;
    case Control::Cmdmaara: return presetCount;
    case Control::Line1: return lineCount;
    default: return 1;
    }
}

constexpr bool isArray(Control c) { return arraySize(c) > 1; }

constexpr std::string_view controlName(Control c)
{
    switch (c) {
    case Control::Lblnro: return "Lblnro";
    case Control::Lblnimi: return "Lblnimi";
    case Control::Lblots: return "Lblots";
    case Control::Lblver: return "Lblver";
    case Control::Lblsyota: return "Lblsyota";
    case Control::Lblpoista: return "Lblpoista";
    case Control::Lblpelaajat1: return "Lblpelaajat1";
    case Control::Lblpelaajat2: return "Lblpelaajat2";
    case Control::Lblalusta: return "Lblalusta";
    case Control::Cmdstart: return "Cmdstart";
    case Control::Cmdstop: return "Cmdstop";
    case Control::Cmdyes: return "Cmdyes";
    case Control::Cmdno: return "Cmdno";
    case Control::Cmdyes2: return "Cmdyes2";
    case Control::Cmdno2: return "Cmdno2";
    case Control::Cmdok: return "Cmdok";
    case Control::Cmdless: return "Cmdless";
    case Control::Cmdmaara: return "Cmdmaara";
    case Control::Cmdmore: return "Cmdmore";
    case Control::Cmdcont: return "Cmdcont";
    case Control::Txtnimi: return "Txtnimi";
    case Control::Line1: return "Line1";
    case Control::Tmr1: return "Tmr1";
    case Control::Tmr2: return "Tmr2";
    case Control::Tmr3: return "Tmr3";
    }
    return {};
}

// One control: a name and, for an array member, its index (0 for a single control).
struct ControlRef {
    Control control;
    std::int16_t index = 0;

    bool operator==(const ControlRef&) const = default;
};

// The run-time properties that operations change.
enum class Property : std::uint8_t { Visible, Enabled, BackColor, Caption, Left, Top, Text };

// Back colours of the slot labels at run time; the operator's window maps ButtonFace to the system colour.
enum class Colour : std::uint8_t { ButtonFace, Yellow, Red };

} // namespace tapsola
