// Key tracks and their interpolation, and scripts.
#include "FEngTestSupport.hpp"

#include "FEng/FEKeyTrack.hpp"
#include "FEng/FEScript.hpp"

#include <cmath>

namespace {

// These tests drive key tracks from construction to evaluated value. A track holds a base value
// and delta keys ordered by time; evaluation finds the keys around a time, blends their deltas by
// the track's interpolation and play action, and combines the result with the base. Floats,
// integers, colours, vectors and quaternions pass through that path, along with the cases that
// write nothing. Later tests cover key insertion, the difference between copying and referencing
// keys, and scripts, which own tracks and events and follow the same copy or reference choice.
class FEKeyTrackTest : public FEngTest {};

// A float track with the base value and delta keys {time, value}.
void MakeFloatTrack(FEKeyTrack &t, int length, FEPlayActions action, float base,
                    std::initializer_list<std::pair<int, float>> keys, FEInterpMethod interp = IT_Linear) {
    t.ParamType = PT_Float;
    t.ParamSize = 4;
    t.InterpType = interp;
    t.InterpAction = action;
    t.Length = length;
    // Time -1 puts the base ahead of the delta keys, whose times in these tests start at 0.
    t.BaseKey.tTime = -1;
    t.BaseKey.SetVal(base);
    for (const auto &k : keys) {
        auto *n = new FEKeyNode();
        n->tTime = k.first;
        // SetVal stores the number as it stands, so these keys are deltas already. SetKeyValueAt,
        // used in other tests, takes the final value and subtracts the base itself.
        n->SetVal(k.second);
        t.InsertKey(n);
    }
}

float Eval(FEKeyTrack &t, int time) {
    // The odd start value shows up unchanged when an evaluation writes nothing, which the spline
    // checks rely on.
    float out = -12345.0f;
    FEKeyInterp(&t, time, &out);
    return out;
}

TEST_F(FEKeyTrackTest, LinearWithoutDeltasTakesTheFastPath) {
    FEKeyTrack t;
    t.ParamType = PT_Vector3;
    t.ParamSize = 12;
    t.InterpType = IT_Linear;
    t.BaseKey.SetVal(FEVector3{1, 2, 3});
    FEVector3 out{};
    FEKeyInterpFast(&t, 50, &out);
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_EQ(out.z, 3.0f);
    EXPECT_TRUE(t.IsWritten());
    // Written once: a second fast evaluation leaves the destination alone.
    FEVector3 untouched{9, 9, 9};
    // The new destination holds 9s, so a skipped write is visible; with another write x would be
    // 1.
    FEKeyInterpFast(&t, 60, &untouched);
    EXPECT_EQ(untouched.x, 9.0f);
    // Setting a key makes the track live again.
    t.SetKeyValueAt(10, FEVector3{11, 2, 3});
    EXPECT_FALSE(t.IsWritten());
    // The key was given as 11 and is kept as 11 - 1 = 10 against the base; evaluation adds the
    // base back.
    FEKeyInterpFast(&t, 10, &untouched);
    EXPECT_EQ(untouched.x, 11.0f);
    FEKeyInterpFast(&t, 10, &untouched);
    EXPECT_FALSE(t.IsWritten()); // a track with keys is never marked
}

// Loop cases measure the gap between the last and first key across the end: from 60 to 100 and on
// to 20 is 60 units. Time 90 is 30 units in, giving 130 - 20 * 30/60 = 120. Time 10 is 40 + 10 =
// 50 units in, giving about 113.33.
TEST_F(FEKeyTrackTest, PlayOnceLoopAndPingPong) {
    struct Case {
        const char *What;
        FEPlayActions Action;
        int Time;
        float Expected;
    };
    // Base 100; keys +10 at 20, +30 at 60; length 100.
    const Case cases[] = {
        {"once before the first key", AT_Once, 5, 110.0f},
        {"once on a key", AT_Once, 20, 110.0f},
        {"once between keys", AT_Once, 40, 120.0f},
        {"once after the last key", AT_Once, 90, 130.0f},
        {"loop between keys", AT_Loop, 30, 115.0f},
        {"loop on a key", AT_Loop, 60, 130.0f},
        {"loop after the last key, toward the first across the wrap", AT_Loop, 90,
         130.0f - 20.0f * 30.0f / 60.0f},
        {"loop before the first key, from the last across the wrap", AT_Loop, 10,
         130.0f - 20.0f * 50.0f / 60.0f},
        {"ping-pong inside", AT_PingPong, 40, 120.0f},
    };
    for (const Case &c : cases) {
        FEKeyTrack t;
        MakeFloatTrack(t, 100, c.Action, 100.0f, {{20, 10.0f}, {60, 30.0f}});
        EXPECT_FLOAT_EQ(Eval(t, c.Time), c.Expected) << c.What;
    }
    FEKeyTrack p;
    MakeFloatTrack(p, 100, AT_PingPong, 100.0f, {{20, 10.0f}, {60, 30.0f}, {100, 0.0f}});
    // Past the length, ping-pong time runs backwards: 110 reads as 200 - 110 = 90, and 140 as 60.
    EXPECT_EQ(Eval(p, 110), Eval(p, 90));
    EXPECT_EQ(Eval(p, 140), Eval(p, 60));
    // Two keys at the same time: the earlier one's value.
    FEKeyTrack same;
    MakeFloatTrack(same, 100, AT_Once, 0.0f, {{0, 1.0f}, {50, 2.0f}, {50, 3.0f}});
    EXPECT_EQ(Eval(same, 50), 2.0f);
    // Past both keys the last one in the list holds, so a key inserted at an occupied time must go
    // behind the one already there.
    EXPECT_EQ(Eval(same, 75), 3.0f);
    // Any other play action writes the base.
    FEKeyTrack other;
    MakeFloatTrack(other, 100, static_cast<FEPlayActions>(3), 7.0f, {{50, 2.0f}});
    // The delta of 2 at this very time is ignored; adding it would give 9.
    EXPECT_EQ(Eval(other, 50), 7.0f);
}

TEST_F(FEKeyTrackTest, StepAndSplineTracks) {
    FEKeyTrack step;
    MakeFloatTrack(step, 100, AT_Once, 0.0f, {{10, 1.0f}, {30, 2.0f}}, IT_None);
    EXPECT_EQ(Eval(step, 5), 1.0f); // the first key's own value
    EXPECT_EQ(Eval(step, 20), 1.0f);
    EXPECT_EQ(Eval(step, 30), 2.0f);
    // Time -1 is the base key's own time, so the base comes back without the first key's delta. At
    // time 5 the same track already gives 1.
    EXPECT_EQ(Eval(step, -1), 0.0f);
    FEKeyTrack spline;
    MakeFloatTrack(spline, 100, AT_Once, 0.0f, {{10, 1.0f}}, IT_Spline);
    // Spline tracks are not evaluated, so the destination keeps Eval's start value.
    EXPECT_EQ(Eval(spline, 5), -12345.0f);
    spline.InterpType = IT_MoveToSpline;
    EXPECT_EQ(Eval(spline, 5), -12345.0f);
}

TEST_F(FEKeyTrackTest, IntegersRoundHalfUpOfTheDelta) {
    struct Case {
        int From, To;
        int Expected;
    };
    // The expected numbers follow from adding 0.5 to the scaled delta and then cutting toward
    // zero. From 0 to -3 gives -1.5 + 0.5 = -1. From 2 to 0 gives -1 + 0.5 = -0.5, cut to 0, so
    // the result stays at 2 instead of reaching 1.
    for (const Case &c : {Case{0, 3, 2}, Case{0, -3, -1}, Case{0, 4, 2}, Case{2, 0, 2}}) {
        int out = 0;
        FELerpInteger(c.From, c.To, 0.5f, 1000, out);
        EXPECT_EQ(out, 1000 + c.Expected) << c.From << " to " << c.To;
    }
    FEColor colour;
    // Channels round separately by the integer rule, and the constructor takes them in the order
    // b, g, r, a. Blue is 10 + 2, green 10 - 1, red 127.5 rounded up to 128, and alpha 0.5 rounded
    // up to 1.
    FELerpColor(FEColor(0, 0, 0, 0), FEColor(3, -3, 255, 1), 0.5f, FEColor(10, 10, 10, 10), colour);
    EXPECT_EQ(colour.b, 12);
    EXPECT_EQ(colour.g, 9);
    EXPECT_EQ(colour.r, 10 + 128);
    EXPECT_EQ(colour.a, 11);
    // Through a track: base 5, keys 0 at 0 and 3 at 10, halfway.
    FEKeyTrack t;
    t.ParamType = PT_Int;
    t.ParamSize = 4;
    t.InterpType = IT_Linear;
    t.Length = 10;
    t.BaseKey.SetVal(5);
    t.SetKeyValueAt(0, 5);
    t.SetKeyValueAt(10, 8);
    int out = 0;
    FEKeyInterp(&t, 5, &out);
    // The stored deltas are 0 and 3; halfway is 1.5, rounded to 2, plus the base 5.
    EXPECT_EQ(out, 7);
}

TEST_F(FEKeyTrackTest, QuaternionKeysTakeTheShortArcWithUnitLength) {
    // Two rotations whose dot product is -0.9995.
    float angle = std::acos(0.9995f);
    FEQuaternion a{0, 0, 0, 1};
    // Negating a quaternion leaves its rotation unchanged, so b is a small turn written with the
    // opposite sign. Blending without flipping it would nearly cancel w: (1 - 0.9995) / 2.
    FEQuaternion b{0, 0, -std::sin(angle), -std::cos(angle)};
    ASSERT_NEAR(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w, -0.9995f, 1e-6f);
    FEQuaternion out;
    FELerpQuaternion(a, b, 0.5f, FEQuaternion{0, 0, 0, 1}, out);
    float len = std::sqrt(out.x * out.x + out.y * out.y + out.z * out.z + out.w * out.w);
    EXPECT_NEAR(len, 1.0f, 1e-6f);
    // Halfway along the short arc: w stays positive, z halfway to the negated end.
    EXPECT_GT(out.w, 0.99f);
    EXPECT_NEAR(out.z, std::sin(angle) / 2.0f, 1e-3f);
    // A wide arc goes through slerp and stays unit length too.
    FEQuaternion c{0, std::sin(0.6f), 0, std::cos(0.6f)};
    FELerpQuaternion(a, c, 0.5f, FEQuaternion{0, 0, 0, 1}, out);
    // The components hold sine and cosine of one angle, so the midpoint between 0 and 0.6 is 0.3.
    EXPECT_NEAR(out.y, std::sin(0.3f), 2e-3f);
    EXPECT_NEAR(out.w, std::cos(0.3f), 2e-3f);
}

TEST_F(FEKeyTrackTest, QuaternionKeysAreRelativeToTheBase) {
    FEKeyTrack t;
    t.ParamType = PT_Quaternion;
    t.ParamSize = 16;
    t.InterpType = IT_Linear;
    t.Length = 10;
    // Base and value both turn about z, so the stored key is the turn between them, and combining
    // it with the base must give the value back. Turns about one axis commute, so this test does
    // not pin down the multiplication order.
    FEQuaternion base{0, 0, std::sin(0.25f), std::cos(0.25f)};
    FEQuaternion value{0, 0, std::sin(0.5f), std::cos(0.5f)};
    t.BaseKey.SetVal(base);
    EXPECT_TRUE(t.SetKeyValueAt(10, value));
    EXPECT_FALSE(t.SetKeyValueAt(10, value)); // the key exists
    FEQuaternion out;
    FEKeyInterp(&t, 10, &out);
    EXPECT_NEAR(out.z, value.z, 1e-6f);
    EXPECT_NEAR(out.w, value.w, 1e-6f);
}

TEST_F(FEKeyTrackTest, KeysInTimeOrderAndGeneratedKeys) {
    FEKeyTrack t;
    t.ParamType = PT_Vector2;
    t.ParamSize = 8;
    t.InterpType = IT_Linear;
    t.Length = 100;
    t.BaseKey.SetVal(FEVector2{10, 20});
    // Inserted out of order on purpose: the key at 0 has to end up ahead of this one.
    t.SetKeyValueAt(50, FEVector2{30, 20});
    t.SetKeyValueAt(0, FEVector2{10, 20});
    EXPECT_EQ(t.GetFirstDeltaKey()->tTime, 0);
    EXPECT_EQ(t.GetFirstDeltaKey()->GetNext()->tTime, 50);
    // Before the first delta key the lookup falls back to the base key; beyond the last it stays
    // on the last.
    EXPECT_EQ(t.GetKeyAt(-5), &t.BaseKey);
    EXPECT_EQ(t.GetKeyAt(500)->tTime, 50);
    // The generated key takes the interpolated value, x = 20 halfway between 10 and 30, so adding
    // it leaves the curve's shape alone.
    EXPECT_TRUE(t.GenerateNewKeyAt(25));
    EXPECT_FALSE(t.GenerateNewKeyAt(25));
    FEVector2 key = t.GetDeltaKeyAt(25)->GetVal<FEVector2>();
    EXPECT_EQ(key.x, 10.0f); // stored relative: 20 - 10
    EXPECT_EQ(t.DeltaKeys.GetNumElements(), 3u);
    FEKeyTrack f;
    MakeFloatTrack(f, 10, AT_Once, 0.0f, {});
    EXPECT_FALSE(f.GenerateNewKeyAt(5)); // float tracks are left alone
    // A copy duplicates the keys; a reference shares them until it changes one.
    FEKeyTrack copy = t;
    EXPECT_NE(copy.GetFirstDeltaKey(), t.GetFirstDeltaKey());
    FEKeyTrack ref;
    ref.ReferenceFrom(t);
    EXPECT_EQ(ref.GetFirstDeltaKey(), t.GetFirstDeltaKey());
    // Changing the reference first gives it keys of its own: the three shared ones plus this one
    // make four, while t keeps three.
    ref.SetKeyValueAt(75, FEVector2{0, 0});
    EXPECT_NE(ref.GetFirstDeltaKey(), t.GetFirstDeltaKey());
    EXPECT_EQ(ref.DeltaKeys.GetNumElements(), 4u);
    EXPECT_EQ(t.DeltaKeys.GetNumElements(), 3u);
}

TEST_F(FEKeyTrackTest, ScriptsNameTracksAndCopy) {
    FEScript *s = new FEScript();
    s->SetName(nullptr);
    EXPECT_EQ(s->ID, 0xFFFFFFFFu);
    s->SetName("Highlight");
    EXPECT_EQ(s->ID, FEHashUpper("HIGHLIGHT"));
    s->Length = 40;
    s->SetTrackCount(2);
    // Tracks are looked up by their offset, not by their index in pTracks.
    s->pTracks[0].LongOffset = FETrackOffsets[FETrack_Color];
    s->pTracks[1].LongOffset = FETrackOffsets[FETrack_Size];
    s->pTracks[1].ParamType = PT_Vector3;
    s->pTracks[1].SetKeyValueAt(20, FEVector3{1, 2, 3});
    EXPECT_EQ(s->FindTrack(FETrack_Size), &s->pTracks[1]);
    EXPECT_EQ(s->FindTrack(FETrack_Position), nullptr);
    s->Events.SetCount(2);
    s->Events.pEvent[0] = Event(1, 2, 3);
    s->Events.pEvent[1] = Event(4, 5, 6);
    // Growing keeps the existing events and zeroes the added ones.
    s->Events.SetCount(4);
    EXPECT_EQ(s->Events.pEvent[1].EventID, 4u);
    EXPECT_EQ(s->Events.pEvent[1].tTime, 6u);
    EXPECT_EQ(s->Events.pEvent[3].EventID, 0u);
    EXPECT_EQ(s->Events.pEvent[3].Target, 0u);
    s->pChainTo = s;
    // With true, the new script refers to the keys of s, yet the chain link is not carried over.
    FEScript *ref = new FEScript(*s, true);
    EXPECT_EQ(ref->pChainTo, nullptr);
    EXPECT_STREQ(ref->pName, "Highlight");
    EXPECT_EQ(ref->Events.Count, 4);
    EXPECT_EQ(ref->pTracks[1].GetFirstDeltaKey(), s->pTracks[1].GetFirstDeltaKey());
    FEScript *deep = new FEScript();
    *deep = *s;
    EXPECT_EQ(deep->ID, s->ID);
    EXPECT_NE(deep->pTracks[1].GetFirstDeltaKey(), s->pTracks[1].GetFirstDeltaKey());
    // ref still shares keys with s, so s is deleted last.
    delete ref;
    delete deep;
    delete s;
}

} // namespace
