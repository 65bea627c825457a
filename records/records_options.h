#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

// What the command line asks of zarnapp-records.
enum class RecordsCommand {
    kList,
    kExport,
    kCheck,
    kArchive,
    kShowHelp,
    kShowVersion,
    kRefuse,  // a command line it does not take; `refusal` says why
};

enum class ExportFormat { kCsv, kJson };

struct RecordsOptions {
    RecordsCommand command = RecordsCommand::kRefuse;
    std::string directory = ".";       // list, export, archive
    std::vector<std::string> files;    // check
    std::optional<std::time_t> since;  // list, export: the start of the first day
    std::optional<std::time_t> until;  // list, export: the start of the last day
    ExportFormat format = ExportFormat::kCsv;
    std::string archive;  // archive --to
    bool dry_run = false;
    std::string refusal;
};

// argv[1..]: a command, then its options and operands in any order; "--" ends the options. Each
// option's value follows it as the next argument or after "=".
RecordsOptions ParseRecordsOptions(const std::vector<std::string>& arguments);
