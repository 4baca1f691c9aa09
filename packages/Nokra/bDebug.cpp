/*
 * Prints the failed expression with its place, then returns 0.
 */
#include "Nokra/bDebug.hpp"

#include "Nokra/bPrintf.hpp"

int bAssertFailed(const char *file, int line, const char *expression) {
    bReleasePrintf("Assert: %s:%i (%s)\n", file, line, expression);
    return 0;
}
