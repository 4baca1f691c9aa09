/*
 * Runs one interface package from resource loading to teardown, and keeps a list of packages
 * ordered by priority. Update walks the object tree: it steps each script clock, issues the events
 * the clock passed, evaluates key tracks into the data blocks and settles the dirty flags, a group
 * before its children. Messages from scripts and button changes leave through the engine pointer
 * that Update stores. Lookups and table builds are visitors run over the tree by ForAllObjects.
 * The message, mouse and spawn tables are built in two passes, a count and a fill, which must
 * select the same items.
 */
#include "FEng/FEPackage.hpp"

#include "FEng/FECodeListBox.hpp"
#include "FEng/FEGameInterface.hpp"
#include "FEng/FEGroup.hpp"
#include "FEng/FEListBox.hpp"
#include "FEng/FEngine.hpp"
#include "Nokra/bMemory.hpp"

#include <cstring>

// Shared by all packages: dirty bits set here survive the clearing that ClearHeld does during
// updates. Zero holds nothing.
uint32_t FEPackage::uHoldDirtyFlags = 0;

FEObjectComment::~FEObjectComment() {
    bFree(pStr);
}

// The current button and the button map are emptied before the objects go, so neither refers to a
// destroyed object while Objects is purged.
FEPackage::~FEPackage() {
    bFree(pFilename);
    delete[] pRequests;
    delete[] pMsgTargets;
    bFree(pResourceNames);
    bFree(MouseObjectStates);
    Comments.Purge();
    delete[] pLibRefs;
    pCurrentButton = nullptr;
    ButtonMap.SetCount(0);
    LibrariesUsed.Purge();
    Responses.Purge();
    Objects.Purge();
}

// The package owns its copy of the name. The old copy is released first, so name must not point
// into it.
void FEPackage::SetFilename(const char *name) {
    bFree(pFilename);
    pFilename = FEngStrDup(name);
}

// With two responses to the same message, the one nearer the head of the list answers; null when
// there is none.
FEMessageResponse *FEPackage::FindResponse(uint32_t msg) const {
    for (auto *r = static_cast<FEMessageResponse *>(Responses.head); r; r = r->GetNext())
        if (r->MsgID == msg)
            return r;
    return nullptr;
}

bool FEPackage::ForAllObjects(FEObjectCallback *callback) {
    return FEGroup::ForAll(GetFirstObject(), callback);
}

namespace {

// Adapts a predicate to the visitor interface. Returning false on a match ends the walk, so found
// is the first match in traversal order and stays null when nothing matches.
template <class Match> class FEFindObject : public FEObjectCallback {
public:
    explicit FEFindObject(Match m) : match(m) {}
    bool Callback(FEObject *obj) override {
        if (!match(obj))
            return true;
        found = obj;
        return false;
    }
    Match match;
    FEObject *found = nullptr;
};

template <class Match> FEObject *FindFirst(FEPackage *pkg, Match m) {
    FEFindObject<Match> finder(m);
    pkg->ForAllObjects(&finder);
    return finder.found;
}

} // namespace

// Walks the tree on each call, with no index behind it. When objects share a name hash, the first
// one met is returned.
FEObject *FEPackage::FindObjectByHash(uint32_t hash) {
    return FindFirst(this, [hash](FEObject *o) { return o->NameHash == hash; });
}

FEObject *FEPackage::FindObjectByGUID(uint32_t guid) {
    return FindFirst(this, [guid](FEObject *o) { return o->GUID == guid; });
}

// Loading comes before connecting because the connect step copies handles out of pRequests. Both
// later steps run even when loading reports failure; the result only tells the caller. Without a
// game interface nothing is loaded and the result is true.
bool FEPackage::Startup(FEGameInterface *gameInterface) {
    bool loaded = true;
    if (gameInterface)
        loaded = gameInterface->LoadResources(this, static_cast<int>(NumRequests), pRequests) > 0;
    ConnectObjectResources();
    BuildMouseObjectStateList();
    return loaded;
}

// Passes the same request array as Startup, so it has to run before the destructor deletes
// pRequests.
void FEPackage::Shutdown(FEGameInterface *gameInterface) {
    if (gameInterface)
        gameInterface->UnloadResources(this, static_cast<int>(NumRequests), pRequests);
}

// Objects that have an init script are forced onto it; the others keep their current script. All
// four dirty bits are raised on both kinds, so the next update starts with the whole package
// marked as changed.
void FEPackage::InitializePackage() {
    class Init : public FEObjectCallback {
    public:
        bool Callback(FEObject *obj) override {
            if (FEScript *s = obj->FindScript(FEScriptID_Init))
                obj->SetScript(s, true);
            obj->Flags |= FF_Dirty | FF_DirtyTransform | FF_DirtyColor | FF_DirtyCode;
            return true;
        }
    } init;
    ForAllObjects(&init);
}

void FEPackage::ConnectObjectResources() {
    class Connect : public FEObjectCallback {
    public:
        explicit Connect(FEPackage *p) : pkg(p) {}
        // Null for an index past the request count or when there is no request array, so callers
        // need no range check of their own.
        const FEResourceRequest *Request(uint32_t index) const {
            return index < pkg->NumRequests && pkg->pRequests ? &pkg->pRequests[index] : nullptr;
        }
        bool Callback(FEObject *obj) override {
            // A list box takes its resources per cell, not through its own ResourceIndex. A cell
            // whose index has no request gets zero handles.
            if (obj->Type == FE_List) {
                auto *list = static_cast<FEListBox *>(obj);
                for (uint32_t i = 0; list->mpstCells && i < list->mulNumColumns * list->mulNumRows; ++i) {
                    ListBoxResource &res = list->mpstCells[i].stResource;
                    const FEResourceRequest *r = Request(res.ResourceIndex);
                    res.Handle = r ? r->Handle : 0;
                    res.UserParam = r ? r->UserParam : 0;
                }
                return true;
            }
            if (obj->Type == FE_Group || obj->Type == FE_CodeList)
                return true;
            // An index of 0xFFFF is never looked up. Unlike a list cell, an object without a
            // matching request keeps the handles it already had.
            if (obj->ResourceIndex < 0xFFFF)
                if (const FEResourceRequest *r = Request(obj->ResourceIndex)) {
                    obj->Handle = r->Handle;
                    obj->UserParam = r->UserParam;
                    obj->pHandle = r->pHandle;
                    obj->pUserParam = r->pUserParam;
                }
            return true;
        }
        FEPackage *pkg;
    } connect(this);
    ForAllObjects(&connect);
}

// ---- per-frame update ----

namespace {

// The three detail bits; FF_Dirty is their summary and is kept apart, because it is raised and
// cleared by its own rule.
constexpr uint32_t DIRTY_BITS = FF_DirtyTransform | FF_DirtyColor | FF_DirtyCode;
constexpr uint32_t ALL_DIRTY = FF_Dirty | DIRTY_BITS;

// Clears bits that the hold mask does not keep.
void ClearHeld(FEObject *obj, uint32_t bits) {
    // With FF_DirtyColor (0x00800000) held, a request to clear transform and colour (0x01800000)
    // clears only 0x01000000.
    obj->Flags &= ~(bits & ~FEPackage::uHoldDirtyFlags);
}

// This only raises the summary bit. FF_Dirty is lowered at the start of the object's next
// UpdateObject, and only if no detail bit is set by then.
void SummariseDirty(FEObject *obj) {
    if (obj->Flags & DIRTY_BITS)
        obj->Flags |= FF_Dirty;
}

} // namespace

// The engine and tick count are stored first because UpdateObject, IssueScriptMessages and
// SetCurrentButton read them from the package. Only top-level objects are visited here;
// UpdateGroup reaches the rest.
void FEPackage::Update(FEngine *engine, int ticks) {
    pEnginePtr = engine;
    iTickIncrement = ticks;
    for (FEObject *o = GetFirstObject(); o; o = o->GetNext())
        UpdateObject(o, ticks);
}

// Advances one object by one update. The order matters: the clock moves and events go out, then
// tracks are evaluated, then children and mouse offsets use the result, and only then are the
// dirty bits cleared that those steps read.
void FEPackage::UpdateObject(FEObject *obj, int ticks) {
    if (obj->Flags & DIRTY_BITS)
        obj->Flags |= FF_Dirty;
    else
        ClearHeld(obj, FF_Dirty);

    FEScript *s = obj->pCurrentScript;
    // Without a script an object is a finished one that does not move.
    bool finishedStill = true;
    if (s) {
        int32_t old = s->CurTime;
        // The sum is formed in 64 bits and clamped to 0..INT32_MAX, so a negative increment or a
        // very long run cannot wrap the clock.
        int64_t advanced = static_cast<int64_t>(s->CurTime) + iTickIncrement;
        s->CurTime = advanced < 0 ? 0 : advanced > INT32_MAX ? INT32_MAX : static_cast<int32_t>(advanced);
        int32_t len = s->Length;
        int action = s->GetPlayAction();
        bool events = s->Events.Count > 0;
        FEngine *engine = pEnginePtr;

        // The clock is still short of the end, so only the events between the old and new time are
        // due. Reaching the end is handled separately below.
        if (s->CurTime < len && bExecuting && events) {
            switch (action) {
            case AT_Loop:
                if (s->CurTime < old) {
                    IssueScriptMessages(engine, obj, s, old, len);
                    IssueScriptMessages(engine, obj, s, 0, s->CurTime);
                } else {
                    IssueScriptMessages(engine, obj, s, old, s->CurTime);
                }
                break;
            case AT_Once:
                IssueScriptMessages(engine, obj, s, old, s->CurTime);
                break;
            case AT_PingPong:
                if (old >= len) {
                    IssueScriptMessages(engine, obj, s, old - len, 0);
                    IssueScriptMessages(engine, obj, s, 0, s->CurTime);
                } else {
                    IssueScriptMessages(engine, obj, s, old, s->CurTime);
                }
                break;
            default:
                break;
            }
        }

        if (s->CurTime >= len && bExecuting) {
            // A chained script takes priority over the play action. With length 100, old time 90
            // and 25 ticks, the clock reads 115: the first script is evaluated at 100, so its
            // final values are in the data block, and the chained one starts at 15 without losing
            // the extra ticks.
            if (FEScript *chain = s->pChainTo) {
                int32_t overflow = s->CurTime - len;
                s->CurTime = len;
                UpdateObjectTracks(obj, s);
                s->CurTime = 0;
                IssueScriptMessages(engine, obj, s, old, len);
                obj->SetCurrentScript(chain);
                chain->CurTime = overflow;
                IssueScriptMessages(engine, obj, chain, 0, overflow);
                s = chain;
                // Clock values are never negative, so -1 cannot equal the new time and the
                // finished test below fails for this update.
                old = -1; // a new script: it has moved
                len = s->Length;
            } else {
                switch (action) {
                case AT_Loop:
                    // A loop of no length stays at 0; this also keeps the remainder below from
                    // dividing by zero.
                    if (len < 1) {
                        s->CurTime = 0;
                    } else {
                        // With length 100, old time 90 and 25 ticks, events from 90 through 100 go
                        // out, the clock wraps to 15, and events from 0 up to but not including 15
                        // follow.
                        IssueScriptMessages(engine, obj, s, old, len);
                        s->CurTime %= len;
                        IssueScriptMessages(engine, obj, s, 0, s->CurTime);
                        // Each new lap of a loop sets its move-to tracks to start from the values
                        // the data block holds now, before this update evaluates the tracks.
                        obj->SetupMoveToTracks();
                    }
                    break;
                case AT_Once:
                    IssueScriptMessages(engine, obj, s, old, len);
                    // Parking one past the end marks the script as finished. In the next update
                    // old is already length + 1, beyond the window's end, so the events at the end
                    // are not sent again. The INT32_MAX test avoids overflow.
                    s->CurTime = len < INT32_MAX ? len + 1 : len;
                    break;
                case AT_PingPong:
                    // The cycle covers both directions, so the clock wraps at twice the length:
                    // with length 100, 215 becomes 15. The doubling is done in 64 bits because it
                    // can exceed the int range.
                    if (len < 1)
                        s->CurTime = 0;
                    else
                        s->CurTime =
                            static_cast<int32_t>(static_cast<int64_t>(s->CurTime) % (2 * int64_t{len}));
                    break;
                default:
                    break;
                }
            }
        }
        // The object may have been given another script by a message.
        s = obj->pCurrentScript ? obj->pCurrentScript : s;
        // True when the clock sits at length + 1 and did not move in this update. A one-shot
        // script that ends now still evaluates its tracks once, since old differs; from the next
        // update on it is skipped unless code has marked the object dirty.
        finishedStill =
            bExecuting && s->CurTime == old && static_cast<int64_t>(s->CurTime) == int64_t{s->Length} + 1;
        if (!(finishedStill && !(obj->Flags & FF_DirtyCode)))
            UpdateObjectTracks(obj, s);
    }

    // Groups pass their dirty bits to their children here, so this has to come before those bits
    // are cleared below.
    switch (obj->Type) {
    case FE_Group:
        UpdateGroup(static_cast<FEGroup *>(obj), ticks);
        break;
    case FE_List:
        static_cast<FEListBox *>(obj)->Update(static_cast<float>(ticks));
        break;
    case FE_CodeList:
        static_cast<FECodeListBox *>(obj)->Update(static_cast<float>(ticks));
        break;
    case FE_Movie:
        if (bExecuting)
            static_cast<FEMovie *>(obj)->CurTime += static_cast<uint32_t>(ticks);
        break;
    default:
        break;
    }

    // Reads the transform and code bits, so it too must run before they are cleared.
    if ((obj->Flags & FF_MouseObject) && (obj->Flags & (FF_DirtyTransform | FF_DirtyCode)))
        UpdateMouseObjectOffsets(obj);

    if (bExecuting && finishedStill && !(obj->Flags & FF_DirtyCode))
        ClearHeld(obj, FF_DirtyTransform | FF_DirtyColor);
    // The code bit lasts for one update unless it is held; whoever changes an object from code has
    // to raise it again for each change.
    ClearHeld(obj, FF_DirtyCode);
    SummariseDirty(obj);
}

void FEPackage::UpdateGroup(FEGroup *group, int ticks) {
    // The bits are read once, ahead of the loop, and merged into each child before its own update.
    // That update then decides which of them the child keeps.
    uint32_t bits = group->Flags & ALL_DIRTY;
    for (FEObject *c = group->GetFirstChild(); c; c = c->GetNext()) {
        c->Flags |= bits;
        UpdateObject(c, ticks);
    }
}

// Writes the script's values at its current time into the object's data block. Colour comes first
// because its alpha decides whether the other tracks are evaluated at all. The dirty bits change
// only while the package is executing.
void FEPackage::UpdateObjectTracks(FEObject *obj, FEScript *script) {
    if (!script)
        return;
    int t = script->CurTime;
    unsigned char *data = obj->pData;
    auto evaluate = [&](FEKeyTrack &track) -> bool {
        // A track outside the data block is never written.
        if (!track.FitsIn(obj->DataSize))
            return false;
        // Offsets count 4-byte words: a position track has offset 7 and writes at byte 28, where
        // Pos lies.
        unsigned char *out = data + track.LongOffset * 4;
        // A track is still changing until its value is written for good: a
        // track of one key writes once, and that write must reach the
        // screen, so it counts as a change in the update that makes it.
        const bool changing = !track.IsWritten();
        if (bExecuting)
            FEKeyInterpFast(&track, t, out);
        else
            FEKeyInterp(&track, t, out);
        return changing;
    };
    FEKeyTrack *first = script->TrackCount ? &script->pTracks[0] : nullptr;
    // Only the first track is tested for offset 0, the colour field, so a colour track must lead
    // the script to be evaluated ahead of the visibility test. An object fading in from alpha 0
    // then gets its other tracks in the same update.
    if (first && first->LongOffset == 0) {
        bool changing = evaluate(*first);
        if (bExecuting) {
            if (changing && first->FitsIn(obj->DataSize))
                obj->Flags |= FF_DirtyColor;
            else
                ClearHeld(obj, FF_DirtyColor);
        }
    } else if (bExecuting) {
        ClearHeld(obj, FF_DirtyColor);
    }
    // An invisible object animates only its colour.
    const FEObjData *d =
        obj->DataHolds(0, sizeof(FEColor)) ? reinterpret_cast<const FEObjData *>(data) : nullptr;
    // A block too small to hold a colour counts as invisible. While alpha is 0 the remaining
    // fields keep their last values.
    bool visible = d && d->Col.a != 0;
    bool changing = false;
    if (visible)
        for (uint32_t i = 0; i < script->TrackCount; ++i)
            changing = evaluate(script->pTracks[i]) || changing;
    if (bExecuting) {
        if (changing)
            obj->Flags |= FF_DirtyTransform;
        else
            ClearHeld(obj, FF_DirtyTransform);
    }
    SummariseDirty(obj);
}

// Sends the script's events whose time lies in the window from..to. A reversed window, a missing
// engine or an empty event list sends nothing.
void FEPackage::IssueScriptMessages(FEngine *engine, FEObject *obj, FEScript *script, int from, int to) {
    if (!engine || to < from || script->Events.Count <= 0)
        return;
    // The window excludes its end, so back-to-back windows do not send an event twice. The
    // script's last instant has no following window and is therefore included: with length 100,
    // 90..100 covers time 100, while 0..15 stops at 14.
    int64_t end = (to == script->Length) ? int64_t{to} + 1 : to;
    for (int i = 0; i < script->Events.Count; ++i) {
        const FEEvent e = script->Events.pEvent[i];
        if (static_cast<int64_t>(e.tTime) < from || static_cast<int64_t>(e.tTime) >= end)
            continue;
        // Handled at once rather than queued. A target of 0, or a GUID not found in this package,
        // leaves no current button.
        if (e.EventID == FEMSG_SET_CURRENT_BUTTON) {
            SetCurrentButton(e.Target ? FindObjectByGUID(e.Target) : nullptr, true, true);
            continue;
        }
        switch (e.Target) {
        case FETarget_Game:
            engine->SendMessageToGame(e.EventID, obj, this, 0);
            break;
        case FETarget_SenderAndTargets:
        case FETarget_Sound:
        case FETarget_Engine:
            engine->QueueMessage(e.EventID, obj, this, FEMsgTarget::ToSpecial(e.Target), 0);
            break;
        case FETarget_AllPackages:
            engine->QueueMessage(e.EventID, obj, this, FEMsgTarget::ToSpecial(FETarget_AllPackages), 0);
            break;
        default:
            // Any other target value is a GUID in this package. When no object has it, the message
            // goes to all packages instead.
            if (FEObject *target = FindObjectByGUID(e.Target))
                engine->QueueMessage(e.EventID, obj, this, FEMsgTarget::ToObject(target), 0);
            else
                engine->QueueMessage(e.EventID, obj, this, FEMsgTarget::ToSpecial(FETarget_AllPackages), 0);
            break;
        }
    }
}

// Without sendMessages only the pointer changes. Otherwise the old button is told first, then the
// new one, each by a message to the object and one to the sound target with the button as sender.
// Passing the current button again sends it both an unhighlight and a new message; null only
// unhighlights. Before an engine is known the pointer still changes, silently.
void FEPackage::SetCurrentButton(FEObject *obj, bool sendMessages, bool highlight) {
    if (!sendMessages) {
        pCurrentButton = obj;
        return;
    }
    FEngine *engine = pEnginePtr;
    if (engine && pCurrentButton) {
        engine->QueueMessage(BUTTON_UNHIGHLIGHT, nullptr, this, FEMsgTarget::ToObject(pCurrentButton),
                             Controllers);
        engine->QueueMessage(BUTTON_UNHIGHLIGHT, pCurrentButton, this, FEMsgTarget::ToSpecial(FETarget_Sound),
                             Controllers);
    }
    if (engine && obj) {
        uint32_t msg = highlight ? BUTTON_HIGHLIGHT : BUTTON_UNHIGHLIGHT;
        engine->QueueMessage(msg, nullptr, this, FEMsgTarget::ToObject(obj), Controllers);
        engine->QueueMessage(msg, obj, this, FEMsgTarget::ToSpecial(FETarget_Sound), Controllers);
    }
    pCurrentButton = obj;
}

// The returned entry lies inside pMsgTargets, so it is valid only until the lists are built again
// or the package is destroyed.
FEMsgTargetList *FEPackage::GetMessageTargets(uint32_t msg) const {
    for (uint32_t i = 0; pMsgTargets && i < NumMsgTargets; ++i)
        if (pMsgTargets[i].MsgID == msg)
            return &pMsgTargets[i];
    return nullptr;
}

// Rebuilds from nothing, so it has to be called again after objects or responses change. If two
// objects answer a message and one of them holds two responses to it, the count is 2 and room for
// two targets is allocated.
void FEPackage::BuildMessageTargetLists() {
    delete[] pMsgTargets;
    pMsgTargets = nullptr;
    NumMsgTargets = 0;
    FECountMsgs count;
    ForAllObjects(&count);
    if (count.NumMsgs == 0)
        return;
    pMsgTargets = new FEMsgTargetList[count.NumMsgs];
    NumMsgTargets = count.NumMsgs;
    for (uint32_t i = 0; i < count.NumMsgs; ++i) {
        pMsgTargets[i].MsgID = count.pMsgIDs[i];
        pMsgTargets[i].Allocate(count.pCounts[i]);
    }
    // The fill pass finds its lists through GetMessageTargets, which needs the IDs and
    // NumMsgTargets set above.
    FEBuildMsgs build(this);
    ForAllObjects(&build);
}

FECountMsgs::~FECountMsgs() {
    bFree(pMsgIDs);
    bFree(pCounts);
}

bool FECountMsgs::Callback(FEObject *obj) {
    for (FEMessageResponse *r = obj->GetFirstResponse(); r; r = r->GetNext()) {
        // An object counts once per message: its first response answers.
        if (obj->FindResponse(r->MsgID) != r)
            continue;
        uint32_t i = 0;
        while (i < NumMsgs && pMsgIDs[i] != r->MsgID)
            i += 1;
        if (i == NumMsgs) {
            if (NumMsgs == Alloc) {
                uint32_t grown = Alloc + 32;
                auto *ids = static_cast<uint32_t *>(FEngMalloc(grown * 4u));
                auto *counts = static_cast<uint32_t *>(FEngMalloc(grown * 4u));
                // Both new arrays must exist before either old one is replaced. On failure the old
                // pair stays intact for the destructor to free, and false ends the walk.
                if (!ids || !counts) {
                    bFree(ids);
                    bFree(counts);
                    return false;
                }
                if (NumMsgs) {
                    std::memcpy(ids, pMsgIDs, NumMsgs * 4u);
                    std::memcpy(counts, pCounts, NumMsgs * 4u);
                }
                bFree(pMsgIDs);
                bFree(pCounts);
                pMsgIDs = ids;
                pCounts = counts;
                // Capacity grows in steps of 32, so the 33rd distinct message raises it from 32 to
                // 64.
                Alloc = grown;
            }
            pMsgIDs[NumMsgs] = r->MsgID;
            pCounts[NumMsgs] = 0;
            NumMsgs += 1;
        }
        pCounts[i] += 1;
    }
    return true;
}

// Uses the same first-response test as the count, so an object is appended once per message and
// the lists match their allocated sizes.
bool FEBuildMsgs::Callback(FEObject *obj) {
    for (FEMessageResponse *r = obj->GetFirstResponse(); r; r = r->GetNext())
        if (obj->FindResponse(r->MsgID) == r)
            if (FEMsgTargetList *list = pPackage->GetMessageTargets(r->MsgID))
                list->AppendTarget(obj);
    return true;
}

// ---- mouse states ----

void FEPackage::BuildMouseObjectStateList() {
    // Objects are listed by their FF_MouseObject flag as it stands now; raising it on another
    // object later adds no entry until the next build.
    bFree(MouseObjectStates);
    MouseObjectStates = nullptr;
    NumMouseObjects = 0;
    MouseStateCapacity = 0;
    class Count : public FEObjectCallback {
    public:
        bool Callback(FEObject *obj) override {
            if (obj->Flags & FF_MouseObject)
                n += 1;
            return true;
        }
        int32_t n = 0;
    } count;
    ForAllObjects(&count);
    if (count.n == 0)
        return;
    uint32_t bytes = static_cast<uint32_t>(count.n) * static_cast<uint32_t>(sizeof(FEObjectMouseState));
    MouseObjectStates = static_cast<FEObjectMouseState *>(FEngMalloc(bytes));
    if (!MouseObjectStates)
        return;
    std::memset(MouseObjectStates, 0, bytes);
    // Set only once the memory exists. After a failed allocation capacity and count both stay 0,
    // so lookups find nothing.
    MouseStateCapacity = count.n;
    class Add : public FEObjectCallback {
    public:
        explicit Add(FEPackage *p) : pkg(p) {}
        bool Callback(FEObject *obj) override {
            if (obj->Flags & FF_MouseObject)
                pkg->AddMouseObjectState(obj);
            return true;
        }
        FEPackage *pkg;
    } add(this);
    ForAllObjects(&add);
}

void FEPackage::AddMouseObjectState(FEObject *obj) {
    if (NumMouseObjects >= MouseStateCapacity)
        return;
    // The count is raised before the offset is computed, because UpdateMouseObjectOffsets finds
    // this entry through GetMouseObjectState, which searches only counted entries.
    FEObjectMouseState &state = MouseObjectStates[NumMouseObjects++];
    state.pObject = obj;
    state.Flags = 0;
    UpdateMouseObjectOffsets(obj);
}

FEObjectMouseState *FEPackage::GetMouseObjectState(FEObject *obj) const {
    for (int32_t i = 0; i < NumMouseObjects; ++i)
        if (MouseObjectStates[i].pObject == obj)
            return &MouseObjectStates[i];
    return nullptr;
}

namespace {
// The object's position in the coordinates of `in`'s level; false when the
// object is not in that subtree.
bool OffsetIn(FEObject *in, FEObject *obj, FEPoint &out) {
    const FEObjData *d = in->GetObjData();
    if (in == obj) {
        out = d ? FEPoint{d->Pos.x, d->Pos.y} : FEPoint{0, 0};
        return true;
    }
    // Only groups have children to search; out is left untouched when the subtree does not hold
    // the object.
    if (!in->IsGroup())
        return false;
    for (FEObject *c = static_cast<FEGroup *>(in)->GetFirstChild(); c; c = c->GetNext()) {
        FEPoint child;
        if (!OffsetIn(c, obj, child))
            continue;
        // A group scales its child's point and then shifts it: a child at (10, 5) in a group of
        // size (2, 2) at (100, 50) ends at (120, 60). Applied again at each level on the way out.
        // Rotation and pivot play no part.
        if (d)
            out = {child.h * d->Size.x + d->Pos.x, child.v * d->Size.y + d->Pos.y};
        else
            out = child;
        return true;
    }
    return false;
}
} // namespace

void FEPackage::UpdateMouseObjectOffsets(FEObject *obj) {
    FEObjectMouseState *state = GetMouseObjectState(obj);
    if (!state)
        return;
    // Starts from zero, so an object not found under any top-level object reads as (0, 0).
    state->Offset = {0, 0};
    for (FEObject *o = GetFirstObject(); o; o = o->GetNext())
        if (OffsetIn(o, obj, state->Offset))
            return;
}

// ---- library references ----

void FEPackage::SetNumLibraryRefs(uint32_t n) {
    // Resizes the array and keeps the entries that fit: going from 3 to 5 copies three, from 5 to
    // 3 drops the last two. Pointers from FindLibraryReference are invalid afterwards.
    if (n == 0) {
        delete[] pLibRefs;
        pLibRefs = nullptr;
        NumLibRefs = 0;
        return;
    }
    auto *refs = new FELibraryRef[n];
    for (uint32_t i = 0; i < n && i < NumLibRefs; ++i)
        refs[i] = pLibRefs[i];
    delete[] pLibRefs;
    pLibRefs = refs;
    NumLibRefs = n;
}

FELibraryRef *FEPackage::FindLibraryReference(uint32_t objGUID) const {
    for (uint32_t i = 0; i < NumLibRefs; ++i)
        if (pLibRefs[i].ObjGUID == objGUID)
            return &pLibRefs[i];
    return nullptr;
}

// ---- the active list ----

void FEPackageList::AddPackage(FEPackage *p) {
    // Finds the last package whose priority is not above the new one, so equals keep their order
    // of arrival: adding a 5 to 0, 5, 5, 9 puts it just before the 9. It stays null when all
    // present priorities are higher.
    FEPackage *after = nullptr;
    for (FEPackage *q = GetFirstPackage(); q; q = q->GetNext())
        if (q->Priority <= p->Priority)
            after = q;
    Packages.AddNode(after, p);
}

bool FEPackageList::Contains(const FEPackage *p) const {
    for (FEPackage *q = GetFirstPackage(); q; q = q->GetNext())
        if (q == p)
            return true;
    return false;
}

bool FEPackageList::RemovePackage(FEPackage *p) {
    // The membership test keeps RemNode from being applied to a package that is not linked in this
    // list.
    if (!p || !Contains(p))
        return false;
    Packages.RemNode(p);
    return true;
}

// Reaches only packages in this list. A null newParent leaves the children without a parent.
void FEPackageList::ReplaceParentLinks(FEPackage *oldParent, FEPackage *newParent) {
    for (FEPackage *q = GetFirstPackage(); q; q = q->GetNext())
        if (q->pParentPackage == oldParent)
            q->pParentPackage = newParent;
}

// ---- spawn responses ----

namespace {
// Calls visit for each response entry that takes text and has some. Counting and filling share
// this one walk, so they agree on both selection and order.
template <class Visit> void ForSpawnResponses(FEPackage *package, Visit visit) {
    class Walk : public FEObjectCallback {
    public:
        explicit Walk(Visit &v) : visit(v) {}
        bool Callback(FEObject *obj) override {
            for (FEMessageResponse *r = obj->GetFirstResponse(); r; r = r->GetNext())
                for (uint32_t i = 0; i < r->Count; ++i) {
                    const FEResponse &e = r->pResponseList[i];
                    if (FEResponse::TakesText(e.ResponseID) && e.pParamText)
                        visit(e);
                }
            return true;
        }
        Visit &visit;
    } walk(visit);
    package->ForAllObjects(&walk);
}
} // namespace

// The byte total includes the terminators: the texts "ab" and "cde" give num 2 and textBytes 7.
void FEGetNumSpawnResponses(FEPackage *package, uint32_t &num, uint32_t &textBytes) {
    num = 0;
    textBytes = 0;
    ForSpawnResponses(package, [&](const FEResponse &e) {
        num += 1;
        textBytes += static_cast<uint32_t>(std::strlen(e.pParamText)) + 1;
    });
}

// The size of one block laid out as the header, then num descriptors, then the packed text.
uint32_t FESpawnResponsesSize(uint32_t num, uint32_t textBytes) {
    return static_cast<uint32_t>(sizeof(FELoadPackageDescArray)) +
           num * static_cast<uint32_t>(sizeof(FELoadPackageDesc)) + textBytes;
}

// The block must have at least FESpawnResponsesSize(num, textBytes) bytes. The result is the block
// itself and its pointers lead into it, so it must not be moved, and the caller still owns it.
// Texts are copied, so the result does not depend on the package's strings.
FELoadPackageDescArray *FESetSpawnResponses(FEPackage *package, void *block, uint32_t num,
                                            uint32_t textBytes) {
    auto *array = static_cast<FELoadPackageDescArray *>(block);
    array->Num = 0;
    array->Descs = reinterpret_cast<FELoadPackageDesc *>(array + 1);
    // The text begins after room for all num descriptors, even if fewer are filled in the end.
    char *text = reinterpret_cast<char *>(array->Descs + num);
    uint32_t used = 0;
    ForSpawnResponses(package, [&](const FEResponse &e) {
        uint32_t n = static_cast<uint32_t>(std::strlen(e.pParamText)) + 1;
        // The block holds what the count said, no more.
        if (array->Num >= num || used + n > textBytes)
            return;
        std::memcpy(text + used, e.pParamText, n);
        // Num counts the entries really written, so readers must go by it and not by the num that
        // was passed in.
        array->Descs[array->Num++] = {text + used, e.ResponseID};
        used += n;
    });
    return array;
}
