#pragma once
// The one customisation manager: which car of the garage and which of its
// blueprints is being edited, and the parts previewed on it. Beside it, one
// shopping cart per player holds the parts chosen but not yet paid for.
// The screens ask both whether a part is owned, installed or in the cart.

#include "Database/VehicleDB.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/VinylCommandInvoker.hpp"
#include "World/CarPart.hpp"
#include "World/CarSlotID.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Misc/Timer.hpp"

#include <cstdint>
#include <vector>

class ISelectablePart;
class RideInfo;

enum PlayerNumbers { PLAYER_1 = 0, PLAYER_2 = 1, PLAYER_3 = 2, PLAYER_4 = 3, NUM_CART_PLAYERS = 4 };

// The part last chosen on a part screen, by kind; only the copy is owned.
struct CurrentPartHelper {
    ISelectablePart *mStandardSelectablePart = nullptr;
    ISelectablePart *mPaintSelectablePart = nullptr;
    ISelectablePart *mVinylSelectablePart = nullptr;
    ISelectablePart *mAutosculptSelectablePart = nullptr;
    ISelectablePart *mCopy = nullptr;

    void Reset();
};

class CarCustomizeManager {
public:
    CarCustomizeManager();
    ~CarCustomizeManager();
    CarCustomizeManager(const CarCustomizeManager &) = delete;
    CarCustomizeManager &operator=(const CarCustomizeManager &) = delete;

    // Starts editing a car of the first profile's garage; nothing while active.
    void Activate(uint32_t carHandle, BLUEPRINT_NUMBER blueprint);
    // Ends editing: the preview stack and every cart are emptied.
    void DeActivate();
    static bool IsCustomizeManagerActive() { return isCustomizeManagerActive; }

    // The customisation record of the car being edited, or null.
    FECustomizationRecord *GetTuningCarRecord();
    // Stock, in the inventory, or installed on the edited blueprint.
    bool IsPartInInventory(ISelectablePart *part);
    // In the first cart, or installed on the edited blueprint.
    bool IsPartInstalled(ISelectablePart *part);

    bool IsCareerMode();
    bool GetInstalledPart(CAR_SLOT_ID slot, DBCarPart &out);
    // The installed sculpt amount of the edited blueprint; -1 without a record.
    float GetInstalledRegionSculptValue(int region, int zone);
    uint32_t GetActualInstalledCarPartHash(CAR_SLOT_ID slot);
    static uint32_t GetCarPartNameHashFromRecord(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint,
                                                 CAR_SLOT_ID slot);
    // The current choice of a slot: the previewed part, else the cart's,
    // else the installed one.
    uint32_t GetPartHashToSelect(CAR_SLOT_ID slot, PlayerNumbers player);

    // The preview stack owns its parts; newest on top.
    bool PushPart(ISelectablePart *part, PlayerNumbers player);
    void PopPart(PlayerNumbers player);
    // The part itself on top changes nothing; else the old top goes.
    bool ReplaceTopPart(ISelectablePart *part, PlayerNumbers player);
    // The top, handed to the caller (who then owns it).
    ISelectablePart *PopTopPart(PlayerNumbers player);
    ISelectablePart *GetTopPart(PlayerNumbers player);
    void ClearPreviewPartStack(PlayerNumbers player);
    bool PushClonePart(PlayerNumbers player);

    // Rebuilds the garage car now, or after the part-load delay.
    void ResetPreview(bool delay_load);
    void StartPartLoadDelay() { mPartLoadDelay.PackedTime = kPartLoadDelayTicks; }
    // Each frame: the delay runs down in real time; the car is rebuilt
    // when it has run out (or when forced).
    void UpdateGarageRideInfo(bool force);
    void FastSculptPreviewCurrentPart();
    // The stored configuration with the cart's active parts.
    void CreateShoppingCartRideInfo(RideInfo *ride);
    // What the garage shows: stored, then cart, then the part under the cursor.
    void CreatePreviewRideInfo(RideInfo *ride);
    void RenderCustomCar();
    // The wind-tunnel figures of the ride, shown on the sculpt screen.
    void UpdateWindTunnelStats(RideInfo *ride);
    // The group part of that name: on top, or taken from the cart; else null.
    ISelectablePart *GetGroupSelectablePart(uint32_t groupHash);
    // A fresh tuning choice of the edited car (moved to the cart when none is
    // there) and a copy of the cart's with its ranges; the caller owns it.
    class TuningSelectablePart *InitTuningSliders();
    // The colour a paint screen starts from: the paint group being
    // previewed, the previewed part, the cart's, else the stored paint;
    // false (out untouched) when none applies.
    bool GetPreviewPaint(CAR_SLOT_ID paintSlot, CAR_SLOT_ID partSlot, FeCust::ColourPartData *out,
                         PlayerNumbers player);
    bool IsPreviewPartCarbon(CAR_SLOT_ID slot);
    bool IsPreviewPartPaintable(CAR_SLOT_ID slot);
    // Room for n more vinyl layers on the previewed car.
    bool IsThereEnoughVinylRoom(int n);
    // Pending layer edits: queued (the invoker takes the command), priced,
    // and what they leave on the previewed car.
    bool AddVinylCommand(VinylCommand *command);
    void ClearVinylCommands() { mVinylInvoker.ClearCommands(); }
    VinylCommandInvoker &GetVinylInvoker() { return mVinylInvoker; }
    int GetVinylCost(bool decal) { return mVinylInvoker.GetCost(decal); }
    int GetNumVinylLayers(bool decal);
    // Layer i's vinyl name or group name on the previewed car; the nameless
    // text for an empty layer.
    uint32_t GetVinylLayerNameHash(int i, bool decal);
    uint32_t GetVinylLayerGroupHash(int i, bool decal);
    // A new choice of the previewed car's layer i; the caller owns it.
    class VinylSelectablePart *GetPreviewCarVinylPart(int i, bool decal);
    // The garage car's sculpt highlighting (all hoods at once for the hood list).
    void EnableAutosculptHighlighting(bool on);
    void EnableAllHoodHighlights(bool on);
    void SetFastSculpting(bool on);
    // Every region of the player's previewed part back to its default shape.
    void ResetAutosculptRegion(int region, PlayerNumbers player);

    int GetCurrentEditingLayer() const { return mCurrentEditingLayer; }
    void SetCurrentEditingLayer(int layer, bool decal) {
        mCurrentEditingLayer = layer;
        mDecal = decal;
    }
    CurrentPartHelper &GetCurrentPartHelper() { return mCurrentPartHelper; }
    int32_t GetPartLoadDelay() const { return mPartLoadDelay.PackedTime; }
    // Times the garage car was rebuilt (what the garage was handed).
    int mPreviewRebuilds = 0;

    static constexpr int32_t kPartLoadDelayTicks = 2400; // 0.6 s

    FECarRecord *TuningCar = nullptr;
    BLUEPRINT_NUMBER mBluePrintNumber = BLUEPRINT1;
    // The edited car's vehicle collection (the default data without one).
    Attrib::Gen::pvehicle ThePVehicle{static_cast<const Attrib::Collection *>(nullptr)};

private:
    static bool Valid(PlayerNumbers player) { return player >= PLAYER_1 && player < NUM_CART_PLAYERS; }

    CurrentPartHelper mCurrentPartHelper;
    VinylCommandInvoker mVinylInvoker;
    std::vector<ISelectablePart *> mPreviewPartStack[NUM_CART_PLAYERS];
    Timer mPartLoadDelay;
    int mCurrentEditingLayer = 0;
    bool mDecal = false;

    static bool isCustomizeManagerActive;
};

extern CarCustomizeManager gCarCustomizeManager;

enum eCustomizeCartTotals { CCT_PART_PRICES = 0, CCT_TRADE_IN = 1, CCT_TOTAL = 2 };

class ShoppingCartItem {
public:
    explicit ShoppingCartItem(ISelectablePart *part) : mToBuy(part) {}
    virtual ~ShoppingCartItem();
    ShoppingCartItem(const ShoppingCartItem &) = delete;
    ShoppingCartItem &operator=(const ShoppingCartItem &) = delete;

    ISelectablePart *GetBuyingPart() const { return mToBuy; }
    void ToggleActive() { mIsActive = !mIsActive; }
    bool IsActive() const { return mIsActive; }

private:
    ISelectablePart *mToBuy;
    bool mIsActive = true;
};

class ShoppingCart {
public:
    ShoppingCart() = default;
    ~ShoppingCart() { DeleteCartElements(); }
    ShoppingCart(const ShoppingCart &) = delete;
    ShoppingCart &operator=(const ShoppingCart &) = delete;

    // Takes the part; with replace, an older item of the same kind goes.
    void AddPartToCart(ISelectablePart *part, bool replace);
    // The first player's previewed part moves into the cart.
    void AddCurrentPartToCart();
    // False for an item that is not in the cart.
    bool RemoveFromCart(ShoppingCartItem *item);
    ShoppingCartItem *IsPartTypeInCart(ISelectablePart *part);
    ShoppingCartItem *IsPartTypeInCart(CAR_SLOT_ID slot);
    ShoppingCartItem *IsPartSlotInPackage(CAR_SLOT_ID slot);
    bool InstallAllItems(RideInfo *ride);
    // Charges (in a career) and installs the active items into the edited
    // blueprint, then stores its performance change and tier.
    void Checkout();
    ShoppingCartItem *GetItem(int i) const {
        return i >= 0 && i < GetNumItems() ? mVector[static_cast<size_t>(i)] : nullptr;
    }
    // The part itself, or a package in the cart that holds its database part.
    bool IsPartInShoppingCart(ISelectablePart *part);
    void DeleteCartElements();
    static void ClearAllCarts();
    int GetNumItems() const { return static_cast<int>(mVector.size()); }
    // The prices of the active items whose parts the player does not own
    // yet; every kind is that same sum.
    int GetCartTotal(eCustomizeCartTotals kind) const;

    static ShoppingCart sCarts[NUM_CART_PLAYERS];

private:
    std::vector<ShoppingCartItem *> mVector;
    [[maybe_unused]] PlayerNumbers mPlayerNum = PLAYER_1; // only cart 0 is used
};
