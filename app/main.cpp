#include <cstdio>

#include "app/application_form.h"
#include "console/terminal/terminal_console.h"

namespace {
// Static: the device holds the screen it has shown and must outlive every console call.
TerminalConsole terminal;
}  // namespace

int main() {
    const char* error = nullptr;
    if (!terminal.Open(error)) {
        std::fprintf(stderr, "zarnapp: %s\n", error);
        return 1;
    }
    RunApplicationForm();
}
