#pragma once
// Our sound driver on the I/O processor: remote-call server 0x534E44 once
// the module "SNDDRV.IRX" is loaded. Call 0 starts it with the library's
// start record (checked), call 1 stops it, call 2 sets an I/O-processor
// effect (accepted and not heard). Every sound tick it writes its status
// block into main memory, names the address for the next tag buffer
// (command 0) and plays the tag buffer that arrives there: the voice
// commands on the sound processor, and the software mixer's PCM resampled
// to the tick's 512 frames. Sample transfers (commands 1 and 4) complete at
// once and are answered with commands 2 and 5.

#include "Host/spu/Spu.hpp"

#include <cstdint>

namespace Host::Iop {

constexpr unsigned int kSoundDriverServer = 0x534E44;
constexpr int kTagBufferBytes = 11264;

void StartSoundDriverModule();
void StopSoundDriverModule();
bool IsSoundDriverStarted();

// Runs one tick of the driver now and waits (bounded) until it is done:
// for the library's last ticks while it stops, when no display field paces
// the driver. False when the tick was not done in time.
bool SoundDriverTick();

// What the start record says about the tag buffers to come.
struct TagBufferLayout {
    int mixFrames;   // frames of the mixer's PCM per tick
    int mixChannels; // its channels, with the low-frequency one
};

struct TagBufferView {
    uint32_t audiotick;
    const uint8_t *command; // the 672-byte command block
    const uint8_t *mix;     // the mixer's PCM: mixChannels blocks of mixFrames samples
};

// Parses a tag buffer within its bounds; false with the problem when it is
// not one.
bool ParseTagBuffer(const uint8_t *buffer, uint32_t size, const TagBufferLayout &layout, TagBufferView *view,
                    char *problem, int problemSize);

// The sound processor the driver plays on.
Host::Spu::SoundProcessor &SoundDriverProcessor();

} // namespace Host::Iop
