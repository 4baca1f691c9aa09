#pragma once
// Intrusive circular lists with the head node as sentinel, for the
// run-time objects of the shot engine (groups, contexts, handlers).

struct ICENode {
    ICENode *Next = this;
    ICENode *Prev = this;

    void Remove() {
        Prev->Next = Next;
        Next->Prev = Prev;
        Next = Prev = this;
    }
};

struct ICEList {
    ICENode HeadNode;

    ICEList() = default;
    ICEList(const ICEList &) = delete;
    ICEList &operator=(const ICEList &) = delete;

    bool IsEmpty() const { return HeadNode.Next == &HeadNode; }
    ICENode *GetHead() const { return HeadNode.Next; }
    const ICENode *EndOfList() const { return &HeadNode; }
    void AddTail(ICENode *n) {
        n->Prev = HeadNode.Prev;
        n->Next = &HeadNode;
        HeadNode.Prev->Next = n;
        HeadNode.Prev = n;
    }
    // The i-th node after the head, or the head itself when the list is shorter.
    ICENode *GetNode(int i) const {
        ICENode *n = HeadNode.Next;
        for (; i > 0 && n != &HeadNode; --i)
            n = n->Next;
        return i < 0 ? const_cast<ICENode *>(&HeadNode) : n;
    }
};

template <class T> struct ICETNode : ICENode {};

// Nodes are cast to T only once they are known not to be the head.
template <class T> struct ICETList : ICEList {
    // The first entry, or null when empty.
    T *GetHead() const { return IsEmpty() ? nullptr : static_cast<T *>(HeadNode.Next); }
    // The entry after n, or null at the end.
    T *GetNext(const T *n) const {
        ICENode *next = static_cast<const ICENode *>(n)->Next;
        return next == &HeadNode ? nullptr : static_cast<T *>(next);
    }
    // Null past the end.
    T *GetNode(int i) const {
        ICENode *n = ICEList::GetNode(i);
        return n == &HeadNode ? nullptr : static_cast<T *>(n);
    }
};
