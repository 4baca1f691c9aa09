/*
 * Finds the triggers that moving bodies touch and fires their events on entry, on exit or both.
 * Update first sends the active bodies through Process, which gathers candidates from the grid,
 * tests their shapes and hands hits to SubmitForFire; it then tests the stored exit records again
 * and fires those whose body has left. A grid walk needs a NextPass before it, because the stamps
 * left on triggers are what keep one from being taken twice. Event handlers may remove triggers or
 * start another walk, so the loops check again what they hold after a fire.
 */
#include "World/common/WTriggerManager.hpp"

#include <vector>

#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bPtr32.hpp"
#include "Physics/dynamics/DynamicsCollision.hpp"
#include "UMath/UVector3.hpp"
#include "World/common/WCollisionAssets.hpp"
#include "World/common/WGrid.hpp"
#include "World/common/WTrigger.hpp"
#include "World/common/WWorld.hpp"

namespace {

HSIMABLE OwnerHandle(const IRigidBody &body) {
    const ISimable *owner = body.GetOwner();
    return owner ? owner->GetInstanceHandle() : HSIMABLE{};
}

// Shared by both body kinds: the test radii and the end of the step.
struct Step {
    // P is where the body ends the step at its present velocity, and reach adds the distance
    // travelled to both radii. With radius 1, speed 20, dT 0.05 and trigger radius 3, reach is 1 +
    // 1 + 3 = 5 and R2 is 25.
    Step(const IRigidBody &body, const WTrigger &trig, float dT)
        : r(body.GetRadius()), dP(UVector3(body.GetLinearVelocity()) * dT),
          P(UVector3(body.GetPosition()) + dP),
          centre(trig.fPosRadius.x, trig.fPosRadius.y, trig.fPosRadius.z) {
        const float reach = r + body.GetSpeed() * dT + trig.fPosRadius.w;
        R2 = reach * reach;
    }
    float Dist2() const {
        const UVector3 d = centre - P;
        return d.Dot(d);
    }
    float DistXZ2() const {
        const float dx = centre.x - P.x, dz = centre.z - P.z;
        return dx * dx + dz * dz;
    }
    // Touching the lower face counts, touching the upper one does not.
    bool Vertical(const WTrigger &trig) const {
        // With fHeight 4 and centre.y 10 the faces lie at 8 and 12. For r = 1, P.y = 7 passes (8
        // <= 8) while P.y = 13 fails (12 < 12).
        const float half = trig.fHeight * 0.5f;
        return centre.y - half <= P.y + r && P.y - r < centre.y + half;
    }

    float r;
    // Must stay declared before P: members are initialised in declaration order, and P is computed
    // from dP.
    UVector3 dP;
    UVector3 P;
    UVector3 centre;
    float R2;
};

// GetBoxFrame yields axes without a position, so the centre is passed on its own. The zero vector
// stands where the bodies pass their dP: the trigger does not move during the step.
Dynamics::Collision::Geometry TriggerBox(const WTrigger &trig) {
    UMath::Matrix4 frame;
    UMath::Vector3 half;
    trig.GetBoxFrame(frame, half);
    return Dynamics::Collision::Geometry(
        frame, UMath::Vector3(trig.fPosRadius.x, trig.fPosRadius.y, trig.fPosRadius.z), half,
        Sim::Collision::SHAPE_BOX, UMath::Vector3::kZero);
}

bool UseEntry(const WTrigger &trig) {
    return (trig.fFlags & kTriggerFlag_UseEntry) != 0;
}

} // namespace

// Orders by handle, then by the trigger's arena offset. Two records are equivalent only when both
// match, so one body can wait on several triggers and one trigger on several bodies.
bool FireOnExitOrder::operator()(const FireOnExitRec &a, const FireOnExitRec &b) const {
    const uint32_t ha = static_cast<uint32_t>(a.mhSimable), hb = static_cast<uint32_t>(b.mhSimable);
    if (ha != hb)
        return ha < hb;
    return bArenaOffset(a.mTrigger) < bArenaOffset(b.mTrigger);
}

FASTMEM_CLASS_OPERATORS(FireOnExitList)

FASTMEM_CLASS_OPERATORS(WTriggerManager)

WTriggerManager::WTriggerManager()
    : fSilencableEnabled(true), fProcessingStimulus(kStimulus_None), fgFireOnExitList(new FireOnExitList()),
      fIterCount(0) {
    fNodes.reserve(64);
    fFound.reserve(64);
}

WTriggerManager::~WTriggerManager() {
    delete fgFireOnExitList;
    fgFireOnExitList = nullptr;
}

void WTriggerManager::Init() {
    if (!fgTriggerManager)
        fgTriggerManager = new WTriggerManager();
    Restart();
}

// The pass counter is left alone, because the triggers still carry stamps from earlier passes.
void WTriggerManager::Restart() {
    if (!fgTriggerManager)
        return;
    fgTriggerManager->ClearAllFireOnExit();
    fgTriggerManager->fSilencableEnabled = true;
}

void WTriggerManager::ClearAllFireOnExit() {
    if (fgFireOnExitList)
        fgFireOnExitList->clear();
}

// The records hold plain pointers that Update dereferences, so a trigger must be taken out here
// before its memory goes.
void WTriggerManager::DeleteRefs(const WTrigger *trig) {
    if (!fgFireOnExitList)
        return;
    for (auto it = fgFireOnExitList->begin(); it != fgFireOnExitList->end();)
        it = it->mTrigger == trig ? fgFireOnExitList->erase(it) : std::next(it);
}

// Zero is the stamp of a trigger not yet visited, so the counter never rests on it. On wrapping,
// the old stamps are cleared and counting resumes at 1; otherwise a stale stamp could equal the
// new count and hide its trigger.
void WTriggerManager::NextPass() {
    if (++fIterCount != 0)
        return;
    WCollisionAssets::Get().ForEachTrigger([](WTrigger &t) { t.fIterStamp = 0; });
    fIterCount = 1;
}

// Collects first and visits afterwards. The caller must have called NextPass, or triggers stamped
// by the previous walk would be passed over.
template <typename Visit>
void WTriggerManager::ForNearbyTriggers(const UMath::Vector3 &pt, float radius, Visit visit) {
    const WGrid *grid = WGridMaker::Grid();
    if (!grid)
        return;
    const WCollisionAssets &assets = WCollisionAssets::Get();
    // A handler told at once may ask again, or remove triggers: a nested
    // call walks lists of its own, and the grid walk is over before anything fires.
    UTL::FastVector<unsigned int> ownNodes;
    WTriggerList ownFound;
    const bool nested = fDepth++ > 0;
    UTL::FastVector<unsigned int> &nodes = nested ? ownNodes : fNodes;
    WTriggerList &found = nested ? ownFound : fFound;
    nodes.clear();
    found.clear();
    grid->FindNodes(pt, radius, nodes);
    auto consider = [&](uint32_t tag) {
        // Only tags that name a trigger of the set are followed: island data
        // may carry any number there.
        WTrigger *t = assets.Trigger(tag);
        // A trigger listed in several cells, or both as a static and a dynamic element, is taken
        // at its first tag only.
        if (!t || t->fIterStamp == fIterCount)
            return;
        t->fIterStamp = fIterCount;
        found.push_back(t);
    };
    for (unsigned int index : nodes) {
        const WGridNode *node = grid->Node(index);
        if (!node)
            continue;
        const uint32_t *tags = node->Tags(WGrid_kTrigger);
        for (uint32_t i = 0, n = node->NumTags(WGrid_kTrigger); i < n; ++i)
            consider(tags[i]);
        if (const WGridNodeElemList *list = node->DynElems())
            for (const WGridNodeElemList::Link *l = list->begin(); l; l = l->fNext)
                if (l->fElem.fType == WGrid_kTrigger)
                    consider(l->fElem.fInd);
    }
    // Once something has fired, a collected pointer may name a removed trigger, so it is looked up
    // in the set before use. Until then the lookup is skipped.
    const unsigned int fired = fFireCount;
    for (WTrigger *t : found)
        if (fFireCount == fired || assets.HasTrigger(t))
            visit(*t);
    --fDepth;
}

void WTriggerManager::Update(float dT) {
    fProcessingStimulus = kStimulus_Entry;
    const auto &bodies = IRigidBody::GetList();
    // The size is read again on each turn, as a handler may change the list during the loop.
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const IRigidBody *body = bodies[i];
        if (!body || !body->IsActive())
            continue;
        if (body->IsSimple())
            ProcessSRB(*body, dT);
        else
            ProcessRB(*body, dT);
    }
    fProcessingStimulus = kStimulus_Exit;
    if (!fgFireOnExitList)
        return;
    for (auto it = fgFireOnExitList->begin(); it != fgFireOnExitList->end();) {
        // Copied, since the record is erased before its event fires.
        const FireOnExitRec rec = *it;
        const ISimable *simable = FindSimable(rec.mhSimable);
        const IRigidBody *body = simable ? simable->GetRigidBody() : nullptr;
        // A body that no longer exists drops its record without firing an exit.
        if (!body) {
            it = fgFireOnExitList->erase(it);
            continue;
        }
        const bool inside = body->IsSimple() ? CheckCollideSRB(*body, *rec.mTrigger, dT)
                                             : CheckCollideRB(*body, *rec.mTrigger, dT);
        if (inside) {
            ++it;
            continue;
        }
        it = fgFireOnExitList->erase(it);
        // What the event does may change the set: go on from the next record by its key.
        const bool more = it != fgFireOnExitList->end();
        // Kept by value because the handler may erase that record too. lower_bound then lands on
        // it, or on the first one after it if it is gone.
        const FireOnExitRec next = more ? *it : rec;
        Fire(*rec.mTrigger, rec.mhSimable);
        it = more ? fgFireOnExitList->lower_bound(next) : fgFireOnExitList->end();
    }
}

// The count goes up before the event runs, so walks in progress know that their collected triggers
// may be gone. The trigger is not touched after FireEvents, which may have removed it.
void WTriggerManager::Fire(WTrigger &trig, HSIMABLE hSimable) {
    ++fFireCount;
    trig.FireEvents(hSimable);
}

void WTriggerManager::ProcessRB(const IRigidBody &rBody, float dT) {
    Process(rBody, false, dT);
}

void WTriggerManager::ProcessSRB(const IRigidBody &srBody, float dT) {
    Process(srBody, true, dT);
}

void WTriggerManager::Process(const IRigidBody &body, bool simple, float dT) {
    NextPass();
    const unsigned int activateFlag = body.GetTriggerFlags();
    if (!activateFlag)
        return;
    const ISimable *owner = body.GetOwner();
    // Simple bodies without a player owner ignore time-activated triggers, even when another
    // activation flag matches.
    const bool timeSkips = simple && !(owner && owner->IsOwnedByPlayer());
    // The 1.5 minimum widens only the grid search; the collision tests still use the body's own
    // radius.
    const float radius = simple && body.GetRadius() < 1.5f ? 1.5f : body.GetRadius();
    const HSIMABLE handle = OwnerHandle(body);
    ForNearbyTriggers(body.GetPosition(), radius, [&](WTrigger &t) {
        // Checked at visit time, so a trigger disabled by an earlier handler in the same walk no
        // longer fires.
        if (!t.IsEnabled(fSilencableEnabled) || !(t.fFlags & activateFlag))
            return;
        if (timeSkips && (t.fFlags & kTriggerFlag_TimeActivated))
            return;
        if (simple ? CheckCollideSRB(body, t, dT) : CheckCollideRB(body, t, dT))
            SubmitForFire(t, handle);
    });
}

// The flat distance and the direction are tested first, to spare the costlier box intersection. A
// sphere needs neither: its full distance decides, and exact contact counts.
bool WTriggerManager::CheckCollideRB(const IRigidBody &rBody, const WTrigger &trig, float dT) const {
    const Step s(rBody, trig, dT);
    if (trig.fShape == kTriggerShape_Sphere) {
        if (s.Dist2() > s.R2)
            return false;
        return !UseEntry(trig) || trig.TestDirection(rBody.GetLinearVelocity());
    }
    if (s.DistXZ2() > s.R2)
        return false;
    if (UseEntry(trig) && !trig.TestDirection(rBody.GetLinearVelocity()))
        return false;
    if (trig.fShape == kTriggerShape_Cylinder)
        return s.Vertical(trig);
    if (trig.fShape != kTriggerShape_Box)
        return false;
    UMath::Matrix4 m;
    rBody.GetMatrix4(m);
    Dynamics::Collision::Geometry body(m, s.P, rBody.GetDimension(), Sim::Collision::SHAPE_BOX, s.dP);
    const Dynamics::Collision::Geometry box = TriggerBox(trig);
    return Dynamics::Collision::Geometry::FindIntersection(&body, &box, &body);
}

// The body is tested as a sphere, its radius given as all three half extents. Unlike in
// CheckCollideRB, exact contact with a sphere or cylinder radius is a miss: squared distance 25
// against R2 25 fails here.
bool WTriggerManager::CheckCollideSRB(const IRigidBody &srBody, const WTrigger &trig, float dT) const {
    const Step s(srBody, trig, dT);
    const bool forward = !UseEntry(trig) || trig.TestDirection(srBody.GetLinearVelocity());
    switch (trig.fShape) {
    case kTriggerShape_Box: {
        if (!forward)
            return false;
        UMath::Matrix4 m;
        srBody.GetMatrix4(m);
        const Dynamics::Collision::Geometry body(m, s.P, UMath::Vector3(s.r, s.r, s.r),
                                                 Sim::Collision::SHAPE_SPHERE, s.dP);
        Dynamics::Collision::Geometry box = TriggerBox(trig);
        return Dynamics::Collision::Geometry::FindIntersection(&box, &body, &box);
    }
    case kTriggerShape_Sphere:
        return s.Dist2() < s.R2 && forward;
    case kTriggerShape_Cylinder:
        return s.DistXZ2() < s.R2 && forward && s.Vertical(trig);
    default:
        return false;
    }
}

// FireOnExit alone stores a record for a known simable, FireOnEntry with it also fires now, and
// neither flag means firing now. Earlier contact is not remembered for entry, so a trigger that is
// not one-shot fires again on each Update while the body overlaps it.
void WTriggerManager::SubmitForFire(WTrigger &trig, HSIMABLE hSimable) {
    const bool onExit = (trig.fFlags & kTriggerFlag_FireOnExit) != 0;
    if (onExit) {
        if (FindSimable(hSimable) && fgFireOnExitList)
            fgFireOnExitList->insert(FireOnExitRec{&trig, hSimable});
        else
            Fire(trig, hSimable);
    }
    if ((trig.fFlags & kTriggerFlag_FireOnEntry) || !onExit)
        Fire(trig, hSimable);
}

// Appends to triggerList without clearing it. Only the flat distance to the bounding radius
// counts, not height, shape or the enabled flag: with radius 2 and trigger radius 3, distance 4 is
// in (16 < 25) and 5 is out.
void WTriggerManager::GetIntersectingTriggers(const UMath::Vector3 &pt, float radius,
                                              WTriggerList &triggerList) {
    if (!WWorld::fgWorld || !WWorld::fgWorld->IsValid() || !WGridMaker::Grid())
        return;
    NextPass();
    ForNearbyTriggers(pt, radius, [&](WTrigger &t) {
        const float dx = pt.x - t.fPosRadius.x, dz = pt.z - t.fPosRadius.z;
        const float reach = radius + t.fPosRadius.w;
        if (dx * dx + dz * dz < reach * reach)
            triggerList.push_back(&t);
    });
}
