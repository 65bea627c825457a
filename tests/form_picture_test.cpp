// The picture of the form in the README: how cells become SVG, and that the committed picture is
// what the program draws today.

#include <gtest/gtest.h>

#include <string>

#include "console/screen_cell.h"
#include "tests/support/temp_directory.h"
#include "tests/support/tmux_session.h"
#include "tools/form_picture/screen_svg.h"

namespace {

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(ScreenSvg, DrawsEachCellInItsPcColoursOnTheVgaGrid) {
    ScreenCell cells[kScreenCellCount];
    for (ScreenCell& cell : cells) cell = {' ', 0x07};
    cells[ScreenCellIndex(3, 2)] = {'A', 0x1E};  // yellow on blue
    cells[ScreenCellIndex(4, 2)] = {'B', 0x9E};  // the same, blinking: drawn steady
    cells[ScreenCellIndex(10, 1)] = {'<', 0x0B};
    cells[ScreenCellIndex(11, 1)] = {'&', 0x0B};
    cells[ScreenCellIndex(12, 1)] = {'>', 0x03};
    cells[ScreenCellIndex(80, 25)] = {0xDB, 0x0F};  // the full block
    cells[ScreenCellIndex(1, 25)] = {0, 0x4F};      // nothing on red

    const std::string svg = ScreenSvg(cells, 4, 2);
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"720\" height=\"400\"", 0), 0u);
    EXPECT_NE(svg.find("<rect x=\"0\" y=\"0\" width=\"720\" height=\"400\" fill=\"#000000\"/>"), std::string::npos);
    EXPECT_NE(svg.find("<rect x=\"18\" y=\"16\" width=\"18\" height=\"16\" fill=\"#0000AA\"/>"), std::string::npos);
    EXPECT_NE(svg.find("<rect x=\"0\" y=\"384\" width=\"9\" height=\"16\" fill=\"#AA0000\"/>"), std::string::npos);
    EXPECT_NE(svg.find("<text x=\"18\" y=\"28\" textLength=\"18\" fill=\"#FFFF55\">AB</text>"), std::string::npos);
    EXPECT_NE(svg.find("<text x=\"81\" y=\"12\" textLength=\"18\" fill=\"#55FFFF\">&lt;&amp;</text>"),
              std::string::npos);
    EXPECT_NE(svg.find("<text x=\"99\" y=\"12\" textLength=\"9\" fill=\"#00AAAA\">&gt;</text>"), std::string::npos);
    EXPECT_NE(svg.find("<text x=\"711\" y=\"396\" textLength=\"9\" fill=\"#FFFFFF\">\u2588</text>"), std::string::npos);
    // Blank cells draw nothing; the cursor underlines its cell in that cell's colour.
    EXPECT_EQ(Count(svg, "<text "), 4u);
    EXPECT_EQ(Count(svg, "<rect "), 4u);
    EXPECT_NE(svg.find("<rect x=\"27\" y=\"30\" width=\"9\" height=\"2\" fill=\"#FFFF55\"/>\n</svg>\n"),
              std::string::npos);
    EXPECT_EQ(ScreenSvg(cells, 4, 2), svg);
}

TEST(FormPicture, TheCommittedPictureIsWhatTheProgramDraws) {
    TempDirectory directory;
    const std::string drawn = directory.File("form.svg");
    const std::string status = RunCommand("cd " + ShellQuote(directory.Path()) + " && " +
                                          ShellQuote(ZARN_FORM_PICTURE_BINARY) + " " + ShellQuote(drawn) + "; echo $?");
    ASSERT_EQ(status, "0\n");
    const std::string picture = ReadFileBytes(drawn);
    // The title in its colours, a typed answer, and the cursor after the text being typed in the
    // first address line (column 15 + 9, row 11).
    EXPECT_NE(picture.find("fill=\"#55FFFF\">[</text>"), std::string::npos);
    EXPECT_NE(picture.find("fill=\"#00AAAA\">application</text>"), std::string::npos);
    EXPECT_NE(picture.find("fill=\"#AAAAAA\">Night</text>"), std::string::npos);
    EXPECT_NE(picture.find("<rect x=\"207\" y=\"174\" width=\"9\" height=\"2\" fill=\"#AAAAAA\"/>"), std::string::npos);
    EXPECT_TRUE(picture == ReadFileBytes(std::string(ZARN_SOURCE_DIR) + "/docs/form.svg"))
        << "docs/form.svg is stale: run `make screenshot` and commit it";
    // Esc ended the form: no record was saved beside the picture.
    EXPECT_EQ(RunCommand("ls -A " + ShellQuote(directory.Path())), "form.svg\n");
}

}  // namespace
