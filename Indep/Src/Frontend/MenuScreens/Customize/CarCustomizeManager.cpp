#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"

#include "Database/FEUserProfile.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/ISelectablePart.hpp"

bool CarCustomizeManager::isCustomizeManagerActive = false;
CarCustomizeManager gCarCustomizeManager;
ShoppingCart ShoppingCart::sCarts[NUM_CART_PLAYERS];

void CurrentPartHelper::Reset() {
    delete mCopy;
    *this = CurrentPartHelper{};
}

CarCustomizeManager::CarCustomizeManager() {
    mCurrentPartHelper.Reset();
    mPartLoadDelay.UnSet();
}

CarCustomizeManager::~CarCustomizeManager() {
    for (int p = PLAYER_1; p < NUM_CART_PLAYERS; ++p)
        ClearPreviewPartStack(static_cast<PlayerNumbers>(p));
    mCurrentPartHelper.Reset();
}

void CarCustomizeManager::Activate(uint32_t carHandle, BLUEPRINT_NUMBER blueprint) {
    if (isCustomizeManagerActive)
        return;
    UserProfile *profile = UserProfile::Get(0);
    TuningCar = profile ? profile->GetCarStable().GetCarRecordByHandle(carHandle) : nullptr;
    mBluePrintNumber = blueprint;
    isCustomizeManagerActive = true;
    mDecal = false;
    mCurrentEditingLayer = -1;
}

void CarCustomizeManager::DeActivate() {
    if (!isCustomizeManagerActive)
        return;
    isCustomizeManagerActive = false;
    ClearPreviewPartStack(PLAYER_1);
    ShoppingCart::ClearAllCarts();
    mBluePrintNumber = BLUEPRINT1;
}

FECustomizationRecord *CarCustomizeManager::GetTuningCarRecord() {
    return TuningCar ? TuningCar->GetCustomizationRec() : nullptr;
}

bool CarCustomizeManager::IsPartInInventory(ISelectablePart *part) {
    if (!part)
        return false;
    if (part->GetIsStock())
        return true;
    FECustomizationRecord *record = GetTuningCarRecord();
    return part->GetIsInInventory(record) || part->GetIsInstalled(record, mBluePrintNumber);
}

bool CarCustomizeManager::IsPartInstalled(ISelectablePart *part) {
    if (!part)
        return false;
    if (ShoppingCart::sCarts[PLAYER_1].IsPartInShoppingCart(part))
        return true;
    return part->GetIsInstalled(GetTuningCarRecord(), mBluePrintNumber);
}

bool CarCustomizeManager::PushPart(ISelectablePart *part, PlayerNumbers player) {
    if (!part || !Valid(player))
        return false;
    mPreviewPartStack[player].push_back(part);
    return true;
}

void CarCustomizeManager::PopPart(PlayerNumbers player) {
    if (!Valid(player) || mPreviewPartStack[player].empty())
        return;
    delete mPreviewPartStack[player].back();
    mPreviewPartStack[player].pop_back();
}

ISelectablePart *CarCustomizeManager::GetTopPart(PlayerNumbers player) {
    return Valid(player) && !mPreviewPartStack[player].empty() ? mPreviewPartStack[player].back() : nullptr;
}

void CarCustomizeManager::ClearPreviewPartStack(PlayerNumbers player) {
    while (GetTopPart(player))
        PopPart(player);
}

ShoppingCartItem::~ShoppingCartItem() {
    delete mToBuy;
}

void ShoppingCart::AddPartToCart(ISelectablePart *part, bool replace) {
    if (!part)
        return;
    ShoppingCartItem *older = IsPartTypeInCart(part);
    mVector.push_back(new ShoppingCartItem(part));
    if (older && replace) {
        for (auto it = mVector.begin(); it != mVector.end(); ++it) {
            if (*it == older) {
                mVector.erase(it);
                break;
            }
        }
        delete older;
    }
}

ShoppingCartItem *ShoppingCart::IsPartTypeInCart(ISelectablePart *part) {
    if (!part)
        return nullptr;
    const uint32_t key = part->CartComparisonValue();
    for (ShoppingCartItem *item : mVector)
        if (item->GetBuyingPart() && item->GetBuyingPart()->CartComparisonValue() == key)
            return item;
    return nullptr;
}

bool ShoppingCart::IsPartInShoppingCart(ISelectablePart *part) {
    if (!part || mVector.empty())
        return false;
    DBCarPart *own = part->GetPart();
    for (ShoppingCartItem *item : mVector) {
        ISelectablePart *inCart = item->GetBuyingPart();
        if (!inCart)
            continue;
        if (inCart->IsEqualTo(part) || (own && inCart->IsPartInPackage(*own)))
            return true;
    }
    return false;
}

void ShoppingCart::DeleteCartElements() {
    for (ShoppingCartItem *item : mVector)
        delete item;
    mVector.clear();
}

void ShoppingCart::ClearAllCarts() {
    for (ShoppingCart &cart : sCarts)
        cart.DeleteCartElements();
}

int ShoppingCart::GetCartTotal(eCustomizeCartTotals) const {
    int total = 0;
    for (const ShoppingCartItem *item : mVector) {
        ISelectablePart *part = item->GetBuyingPart();
        if (item->IsActive() && part && !gCarCustomizeManager.IsPartInInventory(part))
            total += part->GetPrice();
    }
    return total;
}
