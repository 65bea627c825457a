#pragma once

// The text console the form runs on: an 80 x 25 screen of cells, one cursor, the current
// colours and a keyboard that hands over one key code at a time.

#include <cstdint>
#include <string_view>

#include "console/screen_cell.h"

// The screen, row-major, 80 cells to a row. Writing a cell does not move the cursor; the
// device shows what is here before it waits for a key and when the program ends.
extern ScreenCell ScreenCells[kScreenCellCount];

// Every cell becomes a space in the current colours; the cursor goes to column 1, row 1.
void ConsoleClear();
// Columns 1-80, rows 1-25.
void ConsoleMoveTo(std::uint8_t column, std::uint8_t row);
std::uint8_t ConsoleColumn();
std::uint8_t ConsoleRow();
// Each character goes into the cell at the cursor in the current colours; the cursor moves right.
void ConsoleWrite(std::string_view characters);
void ConsoleWrite(char character);
// Carriage return and line feed.
void ConsoleNewLine();
// Waits for a key: an ordinary key gives its code; an extended key gives 0, and the next call
// returns its second code at once. A character beyond ASCII types its ASCII form (é gives 'e',
// Æ gives 'A' and then 'E' at the next call, at once); one without such a form rings the bell
// and is passed over.
std::uint8_t ConsoleReadKey();
// Whether the key just read came on its own, after the screen was shown and waited on, rather
// than behind other keys already waiting (the rest of a paste). The codes of an extended key or of
// a character beyond ASCII that follow its first share its answer.
bool ConsoleKeyAwaited();
// How many more codes the key just read types (1 after the 'A' of Æ, 0 for a typed letter).
int ConsoleKeyTextLeft();
// Drops those codes: the key's text was refused whole.
void ConsoleDropKeyText();
// Sounds the terminal's bell once (where it has one).
void ConsoleBell();
// A status line for the applicant (the record saved, or why not): said where the console asks in
// lines, not shown on the form's screen.
void ConsoleAnnounce(std::string_view sentence);
// The colours ConsoleClear and ConsoleWrite use.
TextAttribute ConsoleCurrentColours();

// Ends the process with `status`; the screen keeps what is on it.
[[noreturn]] void ProgramExit(std::uint8_t status);
// Ends the process as the break key does: "^C" at the cursor, status 255.
[[noreturn]] void ProgramExitOnBreak();
// Ends the process with `status` after the terminal is given back, writing `line` (which
// carries its own line end) to standard output below the screen.
[[noreturn]] void ProgramExitWithLine(std::uint8_t status, std::string_view line);
