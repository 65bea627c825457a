#include "app/record_writer.h"

#include <cstddef>
#include <cstring>
#include <string_view>

#include "app/fixed_text.h"
#include "app/record_captions.h"
#include "app/record_file.h"
#include "console/console.h"

// The record's bytes and the failure report; the file under it is the system's (record_file.h).

namespace {

// A record is under 1 KB; a small buffer still locates a write failure at a line.
constexpr std::size_t kWriteBufferSize = 128;

using RecordName = FixedText<kRecordNameCapacity>;

RecordName FormRecordName(std::string_view letter_code) {
    RecordName name;
    Append(name, letter_code);
    Append(name, kRecordNameSuffix);
    return name;
}

struct RecordBuffer {
    RecordFile& file;
    char bytes[kWriteBufferSize] = {};
    std::size_t buffered = 0;
    // The first write failure's code; 0 while every write-out has gone through. Once a failure
    // is noted, the writes that follow before the check do nothing.
    int failure_code = 0;
};

void WriteOut(RecordBuffer& buffer) {
    const std::size_t count = buffer.buffered;
    buffer.buffered = 0;
    if (buffer.failure_code != 0 || count == 0) return;
    buffer.failure_code = buffer.file.Write(buffer.bytes, count);
}

void Put(RecordBuffer& buffer, std::string_view characters) {
    while (!characters.empty()) {
        const std::size_t room = kWriteBufferSize - buffer.buffered;
        const std::size_t count = characters.size() < room ? characters.size() : room;
        std::memcpy(buffer.bytes + buffer.buffered, characters.data(), count);
        buffer.buffered += count;
        characters.remove_prefix(count);
        if (buffer.buffered == kWriteBufferSize) WriteOut(buffer);
    }
}

void WriteLine(RecordBuffer& buffer, const AnswerSet& answers, const RecordLine& line) {
    for (int i = 0; i < line.piece_count; ++i) {
        Put(buffer, line.pieces[i].text);
        Put(buffer, (answers.*line.pieces[i].answer).View());
    }
    Put(buffer, "\r\n");
}

}  // namespace

RecordFailure SaveApplicationRecord(const AnswerSet& answers) {
    const std::string_view code = answers.letter_code.View();
    // The record belongs in the current directory; a code that names another place is refused.
    if (code.find_first_of(kPlaceCharacters) != std::string_view::npos) {
        return {RecordStep::kRefuseName, 0, kPlaceRefusedCode};
    }
    const RecordName record_name = FormRecordName(code);

    RecordFile file;
    if (const RecordFailure failure = file.Create(record_name.text)) return failure;
    RecordBuffer buffer{file};
    const int line_count = RunsBoard(answers) ? kRecordLineCount : kRecordLinesWithoutBoard;
    for (int line = 1; line <= line_count; ++line) {
        WriteLine(buffer, answers, kRecordLines[line - 1]);
        if (buffer.failure_code != 0) return {RecordStep::kWrite, line, buffer.failure_code};
    }
    WriteOut(buffer);
    if (buffer.failure_code != 0) return {RecordStep::kWrite, 0, buffer.failure_code};
    return file.Commit();
}

void WriteApplicationRecord(const AnswerSet& answers) {
    // The file is closed and cleared away, and the signals given back, before the run ends.
    if (const RecordFailure failure = SaveApplicationRecord(answers)) EndRecordRun(failure);
    FixedText<kRecordNameCapacity + 64> saved;
    Append(saved, "Saved as ");
    Append(saved, FormRecordName(answers.letter_code.View()).View());
    Append(saved, " in the current directory.");
    ConsoleAnnounce(saved.View());
}
