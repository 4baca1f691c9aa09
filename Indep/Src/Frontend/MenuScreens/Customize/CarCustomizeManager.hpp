#pragma once
// The one customisation manager: which car of the garage and which of its
// blueprints is being edited, and the parts previewed on it. Beside it, one
// shopping cart per player holds the parts chosen but not yet paid for.
// The screens ask both whether a part is owned, installed or in the cart.

#include "Database/VehicleDB.hpp"
#include "Misc/Timer.hpp"

#include <cstdint>
#include <vector>

class ISelectablePart;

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

    // The preview stack owns its parts; newest on top.
    bool PushPart(ISelectablePart *part, PlayerNumbers player);
    void PopPart(PlayerNumbers player);
    ISelectablePart *GetTopPart(PlayerNumbers player);
    void ClearPreviewPartStack(PlayerNumbers player);

    FECarRecord *TuningCar = nullptr;
    BLUEPRINT_NUMBER mBluePrintNumber = BLUEPRINT1;

private:
    static bool Valid(PlayerNumbers player) { return player >= PLAYER_1 && player < NUM_CART_PLAYERS; }

    CurrentPartHelper mCurrentPartHelper;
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
    ShoppingCartItem *IsPartTypeInCart(ISelectablePart *part);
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
};
