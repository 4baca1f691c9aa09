/*
 * Declares the channel numbers, the channel and device tables, and the calls that print through
 * them.
 */
#pragma once

// Print channels and devices of the core system library.

#include <cstdarg>

// The values index PRINTchannellist, so their order must match its initialiser; 15 to 31 have no
// name here.
enum PRINTCHANNEL {
    PRINT_ALL = 0,
    PRINT_OVUR = 1,
    PRINT_ALERT = 2,
    PRINT_DEBUG = 3,
    PRINT_STD = 4,
    PRINT_SYSTEM = 5,
    PRINT_CODEC = 6,
    PRINT_MATH = 7,
    PRINT_MEM = 8,
    PRINT_FILE = 9,
    PRINT_STREAM = 10,
    PRINT_INPUT = 11,
    PRINT_QIVGLCORE = 12,
    PRINT_QIVGLANIM = 13,
    PRINT_QIVGLREND = 14,
    PRINT_USER_CHANNEL = 32,
};

constexpr int PRINT_MAXCHANNELS = 64;
constexpr int PRINT_MAXDEVICES = 8;
constexpr int PRINT_BUFFERSIZE = 2048;

// Receives finished text, so a percent sign in it has no special meaning.
typedef void (*PRINTDEVICEFUNC)(int channel, const char *text);

struct PRINTCHANNELINFO {
    const char *name;
    int enabled;
    int library_channel;
};

struct PRINTDEVICEINFO {
    const char *name;
    PRINTDEVICEFUNC func;
    int enabled;
};

extern PRINTCHANNELINFO PRINTchannellist[PRINT_MAXCHANNELS];
extern PRINTDEVICEINFO PRINTdevicelist[PRINT_MAXDEVICES];

// The attribute lets the compiler check the values from argument 3 on against the format.
[[gnu::format(printf, 2, 3)]] void PRINT_string(int channel, const char *format, ...);
void PRINT_vstring(int channel, const char *format, va_list args);
void PRINT_debuggerfunc(int channel, const char *text);
