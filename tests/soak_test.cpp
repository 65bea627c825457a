// The real program in tmux, a whole application sent as fast as tmux can send it, run after run:
// no key may be lost or doubled and no answer may spill into the next field.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/exit_status_file.h"
#include "tests/support/temp_directory.h"
#include "tests/support/tmux_session.h"

namespace {

constexpr int kRuns = 20;

// One per field, in form order. Most fill their field to the last cell; the positions answer is
// two characters too long, and the field keeps only what fits.
const char* const kAnswers[] = {
    "Zed the Quick Brown Fox!",
    "Group One, Crew Two & The \"Third\" Posse; est. '94",
    "Old Crew {retired} | back-slash \\ and ~tilde~ `ok`",
    "ABC",
    "coder, artist, courier, ascii [lead] + tester",
    "Ann Q. Example-Smith Jr",
    "555",
    "123",
    "4567",
    "1 Main St #22 (rear)",
    "Apt 2, c/o Bob",
    "Springfield-upon-the-Hill",
    "IL",
    "62704",
    "United States (USA)",
    "ann.example+zarn@mail.example.org",
    "http://example.org/~ann/index.htm?page=1&x=%20y",
    "e-mail first; phone after 6pm; never fax :)",
    "y",
    "The Board: Nodes 1-4 <24h> ^ratio 1:3^",
    "+1 (555) 010-0100 / 28800 baud v.34",
    "Board Affils = Group One * Crew Two?",
    "Sys Op, Co-Sysop @ Night, ReMote_Op",
};

const char kExpectedRecord[] =
    "Ripped handle:  Zed the Quick Brown Fox!\r\n"
    "Lame ass affils:  Group One, Crew Two & The \"Third\" Posse; est. '94\r\n"
    "Lame ass previous affils:  Old Crew {retired} | back-slash \\ and ~tilde~ `ok`\r\n"
    "Position applyin for:  coder, artist, courier, ascii [lead] + test\r\n"
    "Gay real name:  Ann Q. Example-Smith Jr\r\n"
    "Fake phone number:  (555)123-4567\r\n"
    "Fake address line 1:  1 Main St #22 (rear)\r\n"
    "Fake address line 2:  Apt 2, c/o Bob\r\n"
    "Hicktown name:  Springfield-upon-the-Hill\r\n"
    "Lame state:  IL\r\n"
    "Third-world country:  United States (USA)\r\n"
    "E-mail address:  ann.example+zarn@mail.example.org\r\n"
    "Shitty web page:  http://example.org/~ann/index.htm?page=1&x=%20y\r\n"
    "Best way to contact this fuck:  e-mail first; phone after 6pm; never fax :)\r\n"
    "Does this fuck run a board?  y\r\n"
    "Ripped board name:  The Board: Nodes 1-4 <24h> ^ratio 1:3^\r\n"
    "Number:  +1 (555) 010-0100 / 28800 baud v.34\r\n"
    "Lame affils:  Board Affils = Group One * Crew Two?\r\n"
    "Lame ops:  Sys Op, Co-Sysop @ Night, ReMote_Op\r\n";

TEST(Soak, ApplicationsTypedAtFullSpeedAreSavedByteForByte) {
    for (int run = 1; run <= kRuns; ++run) {
        TempDirectory directory;
        TmuxSession tmux(ShellQuote(ZARNAPP_BINARY) + "; echo $? > status; exec sleep 600", directory.Path());
        // The title shows only once the terminal is raw, so no key is cooked or echoed.
        ASSERT_TRUE(tmux.WaitForText("zarn application generator")) << "run " << run;
        for (const char* answer : kAnswers) tmux.SendBytes(std::string(answer) + "\r");
        ASSERT_EQ(WaitForExitStatus(directory), "0") << "run " << run << "\n" << tmux.Capture();
        ASSERT_EQ(ReadFileBytes(directory.File("ABC-zarn.app")), kExpectedRecord) << "run " << run;
    }
}

}  // namespace
