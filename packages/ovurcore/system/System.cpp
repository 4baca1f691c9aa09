/*
 * Keeps a table of exit functions without duplicates, and turns a fatal error into a printed
 * message followed by the end of the process. Aborts go through a replaceable handler, which
 * starts as SYSTEM_abortmessage.
 */
#include "ovurcore/system/System.hpp"

#include "Host/kernel/Kernel.hpp"
#include "ovurcore/system/Print.hpp"

#include <cstdarg>
#include <cstdio>

SYSTEMEXITFUNC exitfunctions[SYSTEM_MAXEXITFUNCTIONS];
ABORTHANDLER abort_handler_fn = SYSTEM_abortmessage;

namespace {
// Two buffers, because the default handler formats the first one's text into the second, and
// vsnprintf must not read from the memory it writes.
char ovurAbortBuffer[2048];
char systemAbortBuffer[2048];
} // namespace

void SYSTEM_addexit(SYSTEMEXITFUNC function) {
    for (SYSTEMEXITFUNC f : exitfunctions) {
        if (f == function)
            return;
    }
    for (SYSTEMEXITFUNC &f : exitfunctions) {
        if (f == nullptr) {
            f = function;
            return;
        }
    }
}

void OVUR_abortmessage(const char *format, ...) {
    ovurAbortBuffer[0] = 0;
    if (format) {
        va_list args;
        va_start(args, format);
        vsnprintf(ovurAbortBuffer, sizeof(ovurAbortBuffer), format, args);
        va_end(args);
    }
    // Passed as an argument, so a percent sign in the finished text is not read as a format.
    abort_handler_fn("%s", ovurAbortBuffer);
}

void SYSTEM_abortmessage(const char *format, ...) {
    systemAbortBuffer[0] = 0;
    if (format) {
        va_list args;
        va_start(args, format);
        vsnprintf(systemAbortBuffer, sizeof(systemAbortBuffer), format, args);
        va_end(args);
    }
    PRINT_string(PRINT_ALERT, "ERROR: %s", systemAbortBuffer);
    DEBUG_break();
}

void DEBUG_break() {
    KernelExitProgram(1);
}
