/*
 * Holds the state of one car customization session: parts being previewed, parts waiting in the
 * cart and queued vinyl commands. A preview is built in layers on a temporary RideInfo, first the
 * saved record, then the cart, then the vinyl commands, then the top preview part. Parts are owned
 * by the preview stack until PopTopPart hands them to a cart item, which deletes them in turn.
 * Nothing reaches the car's record until Checkout installs the active items and replays the vinyl
 * commands on it. Activate must come first, since garage updates and Checkout do nothing while the
 * manager is inactive.
 */
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"

#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALVehicleCommands.hpp"
#include "Database/FEUserProfile.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/MenuScreens/Customize/FE_Autosculpt.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/GroupSelectablePart.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/ISelectablePart.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/PaintSelectablePart.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/StandardSelectablePart.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/TuningSelectablePart.hpp"
#include "Frontend/StateManagers/FEGameModes.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bStringHash.hpp"
#include "Nokra/bTempHeap.hpp"
#include "World/AutoSculpt.hpp"
#include "World/RideInfo.hpp"

#include <cmath>

// Any nonzero value makes IsCareerMode true outside the career game mode too, and Checkout then
// takes career cash.
int g_bTestCareerCustomization = 0;

bool CarCustomizeManager::isCustomizeManagerActive = false;
CarCustomizeManager gCarCustomizeManager;
ShoppingCart ShoppingCart::sCarts[NUM_CART_PLAYERS];

// Only mCopy is owned here. The other part pointers are dropped without being deleted.
void CurrentPartHelper::Reset() {
    delete mCopy;
    *this = CurrentPartHelper{};
}

CarCustomizeManager::CarCustomizeManager() {
    mCurrentPartHelper.Reset();
    mPartLoadDelay.UnSet();
}

CarCustomizeManager::~CarCustomizeManager() {
    // Layer choices let the car's record go as they die: the garage and its
    // profile may be gone already.
    TuningCar = nullptr;
    mVinylInvoker.ClearCommands();
    for (int p = PLAYER_1; p < NUM_CART_PLAYERS; ++p)
        ClearPreviewPartStack(static_cast<PlayerNumbers>(p));
    mCurrentPartHelper.Reset();
}

// A second call while active is ignored, so switching to another car or blueprint takes a
// DeActivate first. An unknown handle still activates the manager, with a null TuningCar and
// vehicle key 0, which is why the methods below test for a missing record.
void CarCustomizeManager::Activate(uint32_t carHandle, BLUEPRINT_NUMBER blueprint) {
    if (isCustomizeManagerActive)
        return;
    UserProfile *profile = UserProfile::Get(0);
    TuningCar = profile ? profile->GetCarStable().GetCarRecordByHandle(carHandle) : nullptr;
    mBluePrintNumber = blueprint;
    isCustomizeManagerActive = true;
    ThePVehicle = Attrib::Gen::pvehicle(TuningCar ? TuningCar->VehicleKey : 0u);
    mDecal = false;
    mCurrentEditingLayer = -1;
}

bool CarCustomizeManager::IsCareerMode() {
    return (FEManager::mInstance && FEManager::mInstance->IsGameMode(FE_GAME_MODE_CAREER)) ||
           g_bTestCareerCustomization;
}

bool CarCustomizeManager::GetInstalledPart(CAR_SLOT_ID slot, DBCarPart &out) {
    FECustomizationRecord *record = GetTuningCarRecord();
    return record && record->GetInstalledPart(slot, mBluePrintNumber, out);
}

// Returns -1 when there is no profile or no record, which lets a caller tell that case from a
// sculpt amount of 0.
float CarCustomizeManager::GetInstalledRegionSculptValue(int region, int zone) {
    FECustomizationRecord *record = UserProfile::Get(0) ? GetTuningCarRecord() : nullptr;
    return record ? record->GetSculptZoneAmount(mBluePrintNumber, region, zone) : -1.0f;
}

// Keeps two cases apart: 0 means no valid part is installed in the slot, while kNamelessPart means
// a part is there but its name hash is missing, either 0 or all bits set.
uint32_t CarCustomizeManager::GetCarPartNameHashFromRecord(FECustomizationRecord *record,
                                                           BLUEPRINT_NUMBER blueprint, CAR_SLOT_ID slot) {
    DBCarPart part{};
    if (!record || !record->GetInstalledPart(slot, blueprint, part) || !part.isValid)
        return 0;
    static const uint32_t kLanguageHash = bStringHash("LANGUAGEHASH");
    const uint32_t hash = part.GetAppliedAttributeUParam(kLanguageHash, 0);
    return hash == 0 || hash == 0xFFFFFFFFu ? ISelectablePart::kNamelessPart : hash;
}

uint32_t CarCustomizeManager::GetActualInstalledCarPartHash(CAR_SLOT_ID slot) {
    return GetCarPartNameHashFromRecord(GetTuningCarRecord(), mBluePrintNumber, slot);
}

// Answers with the newest choice for the slot: the part on top of the preview stack, then one in
// the player's cart, then the one installed on the car. Only the top of the stack is looked at, so
// a part for this slot lying deeper is passed over.
uint32_t CarCustomizeManager::GetPartHashToSelect(CAR_SLOT_ID slot, PlayerNumbers player) {
    if (ISelectablePart *top = GetTopPart(player))
        if (top->GetSlotId() == slot)
            return top->GetHALIDHash();
    if (Valid(player))
        if (ShoppingCartItem *item = ShoppingCart::sCarts[player].IsPartTypeInCart(slot))
            return item->GetBuyingPart()->GetHALIDHash();
    return GetActualInstalledCarPartHash(slot);
}

void CarCustomizeManager::DeActivate() {
    if (!isCustomizeManagerActive)
        return;
    isCustomizeManagerActive = false;
    ClearPreviewPartStack(PLAYER_1);
    ShoppingCart::ClearAllCarts();
    mVinylInvoker.ClearCommands();
    mBluePrintNumber = BLUEPRINT1;
}

FECustomizationRecord *CarCustomizeManager::GetTuningCarRecord() {
    return TuningCar ? TuningCar->GetCustomizationRec() : nullptr;
}

// Stock parts count as owned whatever the record says, and so does a part already installed on the
// current blueprint. GetCartTotal leaves all of these out of its sum.
bool CarCustomizeManager::IsPartInInventory(ISelectablePart *part) {
    if (!part)
        return false;
    if (part->GetIsStock())
        return true;
    FECustomizationRecord *record = GetTuningCarRecord();
    return part->GetIsInInventory(record) || part->GetIsInstalled(record, mBluePrintNumber);
}

// A part waiting in the first player's cart already counts as installed, even before Checkout
// writes it to the record.
bool CarCustomizeManager::IsPartInstalled(ISelectablePart *part) {
    if (!part)
        return false;
    if (ShoppingCart::sCarts[PLAYER_1].IsPartInShoppingCart(part))
        return true;
    return part->GetIsInstalled(GetTuningCarRecord(), mBluePrintNumber);
}

// On success the stack owns the part and PopPart will delete it. When this returns false the part
// has not been taken and still belongs to the caller.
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

bool CarCustomizeManager::ReplaceTopPart(ISelectablePart *part, PlayerNumbers player) {
    if (!Valid(player))
        return false;
    std::vector<ISelectablePart *> &stack = mPreviewPartStack[player];
    // Without this test, pushing the part that is already on top would delete it in PopPart and
    // then store the dangling pointer.
    if (!stack.empty() && stack.back() == part)
        return true;
    PopPart(player);
    return PushPart(part, player);
}

// Unlike PopPart, this does not delete the part: ownership passes to the caller, which is how
// AddCurrentPartToCart moves a part from the stack to the cart.
ISelectablePart *CarCustomizeManager::PopTopPart(PlayerNumbers player) {
    if (!Valid(player) || mPreviewPartStack[player].empty())
        return nullptr;
    ISelectablePart *top = mPreviewPartStack[player].back();
    mPreviewPartStack[player].pop_back();
    return top;
}

// An invalid player or empty stack gives no top part, so no copy is made that nobody would own.
bool CarCustomizeManager::PushClonePart(PlayerNumbers player) {
    ISelectablePart *top = GetTopPart(player);
    return top && PushPart(top->CopyPart(), player);
}

// The delay is started in both cases. Without delay_load the forced update below rebuilds the car
// at once and unsets the delay again, so no second rebuild follows from it.
void CarCustomizeManager::ResetPreview(bool delay_load) {
    if (!FeGarageMain::spInstance)
        return;
    StartPartLoadDelay();
    // A delayed preview waits for the garage's own frames to run it down.
    if (!delay_load)
        UpdateGarageRideInfo(true);
}

// Rebuilds the car when forced or when a running delay reaches zero; with neither, the call does
// nothing. Each call takes the elapsed time off the delay in whole ticks, so a frame of 1/60 s
// removes 66, the fraction of 66.67 being cut. Unsetting the delay after the rebuild keeps it from
// firing again on the next call.
void CarCustomizeManager::UpdateGarageRideInfo(bool force) {
    if (!isCustomizeManagerActive)
        return;
    bool due = force;
    if (mPartLoadDelay.IsSet()) {
        // Real time, in 1/4000 s ticks.
        mPartLoadDelay.PackedTime -= static_cast<int32_t>(RealTimeElapsed * 4000.0f);
        if (mPartLoadDelay.PackedTime <= 0)
            due = true;
    }
    if (!due)
        return;
    RenderCustomCar();
    mPartLoadDelay.UnSet();
}

// Previews just the first part that is set, in the order standard, paint, vinyl, autosculpt.
void CarCustomizeManager::FastSculptPreviewCurrentPart() {
    ISelectablePart *parts[] = {
        mCurrentPartHelper.mStandardSelectablePart, mCurrentPartHelper.mPaintSelectablePart,
        mCurrentPartHelper.mVinylSelectablePart, mCurrentPartHelper.mAutosculptSelectablePart};
    for (ISelectablePart *p : parts)
        if (p) {
            p->Preview(false);
            return;
        }
}

// The order matters: Init sets up the ride for the car type, the record fills in what is saved,
// and the cart goes last so that its parts replace the saved ones. Without a record the cart is
// still installed on the ride as it was passed in.
void CarCustomizeManager::CreateShoppingCartRideInfo(RideInfo *ride) {
    if (!ride)
        return;
    if (FECustomizationRecord *record = GetTuningCarRecord()) {
        if (TuningCar)
            ride->Init(static_cast<int>(TuningCar->GetType()), CarRenderUsage_Player, 0, 0, 0, nullptr);
        record->WriteRecordIntoRide(mBluePrintNumber, ride);
    }
    ShoppingCart::sCarts[PLAYER_1].InstallAllItems(ride);
}

// Adds the unsaved work on top of the cart. The top preview part is installed last so that it wins
// over a cart part for the same slot. The layer queries below build their ride here as well, so
// they count and name layers as the preview shows them.
void CarCustomizeManager::CreatePreviewRideInfo(RideInfo *ride) {
    if (!ride)
        return;
    CreateShoppingCartRideInfo(ride);
    mVinylInvoker.ExecuteCommands(ride);
    if (ISelectablePart *top = GetTopPart(PLAYER_1))
        top->Install(ride);
}

void CarCustomizeManager::RenderCustomCar() {
    ++mPreviewRebuilds;
    bTempHeapObject<RideInfo> ride;
    if (!ride.get())
        return;
    CreatePreviewRideInfo(ride.get());
    ride->SetWindTunnelParts();
    if (FE_Autosculpt::sInstance)
        UpdateWindTunnelStats(ride.get());
    // Layers count from 0 and Activate sets -1 for "none being edited", so a negative value leaves
    // every layer closed.
    if (mCurrentEditingLayer >= 0) {
        if (mDecal)
            ride->OpenDecalLayer(mCurrentEditingLayer);
        else
            ride->OpenVinylLayer(mCurrentEditingLayer);
    }
    if (FeGarageMain::spInstance)
        FeGarageMain::spInstance->SetRideInfo(ride.get(), nullptr, BLUEPRINT1);
}

void CarCustomizeManager::UpdateWindTunnelStats(RideInfo *ride) {
    FE_Autosculpt *screen = FE_Autosculpt::sInstance;
    if (!screen || !ride)
        return;
    // The command carries both input and results: HandleCommand must run before its fields are
    // read for the screen.
    DALVehicleCommands::GetWindTunnelCarStats stats(ride, TuningCar ? TuningCar->VehicleKey : 0u);
    gTheDALManager.HandleCommand(&stats);
    screen->UpdateWindTunnelStats(stats.downforce, stats.drag, stats.engine, stats.brakes, stats.lateralGrip,
                                  stats.topSpeedKPH, stats.topSpeedMPH, stats.peakHP, stats.braking60to0);
}

// This lookup can change the preview. When the group is only in the cart, it is previewed first
// and the resulting top part is returned, so callers work on the stack's part and not on the
// cart's. Null means the group is neither on top nor in the cart.
ISelectablePart *CarCustomizeManager::GetGroupSelectablePart(uint32_t groupHash) {
    ISelectablePart *top = GetTopPart(PLAYER_1);
    if (top && top->CartComparisonValue() == groupHash)
        return top;
    GroupSelectablePart probe(groupHash);
    ShoppingCartItem *item = ShoppingCart::sCarts[PLAYER_1].IsPartTypeInCart(&probe);
    if (!item || !dynamic_cast<GroupSelectablePart *>(item->GetBuyingPart()))
        return nullptr;
    item->GetBuyingPart()->Preview(true);
    return GetTopPart(PLAYER_1);
}

// Makes sure the cart holds a tuning part, then returns a copy of it that the caller must delete
// or hand on. The slider ranges come from a ride with the cart installed, so parts chosen but not
// yet bought affect them. If no temporary ride can be had, the copy is returned without its ranges
// set.
TuningSelectablePart *CarCustomizeManager::InitTuningSliders() {
    TuningSelectablePart fresh(TuningCar, mBluePrintNumber);
    ShoppingCart &cart = ShoppingCart::sCarts[PLAYER_1];
    if (!cart.IsPartTypeInCart(&fresh)) {
        fresh.Preview(false);
        cart.AddCurrentPartToCart();
    }
    // The lookup is repeated because the item may have been added just above. It matches by
    // comparison value, so the local part serves as the search key both times.
    ShoppingCartItem *item = cart.IsPartTypeInCart(&fresh);
    auto *inCart = item ? dynamic_cast<TuningSelectablePart *>(item->GetBuyingPart()) : nullptr;
    if (!inCart)
        return nullptr;
    auto *copy = static_cast<TuningSelectablePart *>(inCart->CopyPart());
    bTempHeapObject<RideInfo> ride;
    if (ride.get()) {
        CreateShoppingCartRideInfo(ride.get());
        copy->SetRanges(ride.get());
    }
    return copy;
}

namespace {

// The part of the slot: previewed, in the cart, then installed.
template <class F> bool ForPreviewPartOfSlot(CarCustomizeManager &m, CAR_SLOT_ID slot, F f) {
    ISelectablePart *top = m.GetTopPart(PLAYER_1);
    if (top && top->GetSlotId() == slot)
        return f(top);
    if (ShoppingCartItem *item = ShoppingCart::sCarts[PLAYER_1].IsPartTypeInCart(slot))
        return f(item->GetBuyingPart());
    DBCarPart installed{};
    if (!m.GetInstalledPart(slot, installed) || !installed.isValid)
        return false;
    // The wrapper lives only for this call, so the callback must not keep the pointer it is given.
    StandardSelectablePart wrapped(installed, slot);
    return f(&wrapped);
}

} // namespace

namespace {

constexpr uint32_t kBodyPaintGroup = 0xB398F39Au; // "PAINT_SELECTABLE_GROUP"
constexpr uint32_t kRimPaintGroup = 0x52E2D6AEu;  // "WHEEL_PAINT_SELECTABLE_GROUP"

// Returns 0 for slots that belong to no paint group, and GetPreviewPaint then skips the group
// search.
uint32_t PaintGroupOfSlot(CAR_SLOT_ID slot) {
    switch (slot) {
    case CARSLOTID_BODY_PAINT_SWATCH:
    case CARSLOTID_BUMPER_FRONT_PAINT_SWATCH:
    case CARSLOTID_BUMPER_REAR_PAINT_SWATCH:
    case CARSLOTID_HOOD_PAINT_SWATCH:
    case CARSLOTID_SIDE_MIRROR_PAINT_SWATCH:
    case CARSLOTID_SKIRT_PAINT_SWATCH:
    case CARSLOTID_SPOILER_PAINT_SWATCH:
        return kBodyPaintGroup;
    case CARSLOTID_WHEEL_SPOKE_FRONT_PAINT_SWATCH:
    case CARSLOTID_WHEEL_SPOKE_REAR_PAINT_SWATCH:
        return kRimPaintGroup;
    default:
        return 0;
    }
}

} // namespace

// Looks for the colour in order of newness: the paint group, the top preview part, the cart, then
// the saved record. The first source holding the slot decides the result, and a failure there is
// returned without trying the next.
bool CarCustomizeManager::GetPreviewPaint(CAR_SLOT_ID paintSlot, CAR_SLOT_ID partSlot,
                                          FeCust::ColourPartData *out, PlayerNumbers player) {
    if (!out)
        return false;
    if (const uint32_t hash = PaintGroupOfSlot(paintSlot)) {
        auto *group = dynamic_cast<GroupSelectablePart *>(GetGroupSelectablePart(hash));
        if (group) {
            if (ISelectablePart *p = group->GetPart(paintSlot))
                return p->GetColourPartData(out);
            // One front rim paint can cover both wheels. When the group has no rear part of its
            // own, the front part's secondary colour is used, but only if its secondary slot
            // really is the rear one.
            if (paintSlot == CARSLOTID_WHEEL_SPOKE_REAR_PAINT_SWATCH) {
                auto *front = dynamic_cast<PaintSelectablePart *>(
                    group->GetPart(CARSLOTID_WHEEL_SPOKE_FRONT_PAINT_SWATCH));
                if (front && front->GetSecondarySlot() == CARSLOTID_WHEEL_SPOKE_REAR_PAINT_SWATCH)
                    return front->GetSecondaryColourPartData(out);
            }
        }
    }
    ISelectablePart *top = GetTopPart(player);
    if (top && top->GetSlotId() == paintSlot)
        return top->GetColourPartData(out);
    if (Valid(player))
        if (ShoppingCartItem *item = ShoppingCart::sCarts[player].IsPartTypeInCart(paintSlot))
            return item->GetBuyingPart()->GetColourPartData(out);
    FECustomizationRecord *record = UserProfile::Get(0) ? GetTuningCarRecord() : nullptr;
    if (!record)
        return false;
    uint8_t s = 0, b = 0;
    // When the record has no such values, s and b in the output stay as the caller set them.
    if (record->GetPaintSV(mBluePrintNumber, PaintSelectablePart::MapCarSlotToPaintSlot(paintSlot), s, b)) {
        out->s = s;
        out->b = b;
    }
    DBCarPart hue{}, group{};
    record->GetInstalledPart(paintSlot, mBluePrintNumber, hue);
    record->GetInstalledPart(partSlot, mBluePrintNumber, group);
    out->hue = hue;
    out->group = group;
    return true;
}

bool CarCustomizeManager::IsPreviewPartCarbon(CAR_SLOT_ID slot) {
    return ForPreviewPartOfSlot(*this, slot, [](ISelectablePart *p) { return p->IsCarbon(); });
}

bool CarCustomizeManager::IsPreviewPartPaintable(CAR_SLOT_ID slot) {
    return ForPreviewPartOfSlot(
        *this, slot, [](ISelectablePart *p) { return p->GetPart() && p->GetPart()->IsNotPaintable(); });
}

// The count includes layers from queued commands and from the top preview part, not only saved
// ones. With 3 layers in use, asking for 2 more succeeds when the maximum is 5 or higher. Without
// a temporary ride the answer is no.
bool CarCustomizeManager::IsThereEnoughVinylRoom(int n) {
    bTempHeapObject<RideInfo> ride;
    if (!ride.get())
        return false;
    CreatePreviewRideInfo(ride.get());
    return ride->GetNumVinylLayers() + n <= RideInfo::GetMaxVinylLayers();
}

// Queued commands are not used up by previews: each rebuild replays them on a fresh ride. They go
// away when Checkout has applied them to the record, or when the session ends.
bool CarCustomizeManager::AddVinylCommand(VinylCommand *command) {
    mVinylInvoker.AddCommand(command);
    return true;
}

int CarCustomizeManager::GetNumVinylLayers(bool decal) {
    bTempHeapObject<RideInfo> ride;
    if (!ride.get())
        return 0;
    CreatePreviewRideInfo(ride.get());
    return decal ? ride->GetNumDecalLayers() : ride->GetNumVinylLayers();
}

namespace {

// A missing layer, or no memory for the ride, gives kNamelessPart. A layer that exists without the
// attribute gives the default of 0.
uint32_t LayerAttribute(CarCustomizeManager &m, int i, bool decal, uint32_t key) {
    bTempHeapObject<RideInfo> ride;
    if (!ride.get())
        return ISelectablePart::kNamelessPart;
    m.CreatePreviewRideInfo(ride.get());
    const DBCarPart *part = decal ? ride->GetDecalPart(i) : ride->GetVinylPart(i);
    return part ? part->GetAppliedAttributeUParam(key, 0) : ISelectablePart::kNamelessPart;
}

} // namespace

uint32_t CarCustomizeManager::GetVinylLayerNameHash(int i, bool decal) {
    static const uint32_t kKey = bStringHash("VINYLLANGUAGEHASH");
    return LayerAttribute(*this, i, decal, kKey);
}

uint32_t CarCustomizeManager::GetVinylLayerGroupHash(int i, bool decal) {
    static const uint32_t kKey = bStringHash("GROUPLANGUAGEHASH");
    return LayerAttribute(*this, i, decal, kKey);
}

// The caller owns the returned part. The ride it is built from is gone once this function returns,
// so the part must not hold on to it.
VinylSelectablePart *CarCustomizeManager::GetPreviewCarVinylPart(int i, bool decal) {
    bTempHeapObject<RideInfo> ride;
    if (!ride.get())
        return nullptr;
    CreatePreviewRideInfo(ride.get());
    return new VinylSelectablePart(i, ride.get(), decal);
}

void CarCustomizeManager::EnableAutosculptHighlighting(bool on) {
    if (FeGarageMain::spInstance)
        AutoSculpt::mHighlightEnabled = on;
}

// The selection goes back to the first hood zone when highlighting is turned off as well as on.
void CarCustomizeManager::EnableAllHoodHighlights(bool on) {
    if (!FeGarageMain::spInstance)
        return;
    AutoSculpt::SetHighlightSelection(RegionHoods, AutoSculptRegion::SculptZone0);
    AutoSculpt::mHighlightRenderAllEnabled = on;
}

void CarCustomizeManager::SetFastSculpting(bool on) {
    AutoSculpt::SetFastSculptOnOff(on);
}

// The region number is ignored: the part on top of the player's stack decides what is reset.
void CarCustomizeManager::ResetAutosculptRegion(int, PlayerNumbers player) {
    if (ISelectablePart *top = GetTopPart(player))
        top->ResetAutosculptValues();
}

ISelectablePart *CarCustomizeManager::GetTopPart(PlayerNumbers player) {
    return Valid(player) && !mPreviewPartStack[player].empty() ? mPreviewPartStack[player].back() : nullptr;
}

// The loop ends because PushPart refuses null, so a null top can only mean an empty stack or an
// invalid player.
void CarCustomizeManager::ClearPreviewPartStack(PlayerNumbers player) {
    while (GetTopPart(player))
        PopPart(player);
}

ShoppingCartItem::~ShoppingCartItem() {
    delete mToBuy;
}

// The cart takes ownership of the part. With replace set, an item with the same comparison value
// is removed and the new one stands at the end, so it is also installed last. Without replace,
// both stay.
void ShoppingCart::AddPartToCart(ISelectablePart *part, bool replace) {
    if (!part)
        return;
    // The search has to come before the push. Afterwards it could find the new item itself, which
    // would then be erased and deleted as the older one.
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

void ShoppingCart::AddCurrentPartToCart() {
    AddPartToCart(gCarCustomizeManager.PopTopPart(PLAYER_1), true);
}

// The pointer is deleted only if it is found in this cart; for any other item the call returns
// false and leaves it alone.
bool ShoppingCart::RemoveFromCart(ShoppingCartItem *item) {
    if (!item)
        return false;
    for (auto it = mVector.begin(); it != mVector.end(); ++it) {
        if (*it == item) {
            mVector.erase(it);
            delete item;
            return true;
        }
    }
    return false;
}

ShoppingCartItem *ShoppingCart::IsPartTypeInCart(CAR_SLOT_ID slot) {
    for (ShoppingCartItem *item : mVector)
        if (item->GetBuyingPart() && item->GetBuyingPart()->GetSlotId() == slot)
            return item;
    return nullptr;
}

// Asks each part whether its package covers the slot, so it can find a part whose own slot is a
// different one, which IsPartTypeInCart would miss.
ShoppingCartItem *ShoppingCart::IsPartSlotInPackage(CAR_SLOT_ID slot) {
    for (ShoppingCartItem *item : mVector)
        if (item->GetBuyingPart() && item->GetBuyingPart()->IsSlotInPackage(slot))
            return item;
    return nullptr;
}

// Items go on in cart order, so a later item can override an earlier one. Inactive items stay in
// the cart but are not installed.
bool ShoppingCart::InstallAllItems(RideInfo *ride) {
    for (ShoppingCartItem *item : mVector)
        if (item->IsActive() && item->GetBuyingPart())
            item->GetBuyingPart()->Install(ride);
    return true;
}

namespace {

// Measures the car as saved in its record, without cart or preview, and returns 0 if any step
// fails. Checkout calls it before and after installing to get the difference.
float PerformanceOf(uint32_t handle, BLUEPRINT_NUMBER blueprint, BluePrintType mode) {
    UserProfile *profile = UserProfile::Get(0);
    FECarRecord *car = profile ? profile->GetCarStable().GetCarRecordByHandle(handle) : nullptr;
    if (!car)
        return 0.0f;
    bTempHeapObject<RideInfo> ride;
    if (!ride.get())
        return 0.0f;
    profile->GetCarStable().BuildRideForPlayer(handle, 0, ride.get(), blueprint);
    Attrib::Gen::pvehicle vehicle(car->VehicleKey);
    if (!vehicle.GetConstCollection())
        return 0.0f;
    vehicle.Modify(Attrib::Instance::GUKeyInternal(Attrib::Gen::pvehicle::ClassKey(), "DynamicPhysicsForFE"),
                   0);
    ride->WriteTo(vehicle, true);
    // The cast relies on BluePrintType and RaceMode numbering their modes alike.
    DALVehicleCommands::GetVehiclePerformance command(ride.get(), vehicle,
                                                      static_cast<DALVehicleCommands::RaceMode>(mode));
    gTheDALManager.HandleCommand(&command);
    return command.Performance;
}

} // namespace

void ShoppingCart::Checkout() {
    CarCustomizeManager &m = gCarCustomizeManager;
    if (!CarCustomizeManager::IsCustomizeManagerActive())
        return;
    FECustomizationRecord *record = m.GetTuningCarRecord();
    if (!record || !m.TuningCar)
        return;
    const BLUEPRINT_NUMBER bp = m.mBluePrintNumber;
    const BluePrintType mode = record->GetMode();
    const uint32_t handle = m.TuningCar->Handle;
    // This must be measured before the loop below changes the record. If performance goes from 400
    // to 425, the stored delta is 25.
    const float before = PerformanceOf(handle, bp, mode);
    const bool career = m.IsCareerMode();
    for (ShoppingCartItem *item : mVector) {
        ISelectablePart *part = item->GetBuyingPart();
        if (!item->IsActive() || !part)
            continue;
        if (career)
            gTheDALManager.IncrementInt(DAL_CAREER_CASH, -part->GetPrice());
        part->Install(record, bp);
    }
    // Inactive items are dropped here too, so nothing is left in the cart after a checkout. No
    // part pointer from the loop may be used past this point.
    DeleteCartElements();
    // The commands are run on the record first and cleared afterwards; left in the queue, they
    // would be applied a second time on the next preview.
    m.GetVinylInvoker().ExecuteCommands(record, bp);
    m.ClearVinylCommands();
    const float after = PerformanceOf(handle, bp, mode);
    record->SetPerformanceDelta(bp, after - before);
    record->UpdateBlueprintTier(bp, m.TuningCar->VehicleKey);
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

// True if a cart part equals the given one, or if a package in the cart contains its underlying
// part. The second test is skipped for parts that have none. Inactive items count as well.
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

// Sums active parts the player does not own yet. With a new part at 500, an owned one at 300 and
// an inactive one at 200, the total is 500. The argument has no effect on the result.
int ShoppingCart::GetCartTotal(eCustomizeCartTotals) const {
    int total = 0;
    for (const ShoppingCartItem *item : mVector) {
        ISelectablePart *part = item->GetBuyingPart();
        if (item->IsActive() && part && !gCarCustomizeManager.IsPartInInventory(part))
            total += part->GetPrice();
    }
    return total;
}
