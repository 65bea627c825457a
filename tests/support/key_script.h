#pragma once

// Key scripts for the memory console, written as text: printable characters stand for
// themselves, and <H> <E> <L> <R> <I> <D> stand for Home, End, Left, Right, Ins and Del,
// <B> for Backspace, <X:n> for an extended key with second code n, <n> for the ordinary code n,
// <U:hex> for the character beyond ASCII U+hex, and <P> for a pause: the key after it comes on
// its own, once the screen has been shown.

#include <string_view>

#include "console/memory/memory_console.h"

void TypeScript(MemoryConsole& console, std::string_view script);
