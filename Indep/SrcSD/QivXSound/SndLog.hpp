#pragma once
// "Sound:" trace lines of game audio (torqueway --log-sound).

// Set by --log-sound.
extern int gLogSound;

// Prints "Sound: " and the text when the trace is on and sound is enabled.
void SndLog(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The same, stamped with the main loop's clock (RealTimer, the sum of the
// loop's steps: field steps in a headless run): " at S.SSS s" after the text.
void SndLogClocked(const char *format, ...) __attribute__((format(printf, 1, 2)));

// ", captured sound at S.SSS s": where this frame lies in the file of
// --capture-sound (empty without one), so a logged sound can be found in it.
const char *SndCapturedAt(char *text, unsigned size);
// SndLogClocked's line followed by SndCapturedAt's.
void SndLogCaptured(const char *format, ...) __attribute__((format(printf, 1, 2)));
