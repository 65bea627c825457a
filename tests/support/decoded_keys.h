#pragma once

// The key decoder as its tests drive it: the keys by name, bytes fed in bursts as a terminal sends
// them, and keys written out for a failure's message.

#include <string>
#include <vector>

#include "console/console_key.h"
#include "console/keys/key_decoder.h"

inline constexpr ConsoleKey kEsc = Ordinary(kKeyEscape);
inline constexpr ConsoleKey kEnter = Ordinary(kKeyEnter);
inline constexpr ConsoleKey kBackspace = Ordinary(kKeyBackspace);
inline constexpr ConsoleKey kHome = Extended(kKeyHome);
inline constexpr ConsoleKey kEnd = Extended(kKeyEnd);
inline constexpr ConsoleKey kLeft = Extended(kKeyLeft);
inline constexpr ConsoleKey kRight = Extended(kKeyRight);
inline constexpr ConsoleKey kInsert = Extended(kKeyInsert);
inline constexpr ConsoleKey kDelete = Extended(kKeyDelete);
inline constexpr ConsoleKey kBreak{ConsoleKeyKind::kBreak, 0};
inline constexpr ConsoleKey kSuspend{ConsoleKeyKind::kSuspend, 0};
inline constexpr ConsoleKey kInvalid = Character(0xFFFD);

struct DecodeCase {
    const char* name;
    std::vector<std::string> bursts;
    std::vector<ConsoleKey> keys;
};

// "O13 E75 C233 Break": ordinary, extended and character keys by their codes.
std::string Describe(const std::vector<ConsoleKey>& keys);
// Adds the `count` keys of one call (checked against kKeyDecoderMaxOutput) to `into`.
void Collect(const ConsoleKey* keys, int count, std::vector<ConsoleKey>& into);
void FeedBytes(KeyDecoder& decoder, const std::string& bytes, std::vector<ConsoleKey>& into);
// Each burst arrives at once; after it the line goes quiet, so a waiting decoder times out, as
// the terminal device does after its wait, and a CR no longer pairs with a later LF.
std::vector<ConsoleKey> DecodeBursts(KeyDecoder& decoder, const std::vector<std::string>& bursts);
