// The stream player: chunks routed to their taps, the codec chosen by the
// first video chunk, the clock and its pull toward the sound, and damaged
// movies ending cleanly with one message.

#include "MovieTestSupport.hpp"

#include "MoviePlayer/RCMP/AudioPlayer.hpp"
#include "Nokra/bPrintf.hpp"

namespace {

using namespace MovieTest;

// The real clock is reset before each test because the expected times are absolute.
class StreamPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        UsePlayerHooks();
        ResetRealTime();
    }
};

// Cuts a movie at its chunk borders so that tests can insert, damage and reorder chunks; Join puts
// them back together. The size at byte 4 of a chunk counts its 8-byte header too, so it leads
// straight to the next chunk. Expects a well-formed movie, since the size is taken as it stands.
std::vector<std::vector<uint8_t>> Chunks(const std::vector<uint8_t> &movie) {
    std::vector<std::vector<uint8_t>> out;
    for (size_t at = 0; at + 8 <= movie.size();) {
        uint32_t size;
        // Copied rather than read through a pointer, because a chunk may start at an unaligned
        // offset.
        std::memcpy(&size, &movie[at + 4], 4);
        out.emplace_back(movie.begin() + static_cast<ptrdiff_t>(at),
                         movie.begin() + static_cast<ptrdiff_t>(at + size));
        at += size;
    }
    return out;
}

std::vector<uint8_t> Join(const std::vector<std::vector<uint8_t>> &chunks) {
    std::vector<uint8_t> out;
    for (const auto &c : chunks)
        out.insert(out.end(), c.begin(), c.end());
    return out;
}

MovieWriter::Options Small(int frames = 6) {
    MovieWriter::Options o;
    o.width = 64, o.height = 32, o.frames = frames;
    return o;
}

// Every picture of the movie, asked for one after another.
int CountPictures(Player &p) {
    RCMP::FRAME *f = p.av->GetFirstFrame(1, 32);
    int n = 0;
    // The cap turns a player that never reports the end into a wrong count instead of a hang.
    while (f && n < 1000) {
        ++n;
        // Each picture goes back to the decoder before the next is asked for, so the count does
        // not depend on how many the decoder can hold at once.
        p.av->GetDecoder()->ReleaseFrame(f);
        f = p.av->GetFrame(static_cast<float>(p.av->GetDecoder()->GetCurrentFrameNumber() + 1));
    }
    return n;
}

TEST_F(StreamPlayer, UnknownVideoChunksAndTheSoundAreSkippedWithoutSound) {
    std::vector<std::vector<uint8_t>> chunks = Chunks(Movie(Small()));
    // Chunks of no codec between the pictures.
    const uint8_t junk[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Walks from the back so that an insertion does not shift the indices still to come. Index 3
    // is the lowest one used, which leaves the first three chunks in place.
    for (size_t i = chunks.size(); i-- > 2;)
        if (i % 2)
            chunks.insert(chunks.begin() + static_cast<ptrdiff_t>(i),
                          MovieWriter::Chunk("MXyz", junk, sizeof junk));
    ArenaMovie movie(Join(chunks));
    Player p(movie, RCMP::SOUND_OFF);
    EXPECT_EQ(CountPictures(p), 6);
    EXPECT_EQ(p.av->m_ap, nullptr);
    EXPECT_FALSE(p.av->m_trackingaudio);
    EXPECT_TRUE(p.av->IsAudioFinished()) << "no sound: nothing to wait for";
}

TEST_F(StreamPlayer, AFirstVideoChunkOfNoHeaderShowsNoPicture) {
    const uint8_t frame[16] = {};
    for (const char *id : {"MV0F", "MV0K"}) {
        SCOPED_TRACE(id);
        std::vector<std::vector<uint8_t>> chunks = Chunks(Movie(Small(2)));
        // Put ahead of the real header chunk, so this is the first video chunk the player meets.
        // The valid header behind it must not bring up a codec afterwards.
        chunks.insert(chunks.begin(), MovieWriter::Chunk(id, frame, sizeof frame));
        ArenaMovie movie(Join(chunks));
        Player p(movie);
        EXPECT_EQ(p.av->GetFirstFrame(1, 32), nullptr);
        EXPECT_EQ(p.av->GetDecoder()->GetCodec(), nullptr);
        EXPECT_EQ(p.av->GetFrame(1.0f), nullptr);
    }
}

TEST_F(StreamPlayer, TheClockRunsOnTheMainLoopsStepAndStandsWhilePaused) {
    ArenaMovie movie(Movie(Small(30)));
    Player p(movie);
    ASSERT_NE(p.av->GetFirstFrame(1, 32), nullptr);
    // 30 pictures a second, 32 ms ahead: picture 1 is due at once.
    EXPECT_TRUE(p.av->IsTimeForDecode());
    EXPECT_NEAR(p.av->GetGoalFrame(), 0.032f * 30.0f, 1e-4f);
    struct Case {
        const char *what;
        unsigned speed;
        float seconds;
        int ms; // movie time afterwards
    };
    // The rows build on each other and must run in this order. 4096 is normal speed: 0.5 s gives
    // 500 ms, the pause adds nothing, and 0.25 s more gives 750. At double speed 0.25 s adds 500,
    // giving 1250. 65536 asks for 16x but is held to 4x, so 0.25 s adds 1000, giving 2250.
    const Case cases[] = {
        {"normal speed", 4096, 0.5f, 500},     {"paused", 0, 1.0f, 500},
        {"resumed", 4096, 0.25f, 750},         {"double", 8192, 0.25f, 1250},
        {"limited to 4x", 65536, 0.25f, 2250},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the step, so the whole step runs at the new speed.
        p.av->SetSpeed(c.speed);
        Step(c.seconds);
        EXPECT_EQ(p.av->SyncedAudioTime(), c.ms);
    }
}

TEST_F(StreamPlayer, TheClocksMillisecondsHoldPastAThousandSeconds) {
    // 1,000 x the ticks of 1,100 s at 4,000 a second is past 32 bits.
    for (uint32_t seconds : {1u, 1073u, 1100u, 20000u}) {
        RCMP::AV_MS_TIMER t(0);
        t.Update(seconds * RCMP::AV_MS_TIMER::kFrequency);
        EXPECT_EQ(t.GetMs(), seconds * 1000u) << seconds;
    }
}

TEST_F(StreamPlayer, TheClockIsPulledTowardTheSoundOnlyOnceTheFilteredErrorReaches265) {
    // No movie data is needed, since TrackAudio is handed both times directly.
    RCMP::AV_PLAYER p(nullptr, 0, RCMP::FROM_MEM, RCMP::SOUND_OFF);
    struct Step {
        int audio, video;
        // When the reference moves, the returned time is the video time plus an eighth of the
        // filtered error, and m_refms goes down by the same amount. For 595 that is 74: 36 + 74 =
        // 110 returned, and -36 - 74 = -110 as the reference.
        int filtered, returned, refms; // the filter after the step (0 once it moved the reference)
    };
    // Filter: f - f/8 + error, rounding toward zero.
    const Step steps[] = {
        {100, 0, 100, 0, 0},      // below: nothing moves
        {100, 0, 100, 0, 0},      // the sound did not move on: nothing changes
        {90, 0, 100, 0, 0},       // nor when it goes back
        {200, 0, 0, 36, -36},     // 100 - 12 + 200 = 288 >= 265: the reference moves by 288/8
        {300, 36, 264, 36, -36},  // 0 + 264: just below
        {400, 36, 0, 110, -110},  // 264 - 33 + 364 = 595: moves by 74
        {401, 1000, 0, 926, -36}, // the other way: -599 moves it back by 74
    };
    // One player takes all the steps, since the filter, the reference and the last sound time
    // carry over from row to row.
    for (const Step &s : steps) {
        SCOPED_TRACE(std::to_string(s.audio) + " / " + std::to_string(s.video));
        const int before = p.m_filterederror;
        const int v = p.TrackAudio(s.audio, s.video);
        (void)before;
        EXPECT_EQ(v, s.returned);
        EXPECT_EQ(p.m_refms, s.refms);
        EXPECT_EQ(p.m_filterederror, s.filtered);
    }
}

TEST_F(StreamPlayer, DamagedMoviesEndWithOneMessage) {
    struct Case {
        const char *what;
        // Takes the chunks by value, so each case damages a copy of its own.
        std::vector<uint8_t> (*damage)(std::vector<std::vector<uint8_t>> chunks);
        int pictures;
        const char *message;
    };
    const Case cases[] = {
        {"a chunk of 7 bytes",
         [](std::vector<std::vector<uint8_t>> c) {
             // Overwrites the little-endian size of chunk 5 with 7, less than the 8-byte header
             // that every chunk has.
             c[5][4] = 7, c[5][5] = c[5][6] = c[5][7] = 0;
             return Join(c);
         },
         5, "is not a size a chunk can have"},
        {"a payload too large for the bitstream buffer",
         [](std::vector<std::vector<uint8_t>> c) {
             // A payload of exactly the buffer's size already counts as too large.
             std::vector<uint8_t> big(204800, 0);
             c.insert(c.begin() + 4, MovieWriter::Chunk("MPCd", big.data(), big.size()));
             return Join(c);
         },
         4, "is larger than the 204800-byte buffer"},
        {"a chunk past the end",
         [](std::vector<std::vector<uint8_t>> c) {
             std::vector<uint8_t> bytes = Join(c);
             // Only the size field of the last chunk grows, by 4096; no bytes are added behind it.
             const uint32_t huge = static_cast<uint32_t>(c.back().size()) + 4096;
             std::memcpy(&bytes[bytes.size() - c.back().size() + 4], &huge, 4);
             return bytes;
         },
         7, "runs past the end of the data"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MovieWriter::Options o = Small(8);
        // Without sound, each chunk carries one picture. The index of the damaged chunk is
        // therefore the number of pictures expected: 5, 4, and 7 for the last of eight.
        o.tone = false;
        const std::vector<std::vector<uint8_t>> chunks = Chunks(Movie(o));
        std::vector<uint8_t> bytes = c.damage(chunks);
        // No end chunk behind it: the memory block is exactly the movie.
        uint8_t *p =
            static_cast<uint8_t *>(bMalloc(static_cast<int>(bytes.size()), bMemoryAlignmentFlags(64)));
        std::memcpy(p, bytes.data(), bytes.size());
        const int printing = EnableReleasePrintf;
        // The messages go through the release printf, which must be on to be captured; the old
        // setting is put back below.
        EnableReleasePrintf = 1;
        testing::internal::CaptureStdout();
        int n = 0;
        {
            // The inner scope destroys the player before the output is collected, so a second
            // message printed during teardown would be caught too. It also ends the player before
            // its memory is freed.
            Player player(p, static_cast<int>(bytes.size()));
            n = CountPictures(player);
        }
        const std::string out = testing::internal::GetCapturedStdout();
        EnableReleasePrintf = printing;
        EXPECT_EQ(n, c.pictures) << "the pictures end at the damage";
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        // The first and the last occurrence are the same only if the message was printed once.
        EXPECT_EQ(out.find(c.message), out.rfind(c.message)) << "one message: " << out;
        bFree(p);
    }
}

} // namespace
