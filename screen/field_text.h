#pragma once

#include <cstdint>
#include <string_view>

// One answer: a length-counted text of up to 255 characters, codes 32-126 only.
struct FieldText {
    std::uint8_t length = 0;
    char text[255] = {};

    std::string_view View() const { return {text, length}; }
};
