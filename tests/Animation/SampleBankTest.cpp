// The sample disc's animation data: the skeleton "ROOT" and the characters'
// bank of GLOBAL\INGAMEA.BUN and the track's bank, loaded from the built
// bundles through their chunk loaders. The idle clip's model transforms
// are those the test computes from the keys the bank holds, and those keys
// lie within a quantisation step of the keys data/animation describes; its
// footsteps fire as playback passes them. The wave's arm and forearm and
// the test pose give the rotations their descriptions give.
#include "tests/Animation/AnimTestSupport.hpp"

#include "Misc/ResourceLoader.hpp"
#include "Nokra/bStringHash.hpp"
#include "QivGL4Anim/DeltaCompressedData.hpp"
#include "QivGL4Anim/FnEventChannel.hpp"
#include "QivGL4Anim/FnCompoundChannel.hpp"
#include "QivGL4Anim/FnDeltaChan.hpp"
#include "QivGL4Anim/MemoryPoolManager.hpp"
#include "QivGL4Anim/QuatMath.hpp"
#include "tests/Support/ProgramOutput.hpp"
#include "tools/lib/AnimChannelWriter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace AnimTest;
using namespace QivGL4Anim;

namespace {

// A built bundle in the arena; its animation chunks loaded, unloaded after.
struct Bundle {
    explicit Bundle(const std::string &name)
        : chunk(Bytes(TestSupport::BuildDir() + "/bundles/" + name)), file(name) {
        Walk(true);
    }
    ~Bundle() { Walk(false); }
    static std::vector<uint8_t> Bytes(const std::string &path) {
        const std::string text = TestSupport::ReadText(path);
        return std::vector<uint8_t>(text.begin(), text.end());
    }
    void Walk(bool load) {
        bChunkWalker walker(chunk.at, static_cast<int>(chunk.size));
        while (bChunk *c = walker.Next()) {
            // Placeholder chunks of odd sizes leave the next at any address.
            uint32_t id;
            std::memcpy(&id, c, 4);
            if (id == BCHUNK_QIVGL_ANIMATIONS || id == BCHUNK_QIVGL_SKELETONS) {
                ++animationChunks;
                load ? CallChunkLoader(c, file.c_str()) : CallChunkUnloader(c);
            }
        }
    }
    ArenaChunk chunk;
    std::string file;
    int animationChunks = 0;
};

// ROOT: the hip, spine and head in a chain, and two arms of two bones.
constexpr int kBones = 7;

class SampleBankTest : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
};

std::vector<AnimChannel::Channel> Described(const std::string &file) {
    const char *source = std::getenv("TW_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") + "/data/animation/" + file);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    std::vector<AnimChannel::Channel> channels;
    std::string error;
    EXPECT_TRUE(AnimChannel::ReadDescription(lines, channels, error)) << file << ": " << error;
    return channels;
}

// The delta of a dof in a frame slot, read from the record's bytes.
double Delta(const DeltaCompressedData *d, int slot, int dof) {
    const uint8_t *block = reinterpret_cast<const uint8_t *>(d) + 4 + 12 * d->mNumDofs;
    unsigned int q = 0;
    if (d->mNumQuantBits == 16)
        q = block[2 * (slot * d->mNumDofs + dof)] | block[2 * (slot * d->mNumDofs + dof) + 1] << 8;
    else if (d->mNumQuantBits == 8)
        q = block[slot * d->mNumDofs + dof];
    else
        ADD_FAILURE() << "the sample's idle clip is at 16 and 8 bits";
    const DeltaCompressedData::DofInfo &info = d->GetDofInfo()[dof];
    return static_cast<double>(q) * info.mQuantRange + info.mQuantMin;
}

// A dof's value at frame t as the record holds it, summed in double.
double Value(const DeltaCompressedData *d, int dof, double t) {
    double v = d->GetDofInfo()[dof].mStartValue;
    const int whole = static_cast<int>(t);
    for (int s = 0; s < whole; ++s)
        v += Delta(d, s, dof);
    if (t > whole)
        v += (t - whole) * Delta(d, whole, dof);
    return v;
}

TEST_F(SampleBankTest, TheIdleClipsTransformsAreThoseOfTheKeysItsBankHolds) {
    Bundle global("GLOBAL/INGAMEA.BUN");
    ASSERT_EQ(global.animationChunks, 3) << "the sample disc is not built";
    CAnimSkeleton *root = GetSkeletonFromList(skel_ROOT_hash);
    ASSERT_NE(root, nullptr);
    Skeleton *skeleton = root->m_pSkeleton;
    ASSERT_EQ(skeleton->GetNumBones(), kBones);
    AnimBank *bank = nullptr;
    int index = -1;
    ASSERT_TRUE(GetAnimFromBankByNamehash(bStringHash("idle"), bank, index));
    FnAnim *idle = bank->NewFnAnim(index);
    ASSERT_NE(idle, nullptr);
    idle->UseFPS(true);
    float length = 0;
    ASSERT_TRUE(idle->GetLength(length));
    EXPECT_FLOAT_EQ(length, 1.0f); // 30 frames at 30 a second
    idle->UseFPS(false);

    // The channels as the bank holds them: the chain's rotations, the hip's
    // height, the arms and the footsteps.
    const CompoundChannel *clip = reinterpret_cast<const CompoundChannel *>(bank->GetAnim(index));
    ASSERT_EQ(clip->mNumChannels, 4);
    const DeltaChan *rot = reinterpret_cast<const DeltaChan *>(clip->GetChannels()[0].get());
    const DeltaChan *hip = reinterpret_cast<const DeltaChan *>(clip->GetChannels()[1].get());
    ASSERT_EQ(rot->mHeader.mAnimTypeId, AnimTypeId::ANIM_DELTAQUAT);
    ASSERT_EQ(hip->mHeader.mAnimTypeId, AnimTypeId::ANIM_DELTALERP);
    EXPECT_EQ(clip->GetChannels()[2].get()->mAnimTypeId, AnimTypeId::ANIM_DELTAQFAST);
    EXPECT_EQ(clip->GetChannels()[3].get()->mAnimTypeId, AnimTypeId::ANIM_RAWEVENT);

    // Its keys lie within half a step of those described.
    const std::vector<AnimChannel::Channel> described = Described("idle.chan");
    ASSERT_EQ(described.size(), 4u);
    for (int c = 0; c < 2; ++c) {
        const DeltaCompressedData *d = (c ? hip : rot)->mData.get();
        for (size_t f = 0; f < described[static_cast<size_t>(c)].values.size(); ++f)
            for (int dof = 0; dof < d->mNumDofs; ++dof)
                EXPECT_LE(std::fabs(Value(d, dof, static_cast<double>(f)) -
                                    described[static_cast<size_t>(c)].values[f][static_cast<size_t>(dof)]),
                          0.5 * d->GetDofInfo()[dof].mQuantRange + 1e-5)
                    << c << " " << f << " " << dof;
    }

    for (float t : {0.0f, 15.5f, 29.0f}) {
        std::vector<float> pose(12 * kBones);
        skeleton->GetStillPose(pose.data(), nullptr);
        ASSERT_TRUE(idle->EvalSQT(t, pose.data(), nullptr));
        QivGL4::Transform transforms[kBones];
        skeleton->PoseSQTToGlobal(pose.data(), transforms, nullptr);
        double global[3][4][4];
        for (int b = 0; b < 3; ++b) {
            double q[4], tr[3];
            for (int k = 0; k < 4; ++k)
                q[k] = Value(rot->mData.get(), 4 * b + k, t);
            for (int k = 0; k < 3; ++k)
                tr[k] = b == 0 ? Value(hip->mData.get(), k, t) : skeleton->GetBones()[b].mT[k];
            const double x = q[0], y = q[1], z = q[2], w = q[3];
            const double local[4][4] = {
                {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), 0},
                {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x), 0},
                {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y), 0},
                {tr[0], tr[1], tr[2], 1}};
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) {
                    double sum = 0;
                    for (int k = 0; k < 4; ++k)
                        sum += local[i][k] * (b ? global[b - 1][k][j] : (k == j ? 1.0 : 0.0));
                    global[b][i][j] = sum;
                    EXPECT_NEAR(transforms[b].m[i][j], sum, 1e-5) << "frame " << t << " bone " << b;
                }
        }
    }

    // A footstep (id 1) at frames 7 and 22, its parameter the foot.
    struct Steps : EventHandler {
        std::vector<std::pair<float, float>> got;
        void HandleEvent(float, const Event &e, void *) override {
            got.push_back({e.triggerTime, e.parameter});
        }
    } steps;
    EventHandler *handlers[kNumEventHandlers] = {};
    handlers[1] = &steps;
    EXPECT_TRUE(idle->EvalEvent(0.0f, 15.0f, handlers, nullptr));
    EXPECT_EQ(steps.got, (std::vector<std::pair<float, float>>{{7.0f, 0.0f}}));
    idle->EvalEvent(15.0f, 29.0f, handlers, nullptr);
    EXPECT_EQ(steps.got, (std::vector<std::pair<float, float>>{{7.0f, 0.0f}, {22.0f, 1.0f}}));
    MemoryPoolManager::DeleteFnAnim(idle);
}

// A rotation about Z by `degrees`.
std::vector<float> AboutZ(float degrees) {
    const float h = degrees * 3.14159265f / 360.0f;
    return {0.0f, 0.0f, std::sin(h), std::cos(h)};
}

void ExpectRotation(const std::vector<float> &pose, int bone, const std::vector<float> &want, float step,
                    const std::string &what) {
    // q and -q are the same rotation.
    const float *q = pose.data() + 12 * bone + 4;
    const float sign = q[0] * want[0] + q[1] * want[1] + q[2] * want[2] + q[3] * want[3] < 0 ? -1.0f : 1.0f;
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(sign * q[c], want[static_cast<size_t>(c)], step)
            << what << " bone " << bone << " [" << c << "]";
    }
}

TEST_F(SampleBankTest, TheWaveRaisesTheRightArmAndTheTestPoseReadsItsFrames) {
    Bundle global("GLOBAL/INGAMEA.BUN");
    ASSERT_EQ(global.animationChunks, 3) << "the sample disc is not built";
    AnimBank *bank = nullptr;
    int index = -1;
    ASSERT_TRUE(GetAnimFromBankByNamehash(bStringHash("wave"), bank, index));
    FnAnim *wave = bank->NewFnAnim(index);
    ASSERT_NE(wave, nullptr);
    float length = 0;
    ASSERT_TRUE(wave->GetLength(length));
    EXPECT_EQ(length, 60.0f);
    struct Case {
        float frame;
        float arm, forearm; // the right upper arm's and forearm's turns about Z
    };
    // Keys of the arm at 0, 5, 10, 50, 55 and 59: 80, 5, -70, -70, 5, 80
    // degrees; the forearm waves by -35 sin(2 pi (f - 10) / 20) from 10 to 50.
    for (Case c : {Case{0, 80, 0}, Case{10, -70, 0}, Case{15, -70, -35}, Case{25, -70, 35}, Case{30, -70, 0},
                   Case{59, 80, 0}}) {
        std::vector<float> pose(12 * kBones, 0.0f);
        ASSERT_TRUE(wave->EvalSQT(c.frame, pose.data(), nullptr));
        const std::string what = "wave at " + std::to_string(c.frame);
        // Stateless keys are halves of floats, one part in 256.
        ExpectRotation(pose, 5, AboutZ(c.arm), 0.004f, what);
        ExpectRotation(pose, 3, AboutZ(-80), 0.004f, what); // the left arm hangs still
        ExpectRotation(pose, 4, AboutZ(-10), 0.004f, what);
        ExpectRotation(pose, 6, AboutZ(c.forearm), 0.01f, what);
    }
    MemoryPoolManager::DeleteFnAnim(wave);

    ASSERT_TRUE(GetAnimFromBankByNamehash(bStringHash("pose"), bank, index));
    FnAnim *pose = bank->NewFnAnim(index);
    ASSERT_NE(pose, nullptr);
    ASSERT_TRUE(pose->GetLength(length));
    EXPECT_EQ(length, 2.0f);
    std::vector<float> rest(12 * kBones, 0.0f), bowed(12 * kBones, 0.0f), between(12 * kBones, 0.0f);
    ASSERT_TRUE(pose->EvalSQT(0.0f, rest.data(), nullptr));
    ASSERT_TRUE(pose->EvalSQT(1.0f, bowed.data(), nullptr));
    ASSERT_TRUE(pose->EvalSQT(0.5f, between.data(), nullptr));
    for (int b = 0; b < kBones; ++b)
        ExpectRotation(rest, b, {0, 0, 0, 1}, 1e-6f, "rest");
    EXPECT_FLOAT_EQ(rest[9], 0.9f);
    EXPECT_FLOAT_EQ(bowed[9], 0.9f);
    ExpectRotation(bowed, 2, {std::sin(10 * 3.14159265f / 180), 0, 0, std::cos(10 * 3.14159265f / 180)},
                   1e-5f, "bowed");
    ExpectRotation(bowed, 3, AboutZ(-80), 1e-5f, "bowed");
    ExpectRotation(bowed, 6, AboutZ(10), 1e-5f, "bowed");
    // Half-way: half the bow (the normalised blend of the two frames).
    ExpectRotation(between, 2, {std::sin(5 * 3.14159265f / 180), 0, 0, std::cos(5 * 3.14159265f / 180)},
                   1e-5f, "half-way");
    ExpectRotation(between, 5, AboutZ(40), 1e-5f, "half-way");
    MemoryPoolManager::DeleteFnAnim(pose);
}

TEST_F(SampleBankTest, TheNormalisedClipsAndTheTracksMarshalPlayUnitRotationsOnTheRootSkeleton) {
    Bundle global("GLOBAL/INGAMEA.BUN");
    Bundle track("TRACKS/L6R_A.BUN");
    ASSERT_EQ(track.animationChunks, 1) << "the sample disc is not built";
    for (const char *name : {"idle", "nod", "pose", "marshal_wave"}) {
        AnimBank *bank = nullptr;
        int index = -1;
        ASSERT_TRUE(GetAnimFromBankByNamehash(bStringHash(name), bank, index)) << name;
        FnAnim *fn = bank->NewFnAnim(index);
        ASSERT_NE(fn, nullptr) << name;
        float length = 0;
        ASSERT_TRUE(fn->GetLength(length));
        for (float t = 0; t < length; t += 0.75f) {
            std::vector<float> pose(12 * kBones, 0.0f);
            ASSERT_TRUE(fn->EvalSQT(t, pose.data(), nullptr)) << name;
            for (int b = 0; b < kBones; ++b) {
                const float *q = pose.data() + 12 * b + 4;
                const float n = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
                if (n != 0.0f) {
                    EXPECT_NEAR(n, 1.0f, 0.05f) << name << " at " << t << " bone " << b;
                }
            }
        }
        MemoryPoolManager::DeleteFnAnim(fn);
    }
}

} // namespace
