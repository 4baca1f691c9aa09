#pragma once
// Alpha-sorted drawing: one sort key per draw of a texture that asks for
// it, each with its own data list and depth, collected per render target
// and sorted once a frame before the alpha pass: by the texture's
// rendering order, then far to near.

#include "Lumivex/eDmaE.hpp"

class eActiveTexture;

template <class T> struct eSNode { T *Next; };

template <class T> struct eSList {
    T *Head;
    T **TailPtr;

    void Init() {
        Head = nullptr;
        TailPtr = &Head;
    }
    void AddTail(T *node) {
        node->Next = nullptr;
        *TailPtr = node;
        TailPtr = &node->Next;
    }
};

struct eAlphaSortKey : public eSNode<eAlphaSortKey> {
    eDmaDataList *DmaDataList;
    eActiveTexture *ActiveTexture;
    float Z;
};

struct eAlphaList : public eSList<eAlphaSortKey> {
    int NumKeys;

    void Init() {
        eSList<eAlphaSortKey>::Init();
        NumKeys = 0;
    }
    void Append(eAlphaSortKey *key) {
        AddTail(key);
        NumKeys += 1;
    }
};

constexpr int kNumAlphaLists = 23;
extern eAlphaList RenderTargetAlphaLists[kNumAlphaLists];

// A key with its data list from frame memory, or null.
eAlphaSortKey *eNewAlphaSortKey();
// 1 when the list was sorted; 0 for an empty list or without frame memory.
int SortAlphaKeys(eAlphaList *alpha_list);
// Sorts copies of the list's keys; returns the buffer holding the result.
eAlphaSortKey *RadixSortAlphaKeys(eAlphaSortKey *sorted_buffer0, eAlphaSortKey *sorted_buffer1,
                                  eAlphaList *alpha_list);
void TestSort();
// Empties every target's alpha list.
void eInitAlphaLists();
