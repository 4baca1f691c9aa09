/*
 * Supplies the default list drawing: one RenderObject call per entry, and none when count is zero
 * or negative.
 */
#include "FEng/FEGameInterface.hpp"

#include "FEng/FEObject.hpp"

void FEGameInterface::RenderObjectList(FEObjectListEntry *entries, int count) {
    for (int i = count - 1; i >= 0; --i)
        RenderObject(entries[i].pObj);
}
