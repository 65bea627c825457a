#include "app/form_image.h"

// The picture is written as adjacent string literals, so the compiler joins codes and texts into
// one byte array. Each code is its own literal: a hex escape never swallows the text after it.

#define WHITE "\x0F"
#define LIGHT_GREY "\x07"
#define LIGHT_CYAN "\x0B"
#define CYAN "\x03"
#define BLACK_BACKGROUND "\x10"
#define NEW_LINE "\x18"

// A space run stores its count less one.
#define SPACES(count) "\x19" SPACE_RUN_LENGTH_##count
#define SPACE_RUN_LENGTH_10 "\x09"
#define SPACE_RUN_LENGTH_11 "\x0A"
#define SPACE_RUN_LENGTH_15 "\x0E"
#define SPACE_RUN_LENGTH_18 "\x11"
#define SPACE_RUN_LENGTH_21 "\x14"
#define SPACE_RUN_LENGTH_22 "\x15"
#define SPACE_RUN_LENGTH_24 "\x17"
#define SPACE_RUN_LENGTH_27 "\x1A"
#define SPACE_RUN_LENGTH_30 "\x1D"

// Labels: first letters light cyan, the next few cyan, the rest light grey, the colon white.
// Input cells stay either unwritten or white spaces, so no answer ever lands on a label.
// clang-format off
const std::uint8_t FormImage[] =
    // Row 1: the title, centred by a run of spaces.
    WHITE BLACK_BACKGROUND SPACES(22) "." LIGHT_GREY "xX" LIGHT_CYAN "[" CYAN "zarn application generator"
    LIGHT_CYAN "]" LIGHT_GREY "Xx" WHITE "." NEW_LINE
    // Row 2: handle.
    LIGHT_CYAN "Ha" CYAN "ndl" LIGHT_GREY "e" WHITE ":" NEW_LINE
    // Row 3: current affiliations.
    LIGHT_CYAN "Cu" CYAN "rre" LIGHT_GREY "nt Affils" WHITE ":" NEW_LINE
    // Row 4: previous affiliations.
    LIGHT_CYAN "Pr" CYAN "evi" LIGHT_GREY "ous Affils" WHITE ":" NEW_LINE
    // Row 5: the letter code between brackets, with an arrow pointing at them.
    LIGHT_CYAN "2-" CYAN "3le" LIGHT_GREY "tter? " WHITE "[   ] " LIGHT_CYAN "<" CYAN "- " LIGHT_GREY SPACES(18)
    NEW_LINE
    // Row 6: blank.
    NEW_LINE
    // Row 7: positions; this label alone opens in white.
    WHITE "po" LIGHT_GREY "sitions are you applying for" WHITE ":" NEW_LINE
    // Row 8: blank.
    NEW_LINE
    // Row 9: real name; on the right, the board question with its one-letter answer in brackets.
    LIGHT_CYAN "Re" CYAN "al " LIGHT_GREY "name" WHITE ":" SPACES(24) LIGHT_CYAN "Do " CYAN "yo"
    LIGHT_GREY "u run a bbs? " WHITE "[ ]" NEW_LINE
    // Row 10: phone number in three parts; on the right, the heading of the board fields.
    LIGHT_CYAN "Ph" CYAN "on" LIGHT_GREY "e number" WHITE ": (   )   -" SPACES(11) LIGHT_CYAN "If " CYAN "ye"
    LIGHT_GREY "s" WHITE ":" NEW_LINE
    // Row 11: first address line; board name.
    LIGHT_CYAN "Ad" CYAN "dr" LIGHT_GREY "ess line1" WHITE ":" SPACES(21) LIGHT_CYAN "Na" CYAN "me" WHITE ":"
    NEW_LINE
    // Row 12: second address line; board number.
    LIGHT_CYAN "Ad" CYAN "dr" LIGHT_GREY "ess line2" WHITE ":" SPACES(21) LIGHT_CYAN "Nu" CYAN "mb" LIGHT_GREY "er"
    WHITE ":" NEW_LINE
    // Row 13: city; board affiliations.
    LIGHT_CYAN "Ci" CYAN "ty" WHITE ":" SPACES(30) LIGHT_CYAN "Af" CYAN "fi" LIGHT_GREY "ls" WHITE ":" NEW_LINE
    // Row 14: state and zip; board sysops.
    LIGHT_CYAN "St" CYAN "at" LIGHT_GREY "e" WHITE ":" SPACES(10) LIGHT_CYAN "Z" CYAN "i" LIGHT_GREY "p" WHITE ":"
    SPACES(15) LIGHT_CYAN "Sy" CYAN "so" LIGHT_GREY "ps" WHITE ":" NEW_LINE
    // Row 15: country; a label on the right with no field of its own.
    LIGHT_CYAN "Co" CYAN "un" LIGHT_GREY "try" WHITE ":" SPACES(27) LIGHT_CYAN "any" CYAN "th"
    LIGHT_GREY "ing else?" WHITE ":" NEW_LINE
    // Row 16: e-mail.
    LIGHT_CYAN "In" CYAN "te" LIGHT_GREY "rnet e-mail" WHITE ":" NEW_LINE
    // Row 17: web page.
    LIGHT_CYAN "We" CYAN "b " LIGHT_GREY "Page" WHITE ":" NEW_LINE
    // Row 18: best way of contact.
    LIGHT_CYAN "Wh" CYAN "at " LIGHT_GREY "is the best way to contact you" WHITE ":" NEW_LINE
    // Rows 19-25: nothing drawn; the row start steps on to just past the screen.
    NEW_LINE NEW_LINE NEW_LINE NEW_LINE NEW_LINE NEW_LINE NEW_LINE;
// clang-format on

// The string literal's terminating zero is not part of the image.
const std::uint16_t kFormImageLength = sizeof(FormImage) - 1;

#undef SPACE_RUN_LENGTH_30
#undef SPACE_RUN_LENGTH_27
#undef SPACE_RUN_LENGTH_24
#undef SPACE_RUN_LENGTH_22
#undef SPACE_RUN_LENGTH_21
#undef SPACE_RUN_LENGTH_18
#undef SPACE_RUN_LENGTH_15
#undef SPACE_RUN_LENGTH_11
#undef SPACE_RUN_LENGTH_10
#undef SPACES
#undef NEW_LINE
#undef BLACK_BACKGROUND
#undef CYAN
#undef LIGHT_CYAN
#undef LIGHT_GREY
#undef WHITE
