#pragma once
// Message responses: the small programs of response commands with which
// objects and packages answer messages, the queued message record with its
// target, and the per-message target lists of a package.

#include "FEng/FEList.hpp"
#include "FEng/FEMessageIds.hpp"
#include "FEng/FEResponseCommands.hpp"

#include <cstdint>

class FEObject;
class FEPackage;

// One command.
struct FEResponse : FEngAllocated {
    uint32_t ResponseID = 0;
    // A message identifier, script id, GUID or flag.
    uint32_t ResponseParam = 0;
    uint32_t ResponseTarget = 0;
    // The package name of the package commands.
    char *pParamText = nullptr;

    FEResponse() = default;
    FEResponse(const FEResponse &src) { *this = src; }
    FEResponse &operator=(const FEResponse &src);
    ~FEResponse() { ReleaseParam(); }

    void SetParam(const char *text);
    void ReleaseParam();
    // The commands whose parameter is a package name.
    static bool TakesText(uint32_t responseID) {
        return responseID == MR_SwitchToPackage || responseID == MR_PushPackageGlobal ||
               responseID == MR_PushPackageCurrent || responseID == MR_PushPackageNone;
    }
};

class FEMessageResponse : public FEMinNode {
public:
    uint32_t MsgID = 0;
    uint32_t Count = 0;
    FEResponse *pResponseList = nullptr;

    static ObjectPool<FEMessageResponse, 64> NodePool;
    static void *operator new(std::size_t) { return NodePool.AllocSingle(); }
    static void operator delete(void *p) { NodePool.FreeSingle(p); }

    FEMessageResponse() = default;
    FEMessageResponse(const FEMessageResponse &) = delete;
    FEMessageResponse &operator=(const FEMessageResponse &) = delete;
    ~FEMessageResponse() override { PurgeResponses(); }

    void SetCount(uint32_t n);
    void PurgeResponses();
    int FindResponse(uint32_t command) const;
    // The index where a condition at i jumps to: its matching Else or EndIf,
    // or Count.
    uint32_t FindConditionBranchTarget(uint32_t i) const;
    FEResponse *GetResponse(uint32_t i) const { return i < Count ? &pResponseList[i] : nullptr; }
    FEMessageResponse *GetNext() const { return static_cast<FEMessageResponse *>(next); }
};

// The target of a queued message: an object, or one of the special targets.
struct FEMsgTarget {
    enum Kind : uint32_t { Special, Object };
    Kind eKind = Special;
    uint32_t SpecialTarget = FETarget_AllPackages;
    FEObject *pObject = nullptr;

    static FEMsgTarget ToObject(FEObject *obj) {
        FEMsgTarget t;
        t.eKind = Object;
        t.pObject = obj;
        return t;
    }
    static FEMsgTarget ToSpecial(uint32_t target) {
        FEMsgTarget t;
        t.SpecialTarget = target;
        return t;
    }
    bool IsObject() const { return eKind == Object; }
    bool Is(uint32_t special) const { return eKind == Special && SpecialTarget == special; }
};

class FEMessageNode : public FEMinNode {
public:
    FEObject *pMsgFrom = nullptr;
    FEMsgTarget pMsgTarget;
    FEPackage *pFromPackage = nullptr;
    uint32_t MsgID = 0;
    uint32_t ControlMask = 0;

    FEMessageNode *GetNext() const { return static_cast<FEMessageNode *>(next); }
};

// The objects of a package that respond to one message, depth first.
class FEMsgTargetList : public FEngAllocated {
public:
    uint32_t MsgID = 0;
    uint32_t Alloc = 0;
    uint32_t Count = 0;
    FEObject **pTargets = nullptr;

    FEMsgTargetList() = default;
    FEMsgTargetList(const FEMsgTargetList &) = delete;
    FEMsgTargetList &operator=(const FEMsgTargetList &) = delete;
    ~FEMsgTargetList();

    void Allocate(uint32_t n);
    void AppendTarget(FEObject *obj);
    FEObject *GetTarget(uint32_t i) const { return i < Count ? pTargets[i] : nullptr; }
};
