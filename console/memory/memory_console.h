#pragma once

// A console device held in memory: keys come from a script, the screen is ScreenCells itself.
// Used by the tests, which drive the editor and the flow without a terminal.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console_device.h"

// Thrown by the memory device when the program would end, so that a test can look at the screen.
struct ProgramEnded {
    std::uint8_t status;
    std::string line_after;
};

class MemoryConsole final : public ConsoleDevice {
public:
    // Resets the screen model (current colours as given) and attaches this device.
    explicit MemoryConsole(TextAttribute current_colours = 0x07);
    ~MemoryConsole() override;

    // Queues keys: ordinary codes as they are; extended keys as Extended(code).
    void Type(std::string_view characters);
    void Press(ConsoleKey key);
    // The next key queued comes on its own, as one typed after a pause: the screen was shown and
    // waited on before it (KeyWasAwaited).
    void Pause() { awaited_.push_back(keys_.size()); }
    // A break arrives after the keys queued so far have been read.
    void BreakAfterQueuedKeys();
    // With false, Leave returns and the process really ends (for tests run in a child process).
    void ThrowOnLeave(bool throw_on_leave) { throw_on_leave_ = throw_on_leave; }

    std::size_t KeysLeft() const { return keys_.size() - next_key_; }
    // Where the cursor stood at each wait for a key, as (column, row).
    const std::vector<std::pair<int, int>>& CursorAtWaits() const { return cursor_at_waits_; }

    // How often the bell has sounded.
    int Bells() const { return bells_; }
    // Called with the view at each wait for a key, as a device that shows it would be.
    void OnWait(std::function<void(const ConsoleView&)> on_wait) { on_wait_ = std::move(on_wait); }
    // The status lines announced, in order.
    const std::vector<std::string>& Announcements() const { return announcements_; }

    ConsoleKey WaitForKey(const ConsoleView& view) override;
    bool BreakPending() override;
    bool KeyWasAwaited() const override;
    void DiscardWaitingKeys() override;
    void Bell() override { ++bells_; }
    void Announce(std::string_view sentence, const ConsoleView&) override { announcements_.emplace_back(sentence); }
    void Leave(std::uint8_t status, const ConsoleView& view, std::string_view line_after) override;

private:
    std::vector<ConsoleKey> keys_;
    std::size_t next_key_ = 0;
    std::vector<std::size_t> awaited_;  // the keys typed after a pause, by their place
    bool throw_on_leave_ = true;
    std::vector<std::pair<int, int>> cursor_at_waits_;
    int bells_ = 0;
    std::function<void(const ConsoleView&)> on_wait_;
    std::vector<std::string> announcements_;
};
