#include <io.h>

#include "app/application_form.h"
#include "app/device_start.h"
#include "app/form_prompts.h"
#include "console/line/windows_line_console.h"
#include "console/windows/windows_console.h"

namespace {
// Static: the device holds the screen it has shown and must outlive every console call.
WindowsConsole console;
}  // namespace

DeviceRefusal StartDeviceAndRunForm(bool line_mode) {
    const char* error = nullptr;
    if (line_mode) {
        static WindowsLineConsole line(ApplicationLineModeTexts());
        if (!line.Open(error)) return {error, false, _isatty(0) != 0};
        RunApplicationForm();
    }
    if (!console.Open(error)) return {error, true, _isatty(0) != 0};
    RunApplicationForm();
}
