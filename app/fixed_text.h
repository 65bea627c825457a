#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

// A text held in place, kept terminated for the system calls. Appending past the capacity
// keeps what fits.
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

// `value` in `base` (up to 16, upper-case digits), with leading zeros up to `min_digits`.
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
