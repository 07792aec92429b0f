#pragma once
// A fuzz target's property check: a broken one names itself and aborts, which libFuzzer reports
// as a crash and keeps the input for.

#include <cstdio>
#include <cstdlib>

namespace cuiyu::test {

inline void fuzzRequire(bool holds, const char* broken) {
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", broken);
        std::abort();
    }
}

}  // namespace cuiyu::test
