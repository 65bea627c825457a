/*
 * Looks for localedef and its two inputs in turn, runs it only when all are there, and judges the
 * build by the file it leaves. The reason in missing_ is meaningful only after Build returns
 * false.
 */
#include "tests/support/built_locales.h"

#include <unistd.h>

#include "tests/support/tmux_session.h"

bool BuiltLocales::Build(const std::string& name, const std::string& source, const std::string& charmap) {
    const std::string inputs = "/usr/share/i18n";
    if (access("/usr/bin/localedef", X_OK) != 0) {
        missing_ = "localedef is not installed";
    } else if (access((inputs + "/locales/" + source).c_str(), R_OK) != 0) {
        missing_ = "the locale source " + source + " is not installed";
    } else if (access((inputs + "/charmaps/" + charmap + ".gz").c_str(), R_OK) != 0 &&
               access((inputs + "/charmaps/" + charmap).c_str(), R_OK) != 0) {
        // The map may be installed compressed or plain; it counts as missing only when neither can
        // be read.
        missing_ = "the character map " + charmap + " is not installed";
    } else {
        // -c: a character map that is not ASCII throughout (Shift_JIS) only warns.
        RunCommand("localedef -c -i " + ShellQuote(source) + " -f " + ShellQuote(charmap) + " " +
                   ShellQuote(directory_.File(name)) + " >/dev/null 2>&1");
        // The exit status is ignored because localedef can report warnings through it and still
        // write the locale.
        if (access(directory_.File(name + "/LC_CTYPE").c_str(), R_OK) == 0) return true;
        missing_ = "localedef made no " + name;
    }
    return false;
}
