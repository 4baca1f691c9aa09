#pragma once
// The root of the interface-package engine: the active packages by
// priority, the idle and library lists, pads and mouse, the message queue
// and the queue of package commands, markers and remembered buttons.

#include "FEng/FEButtonMapTables.hpp"
#include "FEng/FEGameInterface.hpp"
#include "FEng/FEJoyPad.hpp"
#include "FEng/FEList.hpp"
#include "FEng/FEMessageResponse.hpp"
#include "FEng/FEObject.hpp"
#include "FEng/FEPackage.hpp"
#include "FEng/FEPackagePriorities.hpp"
#include "FEng/FETypeLib.hpp"

#include <cstdint>

// A queued push, pop, switch or control transfer; the node name is the
// package name of a push or switch.
class FEPackageCommand : public FENode {
public:
    enum Bits : int32_t {
        Pop = 1,
        Push = 2,
        ToParent = 4,
        ToChild = 8,
        DuringErrorScreen = 16,
    };
    int32_t iCommand = 0;
    uint32_t uControlMask = 0;
    // The package that had control when the command was queued, or the one given.
    FEPackage *pPackage = nullptr;

    FEPackageCommand *GetNext() const { return static_cast<FEPackageCommand *>(next); }
};

struct FERecordedButton {
    uint32_t PackageHash;
    uint32_t ButtonGUID;
};

class FEngine : public FEngAllocated {
public:
    static constexpr int NUM_PAD_BUTTONS = 19;
    static constexpr int NUM_PACKAGE_MARKERS = 16;
    static constexpr int PACKAGE_MARKER_CHARS = 256;
    static constexpr int NUM_RECORDED_BUTTONS = 32;
    // Beyond the messages waiting when processing starts, how many more one
    // call handles; the rest wait for the next.
    static constexpr uint32_t MESSAGE_BUDGET = 1024;
    // Beyond any authored screen: a response that sends more messages than
    // it handles would grow the queue without end; further messages are
    // dropped until it drains.
    static constexpr uint32_t MAX_QUEUED_MESSAGES = 4096;

    bool bExecuting = true;
    bool bMouseActive = false;
    bool bLoadObjectNames = true;
    bool bLoadScriptNames = true;
    FEJoyPad *pJoyPad = nullptr;
    FEMouse Mouse;
    uint32_t FastRep = 0;
    uint32_t FastRepCache = 0;
    uint32_t PadHoldRegistered = 0;
    int32_t HoldDecrement[NUM_PAD_BUTTONS] = {};
    FEObject *HeldButtons[NUM_PAD_BUTTONS] = {};
    FEButtonWrapMode WrapMode = Wrap_None;
    uint32_t NumJoyPads = 0;
    uint16_t uGroupContext = 0;
    FEPackageList PackList;
    FEList IdleList;
    FEList LibraryList;
    FEGameInterface *pInterface = nullptr;
    FEObjectSorter<1024> Sorter;
    FEMinList MsgQ;
    FEList PackageCommands;
    FETypeLib TypeLib;
    int32_t CurrentPackageRecordIndex = 0;
    char RecordedPackageNames[NUM_PACKAGE_MARKERS][PACKAGE_MARKER_CHARS] = {};
    int32_t NextButtonRecordIndex = 0;
    FERecordedButton RecordedPackageButtons[NUM_RECORDED_BUTTONS] = {};
    bool bErrorScreenMode = false;
    int32_t NumErrorPackages = 0;
    bool bRenderedRecently = false;
    // The next object GUID.
    static uint32_t SysGUID;
    bool bDebugMessages = false;

    FEngine();
    FEngine(const FEngine &) = delete;
    FEngine &operator=(const FEngine &) = delete;
    ~FEngine();

    void SetNumJoyPads(uint32_t n);
    void SetExecution(bool b);
    void SetProcessInput(FEPackage *package, bool b) {
        if (package)
            package->bInputEnabled = b;
    }

    // Messages.
    void QueueMessage(uint32_t msg, FEObject *from, FEPackage *pkg, const FEMsgTarget &target, uint32_t mask);
    void SendMessageToGame(uint32_t msg, FEObject *from, FEPackage *pkg, uint32_t mask);
    void ProcessMessageQueue();
    void ProcessObjectMessage(FEObject *obj, FEPackage *pkg, uint32_t msg, uint32_t mask);
    void ProcessGlobalMessage(FEPackage *pkg, uint32_t msg, uint32_t mask);
    void ProcessResponses(FEMessageResponse *responses, FEObject *obj, FEPackage *pkg, uint32_t mask);
    // A package's objects that answer the message, through its target list.
    void ProcessTargetList(FEPackage *pkg, uint32_t msg, uint32_t mask);
    // Drops the queued messages a package sent (its objects are their
    // targets), before the package goes away.
    void PurgeMessagesFor(FEPackage *package);
    uint32_t GetNumQueuedMessages() const { return MsgQ.GetNumElements(); }

    // Package commands.
    void QueuePackagePush(const char *name, uint32_t mask) {
        QueuePackageCommand(FEPackageCommand::Push, mask, name);
    }
    void QueuePackageSwitch(const char *name, uint32_t mask) {
        QueuePackageCommand(FEPackageCommand::Pop | FEPackageCommand::Push, mask, name);
    }
    void QueuePackagePop() { QueuePackageCommand(FEPackageCommand::Pop, 0, nullptr); }
    void QueuePackageCommand(int command, uint32_t mask, const char *name);
    void QueuePackageUserTransfer(FEPackage *package, bool bToChild, uint32_t mask);
    uint32_t HandOffPackageControlMask(FEPackage *package, uint32_t mask);
    FEPackage *FindPackageWithControl() const;
    FEPackageCommand *FindQueuedNodeWithControl() const;
    bool IsPackageActive(const FEPackage *package) const { return PackList.Contains(package); }

    // Packages.
    FEPackage *LoadPackage(const void *data, uint32_t size, bool bLibrary);
    FEPackage *PushPackage(const char *name, int priority, uint32_t controllers, bool bErrorScreen);
    bool UnloadPackage(FEPackage *package);
    bool UnloadLibraryPackage(FEPackage *library);
    FEPackage *PushErrorPackage(const char *name, uint32_t mask);
    void PopErrorPackage();
    void AddToIdleList(FEPackage *package);
    FEPackage *FindIdlePackage(const char *name) const;
    FEPackage *GetFirstLibrary() const { return static_cast<FEPackage *>(LibraryList.head); }
    void AddToLibraryList(FEPackage *package) { LibraryList.AddTail(package); }
    void RemoveFromLibraryList(FEPackage *package) { LibraryList.RemNode(package); }
    FEPackage *FindLibraryPackage(uint32_t hash) const;
    // The active package of that name (without regard to case), or null.
    FEPackage *FindActivePackage(const char *name) const;
    void ProcessPackageCommands();
    int GetNumPackagesBelowPriority(int priority) const;
    void SetInitialState();
    bool ForAllObjects(FEObjectCallback *callback);

    // One pass: pads, input, package updates, messages, package commands.
    void Update(int ticks, int flag);
    void ProcessPadsForPackage(FEPackage *package);
    void ProcessMouseForPackage(FEPackage *package);
    void Render();

    // Remembered buttons and package markers.
    void RecordLastPackageButton(uint32_t packageHash, uint32_t buttonGUID);
    uint32_t RecallLastPackageButton(uint32_t packageHash) const;
    bool RecordPackageMarker(const char *name);
    const char *RecallPackageMarker();
    void ClearPackageMarkers();

private:
    void DeliverMessage(FEMessageNode *node);
    bool IsPackageAllowed(const FEPackage *p) const;
    void SendToButton(FEPackage *pkg, FEObject *button, uint32_t msg, uint32_t mask);
    void RenderObjects(FEObject *first, const FEMatrix4 &groupMatrix, const FEMatrix4 &combined,
                       const FEMatrix4 &view, uint16_t context);
    bool mbMessageBudgetReported = false;
    bool mbQueueFullReported = false;
};
