#pragma once
// The runtime objects of one gameplay vault, built side by side in one block
// of memory with their connection tables, kind by kind.

#include <cstdint>
#include <vector>

#include "Gameplay/GRuntimeInstance.hpp"

class GVault;

class GObjectBlock {
public:
    // The objects are built in [objectBuffer, bufferEnd).
    GObjectBlock(GVault *vault, uint8_t *objectBuffer, uint8_t *bufferEnd);
    ~GObjectBlock();
    GObjectBlock(const GObjectBlock &) = delete;
    GObjectBlock &operator=(const GObjectBlock &) = delete;

    // Creates every object of the vault.
    void Initialize();

    // A collection is an object of a kind when it is no template and derives
    // from the kind's template.
    static bool CollectionIsInstanceOfTemplate(const Attrib::Collection *instance, uint32_t templateKey);
    static uint32_t CalcNumConnections(uint32_t collectionKey);
    static uint32_t CalcNumConnections(const Attrib::Collection *collection);

    // The bytes kind T needs in the vault; the key list and counts are added to.
    template <class T>
    static uint32_t FindInstances(GVault *vault, std::vector<uint32_t> *keys, uint32_t *count,
                                  uint32_t *connections);
    // Bytes used from buffer; objects that would pass the block's end are not made.
    template <class T> static uint32_t CreateObjects(GObjectBlock *block, GVault *vault, uint8_t *buffer);
    // Whether the collection's Template flag is set.
    static bool IsTemplate(const Attrib::Collection *collection);
    template <class T> static void DeleteObjects(GObjectBlock *block);
    template <class T> static uint32_t GetPaddedObjectSize() { return (sizeof(T) + 15u) & ~15u; }

    uint32_t GetObjectCount(GameplayObjType type) const { return mObjectCount[type]; }
    uint32_t GetTotalObjectCount() const;
    // Bytes from the object area's start to the end of the last kind made.
    uint32_t GetUsedBytes() const { return mUsed; }

    GVault *mVault;
    uint8_t *mObjectBuffer;
    uint32_t mObjectCount[kGameplayObjType_Count];
    uint32_t mObjectSize[kGameplayObjType_Count];
    GRuntimeInstance *mObjectList[kGameplayObjType_Count];

private:
    // The vault's collections of each kind, in the class's collection order,
    // with their connection counts: found in one walk for all kinds.
    struct Found {
        std::vector<uint32_t> mKeys;
        std::vector<uint32_t> mConnections;
    };
    static void FindAllInstances(GVault *vault, Found (&found)[kGameplayObjType_Count]);
    Found *mFound = nullptr;
    uint8_t *mBufferEnd;
    uint32_t mUsed;
    // Objects refused for want of room, reported once per block.
    uint32_t mRefused;
};

namespace GObjectBlockDetail {
constexpr uint32_t kCollectionKeyType = Attrib::StringToKeyConst("GCollectionKey");
} // namespace GObjectBlockDetail

// Calls f(attribute, length) for each attribute of the collection's own table,
// other than "Children", whose type is GCollectionKey; the length is the
// array's when the class defines the attribute as one, else 1.
template <class F>
void ForEachReferenceAttribute(const Attrib::Instance &instance, const Attrib::Collection *collection, F f) {
    if (!collection || !Attrib::Database::sThis)
        return;
    const Attrib::Database &db = *Attrib::Database::sThis;
    const Attrib::Class *cls = collection->GetClass();
    const Attrib::HashMap &table = collection->mTable;
    for (uint32_t i = 0; i < table.mTableSize; ++i) {
        const Attrib::Node &n = table.mTable[i];
        if (!n.IsValid() || n.mKey == GameplayKeys::kChildren ||
            db.GetIndexedTypeDesc(n.mTypeIndex).mType != GObjectBlockDetail::kCollectionKeyType)
            continue;
        Attrib::Attribute a(&instance, collection, &n);
        // A value not stored as an array has one element either way.
        const Attrib::Definition *d = n.IsArray() && cls ? cls->GetDefinition(n.mKey) : nullptr;
        f(a, d && d->IsArray() ? a.GetLength() : 1u);
    }
}
