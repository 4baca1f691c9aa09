#pragma once
// The world trigger manager: one object, there while the collision assets
// are loaded, whose per-tick pass fires the triggers that bodies touch and
// remembers the pairs that fire again when the body leaves.

#include <cstddef>
#include <cstdint>
#include <set>

#include "Sim/common/SimHandles.hpp"
#include "UMath/UMath.hpp"
#include "UTL/UTLFastVector.hpp"

class IRigidBody;
class WTrigger;

// A body (by its simable's handle) inside a trigger that fires on exit.
struct FireOnExitRec {
    WTrigger *mTrigger;
    HSIMABLE mhSimable;
};

// By handle, then by the trigger's place in the arena, so the exits fire in
// the same order on every run.
struct FireOnExitOrder {
    bool operator()(const FireOnExitRec &a, const FireOnExitRec &b) const;
};

class FireOnExitList : public std::set<FireOnExitRec, FireOnExitOrder> {
public:
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);
};

using WTriggerList = UTL::FastVector<WTrigger *>;

class WTriggerManager {
public:
    enum Stimulus { kStimulus_None = 0, kStimulus_Entry = 1, kStimulus_Exit = 2 };

    WTriggerManager();
    ~WTriggerManager();
    WTriggerManager(const WTriggerManager &) = delete;
    WTriggerManager &operator=(const WTriggerManager &) = delete;

    // Makes the manager when there is none, and restarts it.
    static void Init();
    // Drops the exit records without firing them; silencable triggers count again.
    static void Restart();

    void Update(float dT);
    void ProcessRB(const IRigidBody &rBody, float dT);
    void ProcessSRB(const IRigidBody &srBody, float dT);
    bool CheckCollideRB(const IRigidBody &rBody, const WTrigger &trig, float dT) const;
    bool CheckCollideSRB(const IRigidBody &srBody, const WTrigger &trig, float dT) const;
    void SubmitForFire(WTrigger &trig, HSIMABLE hSimable);
    // Appends the triggers whose ground circle meets the circle of radius around pt.
    void GetIntersectingTriggers(const UMath::Vector3 &pt, float radius, WTriggerList &triggerList);
    void DeleteRefs(const WTrigger *trig);
    void ClearAllFireOnExit();
    std::size_t NumFireOnExit() const { return fgFireOnExitList ? fgFireOnExitList->size() : 0; }

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    static constinit inline WTriggerManager *fgTriggerManager = nullptr;

    bool fSilencableEnabled;
    int fProcessingStimulus;
    FireOnExitList *fgFireOnExitList;
    uint16_t fIterCount;

private:
    // One step of the pass counter; on the wrap every stamp is cleared, so
    // no trigger is taken as already looked at.
    void NextPass();
    // The triggers of the grid nodes within radius of pt, each once in this pass.
    template <typename Visit> void ForNearbyTriggers(const UMath::Vector3 &pt, float radius, Visit visit);
    void Process(const IRigidBody &body, bool simple, float dT);
    void Fire(WTrigger &trig, HSIMABLE hSimable);

    UTL::FastVector<unsigned int> fNodes;
    WTriggerList fFound;
    int fDepth = 0;
    unsigned int fFireCount = 0;
};
