#pragma once

#include <cstdio>
#include <cstdlib>

// A property every input must keep; a broken one stops the run like a crash, so libFuzzer saves the input.
#define FUZZ_CHECK(condition)                                                                                                              \
    do {                                                                                                                                   \
        if (!(condition)) {                                                                                                                \
            std::fprintf(stderr, "FUZZ_CHECK failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);                                       \
            std::abort();                                                                                                                  \
        }                                                                                                                                  \
    } while (false)
