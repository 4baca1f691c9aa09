/*
 * Turns a refused insertion into one line of text, cut at 511 characters, and passes it to
 * bAssertFailed.
 */
#include "UTL/UTLReport.hpp"

#include "Nokra/bDebug.hpp"

#include <cstdio>

namespace UTL {

void _ReportTableFull(const char *file, int line, const char *where, std::size_t capacity) {
    char text[512];
    std::snprintf(text, sizeof(text), "table full: %s holds at most %zu entries", where, capacity);
    bAssertFailed(file, line, text);
}

} // namespace UTL
