#include "tools/form_picture/screen_svg.h"

#include <cstdio>
#include <string_view>

#include "console/vt/cell_glyph.h"
#include "tools/form_picture/pc_palette.h"

namespace {

constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;
// Where a character's baseline and the cursor's underline lie in a cell, as on a VGA.
constexpr int kBaseline = 12;
constexpr int kCursorTop = 14;
constexpr int kCursorHeight = 2;

std::string_view ForegroundFill(TextAttribute attribute) { return kPcPalette[Foreground(attribute)]; }
std::string_view BackgroundFill(TextAttribute attribute) { return kPcPalette[Background(attribute)]; }

// Appends printf-formatted text; every piece of the picture is short.
template <typename... Values>
void AppendFormatted(std::string& svg, const char* format, Values... values) {
    char piece[160];
    const int length = std::snprintf(piece, sizeof piece, format, values...);
    svg.append(piece, static_cast<std::size_t>(length));
}

void AppendEscaped(std::string& svg, std::uint8_t character) {
    switch (character) {
        case '&': svg += "&amp;"; return;
        case '<': svg += "&lt;"; return;
        case '>': svg += "&gt;"; return;
    }
    const CellGlyph glyph = GlyphOfCharacter(character, true);
    svg.append(glyph.bytes, static_cast<std::size_t>(glyph.length));
}

void AppendRect(std::string& svg, int x, int y, int width, int height, std::string_view fill) {
    AppendFormatted(svg, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%.*s\"/>\n", x, y, width, height,
                    static_cast<int>(fill.size()), fill.data());
}

// Runs of cells of one background in a row, black ones left to the picture's own black.
void AppendBackgrounds(std::string& svg, const ScreenCell* row_cells, int row) {
    int column = 0;
    while (column < kScreenColumns) {
        const std::string_view fill = BackgroundFill(row_cells[column].attribute);
        int end = column + 1;
        while (end < kScreenColumns && BackgroundFill(row_cells[end].attribute) == fill) ++end;
        if (fill != kPcPalette[0]) {
            AppendRect(svg, column * kCellWidth, row * kCellHeight, (end - column) * kCellWidth, kCellHeight, fill);
        }
        column = end;
    }
}

// Runs of visible characters of one colour in a row, each stretched to exactly its cells so
// that any monospace font keeps to the grid.
void AppendTexts(std::string& svg, const ScreenCell* row_cells, int row) {
    int column = 0;
    while (column < kScreenColumns) {
        if (CharacterIsBlank(row_cells[column].character)) {
            ++column;
            continue;
        }
        const std::string_view fill = ForegroundFill(row_cells[column].attribute);
        int end = column + 1;
        while (end < kScreenColumns && !CharacterIsBlank(row_cells[end].character) &&
               ForegroundFill(row_cells[end].attribute) == fill) {
            ++end;
        }
        AppendFormatted(svg, "<text x=\"%d\" y=\"%d\" textLength=\"%d\" fill=\"%.*s\">", column * kCellWidth,
                        row * kCellHeight + kBaseline, (end - column) * kCellWidth, static_cast<int>(fill.size()),
                        fill.data());
        for (int i = column; i < end; ++i) AppendEscaped(svg, row_cells[i].character);
        svg += "</text>\n";
        column = end;
    }
}

}  // namespace

std::string ScreenSvg(const ScreenCell* cells, int cursor_column, int cursor_row) {
    const int width = kScreenColumns * kCellWidth;
    const int height = kScreenRows * kCellHeight;
    std::string svg;
    AppendFormatted(svg,
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">\n",
                    width, height, width, height);
    svg +=
        "<style>text{font-family:\"DejaVu Sans Mono\",Menlo,Consolas,\"Courier New\",monospace;"
        "font-size:15px;white-space:pre}</style>\n";
    AppendRect(svg, 0, 0, width, height, kPcPalette[0]);
    for (int row = 0; row < kScreenRows; ++row) AppendBackgrounds(svg, &cells[ScreenCellIndex(1, row + 1)], row);
    for (int row = 0; row < kScreenRows; ++row) AppendTexts(svg, &cells[ScreenCellIndex(1, row + 1)], row);
    // The PC cursor is an underline in the colour of the character under it.
    const TextAttribute under_cursor = cells[ScreenCellIndex(cursor_column, cursor_row)].attribute;
    AppendRect(svg, (cursor_column - 1) * kCellWidth, (cursor_row - 1) * kCellHeight + kCursorTop, kCellWidth,
               kCursorHeight, ForegroundFill(under_cursor));
    svg += "</svg>\n";
    return svg;
}
