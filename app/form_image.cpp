#include "app/form_image.h"

// Placeholder until the form picture lands.
const std::uint8_t FormImage[] = {0x18};
const std::uint16_t FormImageLength = 0;
