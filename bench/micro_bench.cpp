// For scale: the two screen operations the form runs on, timed alone in memory.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/form_image.h"
#include "console/console.h"
#include "console/console_device.h"
#include "screen/field_editor.h"
#include "screen/screen_image.h"

namespace {

void ExpandFormImage(benchmark::State& state) {
    for (auto _ : state) {
        ExpandScreenImage(FormImage, ScreenCells, kFormImageLength);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFormImageLength);
}
BENCHMARK(ExpandFormImage);

// Keys for the editor: text to half fill the field, then Left and Right in turn, one for each
// iteration, so an iteration is one key and the redraw that follows it; Enter once time is up.
class RedrawKeyboard final : public ConsoleDevice {
public:
    RedrawKeyboard(benchmark::State& state, int prefill) : state_(state), prefill_(prefill) {}

    ConsoleKey WaitForKey(const ConsoleView&) override {
        if (typed_ < prefill_) return Ordinary(static_cast<std::uint8_t>('a' + typed_++ % 26));
        if (!state_.KeepRunning()) return Ordinary(kKeyEnter);
        left_ = !left_;
        return Extended(left_ ? kKeyLeft : kKeyRight);
    }
    bool BreakPending() override { return false; }
    void DiscardWaitingKeys() override {}
    void Bell() override {}
    void Leave(std::uint8_t, const ConsoleView&, std::string_view) override { std::abort(); }

private:
    benchmark::State& state_;
    int prefill_;
    int typed_ = 0;
    bool left_ = false;
};

// A 43-wide field, as the form's widest but two, holding 21 characters.
void EditFieldRedraw(benchmark::State& state) {
    RedrawKeyboard keyboard(state, 21);
    ConsoleResetModel(0x07);
    ConsoleAttachDevice(&keyboard);
    ConsoleClear();
    ConsoleMoveTo(32, 7);
    FieldText answer;
    EditField(43, answer, ' ');
    benchmark::DoNotOptimize(answer);
    ConsoleAttachDevice(nullptr);
}
BENCHMARK(EditFieldRedraw);

}  // namespace

BENCHMARK_MAIN();
