/*
 * Turns a view into terminal bytes in out_: the form where the window holds it, else a text
 * message. shown_ carries what the terminal displays from one call to the next, so Invalidate has
 * to run whenever that knowledge is lost. Update also keeps parking_ in step with where it leaves
 * the cursor, while Leave does the final move itself.
 */
#include "console/vt/presentation.h"

#include <cstring>

#include "console/vt/presenter.h"

namespace {

// Where the cursor is left below what shows: `row`, or where that is past the last, the last row,
// from which a line end scrolls one up to make it.
struct ParkingPlace {
    int row;
    bool scrolls;
};

// With 24 lines, row 20 gives {20, false} and row 26 gives {24, true}.
ParkingPlace PlaceOfRow(int row, int lines) {
    return row <= lines ? ParkingPlace{row, false} : ParkingPlace{lines, true};
}

}  // namespace

void Presentation::SetCaps(const TerminalCaps& caps) {
    // Read before caps_ is overwritten, since Window() takes the size from there.
    const WindowSize window = Window();
    caps_ = caps;
    caps_.columns = window.columns;
    caps_.lines = window.lines;
    Invalidate();
}

bool Presentation::Resize(WindowSize window) {
    const bool changed = window.columns != caps_.columns || window.lines != caps_.lines;
    if (changed) Invalidate();
    caps_.columns = window.columns;
    caps_.lines = window.lines;
    return changed;
}

void Presentation::Invalidate() {
    InvalidatePresentedScreen(shown_);
    // Otherwise a window still too small would not get its request painted again.
    request_shown_ = false;
}

void Presentation::Update(const ConsoleView& view) {
    if (Fits(view)) {
        request_shown_ = false;
        PresentScreen(view.cells, view.column, view.row, view.colours, shown_, caps_, out_);
        const ParkingPlace place = PlaceOfRow(ParkingRow(view.cells), caps_.lines);
        // AppendCapability adds at the end, so the previous motion must go first.
        parking_.length = 0;
        AppendCapability(parking_, FormatCapability(caps_, caps_.cursor_address, place.row - 1, 0));
        if (place.scrolls) AppendBytes(parking_, "\r\n", 2);
    } else if (!request_shown_) {
        // The cursor ends the request: the row below it is the next.
        parking_ = {{'\r', '\n'}, 2};
        const SizeRequest request = FittingSizeRequest(view, Window(), MessageWidth(caps_));
        PresentMessage(shown_, caps_, request.text, out_);
        request_shown_ = true;
    }
    for (; bells_ > 0; --bells_) AppendBytes(out_, caps_.bell, std::strlen(caps_.bell));
}

void Presentation::Leave(const ConsoleView& view, int status) {
    const bool fits = Fits(view);
    const char* ending = SmallWindowEnding(status);
    if (fits) {
        PresentScreen(view.cells, view.column, view.row, view.colours, shown_, caps_, out_);
    } else {
        PresentMessage(shown_, caps_, ending, out_);
    }
    // An empty ending leaves a blank screen, so row 1 is free; otherwise the cursor goes to row 2.
    const ParkingPlace place = PlaceOfRow(fits ? ParkingRow(view.cells) : *ending == '\0' ? 1 : 2, caps_.lines);
    PresentLeave(shown_, caps_, place.row, out_);
    if (place.scrolls) AppendBytes(out_, "\r\n", 2);
    request_shown_ = false;
}
