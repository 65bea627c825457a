/*
 * Wraps the terminfo lookups so that their failure values, the pointer -1 and the negative
 * numbers, reach callers as nullptr and -1.
 */
#include "console/terminfo.h"

#include <curses.h>
#include <term.h>

bool LoadTerminfo(int fd) {
    int error = 0;
    return setupterm(nullptr, fd, &error) == OK;
}

const char* TerminfoString(const char* name) {
    const char* value = tigetstr(const_cast<char*>(name));
    return value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

int TerminfoNumber(const char* name) {
    const int value = tigetnum(const_cast<char*>(name));
    return value < 0 ? -1 : value;
}
