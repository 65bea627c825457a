// Writes the picture of the form for the README: the program's own flow on the memory console,
// a few answers typed in and the applicant part-way through the first address line, drawn as SVG.
//
//   zarn_form_picture [OUTPUT.svg]     (standard output without a file name)

#include <cstdio>
#include <string>

#include "app/application_form.h"
#include "console/console.h"
#include "console/memory/memory_console.h"
#include "tools/form_picture/screen_svg.h"

namespace {

// One answer per field, Enter after each, in form order; the last one is still being typed.
constexpr const char* kTypedAnswers[] = {
    "Night Owl", "Group One", "Old Crew", "NOW", "coder, ansi artist", "Ann Example", "555", "012", "3456",
};
constexpr const char* kAnswerBeingTyped = "1 Main St";

bool WriteFile(const char* path, const std::string& text) {
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char* argv[]) {
    MemoryConsole console;
    for (const char* answer : kTypedAnswers) {
        console.Type(answer);
        console.Type("\r");
    }
    console.Type(kAnswerBeingTyped);
    // Esc leaves the screen as it stood at the last wait for a key, and saves nothing.
    console.Type("\x1b");
    try {
        RunApplicationForm();
    } catch (const ProgramEnded& ended) {
        if (ended.status != 0 || console.KeysLeft() != 0) {
            std::fprintf(stderr, "zarn_form_picture: the form ended early (status %d)\n", ended.status);
            return 1;
        }
    }
    const std::string svg = ScreenSvg(ScreenCells, ConsoleColumn(), ConsoleRow());
    if (argc < 2) {
        std::fwrite(svg.data(), 1, svg.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (!WriteFile(argv[1], svg)) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
