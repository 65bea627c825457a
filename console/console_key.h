#pragma once

#include <cstdint>

// What a keyboard device hands to the console: an ordinary key code, the second code of an
// extended key, a character outside ASCII, or one of the two events that never reach the
// program as codes.
enum class ConsoleKeyKind : std::uint8_t {
    kOrdinary,   // `code` is the key's character code (1-255)
    kExtended,   // `code` is the second code of an extended key (71 Home, 75 Left, ...)
    kCharacter,  // `code` is a Unicode scalar value above 127, decoded by the device
    kBreak,      // the break key, a terminating signal, or the end of input
    kSuspend,    // job-control stop request (Ctrl-Z); handled by the terminal device itself
};

struct ConsoleKey {
    ConsoleKeyKind kind;
    std::uint32_t code;
};

constexpr bool operator==(ConsoleKey a, ConsoleKey b) { return a.kind == b.kind && a.code == b.code; }

// Second codes of the extended keys the system relies on (PC scan codes).
inline constexpr std::uint8_t kKeyHome = 71;
inline constexpr std::uint8_t kKeyLeft = 75;
inline constexpr std::uint8_t kKeyRight = 77;
inline constexpr std::uint8_t kKeyEnd = 79;
inline constexpr std::uint8_t kKeyInsert = 82;
inline constexpr std::uint8_t kKeyDelete = 83;

// Every second code above: the extended keys a device hands on.
inline constexpr std::uint8_t kExtendedSecondCodes[] = {kKeyHome, kKeyLeft, kKeyRight, kKeyEnd, kKeyInsert, kKeyDelete};

constexpr bool IsExtendedSecondCode(std::uint32_t code) {
    for (std::uint8_t known : kExtendedSecondCodes) {
        if (known == code) return true;
    }
    return false;
}

inline constexpr std::uint8_t kKeyBackspace = 8;
inline constexpr std::uint8_t kKeyEnter = 13;
inline constexpr std::uint8_t kKeyEscape = 27;

constexpr ConsoleKey Ordinary(std::uint8_t code) { return {ConsoleKeyKind::kOrdinary, code}; }
constexpr ConsoleKey Extended(std::uint8_t second_code) { return {ConsoleKeyKind::kExtended, second_code}; }
constexpr ConsoleKey Character(std::uint32_t code) { return {ConsoleKeyKind::kCharacter, code}; }
