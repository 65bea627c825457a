/*
 * Polls a condition against a deadline stretched by one factor for the whole process. The factor
 * is read from the environment at its first use and then kept, so a later change of the variable
 * has no effect.
 */
#include "tests/support/wait_until.h"

#include <cstdlib>
#include <thread>

double PatienceFactor() {
    static const double kFactor = [] {
        const char* setting = std::getenv("ZARN_TEST_PATIENCE");
        if (setting == nullptr || *setting == '\0') return kDefaultPatience;
        char* end = nullptr;
        const double value = std::strtod(setting, &end);
        // The whole setting has to be a number: "2.5" counts, while "2x" and "0.5" fall back to
        // the default.
        return *end == '\0' && value >= 1 ? value : kDefaultPatience;
    }();
    return kFactor;
}

std::chrono::milliseconds Patient(std::chrono::milliseconds idle) {
    // With the default factor of 4, 5000 ms become 20000 ms.
    return std::chrono::milliseconds(static_cast<long long>(static_cast<double>(idle.count()) * PatienceFactor()));
}

testing::AssertionResult TimedOut(const std::string& awaited, std::chrono::milliseconds idle) {
    return testing::AssertionFailure() << "timed out after " << Patient(idle).count() << " ms (" << idle.count()
                                       << " ms times the patience " << PatienceFactor()
                                       << ", ZARN_TEST_PATIENCE) waiting for " << awaited;
}

testing::AssertionResult WaitUntil(const std::string& awaited, const std::function<bool()>& done,
                                   std::chrono::milliseconds idle, std::chrono::milliseconds pause) {
    const auto deadline = std::chrono::steady_clock::now() + Patient(idle);
    for (;;) {
        // The condition is asked before the clock is looked at, so it is tried at least once, and
        // once more after the last pause even if the deadline passed meanwhile.
        if (done()) return testing::AssertionSuccess();
        if (std::chrono::steady_clock::now() > deadline) return TimedOut(awaited, idle);
        if (pause.count() > 0) std::this_thread::sleep_for(pause);
    }
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds idle, std::chrono::milliseconds pause) {
    // The text is only a filler, as the failure message is dropped with the conversion to bool.
    return static_cast<bool>(WaitUntil("the condition", done, idle, pause));
}
