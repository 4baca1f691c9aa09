/*
 * Keeps the two-way links of an open-ended offset list in step with its Head and Tail. Offset 0
 * marks both ends, so every insertion or removal patches either a neighbour or, where there is
 * none, the list head itself.
 */
#include "Nokra/bList32.hpp"

#include "Nokra/bList.hpp"

bNode32 *bList32::AddHead(bNode32 *node) {
    // Copying Head before it is overwritten also covers an empty list, whose offset 0 marks node
    // as the tail.
    node->Prev.Offset = 0;
    node->Next = Head;
    if (bNode32 *first = Head.get())
        first->Prev.set(node);
    else
        Tail.set(node);
    Head.set(node);
    return node;
}

bNode32 *bList32::AddTail(bNode32 *node) {
    node->Next.Offset = 0;
    node->Prev = Tail;
    if (bNode32 *last = Tail.get())
        last->Next.set(node);
    else
        Head.set(node);
    Tail.set(node);
    return node;
}

bNode32 *bList32::AddBefore(bNode32 *at, bNode32 *node) {
    bNode32 *before = at->GetPrev();
    if (!before)
        return AddHead(node);
    node->Prev.set(before);
    node->Next.set(at);
    before->Next.set(node);
    at->Prev.set(node);
    return node;
}

bNode32 *bList32::Remove(bNode32 *node) {
    // Node must belong to this list: with both links 0 it would pass for the sole element and
    // empty the list.
    bNode32 *next = node->GetNext();
    bNode32 *prev = node->GetPrev();
    if (prev)
        prev->Next = node->Next;
    else
        Head = node->Next;
    if (next)
        next->Prev = node->Prev;
    else
        Tail = node->Prev;
    node->Next.Offset = node->Prev.Offset = 0;
    return node;
}

int bList32::CountElements() const {
    int n = 0;
    for (bNode32 *p = GetHead(); p; p = p->GetNext())
        ++n;
    return n;
}

bool bList32::IsInList(const bNode32 *node) const {
    for (bNode32 *p = GetHead(); p; p = p->GetNext())
        if (p == node)
            return true;
    return false;
}

void *bPNode32::operator new(size_t) noexcept {
    // Shares bPNode's pool; being noexcept, a null here makes the new expression yield null.
    return bPNode::Malloc();
}

void bPNode32::operator delete(void *p) {
    bPNode::Free(p);
}
