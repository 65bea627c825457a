#include <unistd.h>

#include "app/application_form.h"
#include "app/device_start.h"
#include "app/form_prompts.h"
#include "console/line/line_console.h"
#include "console/terminal/terminal_console.h"

namespace {
// Static: the device holds the screen it has shown and must outlive every console call.
TerminalConsole terminal;
}  // namespace

DeviceRefusal StartDeviceAndRunForm(bool line_mode) {
    const char* error = nullptr;
    // The line mode where it is asked for, and where the terminal cannot show the form.
    if (line_mode || (!terminal.Open(error) && terminal.RefusedTerminalType())) {
        static LineConsole line(ApplicationLineModeTexts());
        if (!line.Open(line_mode, error)) return {error, false, isatty(STDIN_FILENO) != 0};
        RunApplicationForm();
    }
    if (error != nullptr) return {error, true, isatty(STDIN_FILENO) != 0};
    RunApplicationForm();
}
