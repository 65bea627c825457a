#include "console/terminal/terminfo.h"

#include <curses.h>
#include <term.h>

bool LoadTerminfo(int fd) {
    int error = 0;
    return setupterm(nullptr, fd, &error) == OK;
}

const char* TerminfoString(const char* name) {
    const char* value = tigetstr(const_cast<char*>(name));
    // (char*)-1 answers a name that is no string capability; 0 one the terminal lacks.
    return value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

int TerminfoNumber(const char* name) {
    const int value = tigetnum(const_cast<char*>(name));
    return value < 0 ? -1 : value;
}

bool TerminfoFlag(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }
