/*
 * Stores the commands that answer a message and the lists of objects a message goes to. A response
 * owns its parameter text and a message response owns its array, so copying duplicates the text
 * and resizing copies entries over before the old array goes. A target list owns its pointer array
 * but not the objects in it.
 */
#include "FEng/FEMessageResponse.hpp"

#include "Nokra/bMemory.hpp"

constinit ObjectPool<FEMessageResponse, 64> FEMessageResponse::NodePool;

FEResponse &FEResponse::operator=(const FEResponse &src) {
    if (this == &src)
        return *this;
    // This also zeroes ResponseParam, so it has to run before the fields are copied.
    ReleaseParam();
    ResponseID = src.ResponseID;
    ResponseParam = src.ResponseParam;
    ResponseTarget = src.ResponseTarget;
    pParamText = FEngStrDup(src.pParamText);
    return *this;
}

void FEResponse::SetParam(const char *text) {
    ReleaseParam();
    pParamText = FEngStrDup(text);
}

void FEResponse::ReleaseParam() {
    bFree(pParamText);
    pParamText = nullptr;
    ResponseParam = 0;
}

void FEMessageResponse::SetCount(uint32_t n) {
    if (n == Count)
        return;
    if (n == 0) {
        PurgeResponses();
        return;
    }
    FEResponse *list = new FEResponse[n];
    for (uint32_t i = 0; i < n && i < Count; ++i)
        list[i] = pResponseList[i];
    // The kept entries have their own copies of the text by now. Pointers obtained from
    // GetResponse become invalid here.
    delete[] pResponseList;
    pResponseList = list;
    Count = n;
}

void FEMessageResponse::PurgeResponses() {
    // delete[] destroys the entries last first.
    delete[] pResponseList;
    pResponseList = nullptr;
    Count = 0;
}

int FEMessageResponse::FindResponse(uint32_t command) const {
    for (uint32_t i = 0; i < Count; ++i)
        if (pResponseList[i].ResponseID == command)
            return static_cast<int>(i);
    return -1;
}

// Depth counts open conditions, so a nested Else is passed over. For If, If, Else, EndIf, Else,
// EndIf, index 0 gives 4: the Else at 2 is met at depth 2.
uint32_t FEMessageResponse::FindConditionBranchTarget(uint32_t i) const {
    if (i + 1 >= Count)
        return Count;
    int depth = 1;
    for (uint32_t k = i + 1; k < Count; ++k) {
        uint32_t id = pResponseList[k].ResponseID;
        if (id == MR_IfScriptEquals || id == MR_IfScriptNotEquals) {
            depth += 1;
        } else if (id == MR_EndIf) {
            depth -= 1;
            if (depth == 0)
                return k;
        } else if (id == MR_Else && depth == 1) {
            return k;
        }
    }
    return Count;
}

FEMsgTargetList::~FEMsgTargetList() {
    bFree(pTargets);
}

void FEMsgTargetList::Allocate(uint32_t n) {
    if (n == 0) {
        bFree(pTargets);
        pTargets = nullptr;
        Alloc = Count = 0;
        return;
    }
    auto **targets = static_cast<FEObject **>(FEngMalloc(n * static_cast<uint32_t>(sizeof(FEObject *))));
    if (!targets)
        return;
    uint32_t keep = Count < n ? Count : n;
    for (uint32_t i = 0; i < keep; ++i)
        targets[i] = pTargets[i];
    bFree(pTargets);
    pTargets = targets;
    Alloc = n;
    Count = keep;
}

void FEMsgTargetList::AppendTarget(FEObject *obj) {
    if (Count >= Alloc)
        Allocate(Alloc + 1);
    // Allocate leaves the old array in place when memory runs out, and the target is then dropped.
    if (Count < Alloc)
        pTargets[Count++] = obj;
}
