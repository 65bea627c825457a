#pragma once

// What the presenter needs to know of the terminal: read once from its terminfo description
// (console/terminal/), or a fixed set where none exists (console/windows/). Strings are never
// null: a capability the terminal lacks is an empty string.

// Fills in a capability's parameters (terminfo's %-codes); the text lives until the next call.
using CapabilityFormatter = const char* (*)(const char* capability, int first, int second);
// The formatter of fixed strings that use only %i, %p1, %p2, %d and %%: no description needed.
const char* FormatFixedCapability(const char* capability, int first, int second);

struct TerminalCaps {
    const char* clear_screen;            // clear
    const char* cursor_address;          // cup, parameterised (row, column from 0)
    const char* cursor_home;             // home
    const char* column_address;          // hpa, parameterised
    const char* row_address;             // vpa, parameterised
    const char* parm_right_cursor;       // cuf, parameterised
    const char* parm_left_cursor;        // cub, parameterised
    const char* cursor_right;            // cuf1
    const char* cursor_left;             // cub1
    const char* cursor_down;             // cud1
    const char* carriage_return;         // cr
    const char* erase_chars;             // ech, parameterised
    const char* clr_eol;                 // el
    const char* exit_attribute_mode;     // sgr0
    const char* enter_bold_mode;         // bold
    const char* enter_blink_mode;        // blink
    const char* set_a_foreground;        // setaf, parameterised
    const char* set_a_background;        // setab, parameterised
    const char* cursor_normal;           // cnorm
    const char* bell;                    // bel
    const char* keypad_xmit;             // smkx: keys send the strings the description lists
    const char* keypad_local;            // rmkx
    bool keypad_forms_are_editing_keys;  // smkx keeps the keypad's application mode: see KeyDecoder
    int colors;                          // colors, 0 when absent
    bool back_color_erase;               // bce
    bool auto_right_margin;              // am
    bool eat_newline_glitch;             // xenl
    bool xterm_like;                     // $TERM names an xterm-compatible terminal
    bool control_sequences;              // reads ECMA-48 control sequences (5.4): its cup starts with CSI
    bool utf8;                           // the locale's character set is UTF-8
    int lines;                           // the terminal's current size
    int columns;

    // Given defaults, so that a device that fills in the fields above itself lacks these.
    CapabilityFormatter format = FormatFixedCapability;  // terminfo's own for a description read
    const char* orig_pair = "";                          // op: the terminal's default colours
    const char* cursor_colour_set = "";                  // a visible cursor colour, formatted; "" where not taken
    const char* cursor_colour_reset = "";                // the terminal's own cursor colour back
    // The console's current colours show as the terminal's default colours: a Unix terminal's
    // colours at the start are those, whatever they are. Elsewhere they show as their attribute.
    bool current_colours_default = false;
};

// `capability` with its parameters filled in by the record's formatter, or "" when the terminal
// lacks it. The text lives until the next call.
inline const char* FormatCapability(const TerminalCaps& caps, const char* capability, int first, int second = 0) {
    return capability[0] == '\0' ? "" : caps.format(capability, first, second);
}
