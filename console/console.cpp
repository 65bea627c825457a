/*
 * Keeps one screen model (cells, cursor, colours, codes still owed from the last key) that the
 * program's calls change. Writing alters only the cells and cursor; the attached device gets them
 * as a view when a key is awaited, a sentence is announced or the process ends. Writing, clearing
 * and waiting for a key first ask the device about a pending break, and each way out goes through
 * the device's Leave before std::exit, so a device must be attached before these calls.
 */
#include "console/console.h"

#include <cstdlib>

#include "console/ascii/ascii_forms.h"
#include "console/console_device.h"

ScreenCell ScreenCells[kScreenCellCount];

namespace {

// A plain record in this file's unnamed namespace: the console's free operations below are the
// only code that reaches it, and keep its invariants (cursor within the screen, a second code
// only after an extended key).
struct ConsoleModel {
    ConsoleDevice* device = nullptr;
    std::uint8_t column = 1;
    std::uint8_t row = 1;
    TextAttribute current_colours = 0x07;
    bool second_code_pending = false;
    std::uint8_t second_code = 0;
    // The rest of the text a character beyond ASCII types, handed out one code a call.
    char key_text[kAsciiFormLongest] = {};
    // Codes from key_text_next up to key_text_length are still owed; equal values mean none.
    int key_text_length = 0;
    int key_text_next = 0;
    bool key_awaited = false;
};

ConsoleModel model;

void NextLine() {
    model.column = 1;
    // On the last row the row stays and nothing scrolls, so later text overwrites that row.
    if (model.row < kScreenRows) ++model.row;
}

void PutCharacter(std::uint8_t character) {
    if (model.column <= kScreenColumns && model.row <= kScreenRows) {
        ScreenCells[ScreenCellIndex(model.column, model.row)] = {character, model.current_colours, true};
    }
    // As on the PC screen, a character in the last column takes the cursor to the next row.
    if (model.column < kScreenColumns) {
        ++model.column;
    } else {
        NextLine();
    }
}

// The view points at the live cells but copies the cursor, so each device call gets a fresh one.
ConsoleView CurrentView() { return {ScreenCells, model.column, model.row, model.current_colours}; }

[[noreturn]] void EndWithBreak() {
    model.device->DiscardWaitingKeys();
    model.second_code_pending = false;
    ConsoleDropKeyText();
    // PutCharacter rather than ConsoleWrite, whose CheckBreak could lead straight back here while
    // the break is still pending.
    PutCharacter('^');
    PutCharacter('C');
    NextLine();
    ProgramExit(kBreakExitStatus);
}

void CheckBreak() {
    if (model.device->BreakPending()) EndWithBreak();
}

}  // namespace

void ConsoleAttachDevice(ConsoleDevice* device) { model.device = device; }

void ConsoleResetModel(TextAttribute current_colours) {
    for (ScreenCell& cell : ScreenCells) cell = {0, 0};
    model.column = 1;
    model.row = 1;
    model.current_colours = current_colours;
    model.second_code_pending = false;
    model.second_code = 0;
    ConsoleDropKeyText();
}

void ConsoleClear() {
    // Checked before the cells change, so a break leaves the old screen with ^C on it.
    CheckBreak();
    for (ScreenCell& cell : ScreenCells) cell = {' ', model.current_colours, true};
    model.column = 1;
    model.row = 1;
}

void ConsoleMoveTo(std::uint8_t column, std::uint8_t row) {
    model.column = column;
    model.row = row;
}

std::uint8_t ConsoleColumn() { return model.column; }
std::uint8_t ConsoleRow() { return model.row; }
TextAttribute ConsoleCurrentColours() { return model.current_colours; }

void ConsoleWrite(std::string_view characters) {
    CheckBreak();
    for (char character : characters) PutCharacter(static_cast<std::uint8_t>(character));
}

void ConsoleWrite(char character) { ConsoleWrite(std::string_view(&character, 1)); }

void ConsoleNewLine() {
    CheckBreak();
    NextLine();
}

std::uint8_t ConsoleReadKey() {
    // Codes owed from the last key go out without asking the device, so key_awaited keeps its
    // answer for the whole key.
    if (model.second_code_pending) {
        model.second_code_pending = false;
        return model.second_code;
    }
    if (model.key_text_next < model.key_text_length)
        return static_cast<std::uint8_t>(model.key_text[model.key_text_next++]);
    for (;;) {
        CheckBreak();
        const ConsoleKey key = model.device->WaitForKey(CurrentView());
        model.key_awaited = model.device->KeyWasAwaited();
        switch (key.kind) {
            case ConsoleKeyKind::kExtended:
                model.second_code_pending = true;
                model.second_code = static_cast<std::uint8_t>(key.code);
                return 0;
            case ConsoleKeyKind::kOrdinary: return static_cast<std::uint8_t>(key.code);
            case ConsoleKeyKind::kCharacter: {
                const std::optional<std::string_view> form = FindAsciiForm(key.code);
                // No code stands for it: the applicant hears that it was not taken.
                if (!form) ConsoleBell();
                // An empty form types nothing, so the loop waits for another key without a bell.
                if (!form || form->empty()) continue;
                // The first code is returned now and the rest kept: for Æ, form AE, the length
                // becomes 1, 'A' is returned and 'E' waits.
                model.key_text_length = static_cast<int>(form->size()) - 1;
                model.key_text_next = 0;
                form->substr(1).copy(model.key_text, sizeof model.key_text);
                return static_cast<std::uint8_t>(form->front());
            }
            case ConsoleKeyKind::kBreak:
            // Leaves only the switch, and so reaches EndWithBreak below.
            case ConsoleKeyKind::kSuspend: break;
        }
        EndWithBreak();
    }
}

bool ConsoleKeyAwaited() { return model.key_awaited; }

// The pending second code of an extended key is not counted here.
int ConsoleKeyTextLeft() { return model.key_text_length - model.key_text_next; }

void ConsoleDropKeyText() {
    model.key_text_length = 0;
    model.key_text_next = 0;
}

void ConsoleBell() { model.device->Bell(); }

void ConsoleAnnounce(std::string_view sentence) { model.device->Announce(sentence, CurrentView()); }

void ProgramExit(std::uint8_t status) {
    model.device->Leave(status, CurrentView(), {});
    std::exit(status);
}

void ProgramExitOnBreak() { EndWithBreak(); }

void ProgramExitWithLine(std::uint8_t status, std::string_view line) {
    model.device->Leave(status, CurrentView(), line);
    std::exit(status);
}
