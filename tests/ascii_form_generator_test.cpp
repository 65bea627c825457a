// The table of ASCII forms is generated data: what the generator makes of Debian's Unicode files,
// committed as it is.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/shell_command.h"
#include "tests/support/temp_directory.h"

namespace {

// Runs the generator afresh and compares its output byte for byte with the committed table.
// Without its data files or python3 the test is skipped, not failed.
TEST(AsciiFormGenerator, TableIsWhatTheGeneratorMakes) {
    for (const char* data :
         {"/usr/share/unicode/cldr/common/transforms/Latin-ASCII.xml", "/usr/share/unicode/UnicodeData.txt",
          "/usr/share/unicode/Scripts.txt", "/usr/share/unicode/CompositionExclusions.txt"}) {
        if (access(data, R_OK) != 0) GTEST_SKIP() << data << " is missing (packages unicode-cldr-core, unicode-data)";
    }
    // The shell's command -v prints nothing for a program it cannot find.
    if (RunCommand("command -v python3").empty()) GTEST_SKIP() << "python3 is missing";
    TempDirectory directory;
    // The fresh table goes to a temporary directory, so the committed one is left untouched.
    const std::string generated = directory.File("table.cpp");
    const std::string source = std::string(ZARN_SOURCE_DIR) + "/console/ascii/";
    RunCommand("python3 " + ShellQuote(source + "generate_ascii_forms.py") + " " + ShellQuote(generated));
    // Compared inside EXPECT_TRUE so that a mismatch prints the short message below instead of
    // both tables.
    EXPECT_TRUE(ReadFileBytes(generated) == ReadFileBytes(source + "ascii_form_table.cpp"))
        << "console/ascii/ascii_form_table.cpp differs from what console/ascii/generate_ascii_forms.py makes: run it "
           "again";
}

}  // namespace
