#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/records_entry.h"

// The entries sorted by when they started, oldest first (then by path).
void SortOldestFirst(std::vector<RecordsEntry>& entries);

// Those that started on the day `since` or later and on the day `until` or earlier (both the
// start of a day, UTC), in order.
std::vector<RecordsEntry> StartedWithin(const std::vector<RecordsEntry>& entries, std::optional<std::time_t> since,
                                        std::optional<std::time_t> until);

// How an entry's state is shown: "saved", "in progress", "abandoned", "not a record", "unreadable".
std::string_view StateText(EntryState state);

// A heading and a line for each entry, in columns: when it started, its state, the letter
// code, handle, real name and e-mail address, whether the applicant runs a board, and its path.
std::string ListingText(const std::vector<RecordsEntry>& entries);
