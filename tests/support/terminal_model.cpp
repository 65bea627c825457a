/*
 * Plays a program's terminal output onto a grid of cells, so that a test can look at the screen it
 * would leave. FeedTerminal splits the bytes into control characters, escape sequences and UTF-8
 * text; sequences go through ReadControlSequence to ControlSequence, text to Print, and both
 * change the one TerminalModel. Whatever is not understood is gathered in its unreadable list
 * instead of stopping the run. Positions count from 0 in here, but from 1 in the sequences and in
 * TerminalCellAt.
 */
#include "tests/support/terminal_model.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr char kEscape = '\x1b';

// Colour -1 is the terminal's default, which parameters 39 and 49 also bring back.
TerminalCell DefaultPen() { return TerminalCell{U' ', -1, -1, false, false}; }

// With back_colour_erase a blank takes the pen's background; otherwise it is wholly default. Bold,
// blink and foreground never carry over.
TerminalCell ErasedCell(const TerminalModel& terminal) {
    TerminalCell cell = DefaultPen();
    if (terminal.back_colour_erase) cell.background = terminal.pen.background;
    return cell;
}

TerminalCell& CellAt(TerminalModel& terminal, int column, int row) {
    return terminal.cells[static_cast<std::size_t>(row * terminal.columns + column)];
}

// Both ends are included and cut to the line, so callers may pass a range that runs past the edge.
void EraseCells(TerminalModel& terminal, int row, int from_column, int to_column) {
    for (int column = std::max(0, from_column); column <= std::min(terminal.columns - 1, to_column); ++column) {
        CellAt(terminal, column, row) = ErasedCell(terminal);
    }
}

// Above the bottom line only the cursor moves. On it the top line is dropped and a blank one
// added, so the grid keeps its size and the cursor its row; the column never changes here.
void LineFeed(TerminalModel& terminal) {
    if (terminal.cursor_row < terminal.lines - 1) {
        ++terminal.cursor_row;
        return;
    }
    ++terminal.scrolls;
    terminal.cells.erase(terminal.cells.begin(), terminal.cells.begin() + terminal.columns);
    terminal.cells.resize(terminal.cells.size() + static_cast<std::size_t>(terminal.columns), ErasedCell(terminal));
}

// Stops at the edges without scrolling. Any move also drops a pending wrap, so the next character
// lands where the cursor was put.
void MoveTo(TerminalModel& terminal, int column, int row) {
    terminal.cursor_column = std::clamp(column, 0, terminal.columns - 1);
    terminal.cursor_row = std::clamp(row, 0, terminal.lines - 1);
    terminal.wrap_pending = false;
}

// After the last column there are three outcomes. Without auto_margin the cursor stays, and the
// next character overwrites the cell. With it the line wraps at once, or, with newline_glitch,
// only when another character comes, so filling the bottom right cell doesn't scroll by itself.
void Print(TerminalModel& terminal, char32_t character) {
    if (terminal.wrap_pending) {
        terminal.cursor_column = 0;
        LineFeed(terminal);
        terminal.wrap_pending = false;
    }
    TerminalCell cell = terminal.pen;
    cell.character = character;
    CellAt(terminal, terminal.cursor_column, terminal.cursor_row) = cell;
    if (terminal.cursor_column < terminal.columns - 1) {
        ++terminal.cursor_column;
    } else if (terminal.auto_margin && terminal.newline_glitch) {
        terminal.wrap_pending = true;
    } else if (terminal.auto_margin) {
        terminal.cursor_column = 0;
        LineFeed(terminal);
    }
}

// Applies the parameters from left to right and stops at the first unknown one; those before it
// stay in force.
bool SelectGraphicRendition(TerminalModel& terminal, const std::vector<int>& parameters) {
    for (const int parameter : parameters) {
        if (parameter == 0) {
            terminal.pen = DefaultPen();
        } else if (parameter == 1) {
            terminal.pen.bold = true;
        } else if (parameter == 5) {
            terminal.pen.blink = true;
        } else if (parameter == 10) {
            // the primary font, which is never left
        } else if (parameter == 22) {
            terminal.pen.bold = false;
        } else if (parameter == 25) {
            terminal.pen.blink = false;
        } else if (parameter >= 30 && parameter <= 37) {
            terminal.pen.foreground = parameter - 30;
        } else if (parameter == 39) {
            terminal.pen.foreground = -1;
        } else if (parameter >= 40 && parameter <= 47) {
            terminal.pen.background = parameter - 40;
        } else if (parameter == 49) {
            terminal.pen.background = -1;
        } else if (parameter >= 90 && parameter <= 97) {
            // The bright colours follow the eight normal ones: 91 gives 9.
            terminal.pen.foreground = parameter - 90 + 8;
        } else {
            return false;
        }
    }
    return true;
}

// The 256-colour forms, as far as the 16 basic colours go.
bool SelectIndexedColour(TerminalModel& terminal, const std::vector<int>& parameters) {
    // Takes exactly three parameters: 38;5;12 sets foreground 12. Backgrounds are accepted only up
    // to 7.
    if (parameters.size() != 3 || parameters[1] != 5) return false;
    const int colour = parameters[2];
    if (parameters[0] == 38 && colour >= 0 && colour < 16) {
        terminal.pen.foreground = colour;
        return true;
    }
    if (parameters[0] == 48 && colour >= 0 && colour < 8) {
        terminal.pen.background = colour;
        return true;
    }
    return false;
}

// A missing or zero first parameter means the fallback, so ESC [ A and ESC [ 0 A both move up one
// line.
int First(const std::vector<int>& parameters, int fallback) {
    return parameters.empty() || parameters[0] == 0 ? fallback : parameters[0];
}

// Carries out one complete sequence. False means it was not understood, though it may already have
// had its effect, as a position with three parameters does.
bool ControlSequence(TerminalModel& terminal, char private_mark, const std::vector<int>& parameters, char final) {
    const int count = First(parameters, 1);
    if (private_mark == '?') {
        if ((final == 'h' || final == 'l') && parameters.size() == 1) {
            // Only 25 changes the model; 12 is accepted without effect.
            if (parameters[0] == 25) terminal.cursor_visible = final == 'h';
            return parameters[0] == 25 || parameters[0] == 12;
        }
        return final == 'c' && parameters.size() == 1 && parameters[0] == 0;
    }
    if (private_mark != '\0') return false;
    switch (final) {
    case 'H':
    case 'f':
        // The row comes first and both count from 1: 5;10 goes to column 9, row 4 in here.
        MoveTo(terminal, (parameters.size() > 1 && parameters[1] > 0 ? parameters[1] : 1) - 1, First(parameters, 1) - 1);
        return parameters.size() <= 2;
    case 'A':
        MoveTo(terminal, terminal.cursor_column, terminal.cursor_row - count);
        return true;
    case 'B':
        MoveTo(terminal, terminal.cursor_column, terminal.cursor_row + count);
        return true;
    case 'C':
        MoveTo(terminal, terminal.cursor_column + count, terminal.cursor_row);
        return true;
    case 'D':
        MoveTo(terminal, terminal.cursor_column - count, terminal.cursor_row);
        return true;
    case 'G':
        MoveTo(terminal, count - 1, terminal.cursor_row);
        return true;
    case 'd':
        MoveTo(terminal, terminal.cursor_column, count - 1);
        return true;
    case 'X':
        // Count includes the cursor's own cell, and the cursor stays where it is.
        EraseCells(terminal, terminal.cursor_row, terminal.cursor_column, terminal.cursor_column + count - 1);
        return true;
    case 'K': {
        const int mode = parameters.empty() ? 0 : parameters[0];
        // Mode 0 clears from the cursor to the end, 1 from the start up to and including the
        // cursor, and 2 runs both for the whole line.
        if (mode == 0 || mode == 2) EraseCells(terminal, terminal.cursor_row, terminal.cursor_column, terminal.columns - 1);
        if (mode == 1 || mode == 2) EraseCells(terminal, terminal.cursor_row, 0, terminal.cursor_column);
        return mode <= 2;
    }
    case 'J': {
        const int mode = parameters.empty() ? 0 : parameters[0];
        if (mode == 0) {
            EraseCells(terminal, terminal.cursor_row, terminal.cursor_column, terminal.columns - 1);
            for (int row = terminal.cursor_row + 1; row < terminal.lines; ++row) EraseCells(terminal, row, 0, terminal.columns - 1);
        } else if (mode == 2) {
            for (int row = 0; row < terminal.lines; ++row) EraseCells(terminal, row, 0, terminal.columns - 1);
        }
        return mode == 0 || mode == 2;
    }
    case 'm':
        // The numbers after 38 or 48 belong to the colour, and must not be read as attributes: the
        // 5 in 38;5;12 would turn on blink.
        if (!parameters.empty() && (parameters[0] == 38 || parameters[0] == 48)) return SelectIndexedColour(terminal, parameters);
        // Without parameters it is a reset, the same as 0.
        return SelectGraphicRendition(terminal, parameters.empty() ? std::vector<int>{0} : parameters);
    case 'h':
        // Cursor visibility on some terminals.
        return parameters.size() == 1 && parameters[0] == 34;
    default:
        return false;
    }
}

// Reads the sequence after ESC [ from `at`; returns where it ends, or `at` if it never does.
std::size_t ReadControlSequence(TerminalModel& terminal, std::string_view bytes, std::size_t at, bool& understood) {
    char private_mark = '\0';
    if (at < bytes.size() && (bytes[at] == '?' || bytes[at] == '>' || bytes[at] == '=')) private_mark = bytes[at++];
    std::vector<int> parameters;
    int value = 0;
    bool has_value = false;
    for (; at < bytes.size(); ++at) {
        const char byte = bytes[at];
        if (byte >= '0' && byte <= '9') {
            value = value * 10 + (byte - '0');
            has_value = true;
        } else if (byte == ';') {
            parameters.push_back(has_value ? value : 0);
            value = 0;
            has_value = false;
        } else if (byte >= 0x40 && byte <= 0x7E) {
            // An empty last parameter counts as 0 once there was a semicolon: "5;" gives 5 and 0,
            // while nothing at all leaves the list empty.
            if (has_value || !parameters.empty()) parameters.push_back(has_value ? value : 0);
            understood = ControlSequence(terminal, private_mark, parameters, byte);
            return at + 1;
        } else {
            understood = false;
            return at + 1;
        }
    }
    // The bytes ran out before a final byte, so the rest is used up as one unreadable piece.
    understood = false;
    return bytes.size();
}

// Decodes one UTF-8 character from `at`; returns its length, 0 if the bytes are not UTF-8.
std::size_t DecodeUtf8(std::string_view bytes, std::size_t at, char32_t& character) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || at + length > bytes.size()) return 0;
    // The mask keeps the lead byte's payload: for E2 94 80 the length is 3, 7F >> 3 is 0F, and the
    // value grows from 2 to 94 to 2500 (hexadecimal).
    character = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[at + i]);
        if ((next & 0xC0) != 0x80) return 0;
        character = (character << 6) | (next & 0x3F);
    }
    return length;
}

}  // namespace

// Starts with default blanks and the cursor shown. Both sizes must be at least 1, since MoveTo
// clamps to size - 1.
TerminalModel MakeTerminalModel(int lines, int columns, bool auto_margin, bool newline_glitch, bool back_colour_erase) {
    TerminalModel terminal{};
    terminal.lines = lines;
    terminal.columns = columns;
    terminal.auto_margin = auto_margin;
    terminal.newline_glitch = newline_glitch;
    terminal.back_colour_erase = back_colour_erase;
    terminal.pen = DefaultPen();
    terminal.cells.assign(static_cast<std::size_t>(lines * columns), DefaultPen());
    terminal.cursor_visible = true;
    return terminal;
}

// No unfinished input is kept between calls, so a sequence or a UTF-8 character must lie whole
// within one call. Each branch moves on by at least one byte, so the loop ends.
void FeedTerminal(TerminalModel& terminal, std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t start = at;
        const char byte = bytes[at];
        bool understood = true;
        if (byte == kEscape && at + 1 < bytes.size() && bytes[at + 1] == '[') {
            at = ReadControlSequence(terminal, bytes, at + 2, understood);
        } else if (byte == kEscape && at + 2 < bytes.size() && bytes[at + 1] == '(' && bytes[at + 2] == 'B') {
            at += 3;  // the usual character set, which is never left
        } else if (byte == '\r') {
            MoveTo(terminal, 0, terminal.cursor_row);
            ++at;
        } else if (byte == '\n') {
            // The line feed itself goes down a line; a wrap left pending would take the next
            // character down another.
            terminal.wrap_pending = false;
            LineFeed(terminal);
            ++at;
        } else if (byte == '\b') {
            MoveTo(terminal, terminal.cursor_column - 1, terminal.cursor_row);
            ++at;
        } else if (byte == '\x0f') {
            // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative
            // and pass for control characters.
            ++at;  // shift in: the usual character set again
        } else if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F) {
            understood = false;
            ++at;
        } else {
            char32_t character = 0;
            const std::size_t length = DecodeUtf8(bytes, at, character);
            if (length == 0) {
                understood = false;
                // Skips one byte only, so that reading picks up again at the next valid character.
                ++at;
            } else {
                Print(terminal, character);
                at += length;
            }
        }
        if (!understood) terminal.unreadable.emplace_back(bytes.substr(start, at - start));
    }
}

// Column and row count from 1 and are not checked against the size.
const TerminalCell& TerminalCellAt(const TerminalModel& terminal, int column, int row) {
    return terminal.cells[static_cast<std::size_t>((row - 1) * terminal.columns + (column - 1))];
}
