// The host's sound processor: ADPCM, pitch, volumes and their ramps, the
// voice masks, loops and the reverb.

#include "Host/spu/Spu.hpp"
#include "Host/spu/SpuReverbAreas.hpp"
#include "tools/lib/SoundBankWriter.hpp"
#include "tools/lib/SoundSynth.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

using Host::Spu::kTickFrames;

// A test edits command between runs, and the same block goes to each tick, so what it sets for a
// voice is still there at the next Run.
struct Player {
    std::unique_ptr<Host::Spu::SoundProcessor> spu = std::make_unique<Host::Spu::SoundProcessor>();
    Host::Spu::TickCommand command{};
    uint32_t serial = 0;
    Player() {
        // A bit set for each voice lets a test that says nothing of masks hear its voice dry.
        command.dryMask = ~0ull;
        spu->Reset();
    }
    void Load(uint32_t address, const std::vector<uint8_t> &adpcm) {
        std::memcpy(spu->Ram() + address, adpcm.data(), adpcm.size());
    }
    void Start(int voice, uint32_t address, uint16_t pitch, int8_t left, int8_t right) {
        // The count lies in bit 23 and up, clear of the address bits, so two starts at one address
        // still give different words: at 0x6000 the first start is 0x806000 and the second
        // 0x1006000.
        serial += 0x800000;
        command.voice[voice] = {address | serial, pitch, left, right};
    }
    // n ticks of stereo output.
    std::vector<int16_t> Run(int ticks, const int16_t *external = nullptr) {
        std::vector<int16_t> out(static_cast<size_t>(ticks) * kTickFrames * 2);
        // The external pointer does not move on with the ticks: each tick of a run gets the same
        // block.
        for (int t = 0; t < ticks; ++t)
            spu->Tick(command, external, out.data() + static_cast<size_t>(t) * kTickFrames * 2);
        return out;
    }
};

std::vector<double> Channel(const std::vector<int16_t> &stereo, int ch, size_t from = 0) {
    std::vector<double> out;
    // The offset counts stereo frames: channel 1 from frame 2048 begins at sample 4097.
    for (size_t i = 2 * from + static_cast<size_t>(ch); i < stereo.size(); i += 2)
        out.push_back(stereo[i]);
    return out;
}

double Rms(const std::vector<double> &x) {
    double s = 0;
    for (double v : x)
        s += v * v;
    // An empty channel gives 0 instead of a division by zero.
    return x.empty() ? 0 : std::sqrt(s / static_cast<double>(x.size()));
}

TEST(HostAdpcm, EncodedSamplesDecodeCloseToTheOriginal) {
    const struct {
        std::vector<int16_t> pcm;
        double snr; // dB at least
    } cases[] = {
        {SoundSynth::Tone(1000, 48000, 4800, 20000), 35},
        {SoundSynth::Tone(60, 48000, 4800, 30000), 40},
        {SoundSynth::Engine(110, 48000, 4800, 20000), 30},
        {SoundSynth::Noise(3, 4800, 10000, 0.5), 20},
    };
    for (const auto &c : cases) {
        const std::vector<uint8_t> adpcm = SoundBank::EncodeAdpcm(c.pcm);
        ASSERT_EQ(adpcm.size(), Host::Spu::AdpcmBytes(static_cast<uint32_t>(c.pcm.size())));
        // The two history samples run on from block to block, so they are cleared once per case
        // and not once per block.
        int32_t s1 = 0, s2 = 0;
        double signal = 0, noise = 0;
        for (size_t b = 0; b * 16 < adpcm.size(); ++b) {
            int16_t out[28];
            const uint8_t flags = Host::Spu::DecodeAdpcmBlock(adpcm.data() + 16 * b, out, &s1, &s2);
            // The end flag must be on the last block and on no earlier one.
            EXPECT_EQ((flags & Host::Spu::kAdpcmEnd) != 0, (b + 1) * 16 == adpcm.size());
            // 4800 samples fill 171 blocks of 28 and 12 samples of the next; what that block holds
            // beyond them is not compared.
            for (int i = 0; i < 28 && b * 28 + static_cast<size_t>(i) < c.pcm.size(); ++i) {
                const double x = c.pcm[b * 28 + static_cast<size_t>(i)];
                signal += x * x;
                noise += (out[i] - x) * (out[i] - x);
            }
        }
        // The 1 keeps the quotient finite for a perfect copy. 35 dB asks for a signal energy some
        // 3162 times that of the error.
        EXPECT_GT(10 * std::log10(signal / (noise + 1)), c.snr);
    }
}

TEST(HostSpu, PitchSetsTheRateAndVolumesTheLevel) {
    double hz = 1000;
    // hz goes in by address, and the tone is made with the value found there after the call.
    const int frames = SoundSynth::LoopFrames(&hz, 48000, 0.5);
    const std::vector<uint8_t> adpcm = SoundBank::EncodeAdpcmLoop(SoundSynth::Tone(hz, 48000, frames, 16000));
    // Pitch 4096 plays the 48 kHz recording at its own rate, 2048 an octave lower and 8192 an
    // octave higher. A full sine of 16000 has an RMS of about 11314, and volume 64 of 127 leaves
    // about 5701.
    const struct {
        uint16_t pitch;
        int8_t left, right;
        double hz, left_rms, right_rms;
    } cases[] = {
        {4096, 127, 127, 1000, 16000 / std::sqrt(2.0), 16000 / std::sqrt(2.0)},
        {2048, 127, 0, 500, 16000 / std::sqrt(2.0), 0},
        {8192, 64, -64, 2000, 16000 / std::sqrt(2.0) * 64 / 127, 16000 / std::sqrt(2.0) * 64 / 127},
    };
    for (const auto &c : cases) {
        Player p;
        p.Load(0x6000, adpcm);
        p.Start(3, 0x6000, c.pitch, c.left, c.right);
        const std::vector<int16_t> out = p.Run(60);
        // The first 2048 frames are left out, so the voice's start does not count in the level or
        // the rate.
        const std::vector<double> left = Channel(out, 0, 2048), right = Channel(out, 1, 2048);
        // The fixed 2 leaves a little room where the expected level is 0 and the percentage allows
        // none.
        EXPECT_NEAR(Rms(left), c.left_rms, c.left_rms * 0.012 + 2) << c.pitch;
        EXPECT_NEAR(Rms(right), c.right_rms, c.right_rms * 0.012 + 2) << c.pitch;
        // Upward crossings per second.
        int crossings = 0;
        // Counting upward crossings alone gives one per cycle.
        for (size_t i = 1; i < left.size(); ++i)
            crossings += left[i - 1] < 0 && left[i] >= 0;
        EXPECT_NEAR(crossings * 48000.0 / static_cast<double>(left.size()), c.hz, c.hz * 0.01) << c.pitch;
        // A negative volume turns the wave over, so equal sizes on both sides must cancel to
        // within one step.
        if (c.right < 0) {
            for (size_t i = 0; i < left.size(); ++i)
                ASSERT_LE(std::fabs(left[i] + right[i]), 1.0) << "inverted phase at " << i;
        }
    }
}

TEST(HostSpu, AVolumeChangeRampsOverOneTickAndAStopFadesOut) {
    // With a constant signal, a change in the output comes from the volume and not from the sound.
    std::vector<int16_t> dc(28 * 400, 8000);
    Player p;
    p.Load(0x6000, SoundBank::EncodeAdpcm(dc, 0));
    p.Start(0, 0x6000, 4096, 127, 127);
    p.Run(2);
    p.command.voice[0].volLeft = 0;
    const std::vector<int16_t> ramp = p.Run(1);
    // From full to nothing in even steps, no jump.
    const std::vector<double> left = Channel(ramp, 0);
    // At 40 a frame at most, the fall from above 7000 to below 100 takes at least 173 frames.
    for (size_t i = 1; i < left.size(); ++i)
        ASSERT_LE(std::fabs(left[i] - left[i - 1]), 40.0) << i;
    EXPECT_GT(left.front(), 7000);
    EXPECT_LT(left.back(), 100);
    // Off: the right channel fades out over the tick, then the voice is over.
    p.command.voice[0].start = 0;
    // The right volume was left at full, so this side shows the fade of the stop itself.
    const std::vector<double> right = Channel(p.Run(1), 1);
    EXPECT_GT(right.front(), 7000);
    EXPECT_LT(std::fabs(right.back()), 100);
    EXPECT_EQ(p.spu->Status(0).address, 0u);
}

TEST(HostSpu, MasksChooseDryAndReverbAndTheReverbLeavesATail) {
    const std::vector<int16_t> burst = SoundSynth::Noise(5, 4800, 12000, 0.2);
    const std::vector<uint8_t> adpcm = SoundBank::EncodeAdpcm(burst);
    const struct {
        bool dry, wet;
        int type;
        bool heard, tail;
    } cases[] = {
        {true, false, 0, true, false}, {false, false, 3, false, false}, {false, true, 3, false, true},
        {true, true, 3, true, true},   {true, true, 0, true, false},    {false, true, 7, false, true},
    };
    for (const auto &c : cases) {
        Player p;
        p.Load(0x6000, adpcm);
        // Bit n of a mask stands for voice n, here voice 5.
        p.command.dryMask = c.dry ? 1ull << 5 : 0;
        p.command.wetMask = c.wet ? 1ull << 5 : 0;
        p.command.reverbType = c.type;
        p.command.reverbVolLeft = p.command.reverbVolRight = 24000;
        p.Start(5, 0x6000, 4096, 127, 127);
        const std::vector<int16_t> first = p.Run(10); // the burst: under 0.1 s
        const std::vector<int16_t> later = p.Run(40); // after it
        // Nothing stopped the voice: it ended by itself after its last block.
        EXPECT_EQ(p.spu->Status(5).address, 0u);
        const double during = Rms(Channel(first, 0));
        const double after = Rms(Channel(later, 0, 0));
        if (c.heard) {
            EXPECT_GT(during, 1000) << c.dry << c.wet << c.type;
        }
        if (c.tail) {
            EXPECT_GT(after, 30) << c.dry << c.wet << c.type;
        } else {
            // Without a tail the output must be exactly 0, also for a wet voice with reverb type
            // 0.
            EXPECT_EQ(after, 0) << c.dry << c.wet << c.type;
        }
        // A voice that is wet but not dry may sound during the burst through the reverb, so that
        // case is left unchecked.
        if (!c.heard && !c.wet) {
            EXPECT_EQ(during, 0);
        }
    }
    // The work area each type takes lies atop sound RAM.
    for (int type = 0; type < Host::Spu::kReverbTypes; ++type)
        EXPECT_EQ(Host::Spu::ReverbWorkStart(type), (0x200000 - Host::Spu::kReverbWorkBytes[type]) / 64 * 64);
}

TEST(HostSpu, ALoopHasNoStepAtItsSeam) {
    double hz = 1000;
    const int frames = SoundSynth::LoopFrames(&hz, 48000, 0.1);
    Player p;
    p.Load(0x6000, SoundBank::EncodeAdpcmLoop(SoundSynth::Tone(hz, 48000, frames, 20000)));
    p.Start(0, 0x6000, 4096, 127, 127);
    const std::vector<double> left = Channel(p.Run(40), 0);
    // Across several seams the largest step stays that of the tone itself
    // (past its first block, which starts from silence).
    const double expected = 20000 * 2 * M_PI * hz / 48000 * 1.05 + 60;
    // A sine's largest step is its height times 2 pi hz / 48000: about 2618 at 1000 Hz, and 2809
    // with the margins.
    for (size_t i = 2 * 28; i < left.size(); ++i)
        ASSERT_LE(std::fabs(left[i] - left[i - 1]), expected) << "at " << i << " of a loop of " << frames;
    EXPECT_NE(p.spu->Status(0).address, 0u);
    // More than three loops long, so the check above did cross seams.
    EXPECT_GT(left.size(), static_cast<size_t>(3 * frames));
}

TEST(HostSpu, ExternalPcmIsAddedAndTheSumSaturates) {
    Player p;
    std::vector<int16_t> external(2 * kTickFrames);
    for (int i = 0; i < kTickFrames; ++i) {
        // The voice's left volume is 0, so this slope must come out unchanged on the left.
        external[2 * static_cast<size_t>(i)] = static_cast<int16_t>(i * 10);
        external[2 * static_cast<size_t>(i) + 1] = 30000;
    }
    std::vector<int16_t> dc(28 * 40, 20000);
    p.Load(0x6000, SoundBank::EncodeAdpcm(dc, 0));
    p.Start(0, 0x6000, 4096, 0, 127);
    // One tick goes by first, so the voice has reached its level in the tick that is checked.
    p.Run(1);
    const std::vector<int16_t> out = p.Run(1, external.data());
    for (int i = 0; i < kTickFrames; ++i) {
        EXPECT_EQ(out[2 * static_cast<size_t>(i)], i * 10);
        // 30000 from outside and 20000 from the voice make 50000, which must stop at 32767 and not
        // wrap to a negative sample.
        EXPECT_EQ(out[2 * static_cast<size_t>(i) + 1], 32767);
    }
}

} // namespace
