/*
 * Turns a gameplay collection into a trigger volume in the collision world, with an optional icon
 * and up to two flares. The constructor reads the shape, kind and icon from attributes; Enable
 * adds the volume to the collision world or removes it, either directly or through the activation
 * count. Enter and exit stimuli update the list of objects inside and go out as messages. Flares
 * are created switched off, and the flags in mFlags decide when they may burn: finish lines and
 * time bonuses switch theirs off when the first object enters.
 */
#include "Gameplay/GTrigger.hpp"

#include <algorithm>
#include <cmath>

#include "Gameplay/GIcon.hpp"
#include "Gameplay/GManager.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "World/common/WCollisionMgr.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Nokra/bStringHash.hpp"
#include "Gameplay/GTriggerKeys.hpp"
#include "Generated/Messages/MTriggerEnter.hpp"
#include "Generated/Messages/MTriggerExit.hpp"
#include "Generated/Messages/MTriggerInside.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Render/AcidEffect.hpp"
#include "Render/EmitterSystem.hpp"
#include "World/common/WCollisionAssets.hpp"
#include "eventsys/EventHash.hpp"

using namespace TriggerKeys;

namespace {

// What the world trigger raises: the gameplay trigger's internal event.
static_assert(EventSys::Hash32("EGTriggerInternal").Value == kTriggerEventID);

// Created for the world and for gameplay.
constexpr unsigned int kEffectContext = 0x8040000u;

template <class T> const T *Attribute(const GRuntimeInstance &t, uint32_t key) {
    return static_cast<const T *>(t.GetAttributePointer(key, 0));
}

} // namespace

GTrigger::GTrigger(uint32_t collectionKey)
    : GRuntimeInstance(collectionKey, kType), mWorldTrigger(), mDirection(0.0f, 0.0f, 1.0f),
      mTriggerEnabled(false), mTriggerEventData{}, mParticleEffect{}, mIcon(nullptr), mEnabled(false),
      mActivationReferences(0) {
    UMath::Matrix4 m;
    // The angle is passed as a fraction of a turn with the sign reversed: a rotation of 90 becomes
    // -0.25. The same matrix gives the direction here and the world trigger's rows below.
    UMath::MultYRot(UMath::Matrix4::kIdentity, -Rotation() / 360.0f, m);
    UMath::Vector4 d;
    UMath::Mult(UMath::Vector4(0.0f, 0.0f, 1.0f, 0.0f), m, d);
    mDirection = UMath::Vector3(d.x, d.y, d.z);
    mSimObjInside.reserve(8);
    UMath::Vector3 p;
    GRaceParameters::ExtractPosition(*this, p);

    float width, height, length, radius;
    unsigned int shape = kTriggerShape_Box;
    // The first attribute found fixes the shape: a radius makes a cylinder (radius 5 gives 10 for
    // width, height and length), then dimensions make a box, and a width alone makes a thin box 50
    // high and 1 long. With none of them the width is 0.
    if (const float *r = Attribute<float>(*this, kRadius)) {
        shape = kTriggerShape_Cylinder;
        width = height = length = 2.0f * *r;
        radius = *r;
    } else if (const UMath::Vector3 *dim = Attribute<UMath::Vector3>(*this, kDimensions)) {
        width = dim->y;
        height = dim->z;
        length = dim->x;
        // Half the diagonal of the footprint, height left out: a width of 6 and a length of 8 give
        // 5.
        radius = std::sqrt((dim->y * 0.5f) * (dim->y * 0.5f) + (dim->x * 0.5f) * (dim->x * 0.5f));
    } else {
        const float *w = Attribute<float>(*this, kWidth);
        width = w ? *w : 0.0f;
        height = 50.0f;
        length = 1.0f;
        radius = std::sqrt((width * 0.5f) * (width * 0.5f) + 0.25f);
    }
    mWorldTrigger.fType = kTriggerType_Standard;
    mWorldTrigger.fShape = shape;
    mWorldTrigger.fFingerprint = 0;
    mWorldTrigger.fHeight = height;
    // Each size travels in the fourth component of a vector: width beside row 0, length beside row
    // 2, radius beside the position.
    mWorldTrigger.fMatRow0Width = UMath::Vector4(m.v0.x, m.v0.y, m.v0.z, width);
    mWorldTrigger.fMatRow2Length = UMath::Vector4(m.v2.x, m.v2.y, m.v2.z, length);
    mWorldTrigger.fPosRadius = UMath::Vector4(p.x, p.y, p.z, radius);
    uint32_t flags = kTriggerFlag_Enabled | kTriggerFlag_PlayerActivated | kTriggerFlag_AIActivated |
                     kTriggerFlag_UnManaged | kTriggerFlag_FireOnExit | kTriggerFlag_FireOnEntry;
    if (GetFlag(kOneShot))
        flags |= kTriggerFlag_OneShot;
    mWorldTrigger.fFlags = flags;
    // The world trigger keeps a pointer into this object's own array, so the array must stay in
    // place as long as the event is set; the destructor clears it first.
    mTriggerEventData[0] = kTriggerEventID;
    mTriggerEventData[1] = collectionKey;
    mWorldTrigger.fEvent.set(reinterpret_cast<EventSys::StaticData *>(mTriggerEventData));

    // The kind, by the first template that matches.
    const bool shownTrap = GetFlag(kSpeedTrapShown);
    // Order decides: the loop stops at the first template the collection derives from, so a
    // collection matching several rows gets the flags and icon of the earliest alone.
    const struct {
        uint32_t templateKey;
        uint16_t flags;
        const IconSpec *icon;
    } kinds[] = {
        {kTemplate_engagetrigger, kFlag_Engage, nullptr},
        {kCarLotGate, kFlag_CarLotGate, &kIcon_GateCarLot},
        {kCustomShopGate, kFlag_CustomShopGate, &kIcon_GateCustomShop},
        {kSafehouseGate, kFlag_SafehouseGate, &kIcon_GateSafehouse},
        {kTemplate_speedtrap, kFlag_SpeedTrap, shownTrap ? &kIcon_SpeedTrap : &kIcon_SpeedTrapInRace},
        {kTemplate_finishline, kFlag_FinishLine, nullptr},
        {kFinishLineAlso, kFlag_FinishLine, nullptr},
        {kTemplate_time_bonus_checkpoint, kFlag_TimeBonus | kFlag_OnGround, &kIcon_TimeBonusCheckPoint},
        {kFlagged1000, kFlag_Marked1000, nullptr}};
    for (const auto &k : kinds) {
        if (!IsDerivedFromTemplate(k.templateKey))
            continue;
        mFlags |= k.flags;
        GManager *manager = GManager::Get();
        if (k.icon && manager) {
            const UMath::Vector3 &w = Position();
            mIcon = manager->AllocIcon(static_cast<IconKeys::Type>(k.icon->mType), bVector3(w.x, w.y, w.z),
                                       0.0f, false);
            if (mIcon) {
                mIcon->mColour = k.icon->mColour;
                mIcon->mTexHash = bStringHash(k.icon->mTexture);
                if (k.icon->mType == IconKeys::kType_SpeedTrapInRace)
                    mIcon->HideUntilRespawn();
            }
        }
        // The volume is not in the collision world yet; this takes back the enabled bit set in
        // fFlags above, so a time bonus starts switched off.
        if (k.flags & kFlag_TimeBonus)
            Enable(false);
        break;
    }
    // A speed trap of this bin or a later one is shown.
    if (mIcon && mIcon->GetType() == IconKeys::kType_SpeedTrap) {
        const auto *bin = static_cast<const int32_t *>(GetAttributePointer(kBinIndex, 0));
        int current = 0;
        const bool known = gTheDALManager.GetInt(DAL_CAREER_BIN, current, 0, -1, -1);
        // With career bin 5 a trap of bin 5 or 6 is shown and one of bin 4 is not. If the career
        // bin cannot be read, a positive bin is enough.
        if (bin && *bin > 0 && (!known || *bin >= current)) {
            mIcon->Show();
            mIcon->ShowOnMap();
        }
    }
}

// The volume leaves the collision world before its memory goes, and the flares are unsubscribed so
// none reports back to a dead trigger. The icon is returned only if a manager still exists.
GTrigger::~GTrigger() {
    mWorldTrigger.fEvent.set(nullptr);
    Enable(false);
    ClearParticleEffects();
    if (mIcon)
        if (GManager *manager = GManager::Get())
            manager->FreeIcon(mIcon);
    mIcon = nullptr;
}

void GTrigger::ShowIcon() {
    if (mIcon) {
        mIcon->Show();
        mIcon->ShowOnMap();
    }
}

void GTrigger::HideIcon() {
    if (mIcon) {
        mIcon->Hide();
        mIcon->HideOnMap();
    }
}

bool GTrigger::IsInside(const ISimable *simable) const {
    return std::find(mSimObjInside.begin(), mSimObjInside.end(), simable) != mSimObjInside.end();
}

void GTrigger::MarkAsInside(ISimable *simable) {
    if (!IsInside(simable))
        mSimObjInside.push_back(simable);
}

void GTrigger::MarkAsOutside(const ISimable *simable) {
    auto it = std::find(mSimObjInside.begin(), mSimObjInside.end(), simable);
    if (it != mSimObjInside.end())
        mSimObjInside.erase(it);
}

void GTrigger::GetPosition(UMath::Vector3 &position) const {
    position =
        UMath::Vector3(mWorldTrigger.fPosRadius.x, mWorldTrigger.fPosRadius.y, mWorldTrigger.fPosRadius.z);
}

void GTrigger::NotifySimableTrigger(ISimable *simable, int stimulus) {
    if (!simable)
        return;
    const EventSys::Hash32 port("Gameplay");
    const GCollectionKey self(this);
    if (stimulus == kStimulus_Exit) {
        MarkAsOutside(simable);
        if (GetFlag(kFireOnExit))
            MTriggerExit(self, simable->GetInstanceHandle()).Post(port);
        // Flares come back only when the last object has left, which is why MarkAsOutside runs
        // first. The hold flag is cleared before the call because EnableParticleEffects lights
        // nothing while it is set.
        if ((mFlags & kFlag_FinishLine) && (mFlags & (kFlag_EffectsHeldOff | kFlag_TimeBonus)) &&
            !IsAnythingInside()) {
            mFlags &= ~kFlag_EffectsHeldOff;
            EnableParticleEffects(mEnabled);
        }
        if (mFlags & kFlag_OnGround) {
            HideIcon();
            ClearParticleEffects();
        }
    } else if (stimulus == kStimulus_Enter) {
        // Repeated enter stimuli for an object already inside post only the inside message; the
        // enter message goes out once per stay.
        if (!IsInside(simable)) {
            if ((mFlags & (kFlag_FinishLine | kFlag_TimeBonus)) && !(mFlags & kFlag_EffectsHeldOff) &&
                !IsAnythingInside()) {
                // Disabling clears kFlag_EffectsHeldOff, so the flag has to be set after this
                // call. The emptiness test above comes before the push of the same object, or it
                // would never hold.
                EnableParticleEffects(false);
                mFlags |= kFlag_EffectsHeldOff;
            }
            mSimObjInside.push_back(simable);
            MTriggerEnter(self, simable->GetInstanceHandle()).Post(port);
        }
        MTriggerInside(self, simable->GetInstanceHandle()).Post(port);
    }
}

// mTriggerEnabled says whether the collision world holds the volume, mEnabled what was last asked
// for. They differ when AddTrigger fails, and the next Enable(true) then tries again.
void GTrigger::Enable(bool enable) {
    if (mTriggerEnabled && !enable) {
        WCollisionAssets::Get().RemoveTrigger(&mWorldTrigger);
        mTriggerEnabled = false;
    } else if (!mTriggerEnabled && enable) {
        mTriggerEnabled = WCollisionAssets::Get().AddTrigger(&mWorldTrigger);
    }
    if (enable)
        mWorldTrigger.fFlags = mWorldTrigger.fFlags | kTriggerFlag_Enabled;
    else
        mWorldTrigger.fFlags = mWorldTrigger.fFlags & ~static_cast<uint32_t>(kTriggerFlag_Enabled);
    if (enable) {
        // On-ground flares need a ground height, so they wait for RefreshParticleEffects or a
        // loaded collision section.
        if (!(mFlags & kFlag_OnGround))
            CreateAllParticleEffects();
    } else {
        ClearParticleEffects();
    }
    mEnabled = enable;
}

void GTrigger::AddActivationReference() {
    ++mActivationReferences;
    if (!mEnabled)
        Enable(true);
}

void GTrigger::RemoveActivationReference() {
    // An unmatched removal still disables the trigger, but does not lower the count.
    if (mActivationReferences < 1) {
        Disable();
        return;
    }
    if (--mActivationReferences == 0)
        Disable();
}

// Flares.

namespace {

// A finish line flares only for the race being run, when one runs.
bool IsOtherRacesFinish(const GTrigger *t) {
    if (!(t->mFlags & GTrigger::kFlag_FinishLine))
        return false;
    const GRaceParameters *race = GRaceStatus::fObj ? GRaceStatus::fObj->GetRaceParameters() : nullptr;
    return race && race->GetFinishTrigger() != t;
}

bool GroundHeight(const UMath::Vector3 &at, float &height) {
    return WCollisionMgr(0).GetWorldHeightAtPointRigorous(at, height, nullptr);
}

} // namespace

void GTrigger::NotifyAcidEffectDelete(void *trigger, AcidEffect *effect) {
    auto *t = static_cast<GTrigger *>(trigger);
    // Emptying the slot keeps ClearParticleEffects from deleting an effect that is already gone.
    for (AcidEffect *&slot : t->mParticleEffect)
        if (slot == effect)
            slot = nullptr;
}

AcidEffect *GTrigger::CreateParticleEffect(const char *name, const UMath::Vector3 &q) {
    if (!gEmitterSystem || !name)
        return nullptr;
    const Attrib::Collection *group =
        Attrib::FindCollection(Attrib::StringToKey("emittergroup"), Attrib::StringToKey(name));
    AcidEffect *effect = gEmitterSystem->CreateAcidEffect(group, kEffectContext);
    if (!effect)
        return nullptr;
    bMatrix4 world;
    world.v0 = bVector4(1.0f, 0.0f, 0.0f, 0.0f);
    world.v1 = bVector4(0.0f, 1.0f, 0.0f, 0.0f);
    world.v2 = bVector4(0.0f, 0.0f, 1.0f, 0.0f);
    // Simulation axes to world axes: (x, y, z) becomes (z, -x, y), so (1, 2, 3) is stored as (3,
    // -1, 2).
    world.v3 = bVector4(q.z, -q.x, q.y, 1.0f);
    effect->SetLocalWorld(world);
    effect->mFlags |= AcidEffect::kOneShot;
    effect->SubscribeToDeletion(this, &GTrigger::NotifyAcidEffectDelete);
    effect->Disable();
    return effect;
}

namespace {

// The flare points: two across the way through when spaced, else the centre.
int FlarePoints(const GTrigger &t, UMath::Vector3 &a, UMath::Vector3 &b) {
    UMath::Vector3 p;
    t.GetPosition(p);
    const float *spacing = static_cast<const float *>(t.GetAttributePointer(kFlareSpacing, 0));
    const float f = spacing ? *spacing : 0.0f;
    // Written as a negation so that a NaN also falls back to the centre.
    if (!(f > 0.0f)) {
        a = b = p;
        return 1;
    }
    // Up x direction.
    const UMath::Vector3 side(t.mDirection.z * f, 0.0f, -t.mDirection.x * f);
    // The spacing is measured from the centre: facing (0, 0, 1) with a spacing of 4, the points
    // lie 4 to each side, 8 apart.
    a = UMath::Vector3(p.x - side.x, p.y, p.z - side.z);
    b = UMath::Vector3(p.x + side.x, p.y, p.z + side.z);
    return 2;
}

const char *EmitterName(const GTrigger &t) {
    const auto *name = static_cast<const bPtr32<const char> *>(t.GetAttributePointer(kParticleEffect, 0));
    const char *text = name ? name->get() : nullptr;
    return text && *text ? text : nullptr;
}

} // namespace

void GTrigger::CreateAllParticleEffects() {
    const char *name = EmitterName(*this);
    if (!name)
        return;
    UMath::Vector3 a, b;
    if (FlarePoints(*this, a, b) == 2) {
        mParticleEffect[0] = CreateParticleEffect(name, a);
        mParticleEffect[1] = CreateParticleEffect(name, b);
    } else {
        mParticleEffect[0] = CreateParticleEffect(name, a);
    }
}

// Use a and b only on true: on false they may hold points at the trigger's own height, or one
// point already moved to the ground.
bool GTrigger::GetParticlePositions(UMath::Vector3 &a, UMath::Vector3 &b) const {
    const int n = FlarePoints(*this, a, b);
    if (!(mFlags & kFlag_OnGround))
        return false;
    UMath::Vector3 *points[2] = {&a, &b};
    for (int i = 0; i < n; ++i) {
        float height = 0.0f;
        if (!GroundHeight(*points[i], height))
            return false;
        points[i]->y = height;
    }
    if (n == 1)
        b = a;
    return true;
}

void GTrigger::RefreshParticleEffects() {
    // Cleared before the race test, so a finish line of another race ends up with no flares.
    ClearParticleEffects();
    if (IsOtherRacesFinish(this))
        return;
    mFlags &= ~kFlag_EffectsHeldOff;
    if (mFlags & kFlag_OnGround) {
        const char *name = EmitterName(*this);
        UMath::Vector3 a, b;
        if (!name || !GetParticlePositions(a, b))
            return;
        UMath::Vector3 unused;
        const bool two = FlarePoints(*this, unused, unused) == 2;
        mParticleEffect[0] = CreateParticleEffect(name, a);
        if (two)
            mParticleEffect[1] = CreateParticleEffect(name, b);
    } else {
        CreateAllParticleEffects();
    }
    EnableParticleEffects(mEnabled);
}

// Runs when a collision section comes or goes, for on-ground triggers whose icon lies in it.
// Unloading drops icon and flares; loading creates the flares, and both must exist and find ground
// before they are lit and the icon is shown.
void GTrigger::NotifyCollisionPackLoaded(int section, bool loaded) {
    for (GObjectIterator<GTrigger> it; it.IsValid(); it.Advance()) {
        GTrigger *t = it.GetInstance();
        if (!(t->mFlags & kFlag_OnGround) || !t->mIcon ||
            (t->mIcon->mSectionID != section && t->mIcon->mCombSectionID != section))
            continue;
        if (!loaded) {
            t->HideIcon();
            t->ClearParticleEffects();
            continue;
        }
        if (IsOtherRacesFinish(t))
            continue;
        t->CreateAllParticleEffects();
        AcidEffect *e0 = t->mParticleEffect[0], *e1 = t->mParticleEffect[1];
        if (!e0 || !e1)
            continue;
        // The effects stand in world axes (z up); the ground is looked up in the simulation's.
        float h0 = 0.0f, h1 = 0.0f;
        const bVector4 &p0 = e0->mLocalWorld.v3, &p1 = e1->mLocalWorld.v3;
        // The inverse of the mapping in CreateParticleEffect: world (3, -1, 2) goes back to (1, 2,
        // 3). Both heights are found before either flare is moved.
        if (!GroundHeight(UMath::Vector3(-p0.y, p0.z, p0.x), h0) ||
            !GroundHeight(UMath::Vector3(-p1.y, p1.z, p1.x), h1))
            continue;
        bMatrix4 m0 = e0->mLocalWorld, m1 = e1->mLocalWorld;
        m0.v3.z = h0;
        m1.v3.z = h1;
        e0->SetLocalWorld(m0);
        e1->SetLocalWorld(m1);
        e0->Enable();
        e1->Enable();
        t->ShowIcon();
    }
}

void GTrigger::RemoveAllRaceEffects() {
    for (GObjectIterator<GTrigger> it; it.IsValid(); it.Advance())
        if (it.GetInstance()->mFlags & (kFlag_FinishLine | kFlag_TimeBonus))
            it.GetInstance()->ClearParticleEffects();
}

void GTrigger::ClearParticleEffects() {
    for (AcidEffect *&effect : mParticleEffect) {
        if (effect) {
            // Unsubscribed first, so the deletion does not call back into the slots being walked
            // here.
            effect->UnSubscribe();
            delete effect;
        }
        effect = nullptr;
    }
}

void GTrigger::EnableParticleEffects(bool enable) {
    // Switching off ends a hold; switching on respects one and leaves the flares dark.
    if (!enable)
        mFlags &= ~kFlag_EffectsHeldOff;
    for (AcidEffect *effect : mParticleEffect) {
        if (!effect)
            continue;
        if (!enable)
            effect->Disable();
        else if (!(mFlags & kFlag_EffectsHeldOff))
            effect->Enable();
    }
}
