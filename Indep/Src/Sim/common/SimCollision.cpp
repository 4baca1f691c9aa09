/*
 * Routes each collision to the listeners registered for the objects in it. One singleton table,
 * sorted by participant handle, is changed through AddListener and RemoveListener and read by
 * Respond, which dispatches for object A and, in object-to-object contacts, for B.
 * CreateDispatcher has to run first: without a dispatcher, registering, removing and responding do
 * nothing. The SimCollisionMap functions at the end stand apart and turn a body index into a body
 * of one of two pools.
 */
#include "Sim/common/SimCollision.hpp"

#include "Interfaces/Simables/ISimable.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bPrintf.hpp"
#include "Physics/behaviors/RigidBody.hpp"
#include "Physics/behaviors/SimpleRigidBody.hpp"
#include "UTL/UTLSingleton.hpp"
#include "UTL/UTLVector.hpp"

namespace Sim {
namespace Internal {

// The listener table, sorted by participant; the nodes of one participant
// stay in registration order.
class CDispatcher : public UTL::Singleton<CDispatcher> {
public:
    static constexpr unsigned int kMaxNodes = 256;

    struct Timing {
        const char *ID;
        float HWM;
    };
    struct Node {
        HSIMABLE Participant;
        // A plain pointer that the table does not own: the listener has to be removed before it is
        // destroyed, or Dispatch would call a dead object.
        Collision::IListener *Listener;
        Timing mTiming;
    };

    static void *operator new(std::size_t size) noexcept {
        return gFastMem.Alloc(static_cast<uint32_t>(size), "CDispatcher");
    }
    static void operator delete(void *p, std::size_t size) {
        gFastMem.Free(p, static_cast<uint32_t>(size), "CDispatcher");
    }

    // A null listener or a zero handle acts as a wildcard: (null, 7) matches the nodes of
    // participant 7, (l, 0) those of l, and both empty match the whole table.
    static bool Matches(const Node &n, const Collision::IListener *l, HSIMABLE p) {
        return (!l || n.Listener == l) && (p == HSIMABLE{} || n.Participant == p);
    }

    void Add(Collision::IListener *l, HSIMABLE p, const char *who) {
        if (!l)
            return;
        // A repeated registration leaves the first node in place, with its old position and name.
        for (const Node &n : mList)
            if (Matches(n, l, p))
                return;
        if (mList.full()) {
            bPrintf("Sim: collision listener \"%s\" of simable %u refused: all %u listener nodes are taken\n",
                    who ? who : "", static_cast<unsigned>(p), kMaxNodes);
            return;
        }
        // Stepping past equal handles keeps registration order: with participants 3, 5, 5, 9 a new
        // 5 goes in at index 3, after the older fives.
        Node *at = mList.begin();
        while (at != mList.end() && static_cast<uint32_t>(at->Participant) <= static_cast<uint32_t>(p))
            ++at;
        mList.insert(at, Node{p, l, Timing{who, 0.0f}});
        ++mChanges;
    }

    void Remove(const Collision::IListener *l, HSIMABLE p) {
        if (mList.erase_if([l, p](const Node &n) { return Matches(n, l, p); }))
            ++mChanges;
    }

    // The first node whose participant is not below p (a halving search).
    const Node *LowerBound(HSIMABLE p) const {
        const Node *lo = mList.begin();
        std::size_t count = mList.size();
        uint32_t key = static_cast<uint32_t>(p);
        // Nodes before lo are below key and nodes from lo + count on are not. For 3, 5, 5, 9 and
        // key 5, count goes 4, 2, 1, 0 and lo ends at index 1, the first 5.
        while (count > 0) {
            std::size_t half = count / 2;
            const Node *mid = lo + half;
            if (static_cast<uint32_t>(mid->Participant) < key) {
                lo = mid + 1;
                count -= half + 1;
            } else {
                count = half;
            }
        }
        return lo;
    }

    // The participant's nodes, [first, first + count). The answer is kept
    // per handle until the table next changes: most collisions come from a
    // few objects, and the table changes far less often than it is read.
    void Range(HSIMABLE p, unsigned int &first, unsigned int &count) {
        // Handles 256 apart share a slot, so 5 and 261 evict each other; the stored participant
        // tells them apart. As mChanges starts at 1 and the hints at 0, an unfilled slot does not
        // pass for an answer about handle 0.
        Hint &h = mHints[static_cast<uint32_t>(p) % kNumHints];
        if (h.Participant != p || h.Changes != mChanges) {
            const Node *n = LowerBound(p);
            const Node *e = n;
            while (e != mList.end() && e->Participant == p)
                ++e;
            // A participant without nodes is remembered too, with a count of 0. Both numbers fit
            // 16 bits because the table holds at most 256 nodes.
            h = Hint{p, mChanges, static_cast<uint16_t>(n - mList.begin()), static_cast<uint16_t>(e - n)};
        }
        first = h.First;
        count = h.Count;
    }

    bool IsRegistered(const Collision::IListener *l, HSIMABLE p) const {
        for (const Node *n = LowerBound(p); n != mList.end() && n->Participant == p; ++n)
            if (n->Listener == l)
                return true;
        return false;
    }

    // Listeners may change the table from OnCollision: the walk goes over a
    // copy of the participant's nodes and skips those removed meanwhile.
    void Dispatch(HSIMABLE p, const Collision::Info &cinfo) {
        unsigned int first, count;
        Range(p, first, count);
        Collision::IListener *listeners[kMaxNodes];
        for (unsigned int i = 0; i < count; ++i)
            listeners[i] = mList[first + i].Listener;
        // While the count stands still, the lookup per listener is skipped. A listener added
        // during the walk is not in the copy and first hears the next collision.
        uint32_t changes = mChanges;
        for (unsigned int i = 0; i < count; ++i) {
            // The lookup compares pointers without following them, so a listener that was removed
            // and then destroyed is not touched.
            if (mChanges != changes && !IsRegistered(listeners[i], p))
                continue;
            listeners[i]->OnCollision(cinfo);
        }
    }

    struct Hint {
        HSIMABLE Participant;
        uint32_t Changes;
        uint16_t First;
        uint16_t Count;
    };
    static constexpr unsigned int kNumHints = 256;

    UTL::FixedVector<Node, kMaxNodes> mList;
    // Counts every change of the table; hints of an older count are stale.
    uint32_t mChanges = 1;
    Hint mHints[kNumHints] = {};
};

} // namespace Internal

namespace Collision {

using Internal::CDispatcher;

namespace {
HSIMABLE HandleOf(const UCOM::IUnknown *object) {
    const ISimable *simable = object ? object->QueryInterface<ISimable>() : nullptr;
    return simable ? simable->GetInstanceHandle() : HSIMABLE{};
}
} // namespace

void CreateDispatcher() {
    if (!CDispatcher::Exists())
        new CDispatcher;
}

void DestroyDispatcher() {
    delete CDispatcher::Get();
}

void AddListener(IListener *listener, HSIMABLE participant, const char *who) {
    if (CDispatcher *d = CDispatcher::Get())
        d->Add(listener, participant, who);
}

void AddListener(IListener *listener, const UCOM::IUnknown *participant, const char *who) {
    HSIMABLE h = HandleOf(participant);
    // An object without ISimable has no collisions to hear.
    if (h != HSIMABLE{})
        AddListener(listener, h, who);
}

void RemoveListener(IListener *listener, HSIMABLE participant) {
    if (CDispatcher *d = CDispatcher::Get())
        d->Remove(listener, participant);
}

void RemoveListener(IListener *listener, const UCOM::IUnknown *participant) {
    HSIMABLE h = HandleOf(participant);
    // A zero handle would act as a wildcard in Remove and drop the listener from every
    // participant, so an object without ISimable stops here.
    if (h != HSIMABLE{})
        RemoveListener(listener, h);
}

void RemoveListener(IListener *listener) {
    RemoveListener(listener, HSIMABLE{});
}

void AddParticipant(HSIMABLE) {}

void RemoveParticipant(HSIMABLE participant) {
    RemoveListener(nullptr, participant);
}

// A listener registered for both A and B hears an object-to-object collision twice, once for each.
void Respond(const Info &cinfo) {
    CDispatcher *d = CDispatcher::Get();
    if (!d)
        return;
    d->Dispatch(cinfo.objA, cinfo);
    if (cinfo.Type() == OBJECT && cinfo.objB != HSIMABLE{})
        d->Dispatch(cinfo.objB, cinfo);
}

} // namespace Collision
} // namespace Sim

IRigidBody *SimCollisionMap::GetRB(int i) {
    return RigidBody::Get(static_cast<unsigned int>(i));
}

IRigidBody *SimCollisionMap::GetSRB(int i) {
    return SimpleRigidBody::Get(static_cast<unsigned int>(i));
}

IRigidBody *SimCollisionMap::GetOrderedBody(int i) {
    // Indices 0 to 63 are full bodies; 64 becomes simple body 0 and 159 simple body 95. A negative
    // index turns into a large unsigned value, fails this test and reaches GetSRB out of range: -1
    // arrives there as 4294967231.
    if (static_cast<unsigned int>(i) < static_cast<unsigned int>(kNumRigidBodies))
        return GetRB(i);
    return GetSRB(i - kNumRigidBodies);
}
