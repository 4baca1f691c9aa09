/*
 * Runs card work one step at a time from a list of three slots and reports each outcome to the
 * game. mMainTask says who is in charge, a single request, the bootup sequence or the monitor, and
 * mCurTask says which slot runs, with 3 meaning past the end. A request fills a slot through
 * Queue, _StartTask hands it to the implementation, CompleteTask takes the result and calls the
 * game, and NextStep picks what follows. Game callbacks may make new requests, so the state is
 * brought up to date before most of them. The message flags are shared by these steps and
 * FilterGuidelinesMessage.
 */
#include "ovurmemcard/source/lib/cmn/OvurmcTaskManager.hpp"

#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

#include "ovurmemcard/source/lib/ps2/MemcardInterfaceImpl.hpp"

namespace OvurmcIface {

namespace {
// Names are cut to 63 characters plus the zero, and null becomes an empty name. Taking the array
// by reference keeps sizeof the full 64.
void CopyName(char (&out)[64], const char *in) {
    std::snprintf(out, sizeof(out), "%s", in ? in : "");
}
} // namespace

void *TaskManager::operator new(size_t size) {
    void *p = Ovurmc::AllocateMemSize(nullptr, static_cast<unsigned>(size), 0, 0, 0);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void TaskManager::operator delete(void *p, size_t size) {
    Ovurmc::FreeMemSize(p, static_cast<unsigned>(size));
}

TaskManager::TaskManager(MemcardInterfaceImpl *impl, IGameInterface *game)
    : mMemcardImpl(impl), mIGame(game) {}

// Load lists are separate allocations, so they have to be given back before the slots go.
TaskManager::~TaskManager() {
    _ClearTaskList();
}

// Forgets which messages were shown, so FilterGuidelinesMessage lets them through again.
void TaskManager::_ClearOldMsgs() {
    mLastMessageId = 0;
    mCheckingMsgShown = false;
    mWarningMsgShown = false;
}

// The kind is checked first because only a load slot owns a list. The size is worked out before
// the count is zeroed, and the null pointer makes a second call do nothing.
void TaskManager::FreeLoads(McTask &t) {
    if (t.mTask == TASK_LOAD && t.mDetails.mLoad.mLoadInfos) {
        Ovurmc::FreeMemSize(t.mDetails.mLoad.mLoadInfos,
                            static_cast<unsigned>(sizeof(LoadInfo) * t.mDetails.mLoad.mNumEntries));
        t.mDetails.mLoad.mLoadInfos = nullptr;
        t.mDetails.mLoad.mNumEntries = 0;
    }
}

// Each list is freed before its slot is overwritten, since the reset would lose the pointer. It
// leaves mMainTask alone, so callers set that themselves.
void TaskManager::_ClearTaskList() {
    for (McTask &t : mTaskList) {
        FreeLoads(t);
        t = McTask{};
    }
    mCurTask = 0;
}

// mCurEntry already counts the entry being loaded, because _StartTask moves it on first: with
// three entries and the first one loading it is 1, and two remain.
bool TaskManager::MoreEntries(const McTask &t) const {
    const auto &l = t.mDetails.mLoad;
    return l.mCurEntry < l.mNumEntries &&
           (l.mCurEntry < l.mLastEntryFound || l.mLastEntryFound < l.mNumEntries);
}

// The monitor and the bootup sequence outlast their single steps, so only a plain request gives up
// its place here.
void TaskManager::EndRequest() {
    if (mMainTask != TASK_MONITOR && mMainTask != TASK_BOOTUPCHECK)
        mMainTask = TASK_NONE;
}

// Finds a slot for a request and returns it with blank details for the caller to fill. When idle
// the request becomes the main task in slot 0, and the caller must start it; otherwise it waits in
// slot 1 until NextStep reaches it. Null means the request was refused and the game has already
// been told.
McTask *TaskManager::Queue(MemcardTask kind) {
    if (mMainTask == TASK_NONE) {
        _ClearTaskList();
        mTaskList[0].mTask = kind;
        mMainTask = kind;
        return &mTaskList[0];
    }
    // Slot 1 holds one request. One that waits there or runs there is not
    // replaced: the newer request is answered as failed instead of lost.
    McTask &slot = mTaskList[1];
    // With mCurTask at 0 a filled slot 1 is still waiting; at 1 with a task active it is running.
    // At 2 or 3 it is finished and may be reused.
    if (slot.mTask != TASK_NONE && (mCurTask < 1 || (mCurTask == 1 && mMemcardImpl->HasActiveTask()))) {
        mIGame->Failed(RESULT_FAILED, STATUS_CARD_ERROR);
        return nullptr;
    }
    // A finished load may still hold its list, which the reset below would lose.
    FreeLoads(slot);
    slot = McTask{};
    slot.mTask = kind;
    // A request made from a completion callback can find mCurTask already at 2. Stepping back to 1
    // puts the new request in NextStep's path.
    if (!mMemcardImpl->HasActiveTask() && mCurTask > 0)
        --mCurTask;
    return &slot;
}

// Only a step actually under way counts, not one that waits. A save check is treated like a save.
// The bound on mCurTask keeps the index inside the list.
bool TaskManager::RunsASave() const {
    if (mMainTask == TASK_NONE || mCurTask >= 3)
        return false;
    const MemcardTask k = mTaskList[mCurTask].mTask;
    return mMemcardImpl->HasActiveTask() && (k == TASK_SAVE || k == TASK_DELETE || k == TASK_SAVECHECK);
}

// Requests.

void TaskManager::BootupCheck(const BootupCheckParams *params, unsigned n, const char **names,
                              const char16_t *content) {
    // A save or delete on the card is never cut short; any other request
    // (the monitor included) gives way.
    if (RunsASave()) {
        mIGame->Failed(RESULT_FAILED, STATUS_CARD_ERROR);
        return;
    }
    // The running step has to end before its slot is wiped.
    if (mMemcardImpl->HasActiveTask())
        mMemcardImpl->ClearTask();
    _ClearTaskList();
    mMainTask = TASK_BOOTUPCHECK;
    McTask &b = mTaskList[0];
    b.mTask = TASK_BOOTUPCHECK;
    b.mDetails.mBootupCheck.mBootupParams = params;
    // Stays unknown until the check reports; later steps overwrite it when they fail, and
    // BootupCheckDone passes on the last value.
    b.mDetails.mBootupCheck.mCardStatus = STATUS_UNKNOWN;
    b.mDetails.mBootupCheck.mBootupResults.Clear();
    // With names given, the sequence is check, find, load in slots 0, 1 and 2; without them only
    // the check runs.
    if (n > 0 && names) {
        McTask &f = mTaskList[1];
        f.mTask = TASK_FINDENTRIES;
        // The search takes in every entry, because FoundEntry does the matching against the names.
        CopyName(f.mDetails.mFindEntries.mEntryNamePattern, ALL_ENTRIES);
        f.mDetails.mFindEntries.mTitleInfo.Clear();
        McTask &l = mTaskList[2];
        l.mTask = TASK_LOAD;
        auto *infos = static_cast<LoadInfo *>(
            Ovurmc::AllocateMemSize(nullptr, static_cast<unsigned>(sizeof(LoadInfo) * n), 0, 0, 0));
        if (infos) {
            for (unsigned i = 0; i < n; ++i) {
                // The allocator returns raw memory, so each record is constructed in place.
                // FoundEntry later sets mTryLoad on those that are on the card.
                LoadInfo *li = new (&infos[i]) LoadInfo{};
                CopyName(li->mEntryName, names[i]);
                li->mContentName = content;
                li->mTitleInfo.Clear();
            }
            l.mDetails.mLoad.mNumEntries = n;
        } else {
            // Without memory for the list the load step is dropped, while the check and the search
            // still run.
            l.mTask = TASK_NONE;
        }
        l.mDetails.mLoad.mLoadInfos = infos;
    }
    // Stays on for the whole sequence; NextStep turns it off when the last step is done.
    mMemcardImpl->SetBootFlow(true);
    _StartTask();
}

void TaskManager::Load(const char *name, char *header, char *body, const char16_t *content,
                       const char16_t *type, const TitleInfo *title) {
    // Allocated before a slot is claimed, so that running out of memory leaves the list untouched.
    auto *info = static_cast<LoadInfo *>(Ovurmc::AllocateMemSize(nullptr, sizeof(LoadInfo), 0, 0, 0));
    if (!info) {
        if (mIGame)
            mIGame->Failed(RESULT_FAILED, STATUS_CARD_ERROR);
        return;
    }
    LoadInfo *li = new (info) LoadInfo{};
    CopyName(li->mEntryName, name);
    li->mContentName = content;
    li->mTypeName = type;
    li->mHeader = header;
    li->mBody = body;
    if (title)
        li->mTitleInfo = *title;
    // No search runs ahead of a single load to set this, and _StartTask would otherwise answer
    // that the entry was not found.
    li->mTryLoad = true;
    // Read before Queue, which sets mMainTask. Only a request that found the manager idle is
    // started here; NextStep starts the others.
    const bool idle = mMainTask == TASK_NONE;
    McTask *q = Queue(TASK_LOAD);
    // Queue has told the game already; only the record is left to give back.
    if (!q) {
        Ovurmc::FreeMemSize(info, sizeof(LoadInfo));
        return;
    }
    McTask &t = *q;
    t.mDetails.mLoad.mNumEntries = 1;
    t.mDetails.mLoad.mLoadInfos = li;
    if (idle)
        _StartTask();
}

// The pattern and title are copied into the slot, so the caller's need not outlast the call.
void TaskManager::FindEntries(const char *pattern, const TitleInfo *title) {
    const bool idle = mMainTask == TASK_NONE;
    McTask *q = Queue(TASK_FINDENTRIES);
    if (!q)
        return;
    McTask &t = *q;
    CopyName(t.mDetails.mFindEntries.mEntryNamePattern, pattern);
    if (title)
        t.mDetails.mFindEntries.mTitleInfo = *title;
    if (idle)
        _StartTask();
}

// Keeps the caller's pointers instead of copies, so the data, info and title must stay valid until
// the save is over, including repeats after RESULT_RETRY.
void TaskManager::Save(const char *name, const char *header, const char *body, const SaveInfo *info,
                       const TitleInfo *title) {
    const bool idle = mMainTask == TASK_NONE;
    McTask *q = Queue(TASK_SAVE);
    if (!q)
        return;
    McTask &t = *q;
    t.mDetails.mSave = {name, header, body, info, title};
    if (idle)
        _StartTask();
}

// For one entry the name's own pointer is kept, so the array may go; for another count the array
// itself has to last until the delete is over.
void TaskManager::Delete(unsigned n, const char **names, const char16_t *content) {
    const bool idle = mMainTask == TASK_NONE;
    McTask *q = Queue(TASK_DELETE);
    if (!q)
        return;
    McTask &t = *q;
    t.mDetails.mDelete.mNumEntries = n;
    if (n == 1)
        t.mDetails.mDelete.mEntryName = names ? names[0] : nullptr;
    else
        t.mDetails.mDelete.mEntryNames = names;
    t.mDetails.mDelete.mContentName = content;
    if (idle)
        _StartTask();
}

void TaskManager::SetAutosave(AutosaveState state, unsigned n, SaveReq **reqs, const char *name,
                              CardId card) {
    const bool idle = mMainTask == TASK_NONE;
    McTask *q = Queue(TASK_SETAUTOSAVE);
    if (!q)
        return;
    McTask &t = *q;
    t.mDetails.mSetAutosave = {state, n, reqs, name, card};
    if (idle)
        _StartTask();
}

void TaskManager::CheckCard(CardId card) {
    if (mMainTask != TASK_NONE) {
        // Answered from what is known; a waiting request keeps its place.
        mIGame->CardChecked(&mRecentCardInfo);
        return;
    }
    // Queue cannot refuse here: with no main task it always returns slot 0.
    McTask *t = Queue(TASK_CHECKCARD);
    t->mDetails.mCheckCardId = card;
    _StartTask();
}

// From idle, turning on starts the endless check and turning off is answered at once. With the
// monitor running, off stops it and either state is answered directly. Under another main task the
// state is only recorded.
void TaskManager::SetMonitor(MonitorState state) {
    mMonitorState = state;
    const CardStatus last = mRecentCardInfo.mStatus;
    const bool on = state != MONITOR_OFF;
    if (mMainTask == TASK_NONE) {
        if (!on)
            return mIGame->SetMonitorDone(last, MONITOR_OFF);
        _ClearOldMsgs();
        _ClearTaskList();
        // The answer to the game waits for the first check's result, in CheckCardResult.
        mSetMonitorDoneCalled = false;
        mMainTask = TASK_MONITOR;
        mTaskList[0].mTask = TASK_CHECKCARD;
        mTaskList[0].mDetails.mCheckCardId = CARD_UNKNOWN;
        return _StartTask();
    }
    if (mMainTask == TASK_MONITOR) {
        if (!on) {
            // The running check is dropped first, so that no result arrives for a slot about to be
            // wiped.
            mMemcardImpl->ClearTask();
            mMainTask = TASK_NONE;
            _ClearOldMsgs();
            _ClearTaskList();
        }
        mIGame->SetMonitorDone(last, mMonitorState);
    }
}

// Steps.

void TaskManager::_StartTask() {
    // The index 3 means the list is used up, so there is no slot to read.
    if (mCurTask >= 3)
        return;
    McTask &t = mTaskList[mCurTask];
    auto alternate = [](const TitleInfo &ti) {
        return ti.mDataFormat == FORMAT_RAW || ti.mTitleType != TITLE_DEFAULT;
    };
    switch (t.mTask) {
    case TASK_SAVE: {
        _ClearOldMsgs();
        const auto &s = t.mDetails.mSave;
        if (s.mTitleInfo && s.mTitleInfo->mDataFormat != FORMAT_LAYER2)
            mMemcardImpl->SaveAlternate(s.mEntryName, s.mHeader, s.mBody, s.mSaveInfo, s.mTitleInfo);
        else
            mMemcardImpl->Save(s.mEntryName, s.mHeader, s.mBody, s.mSaveInfo);
        break;
    }
    case TASK_CHECKCARD:
        // Only a check the game asked for names its card and resets the message flags. Under the
        // monitor the flags must survive from check to check, or repeated messages would show each
        // time.
        if (mMainTask == TASK_CHECKCARD) {
            _ClearOldMsgs();
            mMemcardImpl->CheckCard(t.mDetails.mCheckCardId);
        } else {
            mMemcardImpl->CheckCard(CARD_UNKNOWN);
        }
        break;
    case TASK_BOOTUPCHECK:
        _ClearOldMsgs();
        mMemcardImpl->BootupCheck(t.mDetails.mBootupCheck.mBootupParams);
        break;
    case TASK_SAVECHECK: {
        _ClearOldMsgs();
        const auto &s = t.mDetails.mSaveCheck;
        SaveReq req;
        req.mNumSaves = 1;
        req.mSaveInfo = const_cast<SaveInfo *>(s.mSaveInfo);
        SaveReq *reqs[1] = {&req};
        if (!s.mTitleInfo || s.mTitleInfo->mDataFormat == FORMAT_LAYER2)
            mMemcardImpl->SaveCheck(s.mEntryName, 1, reqs);
        else
            mMemcardImpl->SaveCheckAlternate(s.mEntryName, 1, reqs, s.mTitleInfo);
        break;
    }
    case TASK_DELETE: {
        _ClearOldMsgs();
        const auto &d = t.mDetails.mDelete;
        if (d.mNumEntries == 1)
            mMemcardImpl->Delete(d.mEntryName, d.mContentName);
        else
            mMemcardImpl->DeleteMultiple(d.mNumEntries, d.mEntryNames, d.mContentName);
        break;
    }
    case TASK_FINDENTRIES: {
        // In bootup the flags carry over from the check, so the checking message is not shown a
        // second time.
        if (mMainTask != TASK_BOOTUPCHECK)
            _ClearOldMsgs();
        const auto &f = t.mDetails.mFindEntries;
        if (alternate(f.mTitleInfo))
            mMemcardImpl->FindEntriesAlternate(f.mEntryNamePattern, &f.mTitleInfo);
        else
            mMemcardImpl->FindEntries(f.mEntryNamePattern);
        break;
    }
    case TASK_SETAUTOSAVE: {
        _ClearOldMsgs();
        const auto &a = t.mDetails.mSetAutosave;
        mMemcardImpl->SetAutosave(a.mState, a.mNumSaveReqs, a.mSaveReqs, a.mEntryName, a.mCardId);
        break;
    }
    case TASK_LOAD: {
        _ClearOldMsgs();
        auto &l = t.mDetails.mLoad;
        // An empty or used-up list is completed as a failure instead of being left waiting, so the
        // sequence goes on.
        if (!l.mLoadInfos || l.mCurEntry >= l.mNumEntries) {
            CompleteTask(RESULT_FAILED, STATUS_ENTRY_NOT_FOUND, nullptr);
            break;
        }
        // Moved on before the load starts, so that a later start of this same slot takes the next
        // entry.
        LoadInfo &e = l.mLoadInfos[l.mCurEntry++];
        // An entry the search did not mark costs no card access. With names A, B and C and only B
        // found, A and C are answered as not found and B is loaded.
        if (!e.mTryLoad) {
            CompleteTask(RESULT_FAILED, STATUS_ENTRY_NOT_FOUND, nullptr);
            break;
        }
        if (alternate(e.mTitleInfo))
            mMemcardImpl->LoadAlternate(e.mEntryName, e.mHeader, e.mBody, e.mContentName, e.mTypeName,
                                        &e.mTitleInfo);
        else
            mMemcardImpl->Load(e.mEntryName, e.mHeader, e.mBody, e.mContentName, e.mTypeName);
        break;
    }
    default:
        break;
    }
}

// Returns true when the result was a retry, and the caller then leaves mCurTask alone so that
// NextStep starts the slot again.
bool TaskManager::RetryStep(TaskResult result, CardStatus status) {
    // The slot stays current and runs again.
    if (result != RESULT_RETRY)
        return false;
    mIGame->Retry(status);
    _ClearOldMsgs();
    return true;
}

// Compares with the monitor's recorded status, and treats changed then OK, or removed then no
// card, as one event. After a reported removal, a STATUS_NO_CARD is recorded quietly and returns
// false; a further STATUS_NO_CARD equals the record and returns false too.
bool TaskManager::_HasStatusChanged(CardStatus status) {
    CardStatus &m = mTaskList[0].mDetails.mMonitorStatus;
    if (m == STATUS_CARD_CHANGED) {
        if (status == STATUS_OK) {
            m = STATUS_OK;
            return false;
        }
        return true;
    }
    if (m == STATUS_CARD_REMOVED) {
        if (status == STATUS_NO_CARD) {
            m = STATUS_NO_CARD;
            return false;
        }
        return true;
    }
    return status != m;
}

void TaskManager::MonitorWatch(MemcardTask kind, TaskResult result, CardStatus status) {
    if (mMainTask != TASK_MONITOR)
        return;
    // A missing or damaged entry says nothing against the card itself, so for the monitor the card
    // counts as OK.
    if (kind == TASK_DELETE || kind == TASK_FINDENTRIES || kind == TASK_LOAD)
        if (status == STATUS_ENTRY_NOT_FOUND ||
            (kind == TASK_LOAD && (status == STATUS_ENTRY_CORRUPTED || status == STATUS_ENTRY_DELETED)))
            status = STATUS_OK;
    if (_HasStatusChanged(status)) {
        // Recorded before the callback, in which the game may stop the monitor and wipe the slots.
        mTaskList[0].mDetails.mMonitorStatus = status;
        mIGame->CardChanged(result, status);
    }
}

// Serves a check the game asked for, and the monitor's repeated check, which reports only its
// first result and later changes.
void TaskManager::CheckCardResult(TaskResult result, CardStatus status) {
    if (mMainTask == TASK_CHECKCARD) {
        if (result == RESULT_RETRY) {
            mIGame->Retry(status);
            _ClearOldMsgs();
            return;
        }
        // Cleared before the callback, so a request made inside CardChecked finds the manager idle
        // and starts at once.
        mMainTask = TASK_NONE;
        Advance();
        mIGame->CardChecked(&mRecentCardInfo);
        return;
    }
    if (mMainTask != TASK_MONITOR)
        return Advance();
    CardStatus &m = mTaskList[0].mDetails.mMonitorStatus;
    // The first result that is not a retry answers SetMonitor and becomes the status later checks
    // are compared with.
    if (!mSetMonitorDoneCalled) {
        if (result != RESULT_RETRY) {
            // On the first check there is no earlier card to differ from, so a changed card is
            // recorded as OK.
            m = status == STATUS_CARD_CHANGED ? STATUS_OK : status;
            if (result == RESULT_CANCELLED)
                mMonitorState = MONITOR_ON_USER_CANCELLED;
            mIGame->SetMonitorDone(m, mMonitorState);
            mSetMonitorDoneCalled = true;
        }
    } else {
        if (_HasStatusChanged(status)) {
            m = status;
            mIGame->CardChanged(result, status);
            mCancelledCardChangedCalled = false;
        } else if (result == RESULT_CANCELLED && !mCancelledCardChangedCalled) {
            mIGame->CardChanged(RESULT_CANCELLED, status);
            mCancelledCardChangedCalled = true;
        }
        // With any other status the no-card and bad-card messages are due again the next time, so
        // the filter's memory of them is wiped.
        if (status != STATUS_NO_CARD && status != STATUS_CARD_UNFORMATTED) {
            mWarningMsgShown = false;
            mLastMessageId = 0;
        }
    }
    // Covers a cancel that came with the first result or with a change of status: it is not
    // reported again while the status stays the same.
    if (result == RESULT_CANCELLED)
        mCancelledCardChangedCalled = true;
    // mCurTask is left at this slot, so NextStep repeats the check.
    if (result == RESULT_RETRY) {
        _ClearOldMsgs();
        return;
    }
    // A request waiting in the next slot gets its turn between two checks.
    if (mCurTask + 1 < 3 && mTaskList[mCurTask + 1].mTask != TASK_NONE)
        Advance();
    else
        mCurTask = 3; // the choice below starts the check again from slot 0
}

// Takes the end of the current step, also from _StartTask when a load has nothing to read. What
// data points to depends on the kind: a name for save, delete and load, an AutosaveState, a
// BootupCheckResults or a CardInfo. It can be null, and the last three are tested for that before
// use.
void TaskManager::CompleteTask(TaskResult result, CardStatus status, const void *data) {
    if (mCurTask >= 3)
        return NextStep();
    McTask &t = mTaskList[mCurTask];
    // Copied out, because MonitorWatch may call the game, which can wipe the slot t refers to.
    const MemcardTask kind = t.mTask;
    const auto *text = static_cast<const char *>(data);
    const bool boot = mMainTask == TASK_BOOTUPCHECK;
    auto storeBootStatus = [&] { mTaskList[0].mDetails.mBootupCheck.mCardStatus = status; };
    if (kind != TASK_CHECKCARD && kind != TASK_BOOTUPCHECK && kind != TASK_NONE)
        MonitorWatch(kind, result, status);
    switch (kind) {
    case TASK_SAVE:
    case TASK_DELETE:
        if (RetryStep(result, status))
            break;
        // Under the monitor this keeps the next check from showing its checking message right
        // after the cancel.
        if (kind == TASK_DELETE && result == RESULT_CANCELLED)
            mCheckingMsgShown = true;
        // The slot and the main task are released before the callback, so a request made inside
        // SaveDone, DeleteDone or Failed can be accepted.
        Advance();
        EndRequest();
        if (result == RESULT_SUCCESS)
            kind == TASK_SAVE ? mIGame->SaveDone(text) : mIGame->DeleteDone(text);
        else
            mIGame->Failed(result, status);
        break;
    case TASK_SAVECHECK:
        if (RetryStep(result, status))
            break;
        Advance();
        EndRequest();
        mIGame->SaveCheckDone(result, status);
        break;
    case TASK_SETAUTOSAVE:
        if (RetryStep(result, status))
            break;
        Advance();
        EndRequest();
        mIGame->SetAutosaveDone(result, status,
                                data ? *static_cast<const AutosaveState *>(data) : AUTOSAVE_DISABLE);
        break;
    case TASK_BOOTUPCHECK: {
        storeBootStatus();
        if (data)
            mTaskList[0].mDetails.mBootupCheck.mBootupResults =
                *static_cast<const BootupCheckResults *>(data);
        mMemcardImpl->SetActiveCard(mTaskList[0].mDetails.mBootupCheck.mBootupResults.mFirstGoodCard);
        // Without a usable card the search and the load are dropped. A lack of space does not stop
        // them, since existing entries can still be read.
        if (status != STATUS_OK && status != STATUS_INSUFFICIENT_SPACE && mTaskList[1].mTask != TASK_NONE &&
            mTaskList[2].mTask == TASK_LOAD) {
            for (int i = 1; i < 3; ++i) {
                FreeLoads(mTaskList[i]);
                mTaskList[i] = McTask{};
            }
        }
        Advance();
        break;
    }
    case TASK_FINDENTRIES:
        if (result == RESULT_SUCCESS) {
            Advance();
            if (boot) {
                auto &l = mTaskList[2].mDetails.mLoad;
                // Becomes one past the last marked entry: with five entries and marks on indexes 1
                // and 3 it is 4, and with no marks it stays 0.
                l.mLastEntryFound = 0;
                for (uint32_t i = 0; l.mLoadInfos && i < l.mNumEntries; ++i)
                    if (l.mLoadInfos[i].mTryLoad)
                        l.mLastEntryFound = i + 1;
            } else {
                EndRequest();
                mIGame->FindEntriesDone(status);
            }
        } else if (RetryStep(result, status)) {
        } else if (mMainTask == TASK_FINDENTRIES || mMainTask == TASK_MONITOR) {
            Advance();
            EndRequest();
            mIGame->Failed(result, status);
        } else {
            // In bootup a failed search is not reported by itself; its status is kept for
            // BootupCheckDone.
            Advance();
            if (boot)
                storeBootStatus();
        }
        break;
    case TASK_LOAD: {
        auto &l = t.mDetails.mLoad;
        if (result == RESULT_SUCCESS) {
            // While entries remain the slot stays current, and NextStep starts it again for the
            // next one.
            if (!MoreEntries(t)) {
                FreeLoads(t);
                Advance();
            }
            EndRequest();
            mIGame->LoadDone(text);
        } else if (result == RESULT_RETRY) {
            // Goes back from the load in slot 2 to the search in slot 1, so the card is searched
            // again before the load starts over.
            if (boot) {
                l.mLastEntryFound = 0;
                if (mCurTask > 0)
                    --mCurTask;
            }
            l.mCurEntry = 0;
            mIGame->Retry(status);
            _ClearOldMsgs();
        } else if (!boot) {
            // Outside bootup a single failure ends the request and its list is no longer needed.
            FreeLoads(t);
            Advance();
            EndRequest();
            mIGame->Failed(result, status);
        } else if (status == STATUS_NO_CARD || status == STATUS_CARD_REMOVED ||
                   status == STATUS_CARD_UNFORMATTED || status == STATUS_WRONG_DEVICE) {
            // With no usable card the remaining entries could not be read either, so the whole
            // list is given up.
            FreeLoads(t);
            Advance();
            storeBootStatus();
            mIGame->Failed(result, status);
        } else if (status == STATUS_CARD_CHANGED) {
            // Another card may hold other entries, so the marks are cleared and the search runs
            // again.
            _ClearOldMsgs();
            if (mCurTask > 0)
                --mCurTask;
            l.mCurEntry = l.mLastEntryFound = 0;
            for (uint32_t i = 0; l.mLoadInfos && i < l.mNumEntries; ++i)
                l.mLoadInfos[i].mTryLoad = false;
            storeBootStatus();
            mIGame->Failed(result, status);
        } else {
            // Any other failure concerns this entry alone, so the load carries on with the next
            // one if there is one.
            _ClearOldMsgs();
            if (!MoreEntries(t)) {
                FreeLoads(t);
                Advance();
            }
            storeBootStatus();
            mIGame->Failed(result, status);
        }
        break;
    }
    case TASK_CHECKCARD:
        // Stored first, because CheckCardResult hands this record to the game.
        if (data)
            mRecentCardInfo = *static_cast<const CardInfo *>(data);
        CheckCardResult(result, status);
        break;
    default:
        break;
    }
    NextStep();
}

// Starts the current slot if it is filled; otherwise the main task decides: the monitor goes round
// again, bootup reports its result, and anything else becomes idle.
void TaskManager::NextStep() {
    if (mCurTask < 3 && mTaskList[mCurTask].mTask != TASK_NONE) {
        // A callback may have started a request already, and a second start would run on top of
        // it.
        if (!mMemcardImpl->HasActiveTask())
            _StartTask();
        return;
    }
    if (mMainTask == TASK_MONITOR) {
        // Slot 0 is left as it is, because its mMonitorStatus is what the next check is compared
        // with.
        for (int i = 1; i < 3; ++i) {
            FreeLoads(mTaskList[i]);
            mTaskList[i] = McTask{};
        }
        mCurTask = 0;
        mTaskList[0].mTask = TASK_CHECKCARD;
        return _StartTask();
    }
    if (mMainTask == TASK_BOOTUPCHECK) {
        mMemcardImpl->SetBootFlow(false);
        // Cleared before BootupCheckDone, so that the game can make its first request from inside
        // it.
        mMainTask = TASK_NONE;
        const CardStatus s = mTaskList[0].mDetails.mBootupCheck.mCardStatus;
        // Copied out of the slot, which a request made in the callback would wipe.
        const BootupCheckResults r = mTaskList[0].mDetails.mBootupCheck.mBootupResults;
        mIGame->BootupCheckDone(s, r);
        return;
    }
    mMainTask = TASK_NONE;
}

// In bootup a find only marks which of the wanted names are on the card. Eight characters are
// compared without regard to case, so SAVE0001A and save0001B match; names shorter than that have
// to agree in full.
void TaskManager::FoundEntry(const EntryInfo *entry) {
    if (mMainTask == TASK_BOOTUPCHECK) {
        auto &l = mTaskList[2].mDetails.mLoad;
        for (uint32_t i = 0; entry && entry->mName && l.mLoadInfos && i < l.mNumEntries; ++i)
            if (strncasecmp(l.mLoadInfos[i].mEntryName, entry->mName, 8) == 0)
                l.mLoadInfos[i].mTryLoad = true;
        return;
    }
    mIGame->FoundEntry(entry);
}

void TaskManager::ClearEntries() {
    if (mMainTask == TASK_FINDENTRIES)
        mIGame->ClearEntries();
}

// Returns the MessageIds to hide as a mask, with 0 hiding nothing. It also records what has been
// shown, so calling it twice for one message can give different answers.
uint32_t TaskManager::FilterGuidelinesMessage(const Ovurmc::Message *m) {
    uint32_t hide = 0;
    const uint32_t t = m ? m->info.trc.mMsgId : 0;
    if (!m)
        return 0;
    if (mMainTask == TASK_BOOTUPCHECK) {
        // The check in slot 0 may show its message; once it has, the steps after it may not.
        if (mCurTask != 0 && mCheckingMsgShown)
            hide |= ID_CHECKINGFORCARD;
        else if (t == 6)
            mCheckingMsgShown = true;
        // At bootup a name that is not on the card is an expected outcome, so no failed load is
        // shown for it.
        if (m->mCardStatus == Ovurmc::STATUS_FILE_NOT_FOUND)
            hide |= ID_LOAD_FAILED;
        if (mWarningMsgShown)
            hide |= ID_LOAD_WARNING;
        else if (t == 15)
            mWarningMsgShown = true;
        if (t == 8)
            hide |= ID_BADCARD;
    } else if (mMainTask == TASK_MONITOR) {
        // The no-card message is hidden when the last recorded message was the same one or one of
        // the three others listed.
        if (t == 7 &&
            (mLastMessageId == 7 || mLastMessageId == 39 || mLastMessageId == 40 || mLastMessageId == 20))
            hide = ID_NOCARD;
        if (t == 8 && (mLastMessageId == 8 || mLastMessageId == 22 || mLastMessageId == 27))
            hide = ID_BADCARD;
        // A repeated 6 is hidden without being recorded. In the sequence 6, 7, 6, 7 the last id
        // therefore stays 7, and the second 7 is hidden as well.
        if (t != 6) {
            mLastMessageId = t;
        } else if (mCheckingMsgShown) {
            hide |= ID_CHECKINGFORCARD;
        } else {
            mLastMessageId = 6;
            mCheckingMsgShown = true;
        }
    }
    return hide;
}

} // namespace OvurmcIface
