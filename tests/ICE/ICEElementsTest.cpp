/*
 * Checks the table that describes how each camera value is packed: its channel lists, its
 * quantisers and the bit streams it reads and writes. Desc fetches real table entries, while the
 * bit-order and sign tests build small descriptors by hand so that the expected bytes can be
 * worked out on paper. Encode and Decode are checked on codes alone, SetValue and GetValue on
 * buffers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ICE/runtime/common/ICEElements.hpp"
#include "ICESupport.hpp"

namespace {

// Starts the engine before touching the table, so a test that goes through here needs no set-up of
// its own. The index must name an existing element, because the result is dereferenced at once.
const ICEElementDesc &Desc(int e) {
    icetest::InitEngine();
    return *TheICEElementManager.GetElementDescByIndex(e);
}

TEST(ICEElements, TableHoldsEightySevenElementsInChannelOrderLists) {
    icetest::InitEngine();
    EXPECT_EQ(TheICEElementManager.mNumElements, 87);
    EXPECT_EQ(TheICEElementManager.mNumKeyElements, 53);
    EXPECT_EQ(TheICEElementManager.mNumIntervalElements, 34);
    int keys = 0, intervals = 0;
    // Strictly ascending key indices rule out a duplicate within a channel, and the sums tie the
    // lists back to the table: 53 + 34 = 87.
    for (const ICEChannelDescription &c : ICEChannelDescriptions) {
        for (int i = 1; i < c.NumKeyElements; ++i)
            EXPECT_LT(c.KeyElements[i - 1], c.KeyElements[i]);
        keys += c.NumKeyElements;
        intervals += c.NumIntervalElements;
    }
    EXPECT_EQ(keys, 53);
    EXPECT_EQ(intervals, 34);
    EXPECT_STREQ(ICEChannelDescriptions[eICE_CHANNEL_SHAKE_DATA].sTag, "SHAKE_DATA");
    EXPECT_STREQ(Desc(eICE_KEY_EYE_X).sTag, "EYE_X");
    EXPECT_STREQ(Desc(eICE_INTERVAL_CONTAINS_SUBTAKE).sTag, "CONTAINS_SUBTAKE");
    EXPECT_EQ(Desc(eICE_INTERVAL_SPACE_EYE).nTokens, 4);
}

TEST(ICEElements, DutchLensAndTakeStartQuantisers) {
    // The steps are split around zero, 511 below and 512 above, so 0 falls exactly on code 511 and
    // the top code is 511 + 512 = 1023.
    const ICEElementDesc &dutch = Desc(eICE_KEY_DUTCH);
    EXPECT_EQ(dutch.fQuantSlotsHi, 512.0f);
    EXPECT_EQ(dutch.fQuantSlotsLo, 511.0f);
    EXPECT_EQ(dutch.Encode(0.0f), 511u);
    EXPECT_EQ(dutch.Encode(0.25f), 1023u);
    EXPECT_EQ(dutch.Encode(-0.25f), 0u);
    EXPECT_EQ(dutch.Encode(9.0f), 1023u); // clamped
    EXPECT_EQ(dutch.Decode(511), 0.0f);

    // An uneven split: 15 steps cover 10 to 24 and 496 cover 24 to 500, which puts 24 exactly on
    // code 15 and 500 on code 511.
    const ICEElementDesc &lens = Desc(eICE_KEY_LENS_LENGTH);
    EXPECT_EQ(lens.fQuantSlotsHi, 496.0f);
    EXPECT_EQ(lens.fQuantSlotsLo, 15.0f);
    EXPECT_EQ(lens.Encode(24.0f), 15u);
    EXPECT_EQ(lens.Decode(0), 10.0f);
    EXPECT_EQ(lens.Decode(511), 500.0f);

    // With no steps below the default, code 0 is the floor and -1 clamps to it.
    const ICEElementDesc &start = Desc(eICE_INTERVAL_TAKE_START);
    EXPECT_EQ(start.fQuantSlotsLo, 0.0f);
    EXPECT_EQ(start.fQuantSlotsHi, 65535.0f);
    EXPECT_EQ(start.Decode(65535), 1.0f);
    EXPECT_EQ(start.Encode(-1.0f), 0u);
}

TEST(ICEElements, EveryDefaultMinimumAndMaximumDecodesExactly) {
    for (int e = 0; e < eICE_NUM_ELEMENTS; ++e) {
        const ICEElementDesc &d = Desc(e);
        if (d.nDataType != eICE_FIXED)
            continue;
        SCOPED_TRACE(d.sTag);
        // Shifting in 64 bits keeps a 32-bit element valid: the result is then 0xFFFFFFFF.
        const unsigned int top = static_cast<unsigned int>((1ull << d.nDataBits) - 1);
        EXPECT_EQ(d.Decode(d.Encode(d.vDefaultValue.Float)), d.vDefaultValue.Float);
        EXPECT_EQ(d.Decode(0), d.vMinValue.Float);
        EXPECT_LE(d.Encode(d.vMaxValue.Float), top);
        // When minimum and maximum are equal there is no range for the top code to span, so it is
        // not checked.
        if (d.vMaxValue.Float > d.vMinValue.Float) {
            EXPECT_EQ(d.Decode(top), d.vMaxValue.Float);
        }
    }
}

TEST(ICEElements, EveryDefaultReadsBackFromAStream) {
    for (int e = 0; e < eICE_NUM_ELEMENTS; ++e) {
        const ICEElementDesc &d = Desc(e);
        SCOPED_TRACE(d.sTag);
        // Entry 1 of three is written into 0xA5 filler, so a bit left over from the old contents
        // would show in the value read back.
        std::vector<uint8_t> data(d.GetDataSize(3), 0xA5);
        d.SetValue(data.data(), 1, d.vDefaultValue);
        const ICEValue v = d.GetValue(data.data(), 1);
        // Compares raw bits, so one check serves floats and integers alike.
        EXPECT_EQ(v.UnsignedInt, d.vDefaultValue.UnsignedInt);
    }
}

TEST(ICEElements, BitStreamsAreMostSignificantBitFirst) {
    ICEElementDesc three("T3", "", 0, eICE_KEY, eICE_UINT, 3, 0, 0, 7, 0xFFFF, 0xFFFF, 0, 0, 0, 0, 0, 0, 0,
                         nullptr, 0, false, false);
    uint8_t a[4] = {};
    // 5 is 101 and 2 is 010; packed from the top bit they give 10101000, which is 0xA8.
    three.SetRawInt(a, 0, 5);
    three.SetRawInt(a, 1, 2);
    EXPECT_EQ(a[0], 0xA8);
    ICEElementDesc twelve("T12", "", 0, eICE_KEY, eICE_UINT, 12, 0, 0, 4095, 0xFFFF, 0xFFFF, 0, 0, 0, 0, 0, 0,
                          0, nullptr, 0, false, false);
    // Two twelve-bit entries fill three bytes and share the middle one; 0x77 guards the byte after
    // them.
    uint8_t b[4] = {0, 0, 0, 0x77};
    twelve.SetRawInt(b, 0, 0x123);
    twelve.SetRawInt(b, 1, 0x456);
    EXPECT_EQ(b[0], 0x12);
    EXPECT_EQ(b[1], 0x34);
    EXPECT_EQ(b[2], 0x56);
    EXPECT_EQ(b[3], 0x77); // untouched
    // Rewriting entry 0 touches the shared byte, yet entry 1 must keep its half of it.
    twelve.SetRawInt(b, 0, 0xFFF);
    EXPECT_EQ(twelve.GetRawInt(b, 1), 0x456u);
}

TEST(ICEElements, SignedAndUnsignedFieldsOfFiveBits) {
    ICEElementDesc s("S", "", 0, eICE_KEY, eICE_INT, 5, 0, -16, 15, 0xFFFF, 0xFFFF, 0, 0, 0, 0, 0, 0, 0,
                     nullptr, 0, false, false);
    ICEElementDesc u("U", "", 0, eICE_KEY, eICE_UINT, 5, 0, 0, 31, 0xFFFF, 0xFFFF, 0, 0, 0, 0, 0, 0, 0,
                     nullptr, 0, false, false);
    // The top five bits of 0xF8 are all ones: -1 when sign-extended, 31 when not.
    uint8_t data[4] = {0xF8, 0, 0, 0};
    EXPECT_EQ(s.GetValue(data, 0).SignedInt, -1);
    EXPECT_EQ(u.GetValue(data, 0).UnsignedInt, 31u);
}

TEST(ICEElements, StoredSizesAreWholeWords) {
    EXPECT_EQ(Desc(eICE_KEY_EYE_X).GetDataSize(3), 12u);
    // One bit per entry, rounded up to four-byte words: 32 entries fit one word, the 33rd opens a
    // second.
    EXPECT_EQ(Desc(eICE_INTERVAL_CUBIC_EYE).GetDataSize(33), 8u);
    EXPECT_EQ(Desc(eICE_INTERVAL_CUBIC_EYE).GetDataSize(32), 4u);
    const unsigned int full = TheICEElementManager.AddDataSize(kICEFullTakeBase);
    EXPECT_GT(full, kICEFullTakeBase);
    EXPECT_EQ(full % 4, 0u);
}

TEST(ICEElements, FloatsAreLittleEndianWords) {
    const ICEElementDesc &d = Desc(eICE_KEY_EYE_Y);
    uint8_t data[8] = {};
    // 1.0f is 0x3F800000, so entry 1 occupies bytes 4 to 7 as 00 00 80 3F.
    ICEValue v;
    v.Float = 1.0f;
    d.SetValue(data, 1, v);
    EXPECT_EQ(data[4], 0x00);
    EXPECT_EQ(data[7], 0x3F);
    EXPECT_EQ(d.GetValue(data, 1).Float, 1.0f);
}

} // namespace
