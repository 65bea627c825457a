#pragma once

// A terminal emulator held in memory (libvterm, the library editors embed): it reads the bytes a
// program sends and keeps the grid of cells and the cursor they leave, so a test can compare what
// a terminal would show with what was meant. Control sequences it does not know are listed.

#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

struct EmulatedCell {
    char32_t character;  // a space for a cell never written
    bool written;        // a character was put here, not only erased
    int foreground;      // -1 default, 0-7 the SGR 30-37 colours, 8-15 the bright 90-97 ones
    int background;      // -1 default, 0-7 (8-15 bright)
    bool bold;
    bool blink;
};

class EmulatedTerminal {
public:
    EmulatedTerminal(int lines, int columns, bool utf8 = true);
    ~EmulatedTerminal();
    EmulatedTerminal(const EmulatedTerminal&) = delete;
    EmulatedTerminal& operator=(const EmulatedTerminal&) = delete;

    void Feed(std::string_view bytes);
    // Column and row from 1.
    EmulatedCell CellAt(int column, int row) const;
    int CursorColumn() const;
    int CursorRow() const;
    bool CursorVisible() const { return cursor_visible_; }
    // The cursor colour an OSC 12 set, or "" for the terminal's own (at the start, after OSC 112).
    const std::string& CursorColour() const { return cursor_colour_; }
    // True when the cursor sits past the last column and the next character would wrap. Replays
    // everything fed so far into a second terminal, as libvterm keeps this to itself.
    bool WrapPending() const;
    // The pen's colours as a cell would take them.
    EmulatedCell Pen() const;
    int Lines() const { return lines_; }
    int Columns() const { return columns_; }
    // Rows pushed off the top by scrolling.
    int Scrolls() const { return scrolls_; }
    const std::vector<std::string>& Unreadable() const { return unreadable_; }

private:
    void Note(const std::string& sequence) { unreadable_.push_back(sequence); }
    friend struct EmulatedTerminalCallbacks;

    int lines_;
    int columns_;
    bool utf8_;
    VTerm* vterm_;
    VTermScreen* screen_;
    std::string fed_;
    bool cursor_visible_ = true;
    std::string cursor_colour_;
    int scrolls_ = 0;
    std::vector<std::string> unreadable_;
};
