/*
 * Turns the command line into one action in a single pass from left to right, which ends at the
 * first deciding option. An --accessible met before that point is kept in the result; one after it
 * goes unread.
 */
#include "app/program_options.h"

#include <string_view>

namespace {

struct KnownOption {
    std::string_view name;
    ProgramAction action;
};

constexpr KnownOption kKnownOptions[] = {
    {"--help", ProgramAction::kShowHelp},
    {"-h", ProgramAction::kShowHelp},
    {"--version", ProgramAction::kShowVersion},
    {"-V", ProgramAction::kShowVersion},
};

}  // namespace

ProgramOptions ParseProgramOptions(int argc, const char* const argv[]) {
    bool accessible = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") break;
        // The size test comes first, so argument[0] is not read from an empty argument.
        if (argument.size() < 2 || argument[0] != '-') continue;
        if (argument == "--accessible") {
            accessible = true;
            continue;
        }
        for (const KnownOption& option : kKnownOptions) {
            if (argument == option.name) return {option.action, nullptr, accessible};
        }
        // Hands back the caller's own pointer, so the result must not outlive argv.
        return {ProgramAction::kRefuseOption, argv[i], accessible};
    }
    return {ProgramAction::kRunForm, nullptr, accessible};
}
