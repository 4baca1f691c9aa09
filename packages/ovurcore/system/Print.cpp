/*
 * Formats a message once and hands the text to the enabled devices, provided its channel is
 * enabled. The two tables hold these switches, and at start only the device that writes to
 * standard output has a function.
 */
#include "ovurcore/system/Print.hpp"

#include <cstdio>
#include <cstring>

// Entries 15 to 63 are zero-filled, so those channels stay silent until something enables them.
PRINTCHANNELINFO PRINTchannellist[PRINT_MAXCHANNELS] = {
    {"print_ch_all", 1, 1},       {"print_ch_ovur", 0, 1},      {"print_ch_alert", 1, 1},
    {"print_ch_debug", 0, 1},     {"print_ch_std", 0, 1},       {"print_ch_system", 0, 1},
    {"print_ch_codec", 0, 1},     {"print_ch_math", 0, 1},      {"print_ch_memory", 0, 1},
    {"print_ch_file", 0, 1},      {"print_ch_stream", 0, 1},    {"print_ch_input", 0, 1},
    {"print_ch_qivglcore", 0, 1}, {"print_ch_qivglanim", 0, 1}, {"print_ch_qivglrend", 0, 1},
};

PRINTDEVICEINFO PRINTdevicelist[PRINT_MAXDEVICES] = {
    {nullptr, nullptr, 0},
    {"print_dev_debugger", PRINT_debuggerfunc, 1},
};

void PRINT_vstring(int channel, const char *format, va_list args) {
    if (channel < 0 || channel >= PRINT_MAXCHANNELS || !PRINTchannellist[channel].enabled || !format)
        return;
    // On the stack: several threads print at once.
    char buffer[PRINT_BUFFERSIZE];
    // Text past 2047 characters is cut off, and the terminator still fits.
    vsnprintf(buffer, sizeof(buffer), format, args);
    for (const PRINTDEVICEINFO &device : PRINTdevicelist) {
        if (device.enabled && device.func)
            device.func(channel, buffer);
    }
}

void PRINT_string(int channel, const char *format, ...) {
    va_list args;
    va_start(args, format);
    PRINT_vstring(channel, format, args);
    va_end(args);
}

void PRINT_debuggerfunc(int, const char *text) {
    fwrite(text, 1, strlen(text), stdout);
    // Flushed per message, so the text is out even if the process ends right after.
    fflush(stdout);
}
