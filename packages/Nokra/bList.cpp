/*
 * Splices, searches and sorts circular doubly linked lists whose head node closes the ring, and
 * manages the slot pool behind bPNode. Sorting is passed on to bListSort. The pool is created on
 * first use, and a close requested while nodes are still allocated waits for the last
 * bPNode::Free.
 */
#include "Nokra/bList.hpp"
#include "Nokra/bSlotPool.hpp"

#include <cstdint>

// Moves all nodes in constant time, keeping their order, and leaves the other list empty.
void bList::AddTail(bList *other) {
    if (other == this || other->IsEmpty())
        return;
    bNode *first = other->HeadNode.Next;
    bNode *last = other->HeadNode.Prev;
    bNode *tail = HeadNode.Prev;
    tail->Next = first;
    first->Prev = tail;
    last->Next = &HeadNode;
    HeadNode.Prev = last;
    other->InitList();
}

void bList::AddHead(bList *other) {
    if (other == this || other->IsEmpty())
        return;
    bNode *first = other->HeadNode.Next;
    bNode *last = other->HeadNode.Prev;
    bNode *head = HeadNode.Next;
    last->Next = head;
    head->Prev = last;
    first->Prev = &HeadNode;
    HeadNode.Next = first;
    other->InitList();
}

// Counts from 0. An index past the end returns the address of the head node, not null.
bNode *bList::GetNode(int n) {
    bNode *node = HeadNode.Next;
    for (int i = 0; i < n && node != &HeadNode; i++)
        node = node->Next;
    return node;
}

// Returns the node's position counted from 1, or 0 if absent; null returns the list's length.
int bList::TraversebList(const bNode *node) const {
    int count = 0;
    for (const bNode *n = HeadNode.Next; n != &HeadNode; n = n->Next) {
        count++;
        if (n == node)
            return count;
    }
    return node ? 0 : count;
}

// For a moved head whose nodes stayed in place; delta is new address minus old. An empty list
// still points to the old head, so it is reset.
void bList::FixListAfterMemMove(int delta) {
    const bNode *old = reinterpret_cast<const bNode *>(reinterpret_cast<const uint8_t *>(&HeadNode) - delta);
    if (HeadNode.Next == old || HeadNode.Prev == old) {
        InitList();
        return;
    }
    HeadNode.Next->Prev = &HeadNode;
    HeadNode.Prev->Next = &HeadNode;
}

bNode *bList::AddSorted(bNodeCompare compare, bNode *node) {
    return bListSort::AddSorted(*this, compare, node);
}
bNode *bList::AddSorted(bNodeCompareLong compare, bNode *node) {
    return bListSort::AddSorted(*this, compare, node);
}
void bList::Sort(bNodeCompare compare) {
    bListSort::Sort(*this, compare);
}
void bList::Sort(bNodeCompareLong compare) {
    bListSort::Sort(*this, compare);
}
void bList::MergeSort(bNodeCompare compare) {
    bListSort::MergeSort(*this, compare);
}
void bList::MergeSort(bNodeCompareLong compare) {
    bListSort::MergeSort(*this, compare);
}

// ---- pointer lists ----

SlotPool *bPNodeSlotPool = nullptr;
bool bPListWantToClose = false;

// An existing pool is kept, whatever numSlots says, and a waiting close is cancelled.
SlotPool *bPListInit(int numSlots) {
    if (!bPNodeSlotPool)
        bPNodeSlotPool = bNewSlotPool(sizeof(bPNode), numSlots, "bPNode SlotPool", 0);
    bPListWantToClose = false;
    return bPNodeSlotPool;
}

void bPListClose() {
    if (!bPNodeSlotPool)
        return;
    if (bPNodeSlotPool->NumAllocatedSlots == 0) {
        bDeleteSlotPool(bPNodeSlotPool);
        bPNodeSlotPool = nullptr;
        bPListWantToClose = false;
    } else {
        bPListWantToClose = true;
    }
}

void *bPNode::Malloc() {
    if (!bPNodeSlotPool)
        bPListInit(256);
    return bOMalloc(bPNodeSlotPool);
}

void bPNode::Free(void *p) {
    if (!p || !bPNodeSlotPool)
        return;
    bFree(bPNodeSlotPool, p);
    // Completes a close that bPListClose had to postpone.
    if (bPListWantToClose && bPNodeSlotPool->NumAllocatedSlots == 0)
        bPListClose();
}
