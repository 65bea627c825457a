#include "console/terminal/terminfo_caps.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/terminal/terminfo.h"

namespace {

const char* StringCapability(const char* name) {
    const char* value = TerminfoString(name);
    return value != nullptr ? value : "";
}

int NumberCapability(const char* name) {
    const int value = TerminfoNumber(name);
    return value > 0 ? value : 0;
}

// Families whose every member reads the bright colour codes 90-97 (aixterm's, listed under SGR in
// xterm's ctlseqs; tmux's since 2009; rxvt-unicode 9.30 as Debian 12 builds it), even where the
// description counts only 8 colours (plain "xterm", "tmux", "rxvt"). Left out: "screen", whose reading
// of them depends on how it was built and on the terminal outside it, and the linux console, which
// draws bold as the bright colour (the kernel's vgacon); both get bold, as their descriptions ask.
constexpr const char* kBrightCodeFamilies[] = {"xterm", "tmux", "rxvt"};

bool NamesFamily(const char* term, const char* family) {
    return term != nullptr && std::strncmp(term, family, std::strlen(family)) == 0;
}

bool NamesXtermLikeTerminal(const char* term) {
    for (const char* family : kBrightCodeFamilies) {
        if (NamesFamily(term, family)) return true;
    }
    return false;
}

// smkx less the keypad's application mode (DECKPAM, ESC =), which many descriptions put in it (ncurses'
// terminfo.src: xterm, rxvt, st, mlterm): the numeric keypad then stays numeric, digits with NumLock on
// and the editing keys' own sequences with it off. In application mode rxvt-unicode 9.30 and mlterm
// 3.9.0 send the VT220 keypad digits' forms (ESC O w for 7, xterm's ctlseqs) for the NumLock-off keys
// (Home), which no reading tells apart from the digits other terminals send in that mode.
const char* WithoutKeypadApplicationMode(const char* keypad_xmit) {
    static char kept[128];
    std::size_t length = 0;
    for (const char* at = keypad_xmit; *at != '\0' && length + 1 < sizeof kept; ++at) {
        if (at[0] == '\033' && at[1] == '=') {
            ++at;
            continue;
        }
        kept[length++] = *at;
    }
    kept[length] = '\0';
    return kept;
}

// A cursor that stands out from the form's black, grey, cyan and white, at a contrast of 4:1 or
// more against black and against white, whatever the terminal's own background.
constexpr const char* kVisibleCursorColour = "#e000e0";

// rxvt takes the colour but neither gives its own back (no OSC 112) nor reports it (outside its insecure
// mode): urxvt(7) of rxvt-unicode 9.30. Unset, its cursor is its foreground colour, which COLORFGBG names
// by its palette index ("0;default;15", urxvt(1)): that index, which rxvt takes as a colour, gives the
// same cursor back. Without one, the cursor is left alone.
void ReadRxvtCursorColour(const char* colorfgbg, TerminalCaps& caps) {
    static char set[32];
    static char reset[32];
    if (colorfgbg == nullptr) return;
    char* end = nullptr;
    const long foreground = std::strtol(colorfgbg, &end, 10);
    if (end == colorfgbg || (*end != ';' && *end != '\0') || foreground < 0 || foreground > 15) return;
    std::snprintf(set, sizeof set, "\x1b]12;%s\x07", kVisibleCursorColour);
    std::snprintf(reset, sizeof reset, "\x1b]12;%ld\x07", foreground);
    caps.cursor_colour_set = set;
    caps.cursor_colour_reset = reset;
}

// A visible cursor colour, where the terminal takes one and gives its own back: by the description's Cs
// and Cr (tmux(1)'s terminfo extensions, in ncurses 6.4's xterm, tmux and vte entries), else by the xterm
// family's OSC 12 and 112 (xterm's ctlseqs; kitty 0.26.5's own xterm-kitty names neither), and rxvt's own
// way.
void ReadCursorColour(const char* term, const char* colorfgbg, TerminalCaps& caps) {
    if (!caps.control_sequences) return;
    if (NamesFamily(term, "rxvt")) {
        ReadRxvtCursorColour(colorfgbg, caps);
        return;
    }
    static char set[64];
    const char* colour_set = StringCapability("Cs");
    const char* colour_reset = StringCapability("Cr");
    if (colour_set[0] == '\0' || colour_reset[0] == '\0') {
        if (!NamesFamily(term, "xterm")) return;
        colour_set = "\x1b]12;%p1%s\x07";
        colour_reset = "\x1b]112\x07";
    }
    std::snprintf(set, sizeof set, "%s", TerminfoFormatText(colour_set, kVisibleCursorColour));
    caps.cursor_colour_set = set;
    caps.cursor_colour_reset = colour_reset;
}

}  // namespace

TerminalCaps ReadTerminalCaps(const char* term, const char* colorfgbg) {
    TerminalCaps caps{};
    caps.clear_screen = StringCapability("clear");
    caps.cursor_address = StringCapability("cup");
    caps.cursor_home = StringCapability("home");
    caps.column_address = StringCapability("hpa");
    caps.row_address = StringCapability("vpa");
    caps.parm_right_cursor = StringCapability("cuf");
    caps.parm_left_cursor = StringCapability("cub");
    caps.cursor_right = StringCapability("cuf1");
    caps.cursor_left = StringCapability("cub1");
    caps.cursor_down = StringCapability("cud1");
    caps.carriage_return = StringCapability("cr");
    caps.erase_chars = StringCapability("ech");
    caps.clr_eol = StringCapability("el");
    caps.exit_attribute_mode = StringCapability("sgr0");
    caps.enter_bold_mode = StringCapability("bold");
    caps.enter_blink_mode = StringCapability("blink");
    caps.set_a_foreground = StringCapability("setaf");
    caps.set_a_background = StringCapability("setab");
    caps.cursor_normal = StringCapability("cnorm");
    caps.bell = StringCapability("bel");
    // mlterm 3.9.0's keypad sends nothing for Del while numeric, so there the application mode stays,
    // in which it sends the VT220 keypad's forms for the NumLock-off keys only.
    const char* keypad_xmit = StringCapability("smkx");
    caps.keypad_forms_are_editing_keys =
        term != nullptr && std::strncmp(term, "mlterm", 6) == 0 && std::strstr(keypad_xmit, "\033=") != nullptr;
    caps.keypad_xmit = caps.keypad_forms_are_editing_keys ? keypad_xmit : WithoutKeypadApplicationMode(keypad_xmit);
    caps.keypad_local = StringCapability("rmkx");
    caps.orig_pair = StringCapability("op");
    caps.colors = NumberCapability("colors");
    caps.back_color_erase = TerminfoFlag("bce");
    caps.auto_right_margin = TerminfoFlag("am");
    caps.eat_newline_glitch = TerminfoFlag("xenl");
    caps.xterm_like = term != nullptr && NamesXtermLikeTerminal(term);
    caps.control_sequences = std::strncmp(caps.cursor_address, "\x1b[", 2) == 0 || caps.cursor_address[0] == '\x9b';
    caps.current_colours_default = true;
    caps.format = TerminfoFormat;
    ReadCursorColour(term, colorfgbg, caps);
    return caps;
}
