#pragma once
// The sound library as the sound targets start it once: over the host's
// sound driver, stereo, with a main heap of `heap` bytes in the arena and
// the given limits (0 keeps the library's default). True when it started.

bool TwStartSoundOnce(int heap, int maxstreams = 0, int mainVoices = 0);
