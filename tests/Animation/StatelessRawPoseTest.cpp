// Stateless channels, raw pose channels and pose animations: the bank's own
// evaluators shared by every user, keys found around a time and blended,
// frames read through their signatures, poses of a palette eased between keys.
#include "tests/Animation/AnimTestSupport.hpp"

#include "QivGL4Anim/FnRawPose.hpp"
#include "QivGL4Anim/FnStateless.hpp"
#include "QivGL4Anim/MemoryPoolManager.hpp"
#include "Nokra/bMemory.hpp"
#include "tools/lib/AnimChannelWriter.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace AnimTest;
using namespace QivGL4Anim;

namespace {

// Exercises the evaluators that turn stored animation records into poses: stateless channels keyed
// by time or by frame, raw pose frames, and animations that ease through a palette of poses. The
// tests write records, link them as a bank, ask for an evaluator and evaluate it into 48 floats,
// 12 for each of 4 bones. The check-sum below goes into both the records and the fixture's
// skeleton, since the two are matched by it. An evaluator that belongs to its bank is handed out
// again on a second request and keeps its last key between calls.
constexpr uint16_t kCheck = 0x5151;

class StatelessRawPoseTest : public ::testing::Test {
protected:
    void SetUp() override {
        Start();
        mSkeleton = std::make_unique<LoadedSkeleton>(kCheck, 4);
    }
    std::unique_ptr<LoadedSkeleton> mSkeleton;
};

// Builds a rotation channel that moves bones 1 and 2 and holds bones 0 and 3 constant. Bone 1
// turns about X, bone 2 about Y at twice the rate. Times, when given, leave out key 0, which sits
// at time 0: four keys go with {10, 20, 30}. Without times, a key's number is its time.
AnimChannel::Channel StatelessQ(int keys, std::vector<uint16_t> times = {}) {
    AnimChannel::Channel c;
    c.name = "q";
    c.type = AnimChannel::StatelessQ;
    c.checkSum = kCheck;
    c.bones = {1, 2};
    c.keyTimes = times;
    for (int k = 0; k < keys; ++k) {
        const float h = 0.1f * static_cast<float>(k);
        c.values.push_back({std::sin(h), 0, 0, std::cos(h), 0, std::sin(2 * h), 0, std::cos(2 * h)});
    }
    c.constBones = {0, 3};
    // The first constant is not of unit length, so a reader that normalised it would not return
    // 0.5 and 0.75.
    c.constValues = {{0, 0, 0.5f, 0.75f}, {0.25f, 0, 0, 1}};
    return c;
}

// A race's banks link while the main pool lends to the code overlay's
// pool and unlink before that pool closes: round after round, the side
// table of their evaluators takes nothing from it and keeps its room.
TEST_F(StatelessRawPoseTest, BanksLinkedAgainAndAgainWhileTheMainPoolLendsLeaveNothingInTheLendingPool) {
    const int capacity = InBankEvaluators::Capacity();
    const int lent = bGetFreeMemoryPoolNum();
    ASSERT_GT(lent, 0);
    constexpr int kSize = 1 << 20;
    void *region = bMalloc(kSize, bMemoryAlignmentFlags(128));
    ASSERT_NE(region, nullptr);
    bInitMemoryPool(lent, region, kSize, "LentTo");
    // From here the new pool is pool 0's overflow, so memory taken during a round can come out of
    // it.
    bMemorySetOverflowPoolNumber(0, lent);
    int left = 0, round = 0;
    // Stops after the first round that leaves something. The counter is raised before left is
    // tested again, so blocks left by the third round are reported as round 3.
    for (; round < 100 && left == 0; ++round) {
        {
            TestBank bank([](ElfObject::Writer &w) {
                return std::vector<std::pair<std::string, uint32_t>>{
                    {"a", AnimChannel::Write(w, StatelessQ(4))}, {"b", AnimChannel::Write(w, StatelessQ(3))}};
            });
            // EXPECT and not ASSERT: an early return would skip the clean-up after the loop and
            // leave the overflow pool set for later tests.
            EXPECT_TRUE(bank.Linked_());
            EXPECT_NE(AnimBank::NewFnAnim(bank.Anim("a")), nullptr);
            EXPECT_NE(AnimBank::NewFnAnim(bank.Anim("b")), nullptr);
        }
        void *live[8];
        // The bank's scope has closed, so a block still counted here has outlived the bank.
        left = bMemoryGetAllocations(lent, live, 8);
    }
    // The order matters: lending ends before the pool closes, and the pool closes before its
    // memory is given back.
    bMemorySetOverflowPoolNumber(0, -1);
    bCloseMemoryPool(lent);
    bFree(region);
    EXPECT_EQ(left, 0) << "after round " << round;
    EXPECT_EQ(InBankEvaluators::Capacity(), capacity);
}

TEST_F(StatelessRawPoseTest, PackedComponentsUnpackAsTheirBitsSay) {
    struct Case {
        uint16_t packed;
        float value;
    };
    for (Case c :
         {Case{0x7F00, 1.0f}, Case{0xFF00, -1.0f}, Case{0, 0.0f}, Case{0x7E00, 0.5f}, Case{0x8000, -0.0f}}) {
        // Lowering 0x7F00 by 0x0100 halves the value, from 1.0 to 0.5, and the top bit is the
        // sign. As -0.0 compares equal to 0.0, it is the packing check that tells 0x8000 from 0.
        EXPECT_EQ(UnpackFloat(c.packed), c.value) << std::hex << c.packed;
        EXPECT_EQ(AnimChannel::PackFloat(c.value), c.packed);
    }
}

TEST_F(StatelessRawPoseTest, KeysAreFoundAroundTheTimeFromAnyCachedKeyAndTheEvaluatorIsTheBanks) {
    // The side table took its room when the library started: a bank linked
    // later takes none.
    const int capacity = InBankEvaluators::Capacity();
    EXPECT_GE(capacity, 64);
    TestBank bank([](ElfObject::Writer &w) {
        return std::vector<std::pair<std::string, uint32_t>>{
            {"timed", AnimChannel::Write(w, StatelessQ(4, {10, 20, 30}))},
            {"frames", AnimChannel::Write(w, StatelessQ(4))}};
    });
    ASSERT_TRUE(bank.Linked_());
    EXPECT_EQ(InBankEvaluators::Capacity(), capacity);
    FnAnim *timed = AnimBank::NewFnAnim(bank.Anim("timed"));
    ASSERT_NE(timed, nullptr);
    EXPECT_EQ(AnimBank::NewFnAnim(bank.Anim("timed")), timed); // the same, rebound
    float length = 0;
    ASSERT_TRUE(timed->GetLength(length));
    // The length is the last key's time plus one: 30 + 1 here, and 3 + 1 for the channel keyed by
    // frame.
    EXPECT_EQ(length, 31.0f);
    FnAnim *frames = AnimBank::NewFnAnim(bank.Anim("frames"));
    ASSERT_TRUE(frames->GetLength(length));
    EXPECT_EQ(length, 4.0f);
    MemoryPoolManager::DeleteFnAnim(timed); // the bank keeps it
    FnStatelessQ *q = static_cast<FnStatelessQ *>(timed);
    std::vector<float> pose(48, 0.0f);
    const auto &keys = StatelessQ(4).values;
    // The channel stores its values packed into 16 bits, so the expected ones go through the same
    // packing to carry the same rounding.
    auto unpacked = [](float v) { return UnpackFloat(AnimChannel::PackFloat(v)); };
    // Time 5: key 0 and half-way to key 1, blended linearly, not normalised.
    ASSERT_TRUE(timed->EvalSQT(5.0f, pose.data(), nullptr));
    // Key 0 lies at time 0 and key 1 at 10, so time 5 caches key 0 and blends with a fraction of
    // 0.5.
    EXPECT_EQ(q->mPrevKey, 0);
    EXPECT_FLOAT_EQ(pose[12 + 4],
                    unpacked(keys[0][0]) + (unpacked(keys[1][0]) - unpacked(keys[0][0])) * 0.5f);
    EXPECT_FLOAT_EQ(pose[24 + 5],
                    unpacked(keys[0][5]) + (unpacked(keys[1][5]) - unpacked(keys[0][5])) * 0.5f);
    // The constant rotations of bones 0 and 3.
    EXPECT_EQ(pose[6], 0.5f);
    EXPECT_EQ(pose[7], 0.75f);
    EXPECT_EQ(pose[36 + 4], 0.25f);
    // Time 20: key 2 exactly; past the end key 3 unblended.
    timed->EvalSQT(20.0f, pose.data(), nullptr);
    EXPECT_EQ(q->mPrevKey, 2);
    EXPECT_EQ(pose[12 + 4], unpacked(keys[2][0]));
    timed->EvalSQT(99.0f, pose.data(), nullptr);
    EXPECT_EQ(q->mPrevKey, 3);
    EXPECT_EQ(pose[12 + 4], unpacked(keys[3][0]));
    // Back from a key far ahead: the key a fresh search finds.
    for (float t : {25.0f, 12.0f, 3.0f, 29.5f, 10.0f}) {
        // Each pass starts from the key the pass before left behind: 25 steps back from key 3,
        // cached at time 99, to key 2, while 29.5 moves on from key 0, cached at time 3, to key 2.
        std::vector<float> a(48, 0.0f), b(48, 0.0f);
        timed->EvalSQT(t, a.data(), nullptr);
        const uint16_t found = q->mPrevKey;
        // Resetting the cached key makes the second evaluation search from the start; both have to
        // agree in key and in pose.
        q->mPrevKey = 0;
        timed->EvalSQT(t, b.data(), nullptr);
        EXPECT_EQ(found, q->mPrevKey) << t;
        EXPECT_EQ(a, b) << t;
    }
}

TEST_F(StatelessRawPoseTest,
       AMaskLeavesOutBonesButNotTheOthersOwnValuesAndTheLinkedFloatsComeWithOneQuestion) {
    TestBank bank([](ElfObject::Writer &w) {
        AnimChannel::Channel f3;
        f3.name = "f3";
        f3.type = AnimChannel::StatelessF3;
        f3.checkSum = kCheck;
        // Places are float indices into the pose: 8 is bone 0's translation and 20 = 12 + 8 is
        // bone 1's. Each key holds three floats per place. The constant place 32 = 24 + 8 is bone
        // 2's translation.
        f3.places = {8, 20};
        for (int k = 0; k < 3; ++k)
            f3.values.push_back({0.1f * k, 1, 2, 3, 4, 0.2f * k});
        f3.constPlaces = {32};
        f3.constValues = {{7, 8, 9}};
        // Written first because the rotation channel has to store its position. It is not listed
        // in the bank and is reached through that link alone.
        const uint32_t linked = AnimChannel::Write(w, f3);
        AnimChannel::Channel q = StatelessQ(3);
        q.linkedF3 = linked;
        return std::vector<std::pair<std::string, uint32_t>>{{"arm", AnimChannel::Write(w, q)}};
    });
    FnAnim *fn = AnimBank::NewFnAnim(bank.Anim("arm"));
    ASSERT_NE(fn, nullptr);
    std::vector<float> all(48, -1.0f);
    ASSERT_TRUE(fn->EvalSQT(1.5f, all.data(), nullptr));
    EXPECT_NEAR(all[8], 0.15f, 1e-4f); // the linked float channel
    EXPECT_EQ(all[11], 1.0f);          // blended: 1.0 as the fourth float
    EXPECT_EQ(all[32], 7.0f);
    BoneMask mask{};
    mask.SetBone(2);
    mask.SetBone(3);
    std::vector<float> masked(48, -1.0f);
    ASSERT_TRUE(fn->EvalSQT(1.5f, masked.data(), &mask));
    for (int b = 0; b < 4; ++b)
        for (int i = 4; i < 12; ++i) {
            // Bone 2's constant translation fills 32 to 34; a masked evaluation leaves 35, the
            // float after it, at the fill value.
            const size_t at = static_cast<size_t>(12 * b + i);
            if (b == 2 || b == 3)
                EXPECT_EQ(masked[at], at == 35 ? -1.0f : all[at]) << b << " " << i;
            else
                EXPECT_EQ(masked[at], -1.0f) << b << " " << i;
        }
    // The evaluator holds the address of the last mask, not a copy, so the pointer means something
    // only while that mask lives.
    EXPECT_EQ(static_cast<FnStatelessQ *>(fn)->mBoneMask, &mask);
}

TEST_F(StatelessRawPoseTest, RecordsThatDoNotFitGiveNoEvaluatorWithOneMessage) {
    AnimChannel::Channel many;
    many.name = "many";
    many.type = AnimChannel::StatelessF3;
    many.checkSum = kCheck;
    // i % 12 keeps each place inside the pose, so it is the count, one above 160, that gets the
    // record refused.
    for (int i = 0; i < 161; ++i)
        many.places.push_back(static_cast<uint16_t>(i % 12));
    many.values.assign(2, std::vector<float>(3 * 161, 0.0f));
    AnimChannel::Channel far = StatelessQ(2);
    // Bone 9 lies outside the four-bone skeleton. It is second in the list, so the message calls
    // it rotation 1.
    far.bones = {1, 9};
    std::string text = CaughtPrints([&] {
        TestBank bank([&](ElfObject::Writer &w) {
            return std::vector<std::pair<std::string, uint32_t>>{{"many", AnimChannel::Write(w, many)},
                                                                 {"far", AnimChannel::Write(w, far)}};
        });
        EXPECT_EQ(AnimBank::NewFnAnim(bank.Anim("many")), nullptr);
        EXPECT_EQ(AnimBank::NewFnAnim(bank.Anim("far")), nullptr);
    });
    EXPECT_NE(text.find("its 161 vectors are more than the 160 a masked evaluation lists"), std::string::npos)
        << text;
    EXPECT_NE(text.find("rotation 1 names bone 9 of a 4-bone skeleton"), std::string::npos) << text;
}

// ---- raw poses ----

// Bone 0: a quaternion; bone 1: Euler angles and a translation; bone 2
// none; bone 3 a translation. Frames 0 to 3.
AnimChannel::Channel Raw() {
    AnimChannel::Channel c;
    c.name = "raw";
    c.type = AnimChannel::RawPose;
    c.checkSum = kCheck;
    // One list per bone: 0 is a quaternion of four floats, 1 is Euler angles and 2 a translation,
    // of three each. A frame therefore has 4 + 3 + 3 + 3 = 13 floats, with no gap for bone 2.
    c.signature = {{0}, {1, 2}, {}, {2}};
    for (int f = 0; f < 4; ++f) {
        const float h = 0.2f * static_cast<float>(f);
        c.values.push_back(
            {std::sin(h), 0, 0, std::cos(h), 30.0f * f, 0, 0, 1.0f * f, 2, 3, 10.0f + f, 0, 0});
    }
    return c;
}

TEST_F(StatelessRawPoseTest, ARawPoseReadsItsFramesThroughItsSignatures) {
    TestBank bank([](ElfObject::Writer &w) {
        AnimChannel::Channel euler;
        euler.name = "euler";
        euler.type = AnimChannel::RawPose;
        euler.checkSum = kCheck;
        // Describes one bone of the four. The angle is in degrees: 90 about X gives sin 45 = cos
        // 45 = 0.7071 in the checks below.
        euler.signature = {{1}};
        euler.values = {{90, 0, 0}};
        return std::vector<std::pair<std::string, uint32_t>>{{"raw", AnimChannel::Write(w, Raw())},
                                                             {"euler", AnimChannel::Write(w, euler)}};
    });
    Fn fn(MemoryPoolManager::NewFnAnim(bank.Anim("raw")));
    ASSERT_NE(fn, nullptr);
    FnRawPoseChannel *raw = static_cast<FnRawPoseChannel *>(fn.get());
    EXPECT_TRUE(raw->IsInterp());
    std::vector<float> at2(48, 0), at3(48, 0), blend(48, 0), exact(48, 0);
    fn->EvalSQT(2.0f, at2.data(), nullptr);
    fn->EvalSQT(3.0f, at3.data(), nullptr);
    fn->EvalSQT(2.7f, blend.data(), nullptr);
    EXPECT_FLOAT_EQ(blend[12 + 8], 2.0f + (3.0f - 2.0f) * 0.7f); // translation blended
    EXPECT_EQ(blend[24 + 4], 0.0f);                              // bone 2 untouched
    // Without blending the time is cut down to frame 2, not rounded to the nearer frame 3.
    raw->SetInterp(false);
    fn->EvalSQT(2.7f, exact.data(), nullptr);
    EXPECT_EQ(exact, at2);
    raw->SetInterp(true);
    std::vector<float> last(48, 0), late(48, 0), early(48, 0), first(48, 0);
    // Frame 3 is the last, so 3.5 has nothing to blend towards and gives it unchanged. Later times
    // are held there too, and negative ones at frame 0.
    fn->EvalSQT(3.5f, last.data(), nullptr);
    fn->EvalSQT(1000.0f, late.data(), nullptr);
    fn->EvalSQT(-3.0f, early.data(), nullptr);
    fn->EvalSQT(0.0f, first.data(), nullptr);
    EXPECT_EQ(last, at3);
    EXPECT_EQ(late, at3);
    EXPECT_EQ(early, first);
    // A mask of bone 1 only: bone 0, first in the frame, is left alone.
    BoneMask mask{};
    mask.SetBone(1);
    std::vector<float> masked(48, -1.0f);
    fn->EvalSQT(3.0f, masked.data(), &mask);
    EXPECT_EQ(masked[4], -1.0f);
    // Bone 1's translation starts at float 7 of the frame, so the right value here shows that bone
    // 0's four floats were stepped over although the mask leaves that bone out.
    EXPECT_EQ(masked[12 + 8], 3.0f);
    EXPECT_EQ(masked[36 + 8], -1.0f);
    float length = 0;
    EXPECT_TRUE(fn->GetLength(length));
    EXPECT_EQ(length, 4.0f);
    Fn euler(MemoryPoolManager::NewFnAnim(bank.Anim("euler")));
    std::vector<float> q(48, 0);
    euler->EvalSQT(0.0f, q.data(), nullptr);
    EXPECT_NEAR(q[4], 0.7071068f, 1e-6f);
    EXPECT_NEAR(q[5], 0.0f, 1e-6f);
    EXPECT_NEAR(q[6], 0.0f, 1e-6f);
    EXPECT_NEAR(q[7], 0.7071068f, 1e-6f);
}

TEST_F(StatelessRawPoseTest, ABadSignatureWordIsReportedOnceAndItsRecordGivesNoEvaluator) {
    AnimChannel::Channel bad = Raw();
    std::string text = CaughtPrints([&] {
        TestBank bank([&](ElfObject::Writer &w) {
            const uint32_t at = AnimChannel::Write(w, bad);
            // Bone 1's Euler word (the 4th word of each signature) becomes 7.
            w.Set32(at + 16 + 4 * 3, 7);
            w.Set32(at + 16 + 4 * 11, 7);
            return std::vector<std::pair<std::string, uint32_t>>{{"bad", at}};
        });
        EXPECT_EQ(MemoryPoolManager::NewFnAnim(bank.Anim("bad")), nullptr);
        EXPECT_EQ(MemoryPoolManager::NewFnAnim(bank.Anim("bad")), nullptr);
    });
    // The whole text is compared, so two failed requests together print this one line and nothing
    // else.
    EXPECT_EQ(text, "Bad signature channel type\n");
}

// ---- pose animations ----

TEST_F(StatelessRawPoseTest, APoseAnimationEasesBetweenThePosesOfItsKeys) {
    ElfObject::Writer w;
    AnimChannel::PosePalette palette;
    // Float 16 is bone 1's quaternion and 20 its translation. A pose lists its quaternions first,
    // then its translations padded to four floats: 4 + 4 = 8.
    palette.dofs = {16, 20};
    palette.numQs = 1;
    palette.numTs = 1;
    palette.poses = {
        {0, 0, 0, 1, 1, 2, 3, 0}, {0, 0.7071068f, 0, 0.7071068f, 3, 2, 1, 0}, {1, 0, 0, 0, 0, 0, 0, 0}};
    AnimChannel::WritePosePaletteBank(w, "poses", kCheck, {palette});
    const uint32_t anim = AnimChannel::WritePoseAnim(w, kCheck, 0, {0, 1, 2}, {0, 1, 2});
    WriteBank(w, "posebank", {{"pose", anim}});
    Linked image(w.Build());
    ASSERT_TRUE(image.loader->IsResolved());
    const PosePaletteBank *poses = static_cast<const PosePaletteBank *>(image.Find("PosePaletteBank"));
    // WritePoseAnim returns a position within the image's data, so the data's own offset is added
    // to reach the record.
    AnimMemoryMap *map =
        reinterpret_cast<AnimMemoryMap *>(image.image.Data() + ElfObject::Writer::kDataOffset + anim);
    FnAnim *fn = AnimBank::NewFnAnim(map);
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(AnimBank::NewFnAnim(map), fn);
    EXPECT_EQ(fn->GetTargetCheckSum(), kCheck);
    // The palette bank suits the skeleton and evaluators of its check-sum only.
    LoadedChunk other(BCHUNK_QIVGL_SKELETONS, ChainSkeleton(kCheck + 1, 2, "other"), LoaderQivGLSkeletons,
                      UnloaderQivGLSkeletons);
    EXPECT_TRUE(poses->IsSkelCompatible(mSkeleton->Get()));
    EXPECT_FALSE(poses->IsSkelCompatible(GetSkeletonFromList(bStringHash("other"))->m_pSkeleton));
    EXPECT_FALSE(poses->IsSkelCompatible(nullptr));
    EXPECT_TRUE(poses->IsAnimCompatible(fn));
    EXPECT_FALSE(poses->IsAnimCompatible(nullptr));
    // Set to 1 first, so the 0 read back must have been written by the call.
    float length = 1;
    EXPECT_TRUE(fn->GetLength(length));
    EXPECT_EQ(length, 0.0f);
    // s is the eased fraction 3t^2 - 2t^3: t = 0.25 gives 0.1875 - 0.03125 = 0.15625, and the x
    // translation becomes 1 + 2 * 0.15625 = 1.3125. A time before the first key is held at that
    // key's pose.
    struct Case {
        float t, s;
    };
    for (Case c : {Case{0.5f, 0.5f}, Case{0.25f, 0.15625f}, Case{-1.0f, 0.0f}, Case{0.0f, 0.0f}}) {
        std::vector<float> pose(48, 0);
        ASSERT_TRUE(fn->EvalPose(c.t, poses, pose.data()));
        EXPECT_FLOAT_EQ(pose[20], 1.0f + (3.0f - 1.0f) * c.s) << c.t;
    }
    std::vector<float> pose(48, 0);
    fn->EvalPose(1.0f, poses, pose.data());
    EXPECT_EQ(pose[20], 3.0f); // on key 1: its pose
    fn->EvalPose(1.5f, poses, pose.data());
    EXPECT_FLOAT_EQ(pose[20], 3.0f - 3.0f * 0.5f);
    // The quaternions blend on the shorter arc.
    fn->EvalPose(0.5f, poses, pose.data());
    // Half-way from no turn to a quarter turn about Y is 45 degrees, so these are the sine and
    // cosine of 22.5 degrees.
    EXPECT_NEAR(pose[17], 0.3826834f, 1e-5f);
    EXPECT_NEAR(pose[19], 0.9238795f, 1e-5f);
    fn->EvalPose(5.0f, poses, pose.data());
    EXPECT_EQ(pose[16], 1.0f); // after the last key: pose 2
}

} // namespace
