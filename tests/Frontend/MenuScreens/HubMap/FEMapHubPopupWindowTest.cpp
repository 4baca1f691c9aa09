// The hub map's info panel on the sample map package: the event slots of a
// hub with none or some events, the highlight's moves and end sounds, the
// length cut to tenths before the miles, the track picture kept to the last
// hub's wish while a load is under way, the tier bars' clamped counts, and
// a picture that arrives after the panel has gone.

#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEObject.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapHubPopupWindow.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapScreen.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Drives the info panel of a real map screen and checks it through the pushed package's objects:
// their textures, scripts and hidden flags. The fixture takes the screen and its panel from the
// pushed package's static instance and hands the screen two tiers built by hand. The tests then
// choose a hub or call the panel's methods directly, and read the result back by object name or
// hash. The screen must release the hubs before the tiers are killed, and the package is popped
// after that.
constexpr const char *kPkg = "FEHubMap.fng";

FEMapHubData Hub(uint32_t id) {
    FEMapHubData d;
    d.mHubId = id;
    d.mHubKey = 0x2000u + id;
    d.SetHubName("SAMPLE");
    return d;
}

// Each hash has its own base plus n, so a slot showing the wrong event or field gives a different
// number: Event(3) has the icon 0x303 and is 3000 m long.
EventDisplayData Event(int n) {
    EventDisplayData d;
    d.mEventHash = 0x100u + static_cast<uint32_t>(n);
    d.mIconHash = 0x300 + n;
    d.mPreviewHash = 0x500 + n;
    d.mEventNameHash = 0x700 + n;
    d.mNumLapsOrHeats = 2;
    d.mLengthMeters = 1000.0f * static_cast<float>(n);
    return d;
}

// Looks the object up by the hash of the finished name. The package numbers slots and cells from
// 1, while the panel's event index starts at 0.
FEObject *Numbered(const char *format, int n) {
    char name[32];
    std::snprintf(name, sizeof(name), format, n);
    return FE::Object::FindObject(kPkg, FEHashUpper(name));
}

uint32_t TextureOf(FEObject *o) {
    return o && o->Type == FE_Image ? static_cast<FEImage *>(o)->Handle : 0;
}

class PopupWindow : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        ASSERT_TRUE(mRig.AddSample("FeSharedLib.fng"));
        ASSERT_TRUE(mRig.AddSample(kPkg));
        mPackage = mRig.Push(kPkg);
        ASSERT_NE(mPackage, nullptr);
        mMap = FEMapScreen::sInstance;
        ASSERT_NE(mMap, nullptr);
        mPanel = mMap->GetPopupWindow();
        ASSERT_NE(mPanel, nullptr);
        ASSERT_EQ(FEMapHubPopupWindow::sInstance, mPanel);
        // Tier 1: hub 1 with no events, hub 2 with six; tier 2 (a showdown
        // tier): the king (3), preview-only.
        auto *first = new FEMapTier;
        first->mTierId = 1;
        // A tier names its first hub by key, not by place in the list: it is hub 2 here, although
        // hub 1 is stored before it.
        first->mFirstHub = Hub(2).mHubKey;
        first->mHubList.push_back(new FEMapHub(kPkg, kHub_Unlocked, Hub(1)));
        auto *six = new FEMapHub(kPkg, kHub_Unlocked, Hub(2));
        for (int i = 1; i <= 6; ++i)
            six->AddEvent(0x900u + static_cast<uint32_t>(i), Event(i));
        first->mHubList.push_back(six);
        auto *king = new FEMapTier;
        king->mTierId = 2;
        king->mIsShowDown = true;
        king->mFirstHub = Hub(3).mHubKey;
        king->mHubList.push_back(
            new FEMapHub(kPkg, kHub_Unlocked | kHub_Showdown | kHub_PreviewOnly, Hub(3)));
        // The order matters: the showdown test writes its counts into entry 0, the tier before the
        // king's, and later swaps the entries without calling HubsLoaded again.
        mTiers = {first, king};
        mMap->HubsLoaded(&mTiers, false);
    }
    // The screen releases the hubs first, then the tiers are killed, and only then does the
    // package go. The last test does this itself and leaves null pointers and an empty list, so
    // nothing is done twice.
    void TearDown() override {
        if (mMap)
            mMap->ReleaseHubs();
        for (FEMapTier *t : mTiers)
            KillFEMapScreenTier(t);
        if (mPackage)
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

    Controls::Rig mRig;
    FEPackage *mPackage = nullptr;
    FEMapScreen *mMap = nullptr;
    FEMapHubPopupWindow *mPanel = nullptr;
    FEMapTierList mTiers;
};

// Hub 1 has no events and hub 2 fills slots 1 to 6. Hub 1 comes first, so the icons it hid must
// lose their HIDE script when hub 2 is chosen.
TEST_F(PopupWindow, EventSlotsAreFilledForTheHubsEventsAndEmptyPastThem) {
    for (uint32_t id : {1u, 2u}) {
        mPanel->NewHubSelected(H(id));
        const int events = H(id)->GetNumEvents();
        EXPECT_EQ(mPanel->GetEventIndex(), 0);
        for (int slot = 1; slot <= FEMapHubPopupWindow::kEventSlots; ++slot) {
            FEObject *backing = Numbered("RACE_BACKING%d", slot), *icon = Numbered("MODE_ICON%d", slot);
            ASSERT_NE(backing, nullptr) << slot;
            ASSERT_NE(icon, nullptr) << slot;
            if (slot <= events) {
                EXPECT_EQ(TextureOf(backing), FEHashUpper("FULL_FIELD")) << id << " " << slot;
                EXPECT_EQ(TextureOf(icon), static_cast<uint32_t>(Event(slot).mIconHash)) << slot;
                EXPECT_FALSE(FE::Object::IsScriptSet(icon, FEHashUpper("HIDE"))) << slot;
            } else {
                EXPECT_EQ(TextureOf(backing), FEHashUpper("EMPTY_FIELD")) << id << " " << slot;
                EXPECT_TRUE(FE::Object::IsScriptSet(icon, FEHashUpper("HIDE"))) << id << " " << slot;
            }
        }
    }
    // No events: no highlight move and only the end sounds.
    mPanel->NewHubSelected(H(1));
    mPanel->SetDisplayMode(FEMapHubPopupWindow::MODE_DETAILS);
    // With no events, index 0 is both ends of the list: a move right plays the right end's sound,
    // 29, and a move left the left end's, 28.
    EXPECT_EQ(Controls::Play([&] { mPanel->MoveHighlight(FEMapHubPopupWindow::MOVE_RIGHT); }).Id, 29);
    EXPECT_EQ(Controls::Play([&] { mPanel->MoveHighlight(FEMapHubPopupWindow::MOVE_LEFT); }).Id, 28);
    EXPECT_EQ(mPanel->GetEventIndex(), 0);
}

TEST_F(PopupWindow, TheHighlightMovesInRowsOfFourAndStopsAtTheEnds) {
    mPanel->NewHubSelected(H(2));
    struct Case {
        uint8_t from, direction, to;
        int sound; // 0: none
    };
    // Six events have the indexes 0 to 5, four in the first row and two in the second. Down adds
    // 4: 1 goes to 5, but 2 would reach 6, past the last event, and stays. Up takes 4 away: 5 goes
    // to 1, and 3 would fall below 0 and stays. Blocked moves up or down are silent, unlike those
    // to the sides.
    const Case cases[] = {
        {0, FEMapHubPopupWindow::MOVE_RIGHT, 1, 14}, {5, FEMapHubPopupWindow::MOVE_RIGHT, 5, 29},
        {3, FEMapHubPopupWindow::MOVE_LEFT, 2, 13},  {0, FEMapHubPopupWindow::MOVE_LEFT, 0, 28},
        {1, FEMapHubPopupWindow::MOVE_DOWN, 5, 0},   {2, FEMapHubPopupWindow::MOVE_DOWN, 2, 0},
        {5, FEMapHubPopupWindow::MOVE_UP, 1, 0},     {3, FEMapHubPopupWindow::MOVE_UP, 3, 0},
    };
    mPanel->SetDisplayMode(FEMapHubPopupWindow::MODE_PREVIEW);
    mPanel->mCurrEventIndex = 0;
    mPanel->MoveHighlight(FEMapHubPopupWindow::MOVE_RIGHT);
    EXPECT_EQ(mPanel->GetEventIndex(), 0) << "only the details move the highlight";
    mPanel->SetDisplayMode(FEMapHubPopupWindow::MODE_DETAILS);
    for (const Case &c : cases) {
        mPanel->mCurrEventIndex = c.from;
        const Controls::Played p = Controls::Play([&] { mPanel->MoveHighlight(c.direction); });
        EXPECT_EQ(mPanel->GetEventIndex(), c.to) << int(c.from) << " " << int(c.direction);
        EXPECT_EQ(p.Count ? p.Id : 0, c.sound) << int(c.from) << " " << int(c.direction);
        EXPECT_TRUE(FE::Object::IsScriptSet(Numbered("RACE_BACKING%d", c.to + 1), FEHashUpper("HIGHLIGHT")));
        if (c.to != c.from) {
            EXPECT_TRUE(FE::Object::IsScriptSet(Numbered("MODE_ICON%d", c.from + 1), FEHashUpper("NORMAL")));
        }
    }
}

TEST_F(PopupWindow, LengthsAreCutToTenthsOfAKilometreBeforeTheMiles) {
    struct Case {
        float meters;
        bool kilometres;
        float shown;
    };
    // 2345 m is 2.345 km, cut to 2.3, which is about 1.429 miles; converting before the cut would
    // give about 1.457. 2399.9 m shows 2.3 because tenths are cut, not rounded, and 99 m does not
    // reach the first tenth.
    const Case cases[] = {
        {2345.0f, true, 2.3f},   {2345.0f, false, 2.3f * 0.621504f}, {2399.9f, true, 2.3f},
        {99.0f, true, 0.0f},     {100.0f, false, 0.1f * 0.621504f},  {0.0f, true, 0.0f},
        {12060.0f, true, 12.0f},
    };
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(FEMapHubPopupWindow::DisplayLength(c.meters, c.kilometres), c.shown)
            << c.meters << (c.kilometres ? " km" : " mi");
}

// The test calls the arrival callback itself, so it decides when a load ends. A wish made during a
// load replaces the one before it, so 0xB2 is never asked for once 0xC3 has come.
TEST_F(PopupWindow, QuickSwitchingWhileAPictureLoadsShowsOnlyTheLastHubsPicture) {
    FEObject *image = FE::Object::FindObject(kPkg, 0x588c893au);
    ASSERT_NE(image, nullptr);
    mPanel->LoadTexturePreview(0xA1u);
    EXPECT_EQ(mPanel->GetLoadingPreview(), 0xA1u);
    EXPECT_TRUE(image->Flags & 1u) << "hidden while it loads";
    mPanel->LoadTexturePreview(0xB2u);
    mPanel->LoadTexturePreview(0xC3u);
    EXPECT_EQ(mPanel->GetLoadingPreview(), 0xA1u) << "one load at a time";
    EXPECT_EQ(mPanel->GetDesiredPreview(), 0xC3u) << "only the latest wish stays";
    // The first picture arrives: the last wish is asked for in its place.
    FEMapHubPopupWindow::TextureLoadedCallback(reinterpret_cast<void *>(uintptr_t{0xA1u}));
    // 0xA1 is no longer wanted when it arrives: it is not kept as the loaded picture, the waiting
    // 0xC3 becomes the load, and the wish is cleared.
    EXPECT_EQ(mPanel->GetLoadingPreview(), 0xC3u);
    EXPECT_EQ(mPanel->GetLoadedPreview(), FEMapHubPopupWindow::kNoTexture) << "the early picture went";
    EXPECT_EQ(mPanel->GetDesiredPreview(), FEMapHubPopupWindow::kNoTexture);
    EXPECT_NE(TextureOf(image), 0xA1u);
    FEMapHubPopupWindow::TextureLoadedCallback(reinterpret_cast<void *>(uintptr_t{0xC3u}));
    EXPECT_EQ(mPanel->GetLoadedPreview(), 0xC3u);
    EXPECT_EQ(TextureOf(image), 0xC3u);
    EXPECT_FALSE(image->Flags & 1u) << "shown";
    // The resident picture asked for again shows at once.
    mPanel->LoadTexturePreview(0xC3u);
    EXPECT_EQ(mPanel->GetLoadingPreview(), FEMapHubPopupWindow::kNoTexture);
}

TEST_F(PopupWindow, ShowdownBarsClampTheEarlierTiersCounts) {
    struct Case {
        uint32_t won, reqWon, dominated, reqDominated;
        int shownWon, shownDominated;
    };
    // In the first case row 1 has cells 1 and 2 active, 3 and 4 inactive and the rest hidden. In
    // the second, 9 wins are cut to the 4 required. The third has counts that are negative as
    // signed numbers (0xFFFFFFFF is -1), which must light no cell instead of a full bar.
    const Case cases[] = {
        {2, 4, 1, 3, 2, 1},
        {9, 4, 7, 3, 4, 3},
        {0xFFFFFFFFu, 4, 0x80000000u, 3, 0, 0},
    };
    for (const Case &c : cases) {
        // The king's bars show the counts of the tier before his own, so they are set on entry 0
        // while hub 3 lies in entry 1.
        mTiers[0]->mHubWonCount = c.won;
        mTiers[0]->mHubReqWonCount = c.reqWon;
        mTiers[0]->mHubDominateCount = c.dominated;
        mTiers[0]->mHubReqDominateCount = c.reqDominated;
        mMap->SelectHub(H(3));
        mPanel->NewHubSelected(H(3));
        for (int cell = 1; cell <= FEMapHubPopupWindow::kBarCells; ++cell) {
            const char *want1 = cell <= c.shownWon ? "ACTIVE" : cell <= int(c.reqWon) ? "INACTIVE" : "HIDE";
            const char *want2 = cell <= c.shownDominated      ? "ACTIVE"
                                : cell <= int(c.reqDominated) ? "INACTIVE"
                                                              : "HIDE";
            EXPECT_TRUE(FE::Object::IsScriptSet(Numbered("ROW1_%d", cell), FEHashUpper(want1)))
                << c.won << " cell " << cell << " " << want1;
            EXPECT_TRUE(FE::Object::IsScriptSet(Numbered("ROW2_%d", cell), FEHashUpper(want2)))
                << c.dominated << " cell " << cell << " " << want2;
        }
    }
    // On the first tier a showdown hub shows no bars.
    for (int cell = 1; cell <= FEMapHubPopupWindow::kBarCells; ++cell)
        FE::Object::SetScript(Numbered("ROW1_%d", cell), FEHashUpper("HIDE"), true);
    // The swap puts the king's tier first, with none before it to count. The last case left cells
    // 1 to 4 of row 1 INACTIVE, hence the HIDE set by hand above; the panel must not bring them
    // back.
    std::swap(mTiers[0], mTiers[1]);
    mMap->SelectHub(H(3));
    mPanel->NewHubSelected(H(3));
    for (int cell = 1; cell <= FEMapHubPopupWindow::kBarCells; ++cell)
        EXPECT_TRUE(FE::Object::IsScriptSet(Numbered("ROW1_%d", cell), FEHashUpper("HIDE"))) << cell;
    std::swap(mTiers[0], mTiers[1]);
}

TEST_F(PopupWindow, TheDetailsModeShowsThePanelAndAPictureAfterThePanelIsGoneIsLetGo) {
    FEObject *group = FE::Object::FindObject(kPkg, FEHashUpper("INFO_PANEL_GROUP"));
    ASSERT_NE(group, nullptr);
    mMap->SelectHub(H(2));
    mPanel->NewHubSelected(H(2));
    mPanel->SetDisplayMode(FEMapHubPopupWindow::MODE_DETAILS);
    EXPECT_TRUE(FE::Object::IsScriptSet(group, FEHashUpper("SHOW")));
    EXPECT_TRUE(mMap->IsDetailsShown());
    mPanel->SetDisplayMode(FEMapHubPopupWindow::MODE_PREVIEW);
    EXPECT_TRUE(FE::Object::IsScriptSet(group, FEHashUpper("HIDE")));
    EXPECT_FALSE(mMap->IsDetailsShown());
    // A plain hub's preview is the first panel; the others are hidden.
    EXPECT_TRUE(FE::Object::IsScriptSet(kPkg, 0x356e9c6au, FEHashUpper("SHOW")));
    EXPECT_TRUE(FE::Object::IsScriptSet(kPkg, 0x63969463u, FEHashUpper("HIDE")));
    EXPECT_TRUE(FE::Object::IsScriptSet(kPkg, 0xe7f68e6au, FEHashUpper("HIDE")));
    // The panel goes with the screen; a late picture then finds none.
    mMap->ReleaseHubs();
    for (FEMapTier *t : mTiers)
        KillFEMapScreenTier(t);
    // Emptied, like the two pointers below, so that TearDown neither kills the tiers again nor
    // pops the package twice.
    mTiers.clear();
    mRig.Pop(mPackage);
    mPackage = nullptr;
    mMap = nullptr;
    EXPECT_EQ(FEMapHubPopupWindow::sInstance, nullptr);
    // The callback is static and gets just the texture's hash, so it must cope with a null
    // sInstance. Nothing is compared afterwards: the test passes if the call returns.
    FEMapHubPopupWindow::TextureLoadedCallback(reinterpret_cast<void *>(uintptr_t{0xD4u}));
}

} // namespace
