#pragma once
// Stand-in for the display's vertical blank. With a window a steady clock at
// the video mode's field rate calls the handler installed with
// sceGsSyncVCallback, on a thread of its own, as the interrupt would.
// Headless there is no clock: every frame shown is one field, so a headless
// run is deterministic and as fast as the machine allows.

#include <cstdint>

typedef int (*sceGsVSyncCallback)(int param);

// Installs the handler (null removes it) and returns the previous one. With
// a display the clock starts with the first handler.
sceGsVSyncCallback sceGsSyncVCallback(sceGsVSyncCallback handler);

namespace Host::Display {

// Fields per second (50 or 60); takes effect at the next blank.
void SetFieldRate(int hz);
int GetFieldRate();
// Stops the clock thread (the handler stays installed).
void Stop();
uint32_t GetVBlankCount();
// Headless: one vertical blank for a frame shown (nothing with a display).
void ShowHeadlessFrame();
// True when no window can be opened (no display server); a run may also
// ask for it.
bool DetectHeadless();
void SetHeadless(bool headless);
bool IsHeadless();

} // namespace Host::Display
