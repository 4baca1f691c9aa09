// The movie queue: ten slots, played movies remembered, requests answered,
// and its saved block bounded by the bytes it has.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/GMoviePlayer.hpp"
#include "Generated/Messages/MNotifyMovieFinished.hpp"
#include "Nokra/bStringHash.hpp"
#include "Support/MessageCatch.hpp"
#include "eventsys/EventSys.hpp"

namespace {

// GoogleTest builds a new fixture for each test, so each starts with an empty queue and no movie
// remembered as played.
class MovieQueue : public ::testing::Test {
protected:
    void SetUp() override { EventTest::Start(); }
    void TearDown() override { EventSys::ClearQueues(-1); }
    GMoviePlayer mMovies;
};

// Intro takes slot 0, so Movie1 to Movie9 fill slots 1 to 9 and Movie10 finds no room.
TEST_F(MovieQueue, SlotsKeepOneOfEachAndDropTheEleventh) {
    mMovies.Queue("Intro");
    mMovies.Queue("INTRO");
    EXPECT_STREQ(mMovies.GetSlot(1), "") << "the same movie in another case keeps one slot";
    for (int i = 1; i <= 10; ++i)
        mMovies.Queue(("Movie" + std::to_string(i)).c_str());
    EXPECT_STREQ(mMovies.GetSlot(9), "Movie9");
    EXPECT_FALSE(mMovies.IsQueued("Movie10")) << "the eleventh is dropped";
    // Names too long for a slot, empty or null are not queued.
    GMoviePlayer other;
    // A slot has 32 bytes including the terminator, so 32 characters are one too many and 31 just
    // fit. The refused names use up no slot, which is why the 31-character one lands in slot 0.
    other.Queue(std::string(32, 'x').c_str());
    other.Queue("");
    other.Queue(nullptr);
    other.Queue(std::string(31, 'y').c_str());
    EXPECT_EQ(std::string(other.GetSlot(0)), std::string(31, 'y'));
    EXPECT_STREQ(other.GetSlot(1), "");
}

TEST_F(MovieQueue, APlayedMovieIsNotQueuedAndIsAnsweredAtOnce) {
    Catch<MNotifyMovieFinished> finished(EventSys::Hash32("Gameplay"));
    mMovies.Play("FMV01");
    EventSys::Flush(0);
    EXPECT_TRUE(finished.mGot.empty()) << "a new movie is asked for";
    // A movie counts as played as soon as Play asks for it. The record is a hash of the upper-case
    // name, so "fmv01" finds "FMV01".
    EXPECT_TRUE(mMovies.HasPlayed(bStringHashUpper("fmv01")));
    mMovies.Queue("FMV01");
    EXPECT_FALSE(mMovies.IsMoviesToPlay());
    mMovies.Play("FMV01");
    mMovies.Play("");
    EventSys::Flush(0);
    // One answer is for the repeated movie and one for the empty name, which has nothing to show
    // but is still answered so that the requester does not wait.
    EXPECT_EQ(finished.mGot.size(), 2u);
}

TEST_F(MovieQueue, PlayAllAnswersBeforePoppingAndEmptyQueueGivesNoName) {
    Catch<MNotifyMovieFinished> finished(EventSys::Hash32("Gameplay"));
    mMovies.Queue("Tutorial");
    mMovies.Queue("Outro");
    // Handles only the first movie of the queue; the second moves up into slot 0.
    mMovies.PlayAll();
    EventSys::Flush(0);
    // Still queued while Play ran: answered as finished, then recorded and removed.
    EXPECT_EQ(finished.mGot.size(), 1u);
    EXPECT_TRUE(mMovies.HasPlayed(bStringHashUpper("Tutorial")));
    EXPECT_STREQ(mMovies.GetSlot(0), "Outro");
    char name[GMoviePlayer::kNameBytes] = "junk";
    // Taking the name also removes the movie. The second call therefore fails, and it clears the
    // buffer instead of leaving the old name there.
    EXPECT_TRUE(mMovies.GetNameOfMovieToPlay(name));
    EXPECT_STREQ(name, "Outro");
    EXPECT_FALSE(mMovies.GetNameOfMovieToPlay(name));
    EXPECT_STREQ(name, "");
}

// A block is a 4-byte count, 4 bytes for each played hash and 320 bytes of slots, rounded up to a
// multiple of 16. Three played movies give exactly 336; a fourth gives 340, which becomes 352.
TEST_F(MovieQueue, SavedBlockSizesAndARoundTrip) {
    const struct {
        int played;
        uint32_t bytes;
    } cases[] = {{0, 336}, {2, 336}, {3, 336}, {4, 352}};
    for (const auto &c : cases) {
        GMoviePlayer m;
        for (int i = 0; i < c.played; ++i)
            m.mPlayed.push_back(100u + static_cast<uint32_t>(i));
        m.Queue("Next");
        EXPECT_EQ(m.GetSaveSize(), c.bytes) << c.played;
        alignas(16) uint8_t buffer[512];
        // Filled with a non-zero byte so that the zeros expected in the padding must have been
        // written by Save.
        std::memset(buffer, 0xEE, sizeof(buffer));
        uint8_t *p = buffer;
        ASSERT_TRUE(m.Save(p, buffer + sizeof(buffer)));
        EXPECT_EQ(static_cast<uint32_t>(p - buffer), c.bytes) << c.played;
        uint32_t n;
        std::memcpy(&n, buffer, 4);
        EXPECT_EQ(n, static_cast<uint32_t>(c.played));
        // The slots follow the hashes directly, so with four played movies the first name is at
        // byte 20.
        EXPECT_STREQ(reinterpret_cast<const char *>(buffer + 4 + 4 * c.played), "Next");
        for (uint32_t i = 4 + 4 * c.played + 320; i < c.bytes; ++i)
            EXPECT_EQ(buffer[i], 0) << "padding @" << i;
        GMoviePlayer back;
        const uint8_t *q = buffer;
        // Load is offered the whole buffer and must work out the block's length from its count,
        // stopping where Save stopped.
        ASSERT_TRUE(back.Load(q, buffer + sizeof(buffer)));
        EXPECT_EQ(q, p);
        EXPECT_EQ(back.GetPlayed(), m.GetPlayed());
        EXPECT_STREQ(back.GetSlot(0), "Next");
    }
}

TEST_F(MovieQueue, ACountPastTheBytesIsRefusedAndASaveThatDoesNotFitWritesNothing) {
    alignas(16) uint8_t buffer[400] = {};
    // A count of 20 needs 4 + 80 + 320 = 404 bytes, just over the 400 there are. The other two
    // overflow when multiplied by 4 in 32 bits, 0x40000000 to exactly 0, so a size check done in
    // that width would let them through.
    const uint32_t counts[] = {20, 0x40000000u, 0xFFFFFFFFu};
    for (uint32_t n : counts) {
        std::memcpy(buffer, &n, 4);
        GMoviePlayer m;
        // Queued first so that the check below can tell a reset queue from one that was empty all
        // along.
        m.Queue("Kept");
        const uint8_t *q = buffer;
        EXPECT_FALSE(m.Load(q, buffer + sizeof(buffer))) << n;
        EXPECT_EQ(q, buffer);
        EXPECT_FALSE(m.IsMoviesToPlay()) << "a refused block leaves the queue reset";
    }
    GMoviePlayer m;
    m.Queue("A");
    uint8_t *p = buffer;
    // One byte short of the 336 that an empty history needs; the write pointer must not move.
    EXPECT_FALSE(m.Save(p, buffer + 335));
    EXPECT_EQ(p, buffer);
}

} // namespace
