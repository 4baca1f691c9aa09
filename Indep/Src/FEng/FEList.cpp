/*
 * Implements the linking, ownership and pooling behind the engine's intrusive lists. The plain and
 * the reference lists share one pair of link and unlink helpers, so a removed node ends up with
 * the marker in both links whichever list it left. The hash list keeps each node in an ordered
 * list and a small entry for it in a bucket, and both must be added and removed together. The slot
 * pools form three levels: a multi pool picks a pool by exact size, that pool picks a block, and
 * the block's bit mask picks a slot. Emptied blocks and pools are deleted on the way back up.
 */
#include "FEng/FEList.hpp"

#include "FEng/FEHash.hpp"
#include "Nokra/bMemory.hpp"

FEMultiPool ObjDataPool;

namespace {

// The links of both list kinds: a head, a tail and nodes linked both ways,
// null at the ends.
void LinkNode(FEMinNode *&head, FEMinNode *&tail, FEMinNode *after, FEMinNode *node) {
    // A null after means the front. That also covers AddTail on an empty list, where tail is null
    // and the node becomes both head and tail.
    node->prev = after;
    if (after) {
        node->next = after->next;
        after->next = node;
    } else {
        node->next = head;
        head = node;
    }
    if (node->next)
        node->next->prev = node;
    else
        tail = node;
}

// The node must be in the list whose head and tail are passed, because its links are followed
// without a check.
void UnlinkNode(FEMinNode *&head, FEMinNode *&tail, FEMinNode *node) {
    if (node->prev)
        node->prev->next = node->next;
    else
        head = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        tail = node->prev;
    // IsInList compares next with this marker. Null would not do, since the last node of a list
    // has a null next.
    node->next = node->prev = FENodeMarker;
}

} // namespace

void FEMinList::AddNode(FEMinNode *after, FEMinNode *node) {
    if (!node)
        return;
    LinkNode(head, tail, after, node);
    numElements += 1;
}

FEMinNode *FEMinList::RemNode(FEMinNode *node) {
    if (!node)
        return nullptr;
    UnlinkNode(head, tail, node);
    numElements -= 1;
    return node;
}

FEMinNode *FEMinList::FindNode(uint32_t index) const {
    FEMinNode *n = head;
    while (n && index > 0) {
        n = n->next;
        index -= 1;
    }
    return n;
}

// Each node is unlinked before it is deleted, so head is valid at each step and the loop ends when
// it becomes null.
void FEMinList::Purge() {
    while (FEMinNode *n = RemHead())
        delete n;
}

FENode::~FENode() {
    bFree(name);
}

// The hash is taken from the stored copy, so name and nameHash describe the same text. False means
// that no name is held.
bool FENode::SetName(const char *text) {
    bFree(name);
    name = FEngStrDup(text);
    nameHash = FEHashUpper(name);
    return name != nullptr;
}

FENode *FEList::FindNode(const char *name, FENode *start) const {
    uint32_t hash = FEHashUpper(name);
    for (FENode *n = start; n; n = n->GetNext()) {
        if (!name) {
            if (!n->name)
                return n;
            continue;
        }
        // The hash first; the texts only when the hashes agree.
        if (n->nameHash == hash && n->name && FEStricmp(n->name, name) == 0)
            return n;
    }
    return nullptr;
}

FEHashNode::~FEHashNode() {
    bFree(Name);
    delete myPtr;
}

// At least one bucket, because the bucket index is a remainder by TableSize.
FEHashList::FEHashList(int tableSize) : TableSize(tableSize > 0 ? tableSize : 1) {
    HashTable = new FEMinList[static_cast<uint32_t>(TableSize)];
}

FEHashList::~FEHashList() {
    // Nodes leave through RemNode so that their bucket entries go first. Otherwise a bucket and
    // the node's destructor would both delete the same entry.
    while (FEMinNode *n = NodeList.head) {
        auto *node = static_cast<FEHashNode *>(n);
        RemNode(node);
        delete node;
    }
    delete[] HashTable;
}

void FEHashList::AddNode(FEHashNode *node) {
    if (!node)
        return;
    NodeList.AddTail(node);
    auto *ptr = new FEHashNodePtr();
    ptr->NodePtr = node;
    node->myPtr = ptr;
    // With 16 buckets, a Hash of 35 goes to bucket 3. Removal computes the bucket again, so Hash
    // must be set before the call and stay unchanged while the node is in the list.
    HashTable[node->Hash % static_cast<uint32_t>(TableSize)].AddTail(ptr);
}

// Returns the node to the caller, who then owns it; null if it was in no list.
FEHashNode *FEHashList::RemNode(FEHashNode *node) {
    if (!node || !node->IsInList())
        return nullptr;
    NodeList.RemNode(node);
    RemHashEntry(node);
    return node;
}

void FEHashList::RemHashEntry(FEHashNode *node) {
    if (!node->myPtr)
        return;
    HashTable[node->Hash % static_cast<uint32_t>(TableSize)].RemNode(node->myPtr);
    delete node->myPtr;
    node->myPtr = nullptr;
}

FERefList::~FERefList() {
    if (!bIsReference)
        Purge();
}

void FERefList::ReferenceList(FERefList *source) {
    if (source) {
        // head and pRef share storage, so owned nodes must be deleted before pRef overwrites the
        // only way to reach them.
        if (!bIsReference)
            Purge();
        pRef = source;
        bIsReference = 1;
    } else {
        bIsReference = 0;
        head = nullptr;
        tail = nullptr;
    }
}

FEMinNode *FERefList::GetHead() const {
    const FERefList *l = this;
    // A chain of references ends at an owning list; a cycle has no head.
    for (int depth = 0; l->bIsReference; ++depth) {
        // Up to 65 references in a row are followed; a longer chain gives null, as a cycle does.
        if (depth > 64 || !l->pRef)
            return nullptr;
        l = l->pRef;
    }
    return l->head;
}

// Counted by walking, as a reference list sees the nodes of the list it refers to and keeps no
// count of its own.
uint32_t FERefList::GetNumElements() const {
    uint32_t n = 0;
    for (FEMinNode *k = GetHead(); k; k = k->next)
        n += 1;
    return n;
}

// A reference list ignores the call, and the node then stays with the caller.
void FERefList::AddNode(FEMinNode *after, FEMinNode *node) {
    if (node && !bIsReference)
        LinkNode(head, tail, after, node);
}

FEMinNode *FERefList::RemNode(FEMinNode *node) {
    if (!node || bIsReference)
        return nullptr;
    UnlinkNode(head, tail, node);
    return node;
}

FEMinNode *FERefList::RemHead() {
    return (!bIsReference && head) ? RemNode(head) : nullptr;
}

void FERefList::Purge() {
    if (bIsReference)
        return;
    while (FEMinNode *n = RemHead())
        delete n;
}

FESlotNode::FESlotNode(uint16_t slotSize) : SlotSize(slotSize) {
    uint32_t bytes = static_cast<uint32_t>(slotSize) * NUM_SLOTS;
    pData = static_cast<uint8_t *>(FEngMalloc(bytes));
    bPoisonMemory(pData, bytes);
}

FESlotNode::~FESlotNode() {
    // The whole block, including slots never handed out, becomes accessible again before it
    // returns to the heap.
    bUnpoisonMemory(pData, static_cast<uint32_t>(SlotSize) * NUM_SLOTS);
    bFree(pData);
}

void *FESlotPool::Alloc() {
    FESlotNode *node = nullptr;
    for (FEMinNode *n = Slots.head; n; n = n->next) {
        auto *s = static_cast<FESlotNode *>(n);
        if (s->SlotsUsed < FESlotNode::NUM_SLOTS) {
            node = s;
            break;
        }
    }
    if (!node) {
        node = new FESlotNode(static_cast<uint16_t>(SlotSize));
        if (!node->pData) {
            delete node;
            return nullptr;
        }
        Slots.AddHead(node);
    }
    int byte = 0;
    // SlotsUsed below 32 guarantees a clear bit, so neither search runs off the mask. With mask
    // bytes FF 07 the result is byte 1, bit 3: slot 11, at offset 264 when SlotSize is 24.
    while (node->SlotMask[byte] == 0xFF)
        byte += 1;
    int bit = 0;
    while (node->SlotMask[byte] & (1u << bit))
        bit += 1;
    node->SlotMask[byte] = static_cast<uint8_t>(node->SlotMask[byte] | (1u << bit));
    node->SlotsUsed += 1;
    uint8_t *slot = node->pData + static_cast<uint32_t>(byte * 8 + bit) * SlotSize;
    bUnpoisonMemory(slot, SlotSize);
    return slot;
}

bool FESlotPool::Free(void *p) {
    for (FEMinNode *n = Slots.head; n; n = n->next) {
        auto *s = static_cast<FESlotNode *>(n);
        if (!s->Owns(p))
            continue;
        // The reverse of the search in Alloc: offset 264 with size 24 gives index 11, which is bit
        // 3 of mask byte 1.
        uint32_t index = static_cast<uint32_t>(static_cast<uint8_t *>(p) - s->pData) / SlotSize;
        uint8_t bit = static_cast<uint8_t>(1u << (index & 7));
        if (!(s->SlotMask[index >> 3] & bit))
            return true; // already free: the pool owns it and stays as it is
        s->SlotMask[index >> 3] = static_cast<uint8_t>(s->SlotMask[index >> 3] & ~bit);
        s->SlotsUsed -= 1;
        bPoisonMemory(s->pData + index * SlotSize, SlotSize);
        if (s->SlotsUsed == 0) {
            Slots.RemNode(s);
            delete s;
        }
        return true;
    }
    return false;
}

void *FEMultiPool::Alloc(uint32_t size) {
    // A slot block stores its slot size in 16 bits, so 0xFFFF is the largest size.
    if (size == 0 || size > 0xFFFF)
        return nullptr;
    FESlotPool *pool = nullptr;
    for (FEMinNode *n = Pools.head; n; n = n->next) {
        auto *p = static_cast<FESlotPool *>(n);
        if (p->SlotSize == size) {
            pool = p;
            break;
        }
    }
    if (!pool) {
        pool = new FESlotPool(size);
        Pools.AddHead(pool);
    }
    void *p = pool->Alloc();
    // If the block could not be made, a pool without blocks is dropped again, which keeps
    // GetNumPools to sizes in use.
    if (!p && !pool->Slots.head) {
        Pools.RemNode(pool);
        delete pool;
    }
    return p;
}

// Asks each pool in turn, since the pointer carries no size. A pointer that no pool owns is
// ignored.
void FEMultiPool::Free(void *p) {
    if (!p)
        return;
    for (FEMinNode *n = Pools.head; n; n = n->next) {
        auto *pool = static_cast<FESlotPool *>(n);
        if (!pool->Free(p))
            continue;
        if (!pool->Slots.head) {
            Pools.RemNode(pool);
            delete pool;
        }
        return;
    }
}
