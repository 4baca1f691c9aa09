// Delta-compressed dofs and the delta and key channels that play them:
// writer-made records at every width decode to the same bits whichever way
// a frame is reached, stay within a quantisation step of their keys, and
// the channels write exactly the places their index lists name.
#include "tests/Animation/AnimTestSupport.hpp"

#include "QivGL4Anim/DeltaCompressedData.hpp"
#include "QivGL4Anim/FnDeltaChan.hpp"
#include "QivGL4Anim/MemoryPoolManager.hpp"
#include "tests/Support/TestRng.hpp"
#include "tools/lib/AnimChannelWriter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace AnimTest;
using namespace QivGL4Anim;

namespace {

// The skeleton is loaded under this check-sum and Channel() stamps it on its records. A record
// with another one gets no evaluator, as the 0x9999 case shows.
constexpr uint16_t kCheck = 0x1234;

// Smooth curves for n dofs over a run of frames.
AnimChannel::Frames Curves(int frames, int n, uint64_t seed) {
    // The seed fixes the curves, so a failure repeats with the same numbers.
    TestRng rng{seed};
    std::vector<float> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
    for (int d = 0; d < n; ++d) {
        a[static_cast<size_t>(d)] = rng.Between(-2, 2);
        // The sine moves by at most 0.4 radians a frame, so neighbouring frames stay close and the
        // deltas small.
        b[static_cast<size_t>(d)] = rng.Between(0.05f, 0.4f);
    }
    AnimChannel::Frames out;
    // With n = 0 this still gives one empty vector per frame, which keeps the frame count of a
    // channel that has only constants.
    for (int f = 0; f < frames; ++f) {
        std::vector<float> v;
        for (int d = 0; d < n; ++d)
            v.push_back(a[static_cast<size_t>(d)] + std::sin(b[static_cast<size_t>(d)] * f + d));
        out.push_back(v);
    }
    return out;
}

// Unit quaternions turning about an axis per quaternion.
AnimChannel::Frames Turns(int frames, int quats, float step) {
    AnimChannel::Frames out;
    for (int f = 0; f < frames; ++f) {
        std::vector<float> v;
        for (int q = 0; q < quats; ++q) {
            // Half the turn, as a quaternion needs. Quaternion q turns by step * (q + 1) a frame:
            // with step 0.3, q = 1 and frame 2 the turn is 1.2 and h is 0.6. Frame 0 is the
            // identity, and w is stored last.
            const float h = 0.5f * step * static_cast<float>(f) * static_cast<float>(q + 1);
            float axis[3] = {0, 0, 0};
            axis[q % 3] = 1;
            v.insert(v.end(),
                     {axis[0] * std::sin(h), axis[1] * std::sin(h), axis[2] * std::sin(h), std::cos(h)});
        }
        out.push_back(v);
    }
    return out;
}

// Owns the encoded bytes. Data() only views them as the record the decoder reads, so the pointer
// lasts no longer than this object and its vector.
struct Record {
    std::vector<uint8_t> bytes;
    const DeltaCompressedData *Data() const {
        return reinterpret_cast<const DeltaCompressedData *>(bytes.data());
    }
};

TEST(DeltaCompressedDataTest, EveryWidthDecodesTheSameBitsForwardInOneJumpAndBackward) {
    for (int bits : {16, 8, 4}) {
        // 21 frames take 20 delta slots, behind 4 bytes of header and 12 bytes per dof. With five
        // dofs that is 264 bytes at 16 bits, 164 at 8 and 124 at 4, where 2.5 bytes a slot round
        // up to 3.
        const AnimChannel::Frames keys = Curves(21, 5, 100 + static_cast<uint64_t>(bits));
        Record r{AnimChannel::EncodeDelta(keys, bits)};
        const DeltaCompressedData *d = r.Data();
        ASSERT_EQ(d->mNumDofs, 5);
        // An odd count at 4 bits: every slot starts on a byte.
        ASSERT_EQ(r.bytes.size(), 4u + 12u * 5u + 20u * (bits == 16 ? 10u : bits == 8 ? 5u : 3u)) << bits;
        std::vector<float> forward(5, 0.0f);
        // A previous frame of -1 means that nothing has been decoded yet. The decoder then needs
        // no earlier values, so the jumps below pass null for them.
        int prev = -1;
        for (int f = 0; f <= 20; ++f) {
            // Decodes in place: the same buffer supplies the previous frame's values and receives
            // the new ones.
            d->DecompressValues(0, 5, prev, f, forward.data(), forward.data());
            prev = f;
            std::vector<float> jump(5, 0.0f);
            d->DecompressValues(0, 5, -1, f, nullptr, jump.data());
            // 20 bytes are the five floats. Comparing bits and not values demands that stepping
            // and jumping add up the deltas in exactly the same way, with no drift between the
            // two.
            EXPECT_EQ(std::memcmp(forward.data(), jump.data(), 20), 0) << bits << " frame " << f;
            for (int i = 0; i < 5; ++i) {
                // The bound is half a step at the last frame just as at the first, so rounding
                // errors must not pile up along the run of deltas.
                const float step = d->GetDofInfo()[i].mQuantRange;
                EXPECT_LE(std::fabs(forward[static_cast<size_t>(i)] -
                                    keys[static_cast<size_t>(f)][static_cast<size_t>(i)]),
                          0.5f * step + 1e-5f)
                    << bits << " frame " << f << " dof " << i;
            }
        }
        std::vector<float> backward(5);
        std::vector<float> at20 = forward;
        // Each pass starts again from frame 20 and goes back further, from one frame up to all
        // twenty. at20 is only read, since the result goes to a separate buffer.
        for (int f = 19; f >= 0; --f) {
            std::vector<float> step = at20;
            d->DecompressValues(0, 5, 20, f, at20.data(), step.data());
            std::vector<float> fresh(5);
            d->DecompressValues(0, 5, -1, f, nullptr, fresh.data());
            EXPECT_EQ(std::memcmp(step.data(), fresh.data(), 20), 0) << bits << " back to " << f;
        }
        // Equal frames leave the output alone.
        std::vector<float> untouched(5, 42.0f);
        // Previous values are not copied across either, so a caller with a separate output must
        // not expect it to be filled when the frame has not changed.
        d->DecompressValues(0, 5, 7, 7, forward.data(), untouched.data());
        EXPECT_EQ(untouched[0], 42.0f);
    }
}

TEST(DeltaCompressedDataTest, IndexedMaskedAndScaledDecodesWriteOnlyTheirPlaces) {
    for (int bits : {16, 8, 4}) {
        const AnimChannel::Frames keys = Curves(10, 8, 7);
        Record r{AnimChannel::EncodeDelta(keys, bits)};
        const DeltaCompressedData *d = r.Data();
        // Whole frames 3 and 4, decoded from scratch, are the reference for all the partial
        // decodes below.
        std::vector<float> f3(8), f4(8);
        d->DecompressValues(0, 8, -1, 3, nullptr, f3.data());
        d->DecompressValues(0, 8, -1, 4, nullptr, f4.data());
        // Two groups of four, scattered; scale 0 gives frame 3, 0.25 a quarter of the way.
        const uint16_t indices[2] = {20, 4};
        for (float scale : {0.0f, 0.25f}) {
            std::vector<float> out(32, -9.0f);
            // Dofs 0 to 3 go to floats 20 to 23 and dofs 4 to 7 to floats 4 to 7. The groups are
            // deliberately out of order, so a decoder that ignored the index list would be caught.
            d->DecompressValuesIndexed(0, 8, 3, 4, f3.data(), out.data(), 4, indices, scale);
            for (int g = 0; g < 2; ++g)
                for (int k = 0; k < 4; ++k) {
                    const size_t dof = static_cast<size_t>(4 * g + k);
                    const float want = scale == 0.0f ? f3[dof] : f3[dof] + (f4[dof] - f3[dof]) * scale;
                    EXPECT_NEAR(out[indices[g] + static_cast<size_t>(k)], want, 1e-6f) << bits;
                }
            // Floats 0 and 8 lie outside both groups, 8 directly behind the second one, and must
            // keep their filler.
            EXPECT_EQ(out[0], -9.0f);
            EXPECT_EQ(out[8], -9.0f);
            // A scale of 0 must return frame 3 exactly, not merely within the tolerance used
            // above.
            if (scale == 0.0f) {
                EXPECT_EQ(out[20], f3[0]);
            }
        }
        // Masked: only group 1's dofs, in their own places.
        const uint16_t mask[1] = {1};
        std::vector<float> masked(8, -9.0f);
        // This overload takes the group size first and no dof range, because the mask chooses the
        // dofs. The mask is a list of group numbers, not of bits: {1} with groups of four means
        // dofs 4 to 7.
        d->DecompressValues(4, -1, 4, nullptr, masked.data(), 1, mask);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(masked[static_cast<size_t>(i)], i < 4 ? -9.0f : f4[static_cast<size_t>(i)])
                << bits << " " << i;
        std::vector<float> scattered(32, -9.0f);
        // With both lists the index is still looked up by group number: group 1 goes to
        // indices[1], float 4. Were it looked up by position in the mask, the values would land at
        // 20, which the last check rules out.
        d->DecompressValuesIndexed(3, 4, f3.data(), scattered.data(), 4, indices, 0.5f, 1, mask);
        EXPECT_NEAR(scattered[4], f3[4] + (f4[4] - f3[4]) * 0.5f, 1e-6f);
        EXPECT_EQ(scattered[20], -9.0f);
    }
}

// ---- channels ----

class DeltaChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        Start();
        // Four bones of 12 floats make the 48-float poses used by the channel tests.
        mSkeleton = std::make_unique<LoadedChunk>(BCHUNK_QIVGL_SKELETONS, ChainSkeleton(kCheck, 4, "chain"),
                                                  LoaderQivGLSkeletons, UnloaderQivGLSkeletons);
    }
    // Lets the skeleton go before mImage. Left to the destructors the order would be the reverse,
    // as mImage is the later member.
    void TearDown() override { mSkeleton.reset(); }

    // A bank image holding the channels; their headers by number.
    void Build(const std::vector<AnimChannel::Channel> &channels) {
        ElfObject::Writer w;
        std::vector<uint32_t> at;
        for (const AnimChannel::Channel &c : channels)
            at.push_back(AnimChannel::Write(w, c));
        // Header addresses exist only once the image is built and linked, which is why the loop
        // above collects offsets and the one below turns them into pointers.
        mImage = std::make_unique<Linked>(w.Build());
        ASSERT_TRUE(mImage->loader->IsResolved());
        // Pointers from an earlier Build() would refer to the image just replaced.
        mHeaders.clear();
        for (uint32_t a : at)
            mHeaders.push_back(
                reinterpret_cast<AnimMemoryMap *>(mImage->image.Data() + ElfObject::Writer::kDataOffset + a));
    }
    // Each call makes a separate evaluator with its own cached frame, so a second one for the same
    // channel can serve as an uncached reference. The index is that of the channel in Build()'s
    // list and is not checked.
    FnAnim *Make(int i) { return MemoryPoolManager::NewFnAnim(mHeaders[static_cast<size_t>(i)]); }

    std::unique_ptr<LoadedChunk> mSkeleton;
    std::unique_ptr<Linked> mImage;
    // These point into mImage's data and are good only while that image is alive.
    std::vector<AnimMemoryMap *> mHeaders;
};

AnimChannel::Channel Channel(uint16_t type, int bits, std::vector<uint16_t> places,
                             AnimChannel::Frames values, std::vector<uint16_t> keys = {}) {
    // Key channels take one time fewer than they have values, since key 0 sits at time 0: four
    // values go with {10, 20, 30}. Frame channels leave the times empty. Bins and constants are
    // set by the caller afterwards.
    AnimChannel::Channel c;
    c.name = "test";
    c.type = type;
    c.checkSum = kCheck;
    c.bits = bits;
    c.places = std::move(places);
    c.values = std::move(values);
    c.keyTimes = std::move(keys);
    return c;
}

TEST_F(DeltaChannelTest, FrameChannelsCopyWholeFramesBlendBetweenThemAndHoldAtTheEnds) {
    Build({Channel(AnimChannel::DeltaQuat, 8, {4, 16, 28}, Turns(12, 3, 0.3f)),
           Channel(AnimChannel::DeltaLerp, 16, {8, 9, 10}, Curves(12, 3, 9))});
    Fn quat(Make(0)), lerp(Make(1));
    ASSERT_NE(quat, nullptr);
    ASSERT_NE(lerp, nullptr);
    float length = 0;
    EXPECT_TRUE(quat->GetLength(length));
    // The length counts frames, so it is one more than the last frame, 11.
    EXPECT_EQ(length, 12.0f);
    std::vector<float> at5(48, 0.0f), at6(48, 0.0f), half(48, 0.0f);
    ASSERT_TRUE(quat->EvalSQT(5.0f, at5.data(), nullptr));
    ASSERT_TRUE(quat->EvalSQT(6.0f, at6.data(), nullptr));
    ASSERT_TRUE(quat->EvalSQT(5.5f, half.data(), nullptr));
    float norm = 0;
    for (int k = 0; k < 4; ++k) {
        // The component average, not renormalised.
        EXPECT_FLOAT_EQ(half[16 + static_cast<size_t>(k)],
                        at5[16 + static_cast<size_t>(k)] +
                            (at6[16 + static_cast<size_t>(k)] - at5[16 + static_cast<size_t>(k)]) * 0.5f);
        norm += half[16 + static_cast<size_t>(k)] * half[16 + static_cast<size_t>(k)];
    }
    // Quaternion 1 turns 0.6 a frame, so the two frames lie 0.3 apart as four-component vectors.
    // Their average has length cos(0.15), about 0.989, and a squared length near 0.978. A
    // renormalised blend would give 1.
    EXPECT_LT(norm, 1.0f);
    EXPECT_EQ(half[8], 0.0f); // a translation place: not the quaternion channel's
    // From the last frame on, and before the first, the ends hold.
    std::vector<float> last(48), late(48), early(48), first(48);
    quat->EvalSQT(11.0f, last.data(), nullptr);
    // Frame 40 is clamped to 11, and the next call jumps back from there to a negative time, which
    // is clamped to 0.
    quat->EvalSQT(40.0f, late.data(), nullptr);
    quat->EvalSQT(-3.0f, early.data(), nullptr);
    quat->EvalSQT(0.0f, first.data(), nullptr);
    EXPECT_EQ(std::memcmp(last.data(), late.data(), 48 * 4), 0);
    EXPECT_EQ(std::memcmp(early.data(), first.data(), 48 * 4), 0);
    // The lerp channel writes its three floats, as Eval and EvalWeights do.
    std::vector<float> pose(48, -1.0f), weights(48, -1.0f);
    ASSERT_TRUE(lerp->EvalSQT(2.25f, pose.data(), nullptr));
    ASSERT_TRUE(lerp->EvalWeights(2.25f, weights.data()));
    // Both buffers start with the same filler, so equality also shows that the two calls leave the
    // same floats alone.
    EXPECT_EQ(pose, weights);
    // Floats 7 and 11 border the three written ones, 8 to 10.
    EXPECT_EQ(pose[7], -1.0f);
    EXPECT_EQ(pose[11], -1.0f);
    EXPECT_NE(pose[9], -1.0f);
}

TEST_F(DeltaChannelTest, AVelocityIsTwoFloatsAndARecordWritingPastThemAnswersNone) {
    AnimChannel::Channel f1 = Channel(AnimChannel::DeltaF1, 16, {0, 1}, Curves(8, 2, 3));
    f1.binPower = 2;
    AnimChannel::Channel f1far = f1;
    // Float 1 would fit a velocity but float 2 would not, and one misfit is enough to refuse the
    // whole answer.
    f1far.places = {1, 2};
    // A single place stands for three floats here, 0 to 2, so this record also reaches past the
    // two.
    AnimChannel::Channel f3 = Channel(AnimChannel::DeltaF3, 16, {0}, Curves(8, 3, 3));
    // Constant entries are placed by their own list, not the bins'.
    AnimChannel::Channel f1const = Channel(AnimChannel::DeltaF1, 16, {0}, Curves(8, 1, 3));
    f1const.binPower = 2;
    f1const.constPlaces = {1};
    f1const.constValues = {{2.5f}};
    AnimChannel::Channel f1constFar = f1const;
    // The varying dof still fits at place 0. Only the constant at 8 falls outside, so the
    // constants' list has to be checked as well.
    f1constFar.constPlaces = {8};
    // No varying dofs at all, yet the constant at place 1 is enough for an answer.
    AnimChannel::Channel constOnly = Channel(AnimChannel::DeltaF1, 16, {}, Curves(8, 0, 3));
    constOnly.binPower = 2;
    constOnly.constPlaces = {1};
    constOnly.constValues = {{2.5f}};
    Build({Channel(AnimChannel::DeltaLerp, 16, {0, 1}, Curves(8, 2, 3)),
           Channel(AnimChannel::DeltaLerp, 16, {8, 9, 10}, Curves(8, 3, 9)), f1, f1far, f3, f1const,
           f1constFar, constOnly});
    struct Case {
        int channel;
        bool answers;
    };
    // The numbers follow the order of the list given to Build(), so a record added there must go
    // at the end or the cases must be renumbered.
    for (Case c : {Case{0, true}, Case{1, false}, Case{2, true}, Case{3, false}, Case{4, false}, Case{5, true},
                   Case{6, false}, Case{7, true}}) {
        Fn fn(Make(c.channel));
        ASSERT_NE(fn, nullptr) << c.channel;
        // The filler shows whether a refused question wrote anything: both floats must still be -1
        // afterwards.
        float velocity[2] = {-1.0f, -1.0f};
        EXPECT_EQ(fn->EvalVel2D(2.5f, velocity), c.answers) << c.channel;
        // What the channel leaves alone stays as it was in both.
        std::vector<float> pose(48, -1.0f);
        fn->EvalSQT(2.5f, pose.data(), nullptr);
        // Where there is an answer, it must equal floats 0 and 1 of the pose at the same time. For
        // channel 5 the second float is the constant 2.5.
        EXPECT_EQ(velocity[0], c.answers ? pose[0] : -1.0f) << c.channel;
        EXPECT_EQ(velocity[1], c.answers ? pose[1] : -1.0f) << c.channel;
    }
}

TEST_F(DeltaChannelTest, KeyChannelsFindTheirKeyFromAnyCachedKeyAndBlendOnTheShorterArc) {
    // Neighbouring keys are 0.9 radians of turn apart, far enough for a slerp to differ visibly
    // from a plain average.
    const AnimChannel::Frames keys = Turns(4, 1, 0.9f);
    Build({Channel(AnimChannel::KeyQuat, 16, {16}, keys, {10, 20, 30}),
           Channel(AnimChannel::KeyLerp, 8, {8, 9}, Curves(4, 2, 3), {10, 20, 30})});
    Fn quat(Make(0)), lerp(Make(1));
    ASSERT_NE(quat, nullptr);
    ASSERT_NE(lerp, nullptr);
    float length = 0;
    EXPECT_TRUE(quat->GetLength(length));
    // One more than the time of the last key, 30.
    EXPECT_EQ(length, 31.0f);
    FnKeyQuatChan *k = static_cast<FnKeyQuatChan *>(quat.get());
    std::vector<float> pose(48);
    struct Step {
        float t;
        int key;
    };
    // Forward, then backward from a cached key far ahead, then on the keys.
    for (Step s : {Step{5, 0}, Step{25, 2}, Step{35, 3}, Step{15, 1}, Step{5, 0}, Step{20, 2}, Step{30, 3}}) {
        // The search starts from the key the previous step left behind, so the order of the steps
        // matters: 35 to 15 walks back past a key. The fresh evaluator below has no such history
        // and must agree.
        EXPECT_EQ(k->FindLowerKey(s.t), s.key) << s.t;
        quat->EvalSQT(s.t, pose.data(), nullptr);
        Fn fresh(Make(0));
        EXPECT_EQ(static_cast<FnKeyQuatChan *>(fresh.get())->FindLowerKey(s.t), s.key) << s.t;
        std::vector<float> again(48);
        fresh->EvalSQT(s.t, again.data(), nullptr);
        EXPECT_EQ(std::memcmp(pose.data(), again.data(), 48 * 4), 0) << s.t;
        // Between keys the blend is normalised.
        const float n = pose[16] * pose[16] + pose[17] * pose[17] + pose[18] * pose[18] + pose[19] * pose[19];
        EXPECT_NEAR(n, 1.0f, 1e-5f) << s.t;
    }
    // Half way from key 0 to key 1 (time 5): the slerp of the two keys.
    std::vector<float> k0(48), k1(48), mid(48);
    quat->EvalSQT(0.0f, k0.data(), nullptr);
    quat->EvalSQT(10.0f, k1.data(), nullptr);
    // Time 5 is half way through the span from 0 to 10, hence the 0.5 given to Slerp. The turn is
    // about x alone, so x and w carry the whole result.
    quat->EvalSQT(5.0f, mid.data(), nullptr);
    UMath::Vector4 want;
    UMath::Slerp(UMath::Vector4(k0[16], k0[17], k0[18], k0[19]),
                 UMath::Vector4(k1[16], k1[17], k1[18], k1[19]), 0.5f, want);
    EXPECT_FLOAT_EQ(mid[16], want.x);
    EXPECT_FLOAT_EQ(mid[19], want.w);
    // Each key within its quantisation step.
    EXPECT_NEAR(k1[16], keys[1][0], 2e-4f);
    // Key 1 is a turn of 0.9, so x is sin(0.45), about 0.435, and w is cos(0.45), about 0.900.
    EXPECT_NEAR(k1[19], keys[1][3], 2e-4f);
    // After the last key it holds.
    std::vector<float> end(48), after(48);
    lerp->EvalSQT(30.0f, end.data(), nullptr);
    lerp->EvalSQT(100.0f, after.data(), nullptr);
    EXPECT_EQ(end, after);
}

TEST_F(DeltaChannelTest, AMaskedEvaluationWritesOnlyItsBonesAndUnmaskedEvaluationStartsAfresh) {
    Build({Channel(AnimChannel::DeltaQuat, 8, {4, 16, 28, 40}, Turns(9, 4, 0.2f)),
           Channel(AnimChannel::KeyLerp, 16, {8, 20, 32}, Curves(3, 3, 4), {4, 8})});
    for (int i = 0; i < 2; ++i) {
        Fn fn(Make(i));
        ASSERT_NE(fn, nullptr);
        BoneMask mask{};
        // Bone 1 owns floats 12 to 23. Of the places above, only 16 to 19 of the quaternion
        // channel and 20 of the key channel fall there.
        mask.SetBone(1);
        std::vector<float> masked(48, -5.0f), full(48, -5.0f);
        ASSERT_TRUE(fn->EvalSQT(3.5f, masked.data(), &mask));
        // The same mask object with other bits does not restart the cache.
        mask.SetBone(2);
        std::vector<float> sameObject(48, -5.0f);
        // The cache knows a mask by its address, so bone 2, added after the first call, is not
        // picked up and floats 24 to 35 keep their filler. Code that changes a mask's bits must
        // pass another object to have them noticed.
        fn->EvalSQT(4.0f, sameObject.data(), &mask);
        for (size_t p = 24; p < 36; ++p)
            EXPECT_EQ(sameObject[p], -5.0f) << i << " " << p;
        // Unmasked, everything is decoded afresh.
        ASSERT_TRUE(fn->EvalSQT(3.5f, full.data(), nullptr));
        std::vector<float> fullFresh(48, -5.0f);
        // This evaluator has never seen a mask, so it shows what a full decode gives. Anything
        // left over from the masked cache would make the two differ.
        Fn whole(Make(i));
        whole->EvalSQT(3.5f, fullFresh.data(), nullptr);
        EXPECT_EQ(full, fullFresh) << i;
        // Inside bone 1 the masked pose must match the full one, including the floats neither
        // writes. Outside it nothing may be touched.
        for (size_t p = 0; p < 48; ++p) {
            if (p >= 12 && p < 24)
                EXPECT_EQ(masked[p], full[p]) << i << " " << p;
            else
                EXPECT_EQ(masked[p], -5.0f) << i << " " << p;
        }
        // Another mask object restarts the cache.
        BoneMask other = mask;
        std::vector<float> otherObject(48, -5.0f), fresh(48, -5.0f);
        // The copy has the same bits, bones 1 and 2, but a new address, so the selection is worked
        // out again and now includes bone 2.
        fn->EvalSQT(4.0f, otherObject.data(), &other);
        Fn check(Make(i));
        check->EvalSQT(4.0f, fresh.data(), &other);
        EXPECT_EQ(otherObject, fresh) << i;
    }
}

TEST_F(DeltaChannelTest, RecordsThatDoNotFitTheirImageOrSkeletonGiveNoEvaluatorWithOneMessage) {
    struct Case {
        const char *what;
        AnimChannel::Channel channel;
        // Patches the written record before the image is built, or is null when the channel is bad
        // as described. The cases use these offsets from the record: 2 for the check-sum, 4 for
        // the delta data, 8 for the frame count and 12 for the key count. The delta data begins
        // with its dof count.
        void (*damage)(ElfObject::Writer &, uint32_t record);
        const char *message;
    };
    // The places are judged by the last float they reach: a quaternion at 46 covers 46 to 49 and
    // so overruns a 48-float pose, though its first float fits.
    const Case cases[] = {
        {"a place past the skeleton's pose", Channel(AnimChannel::DeltaLerp, 8, {8, 48}, Curves(4, 2, 1)),
         nullptr, "entry 1 writes float 48 of a 48-float pose"},
        {"a quaternion reaching past the pose", Channel(AnimChannel::DeltaQuat, 8, {46}, Turns(3, 1, 0.1f)),
         nullptr, "writes float 49"},
        {"frames past the image", Channel(AnimChannel::DeltaLerp, 8, {8}, Curves(4, 1, 1)),
         [](ElfObject::Writer &w, uint32_t at) { w.Set16(at + 8, 60000); }, "frame slots run past"},
        {"no frames", Channel(AnimChannel::DeltaLerp, 8, {8}, Curves(4, 1, 1)),
         [](ElfObject::Writer &w, uint32_t at) { w.Set16(at + 8, 0); }, "no frames"},
        {"one key", Channel(AnimChannel::KeyLerp, 8, {8}, Curves(2, 1, 1), {5}),
         [](ElfObject::Writer &w, uint32_t at) { w.Set16(at + 12, 1); }, "1 keys"},
        {"keys out of order", Channel(AnimChannel::KeyLerp, 8, {8}, Curves(4, 1, 1), {5, 3, 9}), nullptr,
         "do not ascend"},
        {"data outside", Channel(AnimChannel::DeltaLerp, 8, {8}, Curves(4, 1, 1)),
         [](ElfObject::Writer &w, uint32_t at) { w.Set32(at + 4, 0x7FFFFFF0); }, "delta data lies outside"},
        {"an index list past the image", Channel(AnimChannel::DeltaLerp, 8, {8}, Curves(2, 1, 1)),
         [](ElfObject::Writer &w, uint32_t at) {
             // Thousands of dofs whose list would run past the image.
             w.Set16(w.Get32(at + 4), 3000);
         },
         "lies outside"},
        {"another skeleton", Channel(AnimChannel::DeltaLerp, 8, {8}, Curves(2, 1, 1)),
         [](ElfObject::Writer &w, uint32_t at) { w.Set16(at + 2, 0x9999); }, "check-sum 0x9999"},
    };
    for (const Case &c : cases) {
        ElfObject::Writer w;
        const uint32_t at = AnimChannel::Write(w, c.channel);
        if (c.damage)
            c.damage(w, at);
        Linked image(w.Build());
        // The damage does not stop the image from linking. It must be caught when an evaluator is
        // asked for.
        ASSERT_TRUE(image.loader->IsResolved()) << c.what;
        AnimMemoryMap *map =
            reinterpret_cast<AnimMemoryMap *>(image.image.Data() + ElfObject::Writer::kDataOffset + at);
        FnAnim *fn = nullptr;
        const std::string text = CaughtPrints([&] { fn = MemoryPoolManager::NewFnAnim(map); });
        EXPECT_EQ(fn, nullptr) << c.what;
        // One newline means one message: the first fault found ends the checks and no later one
        // adds a line.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << c.what << ": " << text;
        EXPECT_NE(text.find(c.message), std::string::npos) << c.what << ": " << text;
        // fn is null when the record was refused as expected. If one was wrongly accepted, the
        // checks above do not stop the loop and the evaluator is given back here.
        MemoryPoolManager::DeleteFnAnim(fn);
    }
}

TEST_F(DeltaChannelTest, RebindingToALargerRecordTakesACacheOfItsSize) {
    Build({Channel(AnimChannel::DeltaLerp, 16, {8}, Curves(6, 1, 2)),
           Channel(AnimChannel::DeltaLerp, 16, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, Curves(6, 12, 3)),
           Channel(AnimChannel::DeltaLerp, 16, {20, 21}, Curves(6, 2, 4))});
    // Bound first to the record with a single dof, so its cache starts at the smallest size.
    Fn fn(Make(0));
    ASSERT_NE(fn, nullptr);
    FnAnimMemoryMap *reader = static_cast<FnAnimMemoryMap *>(fn.get());
    // One mask object throughout: the dofs it selects are those of the
    // record bound, not of the one before.
    BoneMask mask{};
    // Bones 0 and 1 cover floats 0 to 23, and with them the places of all three records.
    mask.SetBone(0);
    mask.SetBone(1);
    // The dof count goes from 1 to 12, down to 2 and back to 12, so both growing and shrinking are
    // tried, and then growing after a shrink.
    for (int record : {1, 2, 1}) {
        reader->SetAnimMemoryMap(mHeaders[static_cast<size_t>(record)]);
        // Made directly for this record, it carries nothing over from an earlier one and so gives
        // the expected pose.
        Fn fresh(Make(record));
        for (const BoneMask *m :
             {static_cast<const BoneMask *>(&mask), static_cast<const BoneMask *>(nullptr)}) {
            std::vector<float> a(48, 0.0f), b(48, 0.0f);
            // Frame 0, a blend between frames 2 and 3, and the last frame, in ascending order so
            // that the later times build on the cached frame.
            for (float t : {0.0f, 2.5f, 5.0f}) {
                ASSERT_TRUE(fn->EvalSQT(t, a.data(), m));
                ASSERT_TRUE(fresh->EvalSQT(t, b.data(), m));
                EXPECT_EQ(a, b) << record << " at " << t << (m ? " masked" : "");
            }
        }
    }
}

} // namespace
