#include <cstdio>

#include "app/application_form.h"
#include "app/program_options.h"
#include "app/program_usage.h"
#ifdef _WIN32
#include <cstring>

#include "app/record_file.h"
#include "console/windows/windows_console.h"
using PlatformConsole = WindowsConsole;
#else
#include "console/terminal/terminal_console.h"
using PlatformConsole = TerminalConsole;
#endif

namespace {
// Static: the device holds the screen it has shown and must outlive every console call.
PlatformConsole terminal;

#ifdef _WIN32
std::size_t CopySavedRecordName(char* name, std::size_t capacity) {
    const SavedRecordName saved = LastSavedRecordName();
    const std::size_t length = saved.length < capacity ? saved.length : capacity;
    std::memcpy(name, saved.text, length);
    return length;
}
#endif

// Help and version go to standard output; a failed write (a closed pipe, a full disk) is an error.
int PrintAndExit(const char* text) {
    std::fputs(text, stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::perror("zarnapp: standard output");
        return 1;
    }
    return 0;
}
}  // namespace

int main(int argc, char* argv[]) {
    const ProgramOptions options = ParseProgramOptions(argc, argv);
    switch (options.action) {
        case ProgramAction::ShowHelp: return PrintAndExit(ProgramUsage);
        case ProgramAction::ShowVersion: return PrintAndExit("zarnapp " ZARNAPP_VERSION "\n");
        case ProgramAction::RefuseOption:
            std::fprintf(stderr, "zarnapp: unknown option '%s'; 'zarnapp --help' lists the options\n",
                         options.refused_option);
            return 1;
        case ProgramAction::RunForm: break;
    }
    const char* error = nullptr;
    if (!terminal.Open(error)) {
        std::fprintf(stderr, "zarnapp: %s\n", error);
        return 1;
    }
#ifdef _WIN32
    terminal.SetSavedRecordQuery(CopySavedRecordName);
#endif
    RunApplicationForm();
}
