#pragma once

#include <cstdint>

// The application form's title and labels as one packed screen image.
extern const std::uint8_t FormImage[];
extern const std::uint16_t kFormImageLength;
