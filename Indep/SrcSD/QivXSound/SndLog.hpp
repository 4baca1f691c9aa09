#pragma once
// "Sound:" trace lines of game audio (torqueway --log-sound).

// Set by --log-sound.
extern int gLogSound;

// Prints "Sound: " and the text when the trace is on and sound is enabled.
void SndLog(const char *format, ...) __attribute__((format(printf, 1, 2)));
