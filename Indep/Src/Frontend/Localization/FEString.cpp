/*
 * Prepares front-end formats by cutting out placeholders that have no argument, and hashes
 * printf-style text built in a stack buffer.
 */
#include "Frontend/Localization/FEString.hpp"

#include <cstdarg>

#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"

namespace FE::String {

void DropMissingPlaceholders(char *out, int size, const char *format, int count) {
    if (!out || size <= 0)
        return;
    int n = 0;
    for (const char *p = format ? format : ""; *p && n < size - 1;) {
        // "{<digits>:" opens a placeholder; it ends at the next '}'.
        if (*p == '{' && p[1] >= '0' && p[1] <= '9') {
            const char *q = p + 1;
            int index = 0;
            // The bound stops a long run of digits from overflowing the int.
            while (*q >= '0' && *q <= '9' && index < 100000)
                index = index * 10 + (*q++ - '0');
            const char *close = *q == ':' || *q == '}' ? q : nullptr;
            while (close && *close && *close != '}')
                ++close;
            // With count 1, "{0:d} {1:s}" comes out as "{0:d} ": index 1 is not below count, so
            // copying resumes after its '}'.
            if (close && *close == '}' && index >= count) {
                p = close + 1;
                continue;
            }
        }
        out[n++] = *p++;
    }
    out[n] = '\0';
}

unsigned int HashString(const char *format, ...) {
    char text[400];
    va_list args;
    va_start(args, format);
    bVSNPrintf(text, sizeof(text), format, args);
    va_end(args);
    return bStringHash(text);
}

} // namespace FE::String
