// The car lot over the sample "FECarLot.fng" and "FE_ModeSelect.fng" with a
// stable of four priced stock cars: browsing with wrap-around, the drive
// train filters in both directions, the drift mode only for rear-wheel
// drive, a locked car, a full garage, the cash and marker purchases, and a
// purchase that takes the money only from the stored cash and only once
// the car exists.

#include "tests/Frontend/StateManagers/Customize/GarageFlowSupport.hpp"

#include "Database/DAL/DALRewards.hpp"
#include "Frontend/MenuScreens/Customize/FECarLot.hpp"
#include "Frontend/MenuScreens/Customize/FECarsBlueprints.hpp"
#include "Frontend/MenuScreens/Customize/FEModeSelectDialog.hpp"
#include "Frontend/StateManagers/Customize/FECarLotStateManager.hpp"
#include "Frontend/StateManagers/Customize/FECustomizeStateManager.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace GarageTest;
using namespace DALVehicleCommands;
using Controls::Play;

// The flow with its state set directly, as the engine's pops would leave it.
class Lot : public FECarLotStateManager {
public:
    using FECarLotStateManager::FECarLotStateManager;
    // Handlers that close a screen leave their target in GetNextState(); a test then calls this to
    // make that state current, as the rig does not switch screens itself.
    void Go(int state) { ChangeState(state); }
};

// Open and BuyShown use ASSERT macros, which return only from the helper and not from the test
// that called it. The checks a test makes after the call must therefore hold on their own.
class CarLot : public Garage {
protected:
    // The flow with its screen built: the lists filled, the first car shown.
    void Open(FECarLotStateManager &flow) {
        // Start only queues the push. The test has to build the package and then report it with
        // HandleScreenConstructed, in that order, before the list and index can be read.
        flow.Start();
        ASSERT_EQ(mRig.LastQueuedPush(), "FECarLot.fng");
        ASSERT_NE(mRig.Push("FECarLot.fng"), nullptr);
        flow.HandleScreenConstructed();
    }
    // An empty list gives 0 and is never indexed; otherwise the result is the handle of the row at
    // the current index.
    uint32_t Shown(const FECarLotStateManager &flow) const {
        const auto &list = flow.GetCurrentCarList();
        return list.empty() ? 0 : list[static_cast<size_t>(flow.GetCurrentCarIndex())].handle;
    }
    // Accept, then the mode dialog built and a mode's button pressed.
    void BuyShown(FECarLotStateManager &flow, unsigned modeButton) {
        // The accept leads straight to the mode dialog only with enough cash, room in the garage,
        // an unlocked car and no free-car marker. With a marker the flow stops at STATE_PAY_WITH
        // first.
        flow.HandlePadAccept();
        ASSERT_EQ(flow.GetCurState(), FECarLotStateManager::STATE_MODE_SELECT);
        ASSERT_NE(mRig.Push("FE_ModeSelect.fng"), nullptr);
        flow.HandleScreenConstructed();
        flow.HandleButtonPressed(modeButton);
    }
};

TEST_F(CarLot, BrowsingWrapsAndTheFiltersCycleEachFromItsFirstCar) {
    Lot flow(&mRig.mRoot, 0);
    Open(flow);
    ASSERT_EQ(flow.GetCurrentDriveTrain(), FECarLotStateManager::FILTER_ALL);
    ASSERT_EQ(flow.GetCurrentCarList().size(), 4u);
    const uint32_t first = Shown(flow);
    // The played ids tell the actions apart: 7 for left, 8 for right, 13 and 14 for the triggers,
    // and 18 in the tests below for a refusal. With four cars, left goes from index 0 to 3 and
    // right goes back to 0.
    EXPECT_EQ(Play([&] { flow.HandlePadLeft(0); }).Id, 7);
    EXPECT_EQ(Shown(flow), flow.GetCurrentCarList().back().handle) << "left from the first shows the last";
    EXPECT_EQ(Play([&] { flow.HandlePadRight(0); }).Id, 8);
    EXPECT_EQ(Shown(flow), first);

    // Left trigger: front, rear, all-wheel, all, front; right trigger back.
    const struct {
        int filter;
        // The three drive train counts, 1 + 2 + 1, add up to the 4 of the unfiltered list, so no
        // car is lost or listed twice.
        size_t cars;
    } order[] = {{FECarLotStateManager::FILTER_FWD, 1},
                 {FECarLotStateManager::FILTER_RWD, 2},
                 {FECarLotStateManager::FILTER_AWD, 1},
                 {FECarLotStateManager::FILTER_ALL, 4}};
    for (const auto &step : order) {
        // Moving off the first car makes the index check below mean something: from index 1 of the
        // four cars, or of the two rear-wheel ones, the trigger must return to 0. In a one-car
        // list the move wraps onto the same car.
        flow.HandlePadRight(0);
        EXPECT_EQ(Play([&] { flow.HandleLTrigger(); }).Id, 13);
        EXPECT_EQ(flow.GetCurrentDriveTrain(), step.filter);
        EXPECT_EQ(flow.GetCurrentCarList().size(), step.cars) << step.filter;
        EXPECT_EQ(flow.GetCurrentCarIndex(), 0);
        for (const CarInfo &car : flow.GetCurrentCarList()) {
            // The unfiltered list mixes drive trains, so only the other three filters are
            // compared. The cast relies on filter and drive train values being the same numbers.
            if (step.filter != FECarLotStateManager::FILTER_ALL) {
                EXPECT_EQ(static_cast<int>(car.drivetrain), step.filter);
            }
        }
    }
    // The loop above ended on FILTER_ALL, so the first right trigger steps back to all-wheel and
    // the fourth returns to all.
    for (int expected : {FECarLotStateManager::FILTER_AWD, FECarLotStateManager::FILTER_RWD,
                         FECarLotStateManager::FILTER_FWD, FECarLotStateManager::FILTER_ALL}) {
        EXPECT_EQ(Play([&] { flow.HandleRTrigger(); }).Id, 14);
        EXPECT_EQ(flow.GetCurrentDriveTrain(), expected);
    }
}

TEST_F(CarLot, OnlyARearWheelDriveCarCanBeBuiltForDrift) {
    // Enough for each of the three cars, so the accept reaches the mode dialog and not the refusal
    // for lack of cash.
    Career::sCash = 100000;
    Lot flow(&mRig.mRoot, 0);
    Open(flow);
    for (const char *name : {"front", "rear", "four"}) {
        // Right wraps round the list, so this ends only because the wanted car is in it. The other
        // loops of this kind need the same.
        while (Shown(flow) != Stock(name))
            flow.HandlePadRight(0);
        flow.HandlePadAccept();
        ASSERT_EQ(flow.GetCurState(), FECarLotStateManager::STATE_MODE_SELECT) << name;
        FEPackage *dialog = mRig.Push("FE_ModeSelect.fng");
        ASSERT_NE(dialog, nullptr);
        flow.HandleScreenConstructed();
        FEObject *drift = FE::Object::FindObject("FE_ModeSelect.fng", FEModeSelectDialog::kDriftButton);
        ASSERT_NE(drift, nullptr);
        // The comparison goes through std::string because comparing two char pointers would
        // compare addresses and not text.
        const bool rear = std::string(name) == "rear";
        // A clear FF_IgnoreButton means the button can be pressed: expected for "rear" and for
        // neither "front" nor "four".
        EXPECT_EQ((drift->Flags & FF_IgnoreButton) == 0, rear) << name;
        EXPECT_EQ(FEModeSelectDialog::mInstance->GetCurrentButton(), FEModeSelectDialog::kGripButton) << name;
        flow.HandlePadBack();
        EXPECT_EQ(flow.GetNextState(), FECarLotStateManager::STATE_BROWSE)
            << "back from the modes costs nothing";
        // The dialog is taken down before the state is set back, so the next round builds a new
        // one and does not read button flags left by the previous car.
        mRig.Pop(dialog);
        flow.Go(FECarLotStateManager::STATE_BROWSE);
    }
    EXPECT_EQ(Career::sCash, 100000);
}

TEST_F(CarLot, ExactlyThePriceLeavesNoCashAndOnlyTheStoredCashIsLowered) {
    Lot flow(&mRig.mRoot, 0);
    Open(flow);
    while (Shown(flow) != Stock("rear"))
        flow.HandlePadRight(0);
    // Exactly the price of "rear": 2500 - 2500 leaves 0, so a price equal to the cash must be
    // accepted. Writing the variable directly is not counted, which is why sCashSets can still be
    // 0 below.
    Career::sCash = 2500;
    const int before = NumCustomizable();
    BuyShown(flow, FEModeSelectDialog::kDriftButton);
    EXPECT_EQ(Career::sCash, 0);
    EXPECT_EQ(Career::sCashSets, 0) << "the cash is lowered, never set from the shown figure";
    EXPECT_EQ(Career::sCashIncrements, 1);
    EXPECT_EQ(NumCustomizable(), before + 1);
    EXPECT_EQ(flow.GetCurState(), FECarLotStateManager::STATE_CUSTOMIZE);
    // The handle the flow keeps must lead to the new record, and the mode picked in the dialog
    // must have reached that record.
    const FECarRecord *bought = mStable->GetCarRecordByHandle(flow.GetBoughtCar());
    ASSERT_NE(bought, nullptr);
    EXPECT_EQ(bought->GetMode(), BLUEPRINT_DRIFT);
}

TEST_F(CarLot, TooLittleCashIsRefusedAndTheMarkerPaysWithoutCash) {
    Lot flow(&mRig.mRoot, 0);
    Open(flow);
    while (Shown(flow) != Stock("four"))
        flow.HandlePadRight(0);
    // Just short of the price of "four". The refusal is a state of its own, and its button leads
    // back to browsing with nothing bought.
    Career::sCash = 3999;
    flow.HandlePadAccept();
    EXPECT_EQ(flow.GetCurState(), FECarLotStateManager::STATE_NOT_ENOUGH_CASH);
    Dialog();
    flow.HandleButtonPressed(FEDialogScreen::GetButtonHash(0));
    EXPECT_EQ(flow.GetNextState(), FECarLotStateManager::STATE_BROWSE);
    ASSERT_EQ(NumCustomizable(), 0);

    // With a free-car marker: the marker (the second button) pays, cash or not.
    Career::sCash = 0;
    Lot marker(&mRig.mRoot, 0);
    Open(marker);
    // The marker is added after the screen is built and the accept still finds it, so markers are
    // looked up at the accept and not when the flow opens.
    FEMarkerManager::sInstance->AddPlayerMarker(FEMarkerManager::MARKER_FREECAR, 0, 0,
                                                FEMarkerManager::BASKET_GENERAL);
    while (Shown(marker) != Stock("four"))
        marker.HandlePadRight(0);
    marker.HandlePadAccept();
    // With the marker held, the payment choice comes up even at 0 cash, where the same car without
    // a marker was refused.
    ASSERT_EQ(marker.GetCurState(), FECarLotStateManager::STATE_PAY_WITH);
    marker.HandleButtonPressed(FEDialogScreen::GetButtonHash(1));
    EXPECT_FALSE(marker.UsedCash());
    // BuyShown does not fit here, because it expects the accept to lead directly to the mode
    // dialog; the steps after the payment choice are made by hand.
    ASSERT_NE(mRig.Push("FE_ModeSelect.fng"), nullptr);
    marker.Go(FECarLotStateManager::STATE_MODE_SELECT);
    marker.HandleButtonPressed(FEModeSelectDialog::kGripButton);
    EXPECT_EQ(NumCustomizable(), 1);
    EXPECT_EQ(Career::sCash, 0);
    EXPECT_FALSE(FEMarkerManager::sInstance->HasMarker(FEMarkerManager::MARKER_FREECAR))
        << "the marker is used";
}

TEST_F(CarLot, AFullGarageSellsNothingAndALockedCarIsRefused) {
    // Far more than a car costs, so the refusal below can come only from the number of cars.
    Career::sCash = 1000000;
    MaximumPurchasedCarsReached full;
    // The command object carries the answer back: the limit is read from mNumAllowed after the
    // call.
    gTheDALManager.HandleCommand(&full, -1);
    // With a limit of 0 the loop would buy nothing and the test would no longer show a garage
    // filled by purchases.
    ASSERT_GT(full.mNumAllowed, 0);
    for (int i = 0; i < full.mNumAllowed; ++i)
        ASSERT_NE(Buy("front", MODE_GRIP), 0xFFFFFFFFu);
    const int owned = NumCustomizable();
    Lot flow(&mRig.mRoot, 0);
    Open(flow);
    EXPECT_EQ(Play([&] { flow.HandlePadAccept(); }).Id, 18);
    EXPECT_EQ(flow.GetCurState(), FECarLotStateManager::STATE_TOO_MANY_CARS);
    EXPECT_EQ(NumCustomizable(), owned);
    // The same figure as at the start, although the garage was filled above: the Buy helper does
    // not charge the career's cash, and the refused accept did not either.
    EXPECT_EQ(Career::sCash, 1000000);

    // The bought cars have to go first, or the full garage would refuse the accept before the lock
    // is tested. Default then supplies the stock cars looked up next.
    mStable->DeleteAllCars();
    mStable->Default();
    const FECarRecord *front = mStable->GetStockCarRecord(Attrib::StringHash32("front"));
    ASSERT_NE(front, nullptr);
    // Locks are kept by the record's FEKey, not by the handle that the list rows carry.
    Career::sLocked.insert(front->FEKey);
    Lot locked(&mRig.mRoot, 0);
    Open(locked);
    while (Shown(locked) != Stock("front"))
        locked.HandlePadRight(0);
    EXPECT_TRUE(locked.IsCurrentCarLocked());
    EXPECT_EQ(Play([&] { locked.HandlePadAccept(); }).Id, 18);
    // A locked car is still listed and can be shown. Its accept plays the refusal and stays in
    // browsing, where a full garage moves to a dialog state.
    EXPECT_EQ(locked.GetCurState(), FECarLotStateManager::STATE_BROWSE);
    FEObject *purchase = FE::Object::FindObject("FECarLot.fng", FECarLot::kPurchaseOption);
    ASSERT_NE(purchase, nullptr);
    // Bit 0 of Flags marks an object as hidden.
    EXPECT_NE(purchase->Flags & 1u, 0u) << "no purchase hint over a locked car";
}

TEST_F(CarLot, AFailedCreationTakesNeitherCashNorMarker) {
    Career::sCash = 50000;
    FEMarkerManager::sInstance->AddPlayerMarker(FEMarkerManager::MARKER_FREECAR, 0, 0,
                                                FEMarkerManager::BASKET_GENERAL);
    // One round pays with cash (button 0) and one with the marker (button 1). Neither may be used
    // up, so the marker added once serves both rounds.
    for (bool cash : {true, false}) {
        Lot flow(&mRig.mRoot, 0);
        Open(flow);
        flow.HandlePadAccept();
        ASSERT_EQ(flow.GetCurState(), FECarLotStateManager::STATE_PAY_WITH);
        Dialog();
        flow.HandleButtonPressed(FEDialogScreen::GetButtonHash(cash ? 0 : 1));
        ASSERT_EQ(flow.UsedCash(), cash);
        flow.Go(FECarLotStateManager::STATE_MODE_SELECT);
        // The stock row's car is gone from the stable before the mode is chosen.
        flow.mCurrentCarList[0].handle = 0xFFFFFFF0u;
        // The row's handle no longer has a record, so creating the car fails. Payment has to come
        // after a successful creation: taking it earlier would lower the 50000 or use the marker
        // here.
        flow.HandleButtonPressed(FEModeSelectDialog::kGripButton);
        EXPECT_EQ(Career::sCash, 50000) << cash;
        EXPECT_TRUE(FEMarkerManager::sInstance->HasMarker(FEMarkerManager::MARKER_FREECAR)) << cash;
        EXPECT_EQ(NumCustomizable(), 0);
        EXPECT_NE(flow.GetCurState(), FECarLotStateManager::STATE_CUSTOMIZE);
    }
}

TEST_F(CarLot, ARowWithoutItsCarRecordIsNotListedAndSortsLast) {
    CarInfo missing;
    missing.handle = 0xFFFFFFF0u;
    CarInfo real;
    real.handle = Stock("front");
    EXPECT_FALSE(FECarLotStateManager::SortByManufacturer(missing, real));
    EXPECT_FALSE(FECarLotStateManager::SortByManufacturer(real, missing));
    Lot flow(&mRig.mRoot, 0);
    Open(flow);
    // Each listed handle must resolve in the stable, since a purchase starts from the record
    // behind the row.
    for (const CarInfo &car : flow.GetCurrentCarList())
        EXPECT_NE(mStable->GetCarRecordByHandle(car.handle), nullptr);
}

} // namespace

namespace {

// Every object the three garage screens bind is in its sample package.
TEST_F(CarLot, TheSamplePackagesHoldEveryObjectTheScreensBind) {
    const struct {
        const char *package;
        std::vector<unsigned> objects;
    } packages[] = {
        {"FECarLot.fng",
         {FECarLot::kCash,
          FECarLot::kLock,
          FECarLot::kPurchaseOption,
          FECarLot::kTier,
          FECarLot::kCounter,
          FECarLot::kDriveTrainTitle,
          FECarLot::kDriftIcon,
          FECarLot::kPrice,
          FECarLot::kCarName,
          FECarLot::kMakerLogo,
          FECarLot::kDriveTrain,
          FECarLot::kPower,
          FECarLot::kTorque,
          FECarLot::kTopSpeed,
          FECarLot::k0to60,
          FECarLot::k0to100,
          FECarLot::kHeadings,
          FECarLot::kHeadings + 5,
          0x7D5ABBC0u,
          0x612ACF56u}},
        {"FE_ModeSelect.fng",
         {FEModeSelectDialog::kGripButton, FEModeSelectDialog::kDriftButton, FEModeSelectDialog::kDragButton,
          FEModeSelectDialog::kSpeedButton, FEModeSelectDialog::kDriftLock, FEModeSelectDialog::kTitle}},
        {"FECarsBlueprints.fng", {FECarsBlueprints::kMenuPanel,       FECarsBlueprints::kBlueprintPanel,
                                  FECarsBlueprints::kCustomizeHint,   FECarsBlueprints::kCarPanel,
                                  FECarsBlueprints::kActiveMarker,    FECarsBlueprints::kTabCursor,
                                  FECarsBlueprints::kBlueprintCursor, FECarsBlueprints::kDamagePanel,
                                  FECarsBlueprints::kLockPanel,       FECarsBlueprints::kLockText,
                                  FECarsBlueprints::kCashText,        FECarsBlueprints::kModeTitle,
                                  FECarsBlueprints::kMakerLogo,       FECarsBlueprints::kCarCounter,
                                  FECarsBlueprints::kHelpHint1,       FECarsBlueprints::kHelpHint2,
                                  FECarsBlueprints::kHelpHint3,       FECarsBlueprints::kSellRepairHint,
                                  FECarsBlueprints::kApplyModeObject, FECarsBlueprints::kDamageHeader,
                                  FECarsBlueprints::kOnlineObject,    FECarsBlueprints::kOnlineScriptObject}},
    };
    // The packages are left pushed, because the named objects checked further down are looked up
    // in FECarsBlueprints.fng again.
    for (const auto &p : packages) {
        ASSERT_NE(mRig.Push(p.package), nullptr) << p.package;
        for (unsigned hash : p.objects)
            EXPECT_NE(FE::Object::FindObject(p.package, hash), nullptr)
                << p.package << " 0x" << std::hex << hash;
    }
    // The blueprints screen's numbered objects.
    std::vector<std::string> named = {"LEFT_ARROW",    "RIGHT_ARROW", "MODE_TYPE_DATA",
                                      "CAR_TYPE_DATA", "CAR_TIER",    "TITLE_DATA"};
    for (int n = 1; n <= 6; ++n)
        named.push_back("MODE_ICON_" + std::to_string(n));
    // Seven prefixes for each of three numbers give 21 names, from UNDER_TEXT_1 to STATS_HEADER_3.
    for (int n = 1; n <= 3; ++n)
        for (const char *f : {"UNDER_TEXT_", "BLUEPRINT_DATA_", "DAMAGE_BAR_", "STATS_BAR_", "STATS_BACKING_",
                              "STATS_LEVEL_", "STATS_HEADER_"})
            named.push_back(f + std::to_string(n));
    for (int n = 1; n <= FECarsBlueprints::kMaxMenuItems; ++n)
        for (const char *f : {"OPTION_DATA_", "OPTION_HIGHLIGHT_"})
            named.push_back(f + std::to_string(n));
    // HashString takes a format, so the name is passed as an argument to "%s" and not as the
    // format itself.
    for (const std::string &name : named)
        EXPECT_NE(FE::Object::FindObject("FECarsBlueprints.fng", FE::String::HashString("%s", name.c_str())),
                  nullptr)
            << name;
    // HashString formats before it hashes, so this is the hash of "DAMAGE_HEADER_1". It ties the
    // constant to the object's name.
    EXPECT_EQ(FE::String::HashString("DAMAGE_HEADER_%d", 1), FECarsBlueprints::kDamageHeader);
}

} // namespace
