// Voice allocation and stealing, handles, patch groups, the controls, the
// per-voice tick and the arithmetic helpers.

#include "SndTestSupport.hpp"

#include <cmath>

namespace {

// These tests work on the voice layer from inside: they claim voices directly, write channel
// fields through sndgs.chan and read back what the allocator, tick and helpers made of them. The
// fixture starts the library anew for each test and holds its critical section from set-up to
// tear-down, leaving it before the library stops. Time moves only by hand here, through
// sndgs.audiotick for the age of voices and SNDVOICEI_tick for fades and envelopes.
class SndVoice : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SndTest::Start(), 0);
        SNDSYS_entercritical();
    }
    void TearDown() override {
        SNDSYS_leavecritical();
        SndTest::Stop();
    }
    CHANPUB &Chan(int v) { return sndgs.chan[v]; }
    // A hardware voice set of `count` at `priority`.
    int Alloc(int count, int priority, int *handle, int first = 0, int last = 4) {
        const int v = SNDVOICEI_alloc(count, priority, handle, first, last);
        // A refusal is a negative code, which must not be used as a channel index.
        if (v >= 0)
            for (int c = 0; c < count; ++c) {
                Chan(Chan(v).voices[c]).rendermode = 0x28;
                Chan(Chan(v).voices[c]).numchan = static_cast<uint8_t>(count);
            }
        if (v >= 0)
            Chan(v).numchan = static_cast<uint8_t>(count);
        return v;
    }
};

TEST_F(SndVoice, FreeVoicesGoOldestFirstAndEqualStampsLowestFirst) {
    int h[4];
    EXPECT_EQ(Alloc(1, 10, &h[0]), 0);
    EXPECT_EQ(Alloc(1, 10, &h[1]), 1);
    // Voice 0 is freed at a later tick than voices 2 and 3 were last used, so both go out before
    // it. The range 0 to 4 excludes 4, which leaves voice 0 as the only choice for the last
    // request.
    sndgs.audiotick += 5;
    SNDVOICEI_free(0); // freed later: newer than 2 and 3
    EXPECT_EQ(Alloc(1, 10, &h[2]), 2);
    EXPECT_EQ(Alloc(1, 10, &h[3]), 3);
    int again = 0;
    EXPECT_EQ(Alloc(1, 10, &again), 0);
    EXPECT_EQ(SNDVOICEI_get(again), 0);
    EXPECT_NE(again, h[0]); // a new serial
    EXPECT_EQ(SNDVOICEI_get(h[0]), -8);
}

TEST_F(SndVoice, StealingFollowsPriorityAndTheEqualPrioritySetting) {
    const struct {
        // Against voices at 70, 50, 50 and 101, a request at 50 steals only when equal priorities
        // may be stolen, 51 steals either way, and 20 finds nothing low enough.
        int steal_equal, request, expected;
    } cases[] = {{1, 50, 1}, {0, 50, -9}, {0, 51, 1}, {1, 20, -9}};
    for (const auto &c : cases) {
        // Stopping all four at one tick gives them equal stamps, so the next case gets them back
        // in the order 0 to 3.
        for (int v = 0; v < 4; ++v)
            if (Chan(v).status)
                SNDPLATFORM_stop(v);
        sndgs.sso.set.stealequalpriorityvoices = static_cast<uint8_t>(c.steal_equal);
        int h[4];
        const int priorities[4] = {70, 50, 50, 101};
        for (int v = 0; v < 4; ++v) {
            ASSERT_EQ(Alloc(1, priorities[v], &h[v]), v);
            // Distinct start ticks make voice 1 older than voice 2, which decides between the two
            // at priority 50.
            sndgs.audiotick += 1;
        }
        int handle = 0;
        EXPECT_EQ(Alloc(1, c.request, &handle), c.expected) << c.steal_equal << " " << c.request;
        if (c.expected >= 0) {
            // The oldest of the lowest priority went, its handle with it.
            EXPECT_EQ(SNDVOICEI_get(h[1]), -8);
            EXPECT_EQ(SNDVOICEI_get(h[2]), 2);
        }
        // Above 100 is never stolen.
        EXPECT_EQ(SNDVOICEI_get(h[3]), 3);
    }
    sndgs.sso.set.stealequalpriorityvoices = 1;
}

TEST_F(SndVoice, ASetThatCannotBeHadChangesNothing) {
    int h[2];
    // Priority 101 cannot be stolen, so the range of four has only three voices to give.
    ASSERT_EQ(Alloc(1, 101, &h[0]), 0);
    int four = 0;
    EXPECT_EQ(SNDVOICEI_alloc(4, 50, &four, 0, 4), -9);
    // The three free voices must not be left claimed by the failed request.
    for (int v = 1; v < 4; ++v)
        EXPECT_EQ(Chan(v).status, 0) << v;
    EXPECT_EQ(SNDVOICEI_get(h[0]), 0);
    // A set's master is its lowest voice; its siblings point to it.
    ASSERT_EQ(Alloc(3, 50, &h[1]), 1);
    EXPECT_EQ(Chan(1).voices[1], 2);
    EXPECT_EQ(Chan(1).voices[2], 3);
    EXPECT_EQ(Chan(2).handle, -1);
    EXPECT_EQ(Chan(3).masterchan, 1);
    // The driver numbers hardware voices from minus voicesspu: with 48 of them, -45 is channel 3,
    // whose master is 1.
    EXPECT_EQ(SNDDRV_getmastervoice(-sndgs.sso.set.voicesspu + 3), 1);
}

TEST_F(SndVoice, HandlesNameOnlyLiveMasters) {
    int h = 0;
    ASSERT_EQ(Alloc(2, 10, &h), 0);
    // The low byte of a handle is the voice, the bits above it the serial. In turn: a negative
    // handle, the sibling on voice 1, a voice past the 56 started, another serial, and no serial
    // at all.
    const int cases[] = {-1, h + 1, (h & ~0xFF) | 200, h + 256, h & 0xFF};
    for (int handle : cases)
        EXPECT_EQ(SNDVOICEI_get(handle), -8) << handle;
    EXPECT_EQ(SNDVOICEI_get(h), 0);
    EXPECT_EQ(SNDover(h), 0);
    EXPECT_EQ(SNDstop(h), 0);
    EXPECT_EQ(SNDover(h), 1);
    EXPECT_EQ(Chan(1).status, 0);
    // Dead handles are not answered alike: SNDCTRL_timemult still returns 0, so its result does
    // not tell whether the voice lives.
    EXPECT_EQ(SNDvol(h, 10), -8);
    EXPECT_EQ(SNDtimeremaining(h), -7);
    EXPECT_EQ(SNDCTRL_timemult(h, 4096), 0);
}

TEST_F(SndVoice, APatchGroupKeepsItsMasterUntilTheLastSetEnds) {
    int a = 0, b = 0;
    ASSERT_EQ(Alloc(1, 10, &a), 0);
    ASSERT_EQ(Alloc(1, 10, &b), 1);
    // Two separate sets become one group by sharing a patchkey. The master is voice 1, not the
    // lower voice.
    Chan(0).patchkey = Chan(1).patchkey = 7;
    Chan(1).ismaster = 1;
    // The master ends first: kept, its handle still valid.
    SNDVOICEI_free(1);
    EXPECT_EQ(Chan(1).status, 2);
    EXPECT_EQ(SNDVOICEI_get(b), 1);
    // The last sibling ends: both go.
    SNDVOICEI_free(0);
    EXPECT_EQ(Chan(0).status, 0);
    EXPECT_EQ(Chan(1).status, 0);
    EXPECT_EQ(Chan(1).patchkey, 0);
}

TEST_F(SndVoice, CentsBecomePitchFactors) {
    // 4096 is unchanged pitch and 1200 cents double it. Results come in steps: 1199 cents would be
    // about 8187 but gives 8176, and -1 cent is that same step an octave down, 8176 / 2 = 4088.
    const struct {
        int cents, factor;
    } cases[] = {{0, 4096},     {1200, 8192}, {-1200, 2048}, {2400, 16384},
                 {-2400, 1024}, {1199, 8176}, {-1, 4088}};
    for (const auto &c : cases)
        EXPECT_EQ(iSNDdetunetolinear(c.cents), c.factor) << c.cents;
    // Ten octaves still fit the word; twelve make 2^32, which wraps to 0
    // (a bank's detune tag can ask for any number of cents).
    EXPECT_EQ(iSNDdetunetolinear(10 * 1200), 4096 << 10);
    EXPECT_EQ(iSNDdetunetolinear(12 * 1200), 0);
    // Within a step of the true factor everywhere.
    for (int cents = -2400; cents <= 2400; cents += 37) {
        const double want = 4096.0 * std::pow(2.0, cents / 1200.0);
        EXPECT_NEAR(iSNDdetunetolinear(cents), want, want * 0.0028 + 1) << cents;
    }
}

TEST_F(SndVoice, TimeMultipliersAreClampedAndTheHandleLooked) {
    int h = 0;
    ASSERT_EQ(Alloc(1, 10, &h), 0);
    // The limits are half and double of 4096; a value outside them is clamped and the call still
    // succeeds.
    const struct { int asked, stored; } cases[] = {{100, 2048}, {9000, 8192}, {4096, 4096}, {2048, 2048}};
    for (const auto &c : cases) {
        EXPECT_EQ(SNDCTRL_timemult(h, c.asked), 0);
        EXPECT_EQ(Chan(0).timemult, c.stored);
    }
    SNDPLAYOPTS o;
    SNDplaysetdef(&o);
    o.timemult = 10;
    SNDI_checkplayopts(&o);
    EXPECT_EQ(o.timemult, 2048);
}

TEST_F(SndVoice, FadesEndOnTheirTargetAndEnvelopesStep) {
    int h = 0;
    ASSERT_EQ(Alloc(1, 10, &h), 0);
    CHANPUB &c = Chan(0);
    c.builtinvol = 127;
    c.programmedVol = 1.0f;
    c.fadeTargetVol = 0.5f;
    c.fadePer100Hz = -0.3f; // overshoots on its second step
    // Each segment is a length in ticks and a target level; a length of -1 holds without end.
    // Levels in envvol carry 16 fraction bits.
    static const ENVELOPE segments[3] = {{-1, 127}, {0, 40}, {4, 0}};
    c.paenvelope = segments;
    c.numenvelopes = 3;
    c.curenvelope = 0;
    c.envvol = 100 << 16;
    SNDI_envelopesegment(&c, &segments[0]);
    EXPECT_EQ(c.envduration, 0x7FFFFFFF); // endless
    // The volume goes from 1.0 to 0.7, then would reach 0.4, so the second tick sets it to the
    // target 0.5 and clears the rate.
    SNDVOICEI_tick();
    SNDVOICEI_tick();
    EXPECT_FLOAT_EQ(c.programmedVol, 0.5f);
    EXPECT_EQ(c.fadePer100Hz, 0.0f);
    // A segment without length reaches its target at once; the next runs on.
    c.curenvelope = 1;
    SNDI_envelopesegment(&c, &segments[1]);
    EXPECT_EQ(c.envvol, 40 << 16);
    EXPECT_EQ(c.envpertick, 0);
    // This tick only moves on to the last segment, which falls from 40 to 0 in 4 ticks, 10 << 16
    // each; the four ticks below use it up.
    SNDVOICEI_tick();
    EXPECT_EQ(c.curenvelope, 2);
    EXPECT_EQ(c.envpertick, -(40 << 16) / 4);
    for (int t = 0; t < 4; ++t)
        SNDVOICEI_tick();
    // The last segment ended: the voice stopped.
    EXPECT_EQ(SNDover(h), 1);
}

TEST_F(SndVoice, VolumeAndPitchCombineTheirInputs) {
    int h = 0;
    ASSERT_EQ(Alloc(1, 10, &h), 0);
    CHANPUB &c = Chan(0);
    c.builtinvol = 127;
    c.programmedVol = 0.5f;
    c.envvol = 127 << 16;
    iSNDcalcvol(0);
    EXPECT_FLOAT_EQ(c.finalvol, 0.5f);
    Snd::gMasterVol = 0.5f;
    iSNDcalcvol(0);
    EXPECT_FLOAT_EQ(c.finalvol, 0.25f);
    Snd::gMasterVol = 1.0f;
    // An octave up gives 8192, and progpitch 2048 halves it back to 4096.
    c.initialdetune = 1200;
    c.detunepitch = 0;
    c.progpitch = 2048;
    iSNDcalcpitch(0);
    EXPECT_EQ(c.finalpitch, 4096);
    c.pitchbend = 127;
    c.bendrange = 1200;
    c.detunepitch = 0;
    iSNDcalcpitch(0);
    // The bend is centred on 64, so 127 gives 63 * 1200 >> 6 = 1181 cents, just short of the full
    // range. The halving is progpitch again.
    EXPECT_EQ(c.finalpitch, iSNDdetunetolinear(1200 + ((127 - 64) * 1200 >> 6)) / 2);
}

TEST_F(SndVoice, RenderModesFollowThePatchAndTheSystemList) {
    const struct {
        uint16_t patch;
        std::vector<int> modes;
    } cases[] = {
        {0x008, {0x28}},       // sound RAM only
        {0x004, {0x24}},       // main processor only
        {0x000, {0x24, 0x28}}, // anything the system offers, in its order
        {0x048, {0x48}},       // a device and a panning the system lacks...
        {0x028, {0x28}},       {0x200, {}},
    };
    SNDSYSSET &s = sndgs.sso.set;
    s.rendermode[0] = 0x24;
    s.rendermode[1] = 0x28;
    s.numrendermodes = 2;
    for (const auto &c : cases) {
        SNDIPATCHHEADER hdr{};
        hdr.rendermode = c.patch;
        int position = 0;
        std::vector<int> got;
        // The position carries the search from call to call, and a mode of 0 ends it.
        while (const int m = SNDI_validrendermode(&position, &hdr))
            got.push_back(m);
        // The modes column is not read for this row: neither system mode has the 0x40 bit, so the
        // list must be empty.
        if (c.patch == 0x048)
            EXPECT_TRUE(got.empty()); // ... gives none
        else
            EXPECT_EQ(got, c.modes) << c.patch;
    }
}

TEST_F(SndVoice, SinesSeriesAndPrimes) {
    // A full turn is 1024 steps and the peak 65535, so 128 is an eighth of a turn: 65535 * 0.7071
    // = 46340.
    const struct {
        int angle, value;
    } sines[] = {{0, 0}, {256, 65535}, {512, 0}, {768, -65535}, {128, 46340}, {384, 46340}, {640, -46340}};
    for (const auto &c : sines)
        EXPECT_EQ(iSNDsin(c.angle), c.value) << c.angle;
    // The series serve the first quarter turn; larger angles come down by turns.
    for (float x : {0.0f, 0.5f, 1.0f, 1.5f, 2.5f, 7.0f}) {
        EXPECT_NEAR(SNDI_sin(x), std::sin(x), 2e-3) << x;
        EXPECT_NEAR(SNDI_cos(x), std::cos(x), 2e-3) << x;
    }
    EXPECT_NEAR(SNDI_rootof1plusx(0.2f), std::sqrt(1.2f), 1e-5);
    const struct { int n, root; } roots[] = {{0, 0}, {1, 1}, {3, 1}, {4, 2}, {99, 9}, {100, 10}};
    for (const auto &c : roots)
        EXPECT_EQ(SNDI_cheapsqrt(c.n), c.root) << c.n;
    // The result is the first odd prime from a * b / 1000 upward: 48000 * 30 / 1000 = 1440 leads
    // to 1447.
    const struct { int a, b, prime; } primes[] = {{1, 1, 3}, {1000, 4, 5}, {1000, 24, 29}, {48000, 30, 1447}};
    for (const auto &c : primes)
        EXPECT_EQ(SNDI_findprime(c.a, c.b), c.prime) << c.a << " " << c.b;
    // The product over 1000 is 64, already a multiple of 16, yet the answer is the next one, 80.
    EXPECT_EQ(SNDI_findmult16(1000, 64), 16 * 5);
    // The random generator is reproducible from its seed.
    SNDI_randomseed(42);
    const uint32_t first = iSNDrandom();
    // A second draw moves the generator on, so the match below can come only from seeding again.
    iSNDrandom();
    SNDI_randomseed(42);
    EXPECT_EQ(iSNDrandom(), first);
    for (int i = 0; i < 1000; ++i) {
        const int r = randrange(100);
        EXPECT_GE(r, -100);
        EXPECT_LT(r, 100);
    }
}

TEST_F(SndVoice, TheLinkedListPushesPopsAndUnlinks) {
    SNDLINKLIST list;
    SNDLINKI_init(&list);
    SNDLINKNODE n[3];
    SNDLINKI_push(&list, &n[1]);
    SNDLINKI_push(&list, &n[0]);
    SNDLINKI_pushtail(&list, &n[2]);
    EXPECT_EQ(list.items, 3);
    // Removing the middle of n[0], n[1], n[2] must join its neighbours and leave both ends alone.
    SNDLINKI_remove(&list, &n[1]);
    EXPECT_EQ(list.phead, &n[0]);
    EXPECT_EQ(list.ptail, &n[2]);
    EXPECT_EQ(n[0].pnext, &n[2]);
    EXPECT_EQ(SNDLINKI_pop(&list), &n[0]);
    EXPECT_EQ(SNDLINKI_pop(&list), &n[2]);
    // Popping an empty list gives null and must not take the count below 0.
    EXPECT_EQ(SNDLINKI_pop(&list), nullptr);
    EXPECT_EQ(list.items, 0);
}

} // namespace
