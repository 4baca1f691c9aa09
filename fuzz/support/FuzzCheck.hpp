#pragma once
// What every fuzz target's walk over loaded data uses: a check that stops
// the run where a loader let something outside the input through, and a
// print hook that swallows the loaders' refusals.
#include <cstdio>
#include <cstdlib>

inline void TwFuzzCheckAt(bool ok, const char *target, int line) {
    if (ok)
        return;
    std::fprintf(stderr, "%s: check at line %d failed\n", target, line);
    std::abort();
}

inline int TwFuzzQuiet(int, const char *) {
    return 1;
}
