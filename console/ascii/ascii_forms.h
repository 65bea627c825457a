#pragma once

// The ASCII forms of characters beyond ASCII (é → e, ß → ss, ’ → ', … → ...): constant data
// generated from CLDR's Latin-ASCII transform (console/ascii/generate_ascii_forms.py).

#include <cstdint>
#include <optional>
#include <string_view>

inline constexpr int kAsciiFormLongest = 5;

struct AsciiForm {
    std::uint32_t code;
    char form[kAsciiFormLongest + 1];  // codes 32-126, NUL-terminated; empty for a mark that adds nothing
};

// Sorted by code.
extern const AsciiForm kAsciiForms[];
extern const int kAsciiFormCount;

// The form of the character `code`, or nothing when it has none.
std::optional<std::string_view> FindAsciiForm(std::uint32_t code);
