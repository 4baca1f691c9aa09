// The garage's cars and blueprints screen and the customise flow over the
// sample "FECarsBlueprints.fng" with cars bought into a test stable: the
// empty filter, the arrows, the option menu of one used blueprint and of a
// damaged car, re-filtering on a car, the refusals of a damaged car, the
// sell refusals and a sale, a new blueprint discarded on leaving, the
// customisation manager let go when a filter lists no car, and the menu
// roots of the listed car names.

#include "tests/Frontend/StateManagers/Customize/GarageFlowSupport.hpp"

#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Frontend/MenuScreens/Customize/FECarsBlueprints.hpp"
#include "Frontend/StateManagers/Customize/FEAutosculptStateManager.hpp"
#include "Frontend/StateManagers/Customize/FECustomizeStateManager.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace GarageTest;
using namespace DALVehicleCommands;
using Controls::Play;

constexpr const char *kPackage = "FECarsBlueprints.fng";

class Flow : public FECustomizeStateManager {
public:
    using FECustomizeStateManager::FECustomizeStateManager;
    void Go(int state) { ChangeState(state); }
};

class Customize : public Garage {
protected:
    void TearDown() override {
        gCarCustomizeManager.DeActivate();
        // The edited car's vehicle goes with the test's database.
        gCarCustomizeManager.ThePVehicle =
            Attrib::Gen::pvehicle(static_cast<const Attrib::Collection *>(nullptr));
        gCarCustomizeManager.TuningCar = nullptr;
        Garage::TearDown();
    }
    FECarsBlueprints *Screen() {
        if (!FECarsBlueprints::Get()) {
            EXPECT_NE(mRig.Push(kPackage), nullptr);
        }
        return FECarsBlueprints::Get();
    }
    void Open(Flow &flow) {
        flow.Start();
        ASSERT_EQ(mRig.LastQueuedPush(), kPackage);
        ASSERT_NE(Screen(), nullptr);
        flow.HandleScreenConstructed();
    }
    bool Hidden(unsigned hash) {
        FEObject *obj = FE::Object::FindObject(kPackage, hash);
        EXPECT_NE(obj, nullptr) << std::hex << hash;
        return obj && (obj->Flags & 1u);
    }
    bool Scripted(const char *name, const char *script) {
        return FE::Object::IsScriptSet(kPackage, FE::String::HashString("%s", name), FEHash(script));
    }
    std::vector<eFECarsBlueprintsOptionID> Menu(FECarsBlueprints *screen) {
        std::vector<eFECarsBlueprintsOptionID> v;
        for (int i = 0; i < screen->GetNumMenuItems(); ++i)
            v.push_back(screen->GetMenuItem(i));
        return v;
    }
    // The career's damage of the car; a cost that the cash cannot pay.
    void Damage(uint32_t car, float level) {
        Career::sDamage[car] = level;
        Career::sDamageCost = 1000000;
    }
};

TEST_F(Customize, AFilterWithoutCarsShowsTheNoCarsLogoAndHidesTheListsParts) {
    const uint32_t grip = Buy("front", MODE_GRIP);
    ASSERT_NE(grip, 0xFFFFFFFFu);
    FECarsBlueprints *screen = Screen();
    ASSERT_NE(screen, nullptr);
    screen->SetCarFilter(MODE_DRAG, 0);
    EXPECT_EQ(screen->GetNumCars(), 0);
    EXPECT_TRUE(Hidden(FECarsBlueprints::kCarCounter));
    EXPECT_TRUE(Hidden(FECarsBlueprints::kBlueprintPanel));
    const FEImage *logo = FE::Image::FindImage(kPackage, FECarsBlueprints::kMakerLogo);
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->Handle, FE::String::HashString("NOCARS_ICONS"));
    screen->ScrollCar(1);
    EXPECT_EQ(screen->GetSelectedCarIndex(), 0);
    EXPECT_EQ(screen->GetSelectedCar().handle, 0u);

    // The filter steps all, grip, drift, drag, speed and round; grip lists the car.
    screen->SetCarFilter(4, 0);
    const int cycle[] = {MODE_GRIP, MODE_DRIFT, MODE_DRAG, MODE_SPEED, 4, MODE_GRIP};
    for (int mode : cycle) {
        screen->ScrollCarFilter(1);
        EXPECT_EQ(screen->GetMode(), mode);
        EXPECT_EQ(screen->GetNumCars(), mode == MODE_GRIP || mode == 4 ? 1 : 0) << mode;
    }
    screen->ScrollCarFilter(-1);
    EXPECT_EQ(screen->GetMode(), 4);
}

TEST_F(Customize, OneCarHidesTheArrowsAndTwoWrapBothWays) {
    const uint32_t first = Buy("front", MODE_GRIP);
    FECarsBlueprints *screen = Screen();
    screen->SetCarFilter(4, 0);
    ASSERT_EQ(screen->GetNumCars(), 1);
    EXPECT_TRUE(Scripted("LEFT_ARROW", "HIDE"));
    EXPECT_TRUE(Scripted("RIGHT_ARROW", "HIDE"));
    const uint32_t second = Buy("rear", MODE_DRIFT);
    screen->SetCarFilter(4, second);
    ASSERT_EQ(screen->GetNumCars(), 2);
    EXPECT_TRUE(Scripted("LEFT_ARROW", "SHOW"));
    EXPECT_EQ(screen->GetSelectedCar().handle, second) << "the handle given is highlighted";
    screen->ScrollCar(1);
    EXPECT_EQ(screen->GetSelectedCar().handle, first);
    screen->ScrollCar(1);
    EXPECT_EQ(screen->GetSelectedCar().handle, second);
    screen->ScrollCar(-1);
    EXPECT_EQ(screen->GetSelectedCar().handle, first);
    // Re-filtering on a handle keeps that car when it is listed again.
    screen->SetCarFilter(MODE_DRIFT, second);
    EXPECT_EQ(screen->GetSelectedCar().handle, second);
    screen->SetCarFilter(4, second);
    EXPECT_EQ(screen->GetSelectedCar().handle, second);
}

TEST_F(Customize, TheMenuOfOneUsedBlueprintOffersResetAndADamagedCarOnlyTheSummary) {
    const uint32_t car = Buy("front", MODE_GRIP);
    FECarsBlueprints *screen = Screen();
    screen->SetCarFilter(4, car);
    ASSERT_EQ(screen->GetNumBlueprints(), 1) << "a bought car has its first blueprint";
    screen->SetMenuVisible(true);
    EXPECT_EQ(Menu(screen), (std::vector<eFECarsBlueprintsOptionID>{FEBPOPTION_CUSTOMIZE, FEBPOPTION_SUMMARY,
                                                                    FEBPOPTION_RESET}));
    screen->SetMenuVisible(false);
    // A second used blueprint that is not active: delete, and make active.
    SetBlueprintToStock second(car, 1);
    gTheDALManager.HandleCommand(&second, -1);
    screen->RefreshBlueprintList(1);
    screen->SetMenuVisible(true);
    EXPECT_EQ(Menu(screen),
              (std::vector<eFECarsBlueprintsOptionID>{FEBPOPTION_CUSTOMIZE, FEBPOPTION_SUMMARY,
                                                      FEBPOPTION_DELETE, FEBPOPTION_SET_ACTIVE}));
    screen->SetMenuVisible(false);
    Damage(car, 1.0f);
    screen->SetMenuVisible(true);
    EXPECT_EQ(Menu(screen), (std::vector<eFECarsBlueprintsOptionID>{FEBPOPTION_SUMMARY}));
}

TEST_F(Customize, ADamagedCarCannotStartABlueprint) {
    const uint32_t car = Buy("front", MODE_GRIP);
    Damage(car, 1.0f);
    Flow flow(&mRig.mRoot, 0, false, false);
    Open(flow);
    flow.HandleScreenTick();
    ASSERT_NE(flow.mDamageLevel, 0u);
    FECarsBlueprints *screen = Screen();
    screen->ScrollBlueprint(1);
    ASSERT_FALSE(screen->GetBlueprint(screen->GetSelectedBlueprintIndex())->used);
    EXPECT_EQ(Play([&] { flow.HandlePadAccept(); }).Id, 18);
    EXPECT_FALSE(CarCustomizeManager::IsCustomizeManagerActive());
    EXPECT_EQ(flow.GetCurState(), CUSTSTATE_CARS_BLUEPRINTS);
    EXPECT_EQ(flow.GetNextState(), -1);
}

TEST_F(Customize, TheLastCarAndTheLastOfAModeAreNotSoldAndASalePaysItsValue) {
    const uint32_t only = Buy("front", MODE_GRIP);
    Flow flow(&mRig.mRoot, 0, false, false);
    Open(flow);
    flow.HandleScreenTick();
    flow.HandlePadButton5();
    EXPECT_EQ(flow.GetCurState(), CUSTSTATE_SELL_CAR_DENIED) << "the only car";
    flow.Go(CUSTSTATE_CARS_BLUEPRINTS);

    const uint32_t drift = Buy("rear", MODE_DRIFT);
    FECarsBlueprints *screen = Screen();
    screen->SetCarFilter(4, only);
    flow.HandlePadButton5();
    EXPECT_EQ(flow.GetCurState(), CUSTSTATE_SELL_CAR_WARNING) << "the only grip car";
    flow.Go(CUSTSTATE_CARS_BLUEPRINTS);

    const uint32_t grip2 = Buy("four", MODE_GRIP);
    screen->SetCarFilter(4, grip2);
    Career::sCash = 100;
    flow.HandlePadButton5();
    ASSERT_EQ(flow.GetCurState(), CUSTSTATE_SELL_CAR_CONFIRMATION);
    GetResaleValue value(grip2, BLUEPRINT1);
    gTheDALManager.HandleCommand(&value, -1);
    EXPECT_EQ(flow.mValueOfCar, static_cast<uint32_t>(value.mValue));
    EXPECT_GT(flow.mValueOfCar, 0u);
    Dialog();
    flow.HandleButtonPressed(FEDialogScreen::GetButtonHash(1));
    EXPECT_EQ(Career::sCash, 100 + static_cast<int>(flow.mValueOfCar));
    EXPECT_EQ(mStable->GetCarRecordByHandle(grip2), nullptr);
    EXPECT_EQ(NumCustomizable(), 2);
    EXPECT_TRUE(flow.mShouldSave);
    (void)drift;
}

TEST_F(Customize, ANewBlueprintDiscardedOnLeavingTheMenuIsRemoved) {
    const uint32_t car = Buy("front", MODE_GRIP);
    Flow flow(&mRig.mRoot, 0, false, false);
    Open(flow);
    flow.HandleScreenTick();
    FECarsBlueprints *screen = Screen();
    screen->ScrollBlueprint(1);
    ASSERT_EQ(screen->GetSelectedBlueprintIndex(), 1);
    // Without the menu's package on the disc the blueprint is not begun.
    EXPECT_EQ(Play([&] { flow.HandlePadAccept(); }).Id, 18);
    EXPECT_FALSE(CarCustomizeManager::IsCustomizeManagerActive());
    EXPECT_EQ(flow.GetNextState(), -1);
    ASSERT_TRUE(mRig.Add({"package FECustomizationMenu.fng", "file FECustomizationMenu.fng"}));
    EXPECT_EQ(Play([&] { flow.HandlePadAccept(); }).Id, 1);
    EXPECT_EQ(flow.GetNextState(), CUSTSTATE_MENU);
    EXPECT_TRUE(CarCustomizeManager::IsCustomizeManagerActive());
    EXPECT_TRUE(flow.mCreatingBlueprint);
    GetBlueprintInfo made(car);
    gTheDALManager.HandleCommand(&made, -1);
    ASSERT_EQ(made.mVector.size(), 3u);
    EXPECT_TRUE(made.mVector[1].used) << "the new blueprint starts as the stock car";

    flow.Go(CUSTSTATE_MENU);
    flow.HandlePadBack();
    EXPECT_EQ(flow.GetCurState(), CUSTSTATE_ABANDON_BLUEPRINT_CONFIRM);
    Dialog();
    flow.HandleButtonPressed(FEDialogScreen::GetButtonHash(1)); // discard
    GetBlueprintInfo after(car);
    gTheDALManager.HandleCommand(&after, -1);
    EXPECT_FALSE(after.mVector[1].used);
    EXPECT_TRUE(after.mVector[0].used) << "the other blueprint stays";
    EXPECT_FALSE(flow.mCreatingBlueprint);
}

TEST_F(Customize, AFilterLeftWithoutCarsLetsTheCustomisationManagerGo) {
    const uint32_t car = Buy("front", MODE_GRIP);
    Flow flow(&mRig.mRoot, 0, false, false);
    Open(flow);
    gCarCustomizeManager.Activate(car, BLUEPRINT1);
    ASSERT_TRUE(CarCustomizeManager::IsCustomizeManagerActive());
    flow.HandleRTrigger(); // all -> grip: the car is listed
    EXPECT_TRUE(CarCustomizeManager::IsCustomizeManagerActive());
    flow.HandleRTrigger(); // drift: none
    EXPECT_EQ(Screen()->GetNumCars(), 0);
    EXPECT_FALSE(CarCustomizeManager::IsCustomizeManagerActive());
}

} // namespace

namespace {

// A shared blueprint, here a car of the test's own stable standing in for
// the shared record, applied to another car: into the target's empty
// blueprint when the modes agree, a used one asks to overwrite, and a car of
// another mode loses its three blueprints and pays nothing.
TEST_F(Customize, ASharedBlueprintAppliedToACarOfAnotherModeClearsItsBlueprintsAndCostsNothing) {
    const uint32_t shared = Buy("rear", MODE_DRIFT);
    const uint32_t sameMode = Buy("rear2", MODE_DRIFT);
    const uint32_t otherMode = Buy("front", MODE_GRIP);
    SetBlueprintToStock second(otherMode, 1);
    gTheDALManager.HandleCommand(&second, -1);
    Career::sCash = 700;
    Flow flow(&mRig.mRoot, 0, false, false);
    Open(flow);
    FECarsBlueprints *screen = Screen();
    screen->SetCarFilter(4, shared);
    flow.HandleScreenTick();
    flow.Go(CUSTSTATE_CARS_BLUEPRINTS_MENU);
    flow.HandleOptionSelected(FEBPOPTION_APPLY_TO_CAR, FEStateManager::PAD_BUTTON_PRESSED);
    ASSERT_EQ(flow.GetCurState(), CUSTSTATE_CHOOSE_CAR_TO_APPLY_BLUEPRINT);
    EXPECT_EQ(flow.mCarInfo.handle, shared);
    EXPECT_FALSE(flow.mApplyingDLCBlueprint);
    Dialog();
    const unsigned yes = FEDialogScreen::GetButtonHash(1);

    // The same mode, a used blueprint: the overwrite question.
    screen->SetCarFilter(4, sameMode);
    flow.HandlePadAccept();
    ASSERT_EQ(flow.GetCurState(), CUSTSTATE_APPLY_BLUEPRINT_CONFIRM);
    EXPECT_EQ(flow.mApplyToCar, sameMode);
    EXPECT_EQ(flow.mApplyToBlueprint, BLUEPRINT1);
    flow.HandleButtonPressed(yes);
    EXPECT_EQ(flow.GetNextState(), CUSTSTATE_APPLY_BLUEPRINT_OVERWRITE_CONFIRM);
    flow.Go(CUSTSTATE_CHOOSE_CAR_TO_APPLY_BLUEPRINT);

    // Another mode: the change-mode question, then the car's blueprints go
    // and the shared one takes their place; the cash stays.
    screen->SetCarFilter(4, otherMode);
    flow.HandlePadAccept();
    ASSERT_EQ(flow.GetCurState(), CUSTSTATE_APPLY_BLUEPRINT_CONFIRM);
    flow.HandleButtonPressed(yes);
    EXPECT_EQ(flow.GetNextState(), CUSTSTATE_APPLY_BLUEPRINT_CHANGE_MODE_CONFIRM);
    flow.Go(CUSTSTATE_APPLY_BLUEPRINT_CHANGE_MODE_CONFIRM);
    flow.HandleButtonPressed(yes);
    GetBlueprintInfo after(otherMode);
    gTheDALManager.HandleCommand(&after, -1);
    ASSERT_EQ(after.mVector.size(), 3u);
    EXPECT_TRUE(after.mVector[0].used) << "the shared blueprint, applied";
    EXPECT_TRUE(after.mVector[0].locked);
    EXPECT_FALSE(after.mVector[1].used) << "cleared";
    EXPECT_EQ(Career::sCash, 700);
    EXPECT_TRUE(flow.mShouldSave);
}

} // namespace

#include "tests/Frontend/MenuScreens/Customize/FakeSelectablePart.hpp"

#include "Frontend/MenuScreens/Common/FETreeDataTable.hpp"

namespace {

// A part list's accept: the part under the cursor less the same kind's part
// it replaces in the cart must be within the cash shown; short, the refusal
// comes and back returns to the list; within it, the part goes into the
// cart and nothing is paid yet. Exhaust tips on a stock body are refused.
TEST_F(Customize, APartIsBoughtIntoTheCartOnlyWhenTheCashCoversWhatItAdds) {
    // Outlives the flow, whose end lets the previewed parts go.
    FakePartState state;
    const uint32_t car = Buy("front", MODE_GRIP);
    Flow flow(&mRig.mRoot, 0, false, false);
    Open(flow);
    gCarCustomizeManager.Activate(car, BLUEPRINT1);
    ASSERT_TRUE(CarCustomizeManager::IsCustomizeManagerActive());
    auto *inCart = new FakeSelectablePart(state, 7);
    inCart->Price = 800;
    ShoppingCart::sCarts[PLAYER_1].AddPartToCart(inCart, false);
    auto *better = new FakeSelectablePart(state, 7);
    better->Price = 1500;
    better->Name = 0x5678u;
    ASSERT_TRUE(gCarCustomizeManager.PushPart(better, PLAYER_1));
    flow.Go(CUSTSTATE_ENGINE_PARTS);
    flow.HandleScreenConstructed();
    EXPECT_EQ(flow.mStateBeforeNotEnoughCash, CUSTSTATE_ENGINE_PARTS);

    const struct {
        int cash;
        bool bought;
    } cases[] = {{699, false}, {700, true}};
    for (const auto &c : cases) {
        Career::sCash = c.cash;
        const Controls::Played played = Play([&] { flow.HandlePadAccept(); });
        EXPECT_EQ(played.Name, FEHashUpper("SOUND_CUST_INSTALL")) << c.cash;
        if (!c.bought) {
            EXPECT_EQ(flow.GetCurState(), CUSTSTATE_NOT_ENOUGH_CASH) << c.cash;
            flow.HandlePadBack();
            EXPECT_EQ(flow.GetNextState(), CUSTSTATE_ENGINE_PARTS) << "back to the list";
            flow.Go(CUSTSTATE_ENGINE_PARTS);
            EXPECT_EQ(ShoppingCart::sCarts[PLAYER_1].GetItem(0)->GetBuyingPart(), inCart);
        } else {
            EXPECT_EQ(flow.GetNextState(), CUSTSTATE_MENU);
            ASSERT_EQ(ShoppingCart::sCarts[PLAYER_1].GetNumItems(), 1) << "the same kind is replaced";
            EXPECT_EQ(ShoppingCart::sCarts[PLAYER_1].GetItem(0)->GetBuyingPart()->GetHALIDHash(), 0x5678u);
        }
        EXPECT_EQ(Career::sCash, c.cash) << "nothing is paid before checkout";
    }

    // Exhaust tips: refused on the stock body the blueprint has, offered
    // once a body kit that is not stock is in the cart.
    ShoppingCart::sCarts[PLAYER_1].DeleteCartElements();
    FECustomizationRecord *record = mStable->GetCarRecordByHandle(car)->GetCustomizationRec();
    ASSERT_NE(record, nullptr);
    record->SetBodykitInstalled(BLUEPRINT1, KIT_TYPE_STOCK, 0);
    flow.Go(CUSTSTATE_BODY_MENU);
    flow.HandleOptionSelected(FEOPTION_CUST_EXHAUST_TIPS, FEStateManager::PAD_BUTTON_PRESSED);
    EXPECT_EQ(flow.GetCurState(), CUSTSTATE_NO_EXHAUST_ON_STOCK_BODY_DIALOG);
    auto *kit = new FakeSelectablePart(state, 9);
    kit->Slot = CARSLOTID_BODY;
    kit->Stock = false;
    ShoppingCart::sCarts[PLAYER_1].AddPartToCart(kit, false);
    flow.Go(CUSTSTATE_BODY_MENU);
    flow.HandleOptionSelected(FEOPTION_CUST_EXHAUST_TIPS, FEStateManager::PAD_BUTTON_PRESSED);
    EXPECT_EQ(flow.GetNextState(), CUSTSTATE_EXHAUST_TIPS);
    ShoppingCart::sCarts[PLAYER_1].DeleteCartElements();
}

} // namespace

namespace {

// A part that can really be sculpted is shaped before it is bought: the
// sculpt flow starts for it when the cash covers it; short, the refusal.
TEST_F(Customize, ASculptablePartStartsTheSculptFlowOnlyWhenTheCashCoversIt) {
    FakePartState state;
    const uint32_t car = Buy("front", MODE_GRIP);
    Flow flow(&mRig.mRoot, 0, false, false);
    Open(flow);
    gCarCustomizeManager.Activate(car, BLUEPRINT1);
    auto *hood = new FakeSelectablePart(state, 11);
    hood->Slot = CARSLOTID_HOOD;
    hood->Price = 900;
    hood->Sculpt = true;
    ASSERT_TRUE(gCarCustomizeManager.PushPart(hood, PLAYER_1));
    const struct {
        int cash;
        int state;
    } cases[] = {{899, CUSTSTATE_NOT_ENOUGH_CASH}, {900, CUSTSTATE_AUTOSCULPT}};
    for (const auto &c : cases) {
        Career::sCash = c.cash;
        flow.Go(CUSTSTATE_HOOD);
        flow.HandleScreenConstructed();
        flow.HandlePadAccept();
        EXPECT_EQ(flow.GetCurState(), c.state) << c.cash;
        EXPECT_EQ(FEAutosculptStateManager::sInstance != nullptr, c.state == CUSTSTATE_AUTOSCULPT) << c.cash;
        EXPECT_EQ(ShoppingCart::sCarts[PLAYER_1].GetNumItems(), 0) << "shaped first, bought after";
    }
    // The rig never switches screens: the sculpt flow it would start goes here.
    delete FEAutosculptStateManager::sInstance;
    gCarCustomizeManager.ClearPreviewPartStack(PLAYER_1);
}

// Saving the blueprint checks the cart out only while the cash shown (the
// career's less the cart) is not below 0; short, the refusal leads back to
// the menu and the cart stays.
TEST_F(Customize, ACheckoutIsNeverReachedShortOfCash) {
    FakePartState state;
    const uint32_t car = Buy("front", MODE_GRIP);
    Flow flow(&mRig.mRoot, 0, false, false);
    Open(flow);
    gCarCustomizeManager.Activate(car, BLUEPRINT1);
    auto *part = new FakeSelectablePart(state, 3);
    part->Price = 5000;
    ShoppingCart::sCarts[PLAYER_1].AddPartToCart(part, false);
    Dialog();
    for (int shown : {-1, 0}) {
        Career::sCash = shown;
        flow.Go(CUSTSTATE_SAVE_BLUEPRINT_CONFIRM);
        flow.HandleButtonPressed(FEDialogScreen::GetButtonHash(1));
        if (shown < 0) {
            EXPECT_EQ(flow.GetNextState(), CUSTSTATE_NOT_ENOUGH_CASH);
            EXPECT_EQ(flow.mStateBeforeNotEnoughCash, CUSTSTATE_MENU);
            EXPECT_EQ(state.RecordInstalls, 0) << "nothing installed";
            EXPECT_EQ(ShoppingCart::sCarts[PLAYER_1].GetNumItems(), 1);
        } else {
            EXPECT_NE(flow.GetNextState(), CUSTSTATE_NOT_ENOUGH_CASH);
            EXPECT_TRUE(flow.mShouldSave);
        }
    }
    ShoppingCart::sCarts[PLAYER_1].DeleteCartElements();
}

} // namespace

#include "Frontend/StateManagers/FEPhotoModeStateManager.hpp"

namespace {

// Button 4 on the menu opens the showcase on the car being customised; with
// no car being customised it is refused.
TEST_F(Customize, TheShowcaseOpensOnTheCustomisedCarOnly) {
    const uint32_t car = Buy("front", MODE_GRIP);
    Flow flow(&mRig.mRoot, 0, false, false);
    Open(flow);
    flow.Go(CUSTSTATE_MENU);
    EXPECT_EQ(Play([&] { flow.HandlePadButton4(); }).Id, 26) << "no car is customised";
    EXPECT_EQ(FEPhotoModeStateManager::sInstance, nullptr);
    gCarCustomizeManager.Activate(car, BLUEPRINT1);
    EXPECT_EQ(Play([&] { flow.HandlePadButton4(); }).Id, 11);
    EXPECT_EQ(flow.GetCurState(), CUSTSTATE_SHOWCASE);
    EXPECT_NE(FEPhotoModeStateManager::sInstance, nullptr);
    // The rig never switches screens: the photo mode it would start goes here.
    delete FEPhotoModeStateManager::sInstance;
}

} // namespace

#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenu.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/Common/FETreeDataTable.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizationMenu.hpp"

#include <functional>
#include <set>

namespace {

struct NamedRoot {
    uint32_t carNameHash;
    int root;
};
// The flow's own table of car names and their menu roots.
const NamedRoot kNamedRoots[] = {
#include "Frontend/StateManagers/Customize/FECustomizeMenuRoots.inc"
};

// The options under the menu's first level, at any depth.
std::set<int> Reachable(FEAnimMenu *menu) {
    std::set<int> seen;
    std::function<void(int)> walk = [&](int id) {
        if (!seen.insert(id).second)
            return;
        FETreeDataList children;
        FETreeData::GetChildren(static_cast<eFEStaticTreeOptionId>(id), &children);
        for (FETreeDataNode *c : children)
            walk(c->mId);
        children.DeleteAllElements();
    };
    for (FETreeDataNode *n : menu->GetCurrentLevel()->GetNodes())
        walk(n->mId);
    return seen;
}

// The menu opened for a car of a listed name offers no visual, no exhaust
// or no spoiler branch, as its row says (the tree's no-spoiler body has no
// exhaust tips either); a car of another name (without roof scoops) has
// all three.
TEST_F(Customize, TheListedCarNamesMenusLoseTheirVisualExhaustOrSpoilerBranch) {
    for (const char *p : {"FeSharedLib.fng", "FECustomizationMenu.fng"})
        ASSERT_TRUE(mRig.AddSample(p)) << p;
    const uint32_t car = Buy("front", MODE_GRIP);
    gCarCustomizeManager.Activate(car, BLUEPRINT1);
    std::vector<NamedRoot> cases(std::begin(kNamedRoots), std::end(kNamedRoots));
    ASSERT_EQ(cases.size(), 14u);
    cases.push_back({Attrib::StringHash32("front"), FEOPTION_CUST_EXOTIC_ROOT});
    int noVisual = 0, noExhaust = 0, noSpoiler = 0;
    for (const NamedRoot &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.carNameHash);
        Flow flow(&mRig.mRoot, 0, false, false);
        flow.mCarInfo.carNameHash = c.carNameHash;
        flow.Go(CUSTSTATE_MENU);
        FEPackage *package = mRig.Push("FECustomizationMenu.fng");
        ASSERT_NE(package, nullptr);
        ASSERT_NE(FECustomizationMenu::mInstance, nullptr);
        flow.HandleScreenConstructed();
        ASSERT_NE(FECustomizationMenu::mInstance->GetCurrentLevel(), nullptr);
        const std::set<int> options = Reachable(FECustomizationMenu::mInstance);
        const bool visual = options.count(FEOPTION_CUST_VISUALS) > 0;
        const bool exhaust = options.count(FEOPTION_CUST_EXHAUST_TIPS) > 0;
        const bool spoiler = options.count(FEOPTION_CUST_SPOILER) > 0;
        EXPECT_TRUE(options.count(FEOPTION_CUST_TUNE)) << "the rest of the menu stays";
        EXPECT_TRUE(options.count(FEOPTION_CUST_ENGINE));
        const bool full = c.root == FEOPTION_CUST_ROOT || c.root == FEOPTION_CUST_EXOTIC_ROOT;
        EXPECT_EQ(visual, c.root != FEOPTION_CUST_NO_VISUAL_ROOT);
        EXPECT_EQ(exhaust, full);
        EXPECT_EQ(spoiler, c.root != FEOPTION_CUST_NO_VISUAL_ROOT && c.root != FEOPTION_CUST_NO_SPOILER_ROOT);
        noVisual += !visual;
        noExhaust += visual && !exhaust && spoiler;
        noSpoiler += visual && !spoiler;
        mRig.Pop(package);
    }
    EXPECT_EQ(noVisual, 2);
    EXPECT_EQ(noExhaust, 6);
    EXPECT_EQ(noSpoiler, 6);
}

} // namespace
