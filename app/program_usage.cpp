/*
 * Holds the fixed texts that main prints for a help request and for a refused input.
 */
#include "app/program_usage.h"

// Nothing ties this wording to the code: a change to the options in ParseProgramOptions or to
// kRecordNameSuffix must be repeated here by hand.
const char kProgramUsage[] =
    "Usage: zarnapp [--accessible] [-h | --help] [-V | --version]\n"
    "\n"
    "Shows the zarn application form in this terminal (80 x 19 at least), takes the\n"
    "applicant's answers field by field and saves them in the current directory as\n"
    "<letter code>-zarn.app. Enter takes a field; Esc quits and saves nothing.\n"
    "Arguments that are not options are ignored.\n"
    "\n"
    "Options:\n"
    "  --accessible   the line mode: one field a line as plain text, for screen\n"
    "                 readers, braille displays and answers from a file or a pipe\n"
    "  -h, --help     print this help and exit\n"
    "  -V, --version  print the version and exit\n"
    "\n"
    "The keys, the record, the line mode and the exit statuses: man zarnapp\n";

// RefuseForm puts this after the device's error and a semicolon and adds the line end, so it
// carries none.
const char kAnswersFromAFile[] = "'zarnapp --accessible' reads the answers from a file or a pipe";
