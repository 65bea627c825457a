#include "app/record_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "app/record_captions.h"
#include "console/console.h"

// The record is written to a hidden temporary file beside it and renamed over the record's name
// only once it is complete and on disk, so a failure never leaves a partial or emptied record.
//
// Location in the run-time error line, "SSSS:LLLL":
//   SSSS  step that failed                      code
//   0001  letter code refused (holds "/")       EINVAL
//   0002  creating the temporary file           errno
//   0003  writing out the buffer                101 for a short write or a full disk, else errno
//   0004  syncing the temporary file            errno
//   0005  closing the temporary file            errno
//   0006  renaming it over the record's name    errno
//   LLLL  the record line (1-19) whose check saw the failure; 0000 outside the lines,
//         which for 0003 means the last write-out before the sync.

namespace {

enum class RecordStep : std::uint16_t { RefuseName = 1, Create, Write, Sync, Close, Rename };

constexpr std::string_view kRecordSuffix = "-zarn.app";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::uint8_t kDiskFullCode = 101;
// A record is under 1 KB; a small buffer still locates a write failure at a line.
constexpr std::size_t kWriteBufferSize = 128;
// Only a stale file left by an earlier process with the same id can be in the way.
constexpr int kCreateAttempts = 100;

// A text held in place, kept terminated for the system calls.
template <std::size_t Capacity>
struct FixedText {
    char text[Capacity + 1] = {};
    std::size_t length = 0;

    std::string_view View() const { return {text, length}; }
};

template <std::size_t Capacity>
void Append(FixedText<Capacity>& target, std::string_view characters) {
    const std::size_t room = Capacity - target.length;
    const std::size_t count = characters.size() < room ? characters.size() : room;
    std::memcpy(target.text + target.length, characters.data(), count);
    target.length += count;
    target.text[target.length] = '\0';
}

template <std::size_t Capacity>
void AppendDigits(FixedText<Capacity>& target, unsigned long value, unsigned base, int min_digits) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    char reversed[24];
    int count = 0;
    do {
        reversed[count++] = kDigits[value % base];
        value /= base;
    } while (value != 0 || count < min_digits);
    while (count > 0) Append(target, std::string_view(&reversed[--count], 1));
}

// Room for any answer the field type holds, so a long code still reaches the file system whole.
constexpr std::size_t kRecordNameCapacity = 255 + kRecordSuffix.size();
// "." + record name + "." + process id + "." + attempt + ".tmp"
constexpr std::size_t kTemporaryNameCapacity = kRecordNameCapacity + 40;
// "Runtime error 101 at 0003:0013." CR LF
constexpr std::size_t kErrorLineCapacity = 40;

using RecordName = FixedText<kRecordNameCapacity>;
using TemporaryName = FixedText<kTemporaryNameCapacity>;

struct RecordFile {
    TemporaryName temporary_name;
    int descriptor = -1;
    char buffer[kWriteBufferSize];
    std::size_t buffered = 0;
    // The first write failure's code; 0 while every write-out has gone through.
    std::uint8_t write_failure = 0;
};

[[noreturn]] void EndRun(RecordStep step, int line, int code) {
    FixedText<kErrorLineCapacity> error_line;
    Append(error_line, "Runtime error ");
    AppendDigits(error_line, static_cast<unsigned long>(code), 10, 3);
    Append(error_line, " at ");
    AppendDigits(error_line, static_cast<unsigned long>(step), 16, 4);
    Append(error_line, ":");
    AppendDigits(error_line, static_cast<unsigned long>(line), 16, 4);
    Append(error_line, ".\r\n");
    ProgramExitWithLine(static_cast<std::uint8_t>(code), error_line.View());
}

// Clears away the unfinished temporary file before the run ends; the record itself is untouched.
[[noreturn]] void Abandon(RecordFile& file, RecordStep step, int line, int code) {
    if (file.descriptor >= 0) close(file.descriptor);
    unlink(file.temporary_name.text);
    EndRun(step, line, code);
}

bool IsLackOfSpace(int code) { return code == ENOSPC || code == EFBIG || code == EDQUOT; }

void WriteOut(RecordFile& file) {
    const std::size_t count = file.buffered;
    file.buffered = 0;
    if (file.write_failure != 0 || count == 0) return;
    ssize_t written;
    do {
        written = write(file.descriptor, file.buffer, count);
    } while (written < 0 && errno == EINTR);
    if (written < 0) {
        file.write_failure = IsLackOfSpace(errno) ? kDiskFullCode : static_cast<std::uint8_t>(errno);
    } else if (static_cast<std::size_t>(written) < count) {
        file.write_failure = kDiskFullCode;
    }
}

void Put(RecordFile& file, std::string_view characters) {
    while (!characters.empty()) {
        const std::size_t room = kWriteBufferSize - file.buffered;
        const std::size_t count = characters.size() < room ? characters.size() : room;
        std::memcpy(file.buffer + file.buffered, characters.data(), count);
        file.buffered += count;
        characters.remove_prefix(count);
        if (file.buffered == kWriteBufferSize) WriteOut(file);
    }
}

void CheckWrites(RecordFile& file, int line) {
    if (file.write_failure != 0) Abandon(file, RecordStep::Write, line, file.write_failure);
}

void FormRecordName(const AnswerSet& answers, RecordName& name) {
    const std::string_view code = answers.letter_code.View();
    // The record belongs in the current directory; a code that names another place is refused.
    if (code.find('/') != std::string_view::npos) EndRun(RecordStep::RefuseName, 0, EINVAL);
    Append(name, code);
    Append(name, kRecordSuffix);
}

void CreateTemporaryFile(const RecordName& record_name, RecordFile& file) {
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        file.temporary_name = {};
        Append(file.temporary_name, ".");
        Append(file.temporary_name, record_name.View());
        Append(file.temporary_name, ".");
        AppendDigits(file.temporary_name, static_cast<unsigned long>(getpid()), 10, 1);
        Append(file.temporary_name, ".");
        AppendDigits(file.temporary_name, static_cast<unsigned long>(attempt), 10, 1);
        Append(file.temporary_name, kTemporarySuffix);
        // 0666 lets the umask decide, as for any new file the user makes.
        file.descriptor = open(file.temporary_name.text, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file.descriptor >= 0) return;
        if (errno != EEXIST) break;
    }
    EndRun(RecordStep::Create, 0, errno);
}

void WriteLine(RecordFile& file, const AnswerSet& answers, const RecordLine& line) {
    for (int i = 0; i < line.piece_count; ++i) {
        Put(file, line.pieces[i].text);
        Put(file, (answers.*line.pieces[i].answer).View());
    }
    Put(file, "\r\n");
}

}  // namespace

void WriteApplicationRecord(const AnswerSet& answers) {
    RecordName record_name;
    FormRecordName(answers, record_name);

    RecordFile file;
    CreateTemporaryFile(record_name, file);

    const int line_count = RunsBoard(answers) ? kRecordLineCount : kRecordLinesWithoutBoard;
    for (int line = 1; line <= line_count; ++line) {
        WriteLine(file, answers, RecordLines[line - 1]);
        CheckWrites(file, line);
    }
    WriteOut(file);
    CheckWrites(file, 0);

    if (fsync(file.descriptor) != 0) Abandon(file, RecordStep::Sync, 0, errno);
    const int descriptor = file.descriptor;
    file.descriptor = -1;
    if (close(descriptor) != 0) Abandon(file, RecordStep::Close, 0, errno);
    // Replaces whatever has the record's name, a symbolic link included, in one step.
    if (std::rename(file.temporary_name.text, record_name.text) != 0) Abandon(file, RecordStep::Rename, 0, errno);
}
