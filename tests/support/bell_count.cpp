#include "tests/support/bell_count.h"

#include <cstddef>

int BellsIn(std::string_view output) {
    int bells = 0;
    bool in_command = false;
    for (std::size_t i = 0; i < output.size(); ++i) {
        const char byte = output[i];
        if (in_command) {
            // BEL or ST (ESC \) ends the command; ESC starts ST or, in a cut stream, the next sequence.
            if (byte == '\a' || byte == '\x1b') in_command = false;
        } else if (byte == '\x1b' && i + 1 < output.size() && output[i + 1] == ']') {
            in_command = true;
            ++i;
        } else if (byte == '\a') {
            ++bells;
        }
    }
    return bells;
}
