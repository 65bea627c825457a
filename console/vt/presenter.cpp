#include "console/vt/presenter.h"

#include "console/vt/cell_glyph.h"
#include "console/vt/colour_codes.h"
#include "console/vt/cursor_motion.h"
#include "console/vt/terminal_bytes.h"
#include "console/window_fit/message_layout.h"

namespace {

// Room kept free for one more cell: its cursor motion, pen change and character. An update that
// would come closer to the end of the buffer stops, and the next one sends the rest.
constexpr std::size_t kCellReserve = 512;
// Room kept free for the final cursor motion.
constexpr std::size_t kFinalReserve = 128;

// The part of the terminal the screen model covers: its top left corner, up to 80 x 25.
struct ModelArea {
    int terminal_columns;
    int terminal_lines;
    int columns;
    int rows;
};

ModelArea ModelAreaOf(const TerminalCaps& caps) {
    ModelArea area{};
    area.terminal_columns = caps.columns > 0 ? caps.columns : kScreenColumns;
    area.terminal_lines = caps.lines > 0 ? caps.lines : kScreenRows;
    area.columns = area.terminal_columns < kScreenColumns ? area.terminal_columns : kScreenColumns;
    area.rows = area.terminal_lines < kScreenRows ? area.terminal_lines : kScreenRows;
    return area;
}

bool RoomFor(const OutputBuffer& out, std::size_t reserve) { return out.length + reserve <= sizeof out.bytes; }

void AppendPen(PresentedScreen& shown, Pen target, const TerminalCaps& caps, const ColourScheme& scheme,
               OutputBuffer& out) {
    ControlText change{};
    AppendPenChange(shown.pen, target, caps, scheme, change);
    AppendBytes(out, change.bytes, static_cast<std::size_t>(change.length));
    shown.pen = target;
}

bool ShowsAlready(const PresentedScreen& shown, int index, ScreenCell wanted, const TerminalCaps& caps,
                  const ColourScheme& scheme) {
    if (!CharactersLookAlike(shown.cells[index].character, wanted.character, caps.utf8)) return false;
    return LooksAlike(LookOfShownCell(shown, index, scheme), LookOfPen(PenOfCell(wanted, caps), scheme),
                      CharacterIsBlank(wanted.character));
}

// Records what the terminal shows at `index` once `character` has been put there in `pen`.
void RecordCell(PresentedScreen& shown, int index, std::uint8_t character, Pen pen) {
    shown.cells[index] = ScreenCell{character, pen.IsAttribute() ? pen.attribute : TextAttribute{0}};
    shown.cell_default[index] = !pen.IsAttribute();
}

// The pen most of the blank cells want: the clear paints it where the terminal erases in the pen.
// Cells in the terminal's default colours count as a background of their own.
Pen CommonBlankPen(const ScreenCell cells[kScreenCellCount], const TerminalCaps& caps) {
    int blanks_by_attribute[256] = {};
    int default_blanks = 0;
    for (int index = 0; index < kScreenCellCount; ++index) {
        if (!CharacterIsBlank(cells[index].character)) continue;
        if (PenOfCell(cells[index], caps).IsAttribute()) {
            ++blanks_by_attribute[cells[index].attribute];
        } else {
            ++default_blanks;
        }
    }
    int blanks_by_background[8] = {};
    for (int attribute = 0; attribute < 256; ++attribute) {
        blanks_by_background[Background(static_cast<TextAttribute>(attribute))] += blanks_by_attribute[attribute];
    }
    int background = 0;
    for (int candidate = 1; candidate < 8; ++candidate) {
        if (blanks_by_background[candidate] > blanks_by_background[background]) background = candidate;
    }
    if (default_blanks >= blanks_by_background[background] && default_blanks > 0) return Pen::TerminalDefault();
    int common = -1;
    for (int attribute = 0; attribute < 256; ++attribute) {
        if (Background(static_cast<TextAttribute>(attribute)) != background) continue;
        if (common < 0 || blanks_by_attribute[attribute] > blanks_by_attribute[common]) common = attribute;
    }
    return Pen::Of(blanks_by_attribute[common] > 0 ? static_cast<TextAttribute>(common) : TextAttribute{0x07});
}

// Starts from a cleared screen. Returns false when the terminal cannot clear, so every cell has
// to be written.
bool ClearForRepaint(const ScreenCell cells[kScreenCellCount], PresentedScreen& shown, const TerminalCaps& caps,
                     const ColourScheme& scheme, OutputBuffer& out) {
    AppendCapability(out, caps.exit_attribute_mode);
    shown.pen = caps.exit_attribute_mode[0] != '\0' ? Pen::TerminalDefault() : Pen::Unknown();
    shown.cursor_column = 0;
    shown.cursor_row = 0;
    shown.valid = true;
    // Whatever had the terminal meanwhile may have turned keypad-transmit mode off; the cursor
    // colour, given back whenever something else gets the terminal, is set again.
    AppendCapability(out, caps.keypad_xmit);
    AppendCapability(out, caps.cursor_colour_set);
    shown.cursor_coloured = caps.cursor_colour_set[0] != '\0';
    const Pen blank = CommonBlankPen(cells, caps);
    // Without bce ("screen erased with background color", terminfo(5)) a clear leaves the default
    // colours, whatever the pen.
    const bool paints_in_pen = caps.back_color_erase && scheme.form != ColourForm::kNone && blank.IsAttribute();
    if (paints_in_pen) AppendPen(shown, blank, caps, scheme, out);
    AppendCapability(out, caps.clear_screen);
    for (int index = 0; index < kScreenCellCount; ++index) {
        RecordCell(shown, index, ' ', paints_in_pen ? blank : Pen::TerminalDefault());
    }
    if (caps.clear_screen[0] == '\0') return false;
    shown.cursor_column = 1;
    shown.cursor_row = 1;
    return true;
}

// The cell that would scroll the screen if written: bottom right, with the margin wrapping at once
// (terminfo(5) am without xenl; xenl is the VT100's held wrap, DEC's last-column flag).
bool WritingScrolls(int column, int row, const ModelArea& area, const TerminalCaps& caps) {
    return caps.auto_right_margin && !caps.eat_newline_glitch && column == area.terminal_columns &&
           row == area.terminal_lines;
}

// Where the terminal erases in the pen's background, or the blanks want the default colours, which
// an erase in the default pen leaves with bce or without, a stretch of blanks may cost less as an
// erase than as spaces. Returns the columns it made right (0: not worth it).
int EraseBlankStretch(const ScreenCell cells[kScreenCellCount], int column, int row, const ModelArea& area,
                      PresentedScreen& shown, const TerminalCaps& caps, const ColourScheme& scheme, OutputBuffer& out) {
    if (scheme.form == ColourForm::kNone) return 0;
    const ScreenCell first = cells[ScreenCellIndex(column, row)];
    if (!CharacterIsBlank(first.character)) return 0;
    const Pen first_pen = PenOfCell(first, caps);
    if (!caps.back_color_erase && first_pen.IsAttribute()) return 0;
    const int background = LookOfPen(first_pen, scheme).background;
    int stretch_end = column;  // the last blank in that background
    int last_changed = column;
    for (int at = column; at <= area.columns; ++at) {
        const ScreenCell cell = cells[ScreenCellIndex(at, row)];
        if (!CharacterIsBlank(cell.character) || LookOfPen(PenOfCell(cell, caps), scheme).background != background)
            break;
        stretch_end = at;
        if (!ShowsAlready(shown, ScreenCellIndex(at, row), cell, caps, scheme)) last_changed = at;
    }
    int spaces_cost = 0;
    for (int at = column; at <= last_changed; ++at) {
        spaces_cost += GlyphOfCharacter(cells[ScreenCellIndex(at, row)].character, caps.utf8).length;
    }
    const int count = last_changed - column + 1;
    const bool to_line_end = stretch_end == area.columns && caps.clr_eol[0] != '\0';
    const int line_cost = to_line_end ? CapabilityLength(caps.clr_eol) : kImpossibleCost;
    const int chars_cost = caps.erase_chars[0] != '\0'
                               ? CapabilityLength(FormatCapability(caps, caps.erase_chars, count))
                               : kImpossibleCost;
    if (line_cost == kImpossibleCost && chars_cost == kImpossibleCost) return 0;
    // The corner that would scroll if written can still be erased: an erase moves no cursor
    // (ECMA-48 8.3.38 ECH, 8.3.41 EL).
    const bool must_erase = WritingScrolls(last_changed, row, area, caps);
    if (!must_erase && spaces_cost <= line_cost && spaces_cost <= chars_cost) return 0;

    AppendCursorMotion(shown, column, row, caps, scheme, out);
    // In the default pen an erase leaves the default colours with bce or without.
    AppendPen(shown, first_pen.IsAttribute() ? Pen::Of(PenForCell(shown.pen, first.attribute, true)) : first_pen, caps,
              scheme, out);
    const bool whole_line = line_cost <= chars_cost;
    AppendCapability(out, whole_line ? caps.clr_eol : FormatCapability(caps, caps.erase_chars, count));
    const int erased_end = whole_line ? stretch_end : last_changed;
    for (int at = column; at <= erased_end; ++at) {
        RecordCell(shown, ScreenCellIndex(at, row), ' ', shown.pen);
    }
    return erased_end - column + 1;
}

void WriteCell(ScreenCell wanted, int column, int row, const ModelArea& area, PresentedScreen& shown,
               const TerminalCaps& caps, const ColourScheme& scheme, OutputBuffer& out) {
    AppendCursorMotion(shown, column, row, caps, scheme, out);
    const bool blank = CharacterIsBlank(wanted.character);
    const Pen wanted_pen = PenOfCell(wanted, caps);
    if (!wanted_pen.IsAttribute()) {
        AppendPen(shown, wanted_pen, caps, scheme, out);
    } else if (!shown.pen.IsAttribute() ||
               !LooksAlike(LookOfPen(shown.pen, scheme), LookOfAttribute(wanted.attribute, scheme), blank)) {
        AppendPen(shown, Pen::Of(PenForCell(shown.pen, wanted.attribute, blank)), caps, scheme, out);
    }
    const CellGlyph glyph = GlyphOfCharacter(wanted.character, caps.utf8);
    AppendBytes(out, glyph.bytes, static_cast<std::size_t>(glyph.length));
    const int index = ScreenCellIndex(column, row);
    RecordCell(shown, index, wanted.character, shown.pen);
    // At the right margin the terminal either wraps (am), waits to wrap (am with xenl, the VT100's
    // last-column flag) or stays (no am; terminfo(5) "Glitches and Braindamage"): no place to rely on.
    if (column == area.terminal_columns) {
        shown.cursor_column = 0;
        shown.cursor_row = 0;
    } else {
        shown.cursor_column = column + 1;
    }
}

struct MessageOutput {
    const TerminalCaps& caps;
    int max_rows;
    OutputBuffer& out;
};

void PutMessageCharacterInto(void* context, int row, int column, const char* character, int length) {
    MessageOutput& output = *static_cast<MessageOutput*>(context);
    if (row >= output.max_rows) return;
    if (column == 0 && row > 0)
        AppendCapability(output.out, FormatCapability(output.caps, output.caps.cursor_address, row, 0));
    AppendBytes(output.out, character, static_cast<std::size_t>(length));
}

// Lays `message` out in rows of the terminal's width (console/window_fit/message_layout.h). Writes at most
// `max_rows` rows to `out` (if given) and returns the rows the whole message takes.
int LayOutTerminalMessage(const TerminalCaps& caps, const char* message, int max_rows, OutputBuffer* out) {
    const int width = MessageWidth(caps);
    if (out == nullptr) return LayOutMessage(message, width, nullptr, nullptr);
    MessageOutput output{caps, max_rows, *out};
    return LayOutMessage(message, width, PutMessageCharacterInto, &output);
}

}  // namespace

void InvalidatePresentedScreen(PresentedScreen& shown) {
    shown.valid = false;
    shown.cursor_column = 0;
    shown.cursor_row = 0;
    shown.pen = Pen::Unknown();
}

void PresentScreen(const ScreenCell cells[kScreenCellCount], int cursor_column, int cursor_row,
                   TextAttribute typing_colours, PresentedScreen& shown, const TerminalCaps& caps, OutputBuffer& out) {
    const ColourScheme scheme = ReadColourScheme(caps);
    const ModelArea area = ModelAreaOf(caps);
    const bool cleared = shown.valid || ClearForRepaint(cells, shown, caps, scheme, out);
    for (int index = 0; index < kScreenCellCount && RoomFor(out, kCellReserve + kFinalReserve); ++index) {
        const int column = index % kScreenColumns + 1;
        const int row = index / kScreenColumns + 1;
        if (column > area.columns || row > area.rows) continue;
        if (cleared && ShowsAlready(shown, index, cells[index], caps, scheme)) continue;
        const int erased = EraseBlankStretch(cells, column, row, area, shown, caps, scheme, out);
        if (erased > 0) {
            index += erased - 1;
        } else if (!WritingScrolls(column, row, area, caps)) {
            WriteCell(cells[index], column, row, area, shown, caps, scheme, out);
        }
    }
    const int column = cursor_column < 1 ? 1 : cursor_column > area.columns ? area.columns : cursor_column;
    const int row = cursor_row < 1 ? 1 : cursor_row > area.rows ? area.rows : cursor_row;
    AppendCursorMotion(shown, column, row, caps, scheme, out);
    AppendPen(shown, caps.current_colours_default ? Pen::TerminalDefault() : Pen::Of(typing_colours), caps, scheme,
              out);
}

void PresentLeave(PresentedScreen& shown, const TerminalCaps& caps, int row, OutputBuffer& out) {
    if (shown.cursor_coloured) AppendCapability(out, caps.cursor_colour_reset);
    shown.cursor_coloured = false;
    AppendCapability(out, caps.exit_attribute_mode);
    AppendCapability(out, caps.cursor_normal);
    AppendCapability(out, caps.keypad_local);
    AppendCapability(out, FormatCapability(caps, caps.cursor_address, row - 1, 0));
    shown.pen = Pen::TerminalDefault();
    shown.cursor_column = 1;
    shown.cursor_row = row;
}

int MessageWidth(const TerminalCaps& caps) {
    const int width = caps.columns > 0 ? caps.columns : kScreenColumns;
    // A terminal that wraps at once would scroll on writing the bottom right corner.
    return caps.auto_right_margin && !caps.eat_newline_glitch && width > 1 ? width - 1 : width;
}

int MessageRows(const TerminalCaps& caps, const char* message) {
    return LayOutTerminalMessage(caps, message, 0, nullptr);
}

void PresentMessage(PresentedScreen& shown, const TerminalCaps& caps, const char* message, OutputBuffer& out) {
    AppendCapability(out, caps.exit_attribute_mode);
    AppendCapability(out, caps.clear_screen);
    AppendCapability(out, caps.keypad_xmit);
    LayOutTerminalMessage(caps, message, caps.lines > 0 ? caps.lines : kScreenRows, &out);
    InvalidatePresentedScreen(shown);
}
