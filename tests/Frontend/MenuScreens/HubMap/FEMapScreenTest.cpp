// The hub map screen on the sample map package: the stick's hub search
// (direction, distance and height limits, the wait after a change, the
// longer reach from a tier's first hub), the tier jumps and their sounds,
// the pan and zoom rows by pan group, the custom hubs' race-day slots, and
// the streamer showing only the picture it asked for, and the unlock
// animation's waits.

#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "FEng/FEHash.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/HubMap/FEHubAnimController.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapScreen.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapStreamer.hpp"
#include "Misc/Timer.hpp"

#include <gtest/gtest.h>

namespace {

constexpr const char *kPkg = "FEHubMap.fng";

FEMapHubData Hub(uint32_t id) {
    FEMapHubData d;
    d.mHubId = id;
    d.mHubKey = 0x1000u + id;
    d.SetHubName("SAMPLE");
    return d;
}

class MapScreen : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        ASSERT_TRUE(mRig.AddSample("FeSharedLib.fng"));
        ASSERT_TRUE(mRig.AddSample(kPkg));
        mPackage = mRig.Push(kPkg);
        ASSERT_NE(mPackage, nullptr);
        mMap = FEMapScreen::sInstance;
        ASSERT_NE(mMap, nullptr);
        // The sample map: hubs 1 and 2 (its first) in tier 1, the king (3)
        // in tier 2 and the garage (99) beside tier 1.
        auto *first = new FEMapTier;
        first->mTierId = 1;
        first->mFirstHub = Hub(2).mHubKey;
        for (uint32_t id : {1u, 2u, 99u})
            first->mHubList.push_back(new FEMapHub(kPkg, kHub_Unlocked, Hub(id)));
        auto *king = new FEMapTier;
        king->mTierId = 2;
        king->mFirstHub = Hub(3).mHubKey;
        king->mHubList.push_back(new FEMapHub(kPkg, kHub_Unlocked, Hub(3)));
        mTiers = {first, king};
        mMap->HubsLoaded(&mTiers, false);
        Wait();
    }
    void TearDown() override {
        if (mMap)
            mMap->ReleaseHubs();
        for (FEMapTier *t : mTiers)
            KillFEMapScreenTier(t);
        mRig.Pop(mPackage);
        EventSys::Flush(0);
    }
    FEMapHub *H(uint32_t id) const {
        for (FEMapTier *t : mTiers)
            for (FEMapHub *h : t->mHubList)
                if (h->mMapHubData.mHubId == id)
                    return h;
        return nullptr;
    }
    // The wait after a selection change is over.
    void Wait() { mMap->mSelectionWait = RealTimer.GetSeconds() - 1.0f; }

    Controls::Rig mRig;
    FEPackage *mPackage = nullptr;
    FEMapScreen *mMap = nullptr;
    FEMapTierList mTiers;
};

TEST_F(MapScreen, TheStickSearchKeepsToTheDirectionTheReachAndTheWait) {
    ASSERT_TRUE(H(1)->IsHubSelectable() && H(3)->IsHubSelectable());
    struct Case {
        uint32_t from;
        bVector2 push;
        uint32_t to; // 0: nothing found
        int sound;
    };
    const Case cases[] = {
        // From a tier's first hub the search reaches 600 units: the king, 280 away.
        {2, {1.0f, 0.0f}, 3, 7},
        // Hub 2 from hub 1 is 23 degrees off a push to the right (cosine 0.92).
        {1, {1.0f, 0.0f}, 0, 22},
        // Up and right from hub 1 it lies within the cone but 130 units off (92.5 from a plain hub).
        {1, {120.0f / 130.0f, -50.0f / 130.0f}, 0, 22},
        // Down from hub 1: the garage is 80 units lower, past 40.
        {1, {-0.447f, 0.894f}, 0, 22},
        // Left from the king, its tier's first hub: hub 2 at 280 is within 600.
        {3, {-1.0f, 0.0f}, 2, 7},
        {2, {-1.0f, -0.42f}, 0, 22},
    };
    for (const Case &c : cases) {
        mMap->SelectHub(H(c.from));
        Wait();
        FEMapHub *picked = nullptr;
        const Controls::Played played =
            Controls::Play([&] { picked = mMap->SelectHubGivenDirection(c.push); });
        EXPECT_EQ(picked, c.to ? H(c.to) : nullptr) << c.from << " " << c.push.x << "," << c.push.y;
        EXPECT_EQ(mMap->GetSelectedHub(), c.to ? H(c.to) : H(c.from));
        EXPECT_EQ(played.Id, c.sound) << c.from;
    }

    // Right after a change a push does nothing, and a short push never selects.
    mMap->SelectHub(H(2));
    Wait();
    ASSERT_EQ(mMap->SelectHubGivenDirection({1.0f, 0.0f}), H(3));
    EXPECT_EQ(Controls::Play([&] {
                  EXPECT_EQ(mMap->SelectHubGivenDirection({-1.0f, 0.0f}), nullptr);
              }).Count,
              0);
    Wait();
    EXPECT_EQ(mMap->SelectHubGivenDirection({-0.94f, 0.0f}), nullptr);
    EXPECT_EQ(mMap->GetSelectedHub(), H(3));
    mMap->SelectHub(nullptr);
    EXPECT_EQ(mMap->SelectHubGivenDirection({1.0f, 0.0f}), nullptr) << "no selection, no search";
}

TEST_F(MapScreen, TierJumpsGoToEachTiersFirstHubWithTheirSounds) {
    mMap->SelectInitialHub(false, false);
    EXPECT_EQ(mMap->GetSelectedHub(), H(2)) << "the first tier's first hub";
    Controls::Played p = Controls::Play([&] { EXPECT_FALSE(mMap->PrevTier()); });
    EXPECT_EQ(p.Id, 22);
    EXPECT_EQ(mMap->GetSelectedHub(), H(2));
    p = Controls::Play([&] { EXPECT_TRUE(mMap->NextTier()); });
    EXPECT_EQ(p.Id, 8);
    EXPECT_EQ(mMap->GetSelectedHub(), H(3));
    EXPECT_EQ(mMap->GetSelectedTier(), mTiers[1]);
    p = Controls::Play([&] { EXPECT_FALSE(mMap->NextTier()); });
    EXPECT_EQ(p.Id, 23);
    p = Controls::Play([&] { EXPECT_TRUE(mMap->PrevTier()); });
    EXPECT_EQ(p.Id, 7);
    EXPECT_EQ(mMap->GetSelectedHub(), H(2));
    // An earlier tier whose first hub cannot be chosen is passed over.
    mTiers[0]->mFirstHub = 0x9999u;
    mMap->SelectHub(H(3));
    EXPECT_FALSE(mMap->PrevTier());
}

TEST_F(MapScreen, PanAndZoomFollowTheSelectedHubsPanGroup) {
    struct Case {
        uint32_t hub;
        uint8_t zoomState;
        bVector2 pan, zoom;
    };
    const Case cases[] = {
        {2, 0, {1.36f, 0.5f}, {1.0f, 1.0f}},
        {3, 0, {0.85f, 0.5f}, {1.0f, 1.0f}},
        {3, 1, {2.0f, 0.45f}, {1.0f, 1.0f}},
        {3, 3, {0.6f, 0.45f}, {0.5f, 0.5f}},
    };
    for (const Case &c : cases) {
        mMap->SelectHub(H(c.hub));
        mMap->mZoomState = c.zoomState;
        mMap->SetMapPanZoom(false, false, true);
        bVector2 pan, zoom;
        mMap->GetStreamer()->PanCubic.GetVal(pan);
        mMap->GetStreamer()->GetZoom(zoom);
        EXPECT_FLOAT_EQ(pan.x, c.pan.x) << c.hub << " " << int(c.zoomState);
        EXPECT_FLOAT_EQ(pan.y, c.pan.y);
        EXPECT_FLOAT_EQ(zoom.x, c.zoom.x);
        EXPECT_FLOAT_EQ(zoom.y, c.zoom.y);
    }
    // An animated move is under way until the curves arrive.
    mMap->mZoomState = 0;
    mMap->SelectHub(H(2));
    const Controls::Played start = Controls::Play([&] { mMap->SetMapPanZoom(true, true, true); });
    EXPECT_EQ(start.Name, FEHash("SOUND_MAP_PAN_START"));
    EXPECT_TRUE(mMap->mCameraMoving);
    EXPECT_FALSE(mMap->GetStreamer()->IsMoveDone());
}

TEST_F(MapScreen, OnlyACustomHubOfTheFiveSlotsHasASlotId) {
    struct Case {
        uint32_t id;
        int flags;
        int slot;
    };
    const Case cases[] = {{18, kHub_Custom, 2},  {16, kHub_Custom, 0}, {20, kHub_Custom, 4},
                          {21, kHub_Custom, -1}, {3, kHub_Custom, -1}, {18, 0, -1}};
    for (const Case &c : cases) {
        FEMapHub hub(kPkg, kHub_Unlocked | c.flags, Hub(c.id));
        // The sample career map has no custom icons: this one borrows hub 1's.
        hub.mHub = H(1)->mHub;
        mMap->mSelectedHub = &hub;
        EXPECT_EQ(mMap->GetCustomHubSlotId(), c.slot) << c.id;
    }
    mMap->mSelectedHub = nullptr;
    EXPECT_EQ(mMap->GetCustomHubSlotId(), -1);
    EXPECT_FALSE(mMap->IsStartRaceDaySelected());
}

TEST_F(MapScreen, TheStreamerShowsOnlyThePictureItAskedFor) {
    FEMapStreamer *s = mMap->GetStreamer();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->mImageToStream, FEHashUpper("CAREERMAP_CE_BACKING"));
    FEObject *group = FE::Object::FindObject(kPkg, FEHashUpper("MAP_SLIDE_GROUP"));
    ASSERT_NE(group, nullptr);
    FE::Object::SetInvisible(group);
    s->SetMapLoaded(0x1234u);
    EXPECT_FALSE(s->IsMapLoaded());
    EXPECT_TRUE(s->bLoadingMap) << "the wanted picture is asked for again";
    EXPECT_EQ(s->MapHash, s->mImageToStream);
    EXPECT_TRUE(group->Flags & 1u) << "hidden";
    s->SetMapLoaded(s->mImageToStream);
    EXPECT_TRUE(s->IsMapLoaded());
    EXPECT_FALSE(s->bLoadingMap);
    EXPECT_FALSE(group->Flags & 1u) << "shown";
}

TEST_F(MapScreen, AWonHubPlaysItsWinThenWaitsTheFullTimeAndTheMapSelectsAgain) {
    FEHubAnimController anim(mMap, nullptr);
    EXPECT_FALSE(anim.HubsToAnimate()) << "over no tiers there is nothing";
    anim.mHubs.mHubWonOrDominated = H(3);
    ASSERT_TRUE(anim.HubsToAnimate());
    FEMapStreamer *s = mMap->GetStreamer();
    const auto settle = [&] {
        bVector2 pan, zoom;
        s->PanCubic.GetVal(pan);
        s->GetZoom(zoom);
        s->SetPan(pan);
        s->SetZoom(zoom);
    };
    const auto back = [&](float seconds) { anim.mStartTimeInSeconds = RealTimer.GetSeconds() - seconds; };

    anim.Start();
    anim.Update();
    EXPECT_EQ(anim.GetState(), HUB_ANIM_SEQ_FOR_TIER_HUB_WON_DOM);
    EXPECT_EQ(mMap->mZoomState, 2);
    EXPECT_EQ(mMap->GetSelectedHub(), H(3)) << "the camera goes to the won hub, in another pan group";
    ASSERT_FALSE(s->IsMoveDone());
    anim.Update();
    EXPECT_EQ(anim.GetState(), HUB_ANIM_SEQ_FOR_TIER_HUB_WON_DOM) << "0.45 s or the camera";
    settle();
    anim.Update();
    EXPECT_EQ(anim.GetState(), HUB_ANIM_SEQ_FOR_HUB_WON) << "the camera's arrival cuts the wait";
    EXPECT_TRUE(FE::Object::IsScriptSet(H(3)->mHub, FEHashUpper("WIN_ANI")));
    back(1.2f);
    anim.Update();
    EXPECT_EQ(anim.GetState(), HUB_ANIM_SEQ_FOR_HUB_WON) << "1.25 s are never cut";
    back(1.3f);
    anim.Update();
    EXPECT_EQ(anim.GetState(), HUB_ANIM_DONE);
    EXPECT_TRUE(anim.IsDone());
    EXPECT_EQ(mMap->mZoomState, 0);
    EXPECT_EQ(mMap->GetSelectedHub(), H(2)) << "the initial hub again";
}

TEST_F(MapScreen, AScreenWhosePackageIsInControlCountsAsEnteredWithoutItsMessage) {
    // The entry message came before the screen existed (the map pushed
    // under the loading screen): the first tick in control enters it.
    ASSERT_TRUE(cFEng::mInstance->IsPackageInControl(kPkg));
    mMap->mScreenEntered = false;
    mMap->Update();
    EXPECT_TRUE(mMap->mScreenEntered);
}

} // namespace
