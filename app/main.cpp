#include <cstdio>
#include <cstdlib>

#include "app/device_start.h"
#include "app/program_options.h"
#include "app/program_usage.h"

namespace {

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

// The form refused answers that come from a file or a pipe: the line mode takes them.
int RefuseForm(const DeviceRefusal& refusal) {
    if (refusal.input_is_terminal) return Refuse(refusal.error);
    std::fprintf(stderr, "zarnapp: %s; %s\n", refusal.error, kAnswersFromAFile);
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
    const DeviceRefusal refusal = StartDeviceAndRunForm(line_mode);
    return refusal.by_form ? RefuseForm(refusal) : Refuse(refusal.error);
}
