// The skeleton: its rest pose, mirroring a pose, local poses turned into
// model-space transforms, and the quaternion of a transform.
#include "tests/Animation/AnimTestSupport.hpp"

#include "tests/Support/TestRng.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace AnimTest;
using namespace QivGL4Anim;

namespace {

// Checks the skeleton code on small skeletons written into an ELF image, linked, and looked up by
// name, and then the transform type on its own. A pose is one flat array with 12 floats a bone:
// three axis scales, a fourth scale at 3, the quaternion at 4 to 7, the translation at 8 to 10
// and, in the rest pose, a 1 at 11. The tests index it as 12 * bone + float. Expected values come
// from the written bones or from a second calculation in double precision.
class SkeletonTest : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
};

// A hip (middle line) with a left (1) and a right (2) leg.
std::vector<uint8_t> Legs(const std::vector<float> *scales) {
    ElfObject::Writer w;
    // The number after each translation is the bone's mirror partner: the hip names itself, while
    // legs 1 and 2 name each other. A null scales pointer writes a skeleton without the fourth
    // scales.
    WriteSkeleton(w, "legs", 0x4E45,
                  {{-1, {0, 0, 0, 1}, {0, 1, 0}, 0, {1, 2, 3}},
                   {0, {0.1f, 0.2f, 0.3f, 0.927362f}, {0.2f, -0.5f, 0.1f}, 2},
                   {0, {-0.1f, -0.2f, 0.3f, 0.927362f}, {0.2f, -0.5f, -0.1f}, 1}},
                  scales);
    return w.Build();
}

std::vector<float> RandomPose(TestRng &rng, int bones) {
    // The quaternions are left unnormalised, so the exact comparisons hold only if mirroring moves
    // and negates floats without rescaling them.
    std::vector<float> pose(12 * static_cast<size_t>(bones));
    for (float &v : pose)
        v = rng.Between(-1, 1);
    return pose;
}

TEST_F(SkeletonTest, TheStillPoseIsTheRestPoseWithOneForMissingScalesAndKeepsBonesOutsideTheMask) {
    Linked plain(Legs(nullptr));
    const std::vector<float> scales = {0.5f, 2.0f, 4.0f};
    Linked scaled(Legs(&scales));
    const Skeleton *a = static_cast<const Skeleton *>(plain.Find("Skeleton"));
    const Skeleton *b = static_cast<const Skeleton *>(scaled.Find("Skeleton"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // No bone here holds -7, so a slot that still has it was not written.
    std::vector<float> pose(36, -7.0f);
    a->GetStillPose(pose.data(), nullptr);
    const float hip[12] = {1, 2, 3, 1, 0, 0, 0, 1, 0, 1, 0, 1};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(pose[static_cast<size_t>(i)], hip[i]) << i;
    EXPECT_EQ(pose[12 + 3], 1.0f);
    EXPECT_EQ(pose[12 + 11], 1.0f);
    EXPECT_FLOAT_EQ(pose[24 + 5], -0.2f);
    BoneMask mask{};
    mask.SetBone(1);
    std::vector<float> masked(36, -7.0f);
    b->GetStillPose(masked.data(), &mask);
    EXPECT_EQ(masked[12 + 3], 2.0f);
    EXPECT_EQ(masked[0], -7.0f);
    EXPECT_EQ(masked[24], -7.0f);
}

TEST_F(SkeletonTest, MirroringTwiceGivesThePoseBackAndInPlaceMirrorsPairsAndTheMiddleLine) {
    Linked image(Legs(nullptr));
    Skeleton *s = static_cast<Skeleton *>(image.Find("Skeleton"));
    ASSERT_NE(s, nullptr);
    TestRng rng{77};
    const std::vector<float> pose = RandomPose(rng, 3);
    std::vector<float> source = pose, once(36, 0.0f), twice(36, 0.0f);
    s->MirrorPose(source.data(), once.data(), true, nullptr);
    // The left leg's rotation and translation land on the right leg, mirrored in Z.
    EXPECT_EQ(once[24 + 4], -pose[12 + 4]);
    EXPECT_EQ(once[24 + 6], pose[12 + 6]);
    EXPECT_EQ(once[24 + 10], -pose[12 + 10]);
    // Into a separate buffer the scales come from the partner bone too, unlike the in-place call
    // below.
    EXPECT_EQ(once[24 + 0], pose[12 + 0]);
    // Two swaps and two sign changes restore the same bits, so exact equality is right. Scales are
    // left out of the comparison.
    s->MirrorPose(once.data(), twice.data(), true, nullptr);
    for (int b = 0; b < 3; ++b)
        for (int i = 4; i <= 10; ++i)
            EXPECT_EQ(twice[12 * static_cast<size_t>(b) + static_cast<size_t>(i)],
                      pose[12 * static_cast<size_t>(b) + static_cast<size_t>(i)])
                << b << " " << i;

    std::vector<float> inPlace = pose;
    // Source and target are one array, so a pair has to be exchanged: writing leg 2 first would
    // lose the values leg 1 still needs.
    s->MirrorPose(inPlace.data(), inPlace.data(), true, nullptr);
    EXPECT_EQ(inPlace[4], -pose[4]);
    EXPECT_EQ(inPlace[5], -pose[5]);
    EXPECT_EQ(inPlace[6], pose[6]);
    EXPECT_EQ(inPlace[10], -pose[10]);
    EXPECT_EQ(inPlace[12 + 4], -pose[24 + 4]);
    EXPECT_EQ(inPlace[24 + 9], pose[12 + 9]);
    EXPECT_EQ(inPlace[12 + 0], pose[12 + 0]); // scales stay

    // Not local: the root turns half a turn about Y as well.
    std::vector<float> world(36, 0.0f);
    // The mirrored root quaternion is (-x, -y, z, w). Multiplied by the half turn (0, 1, 0, 0) it
    // becomes (z, w, x, y). The same turn takes the mirrored translation (x, y, -z) to (-x, y, z).
    s->MirrorPose(source.data(), world.data(), false, nullptr);
    EXPECT_EQ(world[4], pose[6]);
    EXPECT_EQ(world[5], pose[7]);
    EXPECT_EQ(world[6], pose[4]);
    EXPECT_EQ(world[7], pose[5]);
    EXPECT_EQ(world[8], -pose[8]);
    EXPECT_EQ(world[10], pose[10]);
}

// The transform of a bone in double: scaled axes, then the translation.
void Local(const float *p, double m[4][4]) {
    // Each row is where one of the bone's axes ends up. With q = (0, 0, 0.7071, 0.7071), a quarter
    // turn about Z, the first row is about (0, 1, 0): X ends on Y.
    const double x = p[4], y = p[5], z = p[6], w = p[7];
    const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)},
                            {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)},
                            {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)}};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            m[i][j] = p[i] * r[i][j];
        m[i][3] = 0;
    }
    // The fourth scale multiplies the X column after the rotation, so it stretches along the
    // parent's X axis, not the bone's. The translation row is left out of it.
    for (int i = 0; i < 3; ++i)
        m[i][0] *= p[3];
    m[3][0] = p[8], m[3][1] = p[9], m[3][2] = p[10], m[3][3] = 1;
}

TEST_F(SkeletonTest, AChainsModelTransformsAreEachLocalTransformTimesItsParents) {
    Linked image(ChainSkeleton(0x3C3C, 3));
    Skeleton *s = static_cast<Skeleton *>(image.Find("Skeleton"));
    ASSERT_NE(s, nullptr);
    TestRng rng{5};
    std::vector<float> pose(36);
    for (int b = 0; b < 3; ++b) {
        float *p = pose.data() + 12 * b;
        // The formula in Local holds for unit quaternions, so the random one is divided by its
        // length, sqrt(n).
        double q[4], n = 0;
        for (double &c : q) {
            c = rng.Between(-1, 1);
            n += c * c;
        }
        for (int i = 0; i < 3; ++i)
            p[i] = rng.Between(0.5f, 1.5f);
        p[3] = rng.Between(0.5f, 1.5f);
        for (int i = 0; i < 4; ++i)
            p[4 + i] = static_cast<float>(q[i] / std::sqrt(n));
        for (int i = 8; i < 11; ++i)
            p[i] = rng.Between(-1, 1);
        p[11] = 1;
    }
    QivGL4::Transform t[3];
    s->PoseSQTToGlobal(pose.data(), t, nullptr);
    double global[3][4][4];
    for (int b = 0; b < 3; ++b) {
        double local[4][4];
        Local(pose.data() + 12 * b, local);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                // Points are row vectors: they pass through the bone's own transform first, so
                // local stands on the left. Bone 0 has no parent and is multiplied by the
                // identity.
                double sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += local[i][k] * (b ? global[b - 1][k][j] : (k == j ? 1.0 : 0.0));
                global[b][i][j] = sum;
            }
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(t[b].m[i][j], global[b][i][j], 1e-5) << b << " " << i << " " << j;
    }
    // Bones outside the mask keep their transforms, and their children use them.
    BoneMask mask{};
    mask.SetBone(2);
    QivGL4::Transform kept[3];
    for (auto &k : kept)
        k.BuildSQT(1, 1, 1, 0, 0, 0, 1, 0, 5, 0);
    // All three transforms start as a shift of 5 along Y. Bone 1 keeps that shift, which has no
    // rotation or scale, so bone 2's height is 5 plus its own y.
    s->PoseSQTToGlobal(pose.data(), kept, &mask);
    EXPECT_EQ(kept[1].m[3][1], 5.0f);
    EXPECT_NEAR(kept[2].m[3][1], 5.0 + pose[12 * 2 + 9], 1e-5);
}

TEST_F(SkeletonTest, TheQuaternionOfATransformComesFromTheBranchOfItsLargestDiagonal) {
    QivGL4::Transform t;
    UMath::Vector4 q, tr;
    t.BuildSQT(1, 1, 1, 0, 0, 0, 1, 3, 4, 5);
    t.ExtractQuatTrans(&q, &tr);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(tr.x, 3.0f);
    EXPECT_EQ(tr.z, 5.0f);
    EXPECT_EQ(tr.w, 1.0f);
    // Half a turn about Z: trace -1, m[2][2] the largest.
    t.BuildSQT(1, 1, 1, 0, 0, 1, 0, 0, 0, 0);
    t.ExtractQuatTrans(&q, nullptr);
    EXPECT_EQ(q.z, 1.0f);
    EXPECT_EQ(q.w, 0.0f);
    // Each other branch gives its rotation back (up to sign).
    const float cases[][4] = {
        {1, 0, 0, 0}, {0, 1, 0, 0}, {0.5f, 0.5f, 0.5f, 0.5f}, {0.8f, 0.1f, 0.3f, -0.5f}};
    for (const auto &c : cases) {
        const float n = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2] + c[3] * c[3]);
        t.BuildSQT(1, 1, 1, c[0] / n, c[1] / n, c[2] / n, c[3] / n, 0, 0, 0);
        t.ExtractQuatTrans(&q, nullptr);
        // q and -q are the same rotation, so for unit quaternions a dot product of 1 or of -1 is a
        // match.
        const float dot = q.x * c[0] / n + q.y * c[1] / n + q.z * c[2] / n + q.w * c[3] / n;
        EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f) << c[0] << " " << c[1];
    }
}

TEST_F(SkeletonTest, ASkeletonWhoseBonesDoNotFitItsImageIsRefused) {
    struct Case {
        const char *what;
        std::vector<TestBone> bones;
        const char *why;
    };
    // Bone 1 names itself as parent, which is already refused: a parent's index has to be smaller
    // than its child's. The second skeleton has one bone, so mirror index 3 points at none.
    const Case cases[] = {
        {"a child before its parent",
         {{-1, {0, 0, 0, 1}, {0, 0, 0}, 0}, {1, {0, 0, 0, 1}, {0, 0, 0}, 1}},
         "parent does not come before"},
        {"a mirror outside", {{-1, {0, 0, 0, 1}, {0, 0, 0}, 3}}, "mirror bone"},
    };
    for (const Case &c : cases) {
        ElfObject::Writer w;
        WriteSkeleton(w, "bad", 1, c.bones);
        Linked image(w.Build());
        const char *why = nullptr;
        EXPECT_FALSE(
            Skeleton::Check(image.Find("Skeleton"), ImageSpan(image.image.Data(), image.image.Size()), &why))
            << c.what;
        // Has to stop the test here: building a std::string from a null pointer is undefined.
        ASSERT_NE(why, nullptr);
        EXPECT_NE(std::string(why).find(c.why), std::string::npos) << why;
    }
    // 300 bones: past a bone mask.
    ElfObject::Writer w;
    const uint32_t at = WriteSkeleton(w, "many", 1, {{-1, {0, 0, 0, 1}, {0, 0, 0}, 0}});
    // WriteSkeleton returns where the record starts, and the word 8 bytes in is its bone count.
    // One bone is written, but the count now says 300, above the limit of 256.
    w.Set32(at + 8, 300);
    Linked image(w.Build());
    const char *why = nullptr;
    EXPECT_FALSE(
        Skeleton::Check(image.Find("Skeleton"), ImageSpan(image.image.Data(), image.image.Size()), &why));
    EXPECT_STREQ(why, "its bone count is not 0 to 256");
}

} // namespace
