// Binned delta channels: floats (F1, F3), quaternions with w rebuilt, fast
// quaternions keeping two keys, and single-axis rotations; and the same
// rotation keys in every quaternion kind staying within their steps.
#include "tests/Animation/AnimTestSupport.hpp"

#include "QivGL4Anim/FnDeltaF.hpp"
#include "QivGL4Anim/FnDeltaQ.hpp"
#include "QivGL4Anim/FnDeltaQFast.hpp"
#include "QivGL4Anim/QuatMath.hpp"
#include "tools/lib/AnimChannelWriter.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstring>

using namespace AnimTest;
using namespace QivGL4Anim;

namespace {

// The channels written here and the six-bone skeleton loaded for them are given this one check
// sum, so that the records and the skeleton go together.
constexpr uint16_t kCheck = 0x6262;

// Holds one skeleton of six bones. A pose gives a bone 12 floats, 72 in all: bone b's quaternion
// is at 12 * b + 4 to 12 * b + 7, so bone 1's is floats 16 to 19.
class BinnedDeltaTest : public ::testing::Test {
protected:
    void SetUp() override {
        Start();
        mSkeleton = std::make_unique<LoadedSkeleton>(kCheck, 6);
    }
    // The switch is static, shared by the evaluators, and two tests end with it off. Turning it on
    // again here keeps that from reaching the next test, even when an assertion leaves a test
    // early.
    void TearDown() override { FnAnim::SetReverseDeltaSumEnabled(true); }
    std::unique_ptr<LoadedSkeleton> mSkeleton;
};

// Value i of sample f is sin(0.4 * f + i), so a test can call this again with the same arguments
// to get the values it should find. Sample 5 of entry 1, for example, is sin(3.0), about 0.141.
AnimChannel::Channel Floats(uint16_t type, int samples, std::vector<uint16_t> places,
                            std::vector<uint16_t> times = {}) {
    AnimChannel::Channel c;
    c.name = "f";
    c.type = type;
    c.checkSum = kCheck;
    // A power of two: four samples to a bin. Ten samples make bins 0 to 3, 4 to 7 and a partial
    // one of 8 and 9.
    c.binPower = 2;
    c.places = places;
    // The key at time 0 is not listed: three samples go with the two times 4 and 8. Left empty,
    // the samples lie one to a frame.
    c.keyTimes = times;
    // An F3 entry names only the float of its x, so each place needs three values; place 32 covers
    // floats 32, 33 and 34.
    const int width = type == AnimChannel::DeltaF3 ? 3 : 1;
    for (int f = 0; f < samples; ++f) {
        std::vector<float> v;
        for (size_t i = 0; i < places.size() * width; ++i)
            v.push_back(std::sin(0.4f * f + static_cast<float>(i)));
        c.values.push_back(v);
    }
    return c;
}

// Unit quaternions turning about X for each bone at its own rate.
AnimChannel::Frames Turning(int keys, int bones, float step) {
    AnimChannel::Frames out;
    for (int k = 0; k < keys; ++k) {
        std::vector<float> v;
        for (int b = 0; b < bones; ++b) {
            // h is half the angle, as a quaternion needs. Key 4 of the second bone at step 0.25
            // gives 0.5 * 0.25 * 4 * 2 = 1, a turn of 2 radians. The axis (0.6, 0.8, 0) has length
            // one, which keeps the quaternion a unit one.
            const float h = 0.5f * step * static_cast<float>(k) * static_cast<float>(b + 1);
            v.insert(v.end(), {std::sin(h) * 0.6f, std::sin(h) * 0.8f, 0.0f, std::cos(h)});
        }
        out.push_back(v);
    }
    return out;
}

// Bones are listed by skeleton index, while the turning rate follows the position in the list.
// Callers that want single-axis records replace the quaternion values by one angle per bone and
// clear the constants.
AnimChannel::Channel Rotations(uint16_t type, int keys, std::vector<uint8_t> bones) {
    AnimChannel::Channel c;
    c.name = "q";
    c.type = type;
    c.checkSum = kCheck;
    c.binPower = 2;
    c.bones = bones;
    c.values = Turning(keys, static_cast<int>(bones.size()), 0.25f);
    // The last of the six bones holds one fixed unit rotation, which lands in floats 64 to 67 of
    // the pose.
    c.constBones = {5};
    c.constValues = {{0.0f, 0.0f, 0.6f, 0.8f}};
    return c;
}

// Looks into the evaluator's cache as well as at its poses: which keys it holds, which buffers
// they are in, and whether a key reached by moving about equals the key a new evaluator decodes.
TEST_F(BinnedDeltaTest, FloatChannelsKeepTheDecodedNextSampleAndGoBackInsideABin) {
    TestBank bank([](ElfObject::Writer &w) {
        AnimChannel::Channel f1 = Floats(AnimChannel::DeltaF1, 10, {8, 9});
        // With ten samples the last bin holds only two, so finding this constant depends on the
        // size of a partial bin being worked out rightly.
        f1.constPlaces = {20};
        f1.constValues = {{4.5f}};
        AnimChannel::Channel f3 = Floats(AnimChannel::DeltaF3, 10, {32});
        return std::vector<std::pair<std::string, uint32_t>>{
            {"f1", AnimChannel::Write(w, f1)},
            {"f3", AnimChannel::Write(w, f3)},
            {"keyed", AnimChannel::Write(w, Floats(AnimChannel::DeltaF1, 3, {10}, {4, 8}))}};
    });
    Fn fn(MemoryPoolManager::NewFnAnim(bank.Anim("f1")));
    ASSERT_NE(fn, nullptr);
    FnDeltaF1 *f1 = static_cast<FnDeltaF1 *>(fn.get());
    std::vector<float> pose(72, 0.0f);
    // Time 5.5 lies between samples 5 and 6, so both are decoded and 6 waits in the next buffer.
    ASSERT_TRUE(fn->EvalSQT(5.5f, pose.data(), nullptr));
    EXPECT_EQ(f1->mNextKey, 6);
    // The address is kept, not the contents: an exchange of buffers shows as the same pointer
    // turning up on the other side, which a copy of equal values would not.
    float *next = f1->mNextValues;
    ASSERT_TRUE(fn->EvalSQT(6.2f, pose.data(), nullptr));
    // Sample 6 was the cached next one: the buffers were exchanged.
    EXPECT_EQ(f1->mPrevKey, 6);
    EXPECT_EQ(f1->mPrevValues, next);
    EXPECT_EQ(pose[20], 4.5f); // the constant after the partial bin
    // Every sample within a step of its key, whichever way it is reached.
    const AnimChannel::Channel keys = Floats(AnimChannel::DeltaF1, 10, {8, 9});
    for (bool reverse : {true, false}) {
        FnAnim::SetReverseDeltaSumEnabled(reverse);
        // The order mixes the ways to reach a sample: back inside a bin (7, 5, 4), back over a
        // bin's edge (4 to 3), far on (3 to 9), far back (9 to 1) and a short way on (0 to 2).
        for (int f : {7, 5, 4, 3, 9, 1, 0, 2}) {
            std::vector<float> a(72, 0.0f), b(72, 0.0f);
            fn->EvalSQT(static_cast<float>(f), a.data(), nullptr);
            // A new evaluator has no cached key, so its answer does not depend on the samples
            // visited before.
            Fn fresh(MemoryPoolManager::NewFnAnim(bank.Anim("f1")));
            fresh->EvalSQT(static_cast<float>(f), b.data(), nullptr);
            // Going back by reverse sums reaches a key through other additions than going forward
            // does, so the last bits may differ. With them off the two answers must be equal to
            // the bit.
            if (reverse) {
                EXPECT_NEAR(a[8], b[8], 1e-5f) << f;
            } else {
                EXPECT_EQ(a[8], b[8]) << f;
            }
            EXPECT_NEAR(b[8], keys.values[static_cast<size_t>(f)][0], 0.01f) << f;
            EXPECT_NEAR(b[9], keys.values[static_cast<size_t>(f)][1], 0.01f) << f;
        }
    }
    // F3: x, y, z written, the fourth float left.
    Fn f3(MemoryPoolManager::NewFnAnim(bank.Anim("f3")));
    // The samples are sines, within -1 and 1, so -7 can only be a float that was not written.
    std::vector<float> three(72, -7.0f);
    ASSERT_TRUE(f3->EvalSQT(2.5f, three.data(), nullptr));
    EXPECT_NE(three[32], -7.0f);
    EXPECT_NE(three[34], -7.0f);
    EXPECT_EQ(three[35], -7.0f);
    // Keyed: between 0 and the first time, s = t / 4.
    Fn keyed(MemoryPoolManager::NewFnAnim(bank.Anim("keyed")));
    std::vector<float> k0(72), k1(72), between(72);
    keyed->EvalSQT(0.0f, k0.data(), nullptr);
    keyed->EvalSQT(4.0f, k1.data(), nullptr);
    // Time 1 lies a quarter of the way from the key at 0 to the key at 4. The call comes after the
    // one for time 4, so it also has to go back.
    keyed->EvalSQT(1.0f, between.data(), nullptr);
    EXPECT_FLOAT_EQ(between[10], k0[10] + (k1[10] - k0[10]) * 0.25f);
    // The length is one more than the last key time: 8 + 1 = 9, not the number of samples.
    float length = 0;
    EXPECT_TRUE(keyed->GetLength(length));
    EXPECT_EQ(length, 9.0f);
}

// Takes the poses at two neighbouring keys from the evaluator itself and blends them by hand, so
// the check on the blend does not depend on how finely the keys are stored.
TEST_F(BinnedDeltaTest, DeltaQuaternionsRebuildWAndBlendTowardTheNextSampleNormalised) {
    TestBank bank([](ElfObject::Writer &w) {
        return std::vector<std::pair<std::string, uint32_t>>{
            {"q", AnimChannel::Write(w, Rotations(AnimChannel::DeltaQ, 9, {1, 2}))},
            {"one", AnimChannel::Write(w, Rotations(AnimChannel::DeltaQ, 1, {1}))}};
    });
    Fn fn(MemoryPoolManager::NewFnAnim(bank.Anim("q")));
    ASSERT_NE(fn, nullptr);
    std::vector<float> a(72), b(72), half(72);
    fn->EvalSQT(5.0f, a.data(), nullptr);
    fn->EvalSQT(6.0f, b.data(), nullptr);
    // Asked for after 6.0, so the evaluator has to go back to key 5 before it can blend.
    fn->EvalSQT(5.5f, half.data(), nullptr);
    // Bone 1's quaternion, floats 16 to 19: a straight blend of the four components, which is
    // shorter than one until it is normalised.
    float q[4];
    for (int c = 0; c < 4; ++c)
        q[c] = a[16 + c] + (b[16 + c] - a[16 + c]) * 0.5f;
    QuatNormalise(q);
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(half[16 + c], q[c], 1e-6f);
    // Bone 5 begins at float 60 and its rotation at 64, so 60 + 6 and 60 + 7 are z and w of the
    // constant (0, 0, 0.6, 0.8).
    EXPECT_NEAR(a[60 + 6], 0.6f, 1e-4f); // the constant bone
    EXPECT_NEAR(a[60 + 7], 0.8f, 1e-4f);
    // A masked evaluation leaves the next one to start afresh.
    BoneMask mask{};
    // Only bone 2 is let through, so bone 1, which the channel also animates, must keep its -1.
    mask.SetBone(2);
    std::vector<float> masked(72, -1.0f), after(72), fresh(72);
    fn->EvalSQT(7.0f, masked.data(), &mask);
    EXPECT_EQ(masked[16], -1.0f);
    // A previous key of -1 means that nothing is cached. Had key 7 been kept, the unmasked call at
    // the same time could take bone 1 from buffers the masked call had not filled.
    EXPECT_EQ(static_cast<FnDeltaQ *>(fn.get())->mPrevKey, -1);
    fn->EvalSQT(7.0f, after.data(), nullptr);
    Fn other(MemoryPoolManager::NewFnAnim(bank.Anim("q")));
    other->EvalSQT(7.0f, fresh.data(), nullptr);
    EXPECT_EQ(after, fresh);
    // A single key has no next one to blend toward and still counts as one frame long.
    Fn one(MemoryPoolManager::NewFnAnim(bank.Anim("one")));
    float length = 0;
    EXPECT_TRUE(one->GetLength(length));
    EXPECT_EQ(length, 1.0f);
}

// Follows the two key buffers through steps of one key, then through a mask changed in place, then
// through a step back.
TEST_F(BinnedDeltaTest, FastQuaternionsSwapTheirTwoKeysAndDecodeTheNextBinFromItsPhysicalKey) {
    TestBank bank([](ElfObject::Writer &w) {
        return std::vector<std::pair<std::string, uint32_t>>{
            {"fast", AnimChannel::Write(w, Rotations(AnimChannel::DeltaQFast, 9, {0, 1, 3}))}};
    });
    Fn fn(MemoryPoolManager::NewFnAnim(bank.Anim("fast")));
    ASSERT_NE(fn, nullptr);
    FnDeltaQFast *fast = static_cast<FnDeltaQFast *>(fn.get());
    std::vector<float> pose(72);
    // Fills the cache with keys 0 and 1, so that the first turn of the loop is already a step of
    // one key.
    fn->EvalSQT(0.5f, pose.data(), nullptr);
    for (float t : {1.5f, 2.5f, 3.5f, 4.5f}) {
        // Read before the evaluation, because the evaluation exchanges the two pointers.
        float *ceiling = fast->mNextQs;
        fn->EvalSQT(t, pose.data(), nullptr);
        const int k = static_cast<int>(t);
        EXPECT_EQ(fast->mPrevKey, k);
        EXPECT_EQ(fast->mNextKey, k + 1);
        EXPECT_EQ(fast->mPrevQs, ceiling) << t; // the old ceiling is the new floor
        // The new ceiling: one delta step, or bin 1's physical key at 3.5.
        Fn fresh(MemoryPoolManager::NewFnAnim(bank.Anim("fast")));
        std::vector<float> again(72);
        fresh->EvalSQT(t, again.data(), nullptr);
        // The evaluator that came step by step and the new one must agree to the bit. Bones 2 and
        // 4 are not in the channel and stay zero in both poses, so whole poses can be compared.
        EXPECT_EQ(pose, again) << t;
    }
    // The same mask object with other bits keeps the cache.
    BoneMask mask{};
    mask.SetBone(1);
    fn->EvalSQT(5.5f, pose.data(), &mask);
    EXPECT_EQ(fast->mBoneMask, &mask);
    // The evaluator remembers which mask object it was given, by address. A bone added to that
    // object does not count as another mask, unlike the two separate masks in the single-axis
    // test.
    mask.SetBone(0);
    fn->EvalSQT(6.5f, pose.data(), &mask);
    EXPECT_EQ(fast->mPrevKey, 6);
    EXPECT_EQ(fast->mBoneMask, &mask);
    // Back one key with reverse sums on and off: the key as decoded afresh.
    for (bool reverse : {true, false}) {
        FnAnim::SetReverseDeltaSumEnabled(reverse);
        Fn back(MemoryPoolManager::NewFnAnim(bank.Anim("fast")));
        std::vector<float> a(72), b(72);
        back->EvalSQT(7.0f, a.data(), nullptr);
        // Keys 7 and 6 share the bin 4 to 7, so this is a step back inside a bin. It overwrites
        // the pose of key 7, and only key 6 is compared.
        back->EvalSQT(6.0f, a.data(), nullptr);
        Fn fresh(MemoryPoolManager::NewFnAnim(bank.Anim("fast")));
        fresh->EvalSQT(6.0f, b.data(), nullptr);
        for (int i = 0; i < 72; ++i)
            EXPECT_NEAR(a[static_cast<size_t>(i)], b[static_cast<size_t>(i)], 1e-6f) << reverse << " " << i;
    }
}

// Compares the evaluator with the product of three turns made by hand, and checks that going back
// or changing the mask gives the same pose as a new evaluator.
TEST_F(BinnedDeltaTest, SingleAxisRotationsTurnBetweenTheirConstantAngles) {
    // Seven keys for bone 1, turning 0.15 radians further at each key, between two constant
    // angles. Only the axis differs from one record to the next.
    auto channel = [](int axis) {
        AnimChannel::Channel c;
        c.name = "s";
        c.type = AnimChannel::DeltaSingleQ;
        c.checkSum = kCheck;
        c.binPower = 2;
        c.bones = {1};
        c.axes = {axis};
        c.const0 = {0.3f};
        c.const1 = {-0.2f};
        for (int k = 0; k < 7; ++k)
            c.values.push_back({0.15f * static_cast<float>(k)});
        return c;
    };
    TestBank bank([&](ElfObject::Writer &w) {
        AnimChannel::Channel one = channel(1);
        one.values.resize(1);
        return std::vector<std::pair<std::string, uint32_t>>{{"x", AnimChannel::Write(w, channel(0))},
                                                             {"y", AnimChannel::Write(w, channel(1))},
                                                             {"z", AnimChannel::Write(w, channel(2))},
                                                             {"z7", AnimChannel::Write(w, channel(7))},
                                                             {"one", AnimChannel::Write(w, one)}};
    });
    // An axis index of 7 is the Z axis as 2 is.
    Fn z(MemoryPoolManager::NewFnAnim(bank.Anim("z"))), z7(MemoryPoolManager::NewFnAnim(bank.Anim("z7")));
    for (float t : {0.0f, 2.5f, 5.0f}) {
        std::vector<float> a(72), b(72), e(72);
        z->EvalSQT(t, a.data(), nullptr);
        z7->EvalSQT(t, b.data(), nullptr);
        EXPECT_EQ(a, b) << t;
        // Eval takes an earlier time first and the time to evaluate second, so the pose is the one
        // EvalSQT gives for t.
        z->Eval(0.0f, t, e.data());
        EXPECT_EQ(a, e) << t;
    }
    // About Y: pre x key x post, the key's angle between the constant X and Z turns.
    Fn y(MemoryPoolManager::NewFnAnim(bank.Anim("y")));
    std::vector<float> pose(72);
    y->EvalSQT(4.0f, pose.data(), nullptr);
    // Key 4 is 4 * 0.15 = 0.6 radians, so its half angle is 0.3 and the turn about Y is (0, sin
    // 0.3, 0, cos 0.3).
    float pre[4], key[4] = {0, std::sin(0.3f), 0, std::cos(0.3f)}, post[4], want[4];
    // For the Y axis the first constant, 0.3, is the turn about X and the second, -0.2, the turn
    // about Z. The order of the product matters, as turns about different axes do not commute.
    EulerQuat(0.3f, 0, 0, pre);
    EulerQuat(0, 0, -0.2f, post);
    QuatMultXxYxZ(pre, key, post, want);
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(pose[16 + c], want[c], 0.01f) << c;
    // Back by a key: decoded afresh from the bin's first key.
    std::vector<float> back(72), fresh(72);
    // Key 3 is the last of the first bin and key 4 the first of the second, so the step back
    // crosses into another bin.
    y->EvalSQT(3.0f, back.data(), nullptr);
    Fn other(MemoryPoolManager::NewFnAnim(bank.Anim("y")));
    other->EvalSQT(3.0f, fresh.data(), nullptr);
    EXPECT_EQ(back, fresh);
    // Another mask restarts the cache: one leaving the bone out moves the
    // key on without it, and the next mask's evaluation starts afresh.
    BoneMask a{}, b{};
    // The channel animates bone 1 only, so mask a shuts out all of it while b lets it through.
    a.SetBone(0);
    b.SetBone(1);
    std::vector<float> first(72), second(72), direct(72);
    y->EvalSQT(5.0f, first.data(), &a);
    // Key 6 follows key 5, so a cache kept from the call with mask a would add one delta to a bone
    // 1 that was not brought to key 5. Equality with a direct evaluation shows it was not used.
    y->EvalSQT(6.0f, second.data(), &b);
    Fn check(MemoryPoolManager::NewFnAnim(bank.Anim("y")));
    check->EvalSQT(6.0f, direct.data(), &b);
    EXPECT_EQ(second, direct);
    Fn one(MemoryPoolManager::NewFnAnim(bank.Anim("one")));
    float length = 0;
    EXPECT_TRUE(one->GetLength(length));
    EXPECT_EQ(length, 1.0f);
}

// Sets the stored 16-bit constants by hand, so that the decoding of exact words is checked and not
// the writer's rounding.
TEST_F(BinnedDeltaTest, AStoredConstantOf32768IsAHairPastZero) {
    TestBank bank([](ElfObject::Writer &w) {
        AnimChannel::Channel c;
        c.name = "s";
        c.type = AnimChannel::DeltaSingleQ;
        c.checkSum = kCheck;
        c.bones = {1};
        c.axes = {1};
        c.const0 = {0.0f};
        c.const1 = {0.0f};
        c.values = {{0.0f}, {0.0f}};
        const uint32_t at = AnimChannel::Write(w, c);
        // Write answers where the record begins; the word 16 bytes in is the constant turned
        // before the key, and the one at 18 the constant turned after it.
        w.Set16(at + 16, 32768);
        w.Set16(at + 18, 0);
        return std::vector<std::pair<std::string, uint32_t>>{{"s", at}};
    });
    Fn fn(MemoryPoolManager::NewFnAnim(bank.Anim("s")));
    std::vector<float> pose(72);
    ASSERT_TRUE(fn->EvalSQT(0.0f, pose.data(), nullptr));
    const FnDeltaSingleQ *s = static_cast<const FnDeltaSingleQ *>(fn.get());
    // The words 0 to 65535 span -pi to pi, so zero would fall at 32767.5, between two words. 32768
    // is half a step above it: pi / 65535, about 0.000048 radians.
    const float angle = 32768.0f * (2.0f * 3.14159265f / 65535.0f) - 3.14159265f;
    EXPECT_NEAR(angle, 3.14159265f / 65535.0f, 1e-7f);
    // The bone turns about Y, so the constant before it is a turn about X, with its sine in x, and
    // the one after it a turn about Z, with its sine in z.
    EXPECT_NEAR(s->mPreMultQs[0], std::sin(angle / 2.0f), 1e-9f);
    EXPECT_NEAR(s->mPostMultQs[2], std::sin(-3.14159265f / 2.0f), 1e-6f); // 0 is -pi
}

TEST_F(BinnedDeltaTest, TheSameKeysInEveryQuaternionKindStayWithinTheirStepsOfThemAndOfOneAnother) {
    // The second bone's half angle grows by 0.3 a key, so from key 6 on (1.8 radians) its w is
    // negative, and a rebuilt w must come back with the right sign.
    const AnimChannel::Frames keys = Turning(9, 2, 0.3f);
    // Pairs a quaternion kind with the largest difference from the source keys allowed in one
    // component.
    struct Kind {
        uint16_t type;
        float step;
    };
    const Kind kinds[] = {{AnimChannel::DeltaQ, 0.01f},
                          {AnimChannel::DeltaQFast, 0.02f},
                          {AnimChannel::KeyQuat, 1e-4f},
                          {AnimChannel::StatelessQ, 0.005f}};
    std::vector<uint16_t> times;
    // Nine keys need eight times, 1 to 8, as the key at 0 is left out of the list.
    for (int k = 1; k < 9; ++k)
        times.push_back(static_cast<uint16_t>(k));
    TestBank bank([&](ElfObject::Writer &w) {
        std::vector<std::pair<std::string, uint32_t>> out;
        for (const Kind &k : kinds) {
            AnimChannel::Channel c;
            c.name = "k";
            c.type = k.type;
            c.checkSum = kCheck;
            c.bits = 16;
            c.values = keys;
            if (k.type == AnimChannel::KeyQuat) {
                // This kind names floats instead of bones: 16 and 28 are where the quaternions of
                // bones 1 and 2 begin.
                c.places = {16, 28};
                c.keyTimes = times;
            } else {
                c.bones = {1, 2};
            }
            // The name comes from the number of records so far, so "a" to "d" follow the order of
            // the table and can be found again by index.
            out.push_back({std::string(1, static_cast<char>('a' + out.size())), AnimChannel::Write(w, c)});
        }
        return out;
    });
    std::vector<std::vector<float>> poses;
    for (int i = 0; i < 4; ++i) {
        // Held as a plain pointer, so it is given back through DeleteFnAnim below instead of by an
        // Fn.
        FnAnim *fn = MemoryPoolManager::NewFnAnim(bank.Anim(std::string(1, static_cast<char>('a' + i))));
        ASSERT_NE(fn, nullptr) << i;
        for (int k = 0; k < 9; ++k) {
            std::vector<float> pose(72, 0.0f);
            ASSERT_TRUE(fn->EvalSQT(static_cast<float>(k), pose.data(), nullptr));
            // The channel's bone b is the skeleton's bone b + 1. For b = 1 and c = 2 this compares
            // float 30 of the pose with value 6 of the key.
            for (int b = 0; b < 2; ++b)
                for (int c = 0; c < 4; ++c)
                    EXPECT_NEAR(pose[static_cast<size_t>(12 * (b + 1) + 4 + c)],
                                keys[static_cast<size_t>(k)][4 * b + c], kinds[i].step)
                        << kinds[i].type << " key " << k;
            if (k == 4)
                poses.push_back(pose);
        }
        MemoryPoolManager::DeleteFnAnim(fn);
    }
    // Two kinds that each stay within their own step of the same key can differ by at most the sum
    // of the steps: 0.01 + 0.02 = 0.03 for the first two.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            for (int p = 16; p < 32; ++p)
                EXPECT_NEAR(poses[static_cast<size_t>(i)][static_cast<size_t>(p)],
                            poses[static_cast<size_t>(j)][static_cast<size_t>(p)],
                            kinds[i].step + kinds[j].step);
}

// Each record breaks one limit and is otherwise in order, so the message found must be about that
// limit.
TEST_F(BinnedDeltaTest, RecordsPastTheirSkeletonOrWorkAreaGiveNoEvaluatorWithOneMessage) {
    struct Case {
        const char *name;
        AnimChannel::Channel channel;
        const char *message;
    };
    std::vector<uint16_t> many;
    // One entry more than the 80 allowed. The remainder keeps each place under 60, inside the
    // pose, so that only the count is wrong.
    for (int i = 0; i < 81; ++i)
        many.push_back(static_cast<uint16_t>(i % 60));
    // Bones are numbered 0 to 5, so 6 is the first one past the end. The quaternions are replaced
    // by one angle per key, as a single-axis record needs.
    AnimChannel::Channel singleFar = Rotations(AnimChannel::DeltaSingleQ, 3, {6});
    singleFar.values.assign(3, {0.1f});
    singleFar.constBones.clear();
    singleFar.constValues.clear();
    singleFar.axes = {0};
    singleFar.const0 = singleFar.const1 = {0.0f};
    // The animated bone is a good one; only the constant bone lies outside the skeleton, so the
    // constants need a check of their own.
    AnimChannel::Channel constFar = Rotations(AnimChannel::DeltaQ, 5, {1});
    constFar.constBones = {6};
    std::vector<uint8_t> bones64;
    // Repeats the six bones, so that the number of them is the reason for refusal and not a bone
    // index.
    for (int b = 0; b < 64; ++b)
        bones64.push_back(static_cast<uint8_t>(b % 6));
    // The float cases sit right at the edge. Place 71 is the last float, so entry 1 is the one
    // named; an F3 at 70 fits x and y, and its z would be float 72.
    const Case cases[] = {
        {"f1many", Floats(AnimChannel::DeltaF1, 4, many), "its 81 entries are more than the 80"},
        {"f1far", Floats(AnimChannel::DeltaF1, 4, {71, 72}), "entry 1 writes float 72 of a 72-float pose"},
        {"f3far", Floats(AnimChannel::DeltaF3, 4, {70}), "entry 0 writes float 72 of a 72-float pose"},
        {"qfar", Rotations(AnimChannel::DeltaQ, 5, {1, 6}), "rotation 1 names bone 6 of a 6-bone skeleton"},
        {"qconst", constFar, "names bone 6 of a 6-bone skeleton"},
        {"fastfar", Rotations(AnimChannel::DeltaQFast, 5, {7}),
         "rotation 0 names bone 7 of a 6-bone skeleton"},
        {"fast64", Rotations(AnimChannel::DeltaQFast, 3, bones64), "its 64 bones need a larger block"},
        {"singlefar", singleFar, "names bone 6 of a 6-bone skeleton"},
    };
    for (const Case &c : cases) {
        const std::string text = CaughtPrints([&] {
            TestBank bank([&](ElfObject::Writer &w) {
                return std::vector<std::pair<std::string, uint32_t>>{
                    {c.name, AnimChannel::Write(w, c.channel)}};
            });
            EXPECT_EQ(MemoryPoolManager::NewFnAnim(bank.Anim(c.name)), nullptr) << c.name;
        });
        EXPECT_NE(text.find(c.message), std::string::npos) << c.name << ": " << text;
        // One line break means one message: a refusal must not be reported twice, and writing and
        // loading the bank must print nothing either.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << c.name << ": " << text;
    }
}

// Swaps the record under an evaluator that is already running and compares it from then on with a
// new evaluator on the large record.
TEST_F(BinnedDeltaTest, RebindingToALargerRecordStartsAfreshWithBuffersOfItsSize) {
    auto floats = [](uint16_t type, std::vector<uint16_t> places) { return Floats(type, 9, places); };
    struct Case {
        const char *kind;
        AnimChannel::Channel small, large;
    };
    const Case cases[] = {
        {"f1", floats(AnimChannel::DeltaF1, {8}), floats(AnimChannel::DeltaF1, {8, 9, 20, 21, 33})},
        {"f3", floats(AnimChannel::DeltaF3, {8}), floats(AnimChannel::DeltaF3, {8, 20, 32, 44})},
        {"q", Rotations(AnimChannel::DeltaQ, 9, {1}), Rotations(AnimChannel::DeltaQ, 9, {0, 1, 2, 3})},
        {"fast", Rotations(AnimChannel::DeltaQFast, 9, {1}),
         Rotations(AnimChannel::DeltaQFast, 9, {0, 1, 2, 3})},
        {"single",
         [] {
             AnimChannel::Channel c = Rotations(AnimChannel::DeltaSingleQ, 9, {1});
             c.constBones.clear();
             c.constValues.clear();
             c.values.assign(9, {0.0f});
             for (int k = 0; k < 9; ++k)
                 c.values[static_cast<size_t>(k)] = {0.1f * static_cast<float>(k)};
             c.axes = {1};
             c.const0 = c.const1 = {0.0f};
             return c;
         }(),
         [] {
             AnimChannel::Channel c = Rotations(AnimChannel::DeltaSingleQ, 9, {0, 1, 2, 3});
             c.constBones.clear();
             c.constValues.clear();
             for (int k = 0; k < 9; ++k) {
                 const float a = 0.1f * static_cast<float>(k);
                 // Four bones, each turning at its own rate, so values put in the wrong bone's
                 // place would show.
                 c.values[static_cast<size_t>(k)] = {a, -a, 2 * a, 0.5f * a};
             }
             c.axes = {0, 1, 2, 1};
             c.const0 = c.const1 = {0.0f, 0.1f, 0.0f, -0.1f};
             return c;
         }()},
    };
    for (const Case &c : cases) {
        TestBank bank([&](ElfObject::Writer &w) {
            return std::vector<std::pair<std::string, uint32_t>>{{"large", AnimChannel::Write(w, c.large)},
                                                                 {"small", AnimChannel::Write(w, c.small)}};
        });
        Fn fn(MemoryPoolManager::NewFnAnim(bank.Anim("small")));
        ASSERT_NE(fn, nullptr) << c.kind;
        std::vector<float> pose(72, 0.0f);
        // Leaves the evaluator with keys of the small record in its cache, the last call being at
        // 2.5.
        for (float t : {0.5f, 1.5f, 2.5f})
            ASSERT_TRUE(fn->EvalSQT(t, pose.data(), nullptr)) << c.kind;
        // The next time asked for is 3.5, one key on from 2.5. Without a restart the evaluator
        // would carry on from the small record's values, in buffers made for one entry.
        static_cast<FnAnimMemoryMap *>(fn.get())->SetAnimMemoryMap(bank.Anim("large"));
        Fn fresh(MemoryPoolManager::NewFnAnim(bank.Anim("large")));
        // Both evaluators go through the same times, the step back to 2.0 included, so their poses
        // can be compared to the bit.
        for (float t : {3.5f, 4.5f, 2.0f}) {
            std::vector<float> a(72, 0.0f), b(72, 0.0f);
            ASSERT_TRUE(fn->EvalSQT(t, a.data(), nullptr)) << c.kind;
            ASSERT_TRUE(fresh->EvalSQT(t, b.data(), nullptr)) << c.kind;
            EXPECT_EQ(a, b) << c.kind << " at " << t;
        }
    }
}

} // namespace
