// The garage's customisation pieces: the cart's removal and inactive items,
// the preview stack and its delayed rebuild, group and tuning choices, the
// rating widget's change figure, the repair dialog's icons, the garage car
// loader's requests and skins, and the garage screen's turntable, zoom and
// camera fallbacks.

#include "tests/Frontend/MenuScreens/Customize/FakeSelectablePart.hpp"

#include "Frontend/FECarLoader.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizeRepairDialog.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizeStatsWidget.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/GroupSelectablePart.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/StandardSelectablePart.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/TuningSelectablePart.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/RideInfo.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The manager and the carts are global, so tests would see each other's parts without the clearing
// at both ends. TearDown runs before the members are destroyed, which matters because a part
// deleted after mState was gone would write to dead memory.
class GarageCustomization : public ::testing::Test {
protected:
    void SetUp() override {
        gCarCustomizeManager.DeActivate();
        ShoppingCart::ClearAllCarts();
        // Saved because the preview test sets its own frame time in this global.
        mSavedElapsed = RealTimeElapsed;
    }
    void TearDown() override {
        gCarCustomizeManager.DeActivate();
        ShoppingCart::ClearAllCarts();
        gCarCustomizeManager.ClearPreviewPartStack(PLAYER_1);
        RealTimeElapsed = mSavedElapsed;
    }
    // The part is allocated with new and handed to a cart, a cart item or the manager, which then
    // owns it. The test keeps the pointer only for comparing and for setting fields before the
    // part is deleted.
    FakeSelectablePart *Part(uint32_t kind, int price = 0) {
        auto *p = new FakeSelectablePart(mState, kind);
        p->Price = price;
        return p;
    }
    ShoppingCart &Cart() { return ShoppingCart::sCarts[PLAYER_1]; }
    FakePartState mState;
    float mSavedElapsed = 0.0f;
};

TEST_F(GarageCustomization, RemovingAnItemNotInTheCartAnswersFalse) {
    FakeSelectablePart *a = Part(1), *b = Part(2), *c = Part(3);
    Cart().AddPartToCart(a, true);
    Cart().AddPartToCart(b, true);
    Cart().AddPartToCart(c, true);
    // This item stays on the stack and never enters the cart. It leaves scope after the check on
    // Deleted, so its own part is not in that count of one.
    ShoppingCartItem stranger(Part(9));
    EXPECT_FALSE(Cart().RemoveFromCart(&stranger));
    EXPECT_FALSE(Cart().RemoveFromCart(nullptr));
    EXPECT_EQ(Cart().GetNumItems(), 3);
    // The middle one of three is removed, so a gap or a swap with the last item would show in the
    // two checks of the order below.
    EXPECT_TRUE(Cart().RemoveFromCart(Cart().GetItem(1)));
    ASSERT_EQ(Cart().GetNumItems(), 2);
    EXPECT_EQ(Cart().GetItem(0)->GetBuyingPart(), a) << "the order is kept";
    EXPECT_EQ(Cart().GetItem(1)->GetBuyingPart(), c);
    EXPECT_EQ(mState.Deleted, 1) << "the removed item went with its part";
}

TEST_F(GarageCustomization, InactiveItemsAreFoundButNeitherTotalledNorPreviewedNorBought) {
    FakeSelectablePart *priced = Part(1, 700), *owned = Part(2, 300), *off = Part(3, 5000);
    // The flag is set through the kept pointer and the cart sees it, since the cart holds this
    // very object and no copy.
    owned->Stock = true; // the player owns it: free, still installed
    priced->HasPart = off->HasPart = true;
    Cart().AddPartToCart(priced, true);
    Cart().AddPartToCart(owned, true);
    Cart().AddPartToCart(off, true);
    Cart().GetItem(2)->ToggleActive();
    EXPECT_EQ(Cart().IsPartTypeInCart(off)->GetBuyingPart(), off) << "found by kind while inactive";
    EXPECT_TRUE(Cart().IsPartInShoppingCart(off)) << "and by equality";
    // Only the 700 counts: the 300 of the stock part is free and the 5000 belongs to the inactive
    // item. The three kinds of total therefore agree here.
    for (eCustomizeCartTotals kind : {CCT_PART_PRICES, CCT_TRADE_IN, CCT_TOTAL})
        EXPECT_EQ(Cart().GetCartTotal(kind), 700) << kind;
    RideInfo ride;
    Cart().InstallAllItems(&ride);
    // Kind 2 is installed although it adds nothing to the total: a free item is still an active
    // one.
    EXPECT_EQ(mState.InstallOrder, (std::vector<uint32_t>{1, 2})) << "the inactive item is not previewed";

    // Checkout in a career without a car record: nothing happens at all.
    Cart().Checkout();
    // SetUp left the manager deactivated, so Checkout returns with all three items, the inactive
    // one included, still in the cart.
    EXPECT_EQ(Cart().GetNumItems(), 3) << "customisation is not active";
}

TEST_F(GarageCustomization, TheTopPartItselfReplacesNothingAndPreviewsGoStoredCartTop) {
    FakeSelectablePart *top = Part(5);
    EXPECT_TRUE(gCarCustomizeManager.ReplaceTopPart(top, PLAYER_1));
    // The second call passes the pointer that is already on top. Deleting the old top without
    // comparing first would leave the manager holding a dead part.
    EXPECT_TRUE(gCarCustomizeManager.ReplaceTopPart(top, PLAYER_1));
    EXPECT_EQ(mState.Deleted, 0) << "the part on top was kept";
    EXPECT_EQ(gCarCustomizeManager.GetTopPart(PLAYER_1), top);
    FakeSelectablePart *next = Part(6);
    gCarCustomizeManager.ReplaceTopPart(next, PLAYER_1);
    EXPECT_EQ(mState.Deleted, 1) << "another part replaces and destroys the old top";
    EXPECT_TRUE(gCarCustomizeManager.PushClonePart(PLAYER_1));
    EXPECT_NE(gCarCustomizeManager.GetTopPart(PLAYER_1), next);
    // Popping hands the part to the caller, so the unique_ptr has to delete it. The kind of 6
    // shows that the clone took over the value of the part below it.
    std::unique_ptr<ISelectablePart> popped(gCarCustomizeManager.PopTopPart(PLAYER_1));
    EXPECT_EQ(popped->CartComparisonValue(), 6u);
    EXPECT_EQ(gCarCustomizeManager.GetTopPart(PLAYER_1), next);

    // The preview: the cart's parts first (in cart order), then the top.
    Cart().AddPartToCart(Part(1), true);
    Cart().AddPartToCart(Part(2), true);
    // Cleared so that the comparison below sees the installs of this one preview and nothing from
    // before.
    mState.InstallOrder.clear();
    RideInfo ride;
    gCarCustomizeManager.CreatePreviewRideInfo(&ride);
    EXPECT_EQ(mState.InstallOrder, (std::vector<uint32_t>{1, 2, 6}));

    // Moving the previewed part into the cart empties the stack's top.
    ShoppingCart::sCarts[PLAYER_1].AddCurrentPartToCart();
    // The part changes owner: the cart grows from two items to three and the stack lets go of it.
    // If both kept it, it would be deleted twice.
    EXPECT_EQ(gCarCustomizeManager.GetTopPart(PLAYER_1), nullptr);
    EXPECT_EQ(Cart().GetNumItems(), 3);
}

// Two previews 0.3 s apart rebuild the garage car once, 0.6 s after the
// second (real time, in 1/4000 s ticks).
TEST_F(GarageCustomization, TwoPreviewsAShortTimeApartRebuildTheCarOnceAfterTheSecond) {
    FeGarageMain garage(nullptr);
    gCarCustomizeManager.Activate(0xDEADBEEFu, BLUEPRINT1);
    // The counter belongs to the global manager and may not start at 0, so the checks compare
    // against this value.
    const int before = gCarCustomizeManager.mPreviewRebuilds;
    // Each update call stands for a frame of 0.1 s, or 400 ticks. A delay of 0.6 s is 2400 ticks
    // and so takes six calls.
    RealTimeElapsed = 0.1f;
    gCarCustomizeManager.ReplaceTopPart(Part(1), PLAYER_1);
    gCarCustomizeManager.ResetPreview(true);
    EXPECT_EQ(gCarCustomizeManager.GetPartLoadDelay(), CarCustomizeManager::kPartLoadDelayTicks);
    // Three frames use up 1200 of the 2400 ticks, so the second preview arrives while the first
    // delay is half run.
    for (int i = 0; i < 3; ++i)
        gCarCustomizeManager.UpdateGarageRideInfo(false);
    gCarCustomizeManager.ReplaceTopPart(Part(2), PLAYER_1);
    // This sets the delay back to its full length. Without the restart the rebuild would come
    // after the three frames that were left, not after six.
    gCarCustomizeManager.ResetPreview(true);
    int frames = 0;
    // The limit of 20 frames ends the loop if no rebuild ever comes; the check on the frame count
    // then fails and the test does not hang.
    while (gCarCustomizeManager.mPreviewRebuilds == before && frames < 20) {
        gCarCustomizeManager.UpdateGarageRideInfo(false);
        ++frames;
    }
    EXPECT_EQ(frames, 6) << "0.6 s after the second preview";
    EXPECT_EQ(gCarCustomizeManager.mPreviewRebuilds, before + 1);
    // Ten more frames are 1 s, longer than the whole delay, so a delay that started itself again
    // would show up as a further rebuild.
    for (int i = 0; i < 10; ++i)
        gCarCustomizeManager.UpdateGarageRideInfo(false);
    EXPECT_EQ(gCarCustomizeManager.mPreviewRebuilds, before + 1) << "the delay is idle again";
    // With false the rebuild happens inside this call, and no update is needed before the counter
    // moves.
    gCarCustomizeManager.ResetPreview(false);
    EXPECT_EQ(gCarCustomizeManager.mPreviewRebuilds, before + 2) << "an undelayed preview rebuilds at once";
}

// A previewed part that adds vinyl layers to the ride it is installed in.
class LayersPart : public FakeSelectablePart {
public:
    // Kind 9 is fixed here. CopyPart is inherited and makes a plain FakeSelectablePart, so a clone
    // of this part would add no layers; use it only where the part itself is installed.
    LayersPart(FakePartState &state, int layers) : FakeSelectablePart(state, 9), mLayers(layers) {}
    // Replaces the base version completely, so these installs appear neither in RideInstalls nor
    // in InstallOrder.
    bool Install(RideInfo *ride) override {
        for (int i = 0; i < mLayers; ++i)
            ride->InsertVinylLayer(0);
        return true;
    }
    int mLayers;
};

// Room for more layers is what the previewed car leaves below the maximum.
TEST_F(GarageCustomization, VinylRoomIsWhatThePreviewLeaves) {
    const int max = RideInfo::GetMaxVinylLayers();
    // Nothing is previewed and the cart is empty, so the whole maximum is free: exactly max fits
    // and one more does not.
    EXPECT_TRUE(gCarCustomizeManager.IsThereEnoughVinylRoom(max));
    EXPECT_FALSE(gCarCustomizeManager.IsThereEnoughVinylRoom(max + 1));
    // The previewed part takes max - 1 layers, which leaves one free. A request for 1 is the last
    // that fits, and 2 is the first that does not.
    gCarCustomizeManager.ReplaceTopPart(new LayersPart(mState, max - 1), PLAYER_1);
    EXPECT_TRUE(gCarCustomizeManager.IsThereEnoughVinylRoom(1));
    EXPECT_FALSE(gCarCustomizeManager.IsThereEnoughVinylRoom(2));
}

TEST_F(GarageCustomization, GroupsReplaceByKindInstallInOrderAndStopAtAFailure) {
    GroupSelectablePart group(0xB398F39Au);
    // These parts live on the stack, which works only because the group stores copies. A group
    // that kept the pointers and deleted them would free memory that was never allocated with new.
    FakeSelectablePart first(mState, 1), again(mState, 1), other(mState, 2), third(mState, 3);
    first.Name = 10;
    again.Name = 11;
    // The answer tells whether a member was replaced, not whether the part was added. By kind the
    // group goes from {1} to {1, 2} and then to {2, 1}, since the older member is dropped and the
    // new one is put at the end.
    EXPECT_FALSE(group.AddPart(&first));
    EXPECT_FALSE(group.AddPart(&other));
    EXPECT_TRUE(group.AddPart(&again)) << "same kind: the older member goes";
    ASSERT_EQ(group.GetNumParts(), 2);
    EXPECT_EQ(group.GetSubPart(1)->GetHALIDHash(), 11u) << "the copy of the second, at the end";
    EXPECT_NE(group.GetSubPart(1), &again) << "the group holds copies";
    EXPECT_EQ(group.CartComparisonValue(), 0xB398F39Au);

    // The second member fails: the third is not installed.
    GroupSelectablePart failing(1);
    // Set before AddPart, because the copy takes the result along; a change made afterwards would
    // not reach the member in the group.
    other.InstallResult = false;
    failing.AddPart(&first);
    failing.AddPart(&other);
    failing.AddPart(&third);
    mState.InstallOrder.clear();
    EXPECT_FALSE(failing.Install(static_cast<FECustomizationRecord *>(nullptr), BLUEPRINT1));
    // Kind 2 is listed because the fake records an install before it reports failure. Kind 3 is
    // missing because the group stopped there, and kind 1 stays installed: nothing is rolled back.
    EXPECT_EQ(mState.InstallOrder, (std::vector<uint32_t>{1, 2}));
    EXPECT_TRUE(GroupSelectablePart(2).Install(static_cast<RideInfo *>(nullptr)))
        << "an empty group succeeds";

    GroupSelectablePart empty(3);
    EXPECT_EQ(empty.PopPart(), nullptr);
    // The last member comes out and belongs to the caller from then on, hence the unique_ptr. One
    // of the two members is left.
    std::unique_ptr<ISelectablePart> last(group.PopPart());
    EXPECT_EQ(last->GetHALIDHash(), 11u);
    EXPECT_EQ(group.GetNumParts(), 1);
}

TEST_F(GarageCustomization, TuningIsOneFreeItemWithNeutralSlidersAndSixGearsWithoutVehicleData) {
    TuningSelectablePart tuning(nullptr, BLUEPRINT2);
    EXPECT_EQ(tuning.GetRideHeight(), 0.5f);
    EXPECT_EQ(tuning.GetPrice(), 0);
    EXPECT_TRUE(tuning.GetIsInstalled(nullptr, BLUEPRINT1));
    // The three start at 9, so a 0 afterwards must have been written by the call and cannot be a
    // leftover.
    float value = 9, min = 9, max = 9;
    tuning.GetTuningSlider(value, min, max, TuningSelectablePart::SLIDER_ENGINE, 1000);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(min, 0.0f);
    EXPECT_EQ(max, 0.0f);
    RideInfo ride;
    EXPECT_EQ(tuning.GetNumGears(ride), 6);

    // Two tuning items never share the cart.
    TuningSelectablePart *a = new TuningSelectablePart(nullptr, BLUEPRINT1);
    TuningSelectablePart *b = new TuningSelectablePart(nullptr, BLUEPRINT1);
    // The different height marks the second item, so the check on the cart can tell which of the
    // two was kept: the later one replaces the earlier.
    b->SetRideHeight(0.8f);
    Cart().AddPartToCart(a, true);
    Cart().AddPartToCart(b, true);
    ASSERT_EQ(Cart().GetNumItems(), 1);
    EXPECT_EQ(static_cast<TuningSelectablePart *>(Cart().GetItem(0)->GetBuyingPart())->GetRideHeight(), 0.8f);

    // Values stored as 0 stay out of the map but are set on install.
    Attrib::RefSpec slider;
    tuning.SetTuning(slider, 0.0f);
    EXPECT_EQ(tuning.GetNumTuningValues(), 1u) << "a 0 set by the screen is kept";
    tuning.ResetTuningValues();
    EXPECT_EQ(tuning.GetNumTuningValues(), 0u);
    // Set after the reset, so the value under test does not depend on whether the reset also
    // touches the ride height.
    tuning.SetRideHeight(0.7f);
    EXPECT_TRUE(tuning.Install(&ride));
    EXPECT_FLOAT_EQ(ride.GetRideHeight(), 0.7f);
}

TEST(GarageStatsWidget, TheChangeFigureCountsAHundredPointsALevel) {
    // A level is 0.25, so a delta is multiplied by 400 and then rounded away from zero. 0.0101
    // gives 4.04 and shows +5, and -0.001 gives -0.4 and shows -1. Any change in the table is thus
    // visible, and +0 appears only for a delta of exactly 0.
    const struct {
        float delta;
        const char *text;
    } cases[] = {{0.0f, "+0"}, {-0.001f, "-1"}, {0.25f, "+100"}, {0.0101f, "+5"}, {-0.25f, "-100"}};
    for (const auto &c : cases) {
        // Eight bytes hold a sign, up to six digits and the terminator; the longest text here
        // needs five.
        char text[8];
        FECustomizeCarStatsWidget::FormatDelta(c.delta, text);
        EXPECT_STREQ(text, c.text) << c.delta;
    }
}

TEST(GarageRepairDialog, IconsFollowDamageMarkersAndCash) {
    using D = FECustomizeRepairDialog;
    const struct {
        // In these rows a damage of 3 is a totalled car, while 1 and 2 are not. The first row has
        // five totalled markers that stay unavailable, because its damage is 1.
        int repair, totalled, cash, cost, damage;
        int selected;
        // In the order repair marker, totalled marker, cash.
        bool available[3];
        // The left step starts from where the right step ended, not from the first selection. In
        // the first row the selection goes from marker to cash and back to the marker.
        int afterRight, afterLeft;
    } cases[] = {
        // Not totalled with repair markers: the marker, then cash.
        {2, 5, 1000, 500, 1, D::ICON_REPAIR_MARKER, {true, false, true}, D::ICON_CASH, D::ICON_REPAIR_MARKER},
        // Totalled: never the repair marker.
        {2,
         1,
         100,
         500,
         3,
         D::ICON_TOTALLED_MARKER,
         {false, true, false},
         D::ICON_TOTALLED_MARKER,
         D::ICON_TOTALLED_MARKER},
        // Exactly the cost: cash is usable and alone.
        {0, 0, 500, 500, 2, D::ICON_CASH, {false, false, true}, D::ICON_CASH, D::ICON_CASH},
        // Repair marker without cash: right comes back to the marker.
        {1,
         0,
         0,
         500,
         1,
         D::ICON_REPAIR_MARKER,
         {true, false, false},
         D::ICON_REPAIR_MARKER,
         D::ICON_REPAIR_MARKER},
        // Nothing usable: the selection stays on cash, scrolling ends.
        {0, 0, 0, 500, 3, D::ICON_CASH, {false, false, false}, D::ICON_CASH, D::ICON_CASH},
    };
    for (const auto &c : cases) {
        // A new dialog for each row, so no selection or marker count carries over. The constructor
        // registers it in mInstance and the destructor clears that again, which is what the check
        // after the loop relies on.
        D dialog(nullptr);
        EXPECT_EQ(D::mInstance, &dialog);
        dialog.SetRepairCost(c.cost);
        dialog.SetCash(c.cash);
        dialog.SetNumRepairMarkers(c.repair);
        dialog.SetNumTotalledMarkers(c.totalled);
        // Init comes after the setters because it works out the available icons and the first
        // selection from the cost, the cash and the marker counts.
        dialog.Init(c.damage);
        EXPECT_EQ(dialog.mCurrentSelected, c.selected) << c.repair << c.damage;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(dialog.mIsIconAvailable[i], c.available[i]) << i;
        dialog.ScrollRight();
        EXPECT_EQ(dialog.mCurrentSelected, c.afterRight);
        dialog.ScrollLeft();
        EXPECT_EQ(dialog.mCurrentSelected, c.afterLeft);
    }
    EXPECT_EQ(D::mInstance, nullptr);
}

// The loader is a single shared object, so both ends call Init to keep one test's ride and flags
// out of the next. The skin number is set to 1 as a known start for the test of its alternation.
class GarageLoader : public ::testing::Test {
protected:
    void SetUp() override {
        mLoader = GarageCarLoader::GetInstance();
        mLoader->Init();
        mLoader->CurrentSkinNumber = 1;
    }
    void TearDown() override { mLoader->Init(); }
    // A default ride that differs only in its car type, which is enough to tell requests apart.
    static RideInfo Ride(int type) {
        RideInfo r;
        r.Type = static_cast<CarType>(type);
        return r;
    }
    GarageCarLoader *mLoader = nullptr;
};

TEST_F(GarageLoader, RequestsDuringALoadKeepOnlyTheNewest) {
    // The flag and the car number are written by hand, so the loader believes it is busy although
    // no load was started. Requests then go to the pending slot.
    mLoader->IsLoadingRide = true; // a load is running
    mLoader->LoadingCar = 77;
    RideInfo second = Ride(2), third = Ride(3);
    mLoader->LoadRideInfo(&second);
    mLoader->LoadRideInfo(&third);
    // There is one pending slot and no queue: type 2 goes in, then type 3 takes its place, and the
    // ride of type 2 is never loaded.
    EXPECT_TRUE(mLoader->IsPendingRide);
    EXPECT_EQ(mLoader->PendingRideInfo.Type, 3) << "the third overwrote the second";
    EXPECT_EQ(mLoader->LoadingCar, 77) << "the running load goes on";
    EXPECT_EQ(mLoader->GetLoadingRideInfo(), &mLoader->LoadingRideInfo);
    EXPECT_EQ(mLoader->GetCurrentRideInfo(), nullptr);
    // Nothing will finish the pretended load, so the flag is taken back by hand.
    mLoader->IsLoadingRide = false;
}

TEST_F(GarageLoader, TheSkinNumberAlternatesOnlyWhenTheVinylsChange) {
    RideInfo shown = Ride(5);
    // The shown car is set up directly, without a load. Both the ride and the flag are needed,
    // since the flag decides whether the loader has a current ride to compare with.
    mLoader->CurrentRideInfo = shown;
    mLoader->IsCurrentRide = true;
    RideInfo same = shown;
    mLoader->LoadRideInfo(&same);
    EXPECT_EQ(mLoader->CurrentSkinNumber, 1) << "unchanged vinyls keep the skin";
    // The request above marked a load as running and nothing completes it here. Left set, the flag
    // would turn the next request into a pending one.
    mLoader->IsLoadingRide = false;
    mLoader->IsCurrentRide = false; // the checksum of no car is 0
    RideInfo other = Ride(5);
    // With no current car the old checksum counts as 0. The new vinyls are a change only if their
    // checksum is something else, so the step is skipped when it is 0 as well.
    if (other.GetRasterizationAllLayersChecksum() != 0) {
        mLoader->LoadRideInfo(&other);
        EXPECT_EQ(mLoader->CurrentSkinNumber, 2) << "changed vinyls alternate";
        mLoader->IsLoadingRide = false;
    }
    // A fast-vinyl edit with a layer open re-rasterises without a load.
    mLoader->IsCurrentRide = true;
    // An open layer together with the fast-vinyl flag on the request leads to the path without a
    // load: the loader marks the ride as different and keeps the car that is shown.
    mLoader->VinylLayerOpened = true;
    mLoader->CurrentCompositeSkinNameHash = 0x1234;
    RideInfo edit = Ride(5);
    edit.SetFastVinyl(1);
    mLoader->LoadRideInfo(&edit);
    EXPECT_FALSE(mLoader->IsLoadingRide) << "nothing reloads";
    EXPECT_TRUE(mLoader->IsDifferent);
    // Read from the loader and not written as a fixed number, because it is 1 or 2 depending on
    // whether the guarded step above ran. The wheel name must carry the same number.
    const int skin = mLoader->CurrentSkinNumber;
    char wheel[32];
    std::snprintf(wheel, sizeof wheel, "DUMMY_WHEEL_FRONT%d", skin);
    EXPECT_EQ(mLoader->CurrentRideInfo.GetCompositeWheelNameHash(0), bStringHash(wheel)) << "the skin in use";
    // A null ride or one without a car type lets everything go.
    mLoader->LoadRideInfo(nullptr);
    EXPECT_FALSE(mLoader->IsCurrentRide);
}

TEST(GarageScreen, TheTurntableZoomAndCameraFallbacks) {
    FeGarageMain garage(nullptr);
    EXPECT_EQ(FeGarageMain::spInstance, &garage);
    EXPECT_EQ(garage.mCarState, GARAGE_CAR_NONE);
    EXPECT_EQ(garage.mCarHandle, FeGarageMain::kNoCar);
    EXPECT_EQ(garage.FindSafehouseCameraInfo(0x12345678u), FeGarageMain::kDefaultCamera);
    EXPECT_FALSE(garage.PlayICECam("FEICECAM_NO_SUCH_SHOT")) << "no collection: nothing plays";
    EXPECT_FALSE(garage.mICECamPlaying);

    // The checks before the value is put back are EXPECTs, which carry on after a failure. An
    // ASSERT would leave the test early and let the changed frame time leak into later tests.
    const float saved = RealTimeElapsed;
    RealTimeElapsed = 1.0f / 60.0f;
    garage.mCarRotateSpeed = 0.25f;
    const uint16_t start = garage.mCarPosition.Angle;
    for (int i = 0; i < 100; ++i)
        garage.Update();
    // The step is cut to a whole number in each frame: 0.25 / 60 * 65535 is 273.06, so the car
    // turns by 273. After 100 frames that makes 27300, where rounding only once at the end would
    // give 27306.
    const int step = static_cast<int>(0.25f * (1.0f / 60.0f) * 65535.0f);
    // The angle has 16 bits and wraps. Casting the difference back to 16 bits gives the distance
    // turned even when the angle passed its top on the way.
    EXPECT_EQ(static_cast<uint16_t>(garage.mCarPosition.Angle - start), static_cast<uint16_t>(100 * step));
    RealTimeElapsed = saved;

    // The trigger of the larger magnitude wins; both released stop the zoom.
    garage.ZoomCameraView(0.5f, true);
    EXPECT_EQ(garage.mZoom, 0.5f);
    garage.ZoomCameraView(0.8f, false);
    EXPECT_EQ(garage.mZoom, -0.8f);
    garage.ZoomCameraView(0.8f, true);
    EXPECT_EQ(garage.mZoom, -0.8f) << "equal magnitudes keep the zoom";
    // Both triggers are let go one after the other, because each call reports only one of them.
    // The zoom is 0 only after the second call.
    garage.ZoomCameraView(0.0f, true);
    garage.ZoomCameraView(0.0f, false);
    EXPECT_EQ(garage.mZoom, 0.0f);
    // With user zoom off even a full press is ignored, so the zoom stays at the 0 reached above.
    garage.bUserZoom = false;
    garage.ZoomCameraView(1.0f, true);
    EXPECT_EQ(garage.mZoom, 0.0f);

    // Stage kinds by marker name; the black polygon holds the unplug message.
    garage.SetTrackPositionMarker("CarPosition_CarLot_Druvex");
    EXPECT_EQ(garage.GetSafehouseType(), eSafehouse_CarLot_Druvex);
    garage.SetTrackPositionMarker("Nowhere");
    EXPECT_EQ(garage.GetSafehouseType(), eSafehouse_None);
    char longName[64];
    std::memset(longName, 'A', sizeof longName - 1);
    // memset filled 63 characters and left the last one alone, so the terminator has to be written
    // for strlen and the copy to find the end.
    longName[63] = 0;
    garage.SetTrackPositionMarker(longName);
    // The 63 letters are cut to 31, which with the terminator makes 32 bytes.
    EXPECT_EQ(std::strlen(garage.mTrackPositionMarkerName), 31u) << "a bounded copy";
    garage.ShowBlackPoly();
    EXPECT_FALSE(garage.IsUnplugMessageAllowed());
    garage.HideBlackPoly();
    EXPECT_TRUE(garage.IsUnplugMessageAllowed());
}

} // namespace
