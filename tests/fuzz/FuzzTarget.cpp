// libFuzzer entry: any bytes are a form file. The sanitizers catch crashes
// and bad memory use; the invariants catch wrong answers.
#include "FormInvariants.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#ifndef TESSEL_FUZZ_CLEAR
#define TESSEL_FUZZ_CLEAR 1
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    InvariantOptions options;
    options.clearEveryEntry = TESSEL_FUZZ_CLEAR != 0;
    options.clearLimit = 64;
    const std::string problem =
        CheckFormInvariants(std::string_view(reinterpret_cast<const char*>(data), size), options);
    if (!problem.empty()) {
        std::fprintf(stderr, "tessel fuzz: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
