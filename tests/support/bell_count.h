#pragma once

#include <string_view>

// The bells in what the program sent: BEL bytes that ring, not those that end an operating
// system command (the cursor colour's OSC 12 ... BEL).
int BellsIn(std::string_view output);
