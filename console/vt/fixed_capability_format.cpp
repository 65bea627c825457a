#include <cstdio>

#include "console/vt/terminal_caps.h"

// Parameters filled into fixed capability strings (a console's built-in set, with no terminfo),
// which use only the terminfo codes %i (both parameters from 1), %p1 and %p2 (push), %d (print)
// and %%.

namespace {

char formatted[64];

}  // namespace

const char* FormatFixedCapability(const char* capability, int first, int second) {
    int parameters[2] = {first, second};
    int pushed = 0;
    std::size_t length = 0;
    auto put = [&](char c) {
        if (length + 1 < sizeof formatted) formatted[length++] = c;
    };
    for (const char* at = capability; *at != '\0'; ++at) {
        if (*at != '%') {
            put(*at);
            continue;
        }
        ++at;
        if (*at == '\0') break;
        switch (*at) {
            case '%': put('%'); break;
            case 'i':
                ++parameters[0];
                ++parameters[1];
                break;
            case 'p':
                if (at[1] == '1' || at[1] == '2') pushed = parameters[*++at - '1'];
                break;
            case 'd': {
                char digits[16];
                const int count = std::snprintf(digits, sizeof digits, "%d", pushed);
                for (int i = 0; i < count; ++i) put(digits[i]);
                break;
            }
            default: break;
        }
    }
    formatted[length] = '\0';
    return formatted;
}
