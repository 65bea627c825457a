#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "records/records_entry.h"

// The fields of an exported application, in order: "started", "file", "letter_code", then every
// answer a record holds, by the answer's own name, in the record's order.
std::vector<std::string_view> ExportFieldNames();

// The saved applications among `entries` as CSV (RFC 4180): a heading of the field names, then a
// row for each, every field quoted, each line ending in CR LF. A field that starts with "=", "+",
// "-" or "@" gets a "'" in front, so that a spreadsheet shows it as text and never runs it as a
// formula. A record without the board's lines has those fields empty.
std::string CsvText(const std::vector<RecordsEntry>& entries);

// The same as a JSON array of objects, one for each application, the fields in the same order and
// each answer exactly as saved; a record without the board's lines has null for those fields.
std::string JsonText(const std::vector<RecordsEntry>& entries);
