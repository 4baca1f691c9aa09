// A movie on a disc through the facade with its sound: the pictures follow
// the main loop's step, the tone starts with the first picture and the movie
// ends with it; the same run twice gives the same pictures and samples.

#include "MovieTestSupport.hpp"

#include "GameFile/GameFileTestSupport.hpp"
#include "Misc/Ridero.hpp"
#include "Misc/Startup.hpp"
#include "MoviePlayer/RCMP/AudioPlayer.hpp"
#include "Snd/SndTestSupport.hpp"
#include "snd/source/library/cmn/sndstream.hpp"
#include "Nokra/bPrintf.hpp"
#include "tools/lib/SoundStreamWriter.hpp"
#include "tools/lib/SoundSynth.hpp"

#include <atomic>
#include <chrono>
#include <thread>

#include <filesystem>
#include <unistd.h>

namespace {

using namespace MovieTest;

constexpr const char *kFile = "MOVIES\\ATTRACT_ENGLISH_PAL.MPC";

MovieWriter::Options Sample() {
    MovieWriter::Options o;
    o.width = 64, o.height = 32, o.frames = 30, o.rateNum = 30, o.toneHz = 440.0;
    return o;
}

struct MovieRun {
    std::vector<uint32_t> pictureCrcs; // per field: the picture shown (0 before the first)
    std::vector<int16_t> samples;      // stereo
    int firstPictureField = -1;
    int endField = -1;
};

uint32_t Crc(const uint32_t *p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 16777619u;
    return h;
}

class MovieSound : public ::testing::Test {
protected:
    void SetUp() override {
        SndTest::Options o;
        o.change = [](SNDSYSSET &s) { s.maxstreams = 4; };
        ASSERT_EQ(SndTest::Start(o), 0);
        mDisc.Archive.AddFile(kFile, Movie(Sample()));
        ASSERT_EQ(mDisc.Mount(), 1);
        Host::Audio::ResetClock();
    }
    void TearDown() override {
        MoviePlayer::Shutdown();
        SkipMovies = 0;
        SndTest::Stop();
    }
    // Plays the movie through the facade, one main-loop pass a field.
    MovieRun Play(bool loop = false, int fields = 200, bool sound = true) {
        MovieRun r;
        ResetRealTime();
        SndTest::Capture capture;
        MoviePlayer::Settings s;
        s.type = eMPC;
        s.sound = true;
        s.loop = loop;
        std::snprintf(s.filename, sizeof s.filename, "%s", kFile);
        MoviePlayer::Initialize(s, 0);
        MoviePlayer::Play("");
        const float field = 1.0f / 60.0f;
        const uint64_t base = Host::Audio::TicksDone();
        uint64_t granted = base;
        for (int f = 0; f < fields; ++f) {
            const bool playing = MoviePlayer::IsMoviePlaying();
            if (playing && r.firstPictureField < 0)
                r.firstPictureField = f;
            r.pictureCrcs.push_back(playing && RCMPDecodeBuffer ? Crc(RCMPDecodeBuffer, 64 * 32) : 0);
            if (!MoviePlayer::gPlayer && r.endField < 0 && r.firstPictureField >= 0)
                r.endField = f;
            // The sound driver's ticks of one field.
            const uint64_t due = base + static_cast<uint64_t>((f + 1) * field * 93.75f);
            if (due > granted && sound) {
                SndTest::Ticks(static_cast<int>(due - granted));
                granted = due;
            }
            SNDSYS_service();
            Step(field);
            MoviePlayer::Update();
        }
        r.samples = capture.Finish();
        return r;
    }
    GameFileTest::Disc mDisc;
};

// The first frame (stereo pair index) at which the sound is heard.
size_t FirstLoud(const std::vector<int16_t> &stereo, size_t from = 0) {
    for (size_t i = from; i + 1 < stereo.size(); i += 2)
        if (std::abs(stereo[i]) > 1500)
            return i / 2;
    return SIZE_MAX;
}

TEST_F(MovieSound, TheToneStartsWithTheFirstPictureAndTheMovieEndsWithIt) {
    const MovieRun r = Play();
    ASSERT_EQ(r.firstPictureField, 0) << "the first picture is there once Play returns";
    ASSERT_GT(r.endField, 0) << "the movie ended";
    // 48,000 frames a second: 800 a field.
    const size_t start = FirstLoud(r.samples);
    ASSERT_NE(start, SIZE_MAX) << "the tone was heard";
    EXPECT_LE(start, 800u + 800u) << "within one field of the first picture (and the driver's latency)";
    // The tone lasts the movie's second; the movie ends within a few fields of its end.
    size_t last = start;
    for (size_t i = 2 * start; i + 1 < r.samples.size(); i += 2)
        if (std::abs(r.samples[i]) > 1500)
            last = i / 2;
    const double toneSeconds = static_cast<double>(last - start) / 48000.0;
    EXPECT_NEAR(toneSeconds, 1.0, 0.05);
    const double endSeconds = static_cast<double>(r.endField) / 60.0;
    EXPECT_GE(endSeconds, static_cast<double>(last) / 48000.0 - 0.02) << "not before the tone has played out";
    EXPECT_LE(endSeconds, static_cast<double>(last) / 48000.0 + 0.25);
    // The pictures change at 30 a second: about every other field.
    int changes = 0;
    for (size_t f = 1; f < r.pictureCrcs.size(); ++f)
        changes += r.pictureCrcs[f] && r.pictureCrcs[f - 1] && r.pictureCrcs[f] != r.pictureCrcs[f - 1];
    EXPECT_GE(changes, 27);
    EXPECT_LE(changes, 30);
    // The same run again: the same pictures on the same fields and the same samples.
    const MovieRun again = Play();
    EXPECT_EQ(again.pictureCrcs, r.pictureCrcs);
    EXPECT_EQ(again.samples, r.samples);
}

TEST_F(MovieSound, ALoopingMovieStartsAgainAndSkippedMoviesDoNotPlay) {
    const MovieRun looped = Play(true, 150);
    EXPECT_EQ(looped.endField, -1) << "a looping movie keeps a player";
    EXPECT_TRUE(MoviePlayer::IsMoviePlaying());
    // The second start shows the first picture again.
    int restarts = 0;
    for (size_t f = 61; f < looped.pictureCrcs.size(); ++f)
        restarts += looped.pictureCrcs[f] == looped.pictureCrcs[0];
    EXPECT_GE(restarts, 1);
    MoviePlayer::Shutdown();
    MoviePlayer::sSettings.loop = false;
    SkipMovies = 1;
    const MovieRun skipped = Play(false, 10);
    EXPECT_EQ(skipped.firstPictureField, -1) << "nothing decoded";
    EXPECT_EQ(FirstLoud(skipped.samples), SIZE_MAX);
}

TEST_F(MovieSound, AReplayEndsTheMovieOnTheRecordedField) {
    const std::string dir = ::testing::TempDir() + "movie-replay-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(Ridero::StartCapturing(dir.c_str()));
    const MovieRun recorded = Play();
    Ridero::StopCapturing();
    Ridero::Save();
    ASSERT_GT(recorded.endField, 0);
    // Without the sound driver the movie would wait for its tone for ever;
    // the replay ends it where the recording did.
    const MovieRun silent = Play(false, 200, false);
    EXPECT_EQ(silent.endField, -1);
    MoviePlayer::Shutdown();
    ASSERT_TRUE(Ridero::StartReplaying(dir.c_str()));
    const MovieRun replayed = Play(false, 200, false);
    Ridero::StopReplaying();
    EXPECT_EQ(replayed.endField, recorded.endField);
    std::filesystem::remove_all(dir);
}

TEST_F(MovieSound, AStreamThatStallsEndsThePicturesAfterFiveSeconds) {
    // Ten seconds of held sound ahead of the pictures fill the stream's
    // buffer: no picture chunk can come.
    MovieWriter::Options o = Sample();
    o.tone = false;
    std::vector<uint8_t> bytes;
    SoundStream::Format format;
    format.samplerate = 22050;
    format.samplerep = 8;
    bytes = SoundStream::Request(format, {SoundSynth::Tone(440.0, 22050, 220500, 8000)}, 2205);
    const std::vector<uint8_t> pictures = Movie(o);
    bytes.insert(bytes.end(), pictures.begin(), pictures.end());
    ArenaMovie movie(bytes);
    UsePlayerHooks();
    Player p(movie, RCMP::SOUND_ON);
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 200 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!done) {
            std::fprintf(stderr, "the stalled stream was waited for over 20 s\n");
            std::abort();
        }
    });
    const int printing = EnableReleasePrintf;
    EnableReleasePrintf = 1;
    testing::internal::CaptureStdout();
    const auto start = std::chrono::steady_clock::now();
    RCMP::FRAME *f = p.av->GetFirstFrame(1, 32);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string out = testing::internal::GetCapturedStdout();
    EnableReleasePrintf = printing;
    done = true;
    watchdog.join();
    EXPECT_EQ(f, nullptr);
    EXPECT_GE(waited, 4.9);
    EXPECT_NE(out.find("no picture data for 5 s"), std::string::npos) << out;
    EXPECT_EQ(p.av->GetFrame(1.0f), nullptr) << "and it is not waited for again";
}

TEST_F(MovieSound, ASecondInitializeTakesTheFirstPlayerDown) {
    MoviePlayer::Settings s;
    std::snprintf(s.filename, sizeof s.filename, "%s", kFile);
    const size_t before = IUnplugErrorAllowable::Count();
    MoviePlayer::Initialize(s, 0);
    MoviePlayer::Play("");
    ASSERT_TRUE(MoviePlayer::IsMoviePlaying());
    MoviePlayer::Initialize(s, 0);
    EXPECT_EQ(IUnplugErrorAllowable::Count(), before + 1) << "one player lives";
    EXPECT_FALSE(MoviePlayer::IsMoviePlaying());
    MoviePlayer::Shutdown();
    EXPECT_EQ(IUnplugErrorAllowable::Count(), before);
}

TEST_F(MovieSound, TheAudioPlayerSetsTheStreamsVolumeAndIsFinishedOnlyAtItsEnd) {
    ArenaMovie movie(Movie(Sample()));
    UsePlayerHooks();
    Player p(movie, RCMP::SOUND_ON);
    ASSERT_NE(p.av->GetFirstFrame(1, 32), nullptr);
    RCMP::AUDIO_PLAYER *ap = p.av->m_ap;
    ASSERT_NE(ap, nullptr);
    ASSERT_GE(ap->m_sndstreamhandle, 0);
    EXPECT_TRUE(p.av->m_trackingaudio);
    SNDSTREAMCHANNEL *s = SNDSTRMI_getstreamptr(ap->m_sndstreamhandle);
    ASSERT_NE(s, nullptr);
    struct Case {
        unsigned volume;
        float level;
    };
    for (const Case c : {Case{127, 1.0f}, Case{0, 0.0f}, Case{64, 64.0f / 127.0f}}) {
        p.av->SetVol(c.volume);
        EXPECT_FLOAT_EQ(s->sourceChannelState[0].vol, c.level) << c.volume;
    }
    p.av->SetVol(127);
    // Once its first data is queued the request tells the time left.
    SNDREQUESTSTATUS status{};
    for (int i = 0; i < 10 && status.state == 0; ++i) {
        SNDSYS_service();
        SndTest::Ticks(1);
        SNDSTRM_requeststatus(ap->m_sndrequesthandle, &status);
    }
    EXPECT_GT(status.timetoend, 900);
    EXPECT_FALSE(p.av->IsAudioFinished()) << "the tone has not played";
    for (int i = 0; i < 200 && !p.av->IsAudioFinished(); ++i) {
        SndTest::Ticks(10);
        SNDSYS_service();
    }
    EXPECT_TRUE(p.av->IsAudioFinished());
    // An audio player without a sound stream is finished at once.
    RCMP::AUDIO_PLAYER none(0, 0);
    SNDSTRM_destroy(none.m_sndstreamhandle);
    none.m_sndstreamhandle = -1;
    EXPECT_TRUE(none.IsAudioFinished());
}

} // namespace
