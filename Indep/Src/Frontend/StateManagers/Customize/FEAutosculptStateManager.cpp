/*
 * Runs the sculpt screen in two modes that share one set of states. Without the wind tunnel, Start
 * picks the state from the slot of the top preview part, and the accept and back handlers decide
 * whether the work goes into the cart. In the tunnel, the constructor first finds which zones the
 * car can shape, ResetWindTunnelScreen loads the current zone, and the triggers move
 * mWindTunnelIdx between zones. The zone fields are filled only in the constructor, so they
 * describe the car as it was when the flow was created.
 */
#include "Frontend/StateManagers/Customize/FEAutosculptStateManager.hpp"

#include "Frontend/FESound.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Frontend/MenuScreens/Customize/FE_Autosculpt.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/AutosculptSelectablePart.hpp"
#include "Nokra/bTempHeap.hpp"
#include "World/CarPart.hpp"
#include "World/RideInfo.hpp"

// Indexed by WindTunnelZone, so the rows must keep that enum's order: ResetWindTunnelScreen
// compares the same index with WIND_TUNNEL_HOOD and WIND_TUNNEL_SPOILER to decide how to preview
// the part.
const WindTunnelPartDatum FEAutosculptStateManager::WindTunnelData[NUM_WIND_TUNNEL_ZONES] = {
    {RegionFrontBumper, 0xF7DDE573u, CARSLOTID_BUMPER_FRONT, STATE_FRONTBUMPER},
    {RegionHoods, 0x7F99970Cu, CARSLOTID_HOOD, STATE_HOODS},
    {RegionSpoilers, 0xA8E69AE0u, CARSLOTID_SPOILER, STATE_SPOILERS},
};

// Stops the build if the region enum is renumbered under the table.
static_assert(RegionFrontBumper == 0 && RegionHoods == 12 && RegionSpoilers == 13);

FEAutosculptStateManager::FEAutosculptStateManager(FEStateManager *parent,
                                                   const DALVehicleCommands::CarInfo &car, bool windTunnel)
    : FEStateManager(parent), mCarInfo(car), mWindTunnelMode(windTunnel) {
    // Set before the early returns below, so the instance is reachable in both modes.
    sInstance = this;
    if (!mWindTunnelMode)
        return;
    bTempHeapObject<RideInfo> ride;
    // Without a ride the index stays -1 and the count 0, which ResetWindTunnelScreen handles as a
    // car with no zones.
    if (!ride.get())
        return;
    gCarCustomizeManager.CreatePreviewRideInfo(ride.get());
    for (int zone = 0; zone < NUM_WIND_TUNNEL_ZONES; ++zone) {
        mWindTunnelPartExist[zone] = IsZoneAutosculptable(ride.get(), zone);
        if (!mWindTunnelPartExist[zone])
            continue;
        // Only the first zone found sets the start. With a hood and a spoiler but no front bumper,
        // the index becomes 1 and the count 2.
        if (mWindTunnelIdx < 0)
            mWindTunnelIdx = zone;
        ++mNumWindTunnelParts;
    }
}

FEAutosculptStateManager::~FEAutosculptStateManager() {
    // A newer instance may have taken the pointer already; it must not be cleared by the older one
    // going away.
    if (sInstance == this)
        sInstance = nullptr;
}

DBCarPart *FEAutosculptStateManager::GetWindTunnelPart(RideInfo *ride, CAR_SLOT_ID slot) {
    DBCarPart *part = nullptr;
    // A cart item hides the ride's part even when it has no buying part: the answer is then null,
    // not the installed part.
    if (ShoppingCartItem *item = ShoppingCart::sCarts[PLAYER_1].IsPartTypeInCart(slot))
        part = item->GetBuyingPart() ? item->GetBuyingPart()->GetPart() : nullptr;
    else if (ride)
        part = ride->GetPart(slot);
    return part && part->isValid ? part : nullptr;
}

bool FEAutosculptStateManager::IsZoneAutosculptable(RideInfo *ride, int zone) {
    // The range test must come first, because the zone indexes WindTunnelData in the same
    // condition.
    if (zone < 0 || zone >= NUM_WIND_TUNNEL_ZONES || !GetWindTunnelPart(ride, WindTunnelData[zone].SlotID))
        return false;
    // The sculpt data belongs to the garage screen, so with no garage every zone counts as not
    // sculptable.
    AutoSculpt *sculpt = FeGarageMain::spInstance ? FeGarageMain::spInstance->GetAutosculpt() : nullptr;
    return sculpt && sculpt->GetActiveZoneNum(WindTunnelData[zone].RegionID) > 0;
}

bool FEAutosculptStateManager::HasAutosculptableParts() {
    bTempHeapObject<RideInfo> ride;
    if (!ride.get())
        return false;
    // Builds its own preview ride, since this static check can run with no flow in place; it
    // applies the constructor's zone test but stops at the first hit.
    gCarCustomizeManager.CreatePreviewRideInfo(ride.get());
    for (int zone = 0; zone < NUM_WIND_TUNNEL_ZONES; ++zone)
        if (IsZoneAutosculptable(ride.get(), zone))
            return true;
    return false;
}

int FEAutosculptStateManager::GetAutosculptState(CAR_SLOT_ID slot) {
    switch (slot) {
    // The body slot shares the front bumper's state, as the bumper is shaped as part of a body
    // kit.
    case CARSLOTID_BODY:
    case CARSLOTID_BUMPER_FRONT:
        return STATE_FRONTBUMPER;
    case CARSLOTID_BUMPER_REAR:
        return STATE_REARBUMPER;
    case CARSLOTID_SKIRT_LEFT:
        return STATE_SKIRT;
    case CARSLOTID_EXHAUST:
        return STATE_EXHAUST;
    case CARSLOTID_HOOD:
        return STATE_HOODS;
    case CARSLOTID_ROOFSCOOP:
        return STATE_ROOFSCOOPS;
    case CARSLOTID_SPOILER:
        return STATE_SPOILERS;
    case CARSLOTID_WHEEL_FRONT:
        return STATE_FRONT_WHEEL;
    case CARSLOTID_WHEEL_REAR:
        return STATE_REAR_WHEEL;
    case CARSLOTID_ROOF:
        return STATE_TOP;
    default:
        return -1;
    }
}

void FEAutosculptStateManager::Start() {
    ISelectablePart *top = gCarCustomizeManager.GetTopPart(PLAYER_1);
    // The tunnel also starts here, whatever its first zone is: HandleScreenConstructed runs the
    // tunnel setup under this state, and ResetWindTunnelScreen then changes to the zone's own
    // state.
    int state = STATE_FRONTBUMPER;
    if (!mWindTunnelMode && top)
        state = GetAutosculptState(top->GetSlotId());
    Push("FE_Autosculpt.fng", state);
}

eMenuSoundTriggers FEAutosculptStateManager::HandleNotifySound(unsigned message, eMenuSoundTriggers sound) {
    return message == kSilentMessage ? UISND_NONE : sound;
}

void FEAutosculptStateManager::HandleScreenConstructed() {
    switch (mCurState) {
    case STATE_FRONTBUMPER:
        if (mWindTunnelMode) {
            ResetWindTunnelScreen();
            // The argument is true only when there are at least two zones to step between.
            if (FE_Autosculpt *screen = FE_Autosculpt::sInstance)
                screen->SetWindTunnelMode(mNumWindTunnelParts >= 2);
            // The tunnel's look on the car while its figures are shown.
            AutoSculpt::SetWindTunnelOnOff(true);
        } else {
            SetupAutosculptScreen(RegionFrontBumper, 0);
        }
        break;
    case STATE_REARBUMPER:
        SetupAutosculptScreen(RegionRearBumper, 0);
        break;
    case STATE_SKIRT:
        SetupAutosculptScreen(RegionSkirtLeft, 0);
        break;
    case STATE_EXHAUST:
        SetupAutosculptScreen(RegionExhaust, 0);
        break;
    case STATE_HOODS:
        SetupAutosculptScreen(RegionHoods, 0);
        break;
    case STATE_ROOFSCOOPS:
        SetupAutosculptScreen(RegionRoofScoops, 0);
        break;
    case STATE_SPOILERS:
        SetupAutosculptScreen(RegionSpoilers, 0);
        break;
    case STATE_FRONT_WHEEL:
        SetupAutosculptScreen(RegionRimsFront, 0);
        break;
    case STATE_REAR_WHEEL:
        SetupAutosculptScreen(RegionRimsRear, 0);
        break;
    case STATE_TOP:
        SetupAutosculptScreen(RegionRoofHeight, 0);
        break;
    default:
        break;
    }
}

void FEAutosculptStateManager::SetupAutosculptScreen(AutoSculptRegionID, uint32_t hash) {
    // Done before the screen test, so the preview is reset even when there is no screen to set up.
    gCarCustomizeManager.ResetPreview(false);
    FE_Autosculpt *screen = FE_Autosculpt::sInstance;
    if (!screen)
        return;
    // The cast gives null when the top part is missing or of another kind, and Setup then receives
    // null.
    screen->Setup(dynamic_cast<AutosculptSelectablePart *>(gCarCustomizeManager.GetTopPart(PLAYER_1)), hash);
    // With a single zone the triggers have nowhere to go, so their buttons are hidden.
    if (mWindTunnelMode && mNumWindTunnelParts == 1)
        screen->HideBumperButtons();
}

void FEAutosculptStateManager::ResetWindTunnelScreen() {
    if (mWindTunnelIdx < 0 || mWindTunnelIdx >= NUM_WIND_TUNNEL_ZONES) {
        // Nothing on the car to shape: the screen shows no sliders.
        SetupAutosculptScreen(RegionFrontBumper, 0);
        return;
    }
    const WindTunnelPartDatum &zone = WindTunnelData[mWindTunnelIdx];
    bTempHeapObject<RideInfo> ride;
    if (!ride.get())
        return;
    gCarCustomizeManager.CreatePreviewRideInfo(ride.get());
    // Hood and spoiler are parts of their own: the cart's choice is previewed first, else the
    // installed part is wrapped in a temporary selectable part whose sculpt values are loaded
    // before the preview.
    if (mWindTunnelIdx == WIND_TUNNEL_HOOD || mWindTunnelIdx == WIND_TUNNEL_SPOILER) {
        ShoppingCartItem *item = ShoppingCart::sCarts[PLAYER_1].IsPartTypeInCart(zone.SlotID);
        if (item && item->GetBuyingPart()) {
            item->GetBuyingPart()->Preview(true);
        } else if (DBCarPart *installed = ride->GetPart(zone.SlotID)) {
            AutosculptSelectablePart part(*installed, zone.SlotID);
            AutosculptSelectablePart::GetAutosculptValues(&part, false);
            part.Preview(true);
        }
    } else {
        // The front bumper has no part to wrap here, so the body kit matching the ride's installed
        // type and number is looked up and previewed instead.
        const uint32_t kitType = static_cast<uint32_t>(ride->GetKitTypeInstalled());
        const uint32_t kitNum = ride->GetKitNumInstalled();
        bTList<ISelectablePart> kits;
        AutosculptSelectablePart::GetPartsList(CARSLOTID_BODY, kits, 0, 0, false, CARSLOTID_NUM);
        bool previewed = false;
        // The loop goes on after a match because each part taken off the list must be deleted
        // here; the flag keeps a second match from being previewed.
        while (ISelectablePart *p = kits.RemoveHead()) {
            auto *kit = dynamic_cast<AutosculptSelectablePart *>(p);
            if (!previewed && kit && kit->GetKitType() == kitType && kit->GetKitNum() == kitNum) {
                AutosculptSelectablePart::GetAutosculptValues(kit, false);
                kit->Preview(true);
                previewed = true;
            }
            delete p;
        }
    }
    SetupAutosculptScreen(zone.RegionID, zone.RegionHash);
    // Brings the state in line with the zone, which StepWindTunnelZone checks before it moves on.
    ChangeState(zone.State);
}

void FEAutosculptStateManager::StepWindTunnelZone(bool forward) {
    if (mCurState != STATE_FRONTBUMPER && mCurState != STATE_HOODS && mCurState != STATE_SPOILERS)
        return;
    if (!mWindTunnelMode || mNumWindTunnelParts < 2)
        return;
    // The shaped part must go into the cart before the index moves and the preview is rebuilt, or
    // the work on this zone would be lost.
    ShoppingCart::sCarts[PLAYER_1].AddCurrentPartToCart();
    for (int tries = 0; tries < NUM_WIND_TUNNEL_ZONES; ++tries) {
        // Adding 2 modulo 3 steps back without going negative: from 0 to 2, from 2 to 1. Zones the
        // car lacks are passed over, so with only 0 and 2 present a forward step from 0 tries 1
        // and stops at 2.
        mWindTunnelIdx = (mWindTunnelIdx + (forward ? 1 : NUM_WIND_TUNNEL_ZONES - 1)) % NUM_WIND_TUNNEL_ZONES;
        if (mWindTunnelPartExist[mWindTunnelIdx])
            break;
    }
    ResetWindTunnelScreen();
}

void FEAutosculptStateManager::HandlePadBack() {
    AutoSculpt::SetWindTunnelOnOff(false);
    if (!mWindTunnelMode) {
        // Fast sculpting and the garage's flag are on only around this reset and must both be
        // turned off again after it.
        gCarCustomizeManager.SetFastSculpting(true);
        FeGarageMain *garage = FeGarageMain::spInstance;
        if (garage)
            garage->mAutosculptResetHack = true;
        gCarCustomizeManager.ResetPreview(false);
        if (garage)
            garage->mAutosculptResetHack = false;
        gCarCustomizeManager.SetFastSculpting(false);
        // The sculpting is discarded.
        gCarCustomizeManager.PopPart(PLAYER_1);
    } else {
        // Accept does nothing in the tunnel, so leaving with back keeps the last zone's shape by
        // putting it in the cart.
        ShoppingCart::sCarts[PLAYER_1].AddCurrentPartToCart();
    }
    Exit(1, true);
    FESound::PlayId(2);
}

void FEAutosculptStateManager::HandlePadAccept() {
    if (mWindTunnelMode)
        return;
    AutoSculpt::SetWindTunnelOnOff(false);
    // The cart takes the current part before the preview stack is emptied. The flow then ends with
    // 0, where back ends with 1.
    ShoppingCart::sCarts[PLAYER_1].AddCurrentPartToCart();
    gCarCustomizeManager.ClearPreviewPartStack(PLAYER_1);
    Exit(0, true);
    FESound::Play("SOUND_CUST_INSTALL");
}
