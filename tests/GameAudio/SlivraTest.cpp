// Granular engine data and its synthesis: what a recording binds to, how
// positions and cycles map, the block decoder, the packet refill's jumps,
// and a sweep played through the packet player.

#include "QivXSound/Slivra/SlivraSynthData.hpp"
#include "QivXSound/Slivra/SlivraSynthesis.hpp"
#include "Snd/SndTestSupport.hpp"
#include "snd/source/library/cmn/snd.hpp"
#include "snd/source/library/cmn/sndi.hpp"
#include "snd/source/library/cmn/sndpktplay.hpp"
#include "tools/lib/SlivraWriter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

void PutF(std::vector<uint8_t> &b, size_t at, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(b, at, v);
}

// A four-cylinder sweep from 1000 to 8000 rpm in two seconds at 22,050 Hz.
SlivraWriter::Sweep SmallSweep(double seconds = 2.0) {
    SoundSynth::EngineSweepSpec spec;
    spec.cylinders = 4;
    spec.startRpm = 1000;
    spec.endRpm = 8000;
    spec.seconds = seconds;
    spec.spread = 0.5;
    return SlivraWriter::FromEngineSweep(spec, 22050, 32);
}

struct Image {
    std::vector<uint8_t> bytes;
    SlivraSynthData data;
    explicit Image(std::vector<uint8_t> b) : bytes(std::move(b)) {}
    bool Bind() { return data.BindToData(bytes.data(), static_cast<int>(bytes.size())); }
};

TEST(SlivraData, BindRefusesWhatCannotBePlayedAndKeepsNothingOfIt) {
    const std::vector<uint8_t> good = SlivraWriter::Write(SmallSweep());
    {
        Image img(good);
        ASSERT_TRUE(img.Bind()) << img.data.Problem();
        EXPECT_EQ(img.data.GetSampleRate(), 22050);
        EXPECT_FLOAT_EQ(img.data.GetMinFrequency(), 1000.0f);
        EXPECT_FLOAT_EQ(img.data.GetMaxFrequency(), 8000.0f);
    }
    // The cycle map of SmallSweep's 32 segments.
    constexpr size_t kCycles = 32 + 4 * (32 + 1);
    const struct Damage {
        const char *what;
        std::function<void(std::vector<uint8_t> &)> apply;
    } cases[] = {
        {"another tag", [](std::vector<uint8_t> &b) { b[0] = 'X'; }},
        {"version 1", [](std::vector<uint8_t> &b) { b[4] = '1'; }},
        {"no cycles", [](std::vector<uint8_t> &b) { Put32(b, 20, 0); }},
        {"no segments", [](std::vector<uint8_t> &b) { Put32(b, 16, 0); }},
        {"no samples", [](std::vector<uint8_t> &b) { Put32(b, 24, 0); }},
        {"segments past the file", [](std::vector<uint8_t> &b) { Put32(b, 16, 0x7FFFFFF0u); }},
        {"samples past the file", [](std::vector<uint8_t> &b) { Put32(b, 24, 0x7FFFFFFFu); }},
        {"max equal to min", [](std::vector<uint8_t> &b) { PutF(b, 12, 1000.0f); }},
        {"max below min", [](std::vector<uint8_t> &b) { PutF(b, 12, 10.0f); }},
        {"a rate of 48046 Hz", [](std::vector<uint8_t> &b) { Put32(b, 28, 48046); }},
        {"a rate of 0", [](std::vector<uint8_t> &b) { Put32(b, 28, 0); }},
        {"a descending cycle map", [](std::vector<uint8_t> &b) { Put32(b, kCycles + 8, 1); }},
        {"a frequency entry past the samples", [](std::vector<uint8_t> &b) { Put32(b, 32 + 8, 0x7FFFFFFF); }},
        {"cut short", [](std::vector<uint8_t> &b) { b.resize(b.size() > 19 ? b.size() - 19 : 0); }},
        {"only a header", [](std::vector<uint8_t> &b) { b.resize(20); }},
    };
    for (const Damage &d : cases) {
        SCOPED_TRACE(d.what);
        Image img(good);
        d.apply(img.bytes);
        EXPECT_FALSE(img.Bind());
        EXPECT_STRNE(img.data.Problem(), "");
        EXPECT_EQ(img.data.GetSampleRate(), 0);
        short out[4] = {1, 2, 3, 4};
        EXPECT_FALSE(img.data.GetSamples(0, 4, out));
        EXPECT_EQ(img.data.FrequencyToSample(3000.0f), 0);
        EXPECT_EQ(out[0], 1);
    }
}

// Two blocks worked by hand: a filter-0 block whose codes are the shifted
// nibbles, and a filter-1 block (60/64) decaying from 16 with zero codes.
TEST(SlivraData, TwoBlocksDecodeAsTheFormatSaysAndAFilterAboveThreeIsSilent) {
    std::vector<uint8_t> b(32 + 8 + 8 + 2 * 19, 0);
    std::memcpy(b.data(), "Slvr2", 5);
    PutF(b, 8, 1000.0f);
    PutF(b, 12, 2000.0f);
    Put32(b, 16, 1);
    Put32(b, 20, 1);
    Put32(b, 24, 64);
    Put32(b, 28, 22050);
    Put32(b, 32, 0);
    Put32(b, 36, 32);
    Put32(b, 40, 0);
    Put32(b, 44, 64);
    uint8_t *b0 = b.data() + 48, *b1 = b0 + 19;
    // Block 0: sample 0 = 0x12 * 256 + 0x30, sample 1 = -1 * 256 + 0x50,
    // shift 8 (codes times 16); codes 1, -1, 7, -8, then zeros.
    b0[0] = 0x30;
    b0[1] = 0x12;
    b0[2] = 0x58;
    b0[3] = 0xFF;
    b0[4] = 0x1F;
    b0[5] = 0x78;
    // Block 1: filter 1, shift 12; sample 0 = 0, sample 1 = 16.
    b1[0] = 0x01;
    b1[2] = 0x1C;
    Image img(b);
    ASSERT_TRUE(img.Bind()) << img.data.Problem();
    short out[64];
    ASSERT_TRUE(img.data.GetSamples(0, 64, out));
    const short first[] = {0x1230, -256 + 0x50, 16, -16, 112, -128, 0, 0};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(out[k], first[k]) << k;
    // 16 x (15/16)^n, truncated.
    const short decay[] = {0, 16, 15, 14, 13, 12, 11};
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(out[32 + k], decay[k]) << k;
    // Starting inside the second block gives the same samples.
    short again[3];
    ASSERT_TRUE(img.data.GetSamples(33, 3, again));
    EXPECT_EQ(again[0], 16);
    EXPECT_EQ(again[2], 14);
    // A filter nibble of 5 decodes as silence.
    b1[0] = 0x05;
    Image bad(b);
    ASSERT_TRUE(bad.Bind());
    ASSERT_TRUE(bad.data.GetSamples(32, 32, out));
    for (int k = 0; k < 32; ++k)
        EXPECT_EQ(out[k], 0) << k;
    // The range may not end at or past the last sample.
    EXPECT_FALSE(img.data.GetSamples(60, 5, out));
    EXPECT_TRUE(img.data.GetSamples(60, 4, out));
    EXPECT_FALSE(img.data.GetSamples(-1, 2, out));
}

TEST(SlivraData, MapsHoldTheirEndsAndCyclesRoundTrip) {
    const SlivraWriter::Sweep sweep = SmallSweep();
    Image img(SlivraWriter::Write(sweep));
    ASSERT_TRUE(img.Bind());
    SlivraSynthData &d = img.data;
    const int first = sweep.frequencyMap.front(), last = sweep.frequencyMap.back();
    for (float f : {0.0f, 500.0f, 1000.0f})
        EXPECT_EQ(d.FrequencyToSample(f), first) << f;
    for (float f : {8000.0f, 9000.0f, 1e9f})
        EXPECT_EQ(d.FrequencyToSample(f), last) << f;
    // Half way through a segment is half way between its entries.
    const float seg = 7000.0f / 32.0f;
    const int a = sweep.frequencyMap[5], b = sweep.frequencyMap[6];
    EXPECT_NEAR(d.FrequencyToSample(1000.0f + 5.5f * seg), (a + b) / 2.0, 1.0);
    // A cycle's start maps to its index and back; a sample inside a cycle
    // maps to a fraction of it.
    const int C = d.GetCycleCount();
    ASSERT_GT(C, 10);
    for (int c : {0, 1, C / 2, C - 1, C}) {
        EXPECT_EQ(d.CycleToSample(static_cast<float>(c)), sweep.cycleMap[static_cast<size_t>(c)]) << c;
        EXPECT_FLOAT_EQ(d.SampleToCycle(sweep.cycleMap[static_cast<size_t>(c)]), static_cast<float>(c)) << c;
    }
    for (int c = 0; c < C; c += 7) {
        const int s =
            (sweep.cycleMap[static_cast<size_t>(c)] + sweep.cycleMap[static_cast<size_t>(c) + 1]) / 2;
        const float back = d.SampleToCycle(s);
        EXPECT_GE(back, static_cast<float>(c));
        EXPECT_LT(back, static_cast<float>(c + 1));
        EXPECT_NEAR(static_cast<float>(d.CycleToSample(back)), static_cast<float>(s), 1.0f);
    }
    // The period follows the engine: 120/rpm seconds a cycle.
    const float mid = d.SampleToCycle(d.FrequencyToSample(4000.0f));
    EXPECT_NEAR(d.CyclePeriod(mid), 22050.0f * 120.0f / 4000.0f, 22050.0f * 120.0f / 4000.0f * 0.02f);
    EXPECT_GT(d.CyclePeriod(0.0f), d.CyclePeriod(static_cast<float>(C)));
}

TEST(SlivraData, TheWriterKeepsTheWaveWithinAFewPercentOfItsLevel) {
    const SlivraWriter::Sweep sweep = SmallSweep(1.0);
    Image img(SlivraWriter::Write(sweep));
    ASSERT_TRUE(img.Bind());
    std::vector<short> out(sweep.samples.size());
    ASSERT_TRUE(img.data.GetSamples(0, static_cast<int>(out.size()), out.data()));
    double error = 0, signal = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double e = out[i] - sweep.samples[i];
        error += e * e;
        signal += static_cast<double>(sweep.samples[i]) * sweep.samples[i];
    }
    EXPECT_LT(std::sqrt(error / signal), 0.05);
}

// ---- The synthesizer

struct Synth {
    std::vector<uint8_t> bytes;
    SlivraSynthData data;
    void *workspace = nullptr;
    SlivraSynthesis *synth = nullptr;
    explicit Synth(std::vector<uint8_t> b) : bytes(std::move(b)) {
        data.BindToData(bytes.data(), static_cast<int>(bytes.size()));
        workspace = bMalloc(SlivraSynthesis::GetMemblockSize(), bMemoryAlignmentFlags(64));
        synth = new ("test synth") SlivraSynthesis(workspace, SlivraSynthesis::GetMemblockSize());
    }
    ~Synth() {
        delete synth;
        bFree(workspace);
    }
};

TEST(SlivraSynthesis, TheStandardWorkspaceTakesRatesUpTo48045Hz) {
    Synth s(SlivraWriter::Write(SmallSweep(0.5)));
    EXPECT_EQ(s.synth->mMaxPacketSize, 552);
    const struct {
        int rate;
        bool taken;
        int packet, overlap;
    } rates[] = {
        {22050, true, 243, 11}, {48000, true, 528, 24}, {48045, true, 528, 24}, {48046, false, 0, 0}};
    for (const auto &r : rates) {
        SCOPED_TRACE(r.rate);
        Synth t(SlivraWriter::Write(SmallSweep(0.5)));
        t.data.mSampleRate = r.rate;
        EXPECT_EQ(t.synth->SetSynthData(t.data), r.taken);
        if (r.taken) {
            EXPECT_EQ(t.synth->mPacketSize, r.packet);
            EXPECT_EQ(t.synth->mNoJumpSize, r.packet);
            EXPECT_EQ(t.synth->mOverlapSize, r.overlap);
        } else {
            EXPECT_EQ(t.synth->mSynthData, nullptr);
        }
    }
    SlivraSynthData none;
    EXPECT_FALSE(s.synth->SetSynthData(none));
    // Without data nothing starts; stopping what never ran says so.
    EXPECT_EQ(s.synth->StartSynthesis(2000.0f, s.workspace, SlivraSynthesis::GetMemblockSize()), -1);
    EXPECT_EQ(s.synth->StopSynthesis(), -1);
    EXPECT_EQ(s.synth->GetCurrentPitch(), 0.0f);
}

class SlivraPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        SndTest::Options o;
        o.mainVoices = 8;
        o.change = [](SNDSYSSET &s) { s.maxstreams = 4; };
        ASSERT_EQ(SndTest::Start(o), 0);
    }
    void TearDown() override { SndTest::Stop(); }
};

// The refill by hand, without the mixer: a target held at an end holds the
// playback there, and after a jump no other comes within the no-jump length.
TEST_F(SlivraPlayer, RefillsHoldTheEndsAndJumpNoSoonerThanTheNoJumpLength) {
    Synth s(SlivraWriter::Write(SmallSweep()));
    ASSERT_TRUE(s.synth->SetSynthData(s.data));
    ASSERT_GE(s.synth->StartSynthesis(500.0f, s.workspace, SlivraSynthesis::GetMemblockSize()), 0);
    SlivraSynthesis &y = *s.synth;
    const int start = s.data.FrequencyToSample(1000.0f);
    EXPECT_EQ(y.mPlaybackPos, start);
    // Stop the voice taking packets, so the refills run only here.
    SNDSYS_entercritical();
    SNDstop(y.mSndHandle);
    SNDSYS_leavecritical();
    const int period = static_cast<int>(s.data.CyclePeriod(0.0f));
    for (int k = 0; k < 40; ++k) {
        y.HandlePacketRelease(y.mPacketData[k & 1]);
        // Held at the lowest speed, playback stays within a cycle or two of
        // its start.
        EXPECT_LT(std::abs(y.mPlaybackPos - start), 3 * period + y.mPacketSize) << k;
    }
    y.UpdateFrequency(20000.0f, 60.0f);
    EXPECT_EQ(y.mTargetPos.load(), s.data.FrequencyToSample(8000.0f));
    EXPECT_EQ(y.mPacketCountdown.load(), 6);
    int sinceJump = 1 << 20, jumps = 0, shortest = 1 << 20;
    for (int k = 0; k < 400; ++k) {
        const int before = y.mPlaybackPos;
        y.HandlePacketRelease(y.mPacketData[k & 1]);
        const int moved = y.mPlaybackPos - before;
        if (moved != y.mPacketSize) {
            ++jumps;
            shortest = std::min(shortest, sinceJump);
            sinceJump = 0;
        }
        sinceJump += y.mPacketSize;
    }
    EXPECT_GT(jumps, 0);
    EXPECT_GE(shortest, y.mNoJumpSize - y.mOverlapSize);
    EXPECT_EQ(y.mPacketCountdown.load(), 1);
    EXPECT_EQ(y.mCurrentPos, y.mTargetPos.load());
    // Near the top, playback is held round the last position.
    EXPECT_LT(std::abs(y.mPlaybackPos - s.data.FrequencyToSample(8000.0f)), 4 * period + 2 * y.mPacketSize);
    EXPECT_EQ(y.StopSynthesis(), 0);
    EXPECT_EQ(y.StopSynthesis(), -1);
}

// The packets as the voice takes them, drawn from the packet player here
// (no driver tick runs): each taken packet releases the one before, whose
// refill runs at once. Targets swing over the sweep, so playback jumps;
// where one packet meets the next the wave steps no more than the
// recording itself ever does from one sample to the next.
TEST_F(SlivraPlayer, PacketsJoinWithoutAStepLargerThanTheRecordingsOwn) {
    Synth s(SlivraWriter::Write(SmallSweep(3.0)));
    ASSERT_TRUE(s.synth->SetSynthData(s.data));
    const int samples = s.data.GetSampleCount();
    std::vector<short> recording(static_cast<size_t>(samples));
    ASSERT_TRUE(s.data.GetSamples(0, samples, recording.data()));
    int own = 0;
    for (size_t i = 1; i < recording.size(); ++i)
        own = std::max(own, std::abs(recording[i] - recording[i - 1]));
    ASSERT_GT(own, 0);
    SlivraSynthesis &y = *s.synth;
    ASSERT_GE(y.StartSynthesis(1500.0f, s.workspace, SlivraSynthesis::GetMemblockSize()), 0);
    const float targets[] = {1500.0f, 2600.0f, 4100.0f, 7400.0f, 3000.0f, 5200.0f, 1800.0f, 6300.0f};
    std::vector<short> stream;
    std::vector<size_t> joins;
    int jumps = 0;
    for (int k = 0; k < 480; ++k) {
        if (k % 20 == 0)
            y.UpdateFrequency(targets[(k / 20) % 8], 60.0f);
        int frames = 0, continuation = 0;
        const short *packet =
            static_cast<const short *>(SNDPKTPLAYI_get(y.mPacketHandle, 0, &frames, &continuation));
        ASSERT_NE(packet, nullptr) << k;
        ASSERT_GT(frames, 0) << k;
        if (!stream.empty())
            joins.push_back(stream.size());
        stream.insert(stream.end(), packet, packet + frames);
        const int before = y.mPlaybackPos;
        SNDPKTPLAYI_flushcallbackdata();
        jumps += y.mPlaybackPos - before != y.mPacketSize;
    }
    EXPECT_GT(jumps, 20);
    // The first two packets are the start's silence. Where packets meet,
    // and anywhere else (a jump's crossfade inside a packet), the wave steps
    // no more than the recording's own largest step.
    const size_t start = static_cast<size_t>(2 * y.mPacketSize);
    int worst = 0, worstJoin = 0;
    size_t at = 0;
    for (size_t i = start + 1; i < stream.size(); ++i)
        if (std::abs(stream[i] - stream[i - 1]) > worst) {
            worst = std::abs(stream[i] - stream[i - 1]);
            at = i;
        }
    for (size_t j : joins)
        if (j > start)
            worstJoin = std::max(worstJoin, std::abs(stream[j] - stream[j - 1]));
    EXPECT_LE(worstJoin, own);
    EXPECT_LE(worst, own) << "at sample " << at << " of the stream";
    EXPECT_EQ(y.StopSynthesis(), 0);
}

// Lag of the strongest autocorrelation between lo and hi samples.
double Period(const std::vector<double> &x, int lo, int hi) {
    double best = -1e300;
    int at = lo;
    const size_t n = x.size() - static_cast<size_t>(hi);
    for (int lag = lo; lag <= hi; ++lag) {
        double sum = 0;
        for (size_t i = 0; i < n; ++i)
            sum += x[i] * x[i + static_cast<size_t>(lag)];
        if (sum > best) {
            best = sum;
            at = lag;
        }
    }
    return at;
}

// Played through the packet player and captured: each held target sounds
// at its cycle rate, target / 120 Hz, within one percent.
TEST_F(SlivraPlayer, ASweepPlayedThroughThePacketPlayerSoundsAtTheTargetsCycleRate) {
    Synth s(SlivraWriter::Write(SmallSweep(3.0)));
    ASSERT_TRUE(s.synth->SetSynthData(s.data));
    SndTest::Capture capture;
    const int voice = s.synth->StartSynthesis(2400.0f, s.workspace, SlivraSynthesis::GetMemblockSize());
    ASSERT_GE(voice, 0);
    SNDSYS_entercritical();
    SNDvol(voice, 127);
    SNDSYS_leavecritical();
    const float targets[] = {2400.0f, 4800.0f, 6600.0f};
    const int ticksEach = 48; // 512 frames at 48 kHz a tick: about half a second
    for (float t : targets) {
        s.synth->UpdateFrequency(t, 60.0f);
        SndTest::Ticks(ticksEach);
    }
    EXPECT_GT(s.synth->GetCurrentPitch(), 0.0f);
    EXPECT_NEAR(s.synth->GetCurrentPitch() * 120.0f, 6600.0f, 6600.0f * 0.03f);
    s.synth->StopSynthesis();
    const std::vector<int16_t> stereo = capture.Finish();
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(targets[i]);
        const size_t from = i * ticksEach * 512 + 14000, to = from + 9600;
        const std::vector<double> x = SndTest::Channel(stereo, 0, from, to + 4000);
        ASSERT_GT(SndTest::Rms(x), 100.0);
        const double expected = 48000.0 * 120.0 / targets[i];
        const double p = Period(x, static_cast<int>(expected * 0.7), static_cast<int>(expected * 1.4));
        EXPECT_NEAR(p, expected, expected * 0.01);
    }
}

// A gear change as the engine object asks it: the speed drops from 7500 to
// 2000 rpm and the 60 ms glide starts again every 16.7 ms frame. Captured,
// the note's firing period (a quarter of the engine cycle: the sweep's four
// cylinders) leaves the old speed within the first packets and is more than
// half way down 50 ms after the drop.
TEST_F(SlivraPlayer, AGearChangesDropIsHeardWithinFiftyMilliseconds) {
    Synth s(SlivraWriter::Write(SmallSweep(3.0)));
    ASSERT_TRUE(s.synth->SetSynthData(s.data));
    SndTest::Capture capture;
    const int voice = s.synth->StartSynthesis(7500.0f, s.workspace, SlivraSynthesis::GetMemblockSize());
    ASSERT_GE(voice, 0);
    SNDSYS_entercritical();
    SNDvol(voice, 127);
    SNDSYS_leavecritical();
    // Frames of 2 and 1 ticks (512 frames each at 48 kHz): 16 ms apart.
    int ticks = 0;
    auto frames = [&](float rpm, int n) {
        for (int f = 0; f < n; ++f) {
            s.synth->UpdateFrequency(rpm, 60.0f);
            const int t = 1 + (f % 2 == 0);
            SndTest::Ticks(t);
            ticks += t;
        }
    };
    frames(7500.0f, 40);
    const size_t drop = static_cast<size_t>(ticks) * 512;
    frames(2500.0f, 30);
    s.synth->StopSynthesis();
    const std::vector<int16_t> stereo = capture.Finish();
    // The firing period over 20 ms: the first lag that correlates within 15 %
    // of the best (a multiple of it correlates as well).
    auto rpm = [&](int ms) {
        const size_t from = drop + static_cast<size_t>(ms * 48);
        const std::vector<double> x = SndTest::Channel(stereo, 0, from, from + 960 + 700);
        std::vector<double> r(701, 0.0);
        double best = 0;
        for (int lag = 150; lag <= 700; ++lag) {
            double xy = 0, xx = 0, yy = 0;
            for (size_t i = 0; i < 960; ++i) {
                xy += x[i] * x[i + static_cast<size_t>(lag)];
                xx += x[i] * x[i];
                yy += x[i + static_cast<size_t>(lag)] * x[i + static_cast<size_t>(lag)];
            }
            r[static_cast<size_t>(lag)] = xy / std::sqrt(xx * yy + 1e-9);
            best = std::max(best, r[static_cast<size_t>(lag)]);
        }
        for (size_t lag = 151; lag < 700; ++lag)
            if (r[lag] >= 0.85 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1])
                return 48000.0 * 30.0 / static_cast<double>(lag);
        return 0.0;
    };
    EXPECT_NEAR(rpm(-30), 7500.0, 7500.0 * 0.03) << "the speed before";
    EXPECT_LT(rpm(10), 7500.0 * 0.95) << "the drop sets in within the first packets";
    EXPECT_LT(rpm(30), 7500.0 - 0.4 * (7500.0 - 2500.0)) << "the 20 ms to 50 ms after it well on the way";
    EXPECT_NEAR(rpm(200), 2500.0, 2500.0 * 0.05) << "the new speed closed in on";
}

} // namespace
