/*
 * Draws the HUD's minimap by projecting world positions onto a track picture and moving front-end
 * icons there. The constructor clones fixed pools of icons, reads the map's calibration and starts
 * streaming its texture, which TextureLoaded puts on the track image once it arrives. Update then
 * fills the car pool from the front, opponents before ghosts, places the checkpoints and hides the
 * icons left over. The texture hash, the visibility switches, the checkpoint list and the finish
 * timer are static, so they outlive a single Minimap.
 */
#include "Frontend/Hud/Minimap.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "FEng/FEGroup.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEObject.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Gameplay/GTrigger.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Lumivex/Texture.hpp"
#include "Nokra/KavoScript.hpp"
#include "Nokra/bPrintf.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"

Minimap *Minimap::mInstance = nullptr;
unsigned int Minimap::mMinimapTextureHash = 0;
unsigned int Minimap::mLoadedTrackEventHash = 0;
bool Minimap::mMinimapVisibleToggle = true;
bool Minimap::mShowOtherRacers = true;
bool Minimap::mShowCheckpoints = false;
bVector2 Minimap::mCheckpointsPos[Minimap::kNumCheckpoints] = {};
bVector2 Minimap::mCheckpointsDir[Minimap::kNumCheckpoints] = {};
uint8_t Minimap::mCheckpointsCount = 0;
Timer Minimap::mTimer;

namespace {

unsigned int H(const char *name) {
    return FEHashUpper(name);
}

// Lays a world vector flat as (z, -x) and drops the height: (100, 5, 50) becomes (50, -100).
// WorldSpaceToMapSpace and UpdateElementArt expect this order, so raw world coordinates passed to
// them would land in the wrong place.
bVector2 MapVector(const UMath::Vector3 &v) {
    return bVector2(v.z, -v.x);
}

// Packs alpha, red, green and blue from the high byte down, so 255, 255, 128, 0 gives 0xFFFF8000.
// A missing object yields the fallback.
unsigned int ColourOf(const char *pkg, unsigned int hash, unsigned int fallback) {
    FEObject *o = FE::Object::FindObject(pkg, hash);
    if (!o)
        return fallback;
    const FEColor c = FE::Object::GetObjectColor(o);
    return (static_cast<unsigned int>(c.a) << 24) | (static_cast<unsigned int>(c.r) << 16) |
           (static_cast<unsigned int>(c.g) << 8) | static_cast<unsigned int>(c.b);
}

// A whole argument read as a finite float.
bool ReadFloat(KavoScript &script, float &out) {
    if (!script.IsAnotherArgument())
        return false;
    const char *text = script.GetNextArgument();
    if (!text || !*text)
        return false;
    char *end = nullptr;
    const float v = std::strtof(text, &end);
    // strtof stops at the first character it cannot use, so 12abc leaves end on the a and is
    // refused. The finite test also refuses nan, inf and numbers too large for a float.
    if (!end || *end != '\0' || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

// Moves pos onto the race route when the navigator finds a road there, and otherwise leaves it
// alone.
void SnapToRoad(UMath::Vector3 &pos, const UMath::Vector3 &dir) {
    WRoadNav nav;
    nav.SetPathType(WRoadNav::kPathRaceRoute);
    nav.InitAtPoint(pos, dir, false, 0.0f);
    if (nav.IsValid())
        pos = nav.GetPosition();
}

// A car's position and heading as map vectors.
void GetVehicleVectors(ISimable *simable, bVector2 &pos, bVector2 &dir) {
    UMath::Vector3 forward(0.0f, 0.0f, 1.0f);
    if (ICollisionBody *body = simable->QueryInterface<ICollisionBody>())
        forward = body->GetForwardVector();
    pos = MapVector(simable->GetPosition());
    dir = MapVector(forward);
}

// Adds a hidden copy of templ to group, ready for Update to place. The type test has to come
// before the cast to FEGroup; when it fails, the icon is null.
FEObject *CloneInto(FEObject *templ, FEObject *group) {
    if (!templ || !group || group->Type != FE_Group)
        return nullptr;
    FEObject *copy = templ->Clone(false);
    static_cast<FEGroup *>(group)->AddObject(copy);
    FE::Object::SetInvisible(copy);
    return copy;
}

} // namespace

Minimap::Minimap(const char *package, int unused) : HudElement(package) {
    (void)unused;
    mInstance = this;
    mTrackBase = FE::Image::FindImage(package, 0x40C7BCE4u);
    RegisterObject(mTrackBase);
    mPlayerIcon = RegisterObject(FE::Object::FindObject(package, 0xB32FCC0Eu));
    mCarIcon = FE::Object::FindObject(package, 0xFD82C857u);
    if (mCarIcon && mCarIcon->Type == FE_Image)
        mCarIconTexture = static_cast<FEImage *>(mCarIcon)->Handle;
    mCheckpointIcon = FE::Object::FindObject(package, H("MINIMAP_ICON_CHECKPOINT"));
    mMasterIconGrp = FE::Object::FindObject(package, 0x600B0B81u);
    mRaceRouteFinishLine = RegisterObject(FE::Object::FindObject(package, 0xE926598Au));
    mTotalledColour = ColourOf(package, 0x00EC8F7Au, 0xFFFFFFFFu);
    mOtherPlayerColour = ColourOf(package, 0x69BB9F9Au, 0xFFFFFFFFu);
    mOtherClassColour = ColourOf(package, 0x66C12A18u, 0xFFFFFFFFu);
    const GRaceParameters *race = GRaceStatus::fObj ? GRaceStatus::fObj->GetRaceParameters() : nullptr;
    if (race) {
        UMath::Vector3 pos, dir;
        race->GetFinishPosition(pos);
        race->GetFinishDirection(dir);
        SnapToRoad(pos, dir);
        mRaceRouteFinishLinePos = MapVector(pos);
        mRaceRouteFinishLineDir = MapVector(dir);
    }
    if (mTrackBase) {
        float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
        FE::Object::GetCenter(mTrackBase, x, y);
        FE::Object::GetSize(mTrackBase, w, h);
        // Half the size comes off the centre to give the corner that map coordinates start from. A
        // centre of (100, 80) with a size of 60 by 40 gives (70, 60).
        mMinimapTrackPos = {x - w * 0.5f, y - h * 0.5f, 0.0f};
        mMinimapTrackSize = {w, h, 1.0f};
        mMinimapPos = bVector2(mMinimapTrackPos.x, mMinimapTrackPos.y);
    }
    for (int i = 0; i < kNumIcons; ++i)
        mIcons[i] = RegisterObject(CloneInto(mCarIcon, mMasterIconGrp));
    for (int i = 0; i < kNumCheckpoints; ++i)
        mCheckpointIcons[i] = RegisterObject(CloneInto(mCheckpointIcon, mMasterIconGrp));
    mCheckpointsCount = 0;
    mShowCheckpoints = false;
    mShowOtherRacers = true;
    int eventHash = 0;
    char name[kMapNameSize + 8] = "";
    const bool haveEvent = gTheDALManager.GetInt(INT_EVENT_HASH, eventHash, -1, -1, -1);
    const bool haveName = gTheDALManager.GetString(STR_TRACK_MINIMAP, name, sizeof(name), -1, -1, -1);
    if (haveEvent && haveName && LoadMapOffsets(name)) {
        unsigned int table[1] = {mMinimapTextureHash};
        // The static hash may still name the texture of an earlier Minimap, which is released
        // before another is requested.
        if (mMinimapTextureHash)
            eUnloadStreamingTexture(table, 1);
        // The new hash has to be stored before the load starts, since TextureLoaded reads it.
        mMinimapTextureHash = FE::String::HashString("%s", name);
        mLoadedTrackEventHash = static_cast<unsigned int>(eventHash);
        table[0] = mMinimapTextureHash;
        eLoadStreamingTexture(table, 1, TextureLoaded, nullptr, 0, -1);
        int variant = 0;
        gTheDALManager.GetInt(INT_EVENT_VARIANT, variant, -1, -1, -1);
        // Variant 8 drops the opponents' icons but not the ghosts', whose loop in Update does not
        // look at this switch. Variant 4 takes its checkpoints from world triggers, variant 2 from
        // the race's own list.
        if (variant == 8) {
            mShowOtherRacers = false;
        } else if (variant == 4) {
            mShowCheckpoints = true;
            InitSectorTriggers(true);
        } else if (variant == 2) {
            mShowCheckpoints = true;
            InitSectorTriggers(false);
        }
    } else {
        HideMinimap();
    }
}

Minimap::~Minimap() {
    // A newer Minimap may already have taken over mInstance, and its pointer must survive this
    // destructor.
    if (mInstance == this)
        mInstance = nullptr;
}

// Streaming can finish after the Minimap that asked for it has gone, so the live instance is
// looked up here. With none left, the texture is released and the hash cleared, which keeps the
// next constructor from unloading it again.
void Minimap::TextureLoaded(void *) {
    Minimap *map = mInstance;
    if (!map) {
        unsigned int table[1] = {mMinimapTextureHash};
        eUnloadStreamingTexture(table, 1);
        mMinimapTextureHash = 0;
        return;
    }
    FE::Image::SetTextureHash(map->mTrackBase, mMinimapTextureHash);
    FE::Object::SetScript(map->mTrackBase, H("SHOW"), true);
}

bool Minimap::LoadMapOffsets(const char *name) {
    if (!name)
        return false;
    KavoScript offsets(kOffsetsFile, false);
    KavoScript flip(kFlipFile, false);
    return LoadMapOffsets(name, offsets, &flip);
}

bool Minimap::LoadMapOffsets(const char *name, KavoScript &offsets, KavoScript *flip) {
    if (!name)
        return false;
    const size_t length = strnlen(name, kMapNameSize);
    // A name of 63 characters passes and one of 64 is refused. With the colon and the terminator
    // the longest accepted name takes 65 of command's 66 bytes, so it is not cut.
    if (length >= static_cast<size_t>(kMapNameSize)) {
        bPrintf("Minimap: a map name of %d characters or more is refused; no minimap\n", kMapNameSize);
        return false;
    }
    char command[kMapNameSize + 2];
    bSNPrintf(command, sizeof(command), "%s:", name);
    offsets.Rewind();
    if (!offsets.GetNextCommand(command)) {
        bPrintf("Minimap: %s lists no %s; no minimap\n", kOffsetsFile, name);
        return false;
    }
    float x = 0.0f, y = 0.0f, rotation = 0.0f, scale = 0.0f;
    if (!ReadFloat(offsets, x) || !ReadFloat(offsets, y) || !ReadFloat(offsets, rotation) ||
        !ReadFloat(offsets, scale)) {
        bPrintf("Minimap: %s: the line of %s wants four numbers (x, y, rotation, scale); no minimap\n",
                kOffsetsFile, name);
        return false;
    }
    // The scale divides the projection.
    if (!(scale > 0.0f)) {
        bPrintf("Minimap: %s: the scale of %s is not above 0; no minimap\n", kOffsetsFile, name);
        return false;
    }
    // Nothing is stored until all four numbers have been read and checked, so a refused name
    // leaves the earlier calibration in place.
    mMinimapWorldPos = bVector2(x, y);
    mMinimapWorldRotation = rotation;
    mMinimapWorldScale = scale;
    mMinimapFlip = false;
    // The flip script may be null. A map listed in it has its whole icon group turned by half a
    // circle; the projection itself does not change.
    if (flip) {
        flip->Rewind();
        if (flip->GetNextCommand(command)) {
            mMinimapFlip = true;
            FE::Object::SetRotationZ(mMasterIconGrp, 180.0f);
        }
    }
    return true;
}

// Rotates counter-clockwise, taking the cosine as a sine shifted by half pi. Both results are
// worked out before v is written, because each needs the old x and y. (1, 0) turned by 90 degrees
// becomes about (0, 1).
void Minimap::MapRotate2D(bVector2 &v, float degrees) {
    const float radians = degrees * 0.017453292f;
    const float s = std::sin(radians);
    const float c = std::sin(radians + 1.5707965f);
    const float x = v.x * c - v.y * s;
    const float y = v.y * c + v.x * s;
    v = bVector2(x, y);
}

// Takes a MapVector result and shifts it by the map's origin, rotates it, divides by the scale
// with y turned over, and adds the image corner. With origin (1000, 2000), no rotation and scale
// 10, world x 1500 and z 2300 arrive as (2300, -1500), become (500, 300) and end at (50, -30) from
// the corner.
void Minimap::WorldSpaceToMapSpace(bVector2 &v) const {
    bVector2 p(-v.y - mMinimapWorldPos.x, v.x - mMinimapWorldPos.y);
    MapRotate2D(p, mMinimapWorldRotation + mMinimapRotation);
    p.x = p.x / mMinimapWorldScale;
    p.y = -(p.y / mMinimapWorldScale);
    v = bVector2(p.x + mMinimapPos.x, p.y + mMinimapPos.y);
}

void Minimap::UpdateElementArt(const bVector2 &pos, const bVector2 &dir, FEObject *icon) {
    if (!icon)
        return;
    bVector2 p = pos;
    WorldSpaceToMapSpace(p);
    FE::Object::SetCenter(icon, p.x, p.y);
    FE::Object::SetVisible(icon);
    // The angle is cut into 65536 steps per turn, and the mask wraps negative ones: a direction of
    // (0, -1) is about -16384 steps, which becomes 49152, or 270 degrees. The map's rotation and a
    // fixed 90 degrees are then taken off.
    const int units = static_cast<int>(std::atan2(dir.y, dir.x) * (65536.0f / 6.2831855f)) & 0xFFFF;
    FE::Object::SetRotationZ(icon, static_cast<float>(units) * 0.005493164f -
                                       (mMinimapWorldRotation + mMinimapRotation + 90.0f));
}

void Minimap::AddCheckpoint(const bVector2 &pos, const bVector2 &dir) {
    if (mCheckpointsCount >= kNumCheckpoints)
        return;
    mCheckpointsPos[mCheckpointsCount] = pos;
    mCheckpointsDir[mCheckpointsCount] = dir;
    ++mCheckpointsCount;
}

void Minimap::InitSectorTriggers(bool worldTriggers) {
    if (worldTriggers) {
        for (GObjectIterator<GTrigger> it; it.IsValid(); it.Advance()) {
            GTrigger *trigger = it.GetInstance();
            const Attrib::Collection *own = trigger->GetConstCollection();
            const Attrib::Collection *parent = own ? own->GetParent() : nullptr;
            if (!parent || parent->GetKey() != kSectorTriggerParent || !trigger->IsEnabled())
                continue;
            UMath::Vector3 pos;
            trigger->GetPosition(pos);
            const UMath::Vector3 dir = trigger->mDirection;
            SnapToRoad(pos, dir);
            AddCheckpoint(MapVector(pos), MapVector(dir));
        }
        return;
    }
    const GRaceParameters *race = GRaceStatus::fObj ? GRaceStatus::fObj->GetRaceParameters() : nullptr;
    if (!race)
        return;
    for (unsigned int i = 0; i < race->GetNumCheckpoints(); ++i) {
        GTrigger *trigger = race->GetCheckpoint(i);
        if (!trigger || !trigger->IsEnabled())
            continue;
        // Unlike the world triggers above, these are not snapped to the road, and their direction
        // comes from the race.
        UMath::Vector3 pos, dir;
        trigger->GetPosition(pos);
        race->GetCheckpointDirection(i, dir);
        AddCheckpoint(MapVector(pos), MapVector(dir));
    }
}

FEObject *Minimap::TakeCarIcon() {
    // The counter moves on even when the slot is null because cloning failed, so Update treats
    // that null like a spent pool and stops placing cars.
    return mNumIconsPlacedThisUpdate < kNumIcons ? mIcons[mNumIconsPlacedThisUpdate++] : nullptr;
}

void Minimap::ShowMinimap() {
    if (!mMasterIconGrp)
        return;
    FE::Object::SetVisible(mMasterIconGrp);
    mMinimapVisibleToggle = true;
}

void Minimap::HideMinimap() {
    if (!mMasterIconGrp)
        return;
    FE::Object::SetInvisible(mMasterIconGrp);
    mMinimapVisibleToggle = false;
}

void Minimap::StartNewMode(IPlayer *player, int eventType) {
    (void)player, (void)eventType;
    mMinimapVisibleToggle ? ShowMinimap() : HideMinimap();
}

void Minimap::Update(IPlayer *player) {
    int mode = 1;
    gTheDALManager.GetInt(DAL_OPTIONS_RACING_MINI_MAP_MODE, mode, player ? player->GetSettingsIndex() : -1,
                          -1, -1);
    mode ? ShowMinimap() : HideMinimap();
    GRaceStatus *race = GRaceStatus::fObj;
    ISimable *simable = player ? player->GetSimable() : nullptr;
    // This return comes before an icon is taken, so both counters are still zero for the next
    // update.
    if (!mIsVisible || !race || !race->GetRaceParameters() || !simable || !mMinimapVisibleToggle)
        return;
    bVector2 pos(0.0f, 0.0f), dir(0.0f, 0.0f);
    GetVehicleVectors(simable, pos, dir);
    UpdateElementArt(pos, dir, mPlayerIcon);
    GRacerInfo *mine = race->GetRacerInfo(simable);
    bool iconsLeft = true;
    if (mShowOtherRacers) {
        for (int i = 0; i < race->GetNumRacers() && iconsLeft; ++i) {
            GRacerInfo *r = race->GetRacerInfo(i);
            GIOpponent *opponent = r ? r->GetOpponent() : nullptr;
            ISimable *other = r ? r->GetSimable() : nullptr;
            if (!r || r == mine || !opponent || !other ||
                r->IsFinishReason(GRacerInfo::kReason_CrossedFinish) || opponent->IsHidden() ||
                opponent->GetStatus() != GIOpponent::kStatus_Racing)
                continue;
            FEObject *icon = TakeCarIcon();
            if (!icon) {
                iconsLeft = false;
                break;
            }
            // The first match wins, so a totalled human gets the totalled colour. Groups are
            // compared only when the player has racer info.
            unsigned int colour = 0xFFFFFFFFu;
            if (r->IsFinishReason(GRacerInfo::kReason_Totalled))
                colour = mTotalledColour;
            else if (r->GetIsHuman())
                colour = mOtherPlayerColour;
            else if (mine && r->mStats.mLocal.mRacerGroup != mine->mStats.mLocal.mRacerGroup)
                colour = mOtherClassColour;
            FE::Object::SetColor(icon, colour);
            if (icon->Type == FE_Image)
                FE::Image::SetTextureHash(static_cast<FEImage *>(icon), mCarIconTexture);
            GetVehicleVectors(other, pos, dir);
            UpdateElementArt(pos, dir, icon);
        }
    }
    // Ghosts take what the opponents left in the shared pool: 15 opponents on the map leave 5
    // icons.
    for (IVehicle *ghost : IVehicle::GetList(VEHICLE_GHOST)) {
        if (!iconsLeft)
            break;
        ISimable *simable = ghost ? ghost->GetSimable() : nullptr;
        if (!simable || !ghost->IsActive())
            continue;
        FEObject *icon = TakeCarIcon();
        if (!icon)
            break;
        FE::Object::SetColor(icon, 0xFFFFFFFFu);
        if (icon->Type == FE_Image)
            FE::Image::SetTextureHash(static_cast<FEImage *>(icon), kGhostIconTexture);
        GetVehicleVectors(simable, pos, dir);
        UpdateElementArt(pos, dir, icon);
    }
    if (mShowCheckpoints) {
        for (int i = 0; i < mCheckpointsCount && mNumCheckpointIconsPlaced < kNumCheckpoints; ++i)
            UpdateElementArt(mCheckpointsPos[i], mCheckpointsDir[i],
                             mCheckpointIcons[mNumCheckpointIconsPlaced++]);
    }
    // An icon placed by an earlier update stays visible until it is hidden, so the unused tail is
    // cleared here.
    for (int i = mNumCheckpointIconsPlaced; i < kNumCheckpoints; ++i)
        FE::Object::SetInvisible(mCheckpointIcons[i]);
    // The finish stays put, so it is placed when the timer is unset and then only after more than
    // 40000 units of PackedTime.
    if (!mTimer.IsSet() || WorldTimer.PackedTime - mTimer.PackedTime > 40000) {
        UpdateElementArt(mRaceRouteFinishLinePos, mRaceRouteFinishLineDir, mRaceRouteFinishLine);
        mTimer = WorldTimer;
    }
    for (int i = mNumIconsPlacedThisUpdate; i < kNumIcons; ++i)
        FE::Object::SetInvisible(mIcons[i]);
    // The counters are reset last, because the loops that hide the tails start from them.
    mNumIconsPlacedThisUpdate = 0;
    mNumCheckpointIconsPlaced = 0;
}
