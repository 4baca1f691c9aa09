/*
 * Runs the garage as one state machine: the current state decides how the handlers answer a press,
 * a chosen option or a newly built screen. Leaving the menu for a part list, a vinyl screen or a
 * child flow first saves the menu's tree and state, and the next time the menu screen is built
 * that snapshot is loaded and used up. A part on trial sits on the customise manager's preview
 * stack; once accepted it goes into the shopping cart or, for a vinyl, becomes a layer command.
 * mCarInfo is handed to the lists and to several child flows, so it must describe the right car
 * before the menu opens.
 */
#pragma once
// The garage's flow: the cars and blueprints screen, where a car's mode is
// changed, the car sold or repaired, and its three blueprints made, reset,
// deleted, made active and saved; shared blueprints applied to owned cars;
// and the customisation menu of one blueprint with its part lists, vinyl
// editing and the tuning, paint, sculpt, dyno and showcase children.

#include "Database/DAL/DALVehicleCommands.hpp"
#include "Database/VehicleDB.hpp"
#include "Frontend/StateManagers/FEStateManager.hpp"
#include "World/CarSlotID.hpp"

#include <cstdint>

class FeGarageMain;
class FEAnimMenu;
class FEAnimMenuStateData;
class FECarsBlueprints;
class FETreeDataNode;
class VinylSelectablePart;
template <class T> class bTList;

// The order of the enumerators matters: the menu code tests ranges such as CUSTSTATE_ENGINE_PARTS
// to CUSTSTATE_SEATS and adds option offsets to CUSTSTATE_ENGINE_PARTS.
enum eFECustomizeState {
#include "Frontend/StateManagers/Customize/FECustomizeStates.inc"
};

class FECustomizeStateManager : public FEStateManager {
public:
    using CarInfo = DALVehicleCommands::CarInfo;

    enum eDialogButtons { kOk = 1, kYesNo = 2 };
    struct DialogRow {
        int state;
        int buttons;
        unsigned text;
        bool formatted;
    };

    static constexpr int kNumStates = 76;
    static constexpr uint32_t kNoCar = 0xFFFFFFFFu;
    static constexpr unsigned kLoadingMessage = 0x293B0977u;
    static constexpr unsigned kLoadedMessage = 0xF27CC04Bu;
    // HandleNotifySound answers this message with no sound before it looks at the state.
    static constexpr unsigned kSilentMessage = 0x610FB236u;
    // The message whose sound the vinyl states replace, beside BUTTON_PRESSED.
    static constexpr unsigned kVinylSoundMessage = 0x7B6B89D7u;
    static constexpr unsigned kAbandonTitle = 0xC760E56Du;
    static constexpr unsigned kAbandonKeep = 0xFA86B580u;
    static constexpr unsigned kAbandonDiscard = 0x7F190E9Cu;
    static constexpr unsigned kPurchaseBlueprintText = 0x8DA83F8Bu;
    static constexpr unsigned kApplyBlueprintText = 0x0CF07D21u;
    static constexpr unsigned kModeNames[4] = {0xAC8A4B87u, 0x3D9D71EEu, 0xAC88A553u, 0x3EABB786u};
    static constexpr unsigned kWheelDialogTitle = 0x297F1852u;
    static constexpr unsigned kWheelDialogButtons[3] = {0xD2AA033Du, 0x5898FC7Eu, 0x3F1B5300u};
    static const DialogRow kDialogs[];
    // kDialogs is declared without a size, so its rows cannot be counted from this header and the
    // count has to be kept in step with the table.
    static const int kNumDialogs;

    static inline FECustomizeStateManager *sInstance = nullptr;

    FECustomizeStateManager(FEStateManager *parent, uint32_t carHandle, bool shouldSave, bool fromCareerMap);
    ~FECustomizeStateManager() override;

    void Start() override;
    void HandleChildFlowDone(int exitPoint) override;
    void HandlePadBack() override;
    void HandleFlowDone() override;
    void HandleOptionHighlighted(unsigned option) override;
    void HandleOptionSelected(unsigned option, ePadButton button) override;
    void HandleScreenConstructed() override;
    void HandleScreenDestructed() override {}
    void HandlePadAccept() override;
    void HandlePadUp() override;
    void HandlePadDown() override;
    void HandlePadLeft(unsigned) override;
    void HandlePadRight(unsigned) override;
    void HandleLTrigger() override;
    void HandleRTrigger() override;
    void HandlePadButton1() override {}
    void HandlePadButton2() override {}
    void HandlePadButton4() override;
    void HandlePadButton5() override;
    bool HandleIsGameMode(int mode) override;
    void HandleShowDialog() override;
    void HandleButtonPressed(unsigned button) override;
    void HandleScreenTick() override;
    void HandleEvent(int event) override;
    eMenuSoundTriggers HandleNotifySound(unsigned message, eMenuSoundTriggers sound) override;

    void OnNewBlueprintSelected();
    void UpdateRenderingCar(uint32_t handle, BLUEPRINT_NUMBER blueprint);
    void ApplyBlueprint();
    void ShowSellCarDialog();
    // The amount is signed because CanAffordCurrentPart passes a price difference, which is
    // negative when the new part is cheaper than the one it replaces in the cart.
    bool CanAfford(int amount) const;

    // The customisation menu and its lists.
    void SwitchCamera(CAR_SLOT_ID slot);
    void SwitchAllWheelsCamera();
    bool HasRoofScoops();
    bool HasPaintParts(CAR_SLOT_ID slot);
    bool HasStockBody();
    void ReplaceHandlingPackage(bTList<FETreeDataNode> *list);
    void CheckAndPurchasePart(bool fromDialog);
    bool CanAffordCurrentPart();
    // Call this while the menu is still the current screen and before the state changes, since it
    // records both.
    void SaveTreeState();
    void LoadTreeState();
    void ClearTreeState();
    // The menu's root option for the car being customised.
    int GetMenuRootOption() const;

    FeGarageMain *mGarage = nullptr;
    bool mLoadAnimating = false;
    CarInfo mCarInfo;
    uint32_t mApplyToCar = 0;
    BLUEPRINT_NUMBER mApplyToBlueprint = BLUEPRINT_MAX;
    int mApplyBPCost = 0;
    bool mApplyingDLCBlueprint = false;
    // While true, the menu's save option checks out at once; otherwise it asks for confirmation
    // first.
    bool mCreatingBlueprint = false;
    CAR_SLOT_ID mSelectedSlot = static_cast<CAR_SLOT_ID>(0);
    uint32_t mValueOfCar = 0;
    // Owned here: SaveTreeState, LoadTreeState and ClearTreeState delete it. A non-null value also
    // tells MenuConstructed to restore the old tree instead of building one from the root.
    FEAnimMenuStateData *mLastTreeStateData = nullptr;
    // Goes with mLastTreeStateData: the menu state that was current when the tree was saved.
    eFECustomizeState mLastCustState = CUSTSTATE_CARS_BLUEPRINTS;
    // Counted from zero. A new layer takes the present layer count as its index.
    int mSelectedVinylLayer = -1;
    // Chooses between the decal layers and the vinyl layers. It is set on entry from the visual
    // menu and read by the vinyl states that follow.
    bool mInDecalMode = false;
    uint32_t mNumRegularRepairMarkers = 0;
    uint32_t mNumTotaledRepairMarkers = 0;
    uint32_t mCashAvailable = 0;
    uint32_t mDamageLevel = 0;
    uint32_t mDamageCost = 0;
    uint32_t mCurrentCarHandle = 0;
    bool mShouldSave = false;
    bool mFromCareerMap = false;
    // Zero when the camera table has no entry for the requested view.
    uint32_t mCameraKey = 0;
    // Set each time a part list screen is constructed.
    eFECustomizeState mStateBeforeNotEnoughCash = CUSTSTATE_CARS_BLUEPRINTS;
    int mPrevModeButton = 0;
    bool mShouldRefreshGarage = false;
    bool mNeedToUpdateRenderingCar = false;

private:
    static FECarsBlueprints *Blueprints();
    static FEAnimMenu *Menu();
    bool InBlueprintScreens() const;
    void SelectedBlueprintAccepted();
    void BlueprintMenuOptionSelected(unsigned option);
    void ModeChosen(unsigned button);
    void CheckoutAndLeaveMenu();
    void LeaveMenu(bool discard);
    BLUEPRINT_NUMBER SelectedBlueprint() const;
    // The car and blueprint being customised.
    BLUEPRINT_NUMBER CustomisedBlueprint() const;
    void ShowFormatted(unsigned text, int value);
    void MenuConstructed();
    void HandleScreenConstructedPartList();
    void MenuOptionSelected(unsigned option);
    void PartListAccepted();
    void BackToMenu();
    void StartShowcase();
    // The visual menu's choices and the vinyl states.
    void VisualOptionSelected(unsigned option);
    static VinylSelectablePart *TopVinyl();
    void CommitVinyl();
    void LayerListAccepted();
    void VinylAccepted();
    void VinylScreenConstructed();
    // Returns false, having done nothing, when the current state is not one of the vinyl states it
    // handles.
    bool VinylBack();
};
