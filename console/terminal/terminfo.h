#pragma once

// The few terminfo calls the terminal device makes, kept apart because <term.h> defines a macro
// for every capability name.

// Loads the description of `term` (nullptr: of $TERM) for the terminal on `fd`; false if there
// is none.
bool LoadTerminfo(int fd, const char* term = nullptr);
// The description every system carries that stands in for `term` when the system has none of
// its own: xterm-256color for the xterm-compatible families, tmux-256color, screen, else ansi.
const char* FallbackTerminalType(const char* term);
// A string capability by its terminfo name, or nullptr when the terminal lacks it.
const char* TerminfoString(const char* name);
// `capability` (one read from the description) with its one parameter, a text, filled in; the
// result lives until the next call.
const char* TerminfoFormatText(const char* capability, const char* text);
// `capability` with its two number parameters filled in by terminfo's own formatter (tiparm), as
// a CapabilityFormatter; the result lives until the next call.
const char* TerminfoFormat(const char* capability, int first, int second);
// A numeric capability, or -1 when absent.
int TerminfoNumber(const char* name);
// A boolean capability; false when absent.
bool TerminfoFlag(const char* name);
