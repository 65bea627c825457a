/*
 * Drives a Presentation through window sizes and form positions and checks the bytes it leaves in
 * its output buffer: the request for a larger window, the form once it fits, and the ending sent
 * on leaving. The fixture loads a terminal description first, because the caps are read from it.
 * Taking the output empties the buffer, so an expectation sees what was appended since the last
 * take.
 */
#include "console/vt/presentation.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "console/terminal/terminfo.h"
#include "console/terminal/terminfo_caps.h"

namespace {

using Frame = std::array<ScreenCell, kScreenCellCount>;

// A form of one line of text on `row`. The requests show their no-break spaces as spaces.
Frame FormOnRow(int row) {
    Frame frame;
    frame.fill(ScreenCell{' ', 0x07});
    for (int column = 1; column <= 4; ++column)
        frame[static_cast<std::size_t>(ScreenCellIndex(column, row))] = ScreenCell{'N', 0x1F};
    return frame;
}

class PresentationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoadTerminfo(-1, "xterm-256color"));
        TerminalCaps caps = ReadTerminalCaps("xterm-256color");
        caps.utf8 = true;
        presentation_->SetCaps(caps);
    }

    // What the latest operation appended, taken from the buffer as a device would send it.
    std::string Sent() {
        OutputBuffer& out = presentation_->Output();
        std::string sent(out.bytes, out.length);
        // Without this reset the next call would return the old bytes again, and the checks for
        // "\a" and for nothing at all would fail.
        out.length = 0;
        return sent;
    }

    // Large enough for a test's stack to hold neither.
    std::unique_ptr<Presentation> presentation_ = std::make_unique<Presentation>();
};

TEST_F(PresentationTest, AskedForALargerWindowOnceUntilTheFormFits) {
    const Frame form = FormOnRow(20);
    const ConsoleView view{form.data(), 5, 20, 0x07};
    // The form ends on row 20 and the request asks for one row more, hence 21; ten rows are too
    // few.
    presentation_->Resize({80, 10});
    presentation_->Update(view);
    EXPECT_NE(Sent().find("Please make this window at least 80 x 21"), std::string::npos);
    presentation_->RingBell();
    presentation_->Update(view);
    EXPECT_EQ(Sent(), "\a") << "the request stands; only the bell goes out";

    EXPECT_TRUE(presentation_->Resize({80, 24}));
    presentation_->Update(view);
    const std::string frame = Sent();
    EXPECT_NE(frame.find("NNNN"), std::string::npos);
    EXPECT_EQ(frame.find("Please"), std::string::npos);
    presentation_->Update(view);
    EXPECT_EQ(Sent(), "") << "nothing changed";
}

TEST_F(PresentationTest, TheShortRequestWhereTheFullOneWouldNotFit) {
    const Frame form = FormOnRow(20);
    presentation_->Resize({30, 3});
    presentation_->Update({form.data(), 5, 20, 0x07});
    const std::string sent = Sent();
    EXPECT_NE(sent.find("Need 80 x 21, not 30 x 3."), std::string::npos) << sent;
}

TEST_F(PresentationTest, LeavesTheCursorBelowTheFormAndScrollsWhereNoRowIsLeft) {
    struct Case {
        int form_row;
        std::string ending;
    };
    // Below row 20 the cursor has row 21 to go to. Row 25 is the window's last, so the cursor is
    // put there and the line feed scrolls.
    for (const Case& c : {Case{20, "\x1b[21;1H"}, Case{25, "\x1b[25;1H\r\n"}}) {
        const Frame form = FormOnRow(c.form_row);
        presentation_->Resize({80, 25});
        presentation_->Invalidate();
        presentation_->Leave({form.data(), 5, static_cast<std::uint8_t>(c.form_row), 0x07}, 0);
        const std::string sent = Sent();
        ASSERT_GE(sent.size(), c.ending.size());
        // Compares the tail alone, since other output comes before it.
        EXPECT_EQ(sent.substr(sent.size() - c.ending.size()), c.ending) << "form on row " << c.form_row;
        EXPECT_NE(sent.find("\x1b[?1l"), std::string::npos) << "the keypad given back";
    }
}

}  // namespace
