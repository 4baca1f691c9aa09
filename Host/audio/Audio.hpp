#pragma once
// The console's sound output: 48,000 Hz, 16-bit, one or two channels,
// heard through the audio device (SDL2) in a window or written to a WAV
// file. The I/O processor's sound ticks (512 frames each) follow the game's
// clock, never the device's: after n display fields floor(n x field length x
// 93.75) ticks are due. Headless a field ends only once its due ticks are
// done, so two runs write the same samples; in a window the ticks run on
// their own thread and a device that runs dry plays silence (an underrun).

#include <cstdint>

namespace Host::Audio {

constexpr int kRate = 48000;
constexpr int kTickFrames = 512;

// One tick of the sound driver: it renders kTickFrames frames and hands
// them to Write. Without one, a tick is silence.
typedef void (*TickFunction)(void *context);
void SetTickFunction(TickFunction tick, void *context);

// A display field went by (the display calls it for every field).
void OnField();
// Grants `ticks` more ticks and waits (bounded) until all granted ticks are
// done; false when they were not done in time.
bool AdvanceTicks(int ticks);
uint64_t TicksDue();
uint64_t TicksDone();

// The frames of one tick: `channels` interleaved samples per frame; 0
// channels is silence of no layout in particular.
void Write(const int16_t *frames, int count, int channels);

// WAV capture: the header is completed when the capture stops (and kept
// up to date as it goes).
bool StartCapture(const char *path, char *problem, int problemSize);
void StopCapture();
bool IsCapturing();
uint64_t CapturedFrames();
int CapturedChannels();

// The audio device of a window.
bool OpenDevice(char *problem, int problemSize);
void CloseDevice();
bool IsDeviceOpen();
// Times the device had run dry when more frames came.
uint64_t Underruns();

// Forgets the clock's fields and ticks (tests).
void ResetClock();

} // namespace Host::Audio
