/*
 * Encodes takes built in memory, attaches the bytes to a playing ICETake and checks what it reads
 * back: record layout, interval lookup, hard cuts, interpolation, defaults and edited values. A
 * test describes a Take, hands it to Played, then reads the channels and values. The values are
 * ready as soon as Played is built; SetParameter moves the take to another point.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ICESupport.hpp"

namespace {

using icetake::Take;

// A stored take in arena memory, attached to a working take.
struct Played {
    explicit Played(const Take &t) {
        icetest::InitEngine();
        std::string error;
        EXPECT_TRUE(icetake::EncodeTake(t, bytes, error)) << error;
        data = reinterpret_cast<ICETakeData *>(bytes.data());
        take.SetData(data, 0.0f);
    }
    // Both data and take point into this buffer, so it must not be resized while they are in use,
    // and a copied Played would still point into the original's bytes.
    std::vector<uint8_t> bytes;
    ICETakeData *data = nullptr;
    ICETake take;
};

TEST(ICETake, OneIntervalEverywhereStoresNoIndicesOrBoundaries) {
    Take t;
    for (int c = 0; c < eICE_NUM_CHANNELS; ++c)
        t.Span(c);
    Played p(t);
    EXPECT_EQ(p.take.ElementData[0] - p.bytes.data(), 92);
    // The size is worked out from the record alone and must match what the encoder wrote.
    EXPECT_EQ(ICETakeDataSize(p.data), p.bytes.size());
}

TEST(ICETake, ThreeIntervalsInMainStartDataAtByteHundred) {
    Take t;
    // Three intervals over four keys. The last list gives start keys for the inner intervals only:
    // the first starts at key 0 and the last at the key before the final one, here 2.
    t.SetChannel(eICE_CHANNEL_MAIN, 3, 4, {0.25f, 0.5f}, {1});
    Played p(t);
    EXPECT_EQ(p.take.ElementData[0] - p.bytes.data(), 100);
    EXPECT_EQ(p.take.Channels[0].GetKeyIndex(1), 1);
    EXPECT_EQ(p.take.Channels[0].GetKeyIndex(2), 2);
}

TEST(ICETake, BoundariesBelongToTheLaterInterval) {
    Take t;
    t.SetChannel(eICE_CHANNEL_MAIN, 3, 4, {0.25f, 0.5f}, {1});
    t.Set("EYE_X", {0, 1, 2, 3});
    // Turns off the cubic curve an eye otherwise gets, so 0.375, half-way from 0.25 to 0.5, reads
    // exactly between keys 1 and 2: 1.5.
    t.Set("CUBIC_EYE", {0, 0, 0});
    Played p(t);
    struct Case {
        float t;
        int interval;
        float eye;
    } cases[] = {{0.0f, 0, 0.0f}, {0.25f, 1, 1.0f}, {0.375f, 1, 1.5f}, {0.5f, 2, 2.0f}, {1.0f, 2, 3.0f}};
    for (const Case &c : cases) {
        p.take.SetParameter(c.t, true, false);
        SCOPED_TRACE(c.t);
        EXPECT_EQ(p.take.Channels[0].nCurrentInterval, c.interval);
        EXPECT_NEAR(p.take.Values[eICE_KEY_EYE_X].Float, c.eye, 1e-4f);
    }
}

TEST(ICETake, SharedKeysPlayOnAndJumpsCut) {
    Take t;
    // The intervals run over keys 0-1, 1-2, 3-4 and 4-5. Only the step from key 2 to key 3 is a
    // jump, seen from both of its sides below.
    t.SetChannel(eICE_CHANNEL_MAIN, 4, 6, {0.25f, 0.5f, 0.75f}, {1, 3});
    Played p(t);
    const ICEChannel &c = p.take.Channels[0];
    EXPECT_TRUE(c.IsHardCut(0, 0)); // nothing before the first
    EXPECT_FALSE(c.IsHardCut(0, 1));
    EXPECT_FALSE(c.IsHardCut(1, 0));
    EXPECT_TRUE(c.IsHardCut(1, 1)); // key 1 -> key 3
    EXPECT_TRUE(c.IsHardCut(2, 0));
    EXPECT_FALSE(c.IsHardCut(2, 1));
    EXPECT_TRUE(c.IsHardCut(3, 1));
}

TEST(ICETake, CubicIntervalsFollowTheirNeighboursSlope) {
    Take t;
    t.SetChannel(eICE_CHANNEL_MAIN, 2, 3, {0.5f}, {});
    t.Set("EYE_X", {0, 1, 4});
    Played p(t);
    p.take.SetParameter(0.49f, true, false);
    const float before = p.take.Values[eICE_KEY_EYE_X].Float;
    p.take.SetParameter(0.51f, true, false);
    const float after = p.take.Values[eICE_KEY_EYE_X].Float;
    // Continuous at the shared key, and rising faster than the straight line into it.
    EXPECT_NEAR(before, 1.0f, 0.1f);
    EXPECT_NEAR(after, 1.0f, 0.1f);
    // Half-way through the first interval a straight line would give 0.5; the steeper rise towards
    // 4 bends the curve below it.
    p.take.SetParameter(0.25f, true, false);
    EXPECT_LT(p.take.Values[eICE_KEY_EYE_X].Float, 0.5f);
}

TEST(ICETake, ChannelsWithoutIntervalsReadTheirDefaults) {
    Take t;
    t.Span(eICE_CHANNEL_MAIN);
    Played p(t);
    EXPECT_EQ(p.take.Values[eICE_KEY_TIME_SCALE].SignedInt, 100);
    EXPECT_EQ(p.take.Values[eICE_KEY_GRAD_RADIUS_X].Float, 5.0f);
    EXPECT_EQ(p.take.Values[eICE_KEY_EYE_X].Float, -4.7f);
    // The effect tests use 37 as the aperture that turns depth of field off, so a take without a
    // focus channel leaves it off.
    EXPECT_EQ(p.take.GetValueInt(eICE_KEY_APERTURE, 0), 37);
}

TEST(ICETake, IntegerKeysRoundHalvesUp) {
    Take t;
    t.Span(eICE_CHANNEL_LETTERBOX);
    t.Set("LETTERBOX", {0, 1});
    Played p(t);
    // The blend from 0 to 1 is rounded, not cut: 0.5 gives 1 and 0.49 gives 0.
    p.take.SetParameter(0.5f, true, false);
    EXPECT_EQ(p.take.Values[eICE_KEY_LETTERBOX].SignedInt, 1);
    p.take.SetParameter(0.49f, true, false);
    EXPECT_EQ(p.take.Values[eICE_KEY_LETTERBOX].SignedInt, 0);
}

TEST(ICETake, AZeroWidthLastIntervalHoldsItsFirstKey) {
    Take t;
    // The second interval starts and ends at 1.0, so there is no width to divide by; it must yield
    // key 2, the 7, and not the 9.
    t.SetChannel(eICE_CHANNEL_MAIN, 2, 4, {1.0f}, {});
    t.Set("EYE_X", {0, 1, 7, 9});
    t.Set("CUBIC_EYE", {0, 0});
    Played p(t);
    p.take.SetParameter(1.0f, true, false);
    EXPECT_EQ(p.take.Channels[0].nCurrentInterval, 1);
    EXPECT_EQ(p.take.Values[eICE_KEY_EYE_X].Float, 7.0f);
}

TEST(ICETake, SetValueReencodesTheRecord) {
    Take t;
    t.Span(eICE_CHANNEL_MAIN);
    Played p(t);
    ICEValue v;
    v.Float = 0.125f;
    p.take.SetValue(eICE_KEY_DUTCH, 1, v);
    // The stored form is coarser than a float, hence the tolerance.
    EXPECT_NEAR(p.take.GetValueFloat(eICE_KEY_DUTCH, 1), 0.125f, 0.0005f);
    EXPECT_EQ(p.take.GetValueFloat(eICE_KEY_DUTCH, 7), 0.0f); // past the keys: the default
}

} // namespace
