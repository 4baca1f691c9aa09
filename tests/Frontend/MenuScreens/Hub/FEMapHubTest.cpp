// The hub map's icon records: the icon objects found by the hub's id, a
// hub without its icon neither selectable nor scripted, the state and
// highlight scripts by the hub's flags, scripts borrowed from a template,
// and at most eight events.

#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "FEng/FEHash.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapHub.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The fixture hands the rig a package written as lines of text, pushes it, and builds FEMapHub
// records on top of it. A record finds its objects by package name and hub id, so here only id 3
// has an icon to drive. The checks read the outcome in two places: the script an object is running
// and the messages queued for the package. Records with the same id work on the same objects, so a
// later record in a test can overwrite what an earlier one left there.
constexpr const char *kPkg = "MapHubTest.fng";

// The names end in a two-digit id, so Hub(3) matches the _03 objects. HUB_03 has seven scripts of
// its own but not UNLOCK_ANI, which stands only under ICON_TEMPLATE; adding it to the icon's list
// would take away the borrowing case. The key group is nested in PAN_GROUP_2, so its place on
// screen is the sum of both positions.
std::vector<std::string> MapPackage() {
    std::vector<std::string> l = {"package MapHubTest.fng", "resource 0 Image 0 fe_plate.tga"};
    auto scripts = [&](const std::vector<std::string> &names) {
        for (const std::string &n : names) {
            l.push_back("  script " + n + " length 10");
            l.push_back("  endscript");
        }
    };
    const std::vector<std::string> icon = {"HIDE",     "LOCK",    "UNLOCK",      "WIN",
                                           "DOMINATE", "WIN_ANI", "DOMINATE_ANI"};
    const std::vector<std::string> highlight = {"HIDE",    "LOCK_SEL", "LOCK",         "UNLOCK_SEL", "UNLOCK",
                                                "WIN_SEL", "WIN",      "DOMINATE_SEL", "DOMINATE"};
    l.push_back("object Group PAN_GROUP_1");
    l.push_back("  data Size 1 1 1");
    l.push_back("endobject");
    l.push_back("object Group PAN_GROUP_2");
    l.push_back("  data Position 100 50 0");
    l.push_back("  data Size 1 1 1");
    l.push_back("endobject");
    l.push_back("object Group HUB_KEY_03 parent PAN_GROUP_2");
    l.push_back("  data Position 10 20 0");
    l.push_back("  data Size 1 1 1");
    l.push_back("endobject");
    l.push_back("object Image HUB_03 resource 0");
    l.push_back("  data Position 40 60 1");
    l.push_back("  data Size 20 20 1");
    scripts(icon);
    l.push_back("endobject");
    l.push_back("object Image HUB_HIGHLIGHT_03 resource 0");
    l.push_back("  data Size 20 20 1");
    scripts(highlight);
    l.push_back("endobject");
    l.push_back("object Image LOCK_03 resource 0");
    l.push_back("  data Size 20 20 1");
    scripts({"SHOW"});
    l.push_back("endobject");
    // The template of an icon without a backer.
    l.push_back("object Image ICON_TEMPLATE hash " + std::to_string(0x75829dbdu) + " resource 0");
    l.push_back("  data Size 20 20 1");
    scripts({"UNLOCK_ANI"});
    l.push_back("endobject");
    return l;
}

FEMapHubData Hub(uint32_t id) {
    FEMapHubData d;
    d.mHubId = id;
    d.SetHubName("SAMPLE");
    return d;
}

bool Runs(const FEObject *obj, const char *script) {
    return FE::Object::IsScriptSet(const_cast<FEObject *>(obj), FEHashUpper(script));
}

class MapHubTest : public ::testing::Test {
protected:
    // The package has to be registered with the rig before Push can find it by name.
    void SetUp() override {
        EventTest::Start();
        ASSERT_TRUE(mRig.Add(MapPackage()));
        mPackage = mRig.Push(kPkg);
        ASSERT_NE(mPackage, nullptr);
    }
    void TearDown() override {
        mRig.Pop(mPackage);
        EventSys::Flush(0);
    }
    Controls::Rig mRig;
    FEPackage *mPackage = nullptr;
};

TEST_F(MapHubTest, AHubWithoutItsIconIsNeverSelectableAndRunsNoScript) {
    FEMapHub missing(kPkg, kHub_Unlocked | kHub_Won, Hub(7));
    EXPECT_FALSE(missing.IsOnMap());
    EXPECT_FALSE(missing.IsHubSelectable());
    EXPECT_FALSE(missing.Is(kHub_Unlocked));
    // The queue is emptied first, so the check after the four calls sees only what those calls
    // send.
    mRig.TakePackageMessages();
    missing.SetCompletedState();
    missing.SetUnlockState();
    missing.SetWinningState();
    missing.Highlight();
    EXPECT_TRUE(mRig.TakePackageMessages().empty());

    FEMapHub hub(kPkg, kHub_Unlocked, Hub(3));
    ASSERT_TRUE(hub.IsOnMap());
    EXPECT_TRUE(hub.IsHubSelectable());
    EXPECT_TRUE(Runs(hub.mHub, "HIDE"));
    EXPECT_TRUE(Runs(hub.mHubHighlight, "HIDE"));
    EXPECT_EQ(hub.mHubBacker, nullptr);
    EXPECT_EQ(hub.mHubSelectorPanGrp, FE::Object::FindObject(kPkg, FEHashUpper("PAN_GROUP_2")));
    FEVector2 centre, selection;
    hub.GetCenter(centre);
    hub.GetSelectionCenter(selection);
    // The parent group's position plus the key's own: 100 + 10 across and 50 + 20 down.
    EXPECT_FLOAT_EQ(selection.x, 110.0f);
    EXPECT_FLOAT_EQ(selection.y, 70.0f);
    // This must be read before the preview-only record is built, since both records drive the one
    // LOCK_03 object.
    EXPECT_FALSE(Runs(FE::Object::FindObject(kPkg, FEHashUpper("LOCK_03")), "SHOW"));
    FEMapHub locked(kPkg, kHub_PreviewOnly, Hub(3));
    EXPECT_TRUE(Runs(locked.mHub, "HIDE"));
    EXPECT_TRUE(Runs(FE::Object::FindObject(kPkg, FEHashUpper("LOCK_03")), "SHOW")) << "a preview-only lock";
}

TEST_F(MapHubTest, StateAndHighlightScriptsFollowTheFlags) {
    // Each row gives the flags and the script expected after each step. The first column only
    // tells a completed hub from one that is not; the icon itself is checked after SetUnlockState.
    struct Case {
        int flags;
        const char *completed, *unlock, *highlight, *unhighlight;
    };
    // Domination wins over a plain win, and a win over the unlocked state. Preview-only turns an
    // unlocked hub back to the lock scripts, unless the garage icon flag is set too, which brings
    // the unlock scripts back.
    const Case cases[] = {
        {kHub_Unlocked, "HIDE", "UNLOCK", "UNLOCK_SEL", "UNLOCK"},
        {kHub_Unlocked | kHub_Won, "WIN", "WIN", "WIN_SEL", "WIN"},
        {kHub_Unlocked | kHub_Won | kHub_Dominated, "DOMINATE", "DOMINATE", "DOMINATE_SEL", "DOMINATE"},
        {kHub_Unlocked | kHub_PreviewOnly, "HIDE", "LOCK", "LOCK_SEL", "LOCK"},
        {kHub_Unlocked | kHub_PreviewOnly | kHub_GarageIcon, "HIDE", "UNLOCK", "UNLOCK_SEL", "UNLOCK"},
    };
    for (const Case &c : cases) {
        FEMapHub hub(kPkg, c.flags, Hub(3));
        mRig.TakePackageMessages();
        hub.SetCompletedState();
        // HIDE in the first column stands for a hub neither won nor dominated, for which no
        // SHOW_TRACK_03 message may be sent.
        const bool completed = std::string(c.completed) != "HIDE";
        EXPECT_EQ(Controls::Has(mRig.TakePackageMessages(), FEHashUpper("SHOW_TRACK_03")), completed)
            << c.flags;
        // Over a won or dominated icon the unlock script changes nothing.
        hub.SetUnlockState();
        EXPECT_TRUE(Runs(hub.mHub, c.unlock)) << c.flags;
        hub.Highlight();
        EXPECT_TRUE(Runs(hub.mHubHighlight, c.highlight)) << c.flags;
        hub.UnHighlight();
        EXPECT_TRUE(Runs(hub.mHubHighlight, c.unhighlight)) << c.flags;
        hub.ResetState();
        EXPECT_TRUE(Runs(hub.mHub, "HIDE")) << c.flags;
        EXPECT_TRUE(Controls::Has(mRig.TakePackageMessages(), FEHashUpper("HIDE_TRACK_03"))) << c.flags;
    }
}

TEST_F(MapHubTest, AScriptTheIconLacksIsBorrowedFromItsTemplateAndGivenBack) {
    FEObject *icon = FE::Object::FindObject(kPkg, FEHashUpper("HUB_03"));
    // The script count is the measure of borrowing: a copy raises it by one, and giving the copy
    // back restores it.
    const uint32_t before = icon->Scripts.GetNumElements();
    {
        FEMapHub hub(kPkg, kHub_Unlocked, Hub(3));
        hub.ApplyCopiedScripts(FEHashUpper("UNLOCK_ANI"));
        EXPECT_TRUE(hub.mActiveScripts[0]);
        EXPECT_TRUE(Runs(icon, "UNLOCK_ANI"));
        EXPECT_EQ(icon->Scripts.GetNumElements(), before + 1);
        // While the borrowed script runs, the unlock script waits.
        hub.SetUnlockState();
        EXPECT_TRUE(Runs(icon, "UNLOCK_ANI"));
        // Its own script is run in place.
        hub.ApplyCopiedScripts(FEHashUpper("WIN_ANI"));
        // Running a script the icon owns also drops the borrowed one, so the slot is free and the
        // count is back at its start.
        EXPECT_FALSE(hub.mActiveScripts[0]);
        EXPECT_TRUE(Runs(icon, "WIN_ANI"));
        EXPECT_EQ(icon->Scripts.GetNumElements(), before);
        // Borrowed once more so that the record goes out of scope with a copy still in place;
        // without this the destructor would have nothing to give back.
        hub.ApplyCopiedScripts(FEHashUpper("UNLOCK_ANI"));
    }
    EXPECT_EQ(icon->Scripts.GetNumElements(), before) << "the destructor gave the copy back";
}

TEST_F(MapHubTest, ANinthEventIsRefusedAndLeavesTheEightAsTheyWere) {
    FEMapHub hub(kPkg, kHub_Unlocked, Hub(3));
    for (uint32_t i = 0; i < 8; ++i) {
        EventDisplayData d;
        d.mNumLapsOrHeats = static_cast<int>(i);
        EXPECT_TRUE(hub.AddEvent(100 + i, d));
    }
    EventDisplayData ninth;
    // Key 999 lies outside the accepted keys 100 to 107, so the loop below would notice if it had
    // replaced one of them.
    EXPECT_FALSE(hub.AddEvent(999, ninth));
    ASSERT_EQ(hub.GetNumEvents(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(hub.GetEvent(i)->mKey, 100u + i);
    hub.ClearAllEvents();
    EXPECT_EQ(hub.GetNumEvents(), 0);
}

} // namespace
