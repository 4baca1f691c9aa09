// The table of runtime objects by collection key, and the connections that
// link each object to the objects its attributes and children name.

#include <cstring>

#include "AttribSys/AttribSys.hpp"
#include "Gameplay/Core/GManagerBase.hpp"
#include "Gameplay/GObjectBlock.hpp"

// Keeps runtime objects findable by collection key in an open-addressed table and uses it to turn
// the keys stored in attributes into links between objects. Registration, removal and lookup probe
// linearly from the key's low bits, and the longest probe a registration has needed,
// mWorstHashCollision, bounds the other two. Connecting walks the rings of objects, not the table,
// but resolves keys through FindInstance, so objects must be registered before others can link to
// them. The gather functions read collections alone and need no running objects.
bool GManagerBase::RegisterInstance(GRuntimeInstance *instance) {
    if (!instance || !mKeyToInstanceMap || mInstanceHashTableSize == 0)
        return false;
    const uint32_t key = instance->GetCollectionKey();
    // Zero marks an empty slot's key, so it cannot serve as an object's key.
    if (key == 0)
        return false;
    uint32_t slot = key & mInstanceHashTableMask;
    for (uint32_t passed = 0; passed < mInstanceHashTableSize; ++passed) {
        KeyToInstance &s = mKeyToInstanceMap[slot];
        // With 256 slots, keys 0x105 and 0x205 both start at slot 5; if the first holds it, the
        // second goes to slot 6 with passed = 1.
        if (!s.mInstance) {
            s.mKey = key;
            s.mInstance = instance;
            if (passed > mWorstHashCollision)
                mWorstHashCollision = passed;
            return true;
        }
        slot = (slot + 1) & mInstanceHashTableMask;
    }
    return false;
}

void GManagerBase::UnregisterInstance(GRuntimeInstance *instance) {
    if (!instance || !mKeyToInstanceMap || mInstanceHashTableSize == 0)
        return;
    const uint32_t key = instance->GetCollectionKey();
    uint32_t slot = key & mInstanceHashTableMask;
    // The bound is inclusive: a worst count of 1 means two slots are examined. Removal does not
    // lower that count, because other objects may still lie that far from their first slot.
    for (uint32_t n = 0; n <= mWorstHashCollision && n < mInstanceHashTableSize; ++n) {
        KeyToInstance &s = mKeyToInstanceMap[slot];
        if (s.mInstance == instance && s.mKey == key) {
            s.mKey = 0;
            s.mInstance = nullptr;
            return;
        }
        slot = (slot + 1) & mInstanceHashTableMask;
    }
}

GRuntimeInstance *GManagerBase::FindInstance(uint32_t collectionKey) const {
    // Key 0 has to be refused here, or it would match the zeroed key of a free slot.
    if (collectionKey == 0 || !mKeyToInstanceMap)
        return nullptr;
    uint32_t slot = collectionKey & mInstanceHashTableMask;
    // Free slots do not end the search: an object may lie past one freed later.
    for (uint32_t n = 0; n <= mWorstHashCollision && n < mInstanceHashTableSize; ++n) {
        const KeyToInstance &s = mKeyToInstanceMap[slot];
        if (s.mKey == collectionKey)
            return s.mInstance;
        slot = (slot + 1) & mInstanceHashTableMask;
    }
    return nullptr;
}

uint32_t GManagerBase::GetNumInstances() const {
    uint32_t n = 0;
    for (uint32_t s = 0; s < mInstanceHashTableSize; ++s)
        n += mKeyToInstanceMap[s].mInstance != nullptr;
    return n;
}

uint32_t GManagerBase::GetStrippedNameKey(const Attrib::Collection *collection) {
    if (!collection)
        return 0;
    const Attrib::Gen::gameplay g(collection);
    const char *name = g.CollectionName();
    if (!name)
        return 0;
    // Without a separator the whole name is hashed; "a/b\c" gives the key of "c".
    const char *tail = name;
    for (const char *p = name; *p; ++p)
        if (*p == '/' || *p == '\\')
            tail = p + 1;
    return Attrib::StringToKey(tail);
}

void GManagerBase::ConnectInstanceReferences(GRuntimeInstance *instance,
                                             const Attrib::Collection *collection) {
    ForEachReferenceAttribute(*instance, collection, [&](const Attrib::Attribute &a, uint32_t length) {
        for (uint32_t i = 0; i < length; ++i)
            if (GRuntimeInstance *target = FindInstance(a.Get<GCollectionKey>(i).mCollectionKey))
                instance->ConnectToInstance(a.GetKey(), i, target);
    });
}

void GManagerBase::ConnectChildren(GRuntimeInstance *instance) {
    const Attrib::Attribute children = instance->Get(GameplayKeys::kChildren);
    const uint32_t n = children.GetLength();
    // The link is filed under the child's own stripped name, not under the children attribute and
    // index as references are, so it can be looked up by that name.
    for (uint32_t i = 0; i < n; ++i)
        if (GRuntimeInstance *child = FindInstance(children.Get<GCollectionKey>(i).mCollectionKey))
            instance->ConnectToInstance(GetStrippedNameKey(child->GetConstCollection()), 0, child);
}

void GManagerBase::ConnectRuntimeInstances() {
    // Kind by kind in ring order, which is the order the objects lie in
    // their blocks: twice as fast as the table's order, same connections.
    for (int t = 0; t < kGameplayObjType_Count; ++t) {
        GRuntimeInstance *head = GRuntimeInstance::sRingListHead[t];
        // The rings are circular, so the walk ends when the next object is the head again; an
        // empty ring has a null head.
        for (GRuntimeInstance *i = head; i; i = i->GetNext() == head ? nullptr : i->GetNext())
            ConnectInstance(i);
    }
}

void GManagerBase::ConnectInstance(GRuntimeInstance *instance) {
    // The order matters: old links are dropped, references are gathered from the object's own
    // collection up through its parents, children are added, and only then is the set locked. The
    // depth limit ends a parent chain that loops.
    instance->ResetConnections();
    int depth = 0;
    for (const Attrib::Collection *c = instance->GetConstCollection(); c && depth < 256;
         c = c->GetParent(), ++depth)
        ConnectInstanceReferences(instance, c);
    // Only existing children are connected, so this holds when none is loaded.
    ConnectChildren(instance);
    instance->LockConnections();
}

void GManagerBase::GatherInstanceKeys(const Attrib::Collection *instance, std::vector<uint32_t> &list,
                                      uint32_t templateKey) {
    // Children that come back round are followed only this deep.
    struct Walk {
        GManagerBase *self;
        std::vector<uint32_t> &list;
        uint32_t templateKey;
        void Visit(const Attrib::Collection *c, int depth) {
            if (!c || depth > 32)
                return;
            int up = 0;
            // The test starts at the parent, so the template itself is not listed, only
            // collections derived from it, directly or through other parents.
            for (const Attrib::Collection *p = c->GetParent(); p && up < 256; p = p->GetParent(), ++up)
                if (p->GetKey() == templateKey) {
                    list.push_back(c->GetKey());
                    break;
                }
            const Attrib::Instance inst(c, 0);
            const Attrib::Attribute children = inst.Get(GameplayKeys::kChildren);
            const uint32_t n = children.GetLength();
            for (uint32_t i = 0; i < n; ++i)
                Visit(self->mGameplayClass ? self->mGameplayClass->GetCollection(
                                                 children.Get<GCollectionKey>(i).mCollectionKey)
                                           : nullptr,
                      depth + 1);
        }
    } walk{this, list, templateKey};
    walk.Visit(instance, 0);
}

void GManagerBase::GatherInstanceKeysGlobal(std::vector<uint32_t> &list, uint32_t templateKey) {
    if (!mGameplayClass)
        return;
    // A key of 0 ends the enumeration.
    for (uint32_t k = mGameplayClass->GetFirstCollection(); k; k = mGameplayClass->GetNextCollection(k))
        if (GObjectBlock::CollectionIsInstanceOfTemplate(mGameplayClass->GetCollection(k), templateKey))
            list.push_back(k);
}
