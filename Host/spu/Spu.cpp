/*
 * Mixes the voices and the reverb into one stereo block per Tick. For each voice Tick compares the
 * commanded start with the one held, keys on or releases, then has Render pull samples through
 * Fetch, which decodes blocks from sound RAM as they run out. The results add up in a dry and a
 * wet bus; RunReverb turns the wet one into the reverb's return. Voices, gains and delay lines
 * carry over between ticks, and the delay lines live in the same RAM as the samples.
 */
#include "Host/spu/Spu.hpp"

#include "Host/spu/SpuReverbAreas.hpp"

#include <cstring>

namespace Host::Spu {

namespace {

// Wraps an address into sound RAM and rounds it down to a block, so a 16-byte read cannot pass the
// end: 0x200018 becomes 0x10.
constexpr uint32_t kAddressMask = (kRamBytes - 1) & ~uint32_t(kAdpcmBlockBytes - 1);

int32_t Saturate16(int32_t x) {
    return x > 32767 ? 32767 : x < -32768 ? -32768 : x;
}

// A signed 8-bit volume as a gain in 1/32768: 127 is (almost) 1.0.
int32_t Gain(int8_t volume) {
    return int32_t(volume) * 258;
}

// Our reverb types: four damped combs and two all-passes per channel (the
// right channel's lines a little longer), or one feedback delay line.
struct ReverbShape {
    // Line lengths in samples; 0 means that the line is not made.
    int comb[4];
    int allpass[2];
    int feedback; // 1/32768
    int damp;     // 1/32768
};
constexpr ReverbShape kShapes[kReverbTypes] = {
    {{0, 0, 0, 0}, {0, 0}, 0, 0},                         // off
    {{1116, 1188, 1277, 1356}, {556, 441}, 22938, 13107}, // room
    {{1422, 1491, 1557, 1617}, {556, 441}, 24576, 11469}, // studio A
    {{2100, 2300, 2450, 2650}, {556, 441}, 26214, 9830},  // studio B
    {{2800, 3000, 3300, 3500}, {605, 480}, 27197, 9830},  // studio C
    {{4000, 4400, 4800, 5200}, {605, 480}, 28180, 8192},  // hall
    {{6000, 6500, 7100, 7600}, {700, 520}, 28836, 6554},  // space
    {{14400, 0, 0, 0}, {0, 0}, 16384, 0},                 // echo
    {{14400, 0, 0, 0}, {0, 0}, 0, 0},                     // delay
    {{700, 745, 800, 830}, {225, 160}, 29491, 3277},      // pipe
};
constexpr int kRightSpread = 23;
// Wet input into the combs: a quarter, so that four of them ringing
// together stay in range.
constexpr int kReverbInputShift = 2;

} // namespace

// Rounding down to 64 bytes can only enlarge the area: type 0 needs 16 bytes and starts at
// 2097088, 64 below the top.
uint32_t ReverbWorkStart(int type) {
    if (type < 0 || type >= kReverbTypes)
        type = 0;
    return (kRamBytes - kReverbWorkBytes[type]) / 64 * 64;
}

SoundProcessor::SoundProcessor() : mRam(kRamBytes, 0) {}

// Sample data below the reverb's work area stays in sound RAM.
void SoundProcessor::Reset() {
    for (Voice &v : mVoices)
        v = Voice();
    SetReverb(0);
}

VoiceStatus SoundProcessor::Status(int voice) const {
    if (voice < 0 || voice >= kVoices)
        return VoiceStatus{0, 0};
    const Voice &v = mVoices[voice];
    return VoiceStatus{v.start, v.playing ? v.block : 0};
}

// The whole start value is kept, serial included, so that 0x800010 and 0x1000010 both play from
// 0x10 yet count as different starts.
void SoundProcessor::KeyOn(Voice &v, uint32_t start) {
    v.start = start;
    v.address = (start & kStartAddressMask) & kAddressMask;
    v.block = v.address;
    v.loop = v.address;
    v.playing = true;
    v.ending = false;
    v.releasing = false;
    v.padding = 0;
    v.s1 = v.s2 = 0;
    // A used-up block with no flags makes the first Fetch decode at the start address instead of
    // acting on an end flag. Three samples are then fetched because the interpolation looks two
    // samples ahead of w[1].
    v.next = kAdpcmBlockSamples;
    v.flags = 0;
    v.frac = 0;
    v.w[0] = 0;
    v.w[1] = Fetch(v);
    v.w[2] = Fetch(v);
    v.w[3] = Fetch(v);
}

int32_t SoundProcessor::Fetch(Voice &v) {
    if (v.next >= kAdpcmBlockSamples) {
        if (v.ending) {
            v.padding += 1;
            return 0;
        }
        // The block just played decides where the next one is.
        if (v.next == kAdpcmBlockSamples && v.flags & kAdpcmEnd) {
            if (!(v.flags & kAdpcmRepeat)) {
                v.ending = true;
                v.padding += 1;
                return 0;
            }
            // Without a start flag on the way, loop is still the key-on address. The predictor's
            // s1 and s2 carry on across the jump.
            v.address = v.loop;
        }
        v.block = v.address;
        v.flags = DecodeAdpcmBlock(mRam.data() + v.address, v.decoded, &v.s1, &v.s2);
        // Set before the address moves on, so a block with the start, end and repeat flags loops
        // to itself.
        if (v.flags & kAdpcmStart)
            v.loop = v.address;
        v.address = (v.address + kAdpcmBlockBytes) & kAddressMask;
        v.next = 0;
    }
    return v.decoded[v.next++];
}

// Steps through the samples by pitch / 4096 per frame: 2048 fetches a new sample every second
// frame, 8192 two per frame.
void SoundProcessor::Render(Voice &v, int pitch, int32_t *samples) {
    int32_t w0 = v.w[0], w1 = v.w[1], w2 = v.w[2], w3 = v.w[3];
    uint32_t frac = v.frac;
    int frame = 0;
    for (; frame < kTickFrames; ++frame) {
        // Catmull-Rom between w1 and w2, t in 1/4096.
        const int32_t t = static_cast<int32_t>(frac);
        // The coefficients are twice the usual ones, hence the final shift of 13 instead of 12.
        // For samples 0, 0, 100, 100 and t = 2048: a = -200, b = 300, c = 100, y = 200, and the
        // result is 50, halfway.
        const int32_t a = 3 * (w1 - w2) + w3 - w0;
        const int32_t b = 2 * w0 - 5 * w1 + 4 * w2 - w3;
        const int32_t c = w2 - w0;
        int32_t y = static_cast<int32_t>((((static_cast<int64_t>(a) * t >> 12) + b) * t >> 12) + c);
        y = w1 + static_cast<int32_t>((static_cast<int64_t>(y) * t) >> 13);
        samples[frame] = Saturate16(y);
        frac += static_cast<uint32_t>(pitch);
        while (frac >= 4096) {
            frac -= 4096;
            w0 = w1;
            w1 = w2;
            w2 = w3;
            w3 = Fetch(v);
        }
        // After three padding zeros w1 to w3 hold only silence. This frame is already written, so
        // the zero fill starts at the next one.
        if (v.padding >= 3) {
            // The last sample has gone by.
            v.playing = false;
            ++frame;
            break;
        }
    }
    for (; frame < kTickFrames; ++frame)
        samples[frame] = 0;
    v.w[0] = w0;
    v.w[1] = w1;
    v.w[2] = w2;
    v.w[3] = w3;
    v.frac = frac;
}

// Clears the work area and lays the delay lines end to end from its start, left channel first. New
// shapes must fit their area: the longest, type 6, takes 113956 of its 194240 bytes.
void SoundProcessor::SetReverb(int type) {
    if (type < 0 || type >= kReverbTypes)
        type = 0;
    mReverbType = type;
    mReverb = Reverb();
    const ReverbShape &shape = kShapes[type];
    const uint32_t start = ReverbWorkStart(type);
    std::memset(mRam.data() + start, 0, kRamBytes - start);
    uint32_t at = start;
    auto place = [&](Delay &d, int length) {
        d.offset = at;
        d.length = length;
        at += static_cast<uint32_t>(length) * 2;
    };
    for (int ch = 0; ch < 2; ++ch) {
        const int spread = ch ? kRightSpread : 0;
        for (int k = 0; k < 4; ++k)
            if (shape.comb[k] > 0)
                place(mReverb.comb[ch][k], shape.comb[k] + spread);
        for (int k = 0; k < 2; ++k)
            if (shape.allpass[k] > 0)
                place(mReverb.allpass[ch][k], shape.allpass[k] + spread);
    }
    for (int k = 0; k < 4; ++k)
        mReverb.combs += shape.comb[k] > 0;
    for (int k = 0; k < 2; ++k)
        mReverb.allpasses += shape.allpass[k] > 0;
    mReverb.feedback = shape.feedback;
    mReverb.damp = shape.damp;
}

int16_t SoundProcessor::ReadDelay(const Delay &d) const {
    int16_t s;
    std::memcpy(&s, mRam.data() + d.offset + 2 * uint32_t(d.index), sizeof(s));
    return s;
}

// Overwrites the oldest sample, the one ReadDelay returns, and steps on. Reading before writing
// thus delays by the full length: 14400 samples are 300 ms at 48 kHz.
void SoundProcessor::WriteDelay(Delay &d, int32_t value) {
    const int16_t s = static_cast<int16_t>(Saturate16(value));
    std::memcpy(mRam.data() + d.offset + 2 * uint32_t(d.index), &s, sizeof(s));
    if (++d.index >= d.length)
        d.index = 0;
}

void SoundProcessor::RunReverb(const int32_t *wetLeft, const int32_t *wetRight, int32_t *left,
                               int32_t *right) {
    Reverb &r = mReverb;
    const int32_t *input[2] = {wetLeft, wetRight};
    int32_t *output[2] = {left, right};
    for (int ch = 0; ch < 2; ++ch) {
        for (int i = 0; i < kTickFrames; ++i) {
            const int32_t x = Saturate16(input[ch][i]) >> kReverbInputShift;
            int32_t sum = 0;
            for (int k = 0; k < r.combs; ++k) {
                Delay &d = r.comb[ch][k];
                const int32_t y = ReadDelay(d);
                // A low-pass on the feedback path only; the sum takes the undamped y. With damp 0
                // and feedback 16384 each repeat is half as loud as the last.
                d.store = (y * (32768 - r.damp) + d.store * r.damp) >> 15;
                WriteDelay(d, x + ((d.store * r.feedback) >> 15));
                sum += y;
            }
            // Four combs give half their sum; a single comb passes unscaled.
            int32_t y = r.combs > 1 ? sum / r.combs * 2 : sum;
            for (int k = 0; k < r.allpasses; ++k) {
                Delay &d = r.allpass[ch][k];
                const int32_t b = ReadDelay(d);
                WriteDelay(d, y + (b >> 1));
                y = b - y;
            }
            output[ch][i] = Saturate16(y);
        }
    }
}

void SoundProcessor::Tick(const TickCommand &command, const int16_t *external, int16_t *out) {
    // Done before any voice renders, since it zeroes the work area in sound RAM.
    if (command.reverbType != mReverbType)
        SetReverb(command.reverbType);
    int32_t dry[2][kTickFrames] = {};
    int32_t wet[2][kTickFrames] = {};
    int32_t samples[kTickFrames];
    for (int index = 0; index < kVoices; ++index) {
        Voice &v = mVoices[index];
        const VoiceCommand &c = command.voice[index];
        const int32_t target[2] = {Gain(c.volLeft), Gain(c.volRight)};
        if (c.start == 0) {
            // Off: a voice still sounding fades out over this tick.
            if (v.playing && !v.releasing) {
                // The first tick with start 0 still renders, ramping to zero, and the voice stops
                // at the end of it. Clearing v.start lets the same start value key on again later.
                v.releasing = true;
            } else {
                v.playing = false;
            }
            v.start = 0;
        } else if (c.start != v.start) {
            KeyOn(v, c.start);
            // The gain begins at its target, so the attack is not faded in.
            v.gain[0] = target[0];
            v.gain[1] = target[1];
        }
        if (!v.playing)
            continue;
        const bool toDry = (command.dryMask >> index) & 1;
        const bool toWet = (command.wetMask >> index) & 1;
        int32_t to[2] = {target[0], target[1]};
        if (v.releasing)
            to[0] = to[1] = 0;
        // Rendered even at zero volume, so that the voice keeps its place in the sample.
        Render(v, c.pitch, samples);
        for (int ch = 0; ch < 2; ++ch) {
            const int32_t from = v.gain[ch];
            const int32_t step = to[ch] - from;
            if (from == 0 && step == 0)
                continue;
            for (int i = 0; i < kTickFrames; ++i) {
                // The shift by 9 divides by the 512 frames of a tick and must follow kTickFrames.
                // From 0 to 5120, frame 256 has 2560 and frame 511 has 5110; the next tick starts
                // at 5120.
                const int32_t g = from + ((step * i) >> 9);
                const int32_t s = (samples[i] * g) >> 15;
                if (toDry)
                    dry[ch][i] += s;
                if (toWet)
                    wet[ch][i] += s;
            }
            v.gain[ch] = to[ch];
        }
        if (v.releasing) {
            v.playing = false;
            v.releasing = false;
        }
    }
    int32_t reverb[2][kTickFrames];
    const bool reverbOn = mReverbType != 0;
    // The reverb buffers are filled only here, so the mix below reads them under the same
    // condition.
    if (reverbOn)
        RunReverb(wet[0], wet[1], reverb[0], reverb[1]);
    const int32_t returnGain[2] = {command.reverbVolLeft, command.reverbVolRight};
    for (int i = 0; i < kTickFrames; ++i) {
        for (int ch = 0; ch < 2; ++ch) {
            int32_t s = dry[ch][i];
            if (reverbOn)
                s += (reverb[ch][i] * returnGain[ch]) >> 15;
            // Added after the reverb, so external sound is never sent to it. Clamping waits for
            // the full sum, which lets loud voices of opposite sign cancel first.
            if (external)
                s += external[2 * i + ch];
            out[2 * i + ch] = static_cast<int16_t>(Saturate16(s));
        }
    }
}

} // namespace Host::Spu
