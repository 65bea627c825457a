/*
 * Runs libvterm on the bytes a program sends and answers questions about the resulting cells,
 * cursor and pen. Feed hands the bytes to the library, which calls back into
 * EmulatedTerminalCallbacks during that call; these update the cursor's visibility and colour, the
 * scroll count and the list of sequences the library did not recognise. The query methods read
 * libvterm's own state and turn its positions from 0 into positions from 1.
 */
#include "tests/support/emulated_terminal.h"

#include <vterm.h>

#include <stdexcept>

namespace {

// The default flags are tested first, as a default colour still carries an ordinary indexed or RGB
// value. 1000 lies outside the 0 to 255 of an index, so it equals no indexed colour.
int ColourNumber(const VTermColor& colour, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
    // The 16 ANSI colours stay indexed; anything else (RGB) never comes from this program.
    return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : 1000;
}

std::string Printable(const std::string& text) {
    std::string shown;
    for (char c : text) {
        // Caret form: Esc is 0x1B, and 0x1B + 0x40 = 0x5B gives "^[", the prefix the callbacks
        // below write out themselves.
        if (static_cast<unsigned char>(c) < 0x20)
            shown += "^" + std::string(1, static_cast<char>(c + 0x40));
        else
            shown += c;
    }
    return shown;
}

}  // namespace

// At global scope because the friend declaration in EmulatedTerminal names a global struct; within
// the unnamed namespace it would be another type, without access to the private members.
struct EmulatedTerminalCallbacks {
    static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
        auto* terminal = static_cast<EmulatedTerminal*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) terminal->cursor_visible_ = value->boolean != 0;
        return 1;
    }
    static int PushLine(int, const VTermScreenCell*, void* user) {
        ++static_cast<EmulatedTerminal*>(user)->scrolls_;
        return 1;
    }
    static int Control(unsigned char control, void* user) {
        static_cast<EmulatedTerminal*>(user)->Note(Printable(std::string(1, static_cast<char>(control))));
        return 1;
    }
    static int Csi(const char* leader, const long args[], int argcount, const char* intermed, char command,
                   void* user) {
        std::string sequence = "^[[";
        if (leader != nullptr) sequence += leader;
        for (int i = 0; i < argcount; ++i) {
            if (i > 0) sequence += ';';
            // A missing parameter keeps its separator but gets no digits: a missing one and 5
            // before a final z give "^[[;5z".
            if (!CSI_ARG_IS_MISSING(args[i])) sequence += std::to_string(CSI_ARG(args[i]));
        }
        if (intermed != nullptr) sequence += intermed;
        sequence += command;
        static_cast<EmulatedTerminal*>(user)->Note(sequence);
        return 1;
    }
    static int Osc(const char* command, size_t length, void* user) {
        auto* terminal = static_cast<EmulatedTerminal*>(user);
        const std::string text(command, length);
        // The cursor colour, as xterm takes it: set, and given back.
        if (text.rfind("12;", 0) == 0) {
            terminal->cursor_colour_ = text.substr(3);
        } else if (text == "112") {
            terminal->cursor_colour_.clear();
        } else {
            terminal->Note("^[]" + Printable(text));
        }
        return 1;
    }
    static int Dcs(const char* command, size_t length, void* user) {
        static_cast<EmulatedTerminal*>(user)->Note("^[P" + Printable(std::string(command, length)));
        return 1;
    }
};

namespace {

// libvterm reads this table by position, so each handler must stay in its slot; a null slot is an
// event left unhandled.
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr,
    nullptr,
    nullptr,
    EmulatedTerminalCallbacks::SetTermProp,
    nullptr,
    nullptr,
    EmulatedTerminalCallbacks::PushLine,
    nullptr,
};

const VTermParserCallbacks kUnrecognised = {
    nullptr,
    EmulatedTerminalCallbacks::Control,
    nullptr,
    EmulatedTerminalCallbacks::Csi,
    EmulatedTerminalCallbacks::Osc,
    EmulatedTerminalCallbacks::Dcs,
    nullptr,
};

}  // namespace

EmulatedTerminal::EmulatedTerminal(int lines, int columns, bool utf8)
    : lines_(lines), columns_(columns), utf8_(utf8), vterm_(vterm_new(lines, columns)) {
    if (vterm_ == nullptr) throw std::runtime_error("vterm_new failed");
    // Before the reset below, which picks the character sets by this mode.
    vterm_set_utf8(vterm_, utf8 ? 1 : 0);
    screen_ = vterm_obtain_screen(vterm_);
    vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
    vterm_screen_set_unrecognised_fallbacks(screen_, &kUnrecognised, this);
    vterm_screen_reset(screen_, 1);
}

EmulatedTerminal::~EmulatedTerminal() { vterm_free(vterm_); }

void EmulatedTerminal::Feed(std::string_view bytes) {
    fed_.append(bytes);
    vterm_input_write(vterm_, bytes.data(), bytes.size());
}

EmulatedCell EmulatedTerminal::CellAt(int column, int row) const {
    VTermScreenCell cell{};
    // VTermPos holds the row first, both from 0.
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    EmulatedCell result{};
    result.written = cell.chars[0] != 0;
    result.character = result.written ? cell.chars[0] : U' ';
    result.foreground = ColourNumber(cell.fg, true);
    result.background = ColourNumber(cell.bg, false);
    result.bold = cell.attrs.bold != 0;
    result.blink = cell.attrs.blink != 0;
    return result;
}

int EmulatedTerminal::CursorColumn() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
    return position.col + 1;
}

int EmulatedTerminal::CursorRow() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
    return position.row + 1;
}

// With 80 columns the cursor reads column 80 after 79 characters and still after 80, and only in
// the second case does one more character wrap. On the bottom row a wrap scrolls and leaves the
// row number as it was, hence the count of scrolls.
bool EmulatedTerminal::WrapPending() const {
    if (CursorColumn() != columns_) return false;
    EmulatedTerminal replay(lines_, columns_, utf8_);
    replay.Feed(fed_);
    const int row = replay.CursorRow();
    const int scrolls = replay.Scrolls();
    replay.Feed("x");
    return replay.CursorRow() != row || replay.Scrolls() != scrolls;
}

EmulatedCell EmulatedTerminal::Pen() const {
    VTermState* state = vterm_obtain_state(vterm_);
    VTermValue value{};
    EmulatedCell pen{U' ', false, -1, -1, false, false};
    vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
    pen.foreground = ColourNumber(value.color, true);
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
    pen.background = ColourNumber(value.color, false);
    vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &value);
    pen.bold = value.boolean != 0;
    vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &value);
    pen.blink = value.boolean != 0;
    return pen;
}
