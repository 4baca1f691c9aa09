#pragma once
// Fields of the display. In a window a steady clock at the video mode's
// field rate runs them on a thread of its own; headless there is no clock:
// a field runs for every frame shown and at once when the program waits for
// one, so a headless run is deterministic and as fast as the machine.
// Each field calls the handler installed with sceGsSyncVCallback, as the
// vertical-blank interrupt would.

#include <cstdint>

typedef int (*sceGsVSyncCallback)(int param);

// Installs the handler (null removes it) and returns the previous one. In a
// window the clock starts with the first handler.
sceGsVSyncCallback sceGsSyncVCallback(sceGsVSyncCallback handler);

namespace Host::Display {

// Fields per second (50 or 60); takes effect at the next blank.
void SetFieldRate(int hz);
int GetFieldRate();
// Stops the clock thread (the handler stays installed).
void Stop();
uint32_t GetVBlankCount();
// True when no window can be opened (no display server); a run may also
// ask for it.
bool DetectHeadless();
void SetHeadless(bool headless);
bool IsHeadless();

// The program waits for the next field.
void WaitForField();
// The frame display shows a frame: headless one field runs (after the
// hardware has done what it can); the display circuits' readout then goes
// to the window and, while capturing, to a PNG file.
void ShowFrame();
unsigned int GetShownFrames();

} // namespace Host::Display
