#include "tests/support/fuzz_checks.h"

#include <algorithm>
#include <array>
#include <vector>

#include "console/console.h"
#include "console/console_key.h"
#include "console/terminal/key_decoder.h"
#include "console/memory_console.h"
#include "screen/field_editor.h"
#include "screen/field_text.h"
#include "screen/screen_image.h"

namespace {

std::string DescribeKey(ConsoleKey key) {
    switch (key.kind) {
        case ConsoleKeyKind::Ordinary: return "ordinary " + std::to_string(key.code);
        case ConsoleKeyKind::Extended: return "extended " + std::to_string(key.code);
        case ConsoleKeyKind::Break: return "break";
        case ConsoleKeyKind::Suspend: return "suspend";
    }
    return "unknown kind " + std::to_string(static_cast<int>(key.kind));
}

// ---- Key decoder ----

// Past the last slot a call may fill: anything here means the decoder overran its output.
constexpr ConsoleKey kUnwritten{static_cast<ConsoleKeyKind>(0xEE), 0xEE};
constexpr int kOutputGuard = 4;

bool IsKnownExtendedCode(std::uint8_t code) {
    constexpr std::uint8_t kCodes[] = {kKeyHome, kKeyLeft, kKeyRight, kKeyEnd, kKeyInsert, kKeyDelete};
    return std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes);
}

// Ctrl-Z and Ctrl-\ come out as Suspend and Break, Del as Backspace, and Esc only from the wait
// or from the byte ending a `CSI ... u` key or a terminal's answer (`u`, `c`).
bool IsKnownOrdinaryCode(std::uint8_t code, bool from_timeout) {
    if (code == kKeyEscape) return from_timeout;
    return code >= 1 && code <= 126 && code != 0x1A && code != 0x1C;
}

bool IsKnownKey(ConsoleKey key, bool from_timeout) {
    switch (key.kind) {
        case ConsoleKeyKind::Ordinary: return IsKnownOrdinaryCode(key.code, from_timeout);
        case ConsoleKeyKind::Extended: return IsKnownExtendedCode(key.code);
        case ConsoleKeyKind::Break:
        case ConsoleKeyKind::Suspend: return true;
    }
    return false;
}

// As the terminal device sets it up for xterm-256color, plus sequences for keys the console
// does not hand on, which must be refused.
void PrepareDecoder(KeyDecoder& decoder) {
    KeyDecoderInit(decoder);
    KeyDecoderAddSequence(decoder, "\x1bOH", kKeyHome);
    KeyDecoderAddSequence(decoder, "\x1bOD", kKeyLeft);
    KeyDecoderAddSequence(decoder, "\x1bOC", kKeyRight);
    KeyDecoderAddSequence(decoder, "\x1bOF", kKeyEnd);
    KeyDecoderAddSequence(decoder, "\x1b[2~", kKeyInsert);
    KeyDecoderAddSequence(decoder, "\x1b[3~", kKeyDelete);
    KeyDecoderAddSequence(decoder, "\x1b[29~", kKeyEnter);
    KeyDecoderAddSequence(decoder, "\x1b[28~", 0);
    KeyDecoderAddSequence(decoder, "\x1b", kKeyHome);
}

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
        if (!IsKnownKey(key, from_timeout || fed_byte == 'u' || fed_byte == 'c')) {
            run.fault = where + " gave the key " + DescribeKey(key);
            return;
        }
        run.keys.push_back(key);
    }
}

void FeedByte(KeyDecoder& decoder, std::uint8_t byte, std::size_t at, DecodeRun& run) {
    std::array<ConsoleKey, kKeyDecoderMaxOutput + kOutputGuard> out;
    out.fill(kUnwritten);
    TakeOutput(out, KeyDecoderFeed(decoder, byte, out.data()), false, at, run, byte);
}

// The line goes quiet: the wait ends whatever is unfinished, and nothing is left waiting.
void EndWithWait(KeyDecoder& decoder, std::size_t at, DecodeRun& run) {
    std::array<ConsoleKey, kKeyDecoderMaxOutput + kOutputGuard> out;
    out.fill(kUnwritten);
    const bool was_waiting = KeyDecoderWaiting(decoder);
    const int count = KeyDecoderTimeout(decoder, out.data());
    if (!was_waiting && count != 0 && run.fault.empty()) run.fault = "the wait gave keys with nothing unfinished";
    TakeOutput(out, count, true, at, run);
    if (KeyDecoderWaiting(decoder) && run.fault.empty()) run.fault = "still waiting after the wait";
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

void QueueKeys(MemoryConsole& console, const std::uint8_t* keys, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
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

}  // namespace

std::string FindKeyDecoderFault(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return "";
    const std::size_t length_count = std::min<std::size_t>(data[0] % 8, size - 1);
    const std::uint8_t* chunk_lengths = data + 1;
    const std::uint8_t* bytes = chunk_lengths + length_count;
    const std::size_t byte_count = size - 1 - length_count;

    DecodeRun whole;
    KeyDecoder decoder;
    PrepareDecoder(decoder);
    for (std::size_t i = 0; i < byte_count; ++i) FeedByte(decoder, bytes[i], i, whole);
    EndWithWait(decoder, byte_count, whole);
    if (!whole.fault.empty()) return whole.fault;

    // The same bytes in reads of the chosen lengths. Each read starts from a copy of the
    // decoder, as nothing but the decoder may carry what an unfinished sequence needs.
    DecodeRun split;
    KeyDecoder carried;
    PrepareDecoder(carried);
    std::size_t next_length = 0;
    for (std::size_t start = 0; start < byte_count;) {
        std::size_t read_length = byte_count - start;
        if (length_count > 0) read_length = std::min<std::size_t>(read_length, 1 + chunk_lengths[next_length++ % length_count] % 32);
        KeyDecoder reading = carried;
        for (std::size_t i = start; i < start + read_length; ++i) FeedByte(reading, bytes[i], i, split);
        carried = reading;
        start += read_length;
    }
    EndWithWait(carried, byte_count, split);
    if (!split.fault.empty()) return "read in parts: " + split.fault;
    if (split.keys != whole.keys) {
        return "whole " + DescribeKeys(whole.keys) + " but read in parts " + DescribeKeys(split.keys);
    }
    return "";
}

std::string FindScreenImageFault(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return "";
    const int destination = ((data[0] << 8) | data[1]) % kScreenCellCount;
    const std::uint8_t* stream = data + 2;
    const auto length = static_cast<std::uint16_t>(std::min<std::size_t>(size - 2, 0xFFFF));

    MemoryConsole console(0x1E);
    ConsoleMoveTo(33, 12);
    for (ScreenCell& cell : ScreenCells) cell = kUntouchedCell;
    ExpandScreenImage(stream, &ScreenCells[destination], length);

    for (int index = 0; index < destination; ++index) {
        if (ScreenCells[index].character != kUntouchedCell.character ||
            ScreenCells[index].attribute != kUntouchedCell.attribute) {
            return "cell " + std::to_string(index) + " before the destination " + std::to_string(destination) + " changed";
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
        if (ended.status != 0) return "the program ended with status " + std::to_string(ended.status);
        ended_by_enter = false;
    }

    std::string fault = FieldEditorAnswerFault(answer, width);
    if (!fault.empty()) return fault;
    for (const auto& [cursor_column, cursor_row] : console.CursorAtWaits()) {
        if (cursor_row != row || cursor_column < column || cursor_column > column + width) {
            return "the cursor stood at column " + std::to_string(cursor_column) + ", row " + std::to_string(cursor_row);
        }
    }
    if (ended_by_enter && (ConsoleColumn() != 1 || ConsoleRow() != row + 1)) return "Enter left the cursor elsewhere";
    return FieldEditorScreenFault(answer, width, column, row, fill, ConsoleCurrentColours());
}
