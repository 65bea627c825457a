#pragma once

// The pen: the colours the terminal draws its next characters in, as far as the program knows.

#include <cstdint>

#include "console/screen_cell.h"

struct Pen {
    enum class State : std::uint8_t {
        kUnknown,          // anything may be set (at the start, after a resume, a resize or a message,
                           // and after a clear on a terminal that cannot reset its attributes):
                           // it looks like no cell, and the next change starts from an attribute reset
        kTerminalDefault,  // the terminal's own colours, as an attribute reset leaves them
        kAttribute,        // the colours of `attribute`
    };

    State state;
    TextAttribute attribute;  // meaningful in kAttribute only

    static constexpr Pen Unknown() { return Pen{State::kUnknown, 0}; }
    static constexpr Pen TerminalDefault() { return Pen{State::kTerminalDefault, 0}; }
    static constexpr Pen Of(TextAttribute attribute) { return Pen{State::kAttribute, attribute}; }

    constexpr bool IsUnknown() const { return state == State::kUnknown; }
    constexpr bool IsAttribute() const { return state == State::kAttribute; }
};
