/*
 * Keeps live gameplay objects reachable in three ways: by collection key through the manager,
 * through a circular list for each object type, and through a table of connections in each object.
 * Both constructors end in Construct, which links and registers the object, and the destructor
 * undoes this. A connection table has a fixed order of use: give it a buffer, fill it with
 * ConnectToInstance, sort it with LockConnections, and only then search it with
 * GetConnectedInstance. The list heads are static and shared by all instances.
 */
#include "Gameplay/GRuntimeInstance.hpp"

#include "Gameplay/Core/GManagerBase.hpp"
#include "Gameplay/GMarker.hpp"
#include "Gameplay/GTrigger.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bMemory.hpp"
#include "UTL/UTLReport.hpp"

#include <algorithm>

GRuntimeInstance *GRuntimeInstance::sRingListHead[kGameplayObjType_Count] = {};

GCollectionKey::GCollectionKey(const GRuntimeInstance *instance)
    : mCollectionKey(instance ? instance->GetCollectionKey() : 0) {}

// Looks the key up anew at each conversion instead of keeping a pointer. Key 0 stands for no
// instance, and without a manager the answer is null as well.
GCollectionKey::operator GRuntimeInstance *() const {
    if (mCollectionKey == 0 || !GManagerBase::mObj)
        return nullptr;
    return GManagerBase::mObj->FindInstance(mCollectionKey);
}

namespace {
// The manager holds the class: one lookup instead of the class's and the collection's.
const Attrib::Collection *GameplayCollection(uint32_t key) {
    if (GManagerBase::mObj && GManagerBase::mObj->mGameplayClass)
        return GManagerBase::mObj->mGameplayClass->GetCollection(key);
    return Attrib::FindCollection(Attrib::Gen::gameplay::ClassKey(), key);
}
} // namespace

GRuntimeInstance::GRuntimeInstance(uint32_t collectionKey, GameplayObjType type)
    : Attrib::Gen::gameplay(GameplayCollection(collectionKey)) {
    Construct(type);
}

// Starts without a collection and fills a newly keyed one from the source. When Modify fails the
// values are not cloned, but the object is still linked and registered.
GRuntimeInstance::GRuntimeInstance(const Attrib::Instance &source, GameplayObjType type)
    : Attrib::Gen::gameplay(static_cast<const Attrib::Collection *>(nullptr)) {
    const uint32_t key = GUKeyInternal(ClassKey(), "GRuntimeInstance");
    // The copy takes the source's parent with its values.
    if (Modify(key, 0))
        Clone(source);
    Construct(type);
}

// Runs inside the base constructor, so members of derived classes do not exist yet when the object
// is registered. The links are cleared before Link sets them, and the ring type is kept so that
// the destructor leaves the same ring.
void GRuntimeInstance::Construct(GameplayObjType type) {
    mFlags = 0;
    mNumConnected = 0;
    mConnected = nullptr;
    mPrev = mNext = nullptr;
    mConnectionCapacity = 0;
    mRingType = type;
    Link(type);
    // Set even when a full table could not take it: the flag marks a live object.
    if (GManagerBase::mObj)
        GManagerBase::mObj->RegisterInstance(this);
    mFlags |= kFlag_Registered;
}

GRuntimeInstance::~GRuntimeInstance() {
    // Unregistered first, before the connections and ring links are taken apart.
    if (GManagerBase::mObj)
        GManagerBase::mObj->UnregisterInstance(this);
    DisconnectInstances();
    Unlink(mRingType);
    mFlags &= static_cast<uint16_t>(~kFlag_Registered);
}

// Being noexcept, it may return null on failure; the new expression then skips the constructor and
// gives null, which callers have to check.
void *GRuntimeInstance::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "GRuntimeInstance");
}

void GRuntimeInstance::operator delete(void *p, std::size_t size) {
    if (p)
        gFastMem.Free(p, static_cast<uint32_t>(size), "GRuntimeInstance");
}

// A type out of range joins no ring and leaves mNext null, which Unlink takes as not linked.
void GRuntimeInstance::Link(GameplayObjType type) {
    if (type < 0 || type >= kGameplayObjType_Count)
        return;
    GRuntimeInstance *&head = sRingListHead[type];
    if (!head) {
        head = this;
        mPrev = mNext = this;
        return;
    }
    // At the end: after the last, before the head.
    mPrev = head->mPrev;
    mNext = head;
    // The old last element is reached through head->mPrev, so it must be updated before that
    // pointer is overwritten. Adding C to A, B sets B's next to C, then A's previous to C.
    head->mPrev->mNext = this;
    head->mPrev = this;
}

void GRuntimeInstance::Unlink(GameplayObjType type) {
    if (type < 0 || type >= kGameplayObjType_Count || !mNext)
        return;
    GRuntimeInstance *&head = sRingListHead[type];
    // The head moves on to the next object, or becomes null when this was the only one.
    if (head == this)
        head = mNext == this ? nullptr : mNext;
    mPrev->mNext = mNext;
    mNext->mPrev = mPrev;
    mPrev = mNext = nullptr;
}

// Puts the shifted key in the upper 24 bits and the index in the lower 8: key 0x12345678 with
// shift 8 and index 3 gives 0x12345603. An index of 256 wraps to 0. The shift must be the same
// when connecting and when looking up.
uint32_t GRuntimeInstance::MakePackedKey(uint32_t key, uint32_t index) {
    const uint32_t shift = GManagerBase::mObj ? GManagerBase::mObj->mAttributeKeyShiftTo24 : 0;
    return ((key >> shift) << 8) | (index & 0xFF);
}

// Neither frees the previous buffer nor touches the ownership flag; AllocateConnectionBuffer does
// both around this call.
void GRuntimeInstance::SetConnectionBuffer(ConnectedInstance *buffer, uint32_t count) {
    mConnected = buffer;
    // The used count is 16 bits wide.
    mConnectionCapacity = buffer ? std::min<uint32_t>(count, 0xFFFF) : 0;
    mNumConnected = 0;
}

// The old connections go first, so a count of 0, one above 65535 or a failed allocation leaves the
// object with no table.
void GRuntimeInstance::AllocateConnectionBuffer(uint32_t count) {
    DisconnectInstances();
    if (count == 0 || count > 0xFFFF)
        return;
    auto *buffer =
        static_cast<ConnectedInstance *>(bMalloc(static_cast<int>(count * sizeof(ConnectedInstance)), 0));
    if (!buffer)
        return;
    SetConnectionBuffer(buffer, count);
    mFlags |= kFlag_OwnsConnectionBuffer;
}

// Appends without sorting or checking for duplicates, so LockConnections must run before the next
// lookup. The target is kept as a plain pointer and is not owned.
bool GRuntimeInstance::ConnectToInstance(uint32_t key, uint32_t index, GRuntimeInstance *target) {
    if (mNumConnected >= mConnectionCapacity) {
        UTL_REPORT_TABLE_FULL(mConnectionCapacity);
        return false;
    }
    mConnected[mNumConnected].mIndexedKey = MakePackedKey(key, index);
    mConnected[mNumConnected].mInstance = target;
    ++mNumConnected;
    return true;
}

void GRuntimeInstance::LockConnections() {
    std::sort(
        mConnected, mConnected + mNumConnected,
        [](const ConnectedInstance &a, const ConnectedInstance &b) { return a.mIndexedKey < b.mIndexedKey; });
    mFlags |= kFlag_ConnectionsLocked;
}

// Keeps the buffer and its capacity for refilling, unlike DisconnectInstances.
void GRuntimeInstance::ResetConnections() {
    mNumConnected = 0;
    mFlags &= static_cast<uint16_t>(~kFlag_ConnectionsLocked);
}

void GRuntimeInstance::DisconnectInstances() {
    // Only a buffer from AllocateConnectionBuffer carries the flag; one handed in through
    // SetConnectionBuffer must not be freed here.
    if ((mFlags & kFlag_OwnsConnectionBuffer) && mConnected)
        bFree(mConnected);
    mConnected = nullptr;
    mNumConnected = 0;
    mConnectionCapacity = 0;
    mFlags &= static_cast<uint16_t>(~(kFlag_ConnectionsLocked | kFlag_OwnsConnectionBuffer));
}

// A binary search over the half-open range lo to hi, right only on a sorted table. An empty table
// gives null at once.
GRuntimeInstance *GRuntimeInstance::GetConnectedInstance(uint32_t key, uint32_t index) const {
    const uint32_t packed = MakePackedKey(key, index);
    uint32_t lo = 0, hi = mNumConnected;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        const uint32_t k = mConnected[mid].mIndexedKey;
        if (k == packed)
            return mConnected[mid].mInstance;
        if (k < packed)
            lo = mid + 1;
        else
            hi = mid;
    }
    return nullptr;
}

// The search starts at the parent, so an object's own key does not count as its template.
bool GRuntimeInstance::IsDerivedFromTemplate(uint32_t key) const {
    const Attrib::Collection *c = GetConstCollection();
    // A parent chain that loops is data gone wrong: give up after a long walk.
    for (int depth = 0; c && depth < 256; ++depth) {
        c = c->GetParent();
        if (c && c->GetKey() == key)
            return true;
    }
    return false;
}

// The casts rely on GetType matching the real class. For other types the position is left
// unwritten, so callers must check the result.
bool GRuntimeInstance::GetPosition(UMath::Vector3 &position) const {
    switch (GetType()) {
    case kGameplayObjType_Trigger:
        static_cast<const GTrigger *>(this)->GetPosition(position);
        return true;
    case kGameplayObjType_Marker:
        position = static_cast<const GMarker *>(this)->mPosition;
        return true;
    default:
        return false;
    }
}

bool GRuntimeInstance::GetDirection(UMath::Vector3 &direction) const {
    switch (GetType()) {
    case kGameplayObjType_Trigger:
        direction = static_cast<const GTrigger *>(this)->mDirection;
        return true;
    case kGameplayObjType_Marker:
        direction = static_cast<const GMarker *>(this)->mDirection;
        return true;
    default:
        return false;
    }
}
