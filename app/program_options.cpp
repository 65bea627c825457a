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
    bool accessible = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") break;
        if (argument.size() < 2 || argument[0] != '-') continue;
        if (argument == "--accessible") {
            accessible = true;
            continue;
        }
        for (const KnownOption& option : kKnownOptions) {
            if (argument == option.name) return {option.action, nullptr, accessible};
        }
        return {ProgramAction::RefuseOption, argv[i], accessible};
    }
    return {ProgramAction::RunForm, nullptr, accessible};
}
