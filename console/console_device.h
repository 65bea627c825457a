#pragma once

#include <cstdint>
#include <string_view>

#include "console/console_key.h"
#include "console/screen_cell.h"

// What a device shows: the console's cells, cursor and current colours, handed to it by the
// console so that no device reads the console's own state.
struct ConsoleView {
    const ScreenCell* cells;  // kScreenCellCount of them, row-major
    std::uint8_t column;
    std::uint8_t row;
    TextAttribute colours;
};

// The status of a run that ended as the break key ends it, once "^C" is written at the cursor.
inline constexpr std::uint8_t kBreakExitStatus = 255;

// What lies under the console: a Unix terminal (console/terminal/), the Windows console
// (console/windows/), the line mode on either (console/line/), or the memory device the tests
// drive (console/memory/).
class ConsoleDevice {
public:
    virtual ~ConsoleDevice() = default;
    // Shows `view` if no key is already waiting, then waits for the next key.
    virtual ConsoleKey WaitForKey(const ConsoleView& view) = 0;
    // True once a break (signal) has arrived that no read has reported yet.
    virtual bool BreakPending() = 0;
    // Whether the key the last WaitForKey returned came on its own: the device had shown the
    // screen and waited for it, rather than finding it waiting behind others (the rest of a
    // paste, keys typed ahead). A device that cannot tell says no.
    virtual bool KeyWasAwaited() const { return false; }
    // Throws away every key that is waiting.
    virtual void DiscardWaitingKeys() = 0;
    // Sounds the bell once, with the next output.
    virtual void Bell() = 0;
    // Says a status line (the record saved, or why not) where the device asks in lines; the
    // form's screen shows nothing of it.
    virtual void Announce(std::string_view /*sentence*/, const ConsoleView& /*view*/) {}
    // Shows the final screen, writes `line_after` (empty, or a line with its own line end) to
    // standard output byte for byte, and gives the terminal back; called once, just before the
    // process ends.
    virtual void Leave(std::uint8_t status, const ConsoleView& view, std::string_view line_after) = 0;
};

// The device the console operations use; each device attaches itself once it is open, before the
// first console call.
void ConsoleAttachDevice(ConsoleDevice* device);
// Resets the screen model: cells to zero, cursor to column 1, row 1, current colours as given,
// no pending second code.
void ConsoleResetModel(TextAttribute current_colours);
