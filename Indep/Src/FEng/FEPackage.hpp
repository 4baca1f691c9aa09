#pragma once
// Packages: the objects of one screen or overlay, its package-level
// responses, the resources it needs, the lists of objects that respond to
// each message, its library references, current button and mouse states.
// Once per update a package advances its objects' scripts, sends the
// messages they carry, chains scripts, evaluates tracks and keeps the
// objects' dirty flags.

#include "FEng/FEButtonMap.hpp"
#include "FEng/FEList.hpp"
#include "FEng/FEMessageResponse.hpp"
#include "FEng/FEObject.hpp"
#include "FEng/FEPackageTables.hpp"

#include <cstdint>

class FEGameInterface;
class FEGroup;
class FEngine;

struct FEResourceRequest : FEngAllocated {
    uint32_t ID = 0;
    const char *pFilename = nullptr; // into the package's resource names
    uint32_t Type = RT_None;
    uint32_t Flags = 0;
    uint32_t Handle = 0; // filled by the host
    uint32_t UserParam = 0;
    // The pointer-sized handle and parameter the host may give instead.
    void *pHandle = nullptr;
    void *pUserParam = nullptr;
};

struct FELibraryRef : FEngAllocated {
    uint32_t ObjGUID = 0;
    uint32_t PackNameHash = 0xFFFFFFFFu;
    uint32_t LibGUID = 0;
};

struct FEObjectMouseState {
    FEObject *pObject;
    FEPoint Offset; // the object's position in package coordinates
    uint32_t Flags; // bit 0 over, bit 1 left down, bit 2 right down
};

struct FELoadPackageDesc {
    const char *pPackageName;
    uint32_t Type; // the response command
};

struct FELoadPackageDescArray {
    uint32_t Num;
    FELoadPackageDesc *Descs;
};

class FEObjectComment : public FEMinNode {
public:
    uint32_t ObjectGUID = 0;
    char *pStr = nullptr;
    ~FEObjectComment() override;
};

class FEPackage : public FENode {
public:
    bool bExecuting = false;
    bool bUseIdleList = false;
    bool bIsLibrary = false;
    bool bStartEqualsAccept = false;
    bool bErrorScreen = false;
    // Stacking order; for a library, the number of packages using it.
    int32_t Priority = 0;
    uint32_t Controllers = 255;
    uint32_t OldControllers = 255;
    bool bInputEnabled = false;
    uint32_t VersionNumber = 0;
    FEngine *pEnginePtr = nullptr;
    int32_t iTickIncrement = 0;
    char *pFilename = nullptr;
    FEPackage *pParentPackage = nullptr;
    uint32_t UserParam = 0;
    // The game's pointer-sized value.
    void *pUserParam = nullptr;
    FEMinList Objects;
    FEMinList Responses;
    uint32_t NumRequests = 0;
    FEResourceRequest *pRequests = nullptr;
    uint32_t NumMsgTargets = 0;
    FEMsgTargetList *pMsgTargets = nullptr;
    FEList LibrariesUsed;
    uint32_t NumLibRefs = 0;
    FELibraryRef *pLibRefs = nullptr;
    FEObject *pCurrentButton = nullptr;
    FEButtonMap ButtonMap;
    char *pResourceNames = nullptr;
    FEMinList Comments;
    // Dirty bits the update may not clear.
    static uint32_t uHoldDirtyFlags;
    FEObjectMouseState *MouseObjectStates = nullptr;
    int32_t NumMouseObjects = 0;

    FEPackage() = default;
    ~FEPackage() override;

    void SetFilename(const char *name);
    void AddObject(FEObject *obj) { Objects.AddTail(obj); }
    void RemoveObject(FEObject *obj) { Objects.RemNode(obj); }
    void AddResponse(FEMessageResponse *r) { Responses.AddTail(r); }
    FEMessageResponse *FindResponse(uint32_t msg) const;
    FEObject *GetFirstObject() const { return static_cast<FEObject *>(Objects.head); }
    FEPackage *GetNext() const { return static_cast<FEPackage *>(next); }
    FEPackage *GetPrev() const { return static_cast<FEPackage *>(prev); }

    bool ForAllObjects(FEObjectCallback *callback);
    FEObject *FindObjectByHash(uint32_t hash);
    FEObject *FindObjectByGUID(uint32_t guid);

    bool Startup(FEGameInterface *gameInterface);
    void Shutdown(FEGameInterface *gameInterface);
    void InitializePackage();
    void Update(FEngine *engine, int ticks);
    void SetCurrentButton(FEObject *obj, bool sendMessages, bool highlight);
    FEMsgTargetList *GetMessageTargets(uint32_t msg) const;
    // The target lists derived from the objects' responses (replacing any).
    void BuildMessageTargetLists();

    void BuildMouseObjectStateList();
    void AddMouseObjectState(FEObject *obj);
    FEObjectMouseState *GetMouseObjectState(FEObject *obj) const;
    void UpdateMouseObjectOffsets(FEObject *obj);

    void SetNumLibraryRefs(uint32_t n);
    FELibraryRef *FindLibraryReference(uint32_t objGUID) const;

    void UpdateObject(FEObject *obj, int ticks);
    void UpdateObjectTracks(FEObject *obj, FEScript *script);
    void UpdateGroup(FEGroup *group, int ticks);
    void IssueScriptMessages(FEngine *engine, FEObject *obj, FEScript *script, int from, int to);
    void ConnectObjectResources();

private:
    int32_t MouseStateCapacity = 0;
};

// Active packages by ascending priority; the tail is the top of the stack.
class FEPackageList {
public:
    FEMinList Packages;

    // After the last package whose priority is not greater: among equal
    // priorities the newest is on top.
    void AddPackage(FEPackage *p);
    bool RemovePackage(FEPackage *p);
    bool Contains(const FEPackage *p) const;
    void ReplaceParentLinks(FEPackage *oldParent, FEPackage *newParent);
    FEPackage *GetFirstPackage() const { return static_cast<FEPackage *>(Packages.head); }
    FEPackage *GetLastPackage() const { return static_cast<FEPackage *>(Packages.tail); }
    uint32_t GetNumPackages() const { return Packages.GetNumElements(); }
};

// The packages a package can open: its objects' responses that switch to
// or push a package. The count and the bytes of their names (terminators
// included) first; then the array filled into a block of
// FESpawnResponsesSize bytes, names copied behind the descriptions.
void FEGetNumSpawnResponses(FEPackage *package, uint32_t &num, uint32_t &textBytes);
uint32_t FESpawnResponsesSize(uint32_t num, uint32_t textBytes);
FELoadPackageDescArray *FESetSpawnResponses(FEPackage *package, void *block, uint32_t num,
                                            uint32_t textBytes);

// Count, per distinct message, the objects with a response to it.
class FECountMsgs : public FEObjectCallback {
public:
    uint32_t NumMsgs = 0;
    uint32_t Alloc = 0;
    uint32_t *pMsgIDs = nullptr;
    uint32_t *pCounts = nullptr;
    ~FECountMsgs() override;
    bool Callback(FEObject *obj) override;
};

// Appends each object to the target list of each message it answers.
class FEBuildMsgs : public FEObjectCallback {
public:
    FEPackage *pPackage;
    explicit FEBuildMsgs(FEPackage *package) : pPackage(package) {}
    bool Callback(FEObject *obj) override;
};
