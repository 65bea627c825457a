#pragma once

#include <string_view>

// The sixteen colours of the PC's text modes, as a VGA shows them, by colour number.
inline constexpr std::string_view kPcPalette[16] = {
    "#000000",  // 0 black
    "#0000AA",  // 1 blue
    "#00AA00",  // 2 green
    "#00AAAA",  // 3 cyan
    "#AA0000",  // 4 red
    "#AA00AA",  // 5 magenta
    "#AA5500",  // 6 brown
    "#AAAAAA",  // 7 light grey
    "#555555",  // 8 dark grey
    "#5555FF",  // 9 light blue
    "#55FF55",  // 10 light green
    "#55FFFF",  // 11 light cyan
    "#FF5555",  // 12 light red
    "#FF55FF",  // 13 light magenta
    "#FFFF55",  // 14 yellow
    "#FFFFFF",  // 15 white
};
