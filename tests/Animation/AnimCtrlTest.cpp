// Animation controllers and the clip segments of scene characters.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Animation/AnimCtrl.hpp"
#include "Animation/AnimCtrlManager.hpp"
#include "AnimTestSupport.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"

namespace {

// Steps animation controllers and their manager by hand and checks the frame, direction and
// finished state they reach. Ctrl starts the animation system and makes one controller; Clips
// holds a Ctrl for that set-up and adds a manager with a second controller and three segments.
// Controllers count in frames and the manager in scene seconds, at 30 frames a second, so most
// expected values are a time multiplied by 30 and by the time scale.
struct Ctrl {
    Ctrl() {
        AnimTest::Start();
        // Controllers come from a fixed pool, so the set-up runs before the first one is made.
        InitAnimCtrls();
        ctrl = new CAnimCtrl;
    }
    ~Ctrl() { delete ctrl; }
    CAnimCtrl *ctrl;
};

TEST(AnimCtrl, AdvancingTable) {
    struct Case {
        const char *name;
        // The rows use 8 for forward, 16 for ping-pong and 32 for looping; forward wins when 8 and
        // 16 are both set.
        uint32_t flags;
        float length, scale, from;
        int range0, range1;
        eAnimCtrlPlayDirection dir;
        float dt;
        // The frame moves by dt * 30 * scale, so 1.5 s at 2.0 gives 90. Ping-pong from 9 would
        // reach 12 and is reflected at 10 to 8, but going backwards from 1 it stops at 0 rather
        // than bouncing to 2. Looping from 80 for 0.5 s reaches 95 and wraps by the length of 90
        // to 5.
        float expect;
        eAnimCtrlPlayDirection expectDir;
        bool finished;
    } cases[] = {
        {"forward 90 at 1.0 after 3 s", 8, 90, 1.0f, 0, 0, 0, eACPD_FWD, 3.0f, 90, eACPD_FWD, true},
        {"forward 90 at 1.0 after 2 s", 8, 90, 1.0f, 0, 0, 0, eACPD_FWD, 2.0f, 60, eACPD_FWD, false},
        {"forward 90 at 2.0 after 1.5 s", 8, 90, 2.0f, 0, 0, 0, eACPD_FWD, 1.5f, 90, eACPD_FWD, true},
        {"forward 90 at 2.0 after 1 s", 8, 90, 2.0f, 0, 0, 0, eACPD_FWD, 1.0f, 60, eACPD_FWD, false},
        {"no mode plays forward", 0, 90, 1.0f, 0, 0, 0, eACPD_FWD, 1.0f, 30, eACPD_FWD, false},
        {"ping-pong turns at 10", 16, 10, 1.0f, 9, 0, 0, eACPD_FWD, 0.1f, 8, eACPD_REV, false},
        {"ping-pong turns at 0", 16, 10, 1.0f, 1, 0, 0, eACPD_REV, 0.1f, 0, eACPD_FWD, false},
        {"forward wins over ping-pong", 8 | 16, 10, 1.0f, 9, 0, 0, eACPD_FWD, 0.1f, 10, eACPD_FWD, true},
        {"loop range 30-60 wraps 65 to 5", 8 | 32, 90, 1.0f, 65, 30, 60, eACPD_FWD, 0.0f, 5, eACPD_FWD,
         false},
        {"loop wraps past the end", 8 | 32, 90, 1.0f, 80, 0, 0, eACPD_FWD, 0.5f, 5, eACPD_FWD, false},
    };
    for (const Case &c : cases) {
        // A new controller for every row keeps flags, direction and loop range from carrying over.
        Ctrl h;
        CAnimCtrl &a = *h.ctrl;
        a.m_timeScale = c.scale;
        a.m_animLength = c.length;
        a.m_flags = c.flags;
        // Rows with 0, 0 have no range of their own and loop over the whole length.
        if (c.range1 > c.range0)
            a.SetLoopRange(c.range0, c.range1);
        a.m_fframe = c.from;
        a.PlayDirection = c.dir;
        const bool finished = a.AdvanceAnimTime(c.dt);
        EXPECT_NEAR(a.m_fframe, c.expect, 1e-3f) << c.name;
        EXPECT_EQ(a.PlayDirection, c.expectDir) << c.name;
        EXPECT_EQ(finished, c.finished) << c.name;
    }
}

TEST(AnimCtrl, MasterDelayHoldsThenStarts) {
    Ctrl h;
    CAnimCtrl &a = *h.ctrl;
    a.m_animLength = 90;
    // Flag 128 makes the controller wait for m_masterDelayTime before it plays.
    a.m_flags = 8 | 128;
    a.m_masterDelayTime = 1.0f;
    a.AdvanceAnimTime(0.5f);
    EXPECT_EQ(a.m_fframe, 0.0f);
    // The two steps add up to 1.1 s; only the 0.1 s beyond the delay plays, which is 3 frames.
    a.AdvanceAnimTime(0.6f); // 3 frames past the delay
    EXPECT_NEAR(a.m_fframe, 3.0f, 1e-3f);
    a.AdvanceAnimTime(0.1f);
    EXPECT_NEAR(a.m_fframe, 6.0f, 1e-3f);
}

TEST(AnimCtrl, SecondsAndFramesUnderTheScale) {
    Ctrl h;
    h.ctrl->m_timeScale = 0.5f;
    h.ctrl->SetEvalTimeInSeconds(2.0f);
    // 2 s * 30 * 0.5 = 30 frames, and reading the time back undoes the scale.
    EXPECT_EQ(h.ctrl->m_fframe, 30.0f);
    EXPECT_NEAR(h.ctrl->GetEvalTimeInSeconds(), 2.0f, 1e-5f);
}

TEST(AnimCtrl, PosesOncePerRenderFrameUnlessForced) {
    Ctrl h;
    AnimTest::LoadedSkeleton skeleton(0x7171, 2);
    ASSERT_TRUE(h.ctrl->m_animPart.Init(GetSkeletonFromList(bStringHash("test"))));
    // The frame counter is a global shared with the renderer, so it is saved here and put back at
    // the end.
    const int frame = eFrameCounter;
    eFrameCounter = 1234;
    // 0 means the pose was worked out and 1 that it was skipped because this render frame already
    // has one. Passing true forces the work, and a new frame count allows it again.
    EXPECT_EQ(h.ctrl->UpdateAnimPose(false), 0);
    EXPECT_EQ(h.ctrl->UpdateAnimPose(false), 1);
    EXPECT_EQ(h.ctrl->UpdateAnimPose(true), 0);
    // The still pose: bone 1 sits 0.5 above bone 0.
    EXPECT_EQ(h.ctrl->m_animPart.m_pGlobalMatrices[1].m[3][1], 0.5f);
    ++eFrameCounter;
    EXPECT_EQ(h.ctrl->UpdateAnimPose(false), 0);
    eFrameCounter = frame;
}

TEST(AnimCtrl, ThePoolHoldsSixtyFour) {
    Ctrl h;
    std::vector<CAnimCtrl *> taken;
    // An exhausted pool makes new return null, which ends the loop.
    while (CAnimCtrl *c = new CAnimCtrl)
        taken.push_back(c);
    // The controller held by Ctrl also takes a place, hence the one added to the count.
    EXPECT_EQ(taken.size() + 1, static_cast<size_t>(CAnimCtrl::kPoolSize));
    for (CAnimCtrl *c : taken)
        delete c;
}

// Three back-to-back segments of 30 frames on one character.
struct Clips {
    // The member h is built before this body runs, so the system is ready when the controller is
    // made.
    Clips() {
        ctrl = new CAnimCtrl;
        ctrl->m_animLength = 90;
        ctrl->m_flags = 8 | 32;
        manager.AddAnimCtrl(ctrl);
        manager.AllocateClips(3);
        for (int i = 0; i < 3; ++i) {
            // Segments start at frames 0, 30 and 60, that is at 0, 1 and 2 seconds. Each is
            // allocated on its own, so the pointer given to the manager stays good when the vector
            // grows.
            segments.emplace_back(std::make_unique<CAnimClipSegment>(
                CAnimClipRecord{7, static_cast<uint16_t>(30 * i), static_cast<uint16_t>(30 * i), 30}));
            manager.AddClipSegment(segments.back().get());
        }
    }
    Ctrl h;
    CAnimCtrl *ctrl;
    CAnimCtrlManager manager;
    std::vector<std::unique_ptr<CAnimClipSegment>> segments;
};

TEST(AnimCtrlManager, SegmentsTable) {
    struct Case {
        const char *name;
        int transition;
        int trigger;  // -1 none
        float time;   // scene seconds
        // Looping segment 1, which runs from 1 s to 2 s, folds 2.5 s back to 1.5 s. Without a
        // loop, 5 s is held at 3.0, the end of the last segment, and only that row counts as
        // finished.
        float expect; // controller seconds
        int active;
        bool finished;
    } cases[] = {
        {"follows into segment 1", 0, -1, 1.5f, 1.5f, 1, false},
        {"follows into segment 2", 0, -1, 2.25f, 2.25f, 2, false},
        {"holds the last frame", 0, 2, 5.0f, 3.0f, 2, true},
        {"loops segment 1", 1, 1, 2.5f, 1.5f, 1, false},
        {"loop once goes to segment 1", 2, 0, 1.25f, 1.25f, 1, false},
        {"TriggerClip(7) selects segment 0", 1, 7, 0.5f, 0.5f, 0, false},
    };
    for (const Case &c : cases) {
        Clips k;
        // The transition type and the triggered segment are set before the time, because both
        // decide how that time is mapped.
        k.manager.SetTransitionType(c.transition);
        k.manager.Init();
        if (c.trigger >= 0)
            k.manager.TriggerClip(c.trigger);
        k.manager.SetEvalTimeInSeconds(c.time);
        EXPECT_NEAR(k.ctrl->GetEvalTimeInSeconds(), c.expect, 1e-4f) << c.name;
        EXPECT_EQ(k.manager.mActiveClipIndex, c.active) << c.name;
        EXPECT_EQ(k.manager.IsFinishedClips(), c.finished) << c.name;
    }
}

TEST(AnimCtrlManager, AdvancingFollowsTheSceneClockAndLoopsCanBreak) {
    Clips k;
    k.manager.Init();
    for (int i = 0; i < 45; ++i)
        k.manager.AdvanceAnimTime(1.0f / 30.0f);
    // 45 steps of 1/30 s make 1.5 s, which is frame 45, halfway through segment 1.
    EXPECT_NEAR(k.ctrl->m_fframe, 45.0f, 1e-2f);
    EXPECT_TRUE(k.manager.SetLoop(1));
    k.manager.AdvanceAnimTime(1.5f);
    // Counted from the start of the looped segment, 1.0 + 1.5 = 2.5 s folds back to 1.5. Counting
    // on from the 1.5 s reached before would give 3.0 and land on an edge of the segment.
    EXPECT_NEAR(k.ctrl->GetEvalTimeInSeconds(), 1.5f, 1e-4f);
    k.manager.BreakLoop(2);
    // Breaking the loop to segment 2 puts the scene clock at that segment's start, frame 60.
    EXPECT_EQ(k.manager.mSceneTime, 2.0f);
    EXPECT_EQ(k.manager.HandleSceneSkipped(), 1.0f);
}

TEST(AnimCtrlManager, WithoutSegmentsTheControllerAdvancesAlone) {
    // Nothing reads h here; it is kept for the set-up done in its constructor.
    Ctrl h;
    CAnimCtrlManager m;
    EXPECT_FALSE(m.AdvanceAnimTime(1.0f)); // no controller: nothing happens
    m.AddAnimCtrl(new CAnimCtrl);
    m.GetAnimCtrl()->m_animLength = 30;
    m.Init();
    EXPECT_TRUE(m.AdvanceAnimTime(1.0f));
    m.TriggerClip(0); // no segments: none active
    EXPECT_EQ(m.mActiveClipIndex, -1);
    // The evaluation time is in frames: one second at 30 a second. Triggering a segment that does
    // not exist leaves it as it was.
    EXPECT_EQ(m.GetAnimCtrl()->m_evalTime, 30.0f);
    EXPECT_EQ(m.HandleSceneSkipped(), -1.0f);
    m.Purge();
    EXPECT_EQ(m.GetAnimCtrl(), nullptr);
}

} // namespace
