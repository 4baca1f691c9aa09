// Evaluators that drive others: cycles, mirrors and grafts, raw linear
// curves, the pose and event blenders of a transition window, and the run
// and turn blenders of locomotion cycles.
#include "tests/Animation/AnimTestSupport.hpp"

#include "QivGL4Anim/FnBlenders.hpp"
#include "QivGL4Anim/FnCycle.hpp"
#include "QivGL4Anim/FnEventChannel.hpp"
#include "QivGL4Anim/FnStateChannel.hpp"
#include "QivGL4Anim/QuatMath.hpp"
#include "tools/lib/AnimChannelWriter.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace AnimTest;
using namespace QivGL4Anim;

namespace {

constexpr uint16_t kCheck = 0x4242;
constexpr float kPi = 3.14159265f;

// Holds one skeleton of four bones, so a pose is 48 floats. Of a bone's 12, floats 4 to 7 are its
// rotation and 8 to 10 its translation.
class BlenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Start();
        mSkeleton = std::make_unique<LoadedSkeleton>(kCheck, 4);
    }
    Skeleton *Skel() const { return mSkeleton->Get(); }
    std::unique_ptr<LoadedSkeleton> mSkeleton;
};

// The cast is not checked: T must be the class that the type id stands for. The caller owns the
// result and wraps it in an Fn.
template <class T> T *Make(AnimTypeId::Type type) {
    return static_cast<T *>(MemoryPoolManager::NewFnAnim(type));
}

// Writes a fixed pose (rotation and translation per bone) and answers true.
struct Still : FnAnim {
    std::vector<float> pose;
    // The time of the last call, so that a test can see what time a driving evaluator passed on.
    float lastTime = -1.0f;
    bool EvalSQT(float time, float *sqt, const BoneMask *mask) override {
        lastTime = time;
        // Writes floats 4 to 10 of the bones the mask lets through. The others keep what the
        // caller put there, which is how the tests tell a written bone from an untouched one.
        for (size_t b = 0; b * 12 < pose.size(); ++b)
            if (!mask || mask->GetBone(static_cast<int>(b)))
                for (int i = 4; i < 11; ++i)
                    sqt[12 * b + i] = pose[12 * b + i];
        return true;
    }
    void Eval(float, float time, float *values) override { EvalSQT(time, values, nullptr); }
};

// Each bone is turned by the angle about Y and moved along X by x plus its index, so a translation
// shows which bone it came from: PoseOf(a, 10) puts bone 3 at 13.
std::vector<float> PoseOf(float angle, float x) {
    std::vector<float> p(48, 0.0f);
    for (int b = 0; b < 4; ++b) {
        p[12 * b + 5] = std::sin(angle / 2);
        p[12 * b + 7] = std::cos(angle / 2);
        p[12 * b + 8] = x + b;
    }
    return p;
}

// The driven inputs are set by hand through the evaluators' fields, with inputs whose answers are
// known beforehand.
TEST_F(BlenderTest, ACycleWrapsTimesIntoItsSpanAndMirrorsAndGraftsDriveOthers) {
    Fn cycleFn(Make<FnCycle>(AnimTypeId::ANIM_CYCLE));
    FnCycle *cycle = static_cast<FnCycle *>(cycleFn.get());
    ASSERT_NE(cycle, nullptr);
    cycle->mStartTime = 10;
    cycle->mEndTime = 20;
    cycle->mLength = 10;
    // Whole lengths are added or taken away: 25 - 10 = 15, 5 + 10 = 15 and 41 - 30 = 11. The end
    // itself belongs to the span, so 20 stays 20.
    for (auto c : {std::pair<float, float>{25, 15}, {20, 20}, {5, 15}, {12, 12}, {41, 11}})
        EXPECT_EQ(cycle->Wrap(c.first), c.second) << c.first;
    Still still;
    still.pose = PoseOf(0.5f, 1);
    cycle->mpAnim = &still;
    std::vector<float> pose(48, 0.0f);
    EXPECT_TRUE(cycle->EvalSQT(25.0f, pose.data(), nullptr));
    EXPECT_EQ(still.lastTime, 15.0f);

    Fn mirrorFn(Make<FnPoseMirror>(AnimTypeId::ANIM_POSEMIRROR));
    FnPoseMirror *mirror = static_cast<FnPoseMirror *>(mirrorFn.get());
    EXPECT_TRUE(mirror->mMirror);
    // A plain FnAnim has no pose to give. The mirror must then answer false and leave the output
    // at -1, not mirror whatever its buffer holds.
    FnAnim silent;
    std::vector<float> buffer(48, 0.0f), out(48, -1.0f);
    mirror->mpAnim = &silent;
    mirror->mpSkeleton = Skel();
    // The mirror works in a buffer supplied from outside, which needs 12 floats for each bone of
    // the skeleton.
    mirror->mpPoseBuffer = buffer.data();
    EXPECT_FALSE(mirror->EvalSQT(1.0f, out.data(), nullptr));
    EXPECT_EQ(out, std::vector<float>(48, -1.0f));
    mirror->mpAnim = &still;
    mirror->mMirrorLocal = true;
    ASSERT_TRUE(mirror->EvalSQT(1.0f, out.data(), nullptr));
    // The turn about Y changes sign, from sin(0.25) to -sin(0.25), while w stays. The input's z
    // translation is 0, so that check shows only that the float was written.
    EXPECT_EQ(out[5], -still.pose[5]); // the middle line in a chain: x, y and z of translation mirrored
    EXPECT_EQ(out[10], -still.pose[10]);
    EXPECT_EQ(out[7], still.pose[7]);

    // A graft of two raw linear curves writing one value keeps the second's.
    TestBank bank([](ElfObject::Writer &w) {
        // Three frames for float 9 that rise by one a frame from the base, so the value read tells
        // both the curve and the time.
        auto curve = [&](float base) {
            AnimChannel::Channel c;
            c.name = "l";
            c.type = AnimChannel::RawLinear;
            c.checkSum = kCheck;
            c.places = {9};
            c.values = {{base}, {base + 1}, {base + 2}};
            return AnimChannel::Write(w, c);
        };
        return std::vector<std::pair<std::string, uint32_t>>{{"a", curve(0)}, {"b", curve(10)}};
    });
    Fn a(MemoryPoolManager::NewFnAnim(bank.Anim("a"))), b(MemoryPoolManager::NewFnAnim(bank.Anim("b")));
    ASSERT_NE(a, nullptr);
    FnAnim *both[2] = {a.get(), b.get()};
    Fn graftFn(Make<FnGraft>(AnimTypeId::ANIM_GRAFT));
    FnGraft *graft = static_cast<FnGraft *>(graftFn.get());
    graft->mppAnim = both;
    graft->mNumAnims = 2;
    // The inputs are played in order into the same pose: the first writes 1 to float 9, then the
    // second writes 10 + 1 = 11 over it.
    graft->Eval(0, 1.0f, pose.data());
    EXPECT_EQ(pose[9], 11.0f);
    // The raw curve: 1.25 a quarter from frame 1 to 2, 2.5 the last frame, -0.5 the first.
    for (auto c : {std::pair<float, float>{1.25f, 1.25f}, {2.5f, 2.0f}, {-0.5f, 0.0f}, {1.75f, 1.75f}}) {
        a->Eval(0, c.first, pose.data());
        EXPECT_FLOAT_EQ(pose[9], c.second) << c.first;
    }
    // Without interpolation the frame at or before the time is taken, not the nearest one: 1.75
    // gives frame 1.
    static_cast<FnRawLinearChannel *>(a.get())->mInterp = false;
    a->Eval(0, 1.75f, pose.data());
    EXPECT_EQ(pose[9], 1.0f);
}

// Runs the same two still poses without alignment, aligned at the root and aligned at the last
// bone, looking at the window's two ends and its middle.
TEST_F(BlenderTest, ThePoseBlenderPlaysEachInputOutsideItsWindowAndBlendsInside) {
    Still zero, one;
    zero.pose = PoseOf(0.0f, 0.0f);
    one.pose = PoseOf(kPi / 2, 10.0f);
    // The second input's bone 1 rotation on the far side: the blend flips it.
    for (int i = 4; i < 8; ++i)
        one.pose[12 + i] = -one.pose[12 + i];
    std::vector<float> buffer0(48), buffer1(48);
    // -1 stands for no alignment; 0 and 3 are the bones at which the second input is shifted.
    for (int align : {-1, 0, 3}) {
        Fn fn(Make<FnPoseBlender>(AnimTypeId::ANIM_POSEBLENDER));
        FnPoseBlender *blender = static_cast<FnPoseBlender *>(fn.get());
        EXPECT_EQ(blender->mAlignRootBoneIdx, -1);
        blender->Init(Skel(), buffer0.data(), buffer1.data());
        QivGL4::Transform shift;
        // Unit scale, no rotation and 100 along X, so a translation that took the shift is plain
        // to see.
        shift.BuildSQT(1, 1, 1, 0, 0, 0, 1, 100, 0, 0);
        if (align < 0)
            blender->Set(&zero, 0, &one, 0, 10, 20);
        else
            blender->Set(&zero, 0, &one, 0, shift, align, 10, 20);
        std::vector<float> start(48, -1), end(48, -1), middle(48, -1);
        ASSERT_TRUE(fn->EvalSQT(10.0f, start.data(), nullptr));
        EXPECT_EQ(start[8], 0.0f);
        ASSERT_TRUE(fn->EvalSQT(20.0f, end.data(), nullptr));
        // The shift acts on the second input: for bone 3 it gives 10 + 3 + 100 = 113, and without
        // alignment bone 0 is at 10.
        EXPECT_EQ(end[12 * (align < 0 ? 0 : align) + 8], align < 0 ? 10.0f : 10.0f + align + 100.0f) << align;
        ASSERT_TRUE(fn->EvalSQT(15.0f, middle.data(), nullptr));
        // Rotations: the normalised average on the shorter arc.
        // (The blend may answer the quaternion or its negation: both are the same rotation.)
        const float sign = middle[12 + 7] < 0 ? -1.0f : 1.0f;
        // Halfway from no turn to pi / 2 is pi / 4, whose half angle is pi / 8. Averaging the
        // negated quaternion without flipping it first would give a turn the long way round.
        EXPECT_NEAR(sign * middle[12 + 5], std::sin(kPi / 8), 1e-5f) << align;
        EXPECT_NEAR(sign * middle[12 + 7], std::cos(kPi / 8), 1e-5f) << align;
        // Translations: bone 0 without alignment, else the alignment bone's only.
        const int moved = align < 0 ? 0 : align;
        // The mean of the two inputs' x, with the shift on the second: 5 without alignment, (0 +
        // 110) / 2 = 55 for bone 0 and (3 + 113) / 2 = 58 for bone 3.
        EXPECT_NEAR(middle[12 * moved + 8], (0.0f + moved + 10.0f + moved + (align < 0 ? 0.0f : 100.0f)) / 2,
                    1e-4f)
            << align;
        // Inside the window the remaining bones take only a blended rotation; their translations
        // are left as the caller had them.
        for (int b = 0; b < 4; ++b) {
            if (b != moved) {
                EXPECT_EQ(middle[12 * b + 8], -1.0f) << align << " bone " << b;
            }
        }
        // A mask leaving the alignment bone out skips its alignment.
        if (align == 3) {
            // Time 25 is past the window, so the second input plays alone: bone 1 comes out at 10
            // + 1 = 11 and bone 3, left out of the mask, stays at -1.
            BoneMask mask{};
            mask.SetBone(1);
            std::vector<float> masked(48, -1);
            fn->EvalSQT(25.0f, masked.data(), &mask);
            EXPECT_EQ(masked[36 + 8], -1.0f);
            EXPECT_EQ(masked[12 + 8], 11.0f);
        }
    }
    // A window of no length has no inside.
    Fn fn(Make<FnPoseBlender>(AnimTypeId::ANIM_POSEBLENDER));
    FnPoseBlender *blender = static_cast<FnPoseBlender *>(fn.get());
    blender->Init(Skel(), buffer0.data(), buffer1.data());
    blender->Set(&zero, 0, &one, 0, -1, 10, 0, 20);
    std::vector<float> inside(48, -1);
    ASSERT_TRUE(fn->EvalSQT(15.0f, inside.data(), nullptr));
    // At 15 the first input still plays and at 20 the second one does, with neither answer a
    // mixture of the two.
    EXPECT_EQ(inside[8], 0.0f);
    ASSERT_TRUE(fn->EvalSQT(20.0f, inside.data(), nullptr));
    EXPECT_EQ(inside[8], 10.0f);
}

// Both inputs have an event at 1 and one at 12, and the id tells which input an event came from.
TEST_F(BlenderTest, TheEventBlenderRoutesEventsByWindowAndTrigger) {
    TestBank bank([](ElfObject::Writer &w) {
        auto events = [&](int id) {
            AnimChannel::Channel c;
            c.name = "e";
            c.type = AnimChannel::RawEvent;
            c.checkSum = kCheck;
            c.events = {{id, 1.0f, 0, 0}, {id, 12.0f, 0, 0}};
            return AnimChannel::Write(w, c);
        };
        return std::vector<std::pair<std::string, uint32_t>>{{"a", events(1)}, {"b", events(2)}};
    });
    // Notes the ids in the order of their arrival, so the order between the two inputs is checked
    // as well as the number of events.
    struct Order : EventHandler {
        std::vector<int> ids;
        void HandleEvent(float, const Event &e, void *) override { ids.push_back(e.eventId); }
    } order;
    EventHandler *handlers[kNumEventHandlers] = {};
    // The slots are picked by event id: ids 1 and 2 both lead to the same handler, and the other
    // slots stay null.
    handlers[1] = handlers[2] = &order;
    for (auto trigger : {FnEventBlender::FIRST_ONLY, FnEventBlender::SECOND_ONLY, FnEventBlender::BOTH}) {
        // New evaluators for each trigger, so that nothing from the round before affects which
        // events are sent.
        Fn a(MemoryPoolManager::NewFnAnim(bank.Anim("a"))), b(MemoryPoolManager::NewFnAnim(bank.Anim("b")));
        Fn fn(Make<FnEventBlender>(AnimTypeId::ANIM_EVENTBLENDER));
        static_cast<FnEventBlender *>(fn.get())->Set(a.get(), 0, b.get(), 0, 10, 5, 15, trigger);
        order.ids.clear();
        fn->EvalEvent(0.0f, 2.0f, handlers, nullptr); // before: input 0
        // The span from 11 to 13 holds the event at 12 of both inputs and lies inside the window,
        // so here the trigger decides.
        fn->EvalEvent(11.0f, 13.0f, handlers, nullptr);
        // The first 1 comes from the call before the window and is there for all three triggers.
        // BOTH then adds 1 and 2, the first input's event ahead of the second's.
        const std::vector<int> inside = trigger == FnEventBlender::FIRST_ONLY    ? std::vector<int>{1, 1}
                                        : trigger == FnEventBlender::SECOND_ONLY ? std::vector<int>{1, 2}
                                                                                 : std::vector<int>{1, 1, 2};
        EXPECT_EQ(order.ids, inside) << trigger;
    }
}

// ---- run and turn blenders ----

// A cycle of frames 0 to L - 1 whose root turns `turn` radians about the
// vertical over the cycle (its local Y axis lies in the ground plane).
uint32_t Cycle(ElfObject::Writer &w, int frames, float turn) {
    AnimChannel::Channel root;
    root.name = "root";
    root.type = AnimChannel::KeyQuat;
    root.checkSum = kCheck;
    root.bits = 16;
    // Float 4 is where the rotation of bone 0, the root, begins.
    root.places = {4};
    // Two keys: one at frame 0, which is not listed, and one at the last frame. The turn is spread
    // over the frames between them.
    root.keyTimes = {static_cast<uint16_t>(frames - 1)};
    for (float a : {0.0f, turn}) {
        // Up (local Y) to forward, then a turn about the vertical.
        const float base[4] = {std::sin(kPi / 4), 0, 0, std::cos(kPi / 4)},
                    yaw[4] = {0, std::sin(a / 2), 0, std::cos(a / 2)};
        float q[4];
        // The base is a quarter turn about X, and the yaw is a turn about Y multiplied in on its
        // right. For a = 0 the yaw is the identity and the key is the base itself.
        QuatMult(base, yaw, q);
        root.values.push_back({q[0], q[1], q[2], q[3]});
    }
    return AnimChannel::Write(w, root);
}

// Checks the cycle arithmetic by itself, then how changing the weight chooses a pair, and last how
// the facing builds up over many cycles.
TEST_F(BlenderTest, TheRunBlenderChoosesItsPairKeepsThePhaseAndCarriesTheTurnAcrossCycles) {
    // 10 is two cycles of 4 and 2 more. Here the end belongs to the next cycle, so 4 gives 0,
    // while FnCycle::Wrap keeps its end time; -1 counts back from the end to 3.
    EXPECT_EQ(FnRunBlender::CycleTime(10, 0, 4), 2.0f);
    EXPECT_EQ(FnRunBlender::CycleTime(4, 0, 4), 0.0f);
    EXPECT_EQ(FnRunBlender::CycleTime(-1, 0, 4), 3.0f);
    EXPECT_EQ(FnRunBlender::ComputeCycleIdx(10, 0, 4), 2);
    TestBank bank([](ElfObject::Writer &w) {
        std::vector<std::pair<std::string, uint32_t>> out;
        for (int i = 0; i < 4; ++i) {
            // Only the last cycle turns, by 30 degrees, so pairs made of the others should not
            // change the facing.
            const uint32_t turn = Cycle(w, 21, i == 3 ? kPi / 6 : 0.0f);
            out.push_back({"cycle" + std::to_string(i), WriteCompound(w, kCheck, {turn}, 21)});
            // The start side is clear for channel 1 only, and the second step is 6 + i frames
            // long, so each channel has a different cycle length.
            out.push_back(
                {"phase" + std::to_string(i),
                 AnimChannel::WritePhase(w, kCheck, 21, 2, i == 1 ? 0 : 1, {4, static_cast<uint8_t>(6 + i)},
                                         std::vector<uint8_t>(24, 0))});
        }
        return out;
    });
    // Builds a run blender from cycles given by number; a number may be repeated to blend a cycle
    // with itself. The returned Fn owns the blender.
    auto blender = [&](std::vector<int> cycles) {
        std::vector<AnimMemoryMap *> anims;
        std::vector<PhaseChan *> phases;
        for (int i : cycles) {
            anims.push_back(bank.Anim("cycle" + std::to_string(i)));
            phases.push_back(reinterpret_cast<PhaseChan *>(bank.Anim("phase" + std::to_string(i))));
        }
        Fn fn(Make<FnRunBlender>(AnimTypeId::ANIM_RUNBLENDER));
        EXPECT_TRUE(static_cast<FnRunBlender *>(fn.get())->SetAnims(Skel(), static_cast<int>(cycles.size()),
                                                                    anims.data(), phases.data(), nullptr));
        return fn;
    };
    Fn fn = blender({0, 1, 2, 3});
    FnRunBlender *run = static_cast<FnRunBlender *>(fn.get());
    // No pair is chosen until a weight is set, and this value cannot be mistaken for a real index.
    EXPECT_EQ(run->mIdx, -100);
    struct Weight {
        float w;
        int idx;
        float fraction;
    };
    // The whole part of the weight chooses the pair and the rest is the share of its second
    // member. Outside the range the end pair is kept and the share runs past 0 or 1: 3.5 is pair 2
    // with 1.5.
    for (Weight c : {Weight{1.25f, 1, 0.25f}, Weight{3.5f, 2, 1.5f}, Weight{-0.5f, 0, -0.5f}}) {
        run->mPrevTime = 7.0f;
        // The phase before the change. A new weight brings a new rate, so the offset must change
        // with it, or the stride would jump at the previous time.
        const float phase = run->mFreq * (run->mPrevTime + run->mOffset);
        run->SetWeight(c.w);
        EXPECT_EQ(run->mIdx, c.idx) << c.w;
        EXPECT_FLOAT_EQ(run->mWeight, c.fraction) << c.w;
        EXPECT_NEAR(run->mFreq * (run->mPrevTime + run->mOffset), phase, 1e-4f) << c.w;
    }
    // Phase channel 1's start side is clear: it starts a step later.
    run->SetWeight(0.5f);
    // Both start at frame 2, and channel 1 waits out its first step of 4 frames, which puts it at
    // 6. Its cycle count is the mean of its two steps, (4 + 7) / 2 = 5.5.
    EXPECT_EQ(run->mAlignFrame[0], 2.0f);
    EXPECT_EQ(run->mAlignFrame[1], 2.0f + 4.0f);
    EXPECT_EQ(run->mCycles[1], (4.0f + 7.0f) / 2.0f);
    float time = -1;
    EXPECT_TRUE(run->FindMatchTime({0.0f, 1.0f, 0.0f}, time));
    EXPECT_EQ(time, 0.5f);
    EXPECT_TRUE(run->FindMatchTime({30.0f, 1.0f, 0.0f}, time));
    EXPECT_EQ(time, 0.0f);

    // A straight pair leaves the facing alone; the turning cycle adds 30
    // degrees at each change of the cycle number, from the second evaluation.
    Fn straight = blender({0, 1});
    std::vector<float> pose(48);
    // Runs well past the 21 frames of a cycle, so the cycle number changes several times and a
    // drift in the facing would add up.
    for (float t = 0; t < 100; t += 7)
        ASSERT_TRUE(straight->EvalSQT(t, pose.data(), nullptr));
    const UMath::Vector4 same = static_cast<FnRunBlender *>(straight.get())->mAlignQ;
    EXPECT_NEAR(same.y, 0.0f, 1e-5f);
    EXPECT_NEAR(same.w, 1.0f, 1e-5f);
    // The turning cycle blended with itself turns 30 degrees whatever the weight.
    Fn turning = blender({3, 3});
    FnRunBlender *turn = static_cast<FnRunBlender *>(turning.get());
    // The first evaluation has no earlier cycle to compare with, so the alignment is still the
    // identity.
    ASSERT_TRUE(turning->EvalSQT(0.0f, pose.data(), nullptr));
    EXPECT_EQ(turn->mAlignQ.w, 1.0f);
    float last = 0.0f;
    int changes = 0;
    for (float t = 1; t < 200; t += 1) {
        // Read before the evaluation, which moves the cycle number on.
        const int before = turn->mCycleIdx;
        ASSERT_TRUE(turning->EvalSQT(t, pose.data(), nullptr));
        if (turn->mCycleIdx != before) {
            ++changes;
            // The angle about the vertical from y and w. After three changes it is 90 degrees, so
            // w stays positive and the angle does not wrap.
            const float angle = 2.0f * std::atan2(std::fabs(turn->mAlignQ.y), turn->mAlignQ.w);
            EXPECT_NEAR(std::fabs(angle - last), kPi / 6, 1e-3f) << t;
            last = angle;
        }
        if (changes == 3)
            break;
    }
    // Makes sure that the checks in the loop were reached, since they run only when the cycle
    // number changes.
    EXPECT_EQ(changes, 3);
}

// Gives the two cycles velocities at right angles, then takes away in turn the step lengths, the
// velocities and the facing.
TEST_F(BlenderTest, RunBlenderVelocitiesBlendDirectionAndSpeedAndCyclesOfNoLengthAreLeftOut) {
    TestBank bank([](ElfObject::Writer &w) {
        auto velocity = [&](float x, float z) {
            AnimChannel::Channel c;
            c.name = "v";
            c.type = AnimChannel::DeltaLerp;
            c.checkSum = kCheck;
            c.places = {0, 1};
            // Two equal keys, so the velocity is the same whatever time is asked for.
            c.values = {{x, z}, {x, z}};
            return AnimChannel::Write(w, c);
        };
        return std::vector<std::pair<std::string, uint32_t>>{
            {"c0", WriteCompound(w, kCheck, {Cycle(w, 11, 0)}, 11)},
            {"c1", WriteCompound(w, kCheck, {Cycle(w, 11, 0)}, 11)},
            {"p", AnimChannel::WritePhase(w, kCheck, 11, 0, 1, {4, 4}, std::vector<uint8_t>(16, 0))},
            {"flat", AnimChannel::WritePhase(w, kCheck, 11, 0, 1, {0, 0}, std::vector<uint8_t>(16, 0))},
            {"v0", velocity(1, 0)},
            {"v1", velocity(0, 1)}};
    });
    AnimMemoryMap *anims[2] = {bank.Anim("c0"), bank.Anim("c1")},
                  *vels[2] = {bank.Anim("v0"), bank.Anim("v1")};
    PhaseChan *phases[2] = {reinterpret_cast<PhaseChan *>(bank.Anim("p")),
                            reinterpret_cast<PhaseChan *>(bank.Anim("p"))};
    Fn fn(Make<FnRunBlender>(AnimTypeId::ANIM_RUNBLENDER));
    FnRunBlender *run = static_cast<FnRunBlender *>(fn.get());
    ASSERT_TRUE(run->SetAnims(Skel(), 2, anims, phases, vels));
    run->SetWeight(0.5f);
    float v[2] = {0, 0};
    ASSERT_TRUE(fn->EvalVel2D(1.0f, v));
    // The directions (1, 0) and (0, 1) meet at 45 degrees and the speed stays 1, so each part is
    // the root of 0.5, about 0.707. Averaging the vectors would give 0.5 each, a slower run.
    EXPECT_NEAR(v[0], std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(v[1], std::sqrt(0.5f), 1e-4f);
    // Members whose steps have no length give no rate: nothing divides by them.
    PhaseChan *flat[2] = {reinterpret_cast<PhaseChan *>(bank.Anim("flat")),
                          reinterpret_cast<PhaseChan *>(bank.Anim("flat"))};
    Fn still(Make<FnRunBlender>(AnimTypeId::ANIM_RUNBLENDER));
    FnRunBlender *zero = static_cast<FnRunBlender *>(still.get());
    ASSERT_TRUE(zero->SetAnims(Skel(), 2, anims, flat, nullptr));
    zero->SetWeight(0.25f);
    // With steps of no length there is no cycle to take a rate from, and the rate stays at 1; the
    // pose can still be evaluated.
    EXPECT_EQ(zero->mFreq, 1.0f);
    std::vector<float> pose(48);
    EXPECT_TRUE(still->EvalSQT(3.0f, pose.data(), nullptr));
    EXPECT_FALSE(still->EvalVel2D(3.0f, v)); // no velocity channels
    // A facing of no length leaves the alignment alone.
    UMath::Vector4 q;
    const float none[2] = {0, 0}, some[2] = {1, 0};
    // A vector of no length has no direction, so no angle to the other one exists and the answer
    // is the identity.
    FnRunBlender::ComputeAlignQ(none, some, q);
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(q.y, 0.0f);

    // A turn blender over two run blenders plays their blend.
    Fn other(Make<FnRunBlender>(AnimTypeId::ANIM_RUNBLENDER));
    ASSERT_TRUE(static_cast<FnRunBlender *>(other.get())->SetAnims(Skel(), 2, anims, phases, nullptr));
    // The turn blender drives the run blenders through plain pointers; the two Fn objects above
    // still own them.
    FnRunBlender *runs[2] = {run, static_cast<FnRunBlender *>(other.get())};
    Fn turnFn(Make<FnTurnBlender>(AnimTypeId::ANIM_TURNBLENDER));
    FnTurnBlender *turn = static_cast<FnTurnBlender *>(turnFn.get());
    ASSERT_TRUE(turn->SetAnims(Skel(), 2, runs));
    // With two members there is one pair, number 0, and 0.5 is the middle of it.
    turn->SetWeight(0.5f);
    EXPECT_EQ(turn->mIdx, 0);
    EXPECT_TRUE(turnFn->EvalSQT(2.0f, pose.data(), nullptr));
    // The root's quaternion must still have length one after passing through both levels of
    // blending.
    EXPECT_NEAR(pose[4] * pose[4] + pose[5] * pose[5] + pose[6] * pose[6] + pose[7] * pose[7], 1.0f, 1e-4f);
}

} // namespace
