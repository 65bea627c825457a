/*
 * Finds a character by binary search in the sorted table; an empty form counts as found, while
 * nullopt means no entry exists.
 */
#include "console/ascii/ascii_forms.h"

#include <algorithm>

std::optional<std::string_view> FindAsciiForm(std::uint32_t code) {
    const AsciiForm* end = kAsciiForms + kAsciiFormCount;
    const AsciiForm* found = std::lower_bound(
        kAsciiForms, end, code, [](const AsciiForm& entry, std::uint32_t wanted) { return entry.code < wanted; });
    if (found == end || found->code != code) return std::nullopt;
    return std::string_view(found->form);
}
