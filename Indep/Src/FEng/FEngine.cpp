/*
 * Queues and delivers interface messages, runs the responses they trigger, and collects package
 * commands for a later step. QueueMessage appends a node to MsgQ, ProcessMessageQueue takes nodes
 * from the head, and DeliverMessage picks the receivers by the node's target. Matching response
 * lists run in ProcessResponses, which may queue further messages or package commands. The
 * commands wait in PackageCommands until ProcessPackageCommands stacks or unloads packages, but
 * queueing a push, pop or switch takes control from the package that has it at once. Package
 * markers form a stack and remembered buttons a ring, both in fixed arrays.
 */
#include "FEng/FEngine.hpp"

#include "FEng/FECodeListBox.hpp"
#include "FEng/FEListBox.hpp"
#include "Nokra/bPrintf.hpp"

#include <cstring>

// Numbering starts at 1 because the button records and response parameters use 0 for "no object".
uint32_t FEngine::SysGUID = 1;

FEngine::FEngine() {
    TypeLib.Startup();
}

FEngine::~FEngine() {
    // Messages and commands hold plain pointers to packages and objects, so both queues are
    // emptied before the package lists.
    MsgQ.Purge();
    PackageCommands.Purge();
    PackList.Packages.Purge();
    IdleList.Purge();
    LibraryList.Purge();
    delete[] pJoyPad;
}

// Replaces the whole pad array, so pad state and pending hold decrements do not survive the call.
// Pointers to the old pads are invalid afterwards.
void FEngine::SetNumJoyPads(uint32_t n) {
    delete[] pJoyPad;
    // Pointer and count are reset before the new allocation; with n of 0, or if the allocation
    // throws, the engine is left consistently without pads.
    pJoyPad = nullptr;
    NumJoyPads = 0;
    std::memset(HoldDecrement, 0, sizeof HoldDecrement);
    if (n == 0)
        return;
    pJoyPad = new FEJoyPad[n];
    NumJoyPads = n;
}

// Copies the flag to the packages active now; PushPackage gives the same flag to those that are
// stacked later.
void FEngine::SetExecution(bool b) {
    bExecuting = b;
    for (FEPackage *p = PackList.GetFirstPackage(); p; p = p->GetNext())
        p->bExecuting = b;
}

// ---- messages ----

void FEngine::QueueMessage(uint32_t msg, FEObject *from, FEPackage *pkg, const FEMsgTarget &target,
                           uint32_t mask) {
    // A full queue drops the new message and keeps the ones already waiting. The warning appears
    // once per episode: the flag is cleared again by the first message that is accepted.
    if (MsgQ.GetNumElements() >= MAX_QUEUED_MESSAGES) {
        if (!mbQueueFullReported) {
            mbQueueFullReported = true;
            EnableReleasePrintf = 1;
            bReleasePrintf("WARNING: interface message queue full (%u messages); message 0x%08X from package %s "
                           "dropped\n",
                           MsgQ.GetNumElements(), msg, pkg && pkg->name ? pkg->name : "(none)");
        }
        return;
    }
    mbQueueFullReported = false;
    // The queue owns the node from AddTail on; ProcessMessageQueue or PurgeMessagesFor deletes it.
    // The node keeps bare pointers to sender, package and target, which is why a package's
    // messages are purged before it is deleted.
    auto *node = new FEMessageNode();
    node->MsgID = msg;
    node->pMsgFrom = from;
    node->pFromPackage = pkg;
    node->pMsgTarget = target;
    node->ControlMask = mask;
    MsgQ.AddTail(node);
    if (bDebugMessages && pInterface)
        pInterface->DebugMessageQueued(msg, from, pkg, target, mask);
}

// Reaches the game at once, ahead of anything waiting in MsgQ; a message queued with FETarget_Game
// takes its turn instead.
void FEngine::SendMessageToGame(uint32_t msg, FEObject *from, FEPackage *pkg, uint32_t mask) {
    if (pInterface)
        pInterface->NotificationMessage(msg, from, mask, pkg);
}

void FEngine::ProcessMessageQueue() {
    // A response that posts to its own package would keep one call busy
    // forever: each call serves what was waiting plus a budget.
    uint32_t budget = MsgQ.GetNumElements() + MESSAGE_BUDGET;
    // With 10 messages waiting at entry the budget is 1034; if responses keep posting, the 1035th
    // message stays queued for the next call.
    uint32_t handled = 0;
    while (MsgQ.head) {
        if (handled >= budget) {
            if (!mbMessageBudgetReported) {
                mbMessageBudgetReported = true;
                auto *next = static_cast<FEMessageNode *>(MsgQ.head);
                EnableReleasePrintf = 1;
                bReleasePrintf(
                    "WARNING: interface message 0x%08X from package %s keeps the message queue full; "
                    "%u messages wait for the next update\n",
                    next->MsgID,
                    next->pFromPackage && next->pFromPackage->name ? next->pFromPackage->name : "(none)",
                    MsgQ.GetNumElements());
            }
            return;
        }
        // The node leaves the queue before it is delivered, so a nested call, such as the one
        // UnloadPackage makes, cannot handle or delete it a second time.
        auto *node = static_cast<FEMessageNode *>(MsgQ.RemHead());
        handled += 1;
        if (bDebugMessages && pInterface)
            pInterface->DebugMessageProcessed(node->MsgID, node->pMsgTarget, node->pMsgFrom,
                                              node->pFromPackage, node->ControlMask);
        DeliverMessage(node);
        delete node;
    }
    // Reached when the queue has drained, so a later overrun is reported anew.
    mbMessageBudgetReported = false;
}

// Sends the message to the objects the package registered for it; a message without a target list,
// or an empty slot in the list, is skipped.
void FEngine::ProcessTargetList(FEPackage *pkg, uint32_t msg, uint32_t mask) {
    FEMsgTargetList *targets = pkg->GetMessageTargets(msg);
    if (!targets)
        return;
    for (uint32_t i = 0; i < targets->Count; ++i)
        if (FEObject *obj = targets->pTargets[i])
            ProcessObjectMessage(obj, pkg, msg, mask);
}

// An object target gets the message directly, with the sending package as context. A special
// target selects packages, the game, sound or the engine itself. The caller still owns the node.
void FEngine::DeliverMessage(FEMessageNode *node) {
    uint32_t msg = node->MsgID, mask = node->ControlMask;
    FEPackage *from = node->pFromPackage;
    const FEMsgTarget &target = node->pMsgTarget;
    if (target.IsObject()) {
        if (target.pObject)
            ProcessObjectMessage(target.pObject, from, msg, mask);
        return;
    }
    switch (target.SpecialTarget) {
    // Each active package answers twice over: first with its own responses, then through the
    // objects in its target list. FETarget_AllPackageResponses below leaves out the second step.
    case FETarget_AllPackages:
        for (FEPackage *p = PackList.GetFirstPackage(); p; p = p->GetNext()) {
            ProcessGlobalMessage(p, msg, mask);
            ProcessTargetList(p, msg, mask);
        }
        break;
    case FETarget_Game:
        if (pInterface)
            pInterface->NotificationMessage(msg, node->pMsgFrom, mask, from);
        break;
    case FETarget_AllPackageResponses:
        for (FEPackage *p = PackList.GetFirstPackage(); p; p = p->GetNext())
            ProcessGlobalMessage(p, msg, mask);
        break;
    case FETarget_SenderPackage:
        if (from)
            ProcessGlobalMessage(from, msg, mask);
        break;
    case FETarget_SenderAndTargets:
        // The sender may have left the active list while the message waited, in which case nothing
        // is delivered.
        if (from && IsPackageActive(from)) {
            ProcessGlobalMessage(from, msg, mask);
            ProcessTargetList(from, msg, mask);
        }
        break;
    case FETarget_Sound:
        if (pInterface)
            pInterface->NotifySoundMessage(msg, node->pMsgFrom, mask, from);
        break;
    // The engine acts on two messages only, both switching input of the sending package;
    // SetProcessInput ignores a null package.
    case FETarget_Engine:
        if (msg == FEMSG_INPUT_ON)
            SetProcessInput(from, true);
        else if (msg == FEMSG_INPUT_OFF)
            SetProcessInput(from, false);
        break;
    default:
        break;
    }
}

void FEngine::ProcessObjectMessage(FEObject *obj, FEPackage *pkg, uint32_t msg, uint32_t mask) {
    // List boxes consume the four scroll messages themselves, so a response authored for one of
    // them on a list does not run. Other messages go on to the object's responses.
    if (obj->Type == FE_List || obj->Type == FE_CodeList) {
        int dx = 0, dy = 0;
        switch (msg) {
        case FEMSG_SCROLL_DOWN:
            dy = 1;
            break;
        case FEMSG_SCROLL_LEFT:
            dx = -1;
            break;
        case FEMSG_SCROLL_UP:
            dy = -1;
            break;
        case FEMSG_SCROLL_RIGHT:
            dx = 1;
            break;
        default:
            break;
        }
        if (dx || dy) {
            if (obj->Type == FE_List)
                static_cast<FEListBox *>(obj)->ScrollSelection(dx, dy);
            else
                static_cast<FECodeListBox *>(obj)->ScrollSelection(dx, dy);
            return;
        }
    }
    if (FEMessageResponse *r = obj->FindResponse(msg))
        ProcessResponses(r, obj, pkg, mask);
}

// Runs the package's own responses; obj is null there, so script responses have no effect and
// script conditions are false.
void FEngine::ProcessGlobalMessage(FEPackage *pkg, uint32_t msg, uint32_t mask) {
    if (FEMessageResponse *r = pkg->FindResponse(msg))
        ProcessResponses(r, nullptr, pkg, mask);
}

// Runs a response list in order as a small program: most entries act and step to the next, while
// the conditions and the else entry may jump. Messages and package commands are queued here,
// whereas script, button and input changes take effect immediately.
void FEngine::ProcessResponses(FEMessageResponse *responses, FEObject *obj, FEPackage *pkg, uint32_t mask) {
    if (!responses || !pkg)
        return;
    uint32_t count = responses->Count;
    // Both bounds count: entries added while the list runs are left out, and a list that shrinks
    // ends early.
    for (uint32_t i = 0; i < count && i < responses->Count;) {
        const FEResponse &r = responses->pResponseList[i];
        uint32_t param = r.ResponseParam;
        const char *name = r.pParamText;
        bool jump = false;
        switch (r.ResponseID) {
        case MR_SetScript:
            if (obj)
                if (FEScript *s = obj->FindScript(param))
                    obj->SetScript(s, true);
            break;
        case MR_PostMessageToFEng: {
            // The target is either one of two special values or the GUID of an object in this
            // package. When the GUID is not found, the message is still queued with a
            // default-constructed target.
            FEMsgTarget target;
            if (r.ResponseTarget == FETarget_SenderAndTargets || r.ResponseTarget == FETarget_Game)
                target = FEMsgTarget::ToSpecial(r.ResponseTarget);
            else if (FEObject *t = pkg->FindObjectByGUID(r.ResponseTarget))
                target = FEMsgTarget::ToObject(t);
            QueueMessage(param, obj, pkg, target, mask);
            break;
        }
        case MR_PostMessageToGame:
            QueueMessage(param, obj, pkg, FEMsgTarget::ToSpecial(FETarget_Game), mask);
            break;
        case MR_PostMessageToSound:
            QueueMessage(param, obj, pkg, FEMsgTarget::ToSpecial(FETarget_Sound), mask);
            break;
        case MR_SetActiveButton:
            // Zero clears the current button, while a GUID the package does not know leaves it
            // unchanged.
            if (param == 0)
                pkg->SetCurrentButton(nullptr, false, false);
            else if (FEObject *b = pkg->FindObjectByGUID(param))
                pkg->SetCurrentButton(b, true, true);
            break;
        case MR_SetInputProcessing:
            // Any parameter other than 1 turns input off.
            SetProcessInput(pkg, param == 1);
            break;
        case MR_RecordCurrentButton:
            RecordLastPackageButton(pkg->nameHash, pkg->pCurrentButton ? pkg->pCurrentButton->GUID : 0);
            break;
        case MR_RecallRecordedButton: {
            // The recorded button is preferred, then the one named by the parameter. If neither
            // exists, a parameter of 0 clears the current button and any other value leaves it as
            // it is.
            uint32_t recorded = RecallLastPackageButton(pkg->nameHash);
            FEObject *b = recorded ? pkg->FindObjectByGUID(recorded) : nullptr;
            if (!b && param)
                b = pkg->FindObjectByGUID(param);
            if (b)
                pkg->SetCurrentButton(b, true, true);
            else if (param == 0)
                pkg->SetCurrentButton(nullptr, false, false);
            break;
        }
        case MR_DontNavigate:
            break;
        case MR_PassControlToChildCurrent:
            QueuePackageUserTransfer(pkg, true, mask);
            break;
        case MR_PassControlToChildGlobal:
            // 255 covers eight controller bits; the transfer cuts it down to those the package
            // holds.
            QueuePackageUserTransfer(pkg, true, 255);
            break;
        case MR_PassControlToParentCurrent:
            QueuePackageUserTransfer(pkg, false, mask);
            break;
        case MR_PassControlToParentGlobal:
            QueuePackageUserTransfer(pkg, false, 255);
            break;
        case MR_SwitchToPackage:
            QueuePackageSwitch(name, pkg->Controllers);
            break;
        case MR_PushPackageGlobal:
            QueuePackagePush(name, pkg->Controllers);
            break;
        case MR_PushPackageCurrent:
            // One push is queued for each controller in the mask: a mask of 5 gives two pushes,
            // with masks 1 and 4.
            for (int bit = 0; bit < 8; ++bit)
                if (mask & (1u << bit))
                    QueuePackagePush(name, 1u << bit);
            break;
        case MR_PopPackage:
            QueuePackagePop();
            break;
        case MR_PushPackageNone:
            QueuePackagePush(name, 0);
            break;
        case MR_RecordPackageMarker:
            RecordPackageMarker(pkg->name);
            break;
        case MR_SwitchToPackageMarker:
            // Recalling takes the marker off the stack, so the same marker serves one switch.
            if (const char *marker = RecallPackageMarker())
                QueuePackageSwitch(marker, pkg->Controllers);
            break;
        case MR_ClearPackageMarkers:
            ClearPackageMarkers();
            break;
        case MR_IfScriptEquals:
        case MR_IfScriptNotEquals: {
            // Without an object or a current script the condition is false.
            bool holds = false;
            if (obj && obj->pCurrentScript) {
                bool equal = obj->pCurrentScript->ID == param;
                holds = r.ResponseID == MR_IfScriptEquals ? equal : !equal;
            }
            jump = !holds;
            break;
        }
        case MR_Else:
            // Reached by running through the branch whose condition held, so the alternative
            // branch has to be skipped.
            jump = true;
            break;
        case MR_EndIf:
        default:
            break;
        }
        // Execution resumes behind the branch target. If a false condition at index 0 has its
        // target at index 2, the next entry run is 3.
        i = jump ? responses->FindConditionBranchTarget(i) + 1 : i + 1;
    }
}

void FEngine::PurgeMessagesFor(FEPackage *package) {
    for (FEMinNode *n = MsgQ.head; n;) {
        auto *node = static_cast<FEMessageNode *>(n);
        // The successor is read first because the node may be deleted below.
        n = n->next;
        if (node->pFromPackage == package) {
            MsgQ.RemNode(node);
            delete node;
        }
    }
}

// ---- package commands ----

FEPackage *FEngine::FindPackageWithControl() const {
    // Searches from the last package in the list back, so the latest one holding any controller
    // wins.
    for (FEPackage *p = PackList.GetLastPackage(); p; p = p->GetPrev())
        if (p->Controllers != 0)
            return p;
    return nullptr;
}

// The newest queued push decides; a switch counts too, since it carries the Push bit.
FEPackageCommand *FEngine::FindQueuedNodeWithControl() const {
    for (auto *c = static_cast<FEPackageCommand *>(PackageCommands.tail); c;
         c = static_cast<FEPackageCommand *>(c->prev))
        if (c->iCommand & FEPackageCommand::Push)
            return c;
    return nullptr;
}

// Takes all controllers from the package and returns the mask to pass on. With Controllers 3 and
// mask 1 it returns 1, saves 3 in OldControllers and leaves 0. Callers pass a package found by
// FindPackageWithControl, so the saved value is not zero and can be restored if a push fails or
// the successor is popped.
uint32_t FEngine::HandOffPackageControlMask(FEPackage *package, uint32_t mask) {
    if (package) {
        // A mask of 0 means "whatever the package holds now".
        uint32_t handed = mask ? mask : package->Controllers;
        package->OldControllers = package->Controllers;
        package->Controllers = 0;
        return handed;
    }
    if (mask)
        return mask;
    // No package holds control, for instance because an earlier queued push has already taken it.
    // That push's mask is used, or 255 when there is none.
    FEPackageCommand *queued = FindQueuedNodeWithControl();
    return queued ? queued->uControlMask : 255;
}

void FEngine::QueuePackageCommand(int command, uint32_t mask, const char *name) {
    // Control is taken when the command is queued, not when it runs. A second command queued
    // before the first has run therefore finds another package in control, or none.
    FEPackage *control = FindPackageWithControl();
    uint32_t handed = HandOffPackageControlMask(control, mask);
    auto *c = new FEPackageCommand();
    c->SetName(name);
    c->iCommand = command;
    c->uControlMask = handed;
    c->pPackage = control;
    PackageCommands.AddTail(c);
}

void FEngine::QueuePackageUserTransfer(FEPackage *package, bool bToChild, uint32_t mask) {
    if (!package)
        return;
    auto *c = new FEPackageCommand();
    c->iCommand = bToChild ? FEPackageCommand::ToChild : FEPackageCommand::ToParent;
    // Limited to controllers held now: Controllers 3 with mask 255 gives 3. ProcessPackageCommands
    // checks again, as they may change before the command runs. Unlike a push or pop, this leaves
    // the package's controllers alone until then.
    c->uControlMask = package->Controllers & mask;
    c->pPackage = package;
    PackageCommands.AddTail(c);
}

// ---- remembered buttons and markers ----

void FEngine::RecordLastPackageButton(uint32_t packageHash, uint32_t buttonGUID) {
    // Older entries for this package are blanked so that a lookup finds the new one; a hash of 0
    // marks an unused entry.
    for (FERecordedButton &r : RecordedPackageButtons)
        if (r.PackageHash == packageHash)
            r.PackageHash = 0;
    RecordedPackageButtons[NextButtonRecordIndex] = {packageHash, buttonGUID};
    // The index wraps from 31 to 0, so the oldest record is overwritten when the ring is full.
    NextButtonRecordIndex = (NextButtonRecordIndex + 1) % NUM_RECORDED_BUTTONS;
}

uint32_t FEngine::RecallLastPackageButton(uint32_t packageHash) const {
    for (const FERecordedButton &r : RecordedPackageButtons)
        if (r.PackageHash == packageHash)
            return r.ButtonGUID;
    // Zero stands for "nothing recorded", as does a record made without a current button.
    return 0;
}

bool FEngine::RecordPackageMarker(const char *name) {
    // A full stack refuses the new marker and keeps the existing ones.
    if (CurrentPackageRecordIndex >= NUM_PACKAGE_MARKERS)
        return false;
    char *slot = RecordedPackageNames[CurrentPackageRecordIndex];
    bSNPrintf(slot, PACKAGE_MARKER_CHARS, "%s", name ? name : "");
    CurrentPackageRecordIndex += 1;
    return true;
}

// Pops the newest marker. The returned pointer refers to the engine's own array, and its text is
// overwritten by the next marker recorded or cleared.
const char *FEngine::RecallPackageMarker() {
    if (CurrentPackageRecordIndex <= 0)
        return nullptr;
    CurrentPackageRecordIndex -= 1;
    return RecordedPackageNames[CurrentPackageRecordIndex];
}

void FEngine::ClearPackageMarkers() {
    CurrentPackageRecordIndex = 0;
    std::memset(RecordedPackageNames, 0, sizeof RecordedPackageNames);
}
