// A captured scene of the software mixer: three QivXA voices, resampled and
// filtered, one sent to a reverb bus of a writer-made effect description.

#include "SndTestSupport.hpp"

#include "snd/source/library/cmn/sndglobalfx.hpp"
#include "tools/lib/FxWriter.hpp"
#include "tools/lib/SoundBankWriter.hpp"

#include <fstream>

namespace {

// Runs the whole scene from SndTest::Start to SndTest::Stop and returns the captured file, so two
// calls share no running library and their bytes can be compared. The checks are EXPECT and not
// ASSERT because a fatal check needs a function that returns void.
std::vector<uint8_t> Scene() {
    SndTest::Options o;
    o.rate = 36000;
    o.mainVoices = 12;
    EXPECT_EQ(SndTest::Start(o), 0);
    std::vector<uint8_t> bank;
    std::string error;
    EXPECT_TRUE(SoundBank::CompileBankDescription(
        {"patch 0 engine hz=90 seconds=0.5 amp=15000 loop=1 rate=24000 mixer=1",
         "patch 1 tone hz=660 seconds=0.3 amp=12000 rate=24000 mixer=1",
         "patch 2 noise seconds=0.2 amp=9000 smoothing=0.5 seed=3 rate=24000 mixer=1"},
        bank, error))
        << error;
    SndTest::ArenaBank image(bank);
    int handle = -1;
    EXPECT_EQ(SNDbankadd(&handle, image.bank), 8);
    Fx::Section s[6];
    // A connection names the producer, the consumer, the producer's output and the consumer's
    // input. The split's output 1 feeds the echo of 23 and its output 2 the echo of 37, each
    // followed by a gain for one channel, so the two sides differ.
    s[1].modules = {{Fx::SOURCE, 0, {}},         {Fx::SPLIT, 0, {}},        {Fx::ECHO, 0, {200, 23, 0}},
                    {Fx::ECHO, 0, {200, 37, 0}}, {Fx::AMP, 1, {160, 0, 0}}, {Fx::AMP, 2, {160, 0, 0}}};
    s[1].connections = {{0, 1, 1, 1}, {1, 2, 1, 1}, {1, 3, 2, 1}, {2, 4, 1, 1}, {3, 5, 1, 1}};
    const std::vector<uint8_t> fx = Fx::Build(s);
    void *description = bMalloc(static_cast<int>(fx.size()), 0);
    std::memcpy(description, fx.data(), fx.size());
    Snd::GlobalFxProcessorData *reverb = nullptr;
    EXPECT_EQ(Snd::GlobalFxProcessor::CreateInstance(Snd::DEVICE_MAIN, 0, &reverb), 0);
    Snd::GlobalFxProcessor::SetCustom(reverb, description);
    EXPECT_NE(reverb->instanceHandle, 0u);
    SndTest::Capture capture;
    SNDPLAYOPTS p;
    SNDplaysetdef(&p);
    p.pitchmult = 5120;
    p.lowpasscutoff = 3000;
    EXPECT_GE(SNDBANK_play(handle, 0, &p), 0);
    // The defaults are set again before each play, or the first voice's pitch and low pass would
    // carry over into this one.
    SNDplaysetdef(&p);
    p.azimuth = 16384;
    p.highpasscutoff = 400;
    p.fxlevel0 = 127;
    EXPECT_GE(SNDBANK_play(handle, 1, &p), 0);
    SndTest::Ticks(8);
    SNDplaysetdef(&p);
    p.pitchmult = 3072;
    p.azimuth = 49152;
    EXPECT_GE(SNDBANK_play(handle, 2, &p), 0);
    SndTest::Ticks(24);
    std::vector<uint8_t> file;
    capture.Finish(nullptr, &file);
    Snd::GlobalFxProcessor::Release(reverb);
    SndTest::Stop();
    bFree(description);
    return file;
}

TEST(SndMixerScene, ThreeMixedVoicesAndAReverbBusAreTheSameEveryTime) {
    const std::vector<uint8_t> first = Scene();
    // Scene ticks 8 + 24 = 32 times, and a tick gives 512 frames of two 16-bit channels, 4 bytes a
    // frame, after a header of 44 bytes: 65,580 in all.
    ASSERT_EQ(first.size(), 44u + 32 * 512 * 4);
    const std::vector<uint8_t> second = Scene();
    EXPECT_EQ(first, second);
    std::vector<int16_t> pcm((first.size() - 44) / 2);
    std::memcpy(pcm.data(), first.data() + 44, pcm.size() * 2);
    EXPECT_GT(SndTest::Rms(SndTest::Channel(pcm, 0, 4096)), 300.0) << "the mixer was heard";
    SndTest::CompareWithGolden(first, "mixer_scene.wav");
}

} // namespace
