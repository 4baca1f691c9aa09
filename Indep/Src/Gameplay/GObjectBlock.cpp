/*
 * Builds the runtime objects of one vault inside a buffer that the caller supplies, and destroys
 * them again in place. Initialize sorts the vault's collections by kind in a single walk, then
 * lets CreateObjects lay down one kind after another, the byte count returned by each call fixing
 * where the next kind starts. FindInstances does the same size arithmetic without building, so
 * room can be measured beforehand. The per-kind counts, strides and list heads written during
 * creation are what the destructor later uses to find the objects. The buffer's memory is not
 * released here.
 */
#include "Gameplay/GObjectBlock.hpp"

#include <cstddef>
#include <new>

#include "AttribSys/AttribSys.hpp"
#include "Gameplay/Core/GManagerBase.hpp"
#include "Gameplay/Core/GVault.hpp"
#include "Gameplay/GActivity.hpp"
#include "Gameplay/GCharacter.hpp"
#include "Gameplay/GMarker.hpp"
#include "Gameplay/GTrackLayout.hpp"
#include "Gameplay/GTrigger.hpp"
#include "Misc/Startup.hpp"
#include "World/common/WTriggerManager.hpp"

namespace {

// Rounds up to a multiple of 16: 16 stays 16 and 17 becomes 32. The sum is formed in 64 bits and
// narrowed only at the end.
uint32_t Round16(uint64_t n) {
    return static_cast<uint32_t>((n + 15u) & ~uint64_t(15));
}

const Attrib::Class *GameplayClass() {
    return GManagerBase::mObj ? GManagerBase::mObj->mGameplayClass : nullptr;
}

constexpr uint32_t kConnectionBytes = sizeof(GRuntimeInstance::ConnectedInstance);

} // namespace

GObjectBlock::GObjectBlock(GVault *vault, uint8_t *objectBuffer, uint8_t *bufferEnd)
    : mVault(vault), mObjectBuffer(objectBuffer), mObjectCount{}, mObjectSize{}, mObjectList{},
      mBufferEnd(bufferEnd), mUsed(0), mRefused(0) {}

// The kinds go in the reverse of the order in which Initialize makes them. The objects were
// constructed inside the buffer, so their destructors are called explicitly and nothing is
// deleted.
GObjectBlock::~GObjectBlock() {
    DeleteObjects<GTrackLayout>(this);
    DeleteObjects<GTrigger>(this);
    DeleteObjects<GMarker>(this);
    DeleteObjects<GCharacter>(this);
    DeleteObjects<GActivity>(this);
    DeleteObjects<GState>(this);
    DeleteObjects<GHandler>(this);
    mVault = nullptr;
    mObjectBuffer = nullptr;
    if (WTriggerManager::fgTriggerManager)
        WTriggerManager::fgTriggerManager->ClearAllFireOnExit();
}

uint32_t GObjectBlock::GetTotalObjectCount() const {
    uint32_t n = 0;
    for (uint32_t c : mObjectCount)
        n += c;
    return n;
}

void GObjectBlock::Initialize() {
    Found found[kGameplayObjType_Count];
    FindAllInstances(mVault, found);
    // Lends the local lists to the CreateObjects calls below, which would otherwise each walk the
    // class again. The pointer must be cleared before this function returns, because the array
    // lives on its stack.
    mFound = found;
    uint8_t *at = mObjectBuffer;
    // Each call returns a multiple of 16, so every kind starts with the same 16-byte alignment as
    // the buffer itself.
    at += CreateObjects<GHandler>(this, mVault, at);
    at += CreateObjects<GState>(this, mVault, at);
    at += CreateObjects<GActivity>(this, mVault, at);
    at += CreateObjects<GCharacter>(this, mVault, at);
    at += CreateObjects<GMarker>(this, mVault, at);
    at += CreateObjects<GTrigger>(this, mVault, at);
    at += CreateObjects<GTrackLayout>(this, mVault, at);
    mUsed = static_cast<uint32_t>(at - mObjectBuffer);
    mFound = nullptr;
    if (mRefused)
        ReportFileProblem("GManager", GManagerBase::mObj ? GManagerBase::mObj->mVaultPackFileName : "",
                          "vault \"%s\": %u object(s) do not fit the room measured for them and are not made",
                          mVault ? mVault->GetName() : "", mRefused);
}

bool GObjectBlock::IsTemplate(const Attrib::Collection *collection) {
    // Read in place: the layout block holds the flag (no layout reads as false).
    const auto *layout = collection ? static_cast<const uint8_t *>(collection->mLayout) : nullptr;
    // In a class with a smaller layout the flag would lie beyond the end of the block, so the size
    // is checked before the byte is read.
    if (!layout || collection->GetClass()->GetLayoutSize() < sizeof(Attrib::Gen::gameplay::_LayoutStruct))
        return false;
    return layout[offsetof(Attrib::Gen::gameplay::_LayoutStruct, Template)] != 0;
}

bool GObjectBlock::CollectionIsInstanceOfTemplate(const Attrib::Collection *instance, uint32_t templateKey) {
    if (!instance || !instance->GetParent() || IsTemplate(instance))
        return false;
    // The walk starts at the parent, so a collection never counts as derived from itself. The
    // bound of 256 steps ends it even if the parent links form a loop.
    int depth = 0;
    for (const Attrib::Collection *c = instance->GetParent(); c && depth < 256; c = c->GetParent(), ++depth)
        if (c->GetKey() == templateKey)
            return true;
    return false;
}

uint32_t GObjectBlock::CalcNumConnections(uint32_t collectionKey) {
    const Attrib::Class *cls = GameplayClass();
    return CalcNumConnections(cls ? cls->GetCollection(collectionKey) : nullptr);
}

// Adds the length of "Children" to the references held by the collection and by each of its
// ancestors. Two children, one single reference of its own and an array of three in the parent
// give 2 + 1 + 3 = 6. An attribute stored at two levels is counted at both.
uint32_t GObjectBlock::CalcNumConnections(const Attrib::Collection *collection) {
    if (!collection)
        return 0;
    const Attrib::Instance instance(collection, 0);
    uint32_t n = instance.Get(GameplayKeys::kChildren).GetLength();
    int depth = 0;
    for (const Attrib::Collection *c = collection; c && depth < 256; c = c->GetParent(), ++depth)
        ForEachReferenceAttribute(instance, c,
                                  [&n](const Attrib::Attribute &, uint32_t length) { n += length; });
    return n;
}

// Objects and connection tables are summed before rounding, as CreateObjects lays them out. With a
// stride of 96 and connections of 8 bytes, 2 objects with 3 links need 192 + 24 = 216 bytes,
// returned as 224.
template <class T>
uint32_t GObjectBlock::FindInstances(GVault *vault, std::vector<uint32_t> *keys, uint32_t *count,
                                     uint32_t *connections) {
    const Attrib::Class *cls = GameplayClass();
    if (!cls || !vault || !vault->GetAttribVault())
        return 0;
    const uint32_t templateKey = GameplayKeys::kTemplateKeys[T::kType];
    uint64_t n = 0, links = 0;
    for (uint32_t k = cls->GetFirstCollection(); k; k = cls->GetNextCollection(k)) {
        const Attrib::Collection *c = cls->GetCollection(k);
        if (!c || !Attrib::IsSourceVault(c, vault->GetAttribVault()) ||
            !CollectionIsInstanceOfTemplate(c, templateKey))
            continue;
        if (keys)
            keys->push_back(k);
        ++n;
        links += CalcNumConnections(c);
    }
    if (count)
        *count += static_cast<uint32_t>(n);
    if (connections)
        *connections += static_cast<uint32_t>(links);
    return static_cast<uint32_t>((n * GetPaddedObjectSize<T>() + links * kConnectionBytes + 15) &
                                 ~uint64_t(15));
}

// Gives the same selection as FindInstances, for all kinds at once. A collection with the
// templates of two kinds among its ancestors is listed under both, and so becomes one object of
// each.
void GObjectBlock::FindAllInstances(GVault *vault, Found (&found)[kGameplayObjType_Count]) {
    const Attrib::Class *cls = GameplayClass();
    const Attrib::Vault *source = vault ? vault->GetAttribVault() : nullptr;
    if (!cls || !source)
        return;
    cls->ForEachCollection([&](uint32_t k, const Attrib::Collection *c) {
        if (!c || !Attrib::IsSourceVault(c, source) || !c->GetParent() || IsTemplate(c))
            return;
        // Every kind whose template is an ancestor.
        uint32_t kinds = 0;
        int depth = 0;
        for (const Attrib::Collection *p = c->GetParent(); p && depth < 256; p = p->GetParent(), ++depth)
            for (int t = 0; t < kGameplayObjType_Count; ++t)
                if (p->GetKey() == GameplayKeys::kTemplateKeys[t])
                    kinds |= 1u << t;
        if (!kinds)
            return;
        const uint32_t links = CalcNumConnections(c);
        for (int t = 0; t < kGameplayObjType_Count; ++t)
            if (kinds & (1u << t)) {
                // Both lists grow together, so the same index in each describes the same
                // collection. CreateObjects depends on that pairing.
                found[t].mKeys.push_back(k);
                found[t].mConnections.push_back(links);
            }
    });
}

// Lays out one kind as an array of equally spaced objects followed directly by their connection
// tables. Without lists lent by Initialize it searches the vault itself.
template <class T> uint32_t GObjectBlock::CreateObjects(GObjectBlock *block, GVault *vault, uint8_t *buffer) {
    Found own;
    if (!block->mFound) {
        Found all[kGameplayObjType_Count];
        FindAllInstances(vault, all);
        own = std::move(all[T::kType]);
    }
    const Found &found = block->mFound ? block->mFound[T::kType] : own;
    const std::vector<uint32_t> &keys = found.mKeys;
    const std::vector<uint32_t> &links = found.mConnections;
    const uint32_t stride = GetPaddedObjectSize<T>();
    // Rounding up the previous kind's size can carry buffer past the end. The room is then 0, not
    // a negative difference turned into a huge number.
    const uint64_t room = buffer <= block->mBufferEnd ? static_cast<uint64_t>(block->mBufferEnd - buffer) : 0;
    // As many objects as fit with their connection tables, in collection order.
    size_t made = 0;
    uint64_t linkTotal = 0;
    for (; made < keys.size(); ++made) {
        // Stops at the first object that does not fit, and later ones are not tried even if
        // smaller. With stride 96, 8-byte connections and 200 bytes of room, a first object with 2
        // links takes 112; a second with 1 link would bring the total to 216, so one is made.
        if ((made + 1) * uint64_t(stride) + (linkTotal + links[made]) * kConnectionBytes > room)
            break;
        linkTotal += links[made];
    }
    block->mRefused += static_cast<uint32_t>(keys.size() - made);
    // The tables begin after the last object made, so the number made has to be settled before any
    // object is constructed.
    auto *connections = reinterpret_cast<GRuntimeInstance::ConnectedInstance *>(buffer + made * stride);
    for (size_t i = 0; i < made; ++i) {
        T *object = new (buffer + i * stride) T(keys[i]);
        object->SetConnectionBuffer(connections, links[i]);
        connections += links[i];
    }
    block->mObjectCount[T::kType] = static_cast<uint32_t>(made);
    block->mObjectSize[T::kType] = stride;
    block->mObjectList[T::kType] = made ? reinterpret_cast<T *>(buffer) : nullptr;
    // With no objects made, connections still equals buffer and the result is 0, leaving the next
    // kind to start at the same place.
    return Round16(reinterpret_cast<uint8_t *>(connections) - buffer);
}

// Steps by the recorded stride in bytes, since padding can make it larger than the type. Clearing
// the entries afterwards makes a second call for the same kind do nothing.
template <class T> void GObjectBlock::DeleteObjects(GObjectBlock *block) {
    uint8_t *first = reinterpret_cast<uint8_t *>(block->mObjectList[T::kType]);
    for (uint32_t i = 0; first && i < block->mObjectCount[T::kType]; ++i)
        reinterpret_cast<T *>(first + i * block->mObjectSize[T::kType])->~T();
    block->mObjectCount[T::kType] = 0;
    block->mObjectSize[T::kType] = 0;
    block->mObjectList[T::kType] = nullptr;
}

// The template's body is in this source file, so other source files can link only against the
// kinds instantiated here.
template uint32_t GObjectBlock::FindInstances<GActivity>(GVault *, std::vector<uint32_t> *, uint32_t *,
                                                         uint32_t *);
template uint32_t GObjectBlock::FindInstances<GHandler>(GVault *, std::vector<uint32_t> *, uint32_t *,
                                                        uint32_t *);
template uint32_t GObjectBlock::FindInstances<GState>(GVault *, std::vector<uint32_t> *, uint32_t *,
                                                      uint32_t *);
template uint32_t GObjectBlock::FindInstances<GCharacter>(GVault *, std::vector<uint32_t> *, uint32_t *,
                                                          uint32_t *);
template uint32_t GObjectBlock::FindInstances<GMarker>(GVault *, std::vector<uint32_t> *, uint32_t *,
                                                       uint32_t *);
template uint32_t GObjectBlock::FindInstances<GTrigger>(GVault *, std::vector<uint32_t> *, uint32_t *,
                                                        uint32_t *);
template uint32_t GObjectBlock::FindInstances<GTrackLayout>(GVault *, std::vector<uint32_t> *, uint32_t *,
                                                            uint32_t *);
