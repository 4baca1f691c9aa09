#pragma once

// Exit-function table and the abort path of the core system library.

typedef void (*SYSTEMEXITFUNC)();
typedef void (*ABORTHANDLER)(const char *format, ...);

constexpr int SYSTEM_MAXEXITFUNCTIONS = 64;

extern SYSTEMEXITFUNC exitfunctions[SYSTEM_MAXEXITFUNCTIONS];
extern ABORTHANDLER abort_handler_fn;

void SYSTEM_addexit(SYSTEMEXITFUNC function);

[[gnu::format(printf, 1, 2)]] void OVUR_abortmessage(const char *format, ...);
[[gnu::format(printf, 1, 2)]] void SYSTEM_abortmessage(const char *format, ...);

// Stops the program. There is no debugger to stop in on the PC: the process
// ends with status 1 once the output is flushed.
[[noreturn]] void DEBUG_break();
