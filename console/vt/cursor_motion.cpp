/*
 * Prices the ways of getting the cursor to a cell in bytes and sends the cheapest it finds. A
 * relative move is a vertical plan plus a horizontal one, worked out with and without a leading
 * carriage return and then set against absolute addressing. The pricing functions send nothing;
 * the Append functions rebuild the strings of the chosen plan, so a change to one side has to be
 * made on the other. The start comes from the position kept in PresentedScreen, counted from 1 and
 * unknown at 0 or below, which is updated once the bytes are appended.
 */
#include "console/vt/cursor_motion.h"

#include <cstring>

#include "console/vt/cell_glyph.h"
#include "console/vt/terminal_bytes.h"

namespace {

enum class VerticalMove { kStay, kLineFeeds, kNewLines, kRowAddress };
enum class HorizontalMove { kStay, kBackspaces, kForwardSteps, kLeftCount, kRightCount, kColumnAddress, kRewrite };

// The cost is in bytes. From kImpossibleCost up, the move is only a placeholder and must not be
// sent.
struct VerticalPlan {
    VerticalMove move;
    int cost;
};

// The cost includes the carriage return when there is one, but `move` covers only the steps after
// it.
struct HorizontalPlan {
    bool carriage_return;
    HorizontalMove move;
    int cost;
};

// A missing capability is impossible even for zero times, so an empty string is never taken for a
// free move.
int RepeatedCost(const char* capability, int times) {
    return capability[0] == '\0' ? kImpossibleCost : CapabilityLength(capability) * times;
}

int ParameterisedCost(const TerminalCaps& caps, const char* capability, int parameter) {
    return capability[0] == '\0' ? kImpossibleCost : CapabilityLength(FormatCapability(caps, capability, parameter));
}

int AddressCost(const TerminalCaps& caps, int column, int row) {
    if (caps.cursor_address[0] == '\0') return kImpossibleCost;
    // cup takes the row first and counts from 0, while columns and rows here count from 1.
    return CapabilityLength(FormatCapability(caps, caps.cursor_address, row - 1, column - 1));
}

// Writing the cells from `from` up to `to` once more moves the cursor as well as any control
// sequence, and over a few cells costs less.
int RewriteCost(const PresentedScreen& shown, int from, int to, int row, const TerminalCaps& caps,
                const ColourScheme& scheme) {
    // Rewriting must not change the picture, so each cell has to look as the current pen would
    // draw it; one that does not rules the way out. An unknown pen matches no cell.
    const CellLook pen = LookOfPen(shown.pen, scheme);
    int cost = 0;
    for (int column = from; column < to; ++column) {
        const int index = ScreenCellIndex(column, row);
        const ScreenCell cell = shown.cells[index];
        if (!LooksAlike(pen, LookOfShownCell(shown, index, scheme), CharacterIsBlank(cell.character))) {
            return kImpossibleCost;
        }
        cost += GlyphOfCharacter(cell.character, caps.utf8).length;
        // The caller would reject any cost this high, so the remaining cells need no look.
        if (cost >= kImpossibleCost) break;
    }
    return cost;
}

// Only a strictly lower cost wins: on a tie the way considered first stays, and an impossible one
// never replaces the starting plan.
void Consider(HorizontalPlan& best, bool carriage_return, HorizontalMove move, int cost) {
    if (cost < best.cost) best = HorizontalPlan{carriage_return, move, cost};
}

// Prices each way along the row from `from` to `to`. With ESC [ C for one step and ESC [ 3 C for a
// count, three columns to the right cost 9 or 4 bytes, while rewriting three ASCII cells costs 3.
HorizontalPlan CheapestFrom(const PresentedScreen& shown, int from, int to, int row, bool carriage_return,
                            const TerminalCaps& caps, const ColourScheme& scheme) {
    // If nothing works, this kStay with an impossible cost is returned, and the caller's
    // comparison with the absolute cost turns it down.
    HorizontalPlan best{carriage_return, HorizontalMove::kStay, kImpossibleCost};
    const int prefix = carriage_return ? CapabilityLength(caps.carriage_return) : 0;
    if (from == to) {
        Consider(best, carriage_return, HorizontalMove::kStay, prefix);
        return best;
    }
    Consider(best, carriage_return, HorizontalMove::kColumnAddress,
             prefix + ParameterisedCost(caps, caps.column_address, to - 1));
    if (to < from) {
        Consider(best, carriage_return, HorizontalMove::kBackspaces,
                 prefix + RepeatedCost(caps.cursor_left, from - to));
        Consider(best, carriage_return, HorizontalMove::kLeftCount,
                 prefix + ParameterisedCost(caps, caps.parm_left_cursor, from - to));
    } else {
        Consider(best, carriage_return, HorizontalMove::kForwardSteps,
                 prefix + RepeatedCost(caps.cursor_right, to - from));
        Consider(best, carriage_return, HorizontalMove::kRightCount,
                 prefix + ParameterisedCost(caps, caps.parm_right_cursor, to - from));
        // Rewriting only goes rightwards, and it reads the target row, so the vertical move has to
        // be done by then.
        Consider(best, carriage_return, HorizontalMove::kRewrite,
                 prefix + RewriteCost(shown, from, to, row, caps, scheme));
    }
    return best;
}

// A line feed keeps the column: output post-processing is off, so it is never turned into CR LF.
// But a terminal in newline mode (LNM, mode 20: xterm control sequences, "Automatic Newline"),
// and a screen reader's model of the screen, take it for a new line as well, so the cursor goes
// down with line feeds only as new lines: each one right after a carriage return (CR LF CR LF,
// never CR LF LF).
bool LineFeedGoesDown(const TerminalCaps& caps) { return std::strcmp(caps.cursor_down, "\n") == 0; }

// Row addressing is the starting choice and the only way up. Without it the plan carries an
// impossible cost.
VerticalPlan CheapestVertical(int from, int to, const TerminalCaps& caps, bool after_carriage_return) {
    if (from == to) return VerticalPlan{VerticalMove::kStay, 0};
    VerticalPlan best{VerticalMove::kRowAddress, ParameterisedCost(caps, caps.row_address, to - 1)};
    // A cud1 other than a line feed keeps the column in any mode, so it needs no carriage return.
    if (to > from && !LineFeedGoesDown(caps)) {
        const int cost = RepeatedCost(caps.cursor_down, to - from);
        if (cost < best.cost) best = VerticalPlan{VerticalMove::kLineFeeds, cost};
    } else if (to > from && after_carriage_return) {
        // The first carriage return is the horizontal move's.
        const int cost = RepeatedCost(caps.cursor_down, to - from) + RepeatedCost(caps.carriage_return, to - from - 1);
        if (cost < best.cost) best = VerticalPlan{VerticalMove::kNewLines, cost};
    }
    return best;
}

void AppendRepeated(OutputBuffer& out, const char* capability, int times) {
    for (int i = 0; i < times; ++i) AppendCapability(out, capability);
}

void AppendVertical(const VerticalPlan& plan, int from, int to, const TerminalCaps& caps, OutputBuffer& out) {
    if (plan.move == VerticalMove::kLineFeeds) AppendRepeated(out, caps.cursor_down, to - from);
    if (plan.move == VerticalMove::kNewLines) {
        for (int row = from; row < to; ++row) {
            // The return before the first line feed has been sent by the caller; a second one here
            // would exceed the price.
            if (row > from) AppendCapability(out, caps.carriage_return);
            AppendCapability(out, caps.cursor_down);
        }
    }
    if (plan.move == VerticalMove::kRowAddress) AppendCapability(out, FormatCapability(caps, caps.row_address, to - 1));
}

// The move along the row, after any carriage return (which the caller sends).
void AppendHorizontal(const HorizontalPlan& plan, const PresentedScreen& shown, int from, int to, int row,
                      const TerminalCaps& caps, OutputBuffer& out) {
    switch (plan.move) {
        case HorizontalMove::kStay: break;
        case HorizontalMove::kBackspaces: AppendRepeated(out, caps.cursor_left, from - to); break;
        case HorizontalMove::kForwardSteps: AppendRepeated(out, caps.cursor_right, to - from); break;
        case HorizontalMove::kLeftCount:
            AppendCapability(out, FormatCapability(caps, caps.parm_left_cursor, from - to));
            break;
        case HorizontalMove::kRightCount:
            AppendCapability(out, FormatCapability(caps, caps.parm_right_cursor, to - from));
            break;
        case HorizontalMove::kColumnAddress:
            AppendCapability(out, FormatCapability(caps, caps.column_address, to - 1));
            break;
        case HorizontalMove::kRewrite:
            // Stops before `to`: writing the last cell leaves the cursor on the target column. The
            // pen stays as it is, which RewriteCost has checked.
            for (int column = from; column < to; ++column) {
                const CellGlyph glyph =
                    GlyphOfCharacter(shown.cells[ScreenCellIndex(column, row)].character, caps.utf8);
                AppendBytes(out, glyph.bytes, static_cast<std::size_t>(glyph.length));
            }
            break;
    }
}

void AppendAbsolute(int column, int row, const TerminalCaps& caps, OutputBuffer& out) {
    const bool home = column == 1 && row == 1 && caps.cursor_home[0] != '\0';
    // Follows the same choice as the pricing in AppendCursorMotion, so the bytes sent match the
    // cost compared there. On a tie home is taken.
    if (home && CapabilityLength(caps.cursor_home) <= AddressCost(caps, column, row)) {
        AppendCapability(out, caps.cursor_home);
    } else {
        AppendCapability(out, FormatCapability(caps, caps.cursor_address, row - 1, column - 1));
    }
}

}  // namespace

void AppendCursorMotion(PresentedScreen& shown, int column, int row, const TerminalCaps& caps,
                        const ColourScheme& scheme, OutputBuffer& out) {
    // With an unknown position there is no start for a relative move, so only home or absolute
    // addressing is left.
    const bool known = shown.cursor_column > 0 && shown.cursor_row > 0;
    if (known && shown.cursor_column == column && shown.cursor_row == row) return;
    int absolute = AddressCost(caps, column, row);
    if (column == 1 && row == 1 && caps.cursor_home[0] != '\0') {
        const int home = CapabilityLength(caps.cursor_home);
        if (home < absolute) absolute = home;
    }
    if (!known && absolute >= kImpossibleCost && caps.cursor_home[0] != '\0') {
        // No way to address the cursor: start from the top left corner.
        AppendCapability(out, caps.cursor_home);
        shown.cursor_column = 1;
        shown.cursor_row = 1;
        // The position is now known to be 1, 1, so this call cannot come back to this branch and
        // goes on with relative moves.
        AppendCursorMotion(shown, column, row, caps, scheme, out);
        return;
    }
    if (known) {
        VerticalPlan vertical = CheapestVertical(shown.cursor_row, row, caps, false);
        HorizontalPlan horizontal = CheapestFrom(shown, shown.cursor_column, column, row, false, caps, scheme);
        // Both plans are worked out again for a start at column 1: the return changes the
        // horizontal distance and also allows line feeds as new lines.
        const VerticalPlan vertical_after_return = CheapestVertical(shown.cursor_row, row, caps, true);
        const HorizontalPlan from_left = CheapestFrom(shown, 1, column, row, true, caps, scheme);
        // The two halves are compared and replaced together, because kNewLines is only right after
        // a return. An empty cr would have counted as free in the horizontal prefix, hence the
        // test.
        if (caps.carriage_return[0] != '\0' &&
            vertical_after_return.cost + from_left.cost < vertical.cost + horizontal.cost) {
            vertical = vertical_after_return;
            horizontal = from_left;
        }
        // Absolute addressing wins a tie, and this also keeps out plans with an impossible part,
        // as `absolute` is at most kImpossibleCost.
        if (vertical.cost + horizontal.cost < absolute) {
            // The carriage return before the line feeds, so that a new line is CR LF as everywhere.
            if (horizontal.carriage_return) AppendCapability(out, caps.carriage_return);
            AppendVertical(vertical, shown.cursor_row, row, caps, out);
            // Comes after the vertical move, since a rewrite prints cells of the target row. After
            // a return it starts at column 1, as from_left was priced.
            AppendHorizontal(horizontal, shown, horizontal.carriage_return ? 1 : shown.cursor_column, column, row, caps,
                             out);
            shown.cursor_column = column;
            shown.cursor_row = row;
            return;
        }
    }
    AppendAbsolute(column, row, caps, out);
    shown.cursor_column = column;
    shown.cursor_row = row;
}
