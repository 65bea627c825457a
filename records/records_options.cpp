/*
 * Reads the command line into one options value in a single pass from left to right. The first
 * argument picks the command, which then decides which options are known. Errors are not thrown:
 * they come back as the refuse command with a reason, so a caller must look at the command before
 * using other fields. Requirements that concern the whole line, such as a missing format, are
 * tested after the loop, since options and operands may come in any order.
 */
#include "records/records_options.h"

#include "records/utc_time.h"

namespace {

RecordsOptions Refused(std::string why) {
    RecordsOptions options;
    options.command = RecordsCommand::kRefuse;
    options.refusal = std::move(why);
    return options;
}

std::optional<RecordsCommand> CommandNamed(const std::string& name) {
    if (name == "list") return RecordsCommand::kList;
    if (name == "export") return RecordsCommand::kExport;
    if (name == "check") return RecordsCommand::kCheck;
    if (name == "archive") return RecordsCommand::kArchive;
    if (name == "-h" || name == "--help") return RecordsCommand::kShowHelp;
    if (name == "-V" || name == "--version") return RecordsCommand::kShowVersion;
    return std::nullopt;
}

}  // namespace

RecordsOptions ParseRecordsOptions(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return Refused("no command given");
    const std::optional<RecordsCommand> command = CommandNamed(arguments[0]);
    if (!command) return Refused("unknown command '" + arguments[0] + "'");
    RecordsOptions options;
    options.command = *command;
    // Returns before the rest is looked at, so whatever follows is neither checked nor refused.
    if (*command == RecordsCommand::kShowHelp || *command == RecordsCommand::kShowVersion) return options;

    bool format_given = false;
    bool options_ended = false;
    std::vector<std::string> operands;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // An empty argument and a lone "-" are too short to be options and count as operands, as
        // does everything after "--".
        if (options_ended || argument.size() < 2 || argument[0] != '-') {
            operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            options_ended = true;
            continue;
        }
        // Help wins over requirements still unmet, as in "export --help", but not over an error
        // found further left.
        if (argument == "-h" || argument == "--help") {
            options.command = RecordsCommand::kShowHelp;
            return options;
        }
        const std::size_t equals = argument.find('=');
        // Without "=", the position is npos and the name is the whole argument.
        const std::string name = argument.substr(0, equals);
        // The option's value: after "=", or the next argument.
        auto value = [&]() -> std::optional<std::string> {
            // Splits at the first "=", so --to=a=b gives "a=b", and --since= gives an empty value
            // and does not reach for the next argument. The branch below moves i forward, so this
            // must be called once at most for an option, and only after its name has matched. It
            // takes the next argument whatever it looks like: in "--to --help" the archive is
            // named "--help".
            if (equals != std::string::npos) return argument.substr(equals + 1);
            if (i + 1 < arguments.size()) return arguments[++i];
            return std::nullopt;
        };
        const bool listing = *command == RecordsCommand::kList || *command == RecordsCommand::kExport;
        if (listing && (name == "--since" || name == "--until")) {
            const std::optional<std::string> date = value();
            if (!date) return Refused(name + " needs a date, YYYY-MM-DD");
            const std::optional<std::time_t> day = DayStart(*date);
            if (!day) return Refused(name + " takes a date as YYYY-MM-DD, not '" + *date + "'");
            (name == "--since" ? options.since : options.until) = day;
        } else if (*command == RecordsCommand::kExport && (argument == "--csv" || argument == "--json")) {
            if (format_given) return Refused("export takes one of --csv and --json");
            format_given = true;
            options.format = argument == "--csv" ? ExportFormat::kCsv : ExportFormat::kJson;
        } else if (*command == RecordsCommand::kArchive && name == "--to") {
            const std::optional<std::string> archive = value();
            // An empty name must be refused here, because after the loop an empty archive means
            // that --to was not given. When --to is repeated, the last one counts.
            if (!archive || archive->empty()) return Refused("--to needs the archive's name");
            options.archive = *archive;
        } else if (*command == RecordsCommand::kArchive && argument == "--dry-run") {
            options.dry_run = true;
        } else {
            return Refused("unknown option '" + argument + "' for " + arguments[0]);
        }
    }
    if (*command == RecordsCommand::kExport && !format_given) return Refused("export needs --csv or --json");
    if (*command == RecordsCommand::kArchive && options.archive.empty()) return Refused("archive needs --to FILE");
    if (*command == RecordsCommand::kCheck) {
        if (operands.empty()) return Refused("check needs a file");
        options.files = operands;
        return options;
    }
    // With no operand, the default directory "." stands.
    if (operands.size() > 1) return Refused(arguments[0] + " takes one directory");
    if (!operands.empty()) options.directory = operands[0];
    return options;
}
