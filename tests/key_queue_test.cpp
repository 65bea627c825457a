/*
 * Runs scripted pushes and takes against a KeyQueue and compares three results: the keys taken,
 * the bells asked for and the keys still waiting. Each row of a table holds its steps and the
 * expected results as short text, so a run of 4,096 equal keys reads as one word. A single test
 * loop replays the rows on one static queue, which it resets before each row and drains after it.
 * Key names and run lengths are built by small helpers, so a mismatch shows up as readable text.
 */
#include "console/key_queue.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/console_key.h"

namespace {

// The cast is needed because braces refuse to narrow a char to an unsigned byte.
constexpr ConsoleKey Key(char code) { return {ConsoleKeyKind::kOrdinary, static_cast<std::uint8_t>(code)}; }
constexpr ConsoleKey kEsc{ConsoleKeyKind::kOrdinary, kKeyEscape};
constexpr ConsoleKey kLeft{ConsoleKeyKind::kExtended, kKeyLeft};
constexpr ConsoleKey kBreak{ConsoleKeyKind::kBreak, 0};
constexpr ConsoleKey kSuspend{ConsoleKeyKind::kSuspend, 0};

// Esc is compared as a whole key, kind and code, before the code is used as a printable character.
// Extended keys give their number, so kLeft reads "E75" in the table.
std::string Name(ConsoleKey key) {
    switch (key.kind) {
        case ConsoleKeyKind::kOrdinary: return key == kEsc ? "Esc" : std::string(1, static_cast<char>(key.code));
        case ConsoleKeyKind::kExtended: return "E" + std::to_string(key.code);
        case ConsoleKeyKind::kCharacter: return "C" + std::to_string(key.code);
        case ConsoleKeyKind::kBreak: return "Break";
        case ConsoleKeyKind::kSuspend: return "Suspend";
    }
    // Reached only if the kind holds a value outside the cases above.
    return "?";
}

// Keys as names, a run of one key as "name*count": "a*4096 Esc".
class KeyText {
public:
    // Only neighbouring equal names are merged: a, a, Esc, a gives "a*2 Esc a".
    void Add(const std::string& name) {
        if (name == last_) {
            ++count_;
            return;
        }
        Close();
        last_ = name;
        count_ = 1;
    }
    // The last run is still open when the text is asked for, so it has to be closed first. A
    // second call adds nothing, as the count is then zero.
    std::string Text() {
        Close();
        return text_;
    }

private:
    void Close() {
        if (count_ == 0) return;
        if (!text_.empty()) text_ += ' ';
        // A run of one is written without a count, so a single Esc is "Esc" and never "Esc*1".
        text_ += count_ == 1 ? last_ : last_ + "*" + std::to_string(count_);
        count_ = 0;
    }
    std::string text_, last_;
    int count_ = 0;
};

enum class Op { kPush, kTakeNext, kTakeActingAtOnce };

// The take steps use neither key nor times; each takes once.
struct Step {
    Op op;
    ConsoleKey key = {};
    int times = 1;
};

Step Push(ConsoleKey key, int times = 1) { return {Op::kPush, key, times}; }
const Step kTakeNext{Op::kTakeNext};
const Step kTakeActingAtOnce{Op::kTakeActingAtOnce};

struct QueueCase {
    const char* name;
    std::vector<Step> steps;
    const char* taken;  // what the take steps gave, "-" for nothing
    // How many Push calls returned true, not how many keys were dropped: three drops in one run
    // count as 1.
    int bells;
    const char* left;  // what is still waiting, oldest first
};

// In "room again ends the run of drops", b finds the queue full and rings (1). Taking one a lets c
// in, d is dropped and rings again (2), and e is dropped silently, leaving "a*4095 c". Taking
// Ctrl-Z from behind a full queue frees no ordinary room, so in the last row c is dropped without
// a second bell. Esc and the break key taken at once also discard everything else waiting, while
// Ctrl-Z leaves the rest in order.
const std::vector<QueueCase>& QueueCases() {
    // clang-format off
    static const std::vector<QueueCase> cases = {
        {"keys come out in order", {Push(Key('a')), Push(kLeft), Push(kEsc), kTakeNext, kTakeNext}, "a E75", 0, "Esc"},
        {"an empty queue gives nothing", {kTakeNext, kTakeActingAtOnce}, "-*2", 0, ""},
        // 4,096 keys wait; those after them are dropped, with one bell for the run.
        {"a full queue drops with one bell", {Push(Key('a'), kKeyQueueCapacity), Push(Key('b'), 3)}, "", 1,
         "a*4096"},
        {"room again ends the run of drops",
         {Push(Key('a'), kKeyQueueCapacity), Push(Key('b')), kTakeNext, Push(Key('c')), Push(Key('d')), Push(Key('e'))},
         "a", 2, "a*4095 c"},
        {"a key that acts at once does not end the run of drops",
         {Push(Key('a'), kKeyQueueCapacity), Push(Key('b')), Push(kEsc), Push(Key('c'))}, "", 1, "a*4096 Esc"},
        // Esc, the break key and Ctrl-Z go behind a full queue, into the room kept for them.
        {"keys that act at once pass a full queue",
         {Push(Key('a'), kKeyQueueCapacity), Push(Key('b')), Push(kEsc), Push(kBreak), Push(kSuspend)}, "", 1,
         "a*4096 Esc Break Suspend"},
        {"the kept room full drops them without a bell",
         {Push(Key('a'), kKeyQueueCapacity), Push(kSuspend, kKeyQueueReserve), Push(kEsc)}, "", 0,
         "a*4096 Suspend*1024"},
        // A window too small for the form: keys wait, but Esc, the break key and Ctrl-Z act.
        {"small window: ordinary keys wait", {Push(Key('a')), Push(kLeft), kTakeActingAtOnce}, "-", 0, "a E75"},
        {"small window: Esc ends the run past waiting keys",
         {Push(Key('a')), Push(kEsc), Push(Key('b')), kTakeActingAtOnce}, "Esc", 0, ""},
        {"small window: the break key likewise",
         {Push(Key('a')), Push(kBreak), Push(kEsc), kTakeActingAtOnce}, "Break", 0, ""},
        {"small window: Ctrl-Z comes out of the middle, the rest in order",
         {Push(Key('a')), Push(Key('b')), Push(kSuspend), Push(Key('c')), Push(kEsc), kTakeActingAtOnce}, "Suspend", 0,
         "a b c Esc"},
        {"small window: the first that acts goes first",
         {Push(kSuspend), Push(kEsc), kTakeActingAtOnce, kTakeActingAtOnce}, "Suspend Esc", 0, ""},
        {"small window: Ctrl-Z behind a full queue",
         {Push(Key('a'), kKeyQueueCapacity), Push(kSuspend), Push(Key('b')), kTakeActingAtOnce, Push(Key('c'))},
         "Suspend", 1, "a*4096"},
    };
    // clang-format on
    return cases;
}

TEST(KeyQueue, FollowsTheRulesForWaitingKeys) {
    static KeyQueue queue;  // large: kept off the stack
    for (const QueueCase& queue_case : QueueCases()) {
        SCOPED_TRACE(queue_case.name);
        // The static queue outlives each row, so keys or an unfinished run of drops would
        // otherwise carry over.
        queue = KeyQueue{};
        KeyText taken;
        int bells = 0;
        for (const Step& step : queue_case.steps) {
            std::optional<ConsoleKey> key;
            switch (step.op) {
                case Op::kPush:
                    for (int i = 0; i < step.times; ++i) bells += queue.Push(step.key) ? 1 : 0;
                    // Goes on to the next step, past the Add below, so that a push leaves no "-"
                    // among the taken keys.
                    continue;
                case Op::kTakeNext: key = queue.TakeNext(); break;
                case Op::kTakeActingAtOnce: key = queue.TakeActingAtOnce(); break;
            }
            // A take that finds nothing is recorded too: two of them on an empty queue give "-*2".
            taken.Add(key ? Name(*key) : "-");
        }
        EXPECT_EQ(taken.Text(), queue_case.taken);
        EXPECT_EQ(bells, queue_case.bells);
        KeyText left;
        while (const std::optional<ConsoleKey> key = queue.TakeNext()) left.Add(Name(*key));
        // Draining with TakeNext shows the order of the waiting keys, including those in the kept
        // room, and must come after the bells and taken keys are settled.
        EXPECT_EQ(left.Text(), queue_case.left);
        EXPECT_TRUE(queue.Empty());
    }
}

}  // namespace
