/*
 * Formats an assertion message into a stack buffer and hands it to the installed hook, which must
 * copy the text to keep it.
 */
#include "UTL/UFoundation.hpp"

#include <cstdarg>
#include <cstdio>

constinit UFoundationAssertFunction UFoundation_AssertMessage = nullptr;

void AssertMessage(const char *format, ...) {
    UFoundationAssertFunction hook = UFoundation_AssertMessage;
    if (!hook || !format) {
        return;
    }
    char text[1025];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    hook(text);
}
