#pragma once
// The console's sound processor: 2 MiB of sound RAM and 48 voices on two
// cores, which play the sound processor's ADPCM at a pitch (4.12 fixed
// point, 4096 = 48 kHz) with four-point interpolation, at signed 8-bit
// volumes (negative inverts the phase) ramped over each tick, heard dry and
// sent to the reverb by two voice masks. The reverb types 1-9 are our own
// approximation, working in the area atop sound RAM that the hardware gives
// each type. Everything is integer arithmetic: every build renders the same
// samples.

#include "Host/spu/Adpcm.hpp"

#include <cstdint>
#include <vector>

namespace Host::Spu {

constexpr uint32_t kRamBytes = 2 * 1024 * 1024;
constexpr int kVoices = 48;
constexpr int kTickFrames = 512;
constexpr int kReverbTypes = 10;
// Start addresses carry a serial above the address bits.
constexpr uint32_t kStartAddressMask = 0x7FFFFF;

struct VoiceCommand {
    uint32_t start; // 0 = off; a new value starts the voice at its address
    uint16_t pitch;
    int8_t volLeft;
    int8_t volRight;
};

struct TickCommand {
    VoiceCommand voice[kVoices];
    uint64_t dryMask; // bit v: voice v is heard dry
    uint64_t wetMask; // bit v: voice v feeds the reverb
    int reverbType;
    int16_t reverbVolLeft; // the reverb's return, 32767 = 1.0
    int16_t reverbVolRight;
};

struct VoiceStatus {
    uint32_t start;   // the start it took over
    uint32_t address; // the block it plays, 0 once it ended
};

// The first byte of the work area of a reverb type.
uint32_t ReverbWorkStart(int type);

class SoundProcessor {
public:
    SoundProcessor();

    uint8_t *Ram() { return mRam.data(); }
    const uint8_t *Ram() const { return mRam.data(); }
    // Every voice off, the reverb off and its state cleared.
    void Reset();
    // One tick: applies the commands and renders kTickFrames stereo frames
    // (left, right) into out, with `external` (the same layout, or null)
    // added.
    void Tick(const TickCommand &command, const int16_t *external, int16_t *out);
    VoiceStatus Status(int voice) const;
    int ReverbType() const { return mReverbType; }

private:
    struct Voice {
        uint32_t start = 0;
        uint32_t address = 0; // next block to decode
        uint32_t block = 0;   // block being played
        uint32_t loop = 0;
        bool playing = false;
        bool ending = false; // the end block has been decoded
        bool releasing = false;
        int padding = 0; // silent samples fetched past the end
        int32_t s1 = 0, s2 = 0;
        int16_t decoded[kAdpcmBlockSamples] = {};
        int next = kAdpcmBlockSamples;
        uint8_t flags = 0;
        int32_t w[4] = {};
        uint32_t frac = 0;
        int32_t gain[2] = {};
    };

    struct Delay {
        uint32_t offset = 0; // byte offset in sound RAM
        int length = 0;
        int index = 0;
        int32_t store = 0; // damping state of a comb
    };

    struct Reverb {
        Delay comb[2][4];
        Delay allpass[2][2];
        int combs = 0;
        int allpasses = 0;
        int32_t feedback = 0; // Q15
        int32_t damp = 0;     // Q15
    };

    void KeyOn(Voice &v, uint32_t start);
    int32_t Fetch(Voice &v);
    void Render(Voice &v, int pitch, int32_t *samples);
    void SetReverb(int type);
    void RunReverb(const int32_t *wetLeft, const int32_t *wetRight, int32_t *left, int32_t *right);
    int16_t ReadDelay(const Delay &d) const;
    void WriteDelay(Delay &d, int32_t value);

    std::vector<uint8_t> mRam;
    Voice mVoices[kVoices];
    int mReverbType = 0;
    Reverb mReverb;
};

} // namespace Host::Spu
