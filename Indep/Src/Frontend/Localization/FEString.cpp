#include "Frontend/Localization/FEString.hpp"

#include <cstdarg>

#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"

namespace FE::String {

unsigned int HashString(const char *format, ...) {
    char text[400];
    va_list args;
    va_start(args, format);
    bVSNPrintf(text, sizeof(text), format, args);
    va_end(args);
    return bStringHash(text);
}

} // namespace FE::String
