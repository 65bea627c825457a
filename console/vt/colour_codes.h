#pragma once

// The pen, the colours the terminal draws in: how a PC attribute shows on this terminal and the
// shortest bytes that change the pen from one attribute to another.

#include "console/screen_cell.h"
#include "console/vt/pen.h"
#include "console/vt/presented_screen.h"
#include "console/vt/terminal_bytes.h"
#include "console/vt/terminal_caps.h"

enum class ColourForm {
    kNone,      // no colours: bright shows as bold, blink as blink
    kAnsi,      // setaf and setab are the standard codes: one combined SGR does it all
    kTerminfo,  // some other form: the terminfo strings, one after another
};

// How this terminal shows PC colours; worked out once for each update.
struct ColourScheme {
    ColourForm form;
    bool bright_codes;  // bright foregrounds as colours of their own (90-97, aixterm's), not as bold
    bool bold;
    bool blink;
};

// What a cell looks like. Colours are ANSI numbers 0-7; -1 is the terminal's default colour.
struct CellLook {
    int foreground;
    bool bright;
    int background;
    bool blink;
};

ColourScheme ReadColourScheme(const TerminalCaps& caps);

CellLook LookOfAttribute(TextAttribute attribute, const ColourScheme& scheme);
// An unknown pen looks like no cell at all.
CellLook LookOfPen(Pen pen, const ColourScheme& scheme);
// A blank shows only its background, so only that has to agree.
bool LooksAlike(const CellLook& drawn, const CellLook& wanted, bool blank);
// The pen to draw a cell of attribute `wanted` with, changing as little of `pen` as it can.
TextAttribute PenForCell(Pen pen, TextAttribute wanted, bool blank);
// The look of a cell as the terminal shows it.
CellLook LookOfShownCell(const PresentedScreen& shown, int index, const ColourScheme& scheme);
// The pen a model cell is drawn in: the terminal's default one for a cell in the current colours
// where those are the terminal's own, else the cell's attribute.
Pen PenOfCell(ScreenCell cell, const TerminalCaps& caps);
// Appends the bytes that make the terminal draw in `target` instead of `pen`; none if the two
// look alike.
void AppendPenChange(Pen pen, Pen target, const TerminalCaps& caps, const ColourScheme& scheme, ControlText& text);
inline void AppendPenChange(Pen pen, TextAttribute target, const TerminalCaps& caps, const ColourScheme& scheme,
                            ControlText& text) {
    AppendPenChange(pen, Pen::Of(target), caps, scheme, text);
}
