// Subtitles from timing files: the language's file first, each entry on
// the tick its time comes, the clock the main loop's real time, paused with
// the movie; damaged files read only within their bytes.

#include "MovieTestSupport.hpp"

#include "GameFile/GameFileTestSupport.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "MoviePlayer/SubTitler.hpp"
#include "Nokra/bPrintf.hpp"
#include "tools/lib/SubtitleWriter.hpp"

namespace {

using MovieTest::Step;

// A subtitler that notes the keys it is told to show.
class Recorder : public SubTitler {
public:
    bool ShouldShowSubTitles() override { return true; }
    void OnKeyFrameUpdate(unsigned int key) override { Keys.push_back(key); }
    std::vector<unsigned int> Keys;
    // One front-end tick after a real-time step.
    void Tick(float seconds) {
        // The clock moves first, so that Update already sees the new time.
        Step(seconds);
        Update(kTickMessage);
    }
};

std::vector<uint8_t> File(std::initializer_list<SubtitleWriter::Entry> e, bool terminate = true) {
    return SubtitleWriter::Write(std::vector<SubtitleWriter::Entry>(e), terminate);
}

class Subtitles : public ::testing::Test {
protected:
    void SetUp() override {
        GameFileTest::StartSystem();
        ResetRealTime();
        Localize::SetCurrentLanguage(Localize::eLANGUAGE_ENGLISH);
    }
    // All the files must be in the archive before the disc is mounted, so call this once with the
    // full list. A failed ASSERT here leaves only this helper, and the calling test goes on.
    void Mount(const std::vector<std::pair<std::string, std::vector<uint8_t>>> &files) {
        for (const auto &[name, bytes] : files)
            mDisc.Archive.AddFile(name, bytes);
        ASSERT_EQ(mDisc.Mount(), 1);
    }
    GameFileTest::Disc mDisc;
};

// Entry times are in tenths of a second, so 15 is due at 1.5 s and 20 at 2 s.
TEST_F(Subtitles, EntriesComeOneATickOnceTheirTimeHasCome) {
    Mount({{"SUBTITLES\\Clip_ENGLISH.sub", File({{0, 101}, {0, 102}, {15, 103}, {20, 104}})}});
    Recorder s;
    s.Load("Clip", nullptr);
    // The end entry that File appends is not counted.
    ASSERT_EQ(s.GetNumEntries(), 4);
    s.Tick(0.1f);
    EXPECT_TRUE(s.Keys.empty()) << "the clock has not started";
    s.Start();
    struct Tick {
        float seconds;
        size_t shown;
    };
    // 0 and 0 on two ticks; 15 once the clock reaches 1.5 s; nothing while paused.
    const Tick ticks[] = {{0.0f, 1}, {0.0f, 2}, {1.0f, 2}, {0.45f, 2}, {0.05f, 3}};
    for (const Tick &t : ticks) {
        s.Tick(t.seconds);
        EXPECT_EQ(s.Keys.size(), t.shown) << s.GetElapsedTime();
    }
    s.Pause();
    // Four seconds pass while paused. If they counted, the entry at 2 s would be shown here or
    // right after the pause.
    s.Tick(2.0f);
    s.Tick(2.0f);
    EXPECT_EQ(s.Keys.size(), 3u) << "paused";
    s.UnPause();
    s.Tick(0.4f);
    EXPECT_EQ(s.Keys.size(), 3u) << "the pause does not count: 1.9 s";
    s.Tick(0.1f);
    ASSERT_EQ(s.Keys.size(), 4u);
    EXPECT_EQ(s.Keys, (std::vector<unsigned>{101, 102, 103, 104}));
    s.Tick(10.0f);
    EXPECT_EQ(s.Keys.size(), 4u) << "the end entry is never shown";
}

TEST_F(Subtitles, TheClockKeepsCountingWhereRealTimePassesItsTop) {
    Mount({{"SUBTITLES\\Late.sub", File({{10, 1}, {30, 2}})}});
    // A game that has run for some 149 hours: the real clock wraps 2 s in.
    RealTimer = Timer(Timer::kUnset - 2 * 4000);
    Recorder s;
    s.Load("Late", nullptr);
    s.Start();
    s.Tick(1.0f);
    EXPECT_EQ(s.Keys, (std::vector<unsigned>{1}));
    s.Tick(1.5f);
    // The packed time is signed and turns negative past the top, so the elapsed time has to come
    // out right from a negative reading and a positive start.
    EXPECT_LT(RealTimer.GetPackedTime(), 0) << "the clock has wrapped";
    EXPECT_EQ(s.Keys.size(), 1u) << "2.5 s";
    s.Tick(0.5f);
    EXPECT_EQ(s.Keys, (std::vector<unsigned>{1, 2}));
    EXPECT_FLOAT_EQ(s.GetElapsedTime(), 3.0f);
}

// Each file carries a key of its own, so the key shown tells which file was loaded.
TEST_F(Subtitles, TheLanguagesFileWinsOverThePlainOneAndNeitherGivesNone) {
    Mount({{"SUBTITLES\\Both_ENGLISH.sub", File({{0, 1}})},
           {"SUBTITLES\\Both.sub", File({{0, 2}})},
           {"SUBTITLES\\Plain.sub", File({{0, 3}})}});
    struct Case {
        const char *movie;
        int entries;
        unsigned key;
    };
    for (const Case c : {Case{"Both", 1, 1}, Case{"Plain", 1, 3}, Case{"Missing", 0, 0}}) {
        SCOPED_TRACE(c.movie);
        Recorder s;
        s.Load(c.movie, nullptr);
        EXPECT_EQ(s.GetNumEntries(), c.entries);
        // Starting and ticking a subtitler whose file was not found must do nothing, which the
        // Missing case checks.
        s.Start();
        s.Tick(0.0f);
        EXPECT_EQ(s.Keys, c.entries ? std::vector<unsigned>{c.key} : std::vector<unsigned>{});
    }
}

TEST_F(Subtitles, DamagedFilesAreReadOnlyWithinTheirBytes) {
    std::vector<uint8_t> odd = File({{0, 11}, {1, 12}}, false);
    odd.push_back(0xFF); // half an entry that could read as the end
    Mount({{"SUBTITLES\\Odd.sub", odd},
           {"SUBTITLES\\NoEnd.sub", File({{0, 21}, {0, 22}}, false)},
           {"SUBTITLES\\Tiny.sub", std::vector<uint8_t>{0, 0, 0}}});
    struct Case {
        const char *movie;
        int entries;
        const char *message;
    };
    const int printing = EnableReleasePrintf;
    EnableReleasePrintf = 1;
    for (const Case c : {Case{"Odd", 2, "has no end entry"}, Case{"NoEnd", 2, "has no end entry"},
                         Case{"Tiny", 0, "less than one entry"}}) {
        SCOPED_TRACE(c.movie);
        // Capturing starts before Load so that a message printed while the file is read is
        // included.
        testing::internal::CaptureStdout();
        Recorder s;
        s.Load(c.movie, nullptr);
        s.Start();
        // Two entries need two ticks. The other three would bring up whatever was read from behind
        // the file's bytes.
        for (int i = 0; i < 5; ++i)
            s.Tick(1.0f);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(s.GetNumEntries(), c.entries);
        EXPECT_EQ(static_cast<int>(s.Keys.size()), c.entries);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_NE(out.find(c.movie), std::string::npos) << "the message names the file: " << out;
    }
    EnableReleasePrintf = printing;
}

TEST_F(Subtitles, TheCurrentSubtitlerIsTheLastOneMadeAndItsClockStartsOnTheFirstPicture) {
    Mount({{"SUBTITLES\\Clip.sub", File({{0, 5}})}});
    {
        Recorder a;
        Recorder b;
        EXPECT_EQ(SubTitler::s_pCurrentSubtitler, &b);
        // Loaded before the notice of the first picture, because that call starts the clock of the
        // current subtitler, and b has to be ready to show its entry on the next tick.
        b.Load("Clip", nullptr);
        SubTitler::NotifyFirstFrame();
        EXPECT_TRUE(b.IsClockRunning());
        EXPECT_FALSE(a.IsClockRunning());
        b.Tick(0.0f);
        EXPECT_EQ(b.Keys.size(), 1u);
    }
    // b is destroyed first and then a; after both, the pointer must not be left on either of them.
    EXPECT_EQ(SubTitler::s_pCurrentSubtitler, nullptr);
}

} // namespace
