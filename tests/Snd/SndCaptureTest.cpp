// Sound as it is heard: writer-made banks played through the library, the
// host's sound driver and sound processor, captured and measured.

#include "SndTestSupport.hpp"

#include "snd/source/library/cmn/sndglobalfx.hpp"
#include "snd/source/library/cmn/sndi.hpp"
#include "tools/lib/SoundBankWriter.hpp"
#include "tools/lib/SoundSynth.hpp"

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

using SoundBank::BankWriter;
using SoundBank::Patch;
using SoundBank::Timbre;

// Peak of the 1 kHz tone in patch 0. The level checks below derive their expected values from it,
// so they follow if it is changed.
constexpr int kAmplitude = 16000;

// Patch 0: a looping 1 kHz tone; 1: a noise burst; 2: a two-channel tone;
// 3: a looping 440 Hz tone; 4: a looping engine note at 24 kHz.
std::vector<uint8_t> SceneBank() {
    BankWriter w;
    double hz = 1000;
    // LoopFrames takes hz by address and Tone then uses what it leaves there, so this call must
    // come before the samples are made. The same holds for the other two loops.
    int frames = SoundSynth::LoopFrames(&hz, 48000, 0.25);
    // The frame count includes the lead-in that the loop encoder puts ahead of the loop. Without
    // it the voice's length would not match its data.
    Timbre tone = SoundBank::SpuTimbre(
        w.AddSample(SoundBank::PART_SPU,
                    SoundBank::EncodeAdpcmLoop(SoundSynth::Tone(hz, 48000, frames, kAmplitude))),
        frames + SoundBank::kLoopLeadIn, 48000, true);
    w.SetPatch(0, Patch{{tone}});
    const std::vector<int16_t> burst = SoundSynth::Noise(9, 4000, 12000, 0.3);
    w.SetPatch(1, Patch{{SoundBank::SpuTimbre(w.AddSample(SoundBank::PART_SPU, SoundBank::EncodeAdpcm(burst)),
                                              static_cast<int>(burst.size()), 48000, false)}});
    Timbre pair = SoundBank::SpuTimbre(
        w.AddSample(SoundBank::PART_SPU, SoundBank::EncodeAdpcm(SoundSynth::Tone(500, 48000, 4800, 8000))),
        4800, 48000, false);
    // SpuTimbre describes one channel, so the second is filled in by hand. Both samples are 4800
    // frames, a tenth of a second, because the pair has one shared length.
    pair.numchan = 2;
    pair.sample[1] =
        w.AddSample(SoundBank::PART_SPU, SoundBank::EncodeAdpcm(SoundSynth::Tone(750, 48000, 4800, 8000)));
    w.SetPatch(2, Patch{{pair}});
    hz = 440;
    frames = SoundSynth::LoopFrames(&hz, 48000, 0.2);
    w.SetPatch(3, Patch{{SoundBank::SpuTimbre(
                      w.AddSample(SoundBank::PART_SPU,
                                  SoundBank::EncodeAdpcmLoop(SoundSynth::Tone(hz, 48000, frames, 9000))),
                      frames + SoundBank::kLoopLeadIn, 48000, true)}});
    hz = 110;
    frames = SoundSynth::LoopFrames(&hz, 24000, 0.2);
    w.SetPatch(4, Patch{{SoundBank::SpuTimbre(
                      w.AddSample(SoundBank::PART_SPU,
                                  SoundBank::EncodeAdpcmLoop(SoundSynth::Engine(hz, 24000, frames, 12000))),
                      frames + SoundBank::kLoopLeadIn, 24000, true)}});
    return w.Build();
}

// Gives each test a freshly started library with the scene bank registered under handle. A failed
// assertion in SetUp skips the test body, but TearDown still runs.
class SndCapture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SndTest::Start(), 0);
        bank = std::make_unique<SndTest::ArenaBank>(SceneBank());
        ASSERT_EQ(SNDbankadd(&handle, bank->bank), 7);
    }
    void TearDown() override {
        Host::Audio::StopCapture();
        // The library is stopped before the bank's memory is released, since voices may still be
        // playing from it.
        SndTest::Stop();
        bank.reset();
    }
    // Starts from the library's defaults and overrides five fields. Pitch 4096 is the recorded
    // pitch and 2048 an octave down; azimuth is a 16-bit circle, with 16384 to the right and 49152
    // to the left. Volume and effect level are narrowed to eight signed bits, so 127 is the most
    // they can carry. The result is a voice handle, or negative when the play fails.
    int Play(int patch, uint16_t pitch = 4096, uint16_t azimuth = 0, int vol = 127, int fx = 0) {
        SNDPLAYOPTS o;
        SNDplaysetdef(&o);
        o.pitchmult = pitch;
        o.azimuth = azimuth;
        o.vol = static_cast<int8_t>(vol);
        o.fxlevel0 = static_cast<int8_t>(fx);
        return SNDBANK_play(handle, patch, &o);
    }
    std::unique_ptr<SndTest::ArenaBank> bank;
    int handle = -1;
};

TEST_F(SndCapture, AToneSoundsAtItsPitchAndLevel) {
    // Centred: each side gets the equal-power gain the table holds.
    float gains[6] = {};
    SNDI_aztospkrvol(0, gains);
    // The gain is cut to a whole number as a volume register would hold it: 0.7071 * 127 = 89.8
    // becomes 89. The expected peak is then 16000 * 89 * 258 / 32768, about 11212, and dividing by
    // the square root of two gives an RMS near 7928.
    const int vol = static_cast<int8_t>(gains[1] * 127.0f);
    const double level = kAmplitude * vol * 258.0 / 32768.0 / std::sqrt(2.0);
    for (const uint16_t pitch : {uint16_t(4096), uint16_t(2048)}) {
        SndTest::Capture capture;
        const int voice = Play(0, pitch);
        ASSERT_GE(voice, 0);
        SndTest::Ticks(60);
        // The tone loops and would not end by itself. The measured window closes at tick 58, so
        // the stop and what follows it stay out of the figures.
        SNDstop(voice);
        SndTest::Ticks(2);
        const std::vector<int16_t> out = capture.Finish();
        // The size counts both channels: 60 ticks of 512 frames make 61440 samples.
        ASSERT_GE(out.size(), 2u * 60 * 512);
        const std::vector<double> left = SndTest::Channel(out, 0, 1024, 58 * 512);
        const std::vector<double> right = SndTest::Channel(out, 1, 1024, 58 * 512);
        const double want = 1000.0 * pitch / 4096;
        EXPECT_NEAR(SndTest::Frequency(left, 48000), want, want * 0.002) << pitch;
        EXPECT_NEAR(SndTest::Frequency(right, 48000), want, want * 0.002) << pitch;
        // The ratio is compared in decibels; 0.1 dB allows a little over one percent either way.
        EXPECT_NEAR(20 * std::log10(SndTest::Rms(left) / level), 0.0, 0.1) << pitch;
        EXPECT_NEAR(20 * std::log10(SndTest::Rms(right) / level), 0.0, 0.1) << pitch;
    }
}

TEST_F(SndCapture, PannedRightTheLeftChannelIsSilent) {
    SndTest::Capture capture;
    ASSERT_GE(Play(0, 4096, 16384), 0);
    SndTest::Ticks(20);
    const std::vector<int16_t> out = capture.Finish();
    // The left channel is taken from its very first frame, so even a click at the start would fail
    // the test. The right skips one tick to leave out the onset.
    const std::vector<double> left = SndTest::Channel(out, 0), right = SndTest::Channel(out, 1, 512);
    EXPECT_EQ(SndTest::Rms(left), 0.0);
    // At full volume 127 * 258 / 32768 is almost exactly 1, so the RMS should be near 11313.
    EXPECT_NEAR(SndTest::Rms(right), kAmplitude * 127 * 258.0 / 32768.0 / std::sqrt(2.0), kAmplitude * 0.02);
}

TEST_F(SndCapture, ALoopPlaysOnWithoutAStep) {
    SndTest::Capture capture;
    ASSERT_GE(Play(0), 0);
    SndTest::Ticks(80); // several times round the loop
    const std::vector<int16_t> out = capture.Finish();
    const std::vector<double> left = SndTest::Channel(out, 0, 256);
    double step = 0;
    for (size_t i = 1; i < left.size(); ++i)
        step = std::max(step, std::fabs(left[i] - left[i - 1]));
    // The steepest step between neighbouring samples of a sine is its peak times 2 pi f / rate:
    // 11360 * 0.1309, about 1487. With the margin the limit is about 1601, which a jump at the
    // loop point would exceed.
    const double slope = kAmplitude * 0.71 * 2 * M_PI * 1000 / 48000;
    EXPECT_LT(step, slope * 1.05 + 40);
    // Silence would also pass the step check, so the last tick must still be sounding.
    EXPECT_GT(SndTest::Rms(SndTest::Channel(out, 0, 79 * 512)), kAmplitude * 0.3);
}

TEST_F(SndCapture, TheHallwayReverbLeavesATail) {
    Snd::GlobalFxProcessorData fx{};
    fx.fxBusTag = Snd::GLOBALFX_TAG;
    fx.device = Snd::DEVICE_HARDWARE;
    fx.fxBusOutputLevel[0] = fx.fxBusOutputLevel[1] = 0.7f;
    // The dry pass comes first as the control. Both passes send the burst at full effect level, so
    // only the preset can account for a tail.
    for (const int preset : {0, static_cast<int>(FXPRESET_REVERB_HALLWAY)}) {
        EXPECT_EQ(Snd::Hal::SetPresetFx(&fx, preset), 0);
        EXPECT_EQ(snddrv.peetoiop->effecttype, preset ? 3 : 0);
        SndTest::Capture capture;
        ASSERT_GE(Play(1, 4096, 0, 127, 127), 0);
        SndTest::Ticks(40);
        const std::vector<int16_t> out = capture.Finish();
        // The burst is over after nine ticks; what follows is the reverb's.
        const double tail = SndTest::Rms(SndTest::Channel(out, 0, 12 * 512, 40 * 512));
        if (preset)
            EXPECT_GT(tail, 50.0);
        else
            EXPECT_EQ(tail, 0.0);
    }
    EXPECT_EQ(Snd::Hal::Reset(&fx), 0);
    EXPECT_EQ(snddrv.peetoiop->effecttype, 0);
    fx.device = Snd::DEVICE_HARDWARE3D;
    EXPECT_EQ(Snd::Hal::Reset(&fx), -10);
    // The refused reset must leave the critical section count balanced too.
    EXPECT_EQ(sndgs.incritical, 0);
}

TEST_F(SndCapture, ATwoVoiceSetEndsTogether) {
    const int voice = Play(2);
    ASSERT_GE(voice, 0);
    SNDPROFVOICES v;
    EXPECT_EQ(SNDPROFILE_voices(&v), 2);
    int ticks = 0;
    // The limit of 40 ticks makes a voice that never ends fail the test instead of hanging it.
    while (SNDPROFILE_voices(&v) == 2 && ticks < 40) {
        SndTest::Ticks(1);
        ++ticks;
    }
    EXPECT_GT(ticks, 8); // the samples last a tenth of a second
    // The loop stops at any count other than two, so a count of one here would mean that one voice
    // outlived the other.
    EXPECT_EQ(SNDPROFILE_voices(&v), 0);
    EXPECT_EQ(SNDover(voice), 1);
}

// Three voices: a tone on the left, an engine note in the middle at three
// quarters of its pitch, and a burst on the right through the room reverb.
std::vector<uint8_t> ThreeVoiceScene(int bankHandle) {
    Snd::GlobalFxProcessorData fx{};
    fx.fxBusTag = Snd::GLOBALFX_TAG;
    fx.device = Snd::DEVICE_HARDWARE;
    fx.fxBusOutputLevel[0] = fx.fxBusOutputLevel[1] = 0.6f;
    Snd::Hal::SetPresetFx(&fx, FXPRESET_REVERB_ROOM);
    SndTest::Capture capture;
    SNDPLAYOPTS o;
    SNDplaysetdef(&o);
    o.azimuth = 49152;
    // EXPECT is used because gtest's ASSERT macros need a function that returns void.
    EXPECT_GE(SNDBANK_play(bankHandle, 3, &o), 0);
    // Setting the defaults again keeps the first voice's azimuth from carrying over to the next.
    SNDplaysetdef(&o);
    o.pitchmult = 3072;
    o.vol = 100;
    EXPECT_GE(SNDBANK_play(bankHandle, 4, &o), 0);
    SndTest::Ticks(6);
    SNDplaysetdef(&o);
    o.azimuth = 16384;
    o.fxlevel0 = 127;
    EXPECT_GE(SNDBANK_play(bankHandle, 1, &o), 0);
    SndTest::Ticks(18);
    std::vector<uint8_t> file;
    capture.Finish(nullptr, &file);
    return file;
}

TEST_F(SndCapture, AThreeVoiceSceneIsTheSameEveryTime) {
    const std::vector<uint8_t> first = ThreeVoiceScene(handle);
    // A 44-byte WAV header, then 6 + 18 ticks of 512 frames at four bytes each: 49196 bytes.
    ASSERT_EQ(first.size(), 44u + 24 * 512 * 4);
    // Again from a fresh start.
    SndTest::Stop();
    ASSERT_EQ(SndTest::Start(), 0);
    // The restart needs the bank registered again, and handle is overwritten with the new one.
    ASSERT_EQ(SNDbankadd(&handle, bank->bank), 7);
    const std::vector<uint8_t> second = ThreeVoiceScene(handle);
    EXPECT_EQ(first, second);
    // The comparison above only shows that two runs in one process agree; the stored file also
    // catches a change between builds.
    SndTest::CompareWithGolden(first, "three_voices.wav");
}

TEST(SndDiscBanks, TheSampleDiscsBanksPassTheirChecksAndPlay) {
    const char *build = std::getenv("TW_BUILD_DIR");
    ASSERT_NE(build, nullptr) << "TW_BUILD_DIR is not set";
    ASSERT_EQ(SndTest::Start(), 0);
    for (const char *name :
         {"SOUND/FE/FE_SOUNDS.BNK", "SOUND/IG_GLOBAL/IG_ENGINE.BNK", "SOUND/GLOBAL/CMN_SOUNDS.BNK"}) {
        std::ifstream in(std::string(build) + "/" + name, std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration. A file that
        // can't be opened gives an empty vector, which the next check reports by name.
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty()) << name;
        SndTest::ArenaBank bank(bytes);
        char problem[200] = "";
        ASSERT_EQ(SNDBANKI_check(bank.bank, bank.size, problem, sizeof(problem)), 0)
            << name << ": " << problem;
        int handle = -1;
        ASSERT_EQ(SNDbankadd(&handle, bank.bank), 7) << name;
        SndTest::Capture capture;
        SNDPLAYOPTS o;
        SNDplaysetdef(&o);
        // Every patch the bank holds plays (a bank's patch numbers may have gaps).
        int played = 0;
        for (int patch = 0; patch < bank.bank->numpatches; ++patch)
            if (SNDBANKI_getppatch(bank.bank, patch)) {
                EXPECT_GE(SNDBANK_play(handle, patch, &o), 0) << name << " " << patch;
                ++played;
            }
        // Guards against a lookup that finds hardly any patches, which would let the loop pass
        // with almost nothing played.
        EXPECT_GE(played, 5) << name;
        SndTest::Ticks(10);
        EXPECT_GT(SndTest::Rms(SndTest::Channel(capture.Finish(), 0)), 500.0) << name;
        // The bank is removed while its memory still exists, as the arena copy goes at the end of
        // each pass.
        EXPECT_EQ(SNDbankremove(handle), 0);
    }
    SndTest::Stop();
}

} // namespace

namespace {

TEST_F(SndCapture, ADamagedTagBufferIsRefusedOnceAndItsTicksAreSilent) {
    ASSERT_GE(Play(0), 0);
    SndTest::Ticks(2);
    SndTest::Capture capture;
    ::testing::internal::CaptureStdout();
    // The critical section keeps a tick from seeing the tag half written.
    SNDSYS_entercritical();
    uint32_t bad = 9;
    std::memcpy(sndtagbuf + 704, &bad, 4); // the mixer's tag
    SNDSYS_leavecritical();
    SndTest::Ticks(3);
    const std::string said = ::testing::internal::GetCapturedStdout();
    SNDSYS_entercritical();
    uint32_t mix = 1;
    std::memcpy(sndtagbuf + 704, &mix, 4);
    SNDSYS_leavecritical();
    SndTest::Ticks(2);
    const std::vector<int16_t> out = capture.Finish();
    size_t lines = 0;
    for (size_t at = said.find("tag buffer refused"); at != std::string::npos;
         at = said.find("tag buffer refused", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << said;
    // Ticks 0 to 2 ran with the damaged tag. Tick 3 is the first after the repair and is left
    // unjudged; sound is required from tick 4.
    EXPECT_EQ(SndTest::Rms(SndTest::Channel(out, 0, 0, 3 * 512)), 0.0);
    // Mended, it plays on.
    EXPECT_GT(SndTest::Rms(SndTest::Channel(out, 0, 4 * 512)), 1000.0);
}

TEST(SndIopVoices, AnIopVoiceEndsAtOnce) {
    SndTest::Options o;
    o.iopVoices = 4;
    ASSERT_EQ(SndTest::Start(o), 0);
    BankWriter w;
    Timbre t;
    t.rendermode = 0x100;
    t.totalframes = 2800;
    // 5600 bytes for 2800 frames, two bytes a frame.
    t.sample[0] = w.AddSample(SoundBank::PART_IOP, std::vector<uint8_t>(5600, 3));
    w.SetPatch(0, Patch{{t}});
    SndTest::ArenaBank bank(w.Build());
    int handle = -1;
    ASSERT_EQ(SNDbankadd(&handle, bank.bank), 7);
    SNDPLAYOPTS opts;
    SNDplaysetdef(&opts);
    const int voice = SNDBANK_play(handle, 0, &opts);
    ASSERT_GE(voice, 0);
    // Voice numbers from voicesspu upwards lie past the sound processor's own voices, which shows
    // where this one was allocated.
    EXPECT_GE(SNDVOICEI_get(voice), sndgs.sso.set.voicesspu);
    SndTest::Ticks(3);
    EXPECT_EQ(SNDover(voice), 1);
    SndTest::Stop();
}

} // namespace
