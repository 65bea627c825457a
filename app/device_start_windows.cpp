#include "app/application_form.h"
#include "app/device_start.h"
#include "app/form_prompts.h"
#include "console/line/windows_line_console.h"
#include "console/windows/windows_console.h"

namespace {
// Static: the device holds the screen it has shown and must outlive every console call.
WindowsConsole console;
}  // namespace

void StartDeviceAndRunForm(bool line_mode, const char*& error) {
    if (line_mode) {
        static WindowsLineConsole line(ApplicationLineModeTexts());
        if (!line.Open(error)) return;
        RunApplicationForm();
    }
    if (!console.Open(error)) return;
    RunApplicationForm();
}
