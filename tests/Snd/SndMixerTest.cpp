// The software mixer: its nodes, voices, gain ramps, unpackers, time
// stretch and effect graphs, on the library's own mixer.

#include "SndTestSupport.hpp"
#include <limits>

#include "snd/source/library/extern/zodu/zodu.hpp"
#include "snd/source/library/mix/mix.hpp"
#include "snd/source/library/mix/mixfx.hpp"
#include "snd/source/library/mix/timestretch.hpp"
#include "tools/lib/FxWriter.hpp"
#include "tools/lib/SoundBankWriter.hpp"
#include "tools/lib/TimeStretchWriter.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Starts the library with four main voices and holds its critical section from SetUp to TearDown,
// so that the tests can call the mixer directly and decide themselves when a slice is made. Sample
// and effect data live in mBlocks until the destructor, which googletest runs after TearDown, when
// the voices and the library have already stopped.
class SndMixer : public ::testing::Test {
protected:
    void SetUp() override {
        SndTest::Options o;
        o.mainVoices = 4;
        ASSERT_EQ(SndTest::Start(o), 0);
        ASSERT_NE(sndmix.smv, nullptr) << "the platform made the mixer";
        SNDSYS_entercritical();
    }
    void TearDown() override {
        // The voices are stopped while the critical section is still held. It has to be left
        // before SndTest::Stop shuts the library down.
        for (int v = 0; v < sndmix.mc.inputchannels; ++v)
            MIX_stop(v);
        SNDSYS_leavecritical();
        SndTest::Stop();
    }
    // A 16-bit sample in the arena, as voices read it.
    const int16_t *Pcm(const std::vector<int16_t> &x) {
        // The block is 64 bytes longer than the samples, so a read that runs slightly past the
        // last one stays inside it. The fixture owns the block; a test must not free it.
        auto *p = static_cast<int16_t *>(bMalloc(static_cast<int>(x.size() * 2 + 64), 0));
        std::memcpy(p, x.data(), x.size() * 2);
        mBlocks.push_back(p);
        return p;
    }
    const uint8_t *Bytes(const std::vector<uint8_t> &x) {
        auto *p = static_cast<uint8_t *>(bMalloc(static_cast<int>(x.size() + 64), 0));
        std::memcpy(p, x.data(), x.size());
        mBlocks.push_back(p);
        return p;
    }
    ~SndMixer() override {
        for (void *p : mBlocks)
            bFree(p);
    }
    std::vector<void *> mBlocks;
};

// A source that hands out 0, 1, 2, ... and counts what it was asked for.
struct CountingSource {
    // Has to stay the first member: the filter chain passes the address of this node to Fn, which
    // casts it back to the whole CountingSource.
    SFILTERNODE sfn{};
    int next = 0;
    std::vector<int> asked;
    // Writes its samples to b and leaves the other buffer alone. The count in next goes on over
    // calls, so the value of a sample is also its position in the input, and a skipped or repeated
    // frame shows up in the numbers.
    static int Fn(void *node, int frames, float *, float *b, int) {
        auto *s = static_cast<CountingSource *>(node);
        s->asked.push_back(frames);
        for (int i = 0; i < frames; ++i)
            b[i] = static_cast<float>(s->next++);
        return frames;
    }
    CountingSource() { sfn.filterfn = Fn; }
};

TEST_F(SndMixer, FirDesignsAndTheRcAndResonatorParameters) {
    LPFSTATE lp{};
    SFILTER_createLPFFIR8(&lp);
    // Frequencies are passed in 256ths of a hertz. The cutoff is kept as a fraction of half the
    // rate: 6000 / 24000 = 0.25.
    const int lpp[2] = {6000 * 256, 48000 * 256};
    SFILTER_modifyLPFFIR8(&lp, lpp);
    EXPECT_FLOAT_EQ(lp.fir.cutHigh, 0.25f);
    // The nine taps are symmetric, so four coefficients count twice and the middle one once. Their
    // sum is the gain for a constant input and has to be 1.
    EXPECT_NEAR(2 * (lp.fir.coef[0] + lp.fir.coef[1] + lp.fir.coef[2] + lp.fir.coef[3]) + lp.fir.coef[4], 1.0,
                1e-6);
    // Filtering a constant gives the constant once the history has filled.
    float in[64], out[64];
    for (float &x : in)
        x = 1000.0f;
    SNDI_fir8(&lp.fir, 64, in, out);
    EXPECT_NEAR(out[63], 1000.0f, 1e-3);

    HPFSTATE hp{}, at08{};
    SFILTER_createHPFFIR8(&hp);
    SFILTER_createHPFFIR8(&at08);
    // 22000 / 24000 is about 0.917 and is limited to 0.8, which is exactly what 19200 / 24000
    // gives. Both filters must therefore end up with identical coefficients.
    const int high[2] = {22000 * 256, 48000 * 256}, edge[2] = {19200 * 256, 48000 * 256};
    SFILTER_modifyHPFFIR8(&hp, high);
    SFILTER_modifyHPFFIR8(&at08, edge);
    EXPECT_FLOAT_EQ(hp.fir.cutLow, 0.8f);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(hp.fir.coef[k], at08.fir.coef[k]) << k;

    LPFRCSTATE rc{};
    SFILTER_createLPFRC(&rc);
    // The first value is 500 Hz in 256ths. The coefficient is twice the cutoff over the rate, 2 ×
    // 500 / 48000, which is the 1000 / 48000 expected below; the leakage is what remains to 1.
    const int rcp[3] = {1000 * 128, 48000 * 256, 256};
    SFILTER_modifyLPFRC(&rc, rcp);
    EXPECT_FLOAT_EQ(rc.lpf.leakage, 1.0f - 1000.0f / 48000.0f);
    EXPECT_FLOAT_EQ(rc.lpf.inverse, 1000.0f / 48000.0f);

    // The resonator passes its input through outside its range.
    struct Case {
        int f, bw;
        bool passes;
    } cases[] = {
        {0, 100, true}, {24000, 100, true}, {30000, 100, true}, {1000, 30558, true}, {1000, 100, false}};
    // Frequencies of zero and of half the rate or more, and a very large bandwidth, must give back
    // the input bit for bit. The last case is an ordinary resonance and shows that the filter does
    // change the signal when it is in range.
    for (const Case &c : cases) {
        RESONSTATE r{};
        SFILTER_createRESON(&r);
        const int p[4] = {c.f * 256, 48000 * 256, c.bw * 256, 256};
        SFILTER_modifyRESON(&r, p);
        float x[16], y[16];
        for (int i = 0; i < 16; ++i)
            x[i] = static_cast<float>(i * 37 % 11) * 100.0f;
        resonx87(&r, 16, x, y);
        bool same = true;
        for (int i = 0; i < 16; ++i)
            same = same && x[i] == y[i];
        EXPECT_EQ(same, c.passes) << "f " << c.f << " bw " << c.bw;
    }
}

TEST_F(SndMixer, TheResamplerConsumesByItsStepAndTheAmplifierScales) {
    struct Case {
        // Steps are 16.16 fixed point, so 131072 is two input frames for each output frame. The
        // first call asks for four frames more than 512 × step, as 512 × 2 + 4 = 1028, and later
        // calls for just 512 × step.
        uint32_t step;
        int first, later;
    } cases[] = {{131072, 1028, 1024}, {32768, 260, 256}, {65536, 516, 512}};
    // Longer than the 512 frames of output because the source may be asked for up to 1028 frames
    // in one call.
    float a[1100], b[1100];
    for (const Case &c : cases) {
        CountingSource src;
        RSFSTATE r{};
        SFILTER_rsfinit(&r, 0, 0);
        SFILTER_rsfsetpitch(&r, c.step);
        SFILTER_connect(&src.sfn, &r.sfn, 1, 1);
        EXPECT_EQ(SFILTER_rsf(&r, 512, a, b, 0), 512);
        EXPECT_EQ(SFILTER_rsf(&r, 512, a, b, 0), 512);
        ASSERT_EQ(src.asked.size(), 2u);
        EXPECT_EQ(src.asked[0], c.first) << c.step;
        EXPECT_EQ(src.asked[1], c.later) << c.step;
        // The second call continues where the first ended: position 512 × step.
        EXPECT_FLOAT_EQ(b[0], static_cast<float>(512.0 * c.step / 65536.0));
        EXPECT_FLOAT_EQ(b[1], static_cast<float>(513.0 * c.step / 65536.0));
    }
    // Held at step 0 (a paused stream) it takes no input and holds the
    // sample at its position; at its step again it goes on from there.
    {
        CountingSource src;
        RSFSTATE r{};
        SFILTER_rsfinit(&r, 0, 0);
        SFILTER_rsfsetpitch(&r, 32768);
        SFILTER_connect(&src.sfn, &r.sfn, 1, 1);
        // Two calls at half step move the position by 2 × 512 × 0.5 = 512, the value that must
        // then be held.
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(SFILTER_rsf(&r, 512, a, b, 0), 512);
        SFILTER_rsfsetpitch(&r, 0);
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(SFILTER_rsf(&r, 512, a, b, 0), 512) << i;
            EXPECT_EQ(std::count(b, b + 512, 512.0f), 512) << i;
        }
        EXPECT_EQ(src.asked.size(), 2u) << "nothing asked while held";
        SFILTER_rsfsetpitch(&r, 32768);
        ASSERT_EQ(SFILTER_rsf(&r, 512, a, b, 0), 512);
        EXPECT_FLOAT_EQ(b[0], 512.0f);
        EXPECT_FLOAT_EQ(b[1], 512.5f);
    }
    CountingSource src;
    AMPLFSTATE amp{};
    SFILTER_createAMPLF(&amp);
    // The gain is in 256ths, so 512 doubles the signal.
    const int g[1] = {512};
    SFILTER_modifyAMPLF(&amp, g);
    SFILTER_connect(&src.sfn, &amp.sfn, 1, 1);
    ASSERT_EQ(SFILTER_amplf(&amp, 32, a, b, 0), 32);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(b[i], 2.0f * static_cast<float>(i));
}

TEST_F(SndMixer, GraphPrimitivesAndTheOutputConversion) {
    SFILTERNODE n1{}, n2{}, n3{};
    // The list is sorted with the lowest priority at the head, so n3 goes in front although it was
    // added last. Removing n2 from the middle must mend the links in both directions.
    n1.priority = 80;
    n2.priority = 80;
    n3.priority = 40;
    SFILTERNODE *head = nullptr;
    SFILTER_add(&head, &n1);
    SFILTER_add(&head, &n2);
    SFILTER_add(&head, &n3);
    EXPECT_EQ(head, &n3);
    EXPECT_EQ(n3.pfnnext, &n2) << "of equal priorities the later is nearer the head";
    EXPECT_EQ(n2.pfnnext, &n1);
    SFILTER_remove(&head, &n2);
    EXPECT_EQ(n3.pfnnext, &n1);
    EXPECT_EQ(n1.pfnprev1, &n3);
    SFILTERNODE p{}, c{};
    // A producer has outputs 1 and 2 only. The refused call must leave both nodes untouched, or
    // the valid connection after it would find the input taken.
    EXPECT_EQ(SFILTER_connect(&p, &c, 3, 1), -1);
    EXPECT_EQ(c.pfnnext, nullptr);
    EXPECT_EQ(p.pfnprev1, nullptr);
    EXPECT_EQ(SFILTER_connect(&p, &c, 2, 1), 0);
    EXPECT_EQ(SFILTER_connect(&n1, &c, 1, 1), -1) << "a taken input";
    EXPECT_EQ(c.requester, 2);

    // A graph that blows up (a runaway feedback) may hand on a NaN: it is silence.
    const float in[7] = {
        40000.0f, -40000.0f, -1.7f, 1.7f, 32767.9f, -32768.5f, std::numeric_limits<float>::quiet_NaN()};
    // Values beyond 16 bits are clamped, and the fraction is cut towards zero, not rounded: 1.7
    // becomes 1 and -1.7 becomes -1.
    const int16_t want[7] = {32767, -32768, -1, 1, 32767, -32768, 0};
    int16_t out[7];
    SNDMIXI_ftos16(7, in, out);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(out[i], want[i]) << in[i];
}

TEST_F(SndMixer, GainRampsStopFadesAndVoiceFilters) {
    const std::vector<int16_t> pcm(4096, 1000);
    ASSERT_EQ(MIX_playinit(0, 8, 1, Pcm(pcm), nullptr, nullptr, 1, 4096, -1, -1, 0, 0, 3, 0), 0);
    // A pitch of 200000 is limited to 131072, a step of two. The pitch then goes back to 65536,
    // one input frame for each output frame, so that the constant sample reaches the bus
    // unchanged.
    MIX_setpitch(0, 200000);
    EXPECT_EQ(sndmix.smv[0].prss->incr16_16, 131072u);
    MIX_setpitch(0, 65536);
    MIX_play(0);
    SNDMIX_setdrygain(0, 0, 1.0f);
    int16_t left[512], right[512];
    int16_t *outs[2] = {left, right};
    MIX_audioslice(outs, 512);
    // This points at the mix buffer itself, so after a later slice the same pointer shows that
    // slice's samples.
    const float *bus = sndmix.pmixbuf[0];
    // A new gain is reached over 16 frames in steps of 1/17: the first frame is 1000 / 17, about
    // 58.8, the sixteenth about 941.2, and the next has the full 1000.
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(bus[i], 1000.0f * static_cast<float>(i + 1) / 17.0f) << i;
    for (int i = 16; i < 512; ++i)
        ASSERT_EQ(bus[i], 1000.0f) << i;
    EXPECT_EQ(left[100], 1000);
    EXPECT_EQ(right[100], 0);
    SNDMIX_setdrygain(0, 0, 0.5f);
    // This slice completes the ramp from 1.0 to 0.5, so the stop that follows fades from a steady
    // 500. Its first frame is 500 × 16 / 17, about 470.6, and frame 16 is silent.
    MIX_audioslice(outs, 512);
    MIX_stop(0);
    MIX_audioslice(outs, 512);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(bus[i], 500.0f * static_cast<float>(16 - i) / 17.0f) << i;
    EXPECT_EQ(bus[16], 0.0f);

    ASSERT_EQ(MIX_playinit(1, 8, 1, Pcm(pcm), nullptr, nullptr, 1, 4096, -1, -1, 0, 0, 3, 0), 0);
    MIX_setpitch(1, 65536);
    MIX_setlowpass(1, 0.1f);
    MIX_sethighpass(1, 200);
    ASSERT_NE(sndmix.smv[1].plps, nullptr);
    ASSERT_NE(sndmix.smv[1].phps, nullptr);
    // The head is the node at the output end, from which the chain is pulled. With both filters
    // taken out again by their neutral settings, the resampler is the head.
    EXPECT_EQ(sndmix.smv[1].filterhead, &sndmix.smv[1].plps->sfn) << "the low pass comes last";
    MIX_setlowpass(1, 1.0f);
    MIX_sethighpass(1, 0);
    EXPECT_EQ(sndmix.smv[1].plps, nullptr);
    EXPECT_EQ(sndmix.smv[1].phps, nullptr);
    EXPECT_EQ(sndmix.smv[1].filterhead, &sndmix.smv[1].prss->sfn);
    // Representations without an unpacker are refused.
    for (int rep : {16, 23, 5, 99})
        EXPECT_EQ(MIX_playinit(2, rep, 1, Pcm(pcm), nullptr, nullptr, 1, 100, -1, -1, 0, 0, 3, 0), -7) << rep;
    EXPECT_EQ(sndmix.smv[2].status, 0);
}

TEST_F(SndMixer, SixteenBitUnpackersPlayOnceOrLoop) {
    std::vector<int16_t> ramp(1000);
    for (int i = 0; i < 1000; ++i)
        ramp[static_cast<size_t>(i)] = static_cast<int16_t>(i);
    const int16_t *data = Pcm(ramp);
    float a[512], b[512];
    ASSERT_EQ(MIX_playinit(0, 8, 1, data, nullptr, nullptr, 1, 1000, -1, -1, 0, 0, 3, 0), 0);
    // The unpacker is called directly, without the resampler and its extra frames. It returns a
    // state and not a frame count: 1 while it delivered samples, -1 once the sound is over.
    auto *src = static_cast<SFILTERNODE *>(sndmix.smv[0].pups);
    EXPECT_EQ(src->filterfn(src, 512, a, b, 0), 1);
    EXPECT_EQ(b[511], 511.0f);
    EXPECT_EQ(src->filterfn(src, 512, a, b, 0), 1);
    // The second block starts at frame 512, so index 487 holds frame 999, the last one. The other
    // 24 places are filled with zeros, and only the next call reports the end.
    EXPECT_EQ(b[487], 999.0f);
    for (int i = 488; i < 512; ++i)
        EXPECT_EQ(b[i], 0.0f);
    EXPECT_EQ(src->filterfn(src, 512, a, b, 0), -1);

    ASSERT_EQ(MIX_playinit(1, 8, 1, data, nullptr, nullptr, 1, 1000, 100, 199, 0, 0, 3, 0), 0);
    src = static_cast<SFILTERNODE *>(sndmix.smv[1].pups);
    EXPECT_EQ(src->filterfn(src, 512, a, b, 0), 1);
    for (int i = 0; i < 512; ++i) {
        // The loop end is inclusive: frames 100 to 199 make 100 frames, and output 200 is frame
        // 100 again. After 512 outputs the next frame is 100 + 312 % 100 = 112, as MIX_getframe
        // reports.
        const int want = i < 200 ? i : 100 + (i - 200) % 100;
        ASSERT_EQ(b[i], static_cast<float>(want)) << i;
    }
    EXPECT_EQ(MIX_getframe(1), 112);
}

TEST_F(SndMixer, AQivXALoopOfTheOldLayoutResumesAtItsStart) {
    std::vector<int16_t> pcm(168);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(
            std::lround(9000 * std::sin(double(i) * 0.37) + 3000 * std::sin(double(i) * 0.05)));
    const std::vector<uint8_t> xa = SoundBank::EncodeQivXA(pcm, false);
    // The stream decoded straight through.
    Snd::CQivXABLKDecf *ref = new Snd::CQivXABLKDecf;
    ref->Feed(const_cast<uint8_t *>(xa.data()), static_cast<int>(xa.size()), 168);
    std::vector<float> straight(168);
    // Decode gets the address of this pointer, so a separate variable is passed and the vector's
    // own data is read afterwards.
    float *p = straight.data();
    ref->Decode(&p, 168);
    delete ref;
    ASSERT_EQ(MIX_playinit(0, 10, 1, Bytes(xa), nullptr, nullptr, 1, 168, 60, 139, 0, 0, 2, 0), 0);
    auto *src = static_cast<SFILTERNODE *>(sndmix.smv[0].pups);
    std::vector<float> got;
    float a[512], b[512];
    for (int k = 0; k < 2; ++k) {
        ASSERT_GT(src->filterfn(src, 256, a, b, 0), 0);
        got.insert(got.end(), b, b + 256);
    }
    for (size_t i = 0; i < got.size(); ++i) {
        // The loop runs from 60 to 139 inclusive, 80 frames, so output 140 is frame 60 and so is
        // output 220. The comparison is exact over five jumps back: no decoding error may be
        // carried from the loop's end to its start.
        const size_t frame = i < 140 ? i : 60 + (i - 140) % 80;
        ASSERT_EQ(got[i], straight[frame]) << i;
    }
}

TEST_F(SndMixer, TimeStretchChoicesAndATonesLength) {
    struct Case {
        float ratio;
        int action;
        float error;
        int advance;
    } cases[] = {{0.5f, -120, 80.0f, 2}, {1.5f, 120, 20.0f, 1}, {1.0f, 0, 0.0f, 1}};
    const uint8_t band[2] = {20, 20};
    for (const Case &c : cases) {
        const uint8_t *sb = band;
        float error = 0;
        EXPECT_EQ(determineaction(200, c.ratio, &sb, &error), c.action) << c.ratio;
        EXPECT_FLOAT_EQ(error, c.error) << c.ratio;
        EXPECT_EQ(sb - band, c.advance) << c.ratio;
    }
    // A 440 Hz tone with a side band of our own analysis.
    const int rate = 24000, frames = 12000;
    std::vector<int16_t> tone(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        tone[static_cast<size_t>(i)] =
            static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * 440.0 * i / rate)));
    const std::vector<uint8_t> side = TimeStretch::SideBand(tone, 200);
    for (float ratio : {1.0f, 1.5f}) {
        ASSERT_EQ(MIX_playinit(0, 8, 1, Pcm(tone), nullptr, const_cast<uint8_t *>(Bytes(side)), 1, frames, -1,
                               -1, 0, 0, 3, 0),
                  0);
        // The time factor is in 4096ths, so 1.5 is passed as 6144.
        MIX_settimemult(0, static_cast<int>(ratio * 4096));
        SFILTERNODE *head = sndmix.smv[0].filterhead;
        std::vector<float> out;
        float a[1100], b[1100];
        // Sixty blocks are 30,720 frames, more than the 18,000 of the longest case, so the tone
        // ends inside the loop even if no negative result comes first.
        for (int k = 0; k < 60; ++k) {
            const int r = head->filterfn(head, 512, a, b, head->requester);
            if (r < 0)
                break;
            out.insert(out.end(), b, b + 512);
        }
        // The sound ends where the output stays silent.
        size_t end = out.size();
        while (end > 0 && std::fabs(out[end - 1]) < 1.0f)
            --end;
        EXPECT_NEAR(static_cast<double>(end), ratio * frames, 200.0) << ratio;
        // A thousand frames are left out at either end to measure only the steady tone. Its
        // frequency has to stay at 440 Hz whatever the ratio, since stretching changes the length
        // and not the pitch.
        std::vector<double> mid(out.begin() + 1000, out.begin() + static_cast<long>(end) - 1000);
        EXPECT_NEAR(SndTest::Frequency(mid, rate), 440.0, 440.0 * 0.005) << ratio;
        if (ratio == 1.0f) {
            for (int i = 0; i < frames; i += 97)
                ASSERT_EQ(out[static_cast<size_t>(i)], static_cast<float>(tone[static_cast<size_t>(i)])) << i;
        }
        MIX_stop(0);
    }
}

// Effects.

std::vector<uint8_t> OneEcho(int delayMs, bool stereoSection) {
    Fx::Section s[6];
    // Section 0 is the mono graph. Without the second section the mixer has no graph of its own
    // for two channels and has to use this one.
    s[0].modules = {{Fx::SOURCE, 0, {}}, {Fx::ECHO, 1, {254, delayMs, 0}}};
    s[0].connections = {{0, 1, 1, 1}};
    if (stereoSection) {
        s[1].modules = {{Fx::SOURCE, 0, {}}, {Fx::SPLIT, 0x21, {}}};
        s[1].connections = {{0, 1, 1, 1}};
    }
    return Fx::Build(s);
}

TEST_F(SndMixer, EchoLengthsAndTheSectionForALayout) {
    struct Case {
        int delay, samples;
    } cases[] = {{50, 2384}, {0, 48}, {16, 16 * 53}};
    // The lengths are 16 times 149, 3 and 53, and not the plain milliseconds times 48, which would
    // be 2400, 0 and 768. Even a delay of 0 keeps 48 samples. The level 254 is halved and divided
    // by 127, which gives 1.
    for (const Case &c : cases) {
        ECHOSTATE e{};
        SFILTER_createECHO(&e);
        const int p[3] = {254, 48000 * 256, c.delay * 256};
        SFILTER_modifyECHO(&e, p);
        EXPECT_EQ(e.bufsamples, c.samples) << c.delay;
        EXPECT_FLOAT_EQ(e.fblevels, 1.0f);
        SFILTER_echorestore(&e);
    }
    // Section 2 empty: the mono section's output goes to both channels.
    const std::vector<uint8_t> fx = OneEcho(0, false);
    BUSNODE_INSTANCE *inst = MIX_initreverb(48000, 0, const_cast<uint8_t *>(Bytes(fx)));
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->lastoutputchannels, 1);
    float *wet = MIX_wetbuffer(0);
    ASSERT_NE(wet, nullptr);
    // Marks the bus as sent to. Without it the slice would leave the wet buffer unprocessed and
    // the output silent.
    MIX_fxsent();
    wet[0] = 1000.0f;
    int16_t l[512], r[512];
    int16_t *outs[2] = {l, r};
    MIX_audioslice(outs, 512);
    // All-pass of delay 48, g 1: an impulse comes out -1000 at once and 0 later.
    EXPECT_EQ(l[0], -1000);
    EXPECT_EQ(r[0], -1000);
    EXPECT_EQ(l[48], 0);
    EXPECT_EQ(MIX_restorereverb(0, inst), 0);
    EXPECT_EQ(MIX_wetbuffer(0), nullptr);
}

TEST_F(SndMixer, AnImpulseThroughAGraphAndTheTimeoutAfterTheLastSend) {
    // Stereo: source -> low pass -> split; each side an echo, then a gain.
    Fx::Section s[6];
    s[1].modules = {{Fx::SOURCE, 0, {}},        {Fx::LOWRC, 0, {4800, 256, 0}}, {Fx::SPLIT, 0, {}},
                    {Fx::ECHO, 0, {100, 0, 0}}, {Fx::AMP, 1, {128, 0, 0}},      {Fx::AMP, 2, {384, 0, 0}}};
    // The split's output 1 goes through the echo to the gain of 128 / 256 on the left, its output
    // 2 straight to the gain of 384 / 256 on the right.
    s[1].connections = {{0, 1, 1, 1}, {1, 2, 1, 1}, {2, 3, 1, 1}, {3, 4, 1, 1}, {2, 5, 2, 1}};
    const std::vector<uint8_t> fx = Fx::Build(s);
    char problem[160];
    ASSERT_EQ(MIX_checkfx(fx.data(), static_cast<int>(fx.size()), problem, sizeof(problem)), 0) << problem;
    BUSNODE_INSTANCE *inst = MIX_initreverb(48000, 0, const_cast<uint8_t *>(Bytes(fx)));
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->lastoutputchannels, 2);
    int16_t l[512], r[512];
    int16_t *outs[2] = {l, r};
    MIX_audioslice(outs, 512);
    EXPECT_EQ(l[0], 0) << "nothing is processed before a voice sends";
    // The response the test computes: RC with a = 2 × 4800 / 48000, then
    // an all-pass of 48 samples (g = 50/127) and gain 0.5; the other side gain 1.5.
    MIX_fxsent();
    MIX_wetbuffer(0)[0] = 10000.0f;
    MIX_audioslice(outs, 512);
    const float a = 2.0f * 4800.0f / 48000.0f;
    float acc = 0, delay[48] = {};
    const float g = static_cast<float>(100 / 2) / 127.0f;
    for (int i = 0; i < 512; ++i) {
        // The impulse enters the low pass as about 0.2 × 10000 = 2000 and then decays by a fifth
        // each frame: 1600, 1280 and so on.
        acc = acc * (1.0f - a) + a * (i == 0 ? 10000.0f : 0.0f);
        // The slot is read before it is overwritten, so d is the value stored 48 frames earlier.
        // The first frame gives about 3000 on the right and, inverted by the all-pass, about -393
        // on the left.
        const float d = delay[i % 48];
        const float w = acc + g * d;
        delay[i % 48] = w;
        const float left = (d - g * w) * 0.5f, right = acc * 1.5f;
        ASSERT_EQ(l[i], static_cast<int16_t>(left)) << i;
        ASSERT_EQ(r[i], static_cast<int16_t>(right)) << i;
    }
    // Sent in that slice: processed in it and the 2,998 after, not the 2,999th.
    for (int k = 0; k < 2998; ++k)
        SNDMIXI_modlapifxadd(16);
    EXPECT_LT(sndfx.timeout, 3000);
    SNDMIXI_modlapifxadd(16);
    EXPECT_EQ(sndfx.timeout, 3000);
    MIX_restorereverb(0, inst);
}

TEST_F(SndMixer, DamagedDescriptionsAreRefused) {
    const std::vector<uint8_t> good = OneEcho(10, true);
    // Each case spoils one thing in a fresh copy of a valid description. The fields are
    // big-endian, so 0x7F in byte 4 makes the size enormous, while the counts are changed in their
    // lowest byte.
    struct Case {
        const char *what;
        std::function<void(std::vector<uint8_t> &)> damage;
    } cases[] = {
        {"short header", [](std::vector<uint8_t> &d) { d.resize(40); }},
        {"size field past the file", [](std::vector<uint8_t> &d) { d[4] = 0x7F; }},
        {"module count", [](std::vector<uint8_t> &d) { d[8 + 3] = 200; }},
        {"connection count", [](std::vector<uint8_t> &d) { d[32 + 3] = 9; }},
        {"unknown type", [](std::vector<uint8_t> &d) { d[56 + 4] = 12; }},
        {"head past the section", [](std::vector<uint8_t> &d) { d[56 + 5] = 3; }},
        {"producer outside", [](std::vector<uint8_t> &d) { d[56 + 12 + 3] = 7; }},
        {"input index", [](std::vector<uint8_t> &d) { d[56 + 12 + 9] = 3; }},
        {"no source", [](std::vector<uint8_t> &d) { d[56] = 6; }},
        {"truncated",
         [](std::vector<uint8_t> &d) {
             d.resize(d.size() - 8);
             // The low byte of the size field is set to the shortened length, so that size and
             // data agree and the check has to notice the missing contents itself.
             d[7] = static_cast<uint8_t>(d.size());
         }},
    };
    char problem[160];
    EXPECT_EQ(MIX_checkfx(good.data(), static_cast<int>(good.size()), problem, sizeof(problem)), 0)
        << problem;
    for (const Case &c : cases) {
        std::vector<uint8_t> d = good;
        c.damage(d);
        EXPECT_EQ(MIX_checkfx(d.data(), static_cast<int>(d.size()), problem, sizeof(problem)), -7) << c.what;
        EXPECT_NE(problem[0], 0) << c.what;
    }
    // A loop: the echo feeds itself through a mixer.
    Fx::Section s[6];
    s[0].modules = {{Fx::SOURCE, 0, {}}, {Fx::MIXER, 1, {}}, {Fx::ECHO, 0, {100, 5, 0}}};
    // The source feeds input 1 of the mixer, the mixer the echo, and the echo input 2 of the
    // mixer. Each connection is valid by itself; only the order of processing is impossible, as
    // both modules wait for each other.
    s[0].connections = {{0, 1, 1, 1}, {1, 2, 1, 1}, {2, 1, 1, 2}};
    const std::vector<uint8_t> loop = Fx::Build(s);
    EXPECT_EQ(MIX_checkfx(loop.data(), static_cast<int>(loop.size()), problem, sizeof(problem)), -7);
    // Setting up the effect must refuse the loop as well. It returns null, so there is no instance
    // to give back to MIX_restorereverb.
    EXPECT_EQ(MIX_initreverb(48000, 0, const_cast<uint8_t *>(Bytes(loop))), nullptr);
}

} // namespace
