// The pause heard: a stream channel plays a written stream on the sound
// library while the sound is captured; the pause's control state holds the
// channel silent, and resuming plays on from where it stopped, found by
// cross-correlating the capture with the written samples.

#include "AudioTestSupport.hpp"

#include "Support/SystemTestSupport.hpp"
#include "Host/audio/Audio.hpp"
#include "Host/iop/snddrv.hpp"
#include "Nokra/bMemory.hpp"
#include "QivXSound/SndControlState.hpp"
#include "QivXSound/Stream/QivXS_StreamManager.hpp"
#include "ovurcore/system/SyncTask.hpp"
#include "ruri/source/library/cmn/ruri.hpp"
#include "snd/source/library/cmn/snd.hpp"
#include "snd/source/library/cmn/sndstream.hpp"
#include "tools/lib/SoundStreamWriter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace AudioTest;

namespace {

constexpr int kStreamRate = 22050;
constexpr int kRate = Host::Audio::kRate;

// Three seconds of low-passed noise: no stretch of it looks like another.
std::vector<int16_t> Noise() {
    std::vector<int16_t> out(3 * kStreamRate);
    uint32_t seed = 12345;
    double a = 0, b = 0;
    for (int16_t &s : out) {
        seed = seed * 1664525u + 1013904223u;
        const double white = static_cast<double>(static_cast<int32_t>(seed >> 8) - (1 << 23)) / (1 << 23);
        a += 0.35 * (white - a);
        b += 0.35 * (a - b);
        s = static_cast<int16_t>(b * 30000.0);
    }
    return out;
}

// The written samples at the capture's rate (linear between samples).
std::vector<double> AtCaptureRate(const std::vector<int16_t> &x) {
    std::vector<double> out;
    const double step = static_cast<double>(kStreamRate) / kRate;
    for (double at = 0; at + 1 < static_cast<double>(x.size()); at += step) {
        const size_t i = static_cast<size_t>(at);
        const double f = at - static_cast<double>(i);
        out.push_back(x[i] * (1 - f) + x[i + 1] * f);
    }
    return out;
}

struct Match {
    double Correlation = 0; // normalised, at the best lag
    long Lag = -1;          // where in the written samples the window is
};

// The lag of `reference` that the window of `n` captured frames at `at`
// matches best.
Match Find(const std::vector<double> &captured, size_t at, size_t n, const std::vector<double> &reference) {
    Match best;
    if (at + n > captured.size())
        return best;
    double ww = 0;
    for (size_t i = 0; i < n; ++i)
        ww += captured[at + i] * captured[at + i];
    for (size_t lag = 0; lag + n <= reference.size(); ++lag) {
        double wr = 0, rr = 0;
        for (size_t i = 0; i < n; ++i) {
            wr += captured[at + i] * reference[lag + i];
            rr += reference[lag + i] * reference[lag + i];
        }
        const double c = ww > 0 && rr > 0 ? wr / std::sqrt(ww * rr) : 0;
        if (c > best.Correlation) {
            best.Correlation = c;
            best.Lag = static_cast<long>(lag);
        }
    }
    return best;
}

double Peak(const std::vector<double> &x, size_t from, size_t to) {
    double p = 0;
    for (size_t i = from; i < to && i < x.size(); ++i)
        p = std::max(p, std::abs(x[i]));
    return p;
}

// How far the samples swing: a held voice keeps one level (no sound).
double Swing(const std::vector<double> &x, size_t from, size_t to) {
    double lo = 0, hi = 0;
    for (size_t i = from; i < to && i < x.size(); ++i) {
        lo = i == from ? x[i] : std::min(lo, x[i]);
        hi = i == from ? x[i] : std::max(hi, x[i]);
    }
    return hi - lo;
}

class StreamPause : public ::testing::Test {
protected:
    void SetUp() override {
        mWritten = Noise();
        SoundStream::Format format;
        format.samplerate = kStreamRate;
        format.samplerep = 8;
        const std::vector<uint8_t> stream = SoundStream::Request(format, {mWritten}, 2048);
        // In the arena, as the stream engine addresses memory requests.
        mStream = static_cast<uint8_t *>(bMalloc(static_cast<int>(stream.size()), bMemoryAlignmentFlags(64)));
        ASSERT_NE(mStream, nullptr);
        std::memcpy(mStream, stream.data(), stream.size());
        Ruri::System::Shutdown();
        Host::Iop::StartSoundDriverModule();
        mRig.mRoot.InitializeDriver();
        ASSERT_TRUE(Snd::System::IsInited());
        mRig.mRoot.m_pStreamManager = new ("test streams") QivXS_StreamManager();
        mRig.mRoot.m_pStreamManager->InitializeStreams(SNDGM_RACE);
        g_pQivXSound = &mRig.mRoot;
    }
    void TearDown() override {
        Host::Audio::StopCapture();
        g_pQivXSound = nullptr;
        delete mRig.mRoot.m_pStreamManager;
        mRig.mRoot.m_pStreamManager = nullptr;
        SNDSYS_restore();
        Ruri::System::Shutdown();
        delete mRig.mRoot.m_pQivXSND8Wrapper;
        mRig.mRoot.m_pQivXSND8Wrapper = nullptr;
        bFree(mStream);
    }
    // One frame: the library and four sound ticks, done before
    // it returns (a loaded machine's tick thread may take longer than the
    // grant's own wait), so that the capture's length is where the frame is.
    void Frame() {
        SYNCTASK_run();
        SNDSYS_service();
        bool done = Host::Audio::AdvanceTicks(4);
        for (int i = 0; i < 100 && !done; ++i)
            done = Host::Audio::AdvanceTicks(0);
        ASSERT_TRUE(done) << "the sound ticks never ran";
        SNDSYS_service();
    }
    // Frames until the request has played `ms` more (at most 10 s of frames).
    void PlayFor(QivXS_StreamChannel *ch, int request, int ms) {
        SNDREQUESTSTATUS s{};
        ch->GetRequestStatus(request, &s);
        const int until = s.currenttime + ms;
        for (int i = 0; i < 240 && s.currenttime < until; ++i) {
            Frame();
            ch->GetRequestStatus(request, &s);
        }
        ASSERT_GE(s.currenttime, until) << "the stream stopped playing";
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    // The capture's mono samples (the channels averaged).
    std::vector<double> Captured(const std::string &path) const {
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const int channels = Host::Audio::CapturedChannels() ? Host::Audio::CapturedChannels() : 2;
        std::vector<double> out;
        for (size_t i = 44; i + 2 * static_cast<size_t>(channels) <= file.size(); i += 2 * channels) {
            double sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += static_cast<int16_t>(static_cast<uint8_t>(file[i + 2 * c]) |
                                            static_cast<uint8_t>(file[i + 2 * c + 1]) << 8);
            out.push_back(sum / channels);
        }
        return out;
    }

    TestSupport::TempDir mDir{"tw_stream_pause"};
    Rig mRig;
    std::vector<int16_t> mWritten;
    uint8_t *mStream = nullptr;
};

TEST_F(StreamPause, ThePauseHoldsItsChannelsSilentAndResumingPlaysOnWhereTheyStopped) {
    const std::vector<double> reference = AtCaptureRate(mWritten);
    struct Case {
        eSNDCTLSTATE State;
        eSTRMTYPE Channel;
        bool Holds;
    };
    const Case cases[] = {
        {SNDSTATE_PAUSE, STYPE_MUSIC, true},           {SNDSTATE_PAUSE, STYPE_PA_SPEECH, true},
        {SNDSTATE_PAUSE, STYPE_NISSFX, true},          {SNDSTATE_STOP_MUSIC, STYPE_MUSIC, true},
        {SNDSTATE_STOP_MUSIC, STYPE_PA_SPEECH, false},
    };
    constexpr size_t kWindow = 1024;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.State << ", channel " << c.Channel);
        QivXS_StreamChannel *ch = mRig.mRoot.m_pStreamManager->GetStreamChannel(c.Channel);
        ASSERT_NE(ch, nullptr);
        const std::string wav = mDir.path + "/capture.wav";
        char problem[160] = "";
        ASSERT_TRUE(Host::Audio::StartCapture(wav.c_str(), problem, sizeof(problem))) << problem;
        ch->SetVol(127, false);
        // A memory request of the written stream, held for no time.
        const int request = ch->AddToStream(0, mStream, 0, 0);
        ASSERT_GE(request, 0);
        // Played for a while, held for a second, played again.
        ASSERT_NO_FATAL_FAILURE(PlayFor(ch, request, 800));
        const size_t paused = Host::Audio::CapturedFrames();
        SetSoundControlState(true, c.State, "test");
        Frames(24);
        const size_t resumed = Host::Audio::CapturedFrames();
        SetSoundControlState(false, c.State, "test");
        ASSERT_NO_FATAL_FAILURE(PlayFor(ch, request, 400));
        Host::Audio::StopCapture();
        ch->PurgeStream();
        Frames(2);
        const std::vector<double> captured = Captured(wav);
        ASSERT_GE(captured.size(), resumed + 8 * kWindow);

        // Just before the pause the capture is the written stream.
        const size_t before = paused - 2 * kWindow;
        const Match a = Find(captured, before, kWindow, reference);
        ASSERT_GT(a.Correlation, 0.9) << "the stream is heard";
        const double level = Peak(captured, before, paused);
        // Two ticks for the pause to reach the voice, then the held second.
        const size_t tick = Host::Audio::kTickFrames;
        const double held = Swing(captured, paused + 2 * tick, resumed);
        // Just after resuming: where in the written stream it goes on.
        const size_t after = resumed + 2 * tick;
        const Match b = Find(captured, after, kWindow, reference);
        ASSERT_GT(b.Correlation, 0.9) << "the stream is heard again";
        const long playedOn = b.Lag - a.Lag;
        const long wall = static_cast<long>(after - before);
        const long heldFor = static_cast<long>(resumed - paused);
        if (c.Holds) {
            EXPECT_LT(held, 0.01 * level) << "no sound while held (the stream's peak " << level << ")";
            // On from where it stopped: the capture's time less the time held,
            // within a tick each way for the switches to take.
            EXPECT_NEAR(playedOn, wall - heldFor, 2.0 * tick) << "wall " << wall << ", held " << heldFor;
        } else {
            EXPECT_GT(held, 0.5 * level) << "not held";
            EXPECT_NEAR(playedOn, wall, 2.0 * tick);
        }
    }
}

} // namespace
