#pragma once
// The engine's intrusive lists, named lists, hash list, reference lists
// and the pools its small records come from. A node that is in no list
// carries the marker 0xABADCAFE in both links.

#include "FEng/FEngStandard.hpp"
#include "Nokra/bSanitize.hpp"

#include <cstdint>
#include <cstring>

class FEMinNode;
inline FEMinNode *const FENodeMarker = reinterpret_cast<FEMinNode *>(static_cast<uintptr_t>(0xABADCAFEu));

class FEMinNode : public FEngAllocated {
public:
    FEMinNode *next = FENodeMarker;
    FEMinNode *prev = FENodeMarker;

    FEMinNode() = default;
    // A copy is in no list.
    FEMinNode(const FEMinNode &) {}
    FEMinNode &operator=(const FEMinNode &) { return *this; }
    virtual ~FEMinNode() {}

    FEMinNode *GetNext() const { return next; }
    FEMinNode *GetPrev() const { return prev; }
    bool IsInList() const { return next != FENodeMarker; }
};

class FEMinList {
public:
    uint32_t numElements = 0;
    FEMinNode *head = nullptr;
    FEMinNode *tail = nullptr;

    constexpr FEMinList() = default;
    FEMinList(const FEMinList &) = delete;
    FEMinList &operator=(const FEMinList &) = delete;
    virtual ~FEMinList() { Purge(); }

    void AddNode(FEMinNode *after, FEMinNode *node);
    void AddHead(FEMinNode *node) { AddNode(nullptr, node); }
    void AddTail(FEMinNode *node) { AddNode(tail, node); }
    FEMinNode *RemNode(FEMinNode *node);
    FEMinNode *RemHead() { return head ? RemNode(head) : nullptr; }
    FEMinNode *FindNode(uint32_t index) const;
    void Purge();

    FEMinNode *GetHead() const { return head; }
    FEMinNode *GetTail() const { return tail; }
    uint32_t GetNumElements() const { return numElements; }
};

class FENode : public FEMinNode {
public:
    char *name = nullptr;
    uint32_t nameHash = 0;

    FENode() = default;
    FENode(const FENode &) = delete;
    FENode &operator=(const FENode &) = delete;
    ~FENode() override;

    bool SetName(const char *text);
    const char *GetName() const { return name; }
    uint32_t GetNameHash() const { return nameHash; }
    FENode *GetNext() const { return static_cast<FENode *>(next); }
};

class FEList : public FEMinList {
public:
    using FEMinList::FindNode;
    // From start (inclusive): the first node with that name; a node without
    // a name matches only a null name.
    FENode *FindNode(const char *name, FENode *start) const;
    FENode *FindNode(const char *name) const { return FindNode(name, static_cast<FENode *>(head)); }
};

class FEHashNodePtr;

class FEHashNode : public FEMinNode {
public:
    char *Name = nullptr;
    uint32_t Hash = 0;
    FEHashNodePtr *myPtr = nullptr;

    FEHashNode() = default;
    FEHashNode(const FEHashNode &) = delete;
    FEHashNode &operator=(const FEHashNode &) = delete;
    ~FEHashNode() override;
};

class FEHashNodePtr : public FEMinNode {
public:
    FEHashNode *NodePtr = nullptr;
};

class FEHashList {
public:
    int32_t TableSize;
    FEMinList *HashTable;
    FEMinList NodeList;

    explicit FEHashList(int tableSize);
    FEHashList(const FEHashList &) = delete;
    FEHashList &operator=(const FEHashList &) = delete;
    ~FEHashList();

    // Files the node under its Hash.
    void AddNode(FEHashNode *node);
    FEHashNode *RemNode(FEHashNode *node);
    void RemHashEntry(FEHashNode *node);
};

// Owns its nodes, or refers to another list's nodes (with no count).
class FERefList {
public:
    uint32_t bIsReference = 0;
    union {
        FEMinNode *head;
        FERefList *pRef;
    };
    FEMinNode *tail = nullptr;

    FERefList() : head(nullptr) {}
    FERefList(const FERefList &) = delete;
    FERefList &operator=(const FERefList &) = delete;
    virtual ~FERefList();

    void ReferenceList(FERefList *source);
    FEMinNode *GetHead() const;
    uint32_t GetNumElements() const;
    bool IsReference() const { return bIsReference != 0; }

    void AddNode(FEMinNode *after, FEMinNode *node);
    void AddHead(FEMinNode *node) { AddNode(nullptr, node); }
    void AddTail(FEMinNode *node) { AddNode(tail, node); }
    FEMinNode *RemNode(FEMinNode *node);
    FEMinNode *RemHead();
    void Purge();
};

// One block of 32 equal slots.
class FESlotNode : public FEMinNode {
public:
    static constexpr int NUM_SLOTS = 32;
    uint16_t SlotSize;
    uint16_t SlotsUsed = 0;
    uint8_t SlotMask[4] = {};
    uint8_t *pData;

    explicit FESlotNode(uint16_t slotSize);
    FESlotNode(const FESlotNode &) = delete;
    FESlotNode &operator=(const FESlotNode &) = delete;
    ~FESlotNode() override;

    bool Owns(const void *p) const {
        const uint8_t *q = static_cast<const uint8_t *>(p);
        return pData && q >= pData && q < pData + static_cast<uint32_t>(SlotSize) * NUM_SLOTS;
    }
};

class FESlotPool : public FEMinNode {
public:
    FEMinList Slots;
    uint32_t SlotSize;

    explicit FESlotPool(uint32_t slotSize) : SlotSize(slotSize) {}
    void *Alloc();
    bool Free(void *p);
};

class FEMultiPool {
public:
    FEMinList Pools;

    // Exactly size bytes (null for 0, or for a size a slot block cannot hold).
    void *Alloc(uint32_t size);
    void Free(void *p);
    // The number of slot pools (one per size in use).
    uint32_t GetNumPools() const { return Pools.GetNumElements(); }
};

// The variable-size data blocks of engine objects.
extern FEMultiPool ObjDataPool;

// One block of N records of type T, whose first base is FEMinNode.
template <class T, int N> class FEPoolNode : public FEMinNode {
public:
    alignas(T) unsigned char Pool[N][sizeof(T)];
    FEMinList Free;
    int32_t Used = 0;

    static constexpr size_t BODY = sizeof(T) - sizeof(FEMinNode);

    FEPoolNode() {
        for (int i = 0; i < N; ++i) {
            FEMinNode *r = new (Pool[i]) FEMinNode();
            std::memset(Pool[i] + sizeof(FEMinNode), 0, BODY);
            bPoisonMemory(Pool[i] + sizeof(FEMinNode), BODY);
            Free.AddTail(r);
        }
    }
    ~FEPoolNode() override {
        // The free records are plain nodes in storage this block owns: the
        // list forgets them instead of deleting them.
        Free.head = Free.tail = nullptr;
        Free.numElements = 0;
        bUnpoisonMemory(Pool, sizeof(Pool));
    }
    bool Owns(const void *p) const {
        // Addresses, not pointer arithmetic: a row pointer may not step past
        // its own row, and the record may belong to another block.
        const uintptr_t q = reinterpret_cast<uintptr_t>(p);
        const uintptr_t begin = reinterpret_cast<uintptr_t>(&Pool);
        return q >= begin && q < begin + sizeof(Pool);
    }
};

// A block pool of records; a block is made when none has a free record and
// given back when its last record returns.
template <class T, int N> class ObjectPool {
public:
    FEMinList Pools;

    constexpr ObjectPool() = default;

    void *AllocSingle() {
        FEPoolNode<T, N> *block = nullptr;
        for (FEMinNode *n = Pools.head; n; n = n->next) {
            auto *b = static_cast<FEPoolNode<T, N> *>(n);
            if (b->Free.head) {
                block = b;
                break;
            }
        }
        if (!block) {
            block = new FEPoolNode<T, N>();
            Pools.AddHead(block);
        }
        FEMinNode *r = block->Free.RemHead();
        block->Used += 1;
        // The record's storage, addressed through the block's array.
        size_t index = static_cast<size_t>(reinterpret_cast<uintptr_t>(r) -
                                           reinterpret_cast<uintptr_t>(&block->Pool[0][0])) /
                       sizeof(T);
        unsigned char *at = block->Pool[index];
        bUnpoisonMemory(at + sizeof(FEMinNode), FEPoolNode<T, N>::BODY);
        std::memset(at + sizeof(FEMinNode), 0, FEPoolNode<T, N>::BODY);
        return at;
    }

    // The storage of a record whose destructor has run.
    void FreeSingle(void *record) {
        if (!record)
            return;
        for (FEMinNode *n = Pools.head; n; n = n->next) {
            auto *b = static_cast<FEPoolNode<T, N> *>(n);
            if (!b->Owns(record))
                continue;
            b->Free.AddTail(new (record) FEMinNode());
            bPoisonMemory(static_cast<unsigned char *>(record) + sizeof(FEMinNode), FEPoolNode<T, N>::BODY);
            b->Used -= 1;
            if (b->Used == 0) {
                Pools.RemNode(b);
                delete b;
            }
            return;
        }
    }

    uint32_t GetNumBlocks() const { return Pools.GetNumElements(); }
};
