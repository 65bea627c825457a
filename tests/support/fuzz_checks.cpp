/*
 * Turns arbitrary bytes into input for the key decoder, the screen image expander, the field
 * editor, the whole form and the line mode, and checks rules that must hold whatever the bytes
 * are. A Find function that needs settings takes them from the leading bytes, uses the rest as
 * keys or data, runs the real code and returns a description of the first broken rule, or an empty
 * string. The whole-form and line-mode checks share one private directory per process, which
 * InPrivateDirectory empties and enters before the check and leaves after it.
 */
#include "tests/support/fuzz_checks.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "app/application_form.h"
#include "app/form_fields.h"
#include "app/form_prompts.h"
#include "app/record_captions.h"
#include "console/console.h"
#include "console/console_key.h"
#include "console/keys/key_decoder.h"
#include "console/line/line_transcript.h"
#include "console/memory/memory_console.h"
#include "screen/field_editor.h"
#include "screen/field_text.h"
#include "screen/screen_image.h"
#include "tests/support/screen_text.h"
#include "tests/support/temp_directory.h"

namespace {

// A Unicode scalar value past ASCII: no surrogate, nothing beyond the last plane.
bool IsUnicodeCharacterAboveAscii(std::uint32_t code) {
    return code >= 0x80 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

// Ctrl-Z and Ctrl-\ come out as Suspend and Break, Del as Backspace, and Esc only from the wait
// or from the byte ending a `CSI ... u` key or a terminal's answer (`u`, `c`).
bool IsKnownOrdinaryCode(std::uint32_t code, bool esc_may_come) {
    if (code == kKeyEscape) return esc_may_come;
    return code >= 1 && code <= 126 && code != 0x1A && code != 0x1C;
}

}  // namespace

// The same key can be right or wrong by where it came from: code 27 passes after a wait or after
// the byte `u` or `c`, and fails after, say, `A`. A kind outside the enumeration matches no case
// and is refused, so a decoder that counts a slot it never filled is caught by the kUnwritten left
// there.
bool IsKeyTheConsoleKnows(ConsoleKey key, bool from_timeout, std::uint8_t fed_byte) {
    const bool esc_may_come = from_timeout || fed_byte == 'u' || fed_byte == 'c';
    switch (key.kind) {
        case ConsoleKeyKind::kOrdinary: return IsKnownOrdinaryCode(key.code, esc_may_come);
        case ConsoleKeyKind::kExtended: return IsExtendedSecondCode(key.code);
        case ConsoleKeyKind::kCharacter: return IsUnicodeCharacterAboveAscii(key.code);
        case ConsoleKeyKind::kBreak:
        case ConsoleKeyKind::kSuspend: return true;
    }
    return false;
}

namespace {

std::string DescribeKey(ConsoleKey key) {
    switch (key.kind) {
        case ConsoleKeyKind::kOrdinary: return "ordinary " + std::to_string(key.code);
        case ConsoleKeyKind::kExtended: return "extended " + std::to_string(key.code);
        case ConsoleKeyKind::kCharacter: return "character " + std::to_string(key.code);
        case ConsoleKeyKind::kBreak: return "break";
        case ConsoleKeyKind::kSuspend: return "suspend";
    }
    return "unknown kind " + std::to_string(static_cast<int>(key.kind));
}

// ---- Key decoder ----

// Past the last slot a call may fill: anything here means the decoder overran its output.
constexpr ConsoleKey kUnwritten{static_cast<ConsoleKeyKind>(0xEE), 0xEE};
// Slots added after the legal output, so that an overrun of up to this many keys lands in memory
// the check owns and changes a marker.
constexpr int kOutputGuard = 4;

// As the terminal device sets it up for xterm-256color, plus sequences for keys the console
// does not hand on, which must be refused.
void PrepareDecoder(KeyDecoder& decoder, bool utf8) {
    decoder.Reset(utf8);
    decoder.AddSequence("\x1bOH", kKeyHome);
    decoder.AddSequence("\x1bOD", kKeyLeft);
    decoder.AddSequence("\x1bOC", kKeyRight);
    decoder.AddSequence("\x1bOF", kKeyEnd);
    decoder.AddSequence("\x1b[2~", kKeyInsert);
    decoder.AddSequence("\x1b[3~", kKeyDelete);
    decoder.AddSequence("\x1b[29~", kKeyEnter);
    decoder.AddSequence("\x1b[28~", 0);
    decoder.AddSequence("\x1b", kKeyHome);
}

// The first fault is kept: TakeOutput stops collecting once it is set, so `keys` is only worth
// comparing while `fault` is empty.
struct DecodeRun {
    std::vector<ConsoleKey> keys;
    std::string fault;
};

// One call's output, checked slot by slot.
void TakeOutput(const std::array<ConsoleKey, kKeyDecoderMaxOutput + kOutputGuard>& out, int count, bool from_timeout,
                std::size_t at, DecodeRun& run, std::uint8_t fed_byte = 0) {
    if (!run.fault.empty()) return;
    const std::string where = from_timeout ? "the wait after byte " + std::to_string(at) : "byte " + std::to_string(at);
    if (count < 0 || count > kKeyDecoderMaxOutput) {
        run.fault = where + " gave " + std::to_string(count) + " keys";
        return;
    }
    for (int i = kKeyDecoderMaxOutput; i < kKeyDecoderMaxOutput + kOutputGuard; ++i) {
        if (!(out[static_cast<std::size_t>(i)] == kUnwritten)) {
            run.fault = where + " wrote past the output";
            return;
        }
    }
    for (int i = 0; i < count; ++i) {
        const ConsoleKey key = out[static_cast<std::size_t>(i)];
        if (!IsKeyTheConsoleKnows(key, from_timeout, fed_byte)) {
            run.fault = where + " gave the key " + DescribeKey(key);
            return;
        }
        run.keys.push_back(key);
    }
}

void FeedByte(KeyDecoder& decoder, std::uint8_t byte, std::size_t at, DecodeRun& run) {
    std::array<ConsoleKey, kKeyDecoderMaxOutput + kOutputGuard> out;
    out.fill(kUnwritten);
    TakeOutput(out, decoder.Feed(byte, out.data()), false, at, run, byte);
}

// The line goes quiet: the wait ends whatever is unfinished, and nothing is left waiting.
void EndWithWait(KeyDecoder& decoder, std::size_t at, DecodeRun& run) {
    std::array<ConsoleKey, kKeyDecoderMaxOutput + kOutputGuard> out;
    out.fill(kUnwritten);
    // Read before Timeout, which ends the waiting. Timeout is called even when nothing is pending,
    // to check that it then gives no keys.
    const bool was_waiting = decoder.Waiting();
    const int count = decoder.Timeout(out.data());
    if (!was_waiting && count != 0 && run.fault.empty()) run.fault = "the wait gave keys with nothing unfinished";
    TakeOutput(out, count, true, at, run);
    if (decoder.Waiting() && run.fault.empty()) run.fault = "still waiting after the wait";
}

std::string DescribeKeys(const std::vector<ConsoleKey>& keys) {
    std::string text;
    for (ConsoleKey key : keys) text += (text.empty() ? "" : ", ") + DescribeKey(key);
    return "[" + text + "]";
}

// ---- Field editor ----

constexpr ScreenCell kUntouchedCell{'#', 0x5A};
constexpr std::uint8_t kExtendedPrefix = 0xE0;
constexpr std::uint8_t kOrdinaryPrefix = 0xE1;

// Starts a run of raw terminal bytes in the field editor's data; the whole run's data gives the
// same value another meaning, kBreakPrefix.
constexpr std::uint8_t kTerminalBytesPrefix = 0xE2;

// What a UTF-8 terminal sends, as the terminal device decodes it; the break key and Ctrl-Z are
// left out, as they never reach the editor.
void QueueTerminalBytes(MemoryConsole& console, const std::uint8_t* bytes, std::size_t count) {
    // Each run of bytes has a decoder of its own, so a sequence cannot go on from one run into the
    // next. `queue` passes the keys in `out` to the console before the next call reuses it.
    KeyDecoder decoder;
    decoder.Reset(true);
    ConsoleKey out[kKeyDecoderMaxOutput];
    auto queue = [&](int produced) {
        for (int k = 0; k < produced; ++k) {
            if (out[k].kind != ConsoleKeyKind::kBreak && out[k].kind != ConsoleKeyKind::kSuspend) console.Press(out[k]);
        }
    };
    for (std::size_t i = 0; i < count; ++i) queue(decoder.Feed(bytes[i], out));
    queue(decoder.Timeout(out));
}

void QueueKeys(MemoryConsole& console, const std::uint8_t* keys, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (keys[i] == kTerminalBytesPrefix && i + 1 < count) {
            // After the prefix comes a length byte that asks for 1 to 16 bytes: 0x23 is 35, 35 %
            // 16 = 3, so 4 bytes follow. The cap is 0 when the length byte is the last one, and
            // cannot go below 0, as i + 1 < count.
            const std::size_t length = std::min<std::size_t>(1 + keys[i + 1] % 16, count - i - 2);
            QueueTerminalBytes(console, keys + i + 2, length);
            i += 1 + length;
            continue;
        }
        const bool prefixed = (keys[i] == kExtendedPrefix || keys[i] == kOrdinaryPrefix) && i + 1 < count;
        if (!prefixed) {
            console.Press(Ordinary(keys[i]));
        } else {
            console.Press(keys[i] == kExtendedPrefix ? Extended(keys[i + 1]) : Ordinary(keys[i + 1]));
            ++i;
        }
    }
    console.Press(Ordinary(kKeyEnter));
}

std::string FieldEditorAnswerFault(const FieldText& answer, int width) {
    if (answer.length > width) return "the answer holds " + std::to_string(answer.length) + " characters";
    for (int i = 0; i < answer.length; ++i) {
        const auto code = static_cast<std::uint8_t>(answer.text[i]);
        if (code < 32 || code > 126) return "the answer holds the code " + std::to_string(code);
    }
    return "";
}

std::string FieldEditorScreenFault(const FieldText& answer, int width, int column, int row, char fill,
                                   TextAttribute colours) {
    for (int index = 0; index < kScreenCellCount; ++index) {
        // Cells run row by row: with 80 columns, index 165 is column 165 % 80 + 1 = 6 in row 165 /
        // 80 + 1 = 3.
        const int cell_column = index % kScreenColumns + 1;
        const int cell_row = index / kScreenColumns + 1;
        const ScreenCell cell = ScreenCells[index];
        const bool in_field = cell_row == row && cell_column >= column && cell_column < column + width;
        if (!in_field) {
            if (cell.character != kUntouchedCell.character || cell.attribute != kUntouchedCell.attribute) {
                return "wrote outside the field at column " + std::to_string(cell_column) + ", row " +
                       std::to_string(cell_row);
            }
            continue;
        }
        const int at = cell_column - column;
        const char shown = at < answer.length ? answer.text[at] : fill;
        if (cell.character != static_cast<std::uint8_t>(shown) || cell.attribute != colours) {
            return "the field does not show the answer at column " + std::to_string(cell_column);
        }
    }
    return "";
}

// ---- Whole run ----

constexpr std::uint8_t kBreakPrefix = 0xE2;
constexpr std::string_view kRecordSuffix = "-zarn.app";
// The status and line a run may end with when the letter code holds a slash; with any other letter
// code they count as a fault.
constexpr std::uint8_t kRefusedCodeStatus = 22;
constexpr std::string_view kRefusedCodeLine = "Runtime error 022 at 0001:0000.\r\n";

// Made once per process, on a memory file system where there is one (syncs cost nothing there),
// and removed at the end.
std::string private_directory;

void RemovePrivateDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(private_directory, ignored);
}

const std::string& PrivateDirectory() {
    if (private_directory.empty()) {
        const bool in_memory = access("/dev/shm", W_OK | X_OK) == 0;
        std::string pattern =
            (in_memory ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path()).string() +
            "/zarn-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        private_directory = pattern;
        // Registered after `private_directory` was constructed, so the handler runs before the
        // string is destroyed.
        std::atexit(RemovePrivateDirectory);
    }
    return private_directory;
}

std::vector<std::string> EntriesOf(const std::string& directory) {
    std::vector<std::string> names;
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) return names;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(listing);
    return names;
}

// What was typed, kept so that WholeRunOutcomeFault can tell an allowed end from a wrong one:
// status 0 without a record needs an Esc, and status 255 needs a break.
struct WholeRunKeys {
    bool has_escape = false;
    bool has_break = false;
};

WholeRunKeys QueueWholeRunKeys(MemoryConsole& console, const std::uint8_t* keys, std::size_t count) {
    WholeRunKeys seen;
    for (std::size_t i = 0; i < count; ++i) {
        if (keys[i] == kBreakPrefix) {
            console.Press({ConsoleKeyKind::kBreak, 0});
            seen.has_break = true;
            continue;
        }
        // A prefix takes the next byte whatever it is: E0 E2 is one extended key of code E2, not a
        // break. A prefix in the last place is pressed as an ordinary key.
        const bool prefixed = (keys[i] == kExtendedPrefix || keys[i] == kOrdinaryPrefix) && i + 1 < count;
        ConsoleKey key = Ordinary(keys[i]);
        if (prefixed) {
            key = keys[i] == kExtendedPrefix ? Extended(keys[i + 1]) : Ordinary(keys[i + 1]);
            ++i;
        }
        // An extended key whose second code is 27 ends the program as Esc does.
        seen.has_escape = seen.has_escape || key.code == kKeyEscape;
        console.Press(key);
    }
    // One Enter for each field of the form, so that fields the data leaves open still get theirs.
    for (int field = 0; field < kFormFieldCount; ++field) console.Press(Ordinary(kKeyEnter));
    return seen;
}

// Finds the field by the AnswerSet member it fills, which is how a record piece names its answer.
// Aborts if no field fills it, as then the tables disagree and the comparison has nothing to go
// by.
const FormField& FieldOf(FieldText AnswerSet::*answer) {
    for (const FormField& field : FormFields) {
        if (field.answer == answer) return field;
    }
    std::abort();
}

// What the form shows in the field's cells; the answer is this text less some of its trailing
// spaces (the fill).
std::string ShownInField(const FormField& field) {
    std::string shown;
    for (int i = 0; i < field.width; ++i)
        shown += static_cast<char>(ScreenCells[ScreenCellIndex(field.column + i, field.row)].character);
    return shown;
}

// With "Ann  " shown, "Ann", "Ann " and "Ann  " pass; "An" fails because a letter is left over,
// and a longer text fails by its size. A blank field passes the empty answer.
bool IsShownAnswer(std::string_view answer, std::string_view shown) {
    if (answer.size() > shown.size() || shown.substr(0, answer.size()) != answer) return false;
    return shown.find_first_not_of(' ', answer.size()) == std::string_view::npos;
}

// Whether `text` is the pieces of `line` from `piece` on, each answer one the form shows.
bool MatchesPieces(std::string_view text, const RecordLine& line, int piece) {
    if (piece == line.piece_count) return text.empty();
    const std::string_view caption = line.pieces[piece].text;
    if (text.substr(0, caption.size()) != caption) return false;
    text.remove_prefix(caption.size());
    const std::string shown = ShownInField(FieldOf(line.pieces[piece].answer));
    // Where the answer ends in the text is unknown, as its trailing spaces may or may not be kept,
    // so each length is tried. With "Ann  " shown and the next caption "Age: ", the text "Ann Age:
    // 5" fails at length 3, where " Age: 5" does not start with the caption, and goes on at length
    // 4.
    for (std::size_t length = 0; length <= shown.size() && length <= text.size(); ++length) {
        if (IsShownAnswer(text.substr(0, length), shown) && MatchesPieces(text.substr(length), line, piece + 1))
            return true;
    }
    return false;
}

// Splits at CR LF, then checks characters, captions with answers, and last the number of lines.
// Lines past kRecordLineCount have no caption to meet; the count refuses them at the end.
std::string RecordFault(const std::string& record) {
    std::vector<std::string_view> lines;
    std::string_view rest = record;
    while (!rest.empty()) {
        const std::size_t end = rest.find("\r\n");
        if (end == std::string_view::npos) return "the record does not end in CR LF";
        lines.push_back(rest.substr(0, end));
        rest.remove_prefix(end + 2);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (char c : lines[i]) {
            const auto code = static_cast<std::uint8_t>(c);
            if (code < 32 || code > 126)
                return "line " + std::to_string(i + 1) + " holds the code " + std::to_string(code);
        }
        if (i < static_cast<std::size_t>(kRecordLineCount) && !MatchesPieces(lines[i], kRecordLines[i], 0)) {
            return "line " + std::to_string(i + 1) + " is not its caption and the answers the form shows: \"" +
                   std::string(lines[i]) + "\"";
        }
    }
    // Must come before the board line is picked, as its index exists only in a record of at least
    // this many lines. An empty record stops here with 0 lines.
    if (lines.size() < static_cast<std::size_t>(kRecordLinesWithoutBoard))
        return "the record has " + std::to_string(lines.size()) + " lines";
    // The last line of the short record holds the answer that decides whether the board lines
    // follow. Only a lone y or Y counts: with "y" the record must have kRecordLineCount lines,
    // with "n" or "y " kRecordLinesWithoutBoard.
    const std::string_view board_line = lines[kRecordLinesWithoutBoard - 1];
    const std::string board_caption(kRecordLines[kRecordLinesWithoutBoard - 1].pieces[0].text);
    const bool board = board_line == board_caption + "y" || board_line == board_caption + "Y";
    const std::size_t expected = board ? kRecordLineCount : kRecordLinesWithoutBoard;
    if (lines.size() != expected) {
        return "the record has " + std::to_string(lines.size()) + " lines for the board answer \"" +
               std::string(board_line) + "\"";
    }
    return "";
}

// Goes through the ways a run may end: a refused letter code, a break, then status 0 with no
// record or with one. An end that fits neither of the first two falls through to the test for
// status 0 and no line, so a 22 without a slash in the code is reported there.
std::string WholeRunOutcomeFault(const ProgramEnded& ended, const WholeRunKeys& keys, const std::string& directory) {
    const std::vector<std::string> entries = EntriesOf(directory);
    std::string code_shown = ShownInField(FieldOf(&AnswerSet::letter_code));
    const bool code_has_slash = code_shown.find('/') != std::string::npos;
    if (ended.status == kRefusedCodeStatus && ended.line_after == kRefusedCodeLine && code_has_slash) {
        return entries.empty() ? "" : "a refused letter code left " + entries.front();
    }
    if (ended.status == 255 && ended.line_after.empty()) {
        if (!keys.has_break) return "the run ended with 255 without a break key";
        return entries.empty() ? "" : "a break left " + entries.front();
    }
    if (ended.status != 0 || !ended.line_after.empty()) {
        return "the run ended with status " + std::to_string(ended.status) + " and the line \"" + ended.line_after +
               "\"";
    }
    if (entries.empty()) return keys.has_escape ? "" : "nothing was saved, and no Esc was typed";
    if (entries.size() > 1)
        return "the run left " + std::to_string(entries.size()) + " files, among them " + entries[0] + " and " +
               entries[1];
    // The file name must be the letter code on the screen plus the suffix: with "Q7  " shown,
    // "Q7-zarn.app" passes and "Q-zarn.app" fails.
    const std::string& name = entries.front();
    if (name.size() < kRecordSuffix.size() ||
        name.compare(name.size() - kRecordSuffix.size(), kRecordSuffix.size(), kRecordSuffix) != 0) {
        return "the run left \"" + name + "\"";
    }
    if (code_has_slash ||
        !IsShownAnswer(std::string_view(name).substr(0, name.size() - kRecordSuffix.size()), code_shown)) {
        return "the record \"" + name + "\" is not named after the letter code \"" + code_shown + "\"";
    }
    return RecordFault(ReadFileBytes(directory + "/" + name));
}

}  // namespace

namespace {

// Runs `check` in the private directory, emptied first, and comes back; its fault, if any.
std::string InPrivateDirectory(const std::function<std::string(const std::string& directory)>& check) {
    const std::string& directory = PrivateDirectory();
    // Emptied entry by entry, as the directory itself is made once for the process. A record left
    // by an earlier input would otherwise be counted among the files of this run.
    for (const std::string& name : EntriesOf(directory)) {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(directory) / name, ignored);
    }
    // An open descriptor leads back even if the caller's path changes meanwhile. The form's
    // records land in the current directory, hence the move.
    const int caller_directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (caller_directory < 0 || chdir(directory.c_str()) != 0) return "cannot enter " + directory;
    std::string fault = check(directory);
    const bool back = fchdir(caller_directory) == 0;
    close(caller_directory);
    if (!back) return "cannot go back to the caller's directory";
    return fault;
}

}  // namespace

std::string FindWholeRunFault(const std::uint8_t* data, std::size_t size) {
    return InPrivateDirectory([&](const std::string& directory) {
        MemoryConsole console;
        const WholeRunKeys keys = QueueWholeRunKeys(console, data, size);
        try {
            RunApplicationForm();
        } catch (const ProgramEnded& ended) {
            return WholeRunOutcomeFault(ended, keys, directory);
        }
        return std::string();
    });
}

// Byte 0 sets the run: its value modulo 8 is the number of length bytes after it, and a clear top
// bit means UTF-8. So 03 00 04 1F asks for reads of 1, 5 and 32 bytes, and 83 in the first place
// for the same lengths without UTF-8. The remaining bytes are decoded once straight through and
// once in those reads, and both must give the same keys.
std::string FindKeyDecoderFault(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return "";
    const std::size_t length_count = std::min<std::size_t>(data[0] % 8, size - 1);
    const bool utf8 = (data[0] & 0x80) == 0;
    const std::uint8_t* chunk_lengths = data + 1;
    const std::uint8_t* bytes = chunk_lengths + length_count;
    const std::size_t byte_count = size - 1 - length_count;

    DecodeRun whole;
    KeyDecoder decoder;
    PrepareDecoder(decoder, utf8);
    for (std::size_t i = 0; i < byte_count; ++i) FeedByte(decoder, bytes[i], i, whole);
    EndWithWait(decoder, byte_count, whole);
    if (!whole.fault.empty()) return whole.fault;

    // The same bytes in reads of the chosen lengths. Each read starts from a copy of the
    // decoder, as nothing but the decoder may carry what an unfinished sequence needs.
    DecodeRun split;
    KeyDecoder carried;
    PrepareDecoder(carried, utf8);
    std::size_t next_length = 0;
    for (std::size_t start = 0; start < byte_count;) {
        std::size_t read_length = byte_count - start;
        // The lengths start over when used up, and the last read is cut to what remains: lengths
        // 1, 5 and 32 take 10 bytes as 1, 5 and 4. With no lengths, everything is one read.
        if (length_count > 0)
            read_length = std::min<std::size_t>(read_length, 1 + chunk_lengths[next_length++ % length_count] % 32);
        KeyDecoder reading = carried;
        for (std::size_t i = start; i < start + read_length; ++i) FeedByte(reading, bytes[i], i, split);
        carried = reading;
        start += read_length;
    }
    // The wait comes only here, at the same place as in the first run; one between reads could end
    // a sequence early and make the keys differ.
    EndWithWait(carried, byte_count, split);
    if (!split.fault.empty()) return "read in parts: " + split.fault;
    if (split.keys != whole.keys) {
        return "whole " + DescribeKeys(whole.keys) + " but read in parts " + DescribeKeys(split.keys);
    }
    return "";
}

std::string FindScreenImageFault(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return "";
    // Two bytes, the high one first: 08 00 is 2048, which on a screen of 2000 cells gives 2048 %
    // 2000 = 48.
    const int destination = ((data[0] << 8) | data[1]) % kScreenCellCount;
    const std::uint8_t* stream = data + 2;
    // Cut to 16 bits before the cast, as a longer stream would otherwise wrap to a small length.
    const auto length = static_cast<std::uint16_t>(std::min<std::size_t>(size - 2, 0xFFFF));

    MemoryConsole console(0x1E);
    ConsoleMoveTo(33, 12);
    for (ScreenCell& cell : ScreenCells) cell = kUntouchedCell;
    ExpandScreenImage(stream, &ScreenCells[destination], length);

    for (int index = 0; index < destination; ++index) {
        if (ScreenCells[index].character != kUntouchedCell.character ||
            ScreenCells[index].attribute != kUntouchedCell.attribute) {
            return "cell " + std::to_string(index) + " before the destination " + std::to_string(destination) +
                   " changed";
        }
    }
    if (ConsoleColumn() != 33 || ConsoleRow() != 12) return "the cursor moved";
    if (ConsoleCurrentColours() != 0x1E) return "the console's colours changed";
    return "";
}

std::string FindFieldEditorFault(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return "";
    // Callers keep a field on the screen with room for the cursor after its last cell.
    const int width = 1 + data[0] % (kScreenColumns - 1);
    // With 80 columns, a first byte of 78 gives width 79, and then column 1 is the only one left,
    // so the cursor can still stand at column 80, after the last cell.
    const int column = 1 + data[1] % (kScreenColumns - width);
    const int row = 1 + data[2] % (kScreenRows - 1);
    const char fill = static_cast<char>(data[3]);

    MemoryConsole console;
    for (ScreenCell& cell : ScreenCells) cell = kUntouchedCell;
    QueueKeys(console, data + 4, size - 4);
    ConsoleMoveTo(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row));
    FieldText answer;
    answer.length = 200;  // left over from elsewhere: the editor must start afresh
    bool ended_by_enter = true;
    try {
        EditField(static_cast<std::uint8_t>(width), answer, fill);
    } catch (const ProgramEnded& ended) {
        // A key may end the program from inside the field, but only with status 0; where the
        // cursor ends up is then not checked.
        if (ended.status != 0) return "the program ended with status " + std::to_string(ended.status);
        ended_by_enter = false;
    }

    std::string fault = FieldEditorAnswerFault(answer, width);
    if (!fault.empty()) return fault;
    // Each wait hands over one key, and a key rings at most once.
    if (console.Bells() > static_cast<int>(console.CursorAtWaits().size())) {
        return "the bell rang " + std::to_string(console.Bells()) + " times for " +
               std::to_string(console.CursorAtWaits().size()) + " keys";
    }
    for (const auto& [cursor_column, cursor_row] : console.CursorAtWaits()) {
        if (cursor_row != row || cursor_column < column || cursor_column > column + width) {
            return "the cursor stood at column " + std::to_string(cursor_column) + ", row " +
                   std::to_string(cursor_row);
        }
    }
    if (ended_by_enter && (ConsoleColumn() != 1 || ConsoleRow() != row + 1)) return "Enter left the cursor elsewhere";
    return FieldEditorScreenFault(answer, width, column, row, fill, ConsoleCurrentColours());
}

namespace {

// One line of a terminal as the line mode's bytes leave it: what it shows and where the cursor is.
struct ShownLine {
    int columns;
    std::string text;
    int cursor = 0;
    std::string fault;

    // `\r` moves only the cursor, `\n` clears the line and keeps the column, and `\b` steps back
    // without erasing: "ab", a backspace and "c" leave "ac" with the cursor at 2. After the first
    // fault no more bytes are taken, so a cursor that went below 0 is never used as an index.
    void Take(const LineOutput& out) {
        for (std::size_t i = 0; i < out.length && fault.empty(); ++i) {
            const char c = out.bytes[i];
            if (c == '\r') {
                cursor = 0;
            } else if (c == '\n') {
                text.clear();
            } else if (c == '\b') {
                if (cursor == 0) fault = "a backspace at the start of a line";
                --cursor;
            } else if (c >= 32 && c <= 126) {
                // The last column must stay free, as a character there would leave the terminal
                // about to wrap: with 8 columns, cursors 0 to 6 may take a character and 7 may
                // not.
                if (cursor >= columns - 1) fault = "a character in the last column of " + text;
                if (static_cast<int>(text.size()) <= cursor) text.resize(static_cast<std::size_t>(cursor) + 1, ' ');
                text[static_cast<std::size_t>(cursor++)] = c;
            } else if (c != '\a') {
                fault = "byte " + std::to_string(static_cast<unsigned char>(c));
            }
        }
    }
};

std::string TrimmedRight(std::string text) {
    // For a text of spaces only, find_last_not_of gives npos, and npos + 1 is 0, so all of it is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// How many cells the line mode's label of `field` takes before its answer, ": " included.
int LabelLength(const FormField& field) {
    const LineModeTexts& texts = ApplicationLineModeTexts();
    for (int i = 0; i < texts.prompt_count; ++i) {
        const FieldPrompt& prompt = texts.prompts[i];
        if (prompt.column == field.column && prompt.row == field.row)
            return static_cast<int>(std::strlen(prompt.label)) + 2;
    }
    return 0;
}

// The answer line against the field the cursor is in, at a wait.
std::string AnswerLineFault(const ShownLine& line, const ConsoleView& view) {
    for (const FormField& field : FormFields) {
        if (view.row != field.row || view.column < field.column || view.column > field.column + field.width) continue;
        // Wider than the room beside its label, or on a line of its own: scrolled sideways.
        if (field.width + LabelLength(field) > line.columns - 1) return "";
        const std::string answer = TrimmedRight(ScreenText(field.column, field.row, field.width));
        const std::string shown = TrimmedRight(line.text);
        if (answer.empty()) return "";
        if (shown.size() < answer.size() || shown.compare(shown.size() - answer.size(), answer.size(), answer) != 0) {
            std::string fault = "the line shows '";
            fault += shown;
            fault += "' for '";
            fault += answer;
            return fault + "'";
        }
        // The answer ends the line, so its start follows from the lengths: "Name: Ann" is 9 long
        // and "Ann" 3, so it starts at 6, and when the form's cursor is two cells into the field,
        // the line's must be at 8.
        const int start = static_cast<int>(shown.size() - answer.size());
        if (line.cursor != start + view.column - field.column) {
            return "the cursor at " + std::to_string(line.cursor) + " in '" + shown + "'";
        }
        return "";
    }
    return "";
}

}  // namespace

std::string FindLineTranscriptFault(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return "";
    return InPrivateDirectory([&](const std::string&) {
        // Byte 0 sets the terminal's width, 8 to 135 columns; the bytes after it are keys as in
        // FindWholeRunFault.
        ShownLine line{8 + data[0] % 128, "", 0, ""};
        LineTranscript transcript(ApplicationLineModeTexts());
        transcript.SetColumns(line.columns);
        LineOutput out;
        auto send = [&] {
            line.Take(out);
            out.length = 0;
        };
        transcript.Open(out);
        send();
        MemoryConsole console;
        // Runs at each wait for a key, when the line must agree with the form. The first fault is
        // kept, so a later wait cannot hide it.
        console.OnWait([&](const ConsoleView& view) {
            transcript.Show(view, true, out);
            send();
            if (line.fault.empty()) line.fault = AnswerLineFault(line, view);
        });
        QueueWholeRunKeys(console, data + 1, size - 1);
        try {
            RunApplicationForm();
        } catch (const ProgramEnded& ended) {
            // The final screen takes the place of a wait's view. Announcements and the closing
            // output go through the same model of the line, but no answer is compared, as no field
            // is being edited any more.
            const ConsoleView view{ScreenCells, ConsoleColumn(), ConsoleRow(), ConsoleCurrentColours()};
            if (ended.status == 255) transcript.NoteBreak();
            for (const std::string& sentence : console.Announcements()) transcript.Announce(sentence, view, out);
            // The error line goes out as it is, wrapped by the terminal if it must be.
            transcript.Close(view, "", out);
            send();
        }
        return line.fault;
    });
}
