// The libFuzzer entry point, built once per check: FUZZ_CHECK names the check and FUZZ_TARGET
// the target. Any rule an input breaks ends the run with the reason, and libFuzzer keeps the input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string fault = FUZZ_CHECK(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "%s: %s\n", FUZZ_TARGET, fault.c_str());
        std::abort();
    }
    return 0;
}
