#include "screen/screen_image.h"

// Placeholder until the expander lands.
void ExpandScreenImage(const std::uint8_t*, ScreenCell*, std::uint16_t) {}
