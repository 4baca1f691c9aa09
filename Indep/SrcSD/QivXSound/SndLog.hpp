#pragma once
// "Sound:" trace lines of game audio (torqueway --log-sound).

// Set by --log-sound.
extern int gLogSound;

// Prints "Sound: " and the text when the trace is on and sound is enabled.
void SndLog(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The same, stamped with the main loop's clock (RealTimer, the sum of the
// loop's steps: field steps in a headless run): " at S.SSS s" after the text.
void SndLogClocked(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The same, followed by where the frame lies in a captured sound file
// (", captured sound at C.CCC s", only while --capture-sound writes one), so
// a logged sound can be found in the capture.
void SndLogCaptured(const char *format, ...) __attribute__((format(printf, 1, 2)));
