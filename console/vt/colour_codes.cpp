/*
 * Turns a change of pen into terminal bytes. ReadColourScheme classes the terminal by its
 * capabilities, and pens and cells are then turned into looks under that scheme, so both sides of
 * a comparison need the same one. AppendPenChange sends nothing when the two looks agree;
 * otherwise it sends either an SGR sequence built here or the terminfo strings one after another.
 * No state is kept: the pen comes in by value, and the caller has to record the new one.
 */
#include "console/vt/colour_codes.h"

#include <cstdio>
#include <cstring>

namespace {

// PC colours have blue in bit 0 and red in bit 2, ANSI colours the other way round (ECMA-48 8.3.117
// SGR: 30-37 are black, red, green, yellow, blue, magenta, cyan, white).
constexpr int kAnsiOfPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// SGR's parameters, ECMA-48 8.3.117; 90-97, the bright foregrounds, are aixterm's (xterm's ctlseqs).
constexpr int kSgrReset = 0;
constexpr int kSgrBold = 1;
constexpr int kSgrBlink = 5;
constexpr int kSgrNormalIntensity = 22;
constexpr int kSgrBlinkOff = 25;
constexpr int kSgrForeground = 30;
constexpr int kSgrBackground = 40;
constexpr int kSgrBrightForeground = 90;

// Formats the capability for one colour and compares it byte for byte with the standard code:
// colour 1 with digit '3' must give ESC [ 3 1 m.
bool FormsStandardCode(const TerminalCaps& caps, const char* capability, int colour, char digit) {
    char standard[8];
    std::snprintf(standard, sizeof standard, "\x1b[%c%dm", digit, colour);
    ControlText formatted{};
    AppendCapability(formatted, FormatCapability(caps, capability, colour));
    return formatted.length == static_cast<int>(std::strlen(standard)) &&
           std::memcmp(formatted.bytes, standard, static_cast<std::size_t>(formatted.length)) == 0;
}

bool SetsStandardColours(const TerminalCaps& caps) {
    for (int colour = 0; colour < 8; ++colour) {
        if (!FormsStandardCode(caps, caps.set_a_foreground, colour, '3')) return false;
        if (!FormsStandardCode(caps, caps.set_a_background, colour, '4')) return false;
    }
    return true;
}

// Add does not check the bound. The longest list today has five entries: reset, foreground,
// background, bold and blink.
struct SgrParameters {
    int values[8];
    int count;
};

void Add(SgrParameters& parameters, int value) { parameters.values[parameters.count++] = value; }

void AppendSgr(const SgrParameters& parameters, ControlText& text) {
    if (parameters.count == 0) return;
    // A reset alone needs no parameter: an omitted one is SGR's default, 0 (ECMA-48 5.4.2, 8.3.117).
    if (parameters.count == 1 && parameters.values[0] == kSgrReset) {
        AppendBytes(text, "\x1b[m", 3);
        return;
    }
    // Even eight two-digit parameters fit: 2 bytes of introducer, 16 digits, 7 semicolons, the m
    // and the terminator make 27.
    char sgr[48];
    int length = std::snprintf(sgr, sizeof sgr, "\x1b[");
    for (int i = 0; i < parameters.count; ++i) {
        length += std::snprintf(sgr + length, sizeof sgr - static_cast<std::size_t>(length), i == 0 ? "%d" : ";%d",
                                parameters.values[i]);
    }
    length += std::snprintf(sgr + length, sizeof sgr - static_cast<std::size_t>(length), "m");
    AppendBytes(text, sgr, length);
}

// Bright red is 91 with bright codes and 31 without them, where the caller has to add bold for the
// brightness.
int ForegroundCode(const CellLook& look, const ColourScheme& scheme) {
    return (look.bright && scheme.bright_codes ? kSgrBrightForeground : kSgrForeground) + look.foreground;
}

// Everything from the terminal's default: colours, then bold and blink where wanted.
void AddWholePen(const CellLook& to, const ColourScheme& scheme, SgrParameters& parameters) {
    Add(parameters, ForegroundCode(to, scheme));
    Add(parameters, kSgrBackground + to.background);
    if (to.bright && !scheme.bright_codes) Add(parameters, kSgrBold);
    if (to.blink) Add(parameters, kSgrBlink);
}

// Lists only what differs. A default pen has colour -1, which matches no colour from 0 to 7, so
// leaving it names both colours.
void AddPenDifference(const CellLook& from, const CellLook& to, const ColourScheme& scheme, SgrParameters& parameters) {
    if (scheme.bright_codes) {
        // Brightness is part of the colour code here: dim to bright red keeps ANSI number 1 but
        // goes from 31 to 91.
        if (from.foreground != to.foreground || from.bright != to.bright) Add(parameters, ForegroundCode(to, scheme));
    } else {
        if (from.bright && !to.bright) Add(parameters, kSgrNormalIntensity);
        if (!from.bright && to.bright) Add(parameters, kSgrBold);
        if (from.foreground != to.foreground) Add(parameters, ForegroundCode(to, scheme));
    }
    if (from.background != to.background) Add(parameters, kSgrBackground + to.background);
    if (from.blink && !to.blink) Add(parameters, kSgrBlinkOff);
    if (!from.blink && to.blink) Add(parameters, kSgrBlink);
}

// Builds the change as a reset followed by the whole target and, where the old pen is known, also
// as a difference. A step from blinking bright white on blue to grey on black takes 10 bytes as
// 0;37;40 but 11 as 37;40;25, when bright codes are in use.
void AppendAnsiPenChange(Pen pen, Pen target, const CellLook& from, const CellLook& to, const ColourScheme& scheme,
                         ControlText& text) {
    ControlText reset{};
    SgrParameters whole{};
    Add(whole, kSgrReset);
    // The terminal's own colours are what a reset leaves, and nothing is shorter (39;49 is longer).
    if (target.IsAttribute()) AddWholePen(to, scheme, whole);
    AppendSgr(whole, reset);
    // An unknown pen gives nothing to take a difference from, and a default target is reached by
    // the reset alone.
    if (pen.IsUnknown() || !target.IsAttribute()) {
        AppendBytes(text, reset.bytes, reset.length);
        return;
    }
    // Turning bold or blink off costs as much as starting over, so take whichever is shorter.
    ControlText difference{};
    SgrParameters changes{};
    AddPenDifference(from, to, scheme, changes);
    AppendSgr(changes, difference);
    const ControlText& shorter = difference.length <= reset.length ? difference : reset;
    AppendBytes(text, shorter.bytes, shorter.length);
}

// Takes `from` by value because a reset on the way changes what the later comparisons must start
// from.
void AppendTerminfoPenChange(Pen pen, Pen target, CellLook from, const CellLook& to, const TerminalCaps& caps,
                             const ColourScheme& scheme, ControlText& text) {
    if (!target.IsAttribute()) {
        // The default colours alone, where nothing else is on and the terminal names them (op).
        const bool only_colours = pen.IsAttribute() && !from.blink && !(from.bright && !scheme.bright_codes);
        if (only_colours && caps.orig_pair[0] != '\0' && scheme.form != ColourForm::kNone) {
            AppendCapability(text, caps.orig_pair);
        } else {
            AppendCapability(text, caps.exit_attribute_mode);
        }
        return;
    }
    // Bold and blink are ended through sgr0, which drops everything else too.
    const bool bold_off = from.bright && !to.bright && !scheme.bright_codes;
    if (pen.IsUnknown() || bold_off || (from.blink && !to.blink)) {
        AppendCapability(text, caps.exit_attribute_mode);
        // After sgr0 the pen is the default one. Comparing with the old look instead would skip a
        // colour that both pens share and leave the text in the default colour.
        from = LookOfPen(Pen::TerminalDefault(), scheme);
    }
    if (to.bright && !from.bright && !scheme.bright_codes) AppendCapability(text, caps.enter_bold_mode);
    if (to.blink && !from.blink) AppendCapability(text, caps.enter_blink_mode);
    if (scheme.form == ColourForm::kNone) return;
    if (from.foreground != to.foreground || from.bright != to.bright) {
        // Bright colours are numbers 8 to 15 for setaf: bright red is 1 + 8 = 9.
        const int colour = to.foreground + (to.bright && scheme.bright_codes ? 8 : 0);
        AppendCapability(text, FormatCapability(caps, caps.set_a_foreground, colour));
    }
    if (from.background != to.background)
        AppendCapability(text, FormatCapability(caps, caps.set_a_background, to.background));
}

}  // namespace

// Colours need at least eight of them and both setaf and setab; otherwise only bold and blink are
// left to tell cells apart.
ColourScheme ReadColourScheme(const TerminalCaps& caps) {
    ColourScheme scheme{};
    const bool colours = caps.colors >= 8 && caps.set_a_foreground[0] != '\0' && caps.set_a_background[0] != '\0';
    if (!colours) {
        scheme.form = ColourForm::kNone;
    } else if (SetsStandardColours(caps)) {
        scheme.form = ColourForm::kAnsi;
        // An xterm-like terminal reads 90-97 even if its description counts eight colours. The
        // terminfo form below gets no such allowance, as it passes 8 to 15 to setaf itself.
        scheme.bright_codes = caps.colors >= 16 || caps.xterm_like;
    } else {
        scheme.form = ColourForm::kTerminfo;
        scheme.bright_codes = caps.colors >= 16;
    }
    scheme.bold = caps.enter_bold_mode[0] != '\0';
    scheme.blink = caps.enter_blink_mode[0] != '\0';
    return scheme;
}

// Without colours both numbers are 0, so attributes that differ only in colour get equal looks and
// cause no output.
CellLook LookOfAttribute(TextAttribute attribute, const ColourScheme& scheme) {
    const bool coloured = scheme.form != ColourForm::kNone;
    CellLook look{};
    // A bright colour is its dim one with the brightness added.
    look.foreground = coloured ? kAnsiOfPcColour[Foreground(attribute) % 8] : 0;
    // Brightness the terminal can show neither as a colour nor as bold is dropped, so it never
    // counts as a difference.
    look.bright = Bright(attribute) && (scheme.bright_codes || scheme.bold);
    // There is no modulo here, unlike for the foreground: Background has to return 0 to 7.
    look.background = coloured ? kAnsiOfPcColour[Background(attribute)] : 0;
    look.blink = Blinks(attribute) && scheme.blink;
    return look;
}

CellLook LookOfPen(Pen pen, const ColourScheme& scheme) {
    if (pen.IsAttribute()) return LookOfAttribute(pen.attribute, scheme);
    // -2 is no colour a cell can have, so even a blank, which compares only backgrounds, does not
    // match an unknown pen.
    if (pen.IsUnknown()) return CellLook{-2, true, -2, true};
    const bool coloured = scheme.form != ColourForm::kNone;
    // On a colourless terminal the default look equals that of a plain attribute, hence 0 instead
    // of -1.
    return CellLook{coloured ? -1 : 0, false, coloured ? -1 : 0, false};
}

bool LooksAlike(const CellLook& drawn, const CellLook& wanted, bool blank) {
    if (drawn.background != wanted.background) return false;
    return blank ||
           (drawn.foreground == wanted.foreground && drawn.bright == wanted.bright && drawn.blink == wanted.blink);
}

TextAttribute PenForCell(Pen pen, TextAttribute wanted, bool blank) {
    // A blank hides its foreground, so the pen's own is kept and at most the background changes. A
    // default or unknown pen has no attribute to keep, and the wanted one is taken whole.
    if (blank && pen.IsAttribute()) return WithBackground(pen.attribute, Background(wanted));
    return wanted;
}

CellLook LookOfShownCell(const PresentedScreen& shown, int index, const ColourScheme& scheme) {
    if (shown.cell_default[index]) return LookOfPen(Pen::TerminalDefault(), scheme);
    return LookOfAttribute(shown.cells[index].attribute, scheme);
}

Pen PenOfCell(ScreenCell cell, const TerminalCaps& caps) {
    return cell.in_current_colours && caps.current_colours_default ? Pen::TerminalDefault() : Pen::Of(cell.attribute);
}

void AppendPenChange(Pen pen, Pen target, const TerminalCaps& caps, const ColourScheme& scheme, ControlText& text) {
    const CellLook from = LookOfPen(pen, scheme);
    const CellLook to = LookOfPen(target, scheme);
    // Looks are compared, not attributes, so two attributes this terminal shows alike cost
    // nothing. The text counts as not blank, since the pen may go on to draw visible characters.
    if (!pen.IsUnknown() && LooksAlike(from, to, false)) return;
    if (scheme.form == ColourForm::kAnsi) {
        AppendAnsiPenChange(pen, target, from, to, scheme, text);
    } else {
        AppendTerminfoPenChange(pen, target, from, to, caps, scheme, text);
    }
}
