/*
 * Turns the collisions of a simulated object into effects. Effects::OnCollision sorts a contact by
 * its type and hands it to a hit and a scrape method, which pick an effect table and pass on to
 * DoHit or DoScrape. Those ask an EffectLookup for the effect of the touched surface and scale it
 * by how hard or fast the contact is. A hit fires once, while scrapes refresh one shared looping
 * effect, which OnTaskSimulate pauses soon after the contacts stop. Hits and scrapes keep separate
 * lookups, so they do not displace each other's last result.
 */
#include <cmath>

#include "Generated/AttribSys/AttribTypes.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Nokra/bPrintf.hpp"
#include "Physics/PhysicsObject.hpp"
#include "Physics/VehicleSystem.hpp"
#include "Physics/behaviors/EffectsSmackable.hpp"
#include "Physics/behaviors/EffectsVehicle.hpp"
#include "Sim/common/SimEffect.hpp"
#include "Sim/common/SimSurface.hpp"
#include "UMath/UVector3.hpp"

namespace {

// Surfaces a parent chain may hold before it must have come back on itself.
constexpr int kMostSurfaces = 64;

// Gives 0 both for an empty handle and for one that finds no simable, so 0 means that there is no
// other object.
unsigned int WorldIdOf(HSIMABLE other) {
    const ISimable *s = other != HSIMABLE{} ? FindSimable(other) : nullptr;
    return s ? s->GetWorldID() : 0;
}

} // namespace

// The table search.

const EffectLinkageRecord *EffectLookup::Find(Attrib::Key key, const Attrib::Attribute &table) {
    const uint32_t n = table.GetLength();
    for (uint32_t i = 0; i < n; ++i) {
        const EffectLinkageRecord &entry = table.Get<EffectLinkageRecord>(i);
        if (entry.mSurface.GetCollectionKey() == key)
            return &entry;
    }
    return nullptr;
}

void EffectLookup::Take(const EffectLinkageRecord &entry) {
    mEffect = entry.mEffect;
    mMinSpeed = entry.mMinSpeed;
    mMaxSpeed = entry.mMaxSpeed;
}

// Searches again just when the owner's collection, the table or the surface differs from the last
// call, so steady sliding on one surface does not walk the table each time.
const Attrib::Collection *EffectLookup::Select(const Attrib::Instance &owner, Attrib::Key table,
                                               const SimSurface &surface) {
    const Attrib::Key source = owner.GetCollection();
    const Attrib::Key key = surface.GetCollection();
    if (source != mSourceKey || table != mDataKey || key != mSurfaceKey) {
        // The keys are stored before the search, so a search that finds nothing is remembered too
        // and is not repeated at the next contact.
        mSourceKey = source;
        mDataKey = table;
        mSurfaceKey = key;
        // Without this the last surface's effect would be returned when the owner has no such
        // table or no entry fits.
        mEffect = Attrib::RefSpec();
        mMinSpeed = mMaxSpeed = 0.0f;
        const Attrib::Attribute entries = owner.Get(table);
        if (entries.IsValid()) {
            // The default goes in first as the fallback; a match on the chain below overwrites it,
            // and a chain without one leaves it standing.
            if (const EffectLinkageRecord *e = Find(kDefaultSurface, entries))
                Take(*e);
            // The most specific surface on the chain wins; a chain that comes
            // back on itself ends where it does.
            const Attrib::Collection *seen[kMostSurfaces];
            int count = 0;
            for (SimSurface s(surface.GetConstCollection());
                 s.GetConstCollection() != SimSurface::kNull.GetConstCollection(); s = s.GetParentSurface()) {
                const Attrib::Collection *c = s.GetConstCollection();
                bool again = false;
                for (int i = 0; i < count && !again; ++i)
                    again = seen[i] == c;
                // The count test also keeps seen in bounds: with 64 surfaces stored, a 65th would
                // be written past its end. Either way the default entry, if there was one, stays
                // in force.
                if (again || count == kMostSurfaces) {
                    bPrintf("Effects: surface 0x%08X comes back on its own parent chain\n",
                            static_cast<unsigned int>(key));
                    break;
                }
                seen[count++] = c;
                if (const EffectLinkageRecord *e = Find(s.GetCollection(), entries)) {
                    Take(*e);
                    break;
                }
            }
        }
    }
    return mEffect.GetCollection();
}

// The family.

Effects::Effects(const BehaviorParams &bp)
    : Behavior(bp, 0),
      mScrape(new Sim::Effect(GetIOwner() ? GetIOwner()->GetWorldID() : 0,
                              GetIOwner() ? GetIOwner()->GetAttributes().GetConstCollection() : nullptr)),
      mScrapeTimeOut(0.0f) {
    Sim::Collision::AddListener(this, GetIOwner(), "Effects");
}

Effects::~Effects() {
    // Unregistered before the delete, so that no collision can reach DoScrape with a freed
    // mScrape.
    Sim::Collision::RemoveListener(this);
    delete mScrape;
}

void Effects::Reset() {
    if (mScrape)
        mScrape->Stop();
}

void Effects::OnPause() {
    if (mScrape)
        mScrape->Stop();
}

void Effects::OnTaskSimulate(float dT) {
    if (!mScrape || mScrape->IsPaused())
        return;
    // A qualifying scrape sets 0.2 seconds again, so the loop outlives short gaps between
    // contacts. With ticks of 0.03 the seventh without a contact brings the time to -0.01 and
    // pauses it.
    mScrapeTimeOut -= dT;
    if (mScrapeTimeOut < 0.0f)
        mScrape->Pause(true);
}

void Effects::OnCollision(const Sim::Collision::Info &info) {
    if (mPaused)
        return;
    switch (info.Type()) {
    case Sim::Collision::WORLD: {
        const SimSurface surface(info.objBsurface);
        OnHitWorld(surface, info.impulseA, info.position, info.closingVel, info.normal);
        OnScrapeWorld(surface, info.position, info.slidingVel, info.normal);
        break;
    }
    case Sim::Collision::OBJECT: {
        // The owner may be either side of the pair. The contact is turned to its view: the other
        // side's surface, its own impulse, and a normal reversed when it is object B. The
        // velocities stay as they are, since DoHit and DoScrape use just their lengths.
        const bool mine = GetIOwner() && info.objB == GetIOwner()->GetInstanceHandle();
        const SimSurface surface(mine ? info.objAsurface : info.objBsurface);
        const float impulse = mine ? info.impulseB : info.impulseA;
        const UMath::Vector3 normal =
            mine ? UMath::Vector3(-info.normal.x, -info.normal.y, -info.normal.z) : info.normal;
        const HSIMABLE other = mine ? info.objA : info.objB;
        OnHitObject(surface, impulse, info.position, info.closingVel, normal, other);
        OnScrapeObject(surface, info.position, info.slidingVel, normal, other);
        break;
    }
    case Sim::Collision::GROUND: {
        const SimSurface surface(info.objBsurface);
        OnHitGround(surface, info.impulseA, info.position, info.closingVel, info.normal);
        OnScrapeGround(surface, info.position, info.slidingVel, info.normal);
        break;
    }
    default:
        break;
    }
}

void Effects::OnHitWorld(const SimSurface &surface, float impulse, const UMath::Vector3 &position,
                         const UMath::Vector3 &closingVel, const UMath::Vector3 &normal) {
    DoHit(surface, impulse, position, closingVel, normal, kOnHitWorld, HSIMABLE{});
}

void Effects::OnScrapeWorld(const SimSurface &surface, const UMath::Vector3 &position,
                            const UMath::Vector3 &slidingVel, const UMath::Vector3 &normal) {
    DoScrape(surface, position, slidingVel, normal, kOnScrapeWorld, HSIMABLE{});
}

void Effects::OnHitObject(const SimSurface &surface, float impulse, const UMath::Vector3 &position,
                          const UMath::Vector3 &closingVel, const UMath::Vector3 &normal, HSIMABLE other) {
    DoHit(surface, impulse, position, closingVel, normal, kOnHitObject, other);
}

void Effects::OnScrapeObject(const SimSurface &surface, const UMath::Vector3 &position,
                             const UMath::Vector3 &slidingVel, const UMath::Vector3 &normal, HSIMABLE other) {
    DoScrape(surface, position, slidingVel, normal, kOnScrapeObject, other);
}

void Effects::OnHitGround(const SimSurface &surface, float impulse, const UMath::Vector3 &position,
                          const UMath::Vector3 &closingVel, const UMath::Vector3 &normal) {
    DoHit(surface, impulse, position, closingVel, normal, kOnHitGround, HSIMABLE{});
}

void Effects::OnScrapeGround(const SimSurface &surface, const UMath::Vector3 &position,
                             const UMath::Vector3 &slidingVel, const UMath::Vector3 &normal) {
    DoScrape(surface, position, slidingVel, normal, kOnScrapeGround, HSIMABLE{});
}

// Fires one effect, with the strength carried as the length of the normal. The false result
// matters to EffectsSmackable, which then falls back to the ordinary effects.
bool Effects::DoHit(const SimSurface &surface, float impulse, const UMath::Vector3 &position,
                    const UMath::Vector3 &closingVel, const UMath::Vector3 &normal, Attrib::Key table,
                    HSIMABLE other) {
    const UVector3 closing(closingVel);
    if (!(closing.Dot(closing) > 1.0f) || !GetIOwner())
        return false;
    const Attrib::Instance &owner = GetIOwner()->GetAttributes();
    const Attrib::Collection *effect = mHitEffects.Select(owner, table, surface);
    if (!effect)
        return false;
    // The entry's range is applied to whatever the caller passes as impulse, which for an
    // underside or detached hit is a speed. With a range of 2 to 10, an impulse of 4 gives (4 - 2)
    // / 8 = 0.25.
    const float range = mHitEffects.mMaxSpeed - mHitEffects.mMinSpeed;
    float intensity = 0.0f;
    if (range > 0.000001f) {
        intensity = (impulse - mHitEffects.mMinSpeed) / range;
        intensity = intensity < 0.0f ? 0.0f : (intensity > 1.0f ? 1.0f : intensity);
    }
    if (!(intensity > 0.0f))
        return false;
    Sim::Effect::Fire(effect, position, UVector3(normal) * intensity, GetIOwner()->GetWorldID(),
                      owner.GetConstCollection(), surface.GetConstCollection(), WorldIdOf(other));
    return true;
}

bool Effects::DoScrape(const SimSurface &surface, const UMath::Vector3 &position,
                       const UMath::Vector3 &slidingVel, const UMath::Vector3 &normal, Attrib::Key table,
                       HSIMABLE other) {
    const float speed = UVector3(slidingVel).Magnitude();
    // Too slow a slide leaves a playing loop to its timeout, whereas a missing effect or a speed
    // under the entry's minimum pauses it at once below.
    if (!(speed > 1.0f) || !GetIOwner() || !mScrape)
        return false;
    const Attrib::Collection *effect = mScrapeEffects.Select(GetIOwner()->GetAttributes(), table, surface);
    const float lo = mScrapeEffects.mMinSpeed, hi = mScrapeEffects.mMaxSpeed;
    if (!effect || speed < lo || hi <= lo) {
        mScrape->Pause(true);
        return false;
    }
    // With a range of 5 to 25, a speed of 10 gives 0.25, 6 gives 0.05 and is raised to 0.1, and 30
    // gives 1.25 and is cut to 1.
    float intensity = (speed - lo) / (hi - lo);
    intensity = intensity > 1.0f ? 1.0f : intensity;
    // A scrape that qualifies plays at a tenth at least.
    intensity = intensity > 0.1f ? intensity : 0.1f;
    const unsigned int otherId = WorldIdOf(other);
    mScrape->Set(effect, position, UVector3(normal) * intensity, surface.GetConstCollection(), otherId != 0,
                 0);
    mScrape->Pause(false);
    mScrapeTimeOut = 0.2f;
    return true;
}

// Cars.

EffectsCar::EffectsCar(const BehaviorParams &bp)
    : EffectsVehicle(bp), mChassis(Behavior::GetOwner()->Find<IChassis>()) {}

void EffectsCar::OnBehaviorChange(const UCrc32 &mechanic) {
    // The chassis pointer is looked up again when the suspension is exchanged; otherwise Underside
    // could use a stale one.
    if (mechanic.GetValue() == BEHAVIOR_MECHANIC_SUSPENSION.mHash32)
        mChassis = Behavior::GetOwner()->Find<IChassis>();
}

// Counts a contact as the underside when three or more wheels stand on the ground and the car's up
// axis agrees with the normal beyond the threshold. The output is written just when the result is
// true.
bool EffectsCar::Underside(const UMath::Vector3 &position, const UMath::Vector3 &normal,
                           UMath::Vector3 &at) const {
    if (!mChassis || mChassis->GetNumWheelsOnGround() < 3 || !GetIOwner())
        return false;
    const IRigidBody *body = GetIOwner()->GetRigidBody();
    if (!body)
        return false;
    UMath::Vector3 forward, up;
    body->GetForwardVector(forward);
    body->GetUpVector(up);
    if (!(UVector3(up).Dot(normal) > VehicleSystem::ENABLE_ROLL_STOPS_THRESHOLD))
        return false;
    const UMath::Vector3 &d = body->GetDimension();
    // Moves the point down by d.y and back by three quarters of d.z. On a level car facing along z
    // with d.y 0.5 and d.z 2, (10, 1, 20) becomes (10, 0.5, 18.5).
    at = UVector3(position) - UVector3(up) * d.y - UVector3(forward) * (0.75f * d.z);
    return true;
}

void EffectsCar::OnHitGround(const SimSurface &surface, float impulse, const UMath::Vector3 &position,
                             const UMath::Vector3 &closingVel, const UMath::Vector3 &normal) {
    UMath::Vector3 at;
    if (!Underside(position, normal, at)) {
        Effects::OnHitGround(surface, impulse, position, closingVel, normal);
        return;
    }
    // The speed into the ground, not the collision's impulse.
    DoHit(surface, -UVector3(closingVel).Dot(normal), at, closingVel, normal, kOnBottomOut, HSIMABLE{});
}

void EffectsCar::OnScrapeGround(const SimSurface &surface, const UMath::Vector3 &position,
                                const UMath::Vector3 &slidingVel, const UMath::Vector3 &normal) {
    UMath::Vector3 at;
    if (!Underside(position, normal, at)) {
        Effects::OnScrapeGround(surface, position, slidingVel, normal);
        return;
    }
    DoScrape(surface, at, slidingVel, normal, kOnBottomScrape, HSIMABLE{});
}

// Props.

void EffectsSmackable::OnCollision(const Sim::Collision::Info &info) {
    const HSIMABLE self = GetIOwner() ? GetIOwner()->GetInstanceHandle() : HSIMABLE{};
    const Attrib::Collection *surface = nullptr;
    HSIMABLE other{};
    bool detached = false;
    // The prop may be either side; the surface and handle taken are those of the thing its
    // detached piece touched.
    if (info.objADetached && info.objA == self) {
        surface = info.objBsurface;
        other = info.objB;
        detached = true;
    } else if (info.objBDetached && info.objB == self) {
        surface = info.objAsurface;
        other = info.objA;
        detached = true;
    }
    // Closing speed stands in for the impulse, so the table's range is in units of speed here. A
    // fired effect replaces the ordinary ones; without one, the collision goes the normal way.
    if (detached && DoHit(SimSurface(surface), UVector3(info.closingVel).Magnitude(), info.position,
                          info.closingVel, info.normal, kOnDetached, other))
        return;
    Effects::OnCollision(info);
}
