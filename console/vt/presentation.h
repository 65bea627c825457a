#pragma once

// What a device shows on a virtual terminal, decided once for every device: the form where the
// window holds it, else the request for a larger window (once, until something changes), the
// bells after it, and the terminal's own modes given back at the end. The device fills in the
// capabilities and the size, sends Output() and reads the keys; the bytes are the presenter's.

#include "console/console_device.h"
#include "console/vt/presented_screen.h"
#include "console/vt/terminal_bytes.h"
#include "console/vt/terminal_caps.h"
#include "console/window_fit/window_fit.h"

class Presentation {
public:
    // The terminal's capabilities; the size in them is kept (see Resize). Repaints everything.
    void SetCaps(const TerminalCaps& caps);
    const TerminalCaps& Caps() const { return caps_; }
    // The terminal's size now. A change repaints everything, as a resized terminal reflows or
    // clears what it showed; returns whether it changed.
    bool Resize(WindowSize window);
    WindowSize Window() const { return {caps_.columns, caps_.lines}; }
    bool Fits(const ConsoleView& view) const { return WindowFits(view, Window()); }
    // What the terminal shows is no longer known (something else used it, or a write failed):
    // the next update repaints it all.
    void Invalidate();
    void RingBell() { ++bells_; }

    // Appends the bytes that bring the terminal up to `view` (the form, or the size request where
    // it does not fit), then the bells rung since the last update.
    void Update(const ConsoleView& view);
    // Appends the last frame of `view` (where it does not fit, a blank screen with the ending of
    // a run that ends with `status`, SmallWindowEnding) and the bytes that give the terminal its
    // own modes back, with the cursor on column 1 of the row below what shows; where that row is
    // past the last, the terminal scrolls one up to make it. A run that goes on (a suspend) passes
    // status 0.
    void Leave(const ConsoleView& view, int status);

    // The bytes that take the cursor from where the last Update left it to where Leave would:
    // column 1 of the row below what shows, for an ending that cannot present (a fatal signal's).
    const ControlText& Parking() const { return parking_; }

    // The bytes appended so far, for the device to send; it empties the buffer once they are sent.
    OutputBuffer& Output() { return out_; }

private:
    TerminalCaps caps_{};
    PresentedScreen shown_{};
    OutputBuffer out_{};
    ControlText parking_{{'\r', '\n'}, 2};
    int bells_ = 0;  // rung with the next update, each of them
    bool request_shown_ = false;
};
