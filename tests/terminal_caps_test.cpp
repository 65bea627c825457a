// The terminal's capabilities as the program reads them from a description, held against what
// infocmp, a reader of its own, lists for the same description.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "console/terminal/terminfo.h"
#include "console/terminal/terminfo_caps.h"
#include "tests/support/tmux_session.h"

namespace {

// A string capability as the terminfo source writes it (\E, ^X, \r, \072 ...), as bytes.
std::string DecodeTerminfoString(const std::string& source) {
    std::string bytes;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        // A control character is its letter's low five bits: ^[ is 0x5b & 037 = 0x1b, the escape.
        // ^? is the exception, DEL. A caret at the very end stands for itself.
        if (c == '^' && i + 1 < source.size()) {
            const char next = source[++i];
            bytes += next == '?' ? '\177' : static_cast<char>(next & 037);
        } else if (c == '\\' && i + 1 < source.size()) {
            const char next = source[++i];
            if (next >= '0' && next <= '7') {
                int code = 0;
                // Takes up to three octal digits: \072 gives 7, then 7 * 8 + 2 = 58, a colon.
                for (int digit = 0; digit < 3 && i < source.size() && source[i] >= '0' && source[i] <= '7'; ++digit) {
                    code = code * 8 + (source[i++] - '0');
                }
                // The digit loop ends one past the last digit and the outer loop steps on once
                // more, so without this the character after the number would be lost.
                --i;
                // Terminfo strings end at a NUL and cannot hold one, so \0 is stored as 0200.
                bytes += static_cast<char>(code == 0 ? 0200 : code);
            } else {
                // Pairs of an escape's letter and the byte it means, the letters at even places.
                // The test for an even place keeps a match on a meaning from counting as a letter:
                // an escaped space is found at 17, the meaning of \s, and so stays a space.
                // Characters not listed, such as the comma in \, also stand for themselves.
                const std::string_view escapes = "E\033e\033n\nl\nr\rt\tb\bf\fs ";
                const std::size_t at = escapes.find(next);
                bytes += at != std::string_view::npos && at % 2 == 0 ? escapes[at + 1] : next;
            }
        } else {
            bytes += c;
        }
    }
    return bytes;
}

// The capabilities of a description as infocmp, a reader of its own, lists them: strings as
// bytes, numbers in decimal, flags as "".
std::map<std::string, std::string> DescribedCapabilities(const std::string& term) {
    std::map<std::string, std::string> capabilities;
    std::istringstream listing(RunCommand("infocmp -1 " + ShellQuote(term) + " 2>/dev/null"));
    for (std::string line; std::getline(listing, line);) {
        // With -1, infocmp puts each capability on a line of its own between a tab and a comma.
        // The comment and the line of names do not begin with a tab and are passed over.
        if (line.size() < 3 || line[0] != '\t' || line.back() != ',') continue;
        const std::string entry = line.substr(1, line.size() - 2);
        // The first of the two signs ends the name; later ones belong to the value, which may
        // contain both.
        const std::size_t value_at = entry.find_first_of("=#");
        if (value_at == std::string::npos) {
            capabilities[entry] = "";
        } else if (entry[value_at] == '#') {
            // Base 0 lets stoi take hexadecimal as well as decimal, so 0x100 is kept as "256" and
            // the test can read it back as plain decimal.
            capabilities[entry.substr(0, value_at)] = std::to_string(std::stoi(entry.substr(value_at + 1), nullptr, 0));
        } else {
            capabilities[entry.substr(0, value_at)] = DecodeTerminfoString(entry.substr(value_at + 1));
        }
    }
    return capabilities;
}

TEST(PresenterCaps, ReadsTheDescription) {
    // The shell prints the command's path if it finds one, so empty output means there is nothing
    // to compare with.
    if (RunCommand("command -v infocmp").empty()) GTEST_SKIP() << "infocmp (ncurses-bin) is not installed";
    // The flag beside each name is the `xterm_like` expected of it, the one value here that is not
    // taken from infocmp's listing.
    const std::pair<const char*, bool> terminals[] = {{"xterm-256color", true}, {"tmux-256color", true},
                                                      {"screen", false},        {"linux", false},
                                                      {"ansi", false},          {"vt100", false}};
    for (const auto& [term, xterm_like] : terminals) {
        SCOPED_TRACE(term);
        // A failed ASSERT leaves the test altogether, so the terminals after this one are not
        // tried.
        ASSERT_TRUE(LoadTerminfo(-1, term));
        const TerminalCaps caps = ReadTerminalCaps(term);
        const std::map<std::string, std::string> described = DescribedCapabilities(term);
        // infocmp's errors are discarded, so a listing that failed would be an empty map, and each
        // lookup below would yield "" as if the capability were absent.
        ASSERT_TRUE(described.count("cup")) << "infocmp listed no cursor addressing";
        // Gives "" for a capability the description lacks, so the field compared with it has to be
        // an empty string then, not a null pointer.
        const auto text = [&](const char* name) {
            const auto found = described.find(name);
            return found != described.end() ? found->second : std::string();
        };
        // Terminfo's short names, under which infocmp lists the capabilities, each beside the
        // field that should hold the same bytes.
        const std::pair<const char*, const char*> strings[] = {
            {"clear", caps.clear_screen},
            {"cup", caps.cursor_address},
            {"home", caps.cursor_home},
            {"hpa", caps.column_address},
            {"vpa", caps.row_address},
            {"cuf", caps.parm_right_cursor},
            {"cub", caps.parm_left_cursor},
            {"cuf1", caps.cursor_right},
            {"cub1", caps.cursor_left},
            {"cud1", caps.cursor_down},
            {"cr", caps.carriage_return},
            {"ech", caps.erase_chars},
            {"el", caps.clr_eol},
            {"sgr0", caps.exit_attribute_mode},
            {"bold", caps.enter_bold_mode},
            {"blink", caps.enter_blink_mode},
            {"setaf", caps.set_a_foreground},
            {"setab", caps.set_a_background},
            {"cnorm", caps.cursor_normal},
            {"bel", caps.bell},
            {"rmkx", caps.keypad_local},
            {"op", caps.orig_pair},
        };
        // Compared as text, not as pointers, because the right-hand side is a std::string.
        for (const auto& [name, value] : strings) EXPECT_EQ(value, text(name)) << name;
        // smkx less the keypad's application mode, so that the keypad stays numeric.
        std::string keypad_xmit = text("smkx");
        // Removes each two-byte ESC = wherever it stands, so "\033[?1h\033=" becomes "\033[?1h".
        // The search starts over after each removal and ends when none is left.
        for (std::size_t at; (at = keypad_xmit.find("\033=")) != std::string::npos;) keypad_xmit.erase(at, 2);
        EXPECT_EQ(caps.keypad_xmit, keypad_xmit);
        // The count comes first because stoi throws on the "" of an absent capability; a terminal
        // that lists no colours has to report 0.
        EXPECT_EQ(caps.colors, described.count("colors") ? std::stoi(text("colors")) : 0);
        // Flags are stored with an empty value, so only the presence of the key tells that one is
        // set; text() would give "" either way.
        EXPECT_EQ(caps.back_color_erase, described.count("bce") == 1);
        EXPECT_EQ(caps.auto_right_margin, described.count("am") == 1);
        EXPECT_EQ(caps.eat_newline_glitch, described.count("xenl") == 1);
        EXPECT_EQ(caps.xterm_like, xterm_like);
    }
}

}  // namespace
