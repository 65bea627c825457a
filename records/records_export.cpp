/*
 * Turns scanned entries into CSV or JSON text, passing over those whose state is not saved. Field
 * names and field values are built apart, each by walking the same table of record lines, and are
 * matched by position alone. An answer the record has no line for travels as an empty optional
 * until each format decides how to show it. Both formats return the whole text and leave writing
 * it to the caller.
 */
#include "records/records_export.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "app/record_captions.h"
#include "records/answer_names.h"
#include "records/utc_time.h"

namespace {

constexpr std::string_view kFormulaStarts = "=+-@";

// One application's fields in the order of ExportFieldNames(); none for an answer the record has
// no line for.
std::vector<std::optional<std::string>> FieldsOf(const RecordsEntry& entry) {
    const AnswerSet& answers = entry.answers;
    std::vector<std::optional<std::string>> fields = {UtcText(entry.started), entry.path,
                                                      std::string(answers.letter_code.View())};
    const int saved_lines = RunsBoard(answers) ? kRecordLineCount : kRecordLinesWithoutBoard;
    for (int line = 0; line < kRecordLineCount; ++line) {
        for (int piece = 0; piece < kRecordLines[line].piece_count; ++piece) {
            const FieldText& answer = answers.*kRecordLines[line].pieces[piece].answer;
            fields.push_back(line < saved_lines ? std::optional<std::string>(answer.View()) : std::nullopt);
        }
    }
    return fields;
}

// The formula test looks at the first character alone, and a quote inside is doubled: =1"2 becomes
// "'=1""2".
std::string CsvField(std::string_view text) {
    std::string field = "\"";
    if (!text.empty() && kFormulaStarts.find(text[0]) != std::string_view::npos) field += '\'';
    for (char c : text) {
        if (c == '"') field += '"';
        field += c;
    }
    return field + "\"";
}

void AppendCsvRow(std::string& text, const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) text += ',';
        text += CsvField(fields[i]);
    }
    text += "\r\n";
}

}  // namespace

std::vector<std::string_view> ExportFieldNames() {
    std::vector<std::string_view> names = {"started", "file", NameOfAnswer(&AnswerSet::letter_code)};
    // Must walk the table just as FieldsOf does, or answers end up under the wrong names.
    for (const RecordLine& line : kRecordLines) {
        for (int piece = 0; piece < line.piece_count; ++piece) names.push_back(NameOfAnswer(line.pieces[piece].answer));
    }
    return names;
}

std::string CsvText(const std::vector<RecordsEntry>& entries) {
    std::string text;
    const std::vector<std::string_view> names = ExportFieldNames();
    AppendCsvRow(text, std::vector<std::string>(names.begin(), names.end()));
    for (const RecordsEntry& entry : entries) {
        if (entry.state != EntryState::kSaved) continue;
        std::vector<std::string> row;
        // A missing answer and a blank one look the same here; JsonText keeps them apart.
        for (const std::optional<std::string>& field : FieldsOf(entry)) row.push_back(field.value_or(""));
        AppendCsvRow(text, row);
    }
    return text;
}

std::string JsonText(const std::vector<RecordsEntry>& entries) {
    const std::vector<std::string_view> names = ExportFieldNames();
    nlohmann::ordered_json applications = nlohmann::ordered_json::array();
    for (const RecordsEntry& entry : entries) {
        if (entry.state != EntryState::kSaved) continue;
        const std::vector<std::optional<std::string>> fields = FieldsOf(entry);
        // The ordered type keeps keys as inserted; the plain json type would sort them by name.
        nlohmann::ordered_json application = nlohmann::ordered_json::object();
        for (std::size_t i = 0; i < names.size(); ++i) {
            application[std::string(names[i])] = fields[i] ? nlohmann::ordered_json(*fields[i]) : nullptr;
        }
        applications.push_back(std::move(application));
    }
    return applications.dump(2) + "\n";
}
