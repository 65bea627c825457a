#include "console/windows/vt_caps.h"

TerminalCaps VirtualTerminalCaps(int columns, int lines) {
    TerminalCaps caps{};
    caps.clear_screen = "\x1b[H\x1b[2J";
    caps.cursor_address = "\x1b[%i%p1%d;%p2%dH";
    caps.cursor_home = "\x1b[H";
    caps.column_address = "\x1b[%i%p1%dG";
    // Rows by absolute address only: some consoles (wine 8.0's on a Unix terminal) keep relative
    // vertical motions within the rows written so far.
    caps.row_address = "";
    caps.parm_right_cursor = "\x1b[%p1%dC";
    caps.parm_left_cursor = "\x1b[%p1%dD";
    caps.cursor_right = "\x1b[C";
    caps.cursor_left = "\b";
    caps.cursor_down = "";
    caps.carriage_return = "\r";
    caps.erase_chars = "\x1b[%p1%dX";
    caps.clr_eol = "\x1b[K";
    caps.exit_attribute_mode = "\x1b[0m";
    caps.enter_bold_mode = "\x1b[1m";
    caps.enter_blink_mode = "\x1b[5m";
    caps.set_a_foreground = "\x1b[3%p1%dm";
    caps.set_a_background = "\x1b[4%p1%dm";
    caps.cursor_normal = "\x1b[?25h";
    caps.bell = "\a";
    // Keys are read as key events, never as sequences: no keypad mode to switch.
    caps.keypad_xmit = "";
    caps.keypad_local = "";
    caps.colors = 16;
    caps.back_color_erase = true;
    caps.auto_right_margin = true;
    // The console holds the wrap after the last column until the next character. Unverified: Microsoft's
    // SetConsoleMode page ties that delay to DISABLE_NEWLINE_AUTO_RETURN, which is not set.
    caps.eat_newline_glitch = true;
    caps.xterm_like = true;
    caps.utf8 = true;
    caps.columns = columns;
    caps.lines = lines;
    return caps;
}
