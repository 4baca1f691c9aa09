#pragma once
// Intrusive circular doubly linked lists with a sentinel head. An element
// begins with its two links; the list owns nothing.

#include <cstddef>

struct bNode {
    bNode *Next;
    bNode *Prev;

    bNode *GetNext() const { return Next; }
    bNode *GetPrev() const { return Prev; }

    bNode *Remove() {
        Prev->Next = Next;
        Next->Prev = Prev;
        return this;
    }

    // Links node in after this one.
    void AddAfter(bNode *node) {
        node->Prev = this;
        node->Next = Next;
        Next->Prev = node;
        Next = node;
    }

    // Links node in before this one.
    void AddBefore(bNode *node) {
        node->Next = this;
        node->Prev = Prev;
        Prev->Next = node;
        Prev = node;
    }
};

typedef int (*bNodeCompare)(bNode *, bNode *);
typedef long (*bNodeCompareLong)(bNode *, bNode *);

class bList;
namespace bListSort {
template <class Cmp> bNode *AddSorted(bList &list, Cmp compare, bNode *node);
template <class Cmp> void Sort(bList &list, Cmp compare);
template <class Cmp> void MergeSort(bList &list, Cmp compare);
} // namespace bListSort

class bList {
public:
    bNode HeadNode;

    bList() { InitList(); }
    bList(const bList &) = delete;
    bList &operator=(const bList &) = delete;

    void InitList() { HeadNode.Next = HeadNode.Prev = &HeadNode; }
    bool IsEmpty() const { return HeadNode.Next == &HeadNode; }
    bNode *EndOfList() { return &HeadNode; }
    const bNode *EndOfList() const { return &HeadNode; }
    bNode *GetHead() const { return HeadNode.Next; }
    bNode *GetTail() const { return HeadNode.Prev; }

    bNode *AddHead(bNode *node) {
        HeadNode.AddAfter(node);
        return node;
    }
    bNode *AddTail(bNode *node) {
        HeadNode.AddBefore(node);
        return node;
    }
    bNode *AddBefore(bNode *at, bNode *node) {
        at->AddBefore(node);
        return node;
    }
    bNode *AddAfter(bNode *at, bNode *node) {
        at->AddAfter(node);
        return node;
    }
    bNode *Remove(bNode *node) { return node->Remove(); }
    bNode *RemoveHead() { return IsEmpty() ? nullptr : HeadNode.Next->Remove(); }
    bNode *RemoveTail() { return IsEmpty() ? nullptr : HeadNode.Prev->Remove(); }

    // Move every element of other, in order, to the end (or front) of this list.
    void AddTail(bList *other);
    void AddHead(bList *other);

    // Neighbours that wrap around the sentinel; null for an empty list.
    bNode *GetNextCircular(bNode *node) const {
        bNode *n = node->Next;
        return n == &HeadNode ? (IsEmpty() ? nullptr : HeadNode.Next) : n;
    }
    bNode *GetPrevCircular(bNode *node) const {
        bNode *p = node->Prev;
        return p == &HeadNode ? (IsEmpty() ? nullptr : HeadNode.Prev) : p;
    }

    int CountElements() const { return TraversebList(nullptr); }
    bool IsInList(const bNode *node) const { return node && TraversebList(node) != 0; }
    // 0-based position of node, -1 when it is not in the list.
    int GetNodeNumber(const bNode *node) const { return TraversebList(node) - 1; }

    // The element at 0-based position n; the sentinel once n passes the end.
    bNode *GetNode(int n);
    // With a node: its 1-based position or 0; with null: the element count.
    int TraversebList(const bNode *node) const;

    // Repairs the links of the first and last elements after this list
    // head was moved in memory by delta bytes.
    void FixListAfterMemMove(int delta);

    bNode *AddSorted(bNodeCompare compare, bNode *node);
    bNode *AddSorted(bNodeCompareLong compare, bNode *node);

    // compare(a, b) non-zero: a may stay before b. Stable.
    void Sort(bNodeCompare compare);
    void Sort(bNodeCompareLong compare);
    void MergeSort(bNodeCompare compare);
    void MergeSort(bNodeCompareLong compare);
};

template <class T> struct bTNode : public bNode {
    T *GetNext() const { return static_cast<T *>(Next); }
    T *GetPrev() const { return static_cast<T *>(Prev); }
    T *Remove() { return static_cast<T *>(bNode::Remove()); }
    void AddAfter(T *node) { bNode::AddAfter(node); }
    void AddBefore(T *node) { bNode::AddBefore(node); }
};

// EndOfList() stays the head node of bList. Loops step from the last element
// to the head through T (GetNext, or GetHead of an empty list) before they
// compare it with EndOfList(), so the head is aligned as the most aligned
// listed element (vectors) is; T may still be incomplete where a list is
// declared, so that is a fixed figure, checked where T is used. Stored
// records link through bList32 instead, so no file layout holds one.
inline constexpr size_t bListHeadAlignment = 16;

template <class T> class alignas(bListHeadAlignment) bTList : public bList {
public:
    T *GetHead() const {
        static_assert(alignof(T) <= bListHeadAlignment, "a listed element more aligned than a list head");
        return static_cast<T *>(HeadNode.Next);
    }
    T *GetTail() const { return static_cast<T *>(HeadNode.Prev); }
    T *AddHead(T *node) { return static_cast<T *>(bList::AddHead(node)); }
    T *AddTail(T *node) { return static_cast<T *>(bList::AddTail(node)); }
    void AddHead(bTList<T> *other) { bList::AddHead(other); }
    void AddTail(bTList<T> *other) { bList::AddTail(other); }
    T *AddBefore(bNode *at, T *node) { return static_cast<T *>(bList::AddBefore(at, node)); }
    T *AddAfter(bNode *at, T *node) { return static_cast<T *>(bList::AddAfter(at, node)); }
    T *Remove(T *node) { return static_cast<T *>(bList::Remove(node)); }
    T *RemoveHead() { return static_cast<T *>(bList::RemoveHead()); }
    T *RemoveTail() { return static_cast<T *>(bList::RemoveTail()); }
    T *GetNode(int n) { return static_cast<T *>(bList::GetNode(n)); }
    T *GetNextCircular(T *node) const { return static_cast<T *>(bList::GetNextCircular(node)); }
    T *GetPrevCircular(T *node) const { return static_cast<T *>(bList::GetPrevCircular(node)); }

    template <class R> T *AddSorted(R (*compare)(T *, T *), T *node) {
        return static_cast<T *>(bListSort::AddSorted(*this, Typed(compare), node));
    }
    template <class R> void Sort(R (*compare)(T *, T *)) { bListSort::Sort(*this, Typed(compare)); }
    template <class R> void MergeSort(R (*compare)(T *, T *)) { bListSort::MergeSort(*this, Typed(compare)); }

    void DeleteAllElements() {
        while (!IsEmpty())
            delete RemoveHead();
    }

    class iterator {
    public:
        explicit iterator(bNode *n) : mNode(n) {}
        T *operator*() const { return static_cast<T *>(mNode); }
        T *operator->() const { return static_cast<T *>(mNode); }
        iterator &operator++() {
            mNode = mNode->Next;
            return *this;
        }
        iterator &operator--() {
            mNode = mNode->Prev;
            return *this;
        }
        bool operator==(const iterator &o) const { return mNode == o.mNode; }
        bool operator!=(const iterator &o) const { return mNode != o.mNode; }

    private:
        bNode *mNode;
    };
    class reverse_iterator {
    public:
        explicit reverse_iterator(bNode *n) : mNode(n) {}
        T *operator*() const { return static_cast<T *>(mNode); }
        T *operator->() const { return static_cast<T *>(mNode); }
        reverse_iterator &operator++() {
            mNode = mNode->Prev;
            return *this;
        }
        bool operator==(const reverse_iterator &o) const { return mNode == o.mNode; }
        bool operator!=(const reverse_iterator &o) const { return mNode != o.mNode; }

    private:
        bNode *mNode;
    };

    iterator begin() { return iterator(HeadNode.Next); }
    iterator end() { return iterator(&HeadNode); }
    reverse_iterator rbegin() { return reverse_iterator(HeadNode.Prev); }
    reverse_iterator rend() { return reverse_iterator(&HeadNode); }
    T *front() const { return GetHead(); }
    T *back() const { return GetTail(); }

private:
    template <class R> static auto Typed(R (*compare)(T *, T *)) {
        return [compare](bNode *a, bNode *b) { return compare(static_cast<T *>(a), static_cast<T *>(b)); };
    }
};

// A list node holding a pointer to the listed object; nodes come from the
// shared pointer-node slot pool.
struct bPNode : public bTNode<bPNode> {
    void *Object;

    void *GetObject() const { return Object; }
    static void *Malloc();
    static void Free(void *p);
    static void *operator new(size_t) noexcept { return Malloc(); }
    static void operator delete(void *p) { Free(p); }
};

struct SlotPool;
extern SlotPool *bPNodeSlotPool;
extern bool bPListWantToClose;

SlotPool *bPListInit(int numSlots);
void bPListClose();

template <class T> class bPList : public bTList<bPNode> {
public:
    // These return null, adding nothing, when no node can be had.
    bPNode *AddHead(T *object) {
        bPNode *n = NewNode(object);
        return n ? bTList<bPNode>::AddHead(n) : nullptr;
    }
    bPNode *AddTail(T *object) {
        bPNode *n = NewNode(object);
        return n ? bTList<bPNode>::AddTail(n) : nullptr;
    }
    bPNode *AddBefore(bNode *at, T *object) {
        bPNode *n = NewNode(object);
        return n ? bTList<bPNode>::AddBefore(at, n) : nullptr;
    }
    bPNode *AddAfter(bNode *at, T *object) {
        bPNode *n = NewNode(object);
        return n ? bTList<bPNode>::AddAfter(at, n) : nullptr;
    }
    // These unlink the node and give it back to the slot pool.
    void Remove(bNode *node) { delete static_cast<bPNode *>(node->Remove()); }
    void RemoveHead() {
        if (!IsEmpty())
            Remove(GetHead());
    }
    void RemoveTail() {
        if (!IsEmpty())
            Remove(GetTail());
    }

private:
    static bPNode *NewNode(T *object) {
        bPNode *n = new bPNode;
        if (n)
            n->Object = object;
        return n;
    }
};

namespace bListSort {

template <class Cmp> bNode *AddSorted(bList &list, Cmp compare, bNode *node) {
    bNode *at = list.GetHead();
    while (at != list.EndOfList() && compare(node, at) != 0)
        at = at->Next;
    at->AddBefore(node);
    return node;
}

// Bottom-up merge of runs of length 1, 2, 4, ... in place; stable.
template <class Cmp> void MergeSort(bList &list, Cmp compare) {
    if (list.IsEmpty())
        return;
    bNode *end = list.EndOfList();
    bNode *chain = list.GetHead();
    end->Prev->Next = nullptr;

    for (int k = 1;; k *= 2) {
        bNode *p = chain;
        bNode *head = nullptr;
        bNode *tail = nullptr;
        int merges = 0;
        while (p) {
            merges++;
            bNode *q = p;
            int psize = 0;
            for (int i = 0; i < k && q; i++) {
                psize++;
                q = q->Next;
            }
            int qsize = k;
            while (psize > 0 || (qsize > 0 && q)) {
                bNode *e;
                if (psize == 0) {
                    e = q;
                    q = q->Next;
                    qsize--;
                } else if (qsize == 0 || !q) {
                    e = p;
                    p = p->Next;
                    psize--;
                } else if (compare(p, q) <= 0) {
                    e = q;
                    q = q->Next;
                    qsize--;
                } else {
                    e = p;
                    p = p->Next;
                    psize--;
                }
                if (tail)
                    tail->Next = e;
                else
                    head = e;
                e->Prev = tail;
                tail = e;
            }
            p = q;
        }
        tail->Next = nullptr;
        chain = head;
        if (merges <= 1) {
            end->Next = head;
            head->Prev = end;
            tail->Next = end;
            end->Prev = tail;
            return;
        }
    }
}

// One pass that repairs neighbours; only a list it did not leave sorted
// goes on to the merge sort.
template <class Cmp> void Sort(bList &list, Cmp compare) {
    bNode *end = list.EndOfList();
    bNode *node = list.GetHead();
    int moves = 0;
    while (node != end && node->Next != end) {
        bNode *next = node->Next;
        if (compare(node, next) != 0) {
            node = next;
        } else {
            next->Remove();
            node->AddBefore(next);
            moves++;
        }
    }
    if (moves)
        MergeSort(list, compare);
}

} // namespace bListSort

// Singly linked lists with head and tail: an element begins with its next
// link, nodes are appended at the tail, and the list frees nothing.
template <class T> struct bSNode {
    T *Next = nullptr;
    T *GetNext() const { return Next; }
};

template <class T> class bSList {
public:
    bSList() = default;
    bSList(const bSList &) = delete;
    bSList &operator=(const bSList &) = delete;

    bool IsEmpty() const { return Head == nullptr; }
    T *GetHead() const { return Head; }
    T *GetTail() const { return Tail; }
    void AddTail(T *node) {
        node->Next = nullptr;
        if (Tail)
            Tail->Next = node;
        else
            Head = node;
        Tail = node;
    }
    // Forgets every node without touching them.
    void Clear() { Head = Tail = nullptr; }
    // Unlinks and answers the first node; null when empty.
    T *RemoveHead() {
        T *n = Head;
        if (n) {
            Head = n->Next;
            if (!Head)
                Tail = nullptr;
            n->Next = nullptr;
        }
        return n;
    }
    int CountElements() const {
        int n = 0;
        for (const T *p = Head; p; p = p->Next)
            ++n;
        return n;
    }

    template <class P> struct Iterator {
        P *Node;
        P &operator*() const { return *Node; }
        P *operator->() const { return Node; }
        Iterator &operator++() {
            Node = Node->Next;
            return *this;
        }
        bool operator!=(const Iterator &o) const { return Node != o.Node; }
    };
    Iterator<T> begin() { return {Head}; }
    Iterator<T> end() { return {nullptr}; }
    Iterator<const T> begin() const { return {Head}; }
    Iterator<const T> end() const { return {nullptr}; }

private:
    T *Head = nullptr;
    T *Tail = nullptr;
};
