#include <curses.h>

#include "console/terminal/terminal_bytes.h"

// Parameters filled in by terminfo's own formatter, for descriptions read from the system.

namespace {

const char* Formatted(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

const char* FormatCapability(const char* capability, int parameter) {
    if (capability[0] == '\0') return "";
    return Formatted(tiparm(capability, parameter));
}

const char* FormatCapability(const char* capability, int first, int second) {
    if (capability[0] == '\0') return "";
    return Formatted(tiparm(capability, first, second));
}
