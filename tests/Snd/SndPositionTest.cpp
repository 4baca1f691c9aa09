// Speaker layouts, the azimuth-to-speaker gains, a voice's balances and the
// matrix-surround phase rule.

#include "SndTestSupport.hpp"

namespace {

// Each test starts the sound system itself, because the speaker layout depends on the output mode
// it asks for.
class SndPosition : public ::testing::Test {
protected:
    void TearDown() override {
        // Start may fail before it enters the critical section, so TearDown leaves the section
        // only when it is really held.
        if (sndgs.incritical > 0)
            SNDSYS_leavecritical();
        SndTest::Stop();
    }
    void Start(Snd::OutputMode mode) {
        SndTest::Options o;
        o.mode = mode;
        ASSERT_EQ(SndTest::Start(o), 0);
        SNDSYS_entercritical();
    }
    // A one-voice hardware set at a direction.
    int Voice(uint16_t azimuth, uint16_t rendermode) {
        // The fields that positioning reads are set by hand instead of starting a sound. Volume 1
        // and dry level 127 are full scale, so the balances show the bare speaker gains. The
        // result is the voice index for SetPan; the handle for SND3dpos is kept in last.
        int handle = 0;
        const int v = SNDVOICEI_alloc(1, 10, &handle, 0, 48);
        CHANPUB &c = sndgs.chan[v];
        c.numchan = 1;
        c.rendermode = rendermode;
        c.azimuth = azimuth;
        c.finalvol = 1.0f;
        c.drylevel = 127;
        last = handle;
        return v;
    }
    int last = 0;
};

TEST_F(SndPosition, StereoGainsPutRightOnTheRightAndFrontOnBoth) {
    Start(Snd::OUTPUTMODE_STEREO);
    EXPECT_EQ(Snd::gFoldDownTarget, Snd::FOLDDOWNTARGET_STEREO);
    EXPECT_FLOAT_EQ(Snd::gSpeakerPositions[0], 90.0f);
    EXPECT_FLOAT_EQ(Snd::gSpeakerPositions[1], 270.0f);
    // An azimuth counts 65536 to the turn, so 16384 is 90 degrees and 49152 is 270. The front and
    // back gains are 180/255 = 0.70588, the byte step just under the square root of one half.
    const struct {
        uint16_t azimuth;
        float right, left;
    } cases[] = {
        {16384, 1.0f, 0.0f}, {49152, 0.0f, 1.0f}, {0, 0.70588f, 0.70588f}, {32768, 0.70588f, 0.70588f}};
    for (const auto &c : cases) {
        float gains[6] = {};
        SNDI_aztospkrvol(c.azimuth, gains);
        EXPECT_NEAR(gains[0], c.right, 0.002f) << c.azimuth;
        EXPECT_NEAR(gains[1], c.left, 0.002f) << c.azimuth;
    }
    // Equal power everywhere round the circle.
    for (int i = 0; i < 256; ++i) {
        // Shifting by 8 walks the circle in 256 steps of about 1.4 degrees. The tolerance covers
        // gains in steps of 1/255: straight ahead, the sum is 2 * 0.70588 * 0.70588 = 0.9965.
        float gains[6] = {};
        SNDI_aztospkrvol(static_cast<uint16_t>(i << 8), gains);
        EXPECT_NEAR(gains[0] * gains[0] + gains[1] * gains[1], 1.0f, 0.01f) << i;
    }
    const int v = Voice(16384, 0x28);
    Snd::Hal::SetPan(v);
    // The two arrays run in opposite order: balances has right first, vol has left first. Swapping
    // either index would still compile and would exchange the sides.
    EXPECT_FLOAT_EQ(snddrv.voice[v].balances[0], 1.0f);
    EXPECT_FLOAT_EQ(snddrv.voice[v].balances[1], 0.0f);
    EXPECT_EQ(snddrv.peetoiop->sv[v].vol[0], 0);   // left
    EXPECT_EQ(snddrv.peetoiop->sv[v].vol[1], 127); // right
}

TEST_F(SndPosition, MonoIsOneSpeakerAtHalfAndDirectionsAreDropped) {
    Start(Snd::OUTPUTMODE_MONO);
    EXPECT_EQ(Snd::gFoldDownTarget, Snd::FOLDDOWNTARGET_MONO);
    for (uint16_t az : {uint16_t(0), uint16_t(16384), uint16_t(40000)}) {
        float gains[6] = {};
        SNDI_aztospkrvol(az, gains);
        // The gain is 127/255, about 0.498, whatever the direction.
        EXPECT_FLOAT_EQ(gains[0], 127.0f / 255.0f) << az;
    }
    const int v = Voice(16384, 0x28);
    // The call succeeds and returns the voice, yet stores azimuth 0 in place of the 9000 given and
    // the 16384 set before.
    EXPECT_EQ(SND3dpos(last, 9000, 0), v);
    EXPECT_EQ(sndgs.chan[v].azimuth, 0);
    EXPECT_FLOAT_EQ(snddrv.voice[v].balances[1], snddrv.voice[v].balances[0]);
}

// Moves one voice round the circle and counts the sign changes of its two balances. Going from in
// phase to opposite phase takes a change of one channel; changing both would leave them in phase.
TEST_F(SndPosition, SurroundFlipsOneChannelOnceBehindAndBackInFront) {
    Start(Snd::OUTPUTMODE_PROLOGIC2);
    EXPECT_EQ(Snd::gFoldDownTarget, Snd::FOLDDOWNTARGET_QUAD);
    const int v = Voice(0, 0x48);
    SNDDRVVOICE &d = snddrv.voice[v];
    d.prevlvol = d.prevrvol = 0;
    // The pair holds the sign of balances[1] first and of balances[0] second, true for negative.
    // Both start out as positive in the comparison value below.
    auto signs = [&] { return std::make_pair(d.balances[1] < 0, d.balances[0] < 0); };
    int flips = 0;
    std::pair<bool, bool> was{false, false};
    const uint16_t path[] = {0, 4000, 8000, 12000, 20000, 32768, 40000, 50000, 60000, 0};
    for (uint16_t az : path) {
        ASSERT_EQ(SND3dpos(last, az, 0), v);
        const auto now = signs();
        flips += (now.first != was.first) + (now.second != was.second);
        // 8192 is 45 degrees and 57344 is 315, so the front is the quarter turn around 0. On this
        // path the phase changes between 8000 and 12000 and again between 50000 and 60000, which
        // makes the two flips.
        const bool front = az <= 8192 || az >= 57344;
        // In front both channels are in phase, elsewhere opposite.
        EXPECT_EQ(now.first == now.second, front) << az;
        was = now;
    }
    EXPECT_EQ(flips, 2); // once going behind, once coming back
}

TEST_F(SndPosition, ThreeDPositionsMoveOnlySingleVoiceSets) {
    Start(Snd::OUTPUTMODE_STEREO);
    int handle = 0;
    const int v = SNDVOICEI_alloc(2, 10, &handle, 0, 48);
    for (int c = 0; c < 2; ++c) {
        sndgs.chan[v + c].rendermode = 0x28;
        sndgs.chan[v + c].azimuth = 1234;
    }
    sndgs.chan[v].numchan = 2;
    // The set has two voices, so the call returns its voice as a success but leaves azimuth and
    // elevation as they were.
    EXPECT_EQ(SND3dpos(handle, 16384, 99999), v);
    EXPECT_EQ(sndgs.chan[v].azimuth, 1234);
    EXPECT_EQ(sndgs.chan[v].elevation, 0);
    const int one = Voice(0, 0x28);
    sndgs.chan[one].builtinazimuth = 100;
    sndgs.chan[one].azimuthOffsets[0] = 10;
    EXPECT_EQ(SND3dpos(last, 65530, 99999), one);
    // The three directions add up to 65640, which wraps in 16 bits to 104. The elevation of 99999
    // is limited to 16383, one below a quarter turn.
    EXPECT_EQ(sndgs.chan[one].azimuth, static_cast<uint16_t>(100 + 65530 + 10));
    EXPECT_EQ(sndgs.chan[one].elevation, 16383);
}

TEST_F(SndPosition, PansAndSourceChannelsHaveTheirDirections) {
    Start(Snd::OUTPUTMODE_STEREO);
    EXPECT_EQ(SNDI_pantoazimuth(64), 0);
    // Pan 0 is 270 degrees, full left. Pan 127 ends one unit short of 90 degrees, and 500 is
    // treated like 127.
    EXPECT_EQ(SNDI_pantoazimuth(0), 49152);
    EXPECT_EQ(SNDI_pantoazimuth(127), 16383);
    EXPECT_EQ(SNDI_pantoazimuth(500), 16383);
    // In degrees these are 270 and 90 for the stereo pair, then 225 and 135 for the two directions
    // behind the listener.
    EXPECT_EQ(sndgs.srcchancfg3d[1][0], 49152);
    EXPECT_EQ(sndgs.srcchancfg3d[1][1], 16384);
    EXPECT_EQ(sndgs.srcchancfg3d[3][2], 40960);
    EXPECT_EQ(sndgs.srcchancfg3d[5][4], 24576);
    // A low-frequency voice feeds no speaker of a stereo layout.
    const int v = Voice(0, 0x28);
    sndgs.chan[v].isLfe = 1;
    Snd::Hal::SetPan(v);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(snddrv.voice[v].balances[k], 0.0f) << k;
}

} // namespace
