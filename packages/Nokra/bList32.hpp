#pragma once
// Lists whose links are 32-bit arena offsets, for records that live in
// loaded data: a node is the console's two 32-bit words and so is a list
// head, which may sit inside a stored record or in static storage. The
// list is open-ended (offset 0 before the first and after the last node),
// so moving a record that holds a list head needs no repair of its nodes;
// a node is unlinked through its list.

#include "Nokra/bPtr32.hpp"

#include <cstdint>

struct bNode32 {
    bPtr32<bNode32> Next; // 0 at the tail
    bPtr32<bNode32> Prev; // 0 at the head

    bNode32 *GetNext() const { return Next.get(); }
    bNode32 *GetPrev() const { return Prev.get(); }
};
static_assert(sizeof(bNode32) == 8);

class bList32 {
public:
    bPtr32<bNode32> Head;
    bPtr32<bNode32> Tail;

    void InitList() { Head.Offset = Tail.Offset = 0; }
    bool IsEmpty() const { return Head.Offset == 0; }
    bNode32 *GetHead() const { return Head.get(); }
    bNode32 *GetTail() const { return Tail.get(); }

    bNode32 *AddHead(bNode32 *node);
    bNode32 *AddTail(bNode32 *node);
    // Links node in before `at` (a member of this list).
    bNode32 *AddBefore(bNode32 *at, bNode32 *node);
    // Unlinks a member of this list; its links are cleared.
    bNode32 *Remove(bNode32 *node);
    bNode32 *RemoveHead() { return IsEmpty() ? nullptr : Remove(GetHead()); }

    int CountElements() const;
    bool IsInList(const bNode32 *node) const;
};
static_assert(sizeof(bList32) == 8);

template <class T> struct bTNode32 : public bNode32 {
    T *GetNext() const { return static_cast<T *>(Next.get()); }
    T *GetPrev() const { return static_cast<T *>(Prev.get()); }
};

template <class T> class bTList32 : public bList32 {
public:
    T *GetHead() const { return static_cast<T *>(bList32::GetHead()); }
    T *GetTail() const { return static_cast<T *>(bList32::GetTail()); }
    T *AddHead(T *node) { return static_cast<T *>(bList32::AddHead(node)); }
    T *AddTail(T *node) { return static_cast<T *>(bList32::AddTail(node)); }
    T *AddBefore(T *at, T *node) { return static_cast<T *>(bList32::AddBefore(at, node)); }
    T *Remove(T *node) { return static_cast<T *>(bList32::Remove(node)); }
    T *RemoveHead() { return static_cast<T *>(bList32::RemoveHead()); }

    // The next node is taken before the body runs, so the body may unlink
    // the current one or move it to another list.
    class iterator {
    public:
        explicit iterator(bNode32 *n) : mNode(n), mNext(n ? n->GetNext() : nullptr) {}
        T *operator*() const { return static_cast<T *>(mNode); }
        iterator &operator++() {
            mNode = mNext;
            mNext = mNode ? mNode->GetNext() : nullptr;
            return *this;
        }
        bool operator!=(const iterator &o) const { return mNode != o.mNode; }

    private:
        bNode32 *mNode;
        bNode32 *mNext;
    };
    iterator begin() const { return iterator(bList32::GetHead()); }
    iterator end() const { return iterator(nullptr); }
};

// A list node holding a 32-bit pointer to the listed object; nodes come
// from the pointer-node slot pool.
struct bPNode32 : public bTNode32<bPNode32> {
    bPtr32<void> Object;

    void *GetObject() const { return Object.get(); }
    static void *operator new(size_t) noexcept;
    static void operator delete(void *p);
};
static_assert(sizeof(bPNode32) == 12);

template <class T> class bPList32 : public bTList32<bPNode32> {
public:
    // Null, adding nothing, when no node can be had.
    bPNode32 *AddTail(T *object) {
        bPNode32 *n = new bPNode32;
        if (!n)
            return nullptr;
        n->Next.Offset = n->Prev.Offset = 0;
        n->Object.set(object);
        return bTList32<bPNode32>::AddTail(n);
    }
    void Remove(bPNode32 *node) { delete bTList32<bPNode32>::Remove(node); }
    void DeleteAllElements() {
        while (!IsEmpty())
            Remove(GetHead());
    }
    bPNode32 *Find(const T *object) const {
        for (bPNode32 *n : *this)
            if (n->GetObject() == object)
                return n;
        return nullptr;
    }
};
static_assert(sizeof(bPList32<int>) == 8);
