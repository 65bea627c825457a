#pragma once

// How a device lays out a line of text it shows in place of the form (the request for a larger
// window): in rows of the window's width, broken at plain spaces; a no-break space (U+00A0)
// shows as a space but holds its neighbours together, and a word wider than a row is broken
// within it. The same rule on every device.

// Called for each character shown, in order: its row and column (from 0) and its UTF-8 bytes.
using PutMessageCharacter = void (*)(void* context, int row, int column, const char* character, int length);

// Lays `message` (UTF-8) out in rows of `width` columns, handing each character to `put` (if
// given); returns the rows the whole message takes.
int LayOutMessage(const char* message, int width, PutMessageCharacter put, void* context);
