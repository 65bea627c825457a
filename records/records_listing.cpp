/*
 * Sorts, filters and prints scanned entries as a table of aligned columns. Each entry becomes a
 * row of ready text first, since the width of a column is known only once all its cells are. The
 * heading is laid out as an ordinary row, so it counts towards the widths too. Sorting changes the
 * caller's list in place, while filtering returns copies in the order given.
 */
#include "records/records_listing.h"

#include <algorithm>
#include <array>

#include "records/record_reading.h"
#include "records/utc_time.h"

namespace {

constexpr std::size_t kColumnCount = 8;
using ListingRow = std::array<std::string, kColumnCount>;
const ListingRow kListingHeading = {"STARTED", "STATE", "CODE", "HANDLE", "REAL NAME", "E-MAIL", "BOARD", "FILE"};
constexpr std::string_view kColumnGap = "  ";

ListingRow RowOf(const RecordsEntry& entry) {
    ListingRow row;
    row[0] = UtcText(entry.started);
    row[1] = StateText(entry.state);
    // Other states carry no answers, so their cells from CODE to BOARD stay empty. The path may
    // come from a file name with control bytes in it, hence Printable below.
    if (entry.state == EntryState::kSaved) {
        const AnswerSet& answers = entry.answers;
        row[2] = answers.letter_code.View();
        row[3] = answers.handle.View();
        row[4] = answers.real_name.View();
        row[5] = answers.email.View();
        row[6] = RunsBoard(answers) ? "yes" : "no";
    }
    row[7] = Printable(entry.path);
    return row;
}

}  // namespace

void SortOldestFirst(std::vector<RecordsEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const RecordsEntry& a, const RecordsEntry& b) {
        // Records of one session share its start time; the path settles their order, so the result
        // does not depend on the order the directory was read in.
        return a.started != b.started ? a.started < b.started : a.path < b.path;
    });
}

std::vector<RecordsEntry> StartedWithin(const std::vector<RecordsEntry>& entries, std::optional<std::time_t> since,
                                        std::optional<std::time_t> until) {
    std::vector<RecordsEntry> within;
    for (const RecordsEntry& entry : entries) {
        if (since && entry.started < *since) continue;
        // The last day counts in full: with until at 0, an entry started at second 86399 stays and
        // one at 86400 is dropped.
        if (until && entry.started >= *until + kSecondsInADay) continue;
        within.push_back(entry);
    }
    return within;
}

std::string_view StateText(EntryState state) {
    switch (state) {
        case EntryState::kSaved: return "saved";
        case EntryState::kInProgress: return "in progress";
        case EntryState::kAbandoned: return "abandoned";
        case EntryState::kNotRecord: return "not a record";
        case EntryState::kUnreadable: return "unreadable";
    }
    // Reached only by a value outside the enumeration. Without a default case, compilers can warn
    // when a new state is not handled above.
    return "";
}

std::string ListingText(const std::vector<RecordsEntry>& entries) {
    std::vector<ListingRow> rows = {kListingHeading};
    for (const RecordsEntry& entry : entries) rows.push_back(RowOf(entry));
    std::array<std::size_t, kColumnCount> widths{};
    for (const ListingRow& row : rows) {
        for (std::size_t column = 0; column < kColumnCount; ++column) {
            widths[column] = std::max(widths[column], row[column].size());
        }
    }
    std::string text;
    for (const ListingRow& row : rows) {
        for (std::size_t column = 0; column + 1 < kColumnCount; ++column) {
            text += row[column];
            // Cannot wrap below zero, as the width is the maximum over these same rows. If "in
            // progress" (11) is the widest state, "saved" (5) gets 6 spaces and then the gap. The
            // last column is left unpadded, so no line ends in filler.
            text.append(widths[column] - row[column].size(), ' ');
            text += kColumnGap;
        }
        text += row[kColumnCount - 1];
        text += '\n';
    }
    return text;
}
