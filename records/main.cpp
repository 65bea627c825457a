/*
 * Runs the one command the parsed options name and turns its outcome into the exit status. Listing
 * and export share a path: ScanForListing scans, sorts and filters the entries, then a text is
 * built whole from them and handed to Print. Checking skips the scan and reads just the named
 * files, while archiving is passed on to ArchiveRecords. Results go to standard output and
 * complaints to standard error, so a piped export stays free of them.
 */
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "records/record_reading.h"
#include "records/records_archive.h"
#include "records/records_export.h"
#include "records/records_listing.h"
#include "records/records_options.h"
#include "records/records_scan.h"
#include "records/records_usage.h"

namespace {

// What the tool writes to standard output: a failed write (a closed pipe, a full disk) is a failure.
int Print(const std::string& text, int status) {
    std::fputs(text.c_str(), stdout);
    // The text may sit in stdio's buffer until the flush, so a failure may show up just here;
    // ferror also catches one from fputs. Either replaces the caller's status.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "zarnapp-records: standard output: %s\n", std::strerror(errno));
        return kRecordsFailed;
    }
    return status;
}

int Failed(const std::string& message) {
    std::fprintf(stderr, "zarnapp-records: %s\n", Printable(message).c_str());
    return kRecordsFailed;
}

// The entries of the directory that started within the days asked for, oldest first; an entry
// that cannot be read is told of on standard error and makes the status 3.
int ScanForListing(const RecordsOptions& options, std::vector<RecordsEntry>& entries) {
    RecordsScan scan = ScanRecordsDirectory(options.directory);
    // Returns before `entries` is filled, so the callers print the text of an empty list and keep
    // the failure status.
    if (!scan.problem.empty()) return Failed(options.directory + ": " + scan.problem);
    SortOldestFirst(scan.entries);
    entries = StartedWithin(scan.entries, options.since, options.until);
    int status = kRecordsDone;
    for (const RecordsEntry& entry : entries) {
        // Runs over the filtered entries, so an unreadable one outside the days asked for does not
        // affect the status; one found here settles it, and the rest are still listed.
        if (entry.state == EntryState::kUnreadable) status = Failed(entry.path + ": " + entry.problem);
    }
    return status;
}

int List(const RecordsOptions& options) {
    std::vector<RecordsEntry> entries;
    const int status = ScanForListing(options, entries);
    return Print(ListingText(entries), status);
}

int Export(const RecordsOptions& options) {
    std::vector<RecordsEntry> entries;
    const int status = ScanForListing(options, entries);
    for (const RecordsEntry& entry : entries) {
        if (entry.state == EntryState::kNotRecord) {
            std::fprintf(stderr, "zarnapp-records: left out %s: not a record: %s\n", Printable(entry.path).c_str(),
                         entry.problem.c_str());
        }
    }
    return Print(options.format == ExportFormat::kCsv ? CsvText(entries) : JsonText(entries), status);
}

int Check(const RecordsOptions& options) {
    std::string text;
    int status = kRecordsDone;
    for (const std::string& file : options.files) {
        // AT_FDCWD makes a relative name start from the current directory.
        const RecordsEntry entry = ReadRecordFile(AT_FDCWD, file, file);
        text += Printable(file) + ": ";
        if (entry.state == EntryState::kSaved) {
            text += "a record\n";
            continue;
        }
        // One bad file settles the status for the run: later good files do not reset it, and an
        // unreadable file counts the same as one that is no record.
        status = kRecordsNotARecord;
        text += (entry.state == EntryState::kUnreadable ? "cannot be read: " : "not a record: ") + entry.problem + "\n";
    }
    return Print(text, status);
}

}  // namespace

int main(int argc, char* argv[]) {
    // A program the tool runs that stops reading fails the write, rather than ending the tool.
    signal(SIGPIPE, SIG_IGN);
    const RecordsOptions options = ParseRecordsOptions(std::vector<std::string>(argv + 1, argv + argc));
    switch (options.command) {
        case RecordsCommand::kShowHelp: return Print(kRecordsUsage, kRecordsDone);
        case RecordsCommand::kShowVersion: return Print("zarnapp-records " ZARNAPP_VERSION "\n", kRecordsDone);
        case RecordsCommand::kRefuse:
            std::fprintf(stderr, "zarnapp-records: %s; 'zarnapp-records --help' lists the commands\n",
                         Printable(options.refusal).c_str());
            return kRecordsRefused;
        case RecordsCommand::kList: return List(options);
        case RecordsCommand::kExport: return Export(options);
        case RecordsCommand::kCheck: return Check(options);
        case RecordsCommand::kArchive: return ArchiveRecords(options.directory, options.archive, options.dry_run);
    }
    // Reached when `command` holds none of the values above.
    return kRecordsFailed;
}
