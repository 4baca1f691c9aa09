#pragma once
// The library's formatter and terminal output.
//
// Conversions beyond the usual ones: %b binary, %z 16.16 fixed point,
// %v2/%v3/%v4 a pointer to that many floats, '$' digit grouping.
// Note: 'z' is a type here, not the size_t size; use %u / %lu for sizes.
// Only bounded forms exist: every buffer is passed with its size.

#include <atomic>
#include <cstdarg>
#include <cstddef>

struct bOutputInfo {
    char *DestString;  // next byte to write, null for the terminal
    int DestStringLen; // capacity left, terminator included
    bool StdOut;
    int TerminalChannel;
    int NumWritten;
};

struct bPrintfLocaleInfo {
    char decimal_char;
    char group_char;
    char group_len;
};

extern bPrintfLocaleInfo g_locale;
extern std::atomic<float> bVSPrintfTime;
extern std::atomic<int> bVSPrintfCount;
extern int EnableReleasePrintf;

typedef int (*bUserPutStringFunction)(int channel, const char *text);

int _bOutput(bOutputInfo *info, const char *format, va_list args);

int bVSNPrintf(char *buffer, int size, const char *format, va_list args);
int bSNPrintf(char *buffer, int size, const char *format, ...);

// The fixed-buffer forms: the capacity comes from the array type.
template <std::size_t N> int bVSPrintf(char (&buffer)[N], const char *format, va_list args) {
    static_assert(N > 0 && N <= 0x7FFFFFFF);
    return bVSNPrintf(buffer, static_cast<int>(N), format, args);
}

template <std::size_t N> int bSPrintf(char (&buffer)[N], const char *format, ...) {
    va_list args;
    va_start(args, format);
    int n = bVSPrintf(buffer, format, args);
    va_end(args);
    return n;
}

// Terminal output on channel 0. The C library's printf keeps its own
// meaning on the host; the game's printing goes through these.
int bVPrintf(const char *format, va_list args);
int bPrintf(const char *format, ...);
int bVPrintfChannel(int channel, const char *format, va_list args);
int bPrintfChannel(int channel, const char *format, ...);
int bReleasePrintf(const char *format, ...);

void bPrintfSetLocaleInfo(char decimal, char group, int length);

void bBufferedPutChar(char c);
void bFlushBufferedPutChar();
void bReleasePutString(int channel, const char *text);
void bSendStringToVantrel(int channel, const char *text);
void bSetUserPutStringFunction(bUserPutStringFunction function);
bUserPutStringFunction bGetUserPutStringFunction();
