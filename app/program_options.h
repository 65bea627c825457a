#pragma once

// What the command line asks of the program. The form itself takes no arguments: anything that
// is not an option (a launcher's node number or file name) is ignored, so the form still starts.

enum class ProgramAction {
    kRunForm,
    kShowHelp,
    kShowVersion,
    kRefuseOption,  // an option the program does not know
};

struct ProgramOptions {
    ProgramAction action;
    const char* refused_option;  // the unknown option as given, for RefuseOption only
    bool accessible = false;     // --accessible: the line mode, with answers from any input
};

// Reads argv[1..argc-1] in order; the first option other than --accessible decides. "--" ends the options, and a lone
// "-" is an ordinary argument, as it is for other programs.
ProgramOptions ParseProgramOptions(int argc, const char* const argv[]);
