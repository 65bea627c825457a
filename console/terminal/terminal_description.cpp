#include "console/terminal/terminal_description.h"

#include <langinfo.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "console/terminal/terminfo.h"
#include "console/terminal/terminfo_caps.h"

namespace {

// The editing keys as the terminal's description names them, besides the forms every terminal sends.
struct TerminfoKey {
    const char* capability;
    std::uint8_t second_code;
};

constexpr TerminfoKey kTerminfoKeys[] = {
    {"khome", kKeyHome}, {"kcub1", kKeyLeft},   {"kcuf1", kKeyRight},
    {"kend", kKeyEnd},   {"kich1", kKeyInsert}, {"kdch1", kKeyDelete},
};

}  // namespace

const char* LoadTerminalDescription(int output_fd, TerminalCaps& caps, KeyDecoder& decoder) {
    std::setlocale(LC_CTYPE, "");
    const char* term = std::getenv("TERM");
    if (term == nullptr || term[0] == '\0') return "the terminal type in $TERM is unknown";
    // A terminal type this system has no description for gets one that reads the same control
    // sequences; "dumb" says plainly that the cursor cannot be placed (its terminfo.src entry has no cup).
    const bool dumb = std::strcmp(term, "dumb") == 0;
    if (dumb || (!LoadTerminfo(output_fd) && !LoadTerminfo(output_fd, FallbackTerminalType(term)))) {
        return dumb ? "this terminal type cannot place the cursor" : "the terminal type in $TERM is unknown";
    }
    caps = ReadTerminalCaps(term, std::getenv("COLORFGBG"));
    if (caps.cursor_address[0] == '\0') return "this terminal type cannot place the cursor";
    caps.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

    decoder.Reset(ReadsInputAsUtf8(nl_langinfo(CODESET)));
    for (const TerminfoKey& key : kTerminfoKeys) {
        const char* sequence = TerminfoString(key.capability);
        if (sequence != nullptr) decoder.AddSequence(sequence, key.second_code);
    }
    if (caps.keypad_forms_are_editing_keys) decoder.ReadKeypadFormsAsEditingKeys();
    return nullptr;
}

bool ReadsInputAsUtf8(const char* codeset) {
    return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "ANSI_X3.4-1968") == 0;
}
