#include "console/terminal/terminfo.h"

#include <curses.h>
#include <term.h>

#include <cstdint>
#include <cstring>

namespace {

enum class NameMatch { kWhole, kPrefix, kAnywhere };

struct FallbackFamily {
    const char* name;
    NameMatch match;
    const char* description;
};

// Families whose members all read the xterm control sequences the form uses, and the
// description to use for them; all four descriptions are in ncurses-base (6.4 in Debian 12).
constexpr FallbackFamily kFallbackFamilies[] = {
    {"xterm", NameMatch::kPrefix, "xterm-256color"},     {"kitty", NameMatch::kAnywhere, "xterm-256color"},
    {"alacritty", NameMatch::kPrefix, "xterm-256color"}, {"foot", NameMatch::kPrefix, "xterm-256color"},
    {"ghostty", NameMatch::kAnywhere, "xterm-256color"}, {"wezterm", NameMatch::kPrefix, "xterm-256color"},
    {"st", NameMatch::kWhole, "xterm-256color"},         {"st-", NameMatch::kPrefix, "xterm-256color"},
    {"contour", NameMatch::kPrefix, "xterm-256color"},   {"rio", NameMatch::kPrefix, "xterm-256color"},
    {"vte", NameMatch::kPrefix, "xterm-256color"},       {"gnome", NameMatch::kPrefix, "xterm-256color"},
    {"konsole", NameMatch::kPrefix, "xterm-256color"},   {"putty", NameMatch::kPrefix, "xterm-256color"},
    {"iterm", NameMatch::kPrefix, "xterm-256color"},     {"rxvt", NameMatch::kPrefix, "xterm-256color"},
    {"tmux", NameMatch::kPrefix, "tmux-256color"},       {"screen", NameMatch::kPrefix, "screen"},
};

constexpr const char* kAnyOtherTerminal = "ansi";

bool Matches(const char* term, const FallbackFamily& family) {
    switch (family.match) {
        case NameMatch::kWhole: return std::strcmp(term, family.name) == 0;
        case NameMatch::kPrefix: return std::strncmp(term, family.name, std::strlen(family.name)) == 0;
        case NameMatch::kAnywhere: return std::strstr(term, family.name) != nullptr;
    }
    return false;
}

}  // namespace

bool LoadTerminfo(int fd, const char* term) {
    // Each setupterm makes a description of its own; the one it replaces is freed.
    TERMINAL* const previous = cur_term;
    int error = 0;
    if (setupterm(const_cast<char*>(term), fd, &error) != OK) return false;
    if (previous != nullptr && previous != cur_term) del_curterm(previous);
    return true;
}

const char* FallbackTerminalType(const char* term) {
    for (const FallbackFamily& family : kFallbackFamilies) {
        if (Matches(term, family)) return family.description;
    }
    return kAnyOtherTerminal;
}

const char* TerminfoString(const char* name) {
    const char* value = tigetstr(const_cast<char*>(name));
    // (char*)-1, the all-ones address, answers a name that is no string capability; 0 one the terminal
    // lacks (curs_terminfo(3X)).
    constexpr std::uintptr_t kNotAStringCapability = ~std::uintptr_t{0};
    return reinterpret_cast<std::uintptr_t>(value) == kNotAStringCapability ? nullptr : value;
}

const char* TerminfoFormatText(const char* capability, const char* text) {
    const char* formatted = tiparm(capability, text);
    return formatted != nullptr ? formatted : "";
}

const char* TerminfoFormat(const char* capability, int first, int second) {
    // tiparm takes as many parameters as the string uses: the second is ignored where it is unused.
    const char* formatted = tiparm(capability, first, second);
    return formatted != nullptr ? formatted : "";
}

int TerminfoNumber(const char* name) {
    const int value = tigetnum(const_cast<char*>(name));
    return value < 0 ? -1 : value;
}

bool TerminfoFlag(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }
