/*
 * Turns bytes into console keys for decoder tests, and keys into text for their failure messages.
 * DecodeBursts drives a decoder burst by burst, FeedBytes passes it single bytes, and Collect
 * gathers what each call gave.
 */
#include "tests/support/decoded_keys.h"

#include <gtest/gtest.h>

#include <cstdint>

std::string Describe(const std::vector<ConsoleKey>& keys) {
    std::string text;
    for (ConsoleKey key : keys) {
        if (!text.empty()) text += ' ';
        switch (key.kind) {
            case ConsoleKeyKind::kOrdinary:
                text += 'O';
                text += std::to_string(key.code);
                break;
            case ConsoleKeyKind::kExtended:
                text += 'E';
                text += std::to_string(key.code);
                break;
            case ConsoleKeyKind::kCharacter:
                text += 'C';
                text += std::to_string(key.code);
                break;
            case ConsoleKeyKind::kBreak: text += "Break"; break;
            case ConsoleKeyKind::kSuspend: text += "Suspend"; break;
        }
    }
    return text;
}

// A failed assertion returns from this function only, before the insert, so a count out of range
// never reads past the caller's array, and the calling test goes on.
void Collect(const ConsoleKey* keys, int count, std::vector<ConsoleKey>& into) {
    ASSERT_GE(count, 0);
    ASSERT_LE(count, kKeyDecoderMaxOutput);
    into.insert(into.end(), keys, keys + count);
}

void FeedBytes(KeyDecoder& decoder, const std::string& bytes, std::vector<ConsoleKey>& into) {
    ConsoleKey out[kKeyDecoderMaxOutput];
    for (char byte : bytes) Collect(out, decoder.Feed(static_cast<std::uint8_t>(byte), out), into);
}

std::vector<ConsoleKey> DecodeBursts(KeyDecoder& decoder, const std::vector<std::string>& bursts) {
    std::vector<ConsoleKey> keys;
    ConsoleKey out[kKeyDecoderMaxOutput];
    for (const std::string& burst : bursts) {
        FeedBytes(decoder, burst, keys);
        // Ends a sequence the burst left unfinished, so the next burst starts with nothing
        // pending.
        if (decoder.Waiting()) Collect(out, decoder.Timeout(out), keys);
        EXPECT_FALSE(decoder.Waiting());
        decoder.LineQuiet();
    }
    return keys;
}
