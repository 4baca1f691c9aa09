// A car's texture tables (skin, wheels, lamps, glass), its lamp glows,
// dynamic lights and effect places, and the drawing of the glows and the
// headlight pool on the road.

#include "World/CarRenderInfo.hpp"

#include "Camera/Camera.hpp"
#include "Damage/IAttachmentSystem.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/ePolyE.hpp"
#include "Lumivex/eSolid.hpp"
#include "Misc/BuildRegion.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/EmitterSystem.hpp"
#include "Render/FrameTrace.hpp"
#include "Render/View.hpp"
#include "Sim/common/Sim.hpp"
#include "World/CarInfo.hpp"
#include "World/CarEffects.hpp"
#include "World/CarPart.hpp"
#include "World/VehicleFX.hpp"
#include "World/WorldConnFrame.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {
#include "World/CarLightTables.inc"

constexpr float kPi = 3.1415927f;

using namespace VehicleFX;

// True if at least one bit is shared, so a mask naming several lamps passes as soon as one of them
// is set.
bool Has(uint32_t bits, uint32_t light) {
    return (bits & light) != 0;
}

// Damage levels are packed three bits per zone, giving 0 to 7. The shift binds tighter than the
// mask: with Value 0x140, zone 2 gives 0x140 >> 6 = 5, and zone 0 gives 0.
unsigned int ZoneLevel(const DamageZone::Info &info, int zone) {
    return info.Value >> (3 * zone) & 7u;
}

} // namespace

int ForceHeadlightsOn = 0, ForceHeadlightsOff = 0, ForceBrakelightsOn = 0, ForceBrakelightsOff = 0;
int copModulo = 19;
float copt = 1.5f, copm = 12.0f, copoffsetr = 0.0f, copoffsetb = 3.1415927f, copoffsetw = 4.0f;
float cpr = 1.0f, cpb = 1.0f, cpw = 1.0f, copWhitemul = 3.0f;
// Centre of the headlight pool in the car's own space, followed by how far each corner lies from
// it. With these values the quad runs from x = 3 to 23 and from y = -4.9 to 4.9.
float hOffX = 13.0f, hOffY = 0.0f;
float hRad0x = 10.0f, hRad1x = 10.0f, hRad2x = 10.0f, hRad3x = 10.0f;
float hRad0y = 4.9f, hRad1y = 4.9f, hRad2y = 4.9f, hRad3y = 4.9f;
CarEffectParameter CarEffectParameters[29] = {};
// Index i means the same light in this and the other kNumCarDynamicLights arrays, so a new light
// needs an entry in each of them. The text is also hashed into the light's NameHash.
const char *const CarLightName[kNumCarDynamicLights] = {"HEADLIGHT", "TAILLIGHT"};
float CarLightOffsets[kNumCarDynamicLights] = {2.2f, 2.2f};

// Entry 0 is not read by InitCarDynamicLights, which gives light 0 the car's HeadlightColour
// instead.
const uint32_t CarLightColours[kNumCarDynamicLights] = {0x00000000u, 0x00000090u};
const float CarLightSize[kNumCarDynamicLights] = {90.0f, 10.0f};
const float CarLightFarStart[kNumCarDynamicLights] = {0.0f, 0.0f};
const uint16_t CarLightAngles[kNumCarDynamicLights] = {0x3000, 0x4000};
const float CarLightFalloff[kNumCarDynamicLights] = {10.0f, 10.0f};

namespace {
constexpr uint8_t kCarLightType[kNumCarDynamicLights] = {5, 3};
int copCounter = 0;
} // namespace

// A Count of 255 marks a place that InitEmitterPositions computes from the tires rather than from
// model markers, so it is refused here. The output is zeroed first, so a failed call leaves 0;
// true with a count of 0 is also possible.
bool GetNumCarEffectMarkerHashes(CarEffectPosition fx_pos, int &count_out) {
    count_out = 0;
    if (fx_pos < 0 || fx_pos >= NUM_CARFXPOS || kFXMarkerNameHashMappings[fx_pos].Count == 255)
        return false;
    count_out = kFXMarkerNameHashMappings[fx_pos].Count;
    return true;
}

// The array carries no length, and a row marked 255 is not filtered out here. Take the count from
// GetNumCarEffectMarkerHashes first and read no further than it allows.
const unsigned int *GetCarEffectMarkerHashes(CarEffectPosition fx_pos) {
    if (fx_pos < 0 || fx_pos >= NUM_CARFXPOS)
        return nullptr;
    return kFXMarkerNameHashMappings[fx_pos].Hashes;
}

// Adding a quarter turn makes the sine a cosine, so the result starts at 1 and swings between -1
// and 1. The index shifts the phase by copt seconds: at t = 0, index 0 gives 1, while index 1
// gives cos(1.5 * 12) = 0.66.
float coplightflicker(float t, int i) {
    copCounter = copModulo > 0 ? (copCounter + 1) % copModulo : 0;
    return std::sin((t + copt * static_cast<float>(i)) * copm + kPi / 2.0f);
}

// Red (0) and blue use a fast squared pulse that a slower wave lets through above 0.2. Their
// offsets lie half a turn apart, so at t = 0 red gives 1 and blue 0, and around each changeover
// both are dark. White (2) has no gate; it multiplies the pulse by the signed coplightflicker, so
// it can be negative and is the one colour that depends on i.
float coplightflicker2(float t, int colour, int i) {
    const float c = std::sin(24.0f * t + kPi / 2.0f);
    if (colour == 2)
        return c * c * coplightflicker(t, i);
    const float offset = colour == 0 ? copoffsetr : copoffsetb;
    return std::sin(8.0f * t + offset + kPi / 2.0f) > 0.2f ? c * c : 0.0f;
}

// Texture tables.

void CarRenderInfo::UpdateReplacementTextures() {
    // Works in two halves: the old hashes name the textures the models refer to, then SwitchSkin
    // and the lines after it supply the new hashes that take their place. A later change of skin
    // needs the second half alone.
    GetUsedCarTextureInfo(&mUsedTextureInfos, pRideInfo, 0);
    const UsedCarTextureInfo &u = mUsedTextureInfos;
    eReplacementTextures &g = GeneralReplacementTextureTable;
    g.SetOldNameHash(REPLACETEXGENERAL_BADGING, u.MappedBadging);
    g.SetOldNameHash(REPLACETEXGENERAL_WHEEL_FRONT, u.MappedWheelHash[0]);
    g.SetOldNameHash(REPLACETEXGENERAL_WHEEL_REAR, u.MappedWheelHash[1]);
    g.SetOldNameHash(REPLACETEXGENERAL_DRIVER, kTex_DRIVER);
    g.SetOldNameHash(REPLACETEXGENERAL_TIRE_FRONT, u.MappedTireHash[0]);
    g.SetOldNameHash(REPLACETEXGENERAL_TIRE_REAR, u.MappedTireHash[1]);
    g.SetOldNameHash(REPLACETEXGENERAL_SPOILER, u.MappedSpoilerHash);
    g.SetOldNameHash(REPLACETEXGENERAL_ROOF_SCOOP, u.MappedRoofScoopHash);
    BodyReplacementTextureTable.SetOldNameHash(REPLACETEXBODY_CARSKIN, u.MappedSkinHash);
    // The plain body table keeps 0 on both sides of its carbon entry, here and in SwitchSkin. The
    // carbon table has a real pair there, and that entry is the one difference between the two.
    BodyReplacementTextureTable.SetOldNameHash(REPLACETEXBODY_CARBONSKIN, 0);
    BodyReplacementTextureTableCarbon.SetOldNameHash(REPLACETEXBODY_CARSKIN, u.MappedSkinHash);
    BodyReplacementTextureTableCarbon.SetOldNameHash(REPLACETEXBODY_CARBONSKIN, 0x65FF171Eu);
    // Both window tables look for the same old names. They part in SwitchSkin, where the vinyl
    // table sends every entry to the skin.
    for (eReplacementTextures *w :
         {static_cast<eReplacementTextures *>(&WindowsReplacementTextureTable),
          static_cast<eReplacementTextures *>(&WindowsReplacementTextureTableVinyls)}) {
        w->SetOldNameHash(REPLACETEXWINDOWS_CARSKIN, u.MappedSkinHash);
        w->SetOldNameHash(REPLACETEXWINDOWS_WINDOW_FRONT, kTex_WINDOW_FRONT);
        w->SetOldNameHash(REPLACETEXWINDOWS_WINDOW_REAR_VINYL, kTex_WINDOW_REAR);
        w->SetOldNameHash(REPLACETEXWINDOWS_WINDOW_REAR_DEFROSTER, kTex_REAR_DEFROSTER);
        w->SetOldNameHash(REPLACETEXWINDOWS_WINDOW_LEFT_FRONT, kTex_WINDOW_LEFT_FRONT);
        w->SetOldNameHash(REPLACETEXWINDOWS_WINDOW_LEFT_REAR, kTex_WINDOW_LEFT_REAR);
        w->SetOldNameHash(REPLACETEXWINDOWS_WINDOW_RIGHT_FRONT, kTex_WINDOW_RIGHT_FRONT);
        w->SetOldNameHash(REPLACETEXWINDOWS_WINDOW_RIGHT_REAR, kTex_WINDOW_RIGHT_REAR);
    }
    eReplacementTextures &l = LightsReplacementTextureTable;
    l.SetOldNameHash(REPLACETEXLIGHTS_CARSKIN, u.MappedSkinHash);
    // Entry i is the table slot that receives MappedLightHash[i], so this order is tied to the
    // layout of that array. Moving a line would give one lamp the texture name of another.
    static constexpr int kLightOrder[10] = {
        REPLACETEXLIGHTS_HEADLIGHT_LEFT,         REPLACETEXLIGHTS_HEADLIGHT_RIGHT,
        REPLACETEXLIGHTS_BRAKELIGHT_LEFT,        REPLACETEXLIGHTS_BRAKELIGHT_RIGHT,
        REPLACETEXLIGHTS_BRAKELIGHT_CENTRE,      REPLACETEXLIGHTS_HEADLIGHT_GLASS_LEFT,
        REPLACETEXLIGHTS_HEADLIGHT_GLASS_RIGHT,  REPLACETEXLIGHTS_BRAKELIGHT_GLASS_LEFT,
        REPLACETEXLIGHTS_BRAKELIGHT_GLASS_RIGHT, REPLACETEXLIGHTS_BRAKELIGHT_GLASS_CENTRE};
    for (int i = 0; i < 10; ++i)
        l.SetOldNameHash(kLightOrder[i], u.MappedLightHash[i]);
    // Left and right brakes look for the same old hash. The left table swaps it for another
    // texture, and the right table maps it to itself, so the two sides can differ while sharing a
    // source name.
    BrakeLeftReplacementTextureTable.SetOldNameHash(0, 0x17F9F794u);
    BrakeLeftReplacementTextureTable.SetNewNameHash(0, 0x85E9C79Eu);
    BrakeRightReplacementTextureTable.SetOldNameHash(0, 0x17F9F794u);
    BrakeRightReplacementTextureTable.SetNewNameHash(0, 0x17F9F794u);
    // Passing the current ride leaves pRideInfo as it is and fills in the new hashes. It also
    // refills mUsedTextureInfos, from which the badge is read next.
    SwitchSkin(pRideInfo);
    uint32_t badge = mUsedTextureInfos.MappedBadging;
    // The regional badge is looked up by hashing the suffix together with the badge's own hash. It
    // is taken if such a texture is found; otherwise the ordinary badge stays.
    if (BuildRegion::IsEurope()) {
        const uint32_t eu = bStringHash("_EU", badge);
        if (GetTextureInfo(eu, 0, 0))
            badge = eu;
    }
    g.SetNewNameHash(REPLACETEXGENERAL_BADGING, badge);
    // This writes to the texture record itself and not to the car's table, so other users of the
    // same record see the change too. A badge that isn't found is skipped.
    if (TextureInfo *t = GetTextureInfo(badge, 0, 0))
        t->ApplyAlphaSorting = 0;
    g.SetNewNameHash(REPLACETEXGENERAL_DRIVER, 0xA244D489u);
}

// Changes new hashes alone and relies on UpdateReplacementTextures having set the old ones. The
// ride pointer is kept, not copied, so the ride must stay alive as long as this object uses it.
// Badge and driver are left as they were.
void CarRenderInfo::SwitchSkin(RideInfo *ride) {
    pRideInfo = ride;
    GetUsedCarTextureInfo(&mUsedTextureInfos, ride, 0);
    const UsedCarTextureInfo &u = mUsedTextureInfos;
    eReplacementTextures &g = GeneralReplacementTextureTable;
    g.SetNewNameHash(REPLACETEXGENERAL_WHEEL_FRONT, u.ReplaceWheelHash[0]);
    g.SetNewNameHash(REPLACETEXGENERAL_WHEEL_REAR, u.ReplaceWheelHash[1]);
    g.SetNewNameHash(REPLACETEXGENERAL_SPOILER, u.ReplaceSpoilerHash);
    g.SetNewNameHash(REPLACETEXGENERAL_ROOF_SCOOP, u.ReplaceRoofScoopHash);
    BodyReplacementTextureTable.SetNewNameHash(REPLACETEXBODY_CARSKIN, u.ReplaceSkinHash);
    BodyReplacementTextureTable.SetNewNameHash(REPLACETEXBODY_CARBONSKIN, 0);
    BodyReplacementTextureTableCarbon.SetNewNameHash(REPLACETEXBODY_CARSKIN, u.ReplaceSkinHash);
    BodyReplacementTextureTableCarbon.SetNewNameHash(REPLACETEXBODY_CARBONSKIN, 0x721AFF7Cu);
    // Just the skin entry is set for this table; the panes get their new hashes from
    // SetPlayerDamage, according to the damage.
    WindowsReplacementTextureTable.SetNewNameHash(REPLACETEXWINDOWS_CARSKIN, u.ReplaceSkinHash);
    // Glass under a vinyl shows the skin.
    for (int i = 0; i < REPLACETEXWINDOWS_NUM; ++i)
        WindowsReplacementTextureTableVinyls.SetNewNameHash(i, u.ReplaceSkinHash);
    LightsReplacementTextureTable.SetNewNameHash(REPLACETEXLIGHTS_CARSKIN, u.ReplaceSkinHash);
}

// Turns the broken, cracked and on bits into an index of 0 or 1 for each lamp and each glass, then
// uses it to pick from the two-entry replacement hashes. It reads mUsedTextureInfos, so that must
// have been filled first, and it sets hashes without calling Update.
void CarRenderInfo::UpdateLightStateTextures() {
    const UsedCarTextureInfo &u = mUsedTextureInfos;
    // Headlights ignore mOnLights: an unbroken one gets index 1 whether or not it is switched on.
    // A cracked but unbroken lamp gives lamp 1 and glass 0; a broken one gives 0 for both.
    auto head = [&](uint32_t bit, int &lamp, int &glass) {
        if (Has(mBrokenLights, bit)) {
            lamp = glass = 0;
        } else {
            lamp = 1;
            glass = Has(mCrackedLights, bit) ? 0 : 1;
        }
    };
    int hl, hgl, hr, hgr;
    head(LIGHT_LHEAD, hl, hgl);
    head(LIGHT_RHEAD, hr, hgr);
    // Forcing changes the lamps and leaves the glass indices alone, so cracked glass still shows.
    // If both switches are set, the first test wins and the lamps are on.
    if (ForceHeadlightsOn)
        hl = hr = 1;
    else if (ForceHeadlightsOff)
        hl = hr = 0;
    eReplacementTextures &l = LightsReplacementTextureTable;
    l.SetNewNameHash(REPLACETEXLIGHTS_HEADLIGHT_LEFT, u.ReplaceHeadlightHash[hl]);
    l.SetNewNameHash(REPLACETEXLIGHTS_HEADLIGHT_RIGHT, u.ReplaceHeadlightHash[hr]);
    l.SetNewNameHash(REPLACETEXLIGHTS_HEADLIGHT_GLASS_LEFT, u.ReplaceHeadlightGlassHash[hgl]);
    l.SetNewNameHash(REPLACETEXLIGHTS_HEADLIGHT_GLASS_RIGHT, u.ReplaceHeadlightGlassHash[hgr]);
    // Unlike the headlights, a brake lamp must be switched on as well as unbroken to get index 1,
    // and its glass falls back to 0 along with it. On and cracked gives lamp 1, glass 0.
    auto brake = [&](uint32_t bit, int &lamp, int &glass) {
        if (!Has(mBrokenLights, bit) && Has(mOnLights, bit)) {
            lamp = 1;
            glass = Has(mCrackedLights, bit) ? 0 : 1;
        } else {
            lamp = glass = 0;
        }
    };
    int bl, bgl, br, bgr;
    brake(LIGHT_LBRAKE, bl, bgl);
    brake(LIGHT_RBRAKE, br, bgr);
    // The centre lamp has no cracked state of its own, so one index is enough for its lamp and
    // glass.
    int bc = !Has(mBrokenLights, LIGHT_CBRAKE) && Has(mOnLights, LIGHT_CBRAKE) ? 1 : 0;
    if (ForceBrakelightsOn)
        bl = br = bc = 1;
    else if (ForceBrakelightsOff)
        bl = br = bc = 0;
    l.SetNewNameHash(REPLACETEXLIGHTS_BRAKELIGHT_LEFT, u.ReplaceBrakelightHash[bl]);
    l.SetNewNameHash(REPLACETEXLIGHTS_BRAKELIGHT_RIGHT, u.ReplaceBrakelightHash[br]);
    l.SetNewNameHash(REPLACETEXLIGHTS_BRAKELIGHT_CENTRE, u.ReplaceBrakelightHash[bc]);
    l.SetNewNameHash(REPLACETEXLIGHTS_BRAKELIGHT_GLASS_LEFT, u.ReplaceBrakelightGlassHash[bgl]);
    l.SetNewNameHash(REPLACETEXLIGHTS_BRAKELIGHT_GLASS_RIGHT, u.ReplaceBrakelightGlassHash[bgr]);
    // The centre glass shows the centre lamp's texture.
    l.SetNewNameHash(REPLACETEXLIGHTS_BRAKELIGHT_GLASS_CENTRE, u.ReplaceBrakelightHash[bc]);
}

// The methods that set hashes in this section do not call Update themselves, so this has to run
// after them. A table added to the car has to be added to this list as well.
void CarRenderInfo::UpdateAllReplacementTables() {
    for (eReplacementTextures *t :
         {static_cast<eReplacementTextures *>(&GeneralReplacementTextureTable),
          static_cast<eReplacementTextures *>(&BodyReplacementTextureTable),
          static_cast<eReplacementTextures *>(&BodyReplacementTextureTableCarbon),
          static_cast<eReplacementTextures *>(&WindowsReplacementTextureTable),
          static_cast<eReplacementTextures *>(&LightsReplacementTextureTable),
          static_cast<eReplacementTextures *>(&WindowsReplacementTextureTableVinyls),
          static_cast<eReplacementTextures *>(&BrakeLeftReplacementTextureTable),
          static_cast<eReplacementTextures *>(&BrakeRightReplacementTextureTable)})
        t->Update();
}

void CarRenderInfo::SetDamageInfo(const DamageZone::Info &info) {
    // This copy is separate from the mDamageInfoCache that SetPlayerDamage compares against. That
    // method is therefore called each time and returns early by itself when nothing has changed.
    if (info.Value != mDamageZoneInfo.Value)
        mDamageZoneInfo = info;
    // The part-damage behaviour lands with the car's damage half; until
    // then the player's damage drawing serves every car.
    SetPlayerDamage(info);
}

void CarRenderInfo::SetFrontCarGlassDamageState(unsigned int impact, CarReplacementTexIDWindows replacementId,
                                                unsigned int undamageHash, unsigned int damage0Hash,
                                                unsigned int damage1Hash) {
    // Three states: 0 is intact, 1 takes the first damage texture, and 2 to 7 take the second. The
    // vinyl window table is not touched, so its panes go on showing the skin.
    WindowsReplacementTextureTable.SetNewNameHash(replacementId, impact == 0   ? undamageHash
                                                                 : impact == 1 ? damage0Hash
                                                                               : damage1Hash);
}

void CarRenderInfo::SetSideAndRearCarGlassDamageState(unsigned int impact,
                                                      CarReplacementTexIDWindows replacementId,
                                                      unsigned int undamageHash, unsigned int damageHash) {
    // Two states are enough here: any level above 0 shows the one damage texture.
    WindowsReplacementTextureTable.SetNewNameHash(replacementId, impact == 0 ? undamageHash : damageHash);
}

void CarRenderInfo::SetPlayerDamage(const DamageZone::Info &info) {
    // An unchanged packed value skips the overlays and the glass alike. Code that resets the pane
    // hashes by other means can't count on this call to restore them while the cache still
    // matches.
    if (info.Value == mDamageInfoCache.Value)
        return;
    mDamageInfoCache = info;
    // Each overlay slot follows one zone and is switched on from level 1 upward. The plain left
    // and right zones have no overlay here; they drive the side glass below.
    static constexpr struct {
        CAR_SLOT_ID Slot;
        DamageZone::ID Zone;
    } kOverlays[6] = {{CARSLOTID_DAMAGE0_FRONT, DamageZone::DZ_FRONT},
                      {CARSLOTID_DAMAGE0_REAR, DamageZone::DZ_REAR},
                      {CARSLOTID_DAMAGE0_FRONTLEFT, DamageZone::DZ_LFRONT},
                      {CARSLOTID_DAMAGE0_FRONTRIGHT, DamageZone::DZ_RFRONT},
                      {CARSLOTID_DAMAGE0_REARLEFT, DamageZone::DZ_LREAR},
                      {CARSLOTID_DAMAGE0_REARRIGHT, DamageZone::DZ_RREAR}};
    for (const auto &o : kOverlays)
        SetCarDamageState(ZoneLevel(info, o.Zone) > 0, o.Slot, o.Slot);
    // Glass goes by the four broad zones and not by the corners. A corner hit alone, say DZ_LFRONT
    // at 3 with DZ_LEFT at 0, turns on its overlay but leaves the left panes intact.
    const unsigned int front = ZoneLevel(info, DamageZone::DZ_FRONT),
                       rear = ZoneLevel(info, DamageZone::DZ_REAR),
                       left = ZoneLevel(info, DamageZone::DZ_LEFT),
                       right = ZoneLevel(info, DamageZone::DZ_RIGHT);
    // Both damage hashes are the same, so level 1 and level 7 look alike on the front pane for
    // now.
    SetFrontCarGlassDamageState(front, REPLACETEXWINDOWS_WINDOW_FRONT, kTex_WINDOW_FRONT, kTex_WINDOW_DAMAGE0,
                                kTex_WINDOW_DAMAGE0);
    // Intact rear and side panes take the front window's texture as their replacement; the
    // defroster entry is the exception and keeps its own.
    SetSideAndRearCarGlassDamageState(rear, REPLACETEXWINDOWS_WINDOW_REAR_VINYL, kTex_WINDOW_FRONT,
                                      kTex_WINDOW_DAMAGE0);
    SetSideAndRearCarGlassDamageState(rear, REPLACETEXWINDOWS_WINDOW_REAR_DEFROSTER, kTex_REAR_DEFROSTER,
                                      kTex_WINDOW_DAMAGE0);
    SetSideAndRearCarGlassDamageState(left, REPLACETEXWINDOWS_WINDOW_LEFT_FRONT, kTex_WINDOW_FRONT,
                                      kTex_WINDOW_DAMAGE0);
    SetSideAndRearCarGlassDamageState(left, REPLACETEXWINDOWS_WINDOW_LEFT_REAR, kTex_WINDOW_FRONT,
                                      kTex_WINDOW_DAMAGE0);
    SetSideAndRearCarGlassDamageState(right, REPLACETEXWINDOWS_WINDOW_RIGHT_FRONT, kTex_WINDOW_FRONT,
                                      kTex_WINDOW_DAMAGE0);
    SetSideAndRearCarGlassDamageState(right, REPLACETEXWINDOWS_WINDOW_RIGHT_REAR, kTex_WINDOW_FRONT,
                                      kTex_WINDOW_DAMAGE0);
}

// A list of the outer panels that take pixel damage. A slot not named here, including a number
// outside the enum, gives false.
bool CarRenderInfo::IsPixelDamageApplied(int slot) {
    switch (slot) {
    case CARSLOTID_BODY:
    case CARSLOTID_BUMPER_FRONT:
    case CARSLOTID_BUMPER_REAR:
    case CARSLOTID_DOOR_LEFT:
    case CARSLOTID_DOOR_REAR_LEFT:
    case CARSLOTID_DOOR_REAR_RIGHT:
    case CARSLOTID_DOOR_RIGHT:
    case CARSLOTID_FENDER_FRONT_LEFT:
    case CARSLOTID_FENDER_FRONT_RIGHT:
    case CARSLOTID_HOOD:
    case CARSLOTID_ROOF:
    case CARSLOTID_ROOFSCOOP:
    case CARSLOTID_SKIRT_LEFT:
    case CARSLOTID_SKIRT_RIGHT:
    case CARSLOTID_SPOILER:
    case CARSLOTID_TRUNK:
        return true;
    default:
        return false;
    }
}

// Picks one table for the whole model. The general table is the default, a matching paint entry
// moves it to the body table, and the slot tests further down override both. Without a ride the
// paint step is skipped, but the slot tests still apply.
void CarRenderInfo::AttachTables(int slot, eModel *model) {
    if (!model)
        return;
    // The ride's wheels, driver, badge, spoiler and scoop come through the
    // general table; the skin, lamps and glass through their own.
    eReplacementTextures *table = &GeneralReplacementTextureTable;
    if (pRideInfo) {
        // These exist to satisfy the lookup's output parameters. Just its true or false result
        // matters here, and one matching entry is enough to choose the body table.
        eLightMaterial *material = nullptr;
        uint32_t hashes[16] = {};
        uint32_t count = 0;
        uint32_t scratch = 0;
        const uint32_t entries = RideInfo::GetNumPaintEntriesForPartSlot(static_cast<CAR_SLOT_ID>(slot));
        for (uint32_t e = 0; e < entries; ++e)
            if (pRideInfo->FindCustomLightMatAndStringHashForPartSlot(static_cast<CAR_SLOT_ID>(slot),
                                                                      &material, hashes, count, &scratch, e))
                table = &BodyReplacementTextureTable;
    }
    // This comes after the paint search on purpose of order: a lamp or window slot that also has a
    // paint entry must still end up with its own table.
    if ((slot >= 14 && slot <= 17) || (slot >= 75 && slot <= 78) || slot == CARSLOTID_TRUNK)
        table = &LightsReplacementTextureTable;
    else if (slot >= CARSLOTID_WINDOW_FRONT && slot <= CARSLOTID_WINDOW_REAR_RIGHT)
        table = &WindowsReplacementTextureTable;
    model->AttachReplacementTextureTable(table);
}

// Flares, dynamic lights and effect places.

void CarRenderInfo::CreateCarLightFlares() {
    if (!pCarTypeInfo)
        return;
    // Construction builds the list twice: the second set would double
    // every glow, so the list starts empty each time.
    LightFlareList.clear();
    // One reversing marker is kept per side over the whole car. Slots are walked from the highest
    // down, so if slots 40 and 12 both carry the same side's marker, the one in slot 40 is kept.
    bool reverseTaken[2] = {false, false};
    for (int slot = CARSLOTID_MODEL_NUM - 1; slot >= 0; --slot) {
        eModel *model = mCarPartModels[slot][0][mMinLodLevel].GetModel();
        if (!model || !model->GetSolid())
            continue;
        // Passing null asks for the first marker, passing the current one asks for the next, and
        // null ends the walk.
        for (ePositionMarker *m = model->GetPostionMarker(static_cast<ePositionMarker *>(nullptr)); m;
             m = model->GetPostionMarker(m)) {
            // The search runs to the end of the table, so if a hash appeared twice the later row
            // would win. Markers without a row, such as effect places, are not lamps and are
            // passed over.
            const CarFlareMarker *row = nullptr;
            for (const CarFlareMarker &r : kCarFlareMarkers)
                if (r.NameHash == m->NameHash)
                    row = &r;
            if (!row)
                continue;
            if (row->Type == ELF_CAR_REVERSELIGHT) {
                // Row 11 of the marker table is one side and any other reversing row is the other.
                // GetFlareIntensity also refers to rows 10 and 11 by number, so those rows must
                // keep their places.
                bool &taken = reverseTaken[m->NameHash == kCarFlareMarkers[11].NameHash ? 1 : 0];
                if (taken)
                    continue;
                taken = true;
            }
            eLightFlare f = {};
            f.NameHash = m->NameHash;
            f.Type = static_cast<uint8_t>(row->Type);
            // The test uses two ranges of the enum, so it depends on the police types staying next
            // to each other. A new police type placed outside them would be given the one-way
            // flag.
            const bool police =
                (row->Type >= ELF_CAR_COPLIGHTRED && row->Type <= ELF_CAR_COPLIGHTWHITE) ||
                (row->Type >= ELF_CAR_COPLIGHTBRIGHTRED && row->Type <= ELF_CAR_COPLIGHTORANGE);
            f.Flags = police ? ELF_N_DIRECTIONAL : ELF_UNI_DIRECTIONAL;
            // The marker's fourth row is its place and its third row the direction of the glow.
            // Both stay in the car's space; RenderFlaresOnCar supplies the body matrix when
            // drawing.
            f.PositionX = m->Matrix.v3.x;
            f.PositionY = m->Matrix.v3.y;
            f.PositionZ = m->Matrix.v3.z;
            f.DirectionX = m->Matrix.v2.x;
            f.DirectionY = m->Matrix.v2.y;
            f.DirectionZ = m->Matrix.v2.z;
            f.ReflectPosZ = 0.0f;
            // A flare's position in this list becomes the index that shifts the flicker of white
            // police lamps, so the order of insertion affects how they blink.
            LightFlareList.push_back(f);
        }
    }
}

// Fills the light table and points the pack at its entries. The pack holds addresses inside this
// object, so it must not be used after the car is gone. Running it again starts from zero lights
// and doesn't append.
void CarRenderInfo::InitCarDynamicLights() {
    DynamicLightPack.Name = "Car Lights";
    DynamicLightPack.Enabled = 1;
    DynamicLightPack.NumLights = 0;
    const char *type = pCarTypeInfo ? pCarTypeInfo->CarTypeName : "";
    for (int i = 0; i < kNumCarDynamicLights; ++i) {
        eLight &l = DynamicLightsTable[i].Light;
        l = eLight{};
        l.NameHash = bStringHash(CarLightName[i]);
        l.Type = kCarLightType[i];
        l.AttenuationType = 2;
        l.Shape = 0;
        l.State = 1;
        l.ExcludeNameHash = 0;
        l.Colour = i == 0 ? HeadlightColour : CarLightColours[i];
        l.Size = CarLightSize[i];
        l.DirectionZ = 1.0f;
        l.Intensity = 1.0f;
        l.FarStart = CarLightFarStart[i];
        // For these lights FarEnd carries the angle from the table as a plain number: 0x3000
        // becomes 12288.0.
        l.FarEnd = static_cast<float>(CarLightAngles[i]);
        l.Falloff = CarLightFalloff[i];
        // The label is cut to 33 characters, and snprintf also keeps it within the buffer and
        // terminated. Without type information the prefix is empty, giving ":HEADLIGHT". The
        // temporary string lives until the call has finished.
        std::snprintf(l.Name, sizeof(l.Name), "%.33s", (std::string(type) + ":" + CarLightName[i]).c_str());
        DynamicLightPack.Lights[DynamicLightPack.NumLights++] = &DynamicLightsTable[i];
    }
}

// Detaches the lights from the pack but leaves their data in DynamicLightsTable. The pointers must
// be cleared before the count is zeroed, since the count bounds the loop. A second call does
// nothing.
void CarRenderInfo::CloseCarDynamicLights() {
    for (int i = 0; i < DynamicLightPack.NumLights; ++i)
        DynamicLightPack.Lights[i] = nullptr;
    DynamicLightPack.NumLights = 0;
}

// Takes a node from the shared pool and appends it to the list, returning false if there is no
// pool or no room. The marker is stored as a bare pointer that the node doesn't own, and is null
// for places worked out from the tires.
bool CarRenderInfo::AddEmitterPosition(bSList<CarEmitterPosition> &list, float x, float y, float z,
                                       const ePositionMarker *marker) {
    void *slot = CarEmitterPositionSlotPool ? bMalloc(CarEmitterPositionSlotPool) : nullptr;
    if (!slot) {
        // Before the world starts there is no pool and nothing to say.
        if (CarEmitterPositionSlotPool && mEmitterShortfall++ == 0)
            bPrintf("CarRenderInfo: CarEmitterPositionSlotPool is full; car type %d gets no more effect "
                    "places\n",
                    pRideInfo ? static_cast<int>(pRideInfo->Type) : 0);
        return false;
    }
    // Places from a pool the world has since deleted are dead: forgotten.
    if (mEmitterPoolGeneration != CarEmitterPositionPoolGeneration) {
        for (auto &l : EmitterPositionList)
            l.Clear();
        mEmitterPoolGeneration = CarEmitterPositionPoolGeneration;
    }
    // The pool hands out raw memory, so the node is constructed in place. ClearEmitterPositions
    // mirrors this with an explicit destructor call and bFree.
    CarEmitterPosition *e = ::new (slot) CarEmitterPosition();
    e->X = x;
    e->Y = y;
    e->Z = z;
    e->PositionMarker = marker;
    list.AddTail(e);
    return true;
}

void CarRenderInfo::ClearEmitterPositions() {
    // Nodes of a pool the world has since deleted are gone with it: they are
    // neither read nor given to a later pool.
    const bool ours =
        CarEmitterPositionSlotPool && mEmitterPoolGeneration == CarEmitterPositionPoolGeneration;
    // Nodes are destroyed and returned to the pool if the generation still matches; otherwise the
    // lists are just emptied. mEmitterPositionsInitialized is left alone, so by itself this does
    // not make InitEmitterPositions fill the lists again.
    for (auto &list : EmitterPositionList) {
        while (ours && !list.IsEmpty()) {
            CarEmitterPosition *e = list.RemoveHead();
            e->~CarEmitterPosition();
            bFree(CarEmitterPositionSlotPool, e);
        }
        list.Clear();
    }
}

// Returns how many places were added, not how many markers matched: one lost to a full pool isn't
// counted. A hash listed twice adds its marker twice. If the caller passes a list of its own,
// ClearEmitterPositions will not release those nodes.
int CarRenderInfo::GetEmitterPositions(bSList<CarEmitterPosition> &markers_out,
                                       const unsigned int *position_name_hashes, int num_pos_name_hashes) {
    if (!pCarTypeInfo || !position_name_hashes)
        return 0;
    int found = 0;
    for (int slot = 0; slot < CARSLOTID_MODEL_NUM; ++slot) {
        eModel *model = mCarPartModels[slot][0][mMinLodLevel].GetModel();
        if (!model || !model->GetSolid())
            continue;
        for (ePositionMarker *m = model->GetPostionMarker(static_cast<ePositionMarker *>(nullptr)); m;
             m = model->GetPostionMarker(m))
            for (int h = 0; h < num_pos_name_hashes; ++h)
                if (m->NameHash == position_name_hashes[h] &&
                    AddEmitterPosition(markers_out, m->Matrix.v3.x, m->Matrix.v3.y, m->Matrix.v3.z, m))
                    ++found;
    }
    return found;
}

// Fills one list per effect place, from model markers or from the tire positions. It works once:
// the flag is set even when no tire positions were given, and a later call that has them returns
// at once. Pass them on the first call.
void CarRenderInfo::InitEmitterPositions(bVector4 *tire_positions) {
    if (!pCarTypeInfo || mEmitterPositionsInitialized)
        return;
    for (int p = 0; p < NUM_CARFXPOS; ++p) {
        const CarFXMarkerMapping &row = kFXMarkerNameHashMappings[p];
        // An ordinary row is searched by its marker hashes, and a count of 0 leaves its list
        // empty. Rows marked 255 go on to the computed places below.
        if (row.Count != 255) {
            if (row.Count > 0)
                GetEmitterPositions(EmitterPositionList[p], row.Hashes, row.Count);
            continue;
        }
        if (!tire_positions)
            continue;
        const bVector4 *t = tire_positions; // front left, front right, rear right, rear left
        bSList<CarEmitterPosition> &list = EmitterPositionList[p];
        // Halfway between two tires: y = 0.8 and y = -0.8 give a place on the centre line at y =
        // 0.
        auto mid = [&](const bVector4 &a, const bVector4 &b) {
            AddEmitterPosition(list, (a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f, nullptr);
        };
        switch (p) {
        case CARFXPOS_NONE:
            AddEmitterPosition(list, 0.0f, 0.0f, 0.0f, nullptr);
            break;
        case CARFXPOS_TIRE_FRONTS:
            mid(t[0], t[1]);
            break;
        case CARFXPOS_TIRE_REARS:
            mid(t[2], t[3]);
            break;
        case CARFXPOS_LEFT_TIRES:
            mid(t[0], t[3]);
            break;
        case CARFXPOS_RIGHT_TIRES:
            mid(t[1], t[2]);
            break;
        // Handles the single tires by subtraction, so their enum values must be consecutive and in
        // the array's order: CARFXPOS_TIRE_FL + 2 reads t[2], the rear right. Another row marked
        // 255 needs its own case, or it would index outside the four tires.
        default: {
            const bVector4 &a = t[p - CARFXPOS_TIRE_FL];
            AddEmitterPosition(list, a.x, a.y, a.z, nullptr);
            break;
        }
        }
    }
    mEmitterPositionsInitialized = 1;
}

// Drawing the glows.

CarLampIntensities CarRenderInfo::GetLampIntensities(int force_light_state, float t) const {
    // The order of the steps sets the priority: switched on, then broken, then forced on, and
    // forced off last. Values above 1 are allowed here because GetFlareIntensity caps them later.
    CarLampIntensities k;
    const uint32_t on = mOnLights, broken = mBrokenLights;
    // The caller's bits and the global switches are merged: 1 forces headlights on, 2 brake lights
    // on, 8 headlights off, 16 brake lights off.
    const int forced = force_light_state | (ForceHeadlightsOn ? 1 : 0) | (ForceBrakelightsOn ? 2 : 0) |
                       (ForceHeadlightsOff ? 8 : 0) | (ForceBrakelightsOff ? 16 : 0);
    // Outside a NIS the headlights glow even if their on bits are clear; during one they need the
    // bit.
    k.HeadL = k.HeadR = IsInNIS ? 0.0f : 1.0f;
    if (Has(on, LIGHT_LHEAD))
        k.HeadL = 1.0f;
    if (Has(on, LIGHT_RHEAD))
        k.HeadR = 1.0f;
    if (Has(broken, LIGHT_LHEAD))
        k.HeadL = 0.0f;
    if (Has(broken, LIGHT_RHEAD))
        k.HeadR = 0.0f;
    // Adding lets a broken headlight go from 0 to 1, and a lit one to 2, which is capped later
    // unless the white police lamps scale it first.
    if (forced & 1)
        k.HeadL += 1.0f, k.HeadR += 1.0f;
    if (forced & 8)
        k.HeadL = k.HeadR = 0.0f;
    k.RevL = Has(on, LIGHT_LREVERSE) && !Has(broken, LIGHT_LREVERSE) ? 1.0f : 0.0f;
    k.RevR = Has(on, LIGHT_RREVERSE) && !Has(broken, LIGHT_RREVERSE) ? 1.0f : 0.0f;
    // An unbroken side lamp keeps a faint 0.5 when not braking, while the centre lamp goes dark.
    // The 16.5 for braking ends up as 1 after the cap.
    auto brake = [&](uint32_t bit, float idle) {
        if (Has(broken, bit))
            return 0.0f;
        return Has(on, bit) ? 16.5f : idle;
    };
    k.BrakeL = brake(LIGHT_LBRAKE, 0.5f);
    k.BrakeR = brake(LIGHT_RBRAKE, 0.5f);
    k.BrakeC = brake(LIGHT_CBRAKE, 0.0f);
    // Assignment, not addition, so this lights broken brake lamps too.
    if (forced & 2)
        k.BrakeL = 1.5f, k.BrakeR = 1.5f, k.BrakeC = 1.0f;
    if (forced & 16)
        k.BrakeL = k.BrakeR = k.BrakeC = 0.0f;
    auto cop = [&](uint32_t bit, float v) { return Has(on, bit) && !Has(broken, bit) ? v : 0.0f; };
    k.Red = cop(LIGHT_COPRED, cpr);
    k.Blue = cop(LIGHT_COPBLUE, cpb);
    k.White = cop(LIGHT_COPWHITE, cpw);
    k.Alternation = coplightflicker(t, 0);
    return k;
}

// Chooses a value by marker hash; an unknown hash gives 0 and is not drawn. It also changes k: a
// plain red or blue lamp stores its flickered value back, so later lamps of that colour start from
// it. With k.Red = 1 and a flicker of 0.5, the first red gives 0.5 and the next 0.25. Use a fresh
// k for each drawing pass.
float CarRenderInfo::GetFlareIntensity(uint32_t h, int index, float t, CarLampIntensities &k) {
    static const uint32_t kBrakeLeft[3] = {bStringHash("BRAKELIGHT_LEFT"), 0xE94B2FC9u, 0x12B1291Bu};
    static const uint32_t kBrakeRight[3] = {bStringHash("BRAKELIGHT_RIGHT"), 0x90FE125Cu, 0xB0C05E0Eu};
    static const uint32_t kBrakeCentre = bStringHash("BRAKELIGHT_CENTRE");
    static const uint32_t kHeadLeft = bStringHash("HEADLIGHT_LEFT"),
                          kHeadRight = bStringHash("HEADLIGHT_RIGHT");
    static const uint32_t kRed = bStringHash("COPLIGHTRED"), kBrightRed = bStringHash("COPLIGHTBRIGHTRED");
    static const uint32_t kBlue = bStringHash("COPLIGHTBLUE"),
                          kBrightBlue = bStringHash("COPLIGHTBRIGHTBLUE");
    static const uint32_t kWhite = bStringHash("COPLIGHTWHITE"), kOrange = bStringHash("COPLIGHTORANGE");
    // While the white police lamps are lit, the headlights alternate: with f = 0.25 the left gets
    // 0.25 and the right 0.75. As f can reach -1, the left may go negative, which the caller
    // skips, and the right may pass 1, which is capped below.
    const bool whiteActive = k.White > 0.0f;
    const float f = k.Alternation;
    float intensity = 0.0f;
    if (h == kBrakeLeft[0] || h == kBrakeLeft[1] || h == kBrakeLeft[2])
        intensity = k.BrakeL;
    else if (h == kBrakeRight[0] || h == kBrakeRight[1] || h == kBrakeRight[2])
        intensity = k.BrakeR;
    else if (h == kBrakeCentre)
        intensity = k.BrakeC;
    else if (h == kCarFlareMarkers[10].NameHash)
        intensity = k.RevL;
    else if (h == kCarFlareMarkers[11].NameHash)
        intensity = k.RevR;
    else if (h == kHeadLeft)
        intensity = whiteActive ? k.HeadL * f : k.HeadL;
    else if (h == kHeadRight)
        intensity = whiteActive ? k.HeadR * (1.0f - f) : k.HeadR;
    else if (h == kRed)
        intensity = k.Red = k.Red * coplightflicker2(t, 0, index);
    else if (h == kBrightRed)
        intensity = k.Red * coplightflicker2(t, 0, index);
    else if (h == kBlue)
        intensity = k.Blue = k.Blue * coplightflicker2(t, 1, index);
    else if (h == kBrightBlue)
        intensity = k.Blue * coplightflicker2(t, 1, index);
    else if (h == kWhite)
        intensity = whiteActive ? std::sin(k.White * coplightflicker2(t, 2, index) * copWhitemul) : 0.0f;
    else if (h == kOrange)
        intensity = 1.0f;
    // Caps the top alone. Negative results pass through, and the caller treats them as dark.
    return intensity > 1.0f ? 1.0f : intensity;
}

// Draws the car's glows for one view, and in the reflexion pass possibly the headlight pool too.
// Cheap rejections come first, then lamp levels are worked out once and the flares are drawn in
// list order.
void CarRenderInfo::RenderFlaresOnCar(View *view, const bVector3 *position, const bMatrix4 *body_matrix,
                                      int force_light_state, int reflexion, int renderFlareFlags,
                                      int nonplayercar) {
    if (!view || !position || !body_matrix)
        return;
    FrameTraceNote("CarRenderInfo::RenderFlaresOnCar", view->GetID(), reflexion);
    const CarRenderUsage usage = pRideInfo ? pRideInfo->mMyCarRenderUsage : CarRenderUsage_Player;
    // From inside the player's own car no glows are drawn. A view without a camera mover is not
    // held back by this test.
    if (usage == CarRenderUsage_Player)
        if (CameraMover *mover = view->GetFirstCameraMover())
            if (!mover->IsOutsidePOV())
                return;
    const float t = Sim::GetTime() + CarTimebaseStart;
    // Works on a copy, so the caller's matrix keeps its own translation.
    bMatrix4 flareMatrix = *body_matrix;
    flareMatrix.v3 = bVector4(position->x, position->y, position->z, 1.0f);
    const bool cinematic = IsInNIS != 0;
    // In a NIS or with a second player's view active, the player's car is treated like any other,
    // which lets the reflexion branch below run for it.
    if (cinematic || (View::GetView(EVIEW_PLAYER2) && View::GetView(EVIEW_PLAYER2)->GetFirstCameraMover()))
        nonplayercar = 1;
    const Camera *camera = view->GetCamera();
    const bVector3 eye = camera ? camera->GetCurrentKey().Position : bVector3(0.0f, 0.0f, 0.0f);
    if (reflexion && nonplayercar) {
        const float dx = position->x - eye.x, dy = position->y - eye.y, dz = position->z - eye.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Applies to a car within 200 units and well below the camera. With the eye at z = 25 and
        // a car 60 away at z = 10, 10 < 25 - 10 holds and drawing stops. In a NIS the gap must
        // exceed 100, and then the pool alone is dropped while the glows go on.
        if (d < 200.0f && position->z < eye.z - (cinematic ? 100.0f : 10.0f)) {
            if (!cinematic)
                return;
        } else if (Has(mOnLights, LIGHT_LHEAD) && Has(mOnLights, LIGHT_RHEAD)) {
            RenderTextureHeadlights(view, &flareMatrix, 0);
        }
    }
    const CarUsageType type = pCarTypeInfo ? pCarTypeInfo->UsageType : CAR_USAGE_TYPE_RACING;
    // Counted before the size and visibility tests, so a cop car outside the picture still adds to
    // the total.
    if (type == CAR_USAGE_TYPE_COP && Has(mOnLights, LIGHT_COPRED))
        ++view->NumCopsCherry;
    if (view->GetPixelSize(position, mRadius) < view->PixelMinSize)
        return;
    // The call takes a pointer it could write through, so it gets a copy and flareMatrix stays as
    // built.
    bMatrix4 visible = flareMatrix;
    if (view->GetVisibleState(&AABBMin, &AABBMax, &visible) == EVISIBLESTATE_NOT)
        return;

    CarLampIntensities lamps = GetLampIntensities(force_light_state, t);
    IAttachmentSystem *attach = pRideInfo ? pRideInfo->mAttachmentSystem : nullptr;
    int n = 0;
    for (eLightFlare &flare : LightFlareList) {
        // Counted before the filters, so a flare keeps its index, and with it its flicker phase,
        // whichever flares a pass leaves out.
        const int index = n++;
        // The new type is stored in the list, so this happens once per flare. It comes before the
        // flag 2 test, which therefore sees the traffic type. Brightness is unaffected, as that
        // goes by the name hash.
        if (type == CAR_USAGE_TYPE_TRAFFIC && flare.Type == ELF_CAR_BRAKELIGHT)
            flare.Type = ELF_CAR_TRAFFIC_BRAKELIGHT;
        if ((renderFlareFlags & 2) && flare.Type != ELF_CAR_BRAKELIGHT)
            continue;
        if ((renderFlareFlags & 1) && !(flare.Type >= ELF_1ST_COPLIGHT && flare.Type <= ELF_LST_COPLIGHT))
            continue;
        const float intensity = GetFlareIntensity(flare.NameHash, index, t, lamps);
        // Written as a negated test so that a NaN is skipped along with zero and negative values.
        if (!(intensity > 0.0f))
            continue;
        if (reflexion) {
            // Mirrored in the wet road at the ground under the car.
            eRenderLightFlare(view, &flare, &flareMatrix, intensity, REF_FAST, FLARE_REFLECT, 0.0f,
                              mWorldHeightUnderCar, 0, 1.0f);
        } else if (bVector3 moved;
                   !(renderFlareFlags & 1) && GetAttachedFlarePosition(attach, flare, moved)) {
            // Moves a copy, so the stored flare keeps its original place for the next frame. The
            // direction is not changed.
            eLightFlare at = flare;
            at.PositionX = moved.x;
            at.PositionY = moved.y;
            at.PositionZ = moved.z;
            eRenderLightFlare(view, &at, &flareMatrix, intensity, REF_NONE, FLARE_NORM, 0.0f, 0.0f, 0, 1.0f);
        } else {
            eRenderLightFlare(view, &flare, &flareMatrix, intensity, REF_NONE,
                              (renderFlareFlags & 1) ? FLARE_ENV : FLARE_NORM, 0.0f, 0.0f, 0, 1.0f);
        }
    }
}

// Finds where a lamp sits when its part is held by the attachment system, and gives that place in
// the car's space. On false, position is not written and the caller uses the flare's own place.
bool CarRenderInfo::GetAttachedFlarePosition(IAttachmentSystem *attach, const eLightFlare &flare,
                                             bVector3 &position) const {
    bMatrix4 transform;
    if (!attach || !mCarMatrix || !attach->GetMarkerTransform(flare.NameHash, &transform))
        return false;
    // The system keeps its markers in the simulation's world axes.
    const bVector3 world =
        WorldConn::ToPresentation(UMath::Vector3(transform.v3.x, transform.v3.y, transform.v3.z));
    // The marker's place is in world space, but drawing applies the car's matrix again. Taking the
    // inverse first keeps that transform from being applied twice.
    bMatrix4 worldToCar;
    bInvertMatrix(&worldToCar, mCarMatrix);
    bMulMatrix(&position, &worldToCar, &world);
    return true;
}

// Draws a flat textured quad in front of the car to stand for the light on the road. The matrix
// places it, so the corners can stay in the car's space.
void CarRenderInfo::RenderTextureHeadlights(View *view, bMatrix4 *l_w, unsigned int) {
    if (!view || !l_w || !view->GetCamera())
        return;
    const bVector3 &eye = view->GetCamera()->GetCurrentKey().Position;
    const float dx = l_w->v3.x - eye.x, dy = l_w->v3.y - eye.y, dz = l_w->v3.z - eye.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Beyond 50 units the pool is drawn only if the car faces the camera: straight ahead of the
    // car dot is 1, straight behind it -1. Nearer than that the facing doesn't matter.
    if (d > 50.0f && d > 0.0f) {
        // Forward axis against the direction to the camera.
        const float dot = -(l_w->v0.x * dx + l_w->v0.y * dy + l_w->v0.z * dz) / d;
        if (dot < -0.01f)
            return;
    }
    if (d > 110.0f)
        return;
    // One pointer shared by all cars. It is looked up again on later calls until the texture is
    // found, then kept.
    static TextureInfo *texture = nullptr;
    if (!texture)
        texture = GetTextureInfo(kTex_TWOPLAYERHEADLIGHT1, 0, 0);
    if (!texture)
        return;
    const float corners[4][2] = {{hOffX - hRad0x, hOffY - hRad0y},
                                 {hOffX + hRad1x, hOffY - hRad1y},
                                 {hOffX + hRad2x, hOffY + hRad2y},
                                 {hOffX - hRad3x, hOffY + hRad3y}};
    ePoly poly;
    for (int i = 0; i < 4; ++i) {
        poly.Vertices[i] = bVector3(corners[i][0], corners[i][1], 0.0f);
    }
    const eLightFlareParams *p = QueryLightFlareParams(ESLF_HEADLIGHT_INNER);
    // Triples the flare's colour and holds it within a byte: 60 becomes 180, and 100 becomes 300
    // and so 255. Without the limits the conversion could go out of range.
    auto channel = [](float v) {
        const float c = v * 3.0f;
        return static_cast<uint8_t>(c < 0.0f ? 0.0f : (c > 255.0f ? 255.0f : c));
    };
    // Full strength up to 90 units, then a straight fade that reaches 0 at the 110 cutoff, so the
    // pool doesn't pop out of sight. At 100 units it is 255 - 10 * 12.75 = 127.5, stored as 127.
    const float a = d <= 90.0f ? 255.0f : 255.0f - (d - 90.0f) * 12.75f;
    for (auto &c : poly.Colours) {
        c[0] = p ? channel(p->MaxColour[0]) : 255;
        c[1] = p ? channel(p->MaxColour[1]) : 255;
        c[2] = p ? channel(p->MaxColour[2]) : 255;
        c[3] = static_cast<uint8_t>(a < 0.0f ? 0.0f : a);
    }
    FrameTraceNote("CarRenderInfo::RenderTextureHeadlights", view->GetID(),
                   static_cast<int>(poly.Colours[0][3]));
    view->Render(&poly, texture, l_w, 0, 0.0f);
}
