// Trackside crowds: markers kept apart and given distinct
// looks, bucketing in front of the camera, characters placed on markers
// (and kept there), billboards for the rest, and the manager's states
// without a crowd scene.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

#include "Database/DAL/DALManager.hpp"
#include "Support/DALSupport.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/CrowdManager.hpp"
#include "World/TrackInfo.hpp"

namespace {

TrackPositionMarker At(float x, float y, float z = 0.0f, uint16_t angle = 0) {
    TrackPositionMarker m{};
    m.NameHash = bStringHash("CrowdCharacter");
    m.Position = bVector3(x, y, z);
    m.Angle = angle;
    return m;
}

const bVector3 kEye(0.0f, 0.0f, 0.0f), kAhead(1.0f, 0.0f, 0.0f);

// Dense markers: no look is kept from neighbours while it lives.
struct NoCloneDistance {
    float Saved = Tweak_Crowds_MinCloneDistance;
    NoCloneDistance() { Tweak_Crowds_MinCloneDistance = 0.0f; }
    ~NoCloneDistance() { Tweak_Crowds_MinCloneDistance = Saved; }
};

TEST(CrowdMarkers, DuplicatesDroppedAndNeighboursGivenDistinctLooks) {
    auto map = std::make_unique<Crowd::DistanceMap>();
    map->AddMarker(At(0.0f, 0.0f));
    map->AddMarker(At(0.4f, 0.0f)); // the same spot
    EXPECT_EQ(map->mNumMarkers, 1u);
    // Squared distances below 20 count as neighbours: a 3 x 3 grid of 1 m and one more.
    map->mNumMarkers = 0;
    std::set<int> looks;
    for (int i = 0; i < 10; ++i) {
        map->AddMarker(At(static_cast<float>(i % 4), static_cast<float>(i / 4)));
        ASSERT_EQ(map->mNumMarkers, static_cast<uint32_t>(i + 1));
        looks.insert(map->mMarkerArray[i].c);
    }
    EXPECT_EQ(looks.size(), 10u);
    map->AddMarker(At(1.5f, 1.5f));
    EXPECT_EQ(map->mNumMarkers, 10u);
    // Far enough away, any look is free again.
    map->AddMarker(At(50.0f, 0.0f));
    EXPECT_EQ(map->mNumMarkers, 11u);
}

TEST(CrowdMarkers, AMarkerKeepsTheLookItHadInTheBuckets) {
    auto map = std::make_unique<Crowd::DistanceMap>();
    map->AddMarker(At(10.0f, 0.0f));
    const int look = map->mMarkerArray[0].c;
    map->FindBuckets(kEye, kAhead);
    for (int i = 0; i < 20; ++i) {
        map->mNumMarkers = 0;
        map->AddMarker(At(10.0f, 0.0f));
        EXPECT_EQ(map->mMarkerArray[0].c, look);
    }
}

TEST(CrowdBuckets, DistanceAndAngleChooseTheBucket) {
    auto map = std::make_unique<Crowd::DistanceMap>();
    const float c60 = std::cos(60.0f * 3.14159265f / 180.0f), s60 = std::sin(60.0f * 3.14159265f / 180.0f);
    const float c30 = std::cos(30.0f * 3.14159265f / 180.0f), s30 = std::sin(30.0f * 3.14159265f / 180.0f);
    map->AddMarker(At(10.0f, 0.0f));
    map->AddMarker(At(100.0f, 0.0f));
    map->AddMarker(At(20.0f * c60, 20.0f * s60));
    map->AddMarker(At(20.0f * c30, -20.0f * s30));
    map->AddMarker(At(-10.0f, 0.0f));
    map->AddMarker(At(300.0f, 0.0f));
    map->FindBuckets(kEye, kAhead);
    EXPECT_EQ(map->BucketCount(7), 1);
    EXPECT_EQ(map->mMarkerBuckets[7][0].x, 10.0f);
    // 100 m ahead: bucket 75, past the last.
    EXPECT_EQ(map->mExtraCount, 1u);
    EXPECT_EQ(map->mMarkerExtras[0].x, 100.0f);
    // 30 degrees off: w = d / cos^3.
    const int b30 = static_cast<int>(0.75f * 20.0f / (c30 * c30 * c30));
    EXPECT_EQ(map->BucketCount(b30), 1);
    int total = 0;
    for (int b = 0; b < Crowd::DistanceMap::kBuckets; ++b)
        total += map->BucketCount(b);
    EXPECT_EQ(total, 2); // 60 degrees off, behind and beyond the view distance: none
}

// A 5 x 5 patch 10 m ahead: all in bucket 7, which takes 15; the rest
// go on to bucket 8.
TEST(CrowdBuckets, AFullBucketSpillsIntoTheNext) {
    NoCloneDistance dense;
    auto map = std::make_unique<Crowd::DistanceMap>();
    for (int i = 0; i < 25; ++i)
        map->AddMarker(At(10.0f, 0.6f * static_cast<float>(i % 5 - 2), 0.6f * static_cast<float>(i / 5 - 2)));
    ASSERT_EQ(map->mNumMarkers, 25u);
    map->FindBuckets(kEye, kAhead);
    EXPECT_EQ(map->BucketCount(7), 15);
    EXPECT_EQ(map->BucketCount(8), 10);
}

// 80 characters: 63 stand on markers, the rest of the markers are
// billboards; the first 20 near markers get the high-detail models.
TEST(CrowdPlacement, CharactersOnTheNearestMarkersAndBillboardsBeyond) {
    NoCloneDistance dense;
    auto map = std::make_unique<Crowd::DistanceMap>();
    for (int i = 0; i < 80; ++i)
        map->AddAnim(nullptr, 0.0f, 0.0f);
    for (int i = 0; i < 200; ++i)
        map->AddMarker(At(4.0f + 0.5f * static_cast<float>(i), static_cast<float>(i % 3) - 1.0f));
    map->FindBuckets(kEye, kAhead);
    map->FindExisting();
    EXPECT_EQ(map->mNumPlaced, 0u);
    map->PlaceRemaining();
    int placed = 0, high = 0;
    for (uint32_t k = 0; k < map->mNumAnims; ++k) {
        const Crowd::Anim &a = map->mAnimArray[k];
        if (!a.assigned)
            continue;
        ++placed;
        EXPECT_EQ(a.enabled, 1);
        high += (a.character & 1) == 0;
    }
    EXPECT_EQ(placed, 63);
    EXPECT_EQ(high, 20);
    int bucketed = 0;
    for (int b = 0; b < Crowd::DistanceMap::kBuckets; ++b)
        bucketed += map->BucketCount(b);
    EXPECT_EQ(map->mBillboardCount, static_cast<uint32_t>(bucketed - 63) + map->mExtraCount);
    // Each placed character stands on a marker and carries its look.
    for (uint32_t k = 0; k < map->mNumAnims; ++k) {
        const Crowd::Anim &a = map->mAnimArray[k];
        if (!a.assigned)
            continue;
        bool on = false;
        for (int b = 0; b < Crowd::DistanceMap::kBuckets && !on; ++b)
            for (int i = 0; i < map->BucketCount(b) && !on; ++i) {
                const Crowd::Marker &m = map->mMarkerBuckets[b][i];
                on = m.x == a.x && m.y == a.y && a.character / 2 == m.c;
            }
        EXPECT_TRUE(on) << k;
    }
    // The next update keeps them where they are.
    map->FindBuckets(kEye, kAhead);
    map->FindExisting();
    EXPECT_EQ(map->mNumPlaced, 63u);
    map->PlaceRemaining();
    EXPECT_EQ(map->mBillboardCount, static_cast<uint32_t>(bucketed - 63) + map->mExtraCount);
}

TEST(CrowdPlacement, BillboardsStopAtTheCrossQuadLimit) {
    NoCloneDistance dense;
    auto map = std::make_unique<Crowd::DistanceMap>();
    const int saved = Tweak_Crowds_MaxCrossQuad;
    Tweak_Crowds_MaxCrossQuad = 5;
    for (int i = 0; i < 30; ++i)
        map->AddMarker(At(5.0f + 2.0f * static_cast<float>(i), 0.0f));
    map->FindBuckets(kEye, kAhead);
    map->FindExisting();
    map->PlaceRemaining();
    EXPECT_EQ(map->mBillboardCount, 5u); // no characters: everything would be a billboard
    Tweak_Crowds_MaxCrossQuad = saved;
}

class CrowdStates : public ::testing::Test {
protected:
    void SetUp() override {
        mLoad = Tweak_Crowds_Load;
        DALTest::ClearInt(INT_EVENT_IS_SPLITSCREEN);
    }
    void TearDown() override {
        Tweak_Crowds_Load = mLoad;
        DALTest::ClearInt(INT_EVENT_IS_SPLITSCREEN);
    }
    int mLoad = 0;
};

TEST_F(CrowdStates, WithoutTheSceneTheManagerFailsAndIsNotReady) {
    CrowdManager m;
    Tweak_Crowds_Load = 0;
    EXPECT_TRUE(m.IsReady());
    m.UpdateCamera(0.016f);
    EXPECT_EQ(m.mState, CrowdManager::kStateInitial);
    Tweak_Crowds_Load = 1;
    m.UpdateLoading();
    EXPECT_EQ(m.mState, CrowdManager::kStateLoading);
    m.UpdateCamera(0.016f);
    EXPECT_EQ(m.mState, CrowdManager::kStateFailed);
    EXPECT_EQ(m.mDistMap, nullptr);
    EXPECT_FALSE(m.IsReady());
    m.UpdateCamera(0.016f);
    EXPECT_EQ(m.mState, CrowdManager::kStateFailed); // stays failed until unloaded
    m.UnloadAnimations();
    EXPECT_EQ(m.mState, CrowdManager::kStateInitial);
    EXPECT_FALSE(m.mIsSafeToLoad);
}

TEST_F(CrowdStates, SplitScreenLoadsNothingAndIsReady) {
    CrowdManager m;
    Tweak_Crowds_Load = 1;
    DALTest::SetInt(INT_EVENT_IS_SPLITSCREEN, 1);
    EXPECT_TRUE(m.IsReady());
    m.UpdateLoading();
    EXPECT_EQ(m.mState, CrowdManager::kStateInitial);
}

} // namespace
