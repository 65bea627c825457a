#include "console/terminal/terminal_description.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Sets $TERM for one test and puts it back afterwards.
class TermVariable {
public:
    explicit TermVariable(const char* value) {
        const char* old = std::getenv("TERM");
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value == nullptr) {
            unsetenv("TERM");
        } else {
            setenv("TERM", value, 1);
        }
    }
    ~TermVariable() {
        if (had_) {
            setenv("TERM", old_.c_str(), 1);
        } else {
            unsetenv("TERM");
        }
    }

private:
    bool had_ = false;
    std::string old_;
};

TEST(TerminalDescription, RefusesWhatCannotBeDrivenAndReadsTheRest) {
    struct Case {
        const char* term;
        const char* refusal;  // null: driven
        int described_keys;
    };
    const Case cases[] = {
        {nullptr, "the terminal type in $TERM is unknown", 0},
        {"", "the terminal type in $TERM is unknown", 0},
        {"dumb", "this terminal type cannot place the cursor", 0},
        {"xterm-256color", nullptr, 6},
        // No description of that name: the one that reads the same sequences stands in.
        {"xterm-zarn-unknown", nullptr, 6},
        {"vt52", nullptr, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term == nullptr ? "(unset)" : c.term);
        TermVariable term(c.term);
        TerminalCaps caps{};
        static KeyDecoder decoder;
        const char* refusal = LoadTerminalDescription(-1, caps, decoder);
        if (c.refusal == nullptr) {
            EXPECT_EQ(refusal, nullptr) << refusal;
            EXPECT_STRNE(caps.cursor_address, "");
            EXPECT_EQ(decoder.DescribedSequenceCount(), c.described_keys);
        } else {
            ASSERT_NE(refusal, nullptr);
            EXPECT_STREQ(refusal, c.refusal);
        }
    }
}

TEST(TerminalDescription, ReadsInputAsUtf8InUtf8AndInTheCLocaleOnly) {
    EXPECT_TRUE(ReadsInputAsUtf8("UTF-8"));
    EXPECT_TRUE(ReadsInputAsUtf8("ANSI_X3.4-1968"));  // the C locale's ASCII
    EXPECT_FALSE(ReadsInputAsUtf8("ISO-8859-1"));     // a byte past ASCII is a letter of its own there
    EXPECT_FALSE(ReadsInputAsUtf8("KOI8-R"));
}

}  // namespace
