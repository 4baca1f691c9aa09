// Fades along their curves, their slots, and the gain of tracks.

#include "PathTestSupport.hpp"

namespace {

using PathTest::Build;
using PathTest::Current;
using PathTest::FakeTrack;
using namespace Path;

class PathFade : public PathTest::Engine {
protected:
    void SetUp() override {
        PathTest::Engine::SetUp();
        ASSERT_EQ(Add(Build(PathTest::Loop())), 0);
        fake = Fake(0x11000002);
        t = PATHI_gettrackptr(0x11000002);
    }
    // The fade's value `ms` after it started.
    int At(PATHFADESTATS *slot, uint32_t ms) {
        // Sets the engine's time by hand and asks for the value directly, so a curve can be
        // sampled at one moment without a service pass. Asking at or after the end also frees the
        // slot.
        Path::milliseconds = slot->fadestart + ms;
        return PATHI_calcfade(slot);
    }
    FakeTrack *fake = nullptr;
    PATHTRACK *t = nullptr;
};

// Out-of-range gains are clamped to 0 and 1: 1.5 gives 1 and -0.2 gives 0. The track and its
// implementation must agree.
TEST_F(PathFade, TheGainIsClampedAndNewTracksTakeTheMasterGain) {
    struct Case {
        float asked, stored;
    };
    for (const Case c : {Case{1.5f, 1.0f}, Case{-0.2f, 0.0f}, Case{0.3f, 0.3f}}) {
        EXPECT_EQ(PATH_gain(0x11000002, c.asked), 0);
        EXPECT_EQ(t->gain, c.stored);
        EXPECT_EQ(fake->GetGain(), c.stored);
    }
    EXPECT_EQ(Path::mastergain, 1.0f) << "only -1 sets the master gain";
    EXPECT_EQ(PATH_gain(0x11000004, 0.5f), -8) << "no such track";
    // The handle -1 changes the master gain, which the stream track created next must start with.
    EXPECT_EQ(PATH_gain(-1, 0.25f), 0);
    EXPECT_EQ(Path::mastergain, 0.25f);
    ASSERT_EQ(PATH_createstreamtrack(0x11000008, "B.MUS", 100), 0);
    EXPECT_EQ(PATHI_gettrackptr(0x11000008)->gain, 0.25f);
}

TEST_F(PathFade, CurvesGiveTheirValuesAndTheLastOneFreesTheSlot) {
    Current current;
    struct Case {
        int curve, from, to;
        uint32_t at;
        int value;
    };
    const Case cases[] = {
        {PATH_FADE_LINEAR, 100, 0, 500, 50},      {PATH_FADE_LINEAR, 0, 100, 250, 25},
        {PATH_FADE_EQPOWER, 0, 100, 250, 43},     {PATH_FADE_EQPOWER, 100, 0, 250, 93},
        {PATH_FADE_EXPONENTIAL, 0, 100, 800, 20}, {PATH_FADE_EXPONENTIAL, 100, 0, 20, -1},
        {PATH_FADE_COSINE, 0, 100, 500, -1},      {PATH_FADE_LINEAR, 100, 0, 1000, 0},
    };
    for (const Case &c : cases) {
        // A fade starts from the implementation's volume, not from the track's field, so the
        // starting value has to be set on the fake.
        fake->SetVolume(c.from);
        PATHI_startfade(t, PATH_FADE_VOLUME, -1, c.to, 1000, c.curve);
        // The slot is looked up while the fade runs; once it completes, its kind is invalid and a
        // search would no longer find it.
        PATHFADESTATS *slot = PATHI_getfadestats(t, PATH_FADE_VOLUME, -1);
        ASSERT_EQ(slot->fadefrom, c.from);
        EXPECT_EQ(t->volume, c.to) << "the track's volume is the target at once";
        EXPECT_EQ(At(slot, c.at), c.value) << c.curve << " " << c.from << "->" << c.to << " at " << c.at;
        // A case sampled at 1000 ms has already completed its fade and freed the slot, so it must
        // not be sampled again.
        if (c.at < 1000) {
            EXPECT_EQ(At(slot, 1000), c.to);
        }
        EXPECT_EQ(slot->fadewhat, PATH_FADE_INVALID) << "complete: the slot is free";
    }
}

// Three of the cases go over the upper limit of their kind; the stretch of 1000 lies below its
// range and is raised to 2048.
TEST_F(PathFade, TargetsAreClampedToTheirKindsRanges) {
    Current current;
    struct Case {
        int what, to, clamped;
    };
    for (const Case c : {Case{PATH_FADE_PITCHMULT, 20000, 16384}, Case{PATH_FADE_STRETCHMULT, 1000, 2048},
                         Case{PATH_FADE_VOLUME, 200, 127}, Case{PATH_FADE_PANANGLE, 40000, 32767}}) {
        PATHI_startfade(t, c.what, -1, c.to, 100, PATH_FADE_LINEAR);
        EXPECT_EQ(PATHI_getfadestats(t, c.what, -1)->fadeto, c.clamped) << c.what;
    }
    EXPECT_EQ(t->volume, 127);
}

// Halfway from 127 to 0 the volume is 63.5, truncated to 63. The second fade must start from that
// 63, or the sound would jump.
TEST_F(PathFade, ASecondFadeOfAKindTakesItsSlotFromThePresentValue) {
    Current current;
    PATHI_startfade(t, PATH_FADE_VOLUME, -1, 0, 1000, PATH_FADE_LINEAR);
    PATHFADESTATS *slot = PATHI_getfadestats(t, PATH_FADE_VOLUME, -1);
    Path::milliseconds = slot->fadestart + 500;
    // The update takes the slot's index, which is its distance from the start of the track's
    // array.
    PATHI_updatefade(t, static_cast<int>(slot - t->fades));
    EXPECT_EQ(fake->GetVolume(), 63);
    PATHI_startfade(t, PATH_FADE_VOLUME, -1, 127, 1000, -1);
    EXPECT_EQ(PATHI_getfadestats(t, PATH_FADE_VOLUME, -1), slot);
    EXPECT_EQ(slot->fadefrom, 63);
    EXPECT_EQ(slot->fadenum, PATH_FADE_LINEAR) << "-1 keeps the slot's curve";
    // Another kind needs its own slot. With the volume and dry-level fades in use, the fourteen
    // channel fades below fill all sixteen.
    PATHI_startfade(t, PATH_FADE_DRYLEVEL, -1, 10, 1000, PATH_FADE_LINEAR);
    EXPECT_NE(PATHI_getfadestats(t, PATH_FADE_DRYLEVEL, -1), slot);
    // Sixteen fades of other kinds leave no slot for another.
    for (int bus = 0; bus < 14; ++bus)
        PATHI_startfade(t, PATH_FADE_CHANNELVOL, static_cast<int16_t>(bus), 10, 1000, PATH_FADE_LINEAR);
    EXPECT_EQ(PATHI_getfadestats(t, PATH_FADE_PITCHMULT, -1), nullptr);
    PATHI_startfade(t, PATH_FADE_PITCHMULT, -1, 100, 1000, PATH_FADE_LINEAR);
    // Without a free slot the pitch stays as it was; it does not jump to the target of 100.
    EXPECT_EQ(fake->GetPitchMult(), 4096);
}

TEST_F(PathFade, SettingTheVolumeCancelsAVolumeFade) {
    // The track gets its position by hand, as no node is played here and a track without one does
    // not fade.
    t->node = 1;
    {
        // The inner scope ends before the PATH_ calls that follow, so the Current covers only the
        // PATHI_ calls.
        Current current;
        t->entryinfo = PATHI_getnode(0);
        PATHI_startfade(t, PATH_FADE_VOLUME, -1, 0, 1000, PATH_FADE_LINEAR);
    }
    fake->remaining = fake->buffered = 100000;
    EXPECT_EQ(PATH_trackstatus(0x11000002), PATHTRACK_FADING);
    {
        Current current;
        PATHI_volume(t, 90);
    }
    EXPECT_EQ(fake->GetVolume(), 90);
    EXPECT_EQ(PATH_trackstatus(0x11000002), PATHTRACK_PLAYING);
    // PATH_gain keeps a running volume fade's volume.
    {
        Current current;
        PATHI_startfade(t, PATH_FADE_VOLUME, -1, 20, 1000, PATH_FADE_LINEAR);
    }
    // Setting the fake alone makes it differ from the track's volume, which is already the fade's
    // target of 20. If PATH_gain wrote the track's volume now, the 70 would drop to 20.
    fake->SetVolume(70);
    EXPECT_EQ(PATH_gain(0x11000002, 0.5f), 0);
    EXPECT_EQ(fake->GetVolume(), 70);
    {
        Current current;
        PATHI_volume(t, 90);
    }
    // The same difference with no fade running: here PATH_gain does write the track's volume, so
    // 70 goes back to 90.
    fake->SetVolume(70);
    EXPECT_EQ(PATH_gain(0x11000002, 0.5f), 0);
    EXPECT_EQ(fake->GetVolume(), 90) << "no fade: the track's volume again";
}

// The fade goes from 127 to 27 in 1000 ms. Halfway it should be at 77, but only once the track has
// a node; the timer pass and the task pass both move it.
TEST_F(PathFade, TheServicePassMovesAFadeOfAPositionedTrackOnly) {
    fake->remaining = fake->buffered = 100000;
    PathTest::SetClock(20000);
    {
        Current current;
        PATHI_startfade(t, PATH_FADE_VOLUME, -1, 27, 1000, PATH_FADE_LINEAR);
    }
    PathTest::SetClock(20500);
    PATHI_servicetimer();
    EXPECT_EQ(fake->GetVolume(), 127) << "a track without a node does not fade";
    t->node = 1;
    {
        Current current;
        t->entryinfo = PATHI_getnode(0);
    }
    // The clock has not moved since the last pass. The value comes from the time since the start,
    // so the fade catches up at once: 127 - 50 = 77.
    PATHI_servicetimer();
    EXPECT_EQ(fake->GetVolume(), 77);
    PathTest::SetClock(21000);
    PATHI_servicetask();
    EXPECT_EQ(fake->GetVolume(), 27);
    EXPECT_EQ(PATH_trackstatus(0x11000002), PATHTRACK_PLAYING);
}

} // namespace
