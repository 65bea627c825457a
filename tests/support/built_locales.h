#pragma once

// Locales built with localedef into a temporary directory, for LOCPATH: character sets such as
// BIG5 or GB18030 that a system seldom has installed. The directory goes with the object.

#include <string>

#include "tests/support/temp_directory.h"

class BuiltLocales {
public:
    // Builds the locale `name` (as LC_ALL names it) from the locale source `source` (zh_TW) and the
    // character map `charmap` (BIG5). False, with the reason in Missing(), when localedef or
    // either input is not installed here or the build made nothing.
    bool Build(const std::string& name, const std::string& source, const std::string& charmap);
    const std::string& Path() const { return directory_.Path(); }
    const std::string& Missing() const { return missing_; }

private:
    TempDirectory directory_;
    std::string missing_;
};
