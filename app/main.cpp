#include <cstdio>
#include <cstdlib>

#include "app/application_form.h"
#include "app/form_prompts.h"
#include "app/program_options.h"
#include "app/program_usage.h"
#ifdef _WIN32
#include <io.h>

#include <cstring>

#include "app/record_file.h"
#include "console/line/windows_line_console.h"
#include "console/windows/windows_console.h"
using PlatformConsole = WindowsConsole;
#else
#include <unistd.h>

#include "console/line/line_console.h"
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

int Refuse(const char* error) {
    std::fprintf(stderr, "zarnapp: %s\n", error);
    return 1;
}

bool InputIsTerminal() {
#ifdef _WIN32
    return _isatty(0) != 0;
#else
    return isatty(STDIN_FILENO) != 0;
#endif
}

// The form refused answers that come from a file or a pipe: the line mode takes them.
int RefuseForm(const char* error) {
    if (InputIsTerminal()) return Refuse(error);
    std::fprintf(stderr, "zarnapp: %s; %s\n", error, kAnswersFromAFile);
    return 1;
}

// ACCESSIBLE set to anything but the empty text asks for the line mode, as it does of other tools.
bool AccessibleRequested() {
    const char* accessible = std::getenv("ACCESSIBLE");
    return accessible != nullptr && accessible[0] != '\0';
}
}  // namespace

int main(int argc, char* argv[]) {
    const ProgramOptions options = ParseProgramOptions(argc, argv);
    switch (options.action) {
        case ProgramAction::kShowHelp: return PrintAndExit(kProgramUsage);
        case ProgramAction::kShowVersion: return PrintAndExit("zarnapp " ZARNAPP_VERSION "\n");
        case ProgramAction::kRefuseOption:
            std::fprintf(stderr, "zarnapp: unknown option '%s'; 'zarnapp --help' lists the options\n",
                         options.refused_option);
            return 1;
        case ProgramAction::kRunForm: break;
    }
    const bool line_mode = options.accessible || AccessibleRequested();
    const char* error = nullptr;
#ifndef _WIN32
    // The line mode where it is asked for, and where the terminal cannot show the form.
    if (line_mode || (!terminal.Open(error) && terminal.RefusedTerminalType())) {
        static LineConsole line(ApplicationLineModeTexts());
        if (!line.Open(line_mode, error)) return Refuse(error);
        RunApplicationForm();
    }
    if (error != nullptr) return RefuseForm(error);
#else
    if (line_mode) {
        static WindowsLineConsole line(ApplicationLineModeTexts());
        if (!line.Open(error)) return Refuse(error);
        RunApplicationForm();
    }
    if (!terminal.Open(error)) return RefuseForm(error);
    terminal.SetSavedRecordQuery(CopySavedRecordName);
#endif
    RunApplicationForm();
}
