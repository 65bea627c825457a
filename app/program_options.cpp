#include "app/program_options.h"

#include <string_view>

namespace {

struct KnownOption {
    std::string_view name;
    ProgramAction action;
};

constexpr KnownOption kKnownOptions[] = {
    {"--help", ProgramAction::ShowHelp},
    {"-h", ProgramAction::ShowHelp},
    {"--version", ProgramAction::ShowVersion},
    {"-V", ProgramAction::ShowVersion},
};

}  // namespace

ProgramOptions ParseProgramOptions(int argc, const char* const argv[]) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") break;
        if (argument.size() < 2 || argument[0] != '-') continue;
        for (const KnownOption& option : kKnownOptions) {
            if (argument == option.name) return {option.action, nullptr};
        }
        return {ProgramAction::RefuseOption, argv[i]};
    }
    return {ProgramAction::RunForm, nullptr};
}
