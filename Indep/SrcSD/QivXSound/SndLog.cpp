/*
 * Formats printf-style sound messages into a stack buffer and prints them behind a "Sound: "
 * prefix. The three variadic loggers share one gated formatter and differ in their suffix: none,
 * the RealTimer time, or that time plus the position in the captured sound.
 */
#include "QivXSound/SndLog.hpp"

#include "Host/audio/Audio.hpp"
#include "Misc/Startup.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bPrintf.hpp"

#include <cstdarg>
#include <cstdio>

int gLogSound = 0;

namespace {

// One logged line's text, or false when sound lines are not logged.
bool Format(char (&text)[512], const char *format, va_list args) {
    if (!gLogSound || !IsSoundEnabled)
        return false;
    // Text beyond 511 characters is cut; the result is still terminated.
    std::vsnprintf(text, sizeof(text), format, args);
    return true;
}

} // namespace

void SndLog(const char *format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    const bool logged = Format(text, format, args);
    // The result is held in a variable so that va_end runs whether or not the line is printed.
    va_end(args);
    if (logged)
        bPrintf("Sound: %s\n", text);
}

void SndLogClocked(const char *format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    const bool logged = Format(text, format, args);
    va_end(args);
    if (logged)
        bPrintf("Sound: %s at %.3f s\n", text, static_cast<double>(RealTimer.GetSeconds()));
}

// Returns the caller's buffer, so the call can stand directly as a printf argument; a null or
// zero-sized buffer yields an empty literal instead.
const char *SndCapturedAt(char *text, unsigned size) {
    if (!text || size == 0)
        return "";
    text[0] = 0;
    if (Host::Audio::IsCapturing())
        std::snprintf(text, size, ", captured sound at %.3f s",
                      static_cast<double>(Host::Audio::CapturedFrames()) / Host::Audio::kRate);
    return text;
}

void SndLogCaptured(const char *format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    const bool logged = Format(text, format, args);
    va_end(args);
    char captured[48];
    if (logged)
        bPrintf("Sound: %s at %.3f s%s\n", text, static_cast<double>(RealTimer.GetSeconds()),
                SndCapturedAt(captured, sizeof(captured)));
}
