// World animations of track sections: controllers at 15 frames a second,
// swings and bounces, trees loaded from writer-made sections and damaged
// sections refused.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Animation/WorldAnim.hpp"
#include "AnimTestSupport.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Support/ArenaChunk.hpp"
#include "World/SpaceNode.hpp"
#include "World/WorldModel.hpp"
#include "tools/lib/AnimSceneWriter.hpp"
#include "tools/lib/ChunkWriter.hpp"

namespace {

// Tests world animation in parts and as a whole: a controller's clock, the procedural motions, and
// track sections that are written to bytes, loaded like a bundle and read back from the global
// tree list. Pools prepares that global state, starting the library before the space nodes, world
// models and world animations, and initialises the animations again when it goes. Sections are
// declared after it, so they are unloaded first. Time reaches the loaded trees through
// UpdateWorldAnims at 15 keys a second.
struct Pools {
    Pools() {
        AnimTest::Start();
        InitSpaceNodes();
        InitWorldModels();
        InitWorldAnims();
    }
    ~Pools() { InitWorldAnims(); }
};

TEST(WorldAnimCtrl, AdvancingTable) {
    Pools pools;
    // Frames moved are dt * 15 * scale, so 0.2 s at scale 1 is 3, and one second is 15, which
    // wraps over 10 keys to 5. From 9 the position reaches 12, 2 past the end, and is reflected to
    // 10 - 2 = 8; from 1 running backwards it reaches -2 and becomes 2. Direction 0 runs forwards
    // and 1 backwards. The last case is reflected too, but keeps its direction and reports that it
    // finished.
    struct Case {
        const char *name;
        uint32_t flags;
        float scale, from;
        int dir;
        float dt, expect;
        int expectDir;
        bool finished;
    } cases[] = {
        {"loop of 10 keys at 1.0 for 1 s: key 5", 8 | 32, 1.0f, 0, 0, 1.0f, 5, 0, false},
        {"speed 0x18", 8 | 32, 1.0f + 8.0f / 15.0f, 0, 0, 0.2f, 3.0f * (1.0f + 8.0f / 15.0f), 0, false},
        {"ping-pong turns at the end", 16, 1.0f, 9, 0, 0.2f, 8, 1, false},
        {"ping-pong turns at 0", 16, 1.0f, 1, 1, 0.2f, 2, 0, false},
        {"overshooting the end by 2", 8, 1.0f, 9, 0, 0.2f, 8, 0, true},
    };
    for (const Case &c : cases) {
        WorldAnimCtrl *ctrl = new WorldAnimCtrl;
        ASSERT_NE(ctrl, nullptr);
        ctrl->m_animLength = 10;
        ctrl->m_flags = c.flags;
        ctrl->m_timeScale = c.scale;
        ctrl->m_fframe = c.from;
        ctrl->PlayDirection = c.dir;
        EXPECT_EQ(ctrl->AdvanceAnimTime(c.dt), c.finished) << c.name;
        EXPECT_NEAR(ctrl->m_fframe, c.expect, 1e-4f) << c.name;
        EXPECT_EQ(ctrl->PlayDirection, c.expectDir) << c.name;
        ctrl->PlayState = 2;
        const float held = ctrl->m_fframe;
        ctrl->AdvanceAnimTime(1.0f);
        EXPECT_EQ(ctrl->m_fframe, held) << c.name; // paused
        delete ctrl;
    }
}

TEST(WorldAnimProc, ABouncePausesHalfASecondAtEachEnd) {
    ProcBounce b;
    // One unit a second along Z over a range of one: ten steps of 0.1 s reach the far end, and the
    // direction has already turned to -1 when the pause begins.
    b.m_vSpeed[2] = 1.0f;
    b.m_speed = 1.0f;
    b.m_Range = 1.0f;
    b.m_Pause = 0.5f;
    bMatrix4 m{};
    for (int i = 0; i < 10; ++i)
        b.Update(m, 0.1f);
    EXPECT_EQ(b.m_Direction, -1);
    const float top = m.v3.z;
    EXPECT_NEAR(top, 1.0f, 1e-4f);
    for (int i = 0; i < 5; ++i)
        b.Update(m, 0.1f);
    EXPECT_NEAR(m.v3.z, top, 1e-6f); // waiting
    // The five steps above used up the half second. These two bring it down again, by less than
    // two full steps of 0.1.
    b.Update(m, 0.1f);
    b.Update(m, 0.1f);
    EXPECT_LT(m.v3.z, top);
    EXPECT_GT(m.v3.z, top - 0.2f);
}

TEST(WorldAnimProc, ASwingOfFifteenFramesPausesAtFrameSeven) {
    ProcSwing s;
    s.m_nFrames = 15;
    s.m_OffsetAngle = new float[15][3];
    // Each frame's offset is its own number on all three axes, so the current position read back
    // names the frame.
    for (int k = 0; k < 15; ++k)
        s.m_OffsetAngle[k][0] = s.m_OffsetAngle[k][1] = s.m_OffsetAngle[k][2] = static_cast<float>(k);
    s.m_Pause = 0.3f;
    bMatrix4 m{};
    int pausedAt = -1;
    for (int step = 0; step < 15 && pausedAt < 0; ++step) {
        // Slightly more than a frame per step, so rounding cannot leave the clock just short of
        // one. Seven steps add 0.0007 s, about 0.01 of a frame, and the cast still gives 7, the
        // middle of 0 to 14.
        s.Update(m, 1.0f / 15.0f + 1e-4f);
        if (s.m_Pausing > 0.0f)
            pausedAt = static_cast<int>(s.m_vCurrentPos[0]);
    }
    EXPECT_EQ(pausedAt, 7);
    // No speed: it stands still.
    ProcSwing still;
    bMatrix4 id{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    still.Update(id, 1.0f);
    EXPECT_EQ(id.v0.x, 1.0f);
    EXPECT_EQ(id.v1.y, 1.0f);
}

// Each key is an identity matrix with the key's number as its x translation, so a node's x tells
// how far the animation has come, in keys.
WorldAnimNodeSource KeyNode(int keys, bool loop, bool pingpong) {
    WorldAnimNodeSource n;
    n.AnimType = 1;
    n.Section = 301;
    n.Loop = loop;
    n.PingPong = pingpong;
    for (int k = 0; k < keys; ++k) {
        std::vector<float> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, static_cast<float>(k), 0, 0, 1};
        n.Keys.push_back(m);
    }
    return n;
}

// A section's chunks loaded as a bundle loads them.
struct LoadedSection {
    // The bytes stay in chunk for the object's whole life, and the destructor unloads from the
    // same place. What loading prints is kept, so that a test can look for a refusal.
    explicit LoadedSection(const WorldAnimSectionSource &s) : chunk(Bytes(s)) {
        prints = CaughtPrints([&] { LoadChunks(chunk.Chunk(), static_cast<int>(chunk.size), "test.bun"); });
    }
    ~LoadedSection() { UnloadChunks(chunk.Chunk(), static_cast<int>(chunk.size), "test.bun"); }
    static std::vector<uint8_t> Bytes(const WorldAnimSectionSource &s) {
        ChunkWriter w;
        WriteWorldAnimSection(w, s);
        return w.Bytes();
    }
    ArenaChunk chunk;
    std::string prints;
};

TEST(WorldAnimLoading, AKeyFramedGroupFollowsItsKeysAndGoesWithItsSection) {
    Pools pools;
    WorldAnimSectionSource s;
    s.Section = 301;
    WorldAnimNodeSource root = KeyNode(10, true, false);
    WorldAnimNodeSource child;
    // Parent is an index into the tree's nodes, so this one hangs on the root. Element 14 is its z
    // translation, which the keys do not move, so both parts can be told apart in the world
    // matrix.
    child.Parent = 0;
    child.Matrix[14] = 2.0f;
    s.Trees.push_back({{root, child}});
    s.Trees.push_back({{KeyNode(4, false, true)}});
    {
        // The inner scope unloads the section before the last check, so the count of 0 there shows
        // that its trees went with it.
        LoadedSection loaded(s);
        EXPECT_EQ(loaded.prints.find("refused"), std::string::npos) << loaded.prints;
        ASSERT_EQ(g_WorldAnimTrees.NumAnimTrees, 2);
        WorldAnim *a = g_WorldAnimTrees.g_WorldAnimTrees[0];
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->mNumNodes, 2);
        EXPECT_EQ(a->m_pAnimCtrl->m_flags & (8 | 32), 8u | 32u);
        UpdateWorldAnims(0.5f); // 7.5 keys
        EXPECT_NEAR(a->mSpaceNodes[0]->GetLocalMatrix().v3.x, 7.5f, 1e-4f);
        // The child rides on its parent.
        const bMatrix4 &w = a->mSpaceNodes[1]->GetWorldMatrix();
        EXPECT_NEAR(w.v3.x, 7.5f, 1e-4f);
        EXPECT_NEAR(w.v3.z, 2.0f, 1e-4f);
        UpdateWorldAnims(0.5f); // 15: key 5
        EXPECT_NEAR(a->mSpaceNodes[0]->GetLocalMatrix().v3.x, 5.0f, 1e-4f);
        // Pausing through the prop interface stops the whole group.
        a->mInterfaces[0]->SetPropState(Props::IAnimator::STATE_PAUSED, true);
        EXPECT_TRUE(a->mInterfaces[1]->GetPropState(Props::IAnimator::STATE_PAUSED));
        UpdateWorldAnims(0.5f);
        EXPECT_NEAR(a->mSpaceNodes[0]->GetLocalMatrix().v3.x, 5.0f, 1e-4f);
        UMath::Matrix4 pose;
        UMath::Vector3 v, av;
        ASSERT_TRUE(a->mInterfaces[0]->GetPropPose(&pose, &v, &av));
        EXPECT_NEAR(pose.v3.z, 5.0f, 1e-4f); // render x is simulation z
    }
    EXPECT_EQ(g_WorldAnimTrees.NumAnimTrees, 0);
}

TEST(WorldAnimLoading, DamagedSectionsAreRefused) {
    Pools pools;
    struct Case {
        const char *name;
        // A plain function pointer is enough because the lambdas capture nothing.
        WorldAnimSectionSource (*make)();
        const char *fault;
    } cases[] = {
        {"nine nodes",
         [] {
             WorldAnimSectionSource s;
             s.Section = 301;
             WorldAnimTreeSource t;
             for (int i = 0; i < 9; ++i)
                 t.Nodes.push_back(WorldAnimNodeSource());
             s.Trees.push_back(t);
             return s;
         },
         "more than 8 nodes"},
        {"a parent after its node",
         [] {
             WorldAnimSectionSource s;
             s.Section = 301;
             WorldAnimNodeSource a, b;
             // Node 0 names node 1, which comes after it.
             a.Parent = 1;
             s.Trees.push_back({{a, b}});
             return s;
         },
         "parent is not before it"},
        {"keys shorter than their count",
         [] {
             WorldAnimSectionSource s;
             s.Section = 301;
             WorldAnimNodeSource n = KeyNode(4, true, false);
             // Four keys are written while the count claims 40.
             n.NumKeysOverride = 40;
             s.Trees.push_back({{n}});
             return s;
         },
         "shorter than its key count"},
        {"more nodes than follow",
         [] {
             WorldAnimSectionSource s;
             s.Section = 301;
             WorldAnimTreeSource t;
             t.Nodes.push_back(WorldAnimNodeSource());
             // One node is written but three are announced.
             t.NodeCountOverride = 3;
             s.Trees.push_back(t);
             return s;
         },
         "run past"},
    };
    for (const Case &c : cases) {
        LoadedSection loaded(c.make());
        EXPECT_NE(loaded.prints.find(c.fault), std::string::npos) << c.name << ": " << loaded.prints;
        EXPECT_NE(loaded.prints.find("test.bun"), std::string::npos) << c.name;
        // The section is still loaded here, so 0 means that its tree was never entered, not that
        // it was taken out again.
        EXPECT_EQ(g_WorldAnimTrees.NumAnimTrees, 0) << c.name;
    }
}

TEST(WorldAnimLoading, ASwingIsTabledFromItsSpeedAndRange) {
    Pools pools;
    WorldAnimSectionSource s;
    s.Section = 301;
    WorldAnimNodeSource n;
    n.AnimType = 3;
    n.RotateSpeed[1] = 40.0f;
    n.Range = 20.0f;
    // The same swing without speed: twice the range divided by 0 gives no usable sweep time, and
    // the table gets 0 frames.
    WorldAnimNodeSource still = n;
    still.RotateSpeed[1] = 0.0f;
    s.Trees.push_back({{n}});
    s.Trees.push_back({{still}});
    LoadedSection loaded(s);
    ASSERT_EQ(g_WorldAnimTrees.NumAnimTrees, 2);
    auto *swing = static_cast<ProcSwing *>(g_WorldAnimTrees.g_WorldAnimTrees[0]->m_ProcAnim[0].m_pAnimObj);
    ASSERT_NE(swing, nullptr);
    // 40 degrees a second over twice 20 degrees: a sweep of 1 s, 15 frames.
    EXPECT_EQ(swing->m_nFrames, 15);
    // Accepts either starting direction, 1 or -1.
    EXPECT_EQ(swing->m_Direction * swing->m_Direction, 1);
    auto *none = static_cast<ProcSwing *>(g_WorldAnimTrees.g_WorldAnimTrees[1]->m_ProcAnim[0].m_pAnimObj);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->m_nFrames, 0);
    // With no frames to step through, the update leaves the node's matrix unturned.
    UpdateWorldAnims(0.5f);
    const bMatrix4 &m = g_WorldAnimTrees.g_WorldAnimTrees[1]->mSpaceNodes[0]->GetLocalMatrix();
    EXPECT_EQ(m.v0.x, 1.0f);
}

} // namespace
