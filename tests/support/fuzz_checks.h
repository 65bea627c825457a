#pragma once

// The rules that must hold for any input at all to the parts that read input: the key decoder,
// the packed screen image expander, the field editor and the whole run. The libFuzzer targets feed them
// generated inputs; the regression test replays the inputs kept in tests/fuzz_regressions/.
// Each returns an empty string when the input keeps every rule, or what broke.

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/console_key.h"

// A key the console knows: an ordinary code but Ctrl-Z and Ctrl-\ (they come as Suspend and
// Break), an extended key of kExtendedSecondCodes, a character beyond ASCII, a break or a
// suspend; Esc only from the wait (`from_timeout`) or from the byte that ends a `CSI ... u` key
// or a terminal's answer (`fed_byte` 'u' or 'c').
bool IsKeyTheConsoleKnows(ConsoleKey key, bool from_timeout, std::uint8_t fed_byte = 0);

// data[0] % 8 is the number of chunk-length bytes that follow it, and its top bit set chooses a
// terminal whose encoding is not UTF-8; the rest is what the terminal sends. The keys must be ones the console knows,
// never more than kKeyDecoderMaxOutput a call, and the same whether the bytes come whole or in the chunks those lengths
// give.
std::string FindKeyDecoderFault(const std::uint8_t* data, std::size_t size);

// data[0..1] choose the destination cell; the rest is the stream, expanded whole. Nothing before
// the destination changes, nor the cursor or the console's colours (writes past the screen's
// end show under AddressSanitizer).
std::string FindScreenImageFault(const std::uint8_t* data, std::size_t size);

// data[0..3] choose the width, the origin column and row, and the fill character; the rest are
// keys: 0xE0 c is the extended key c, 0xE1 c the ordinary code c, 0xE2 n and the 1 + n % 16
// bytes after it what a UTF-8 terminal sends (characters beyond ASCII among it), any other byte
// the ordinary code it is. Enter follows the last key. The answer holds only codes 32-126 and never more than
// the width, the cursor stays in the field at every wait, the field shows the answer, and no
// cell outside the field changes.
std::string FindFieldEditorFault(const std::uint8_t* data, std::size_t size);

// The whole run, RunApplicationForm on the memory console, saving into a private directory: each
// byte is a key, as for the field editor, and 0xE2 is the break key; 23 Enters follow the last
// key. The run ends with status 0, 255 after a break key, or 22 for a letter code holding "/"
// (refused, nothing saved). Status 0 leaves nothing only after an Esc; otherwise it leaves exactly
// the record, named after the letter code the form shows plus "-zarn.app", with 15 lines, or 19
// when the board answer is "y" or "Y", each its caption and the answers the form shows (within
// their widths, codes 32-126), ending in CR LF. Nothing else is left in the directory.
std::string FindWholeRunFault(const std::uint8_t* data, std::size_t size);

// The whole run in the line mode's words: data[0] chooses the window's width (8-135 columns), the
// rest are the whole run's keys. What the line mode writes (the error line of a failed save aside)
// holds no byte but printable ASCII, CR, LF, BS and BEL, never writes into a line's last column
// nor backs up past its start, and at every wait the answer line, as a terminal shows it, ends
// with the answer the field shows (one no wider than the window, which is never scrolled) with
// the cursor where the field has it.
std::string FindLineTranscriptFault(const std::uint8_t* data, std::size_t size);

// The fuzz targets, each named as its libFuzzer binary (fuzz_<name>) and its folder of kept inputs
// (tests/fuzz_regressions/<name>/). fuzz/CMakeLists.txt reads the names and checks from here.
struct FuzzTarget {
    const char* name;
    std::string (*find_fault)(const std::uint8_t*, std::size_t);
};

// One a line, as fuzz/CMakeLists.txt reads them.
// clang-format off
inline constexpr FuzzTarget kFuzzTargets[] = {
    {"key_decoder", FindKeyDecoderFault},
    {"screen_image", FindScreenImageFault},
    {"field_editor", FindFieldEditorFault},
    {"whole_run", FindWholeRunFault},
    {"line_transcript", FindLineTranscriptFault},
};
// clang-format on
