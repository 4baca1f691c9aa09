/*
 * Holds up to three McTask steps and an index to the current one. MemcardInterfaceImpl forwards
 * its TaskManager... calls here, and the outcome of a step comes back through CompleteTask. That
 * can happen inside the very call that started the step, when the implementation refuses it or
 * when autosave is switched off. Many step details are plain pointers, so what they point at must
 * stay alive while the step is in the list. The monitor and message fields belong to the manager
 * and not to a step.
 */
#pragma once
// The request sequencer: each public request becomes up to three steps of
// the implementation; after every step's result it picks the next step and
// the game's callback. It also runs the card monitor and keeps what the
// required-message filter remembers.

#include <cstdint>

#include "ovurmemcard/source/lib/cmn/OvurmcIface.hpp"

namespace Ovurmc {
struct Message;
}

namespace OvurmcIface {

class MemcardInterfaceImpl;

// The name has its own storage, room for 63 characters and a terminator, while the titles and the
// two buffers are pointers to memory held elsewhere.
struct LoadInfo {
    char mEntryName[64];
    const char16_t *mContentName;
    const char16_t *mTypeName;
    char *mHeader;
    char *mBody;
    TitleInfo mTitleInfo;
    bool mTryLoad;
};

struct FindEntriesInfo {
    char mEntryNamePattern[64];
    TitleInfo mTitleInfo;
};

// One step. Its details are kept side by side rather than overlaid, so a
// step never reads another kind's leftovers.
struct McTask {
    MemcardTask mTask = TASK_NONE;
    struct Details {
        FindEntriesInfo mFindEntries{};
        // MemcardInterfaceImpl::CheckCard takes CARD_UNKNOWN as the active card, so this default
        // is usable as it stands.
        CardId mCheckCardId = CARD_UNKNOWN;
        CardStatus mMonitorStatus = STATUS_OK;
        struct {
            const BootupCheckParams *mBootupParams;
            CardStatus mCardStatus;
            BootupCheckResults mBootupResults;
        } mBootupCheck{};
        struct {
            uint32_t mNumEntries, mCurEntry, mLastEntryFound;
            // McTask has no destructor, so overwriting or resetting a step does not release this
            // array.
            LoadInfo *mLoadInfos;
        } mLoad{};
        struct {
            const char *mEntryName, *mHeader, *mBody;
            const SaveInfo *mSaveInfo;
            const TitleInfo *mTitleInfo;
        } mSave{};
        struct {
            uint32_t mNumEntries;
            const char *mEntryName;
            const char **mEntryNames;
            const char16_t *mContentName;
        } mDelete{};
        struct {
            AutosaveState mState;
            uint32_t mNumSaveReqs;
            SaveReq **mSaveReqs;
            const char *mEntryName;
            CardId mCardId;
        } mSetAutosave{};
        struct {
            const char *mEntryName;
            const SaveInfo *mSaveInfo;
            const TitleInfo *mTitleInfo;
        } mSaveCheck{};
    } mDetails;
};

class TaskManager {
public:
    // Runs inside the MemcardInterfaceImpl constructor, before that object has its card interface
    // or active card, so impl can be stored here but not yet asked to do card work.
    TaskManager(MemcardInterfaceImpl *impl, IGameInterface *game);
    ~TaskManager();
    static void *operator new(size_t size);
    static void operator delete(void *p, size_t size);

    void BootupCheck(const BootupCheckParams *params, unsigned n, const char **names,
                     const char16_t *content);
    void Load(const char *name, char *header, char *body, const char16_t *content, const char16_t *type,
              const TitleInfo *title);
    void FindEntries(const char *pattern, const TitleInfo *title);
    void Save(const char *name, const char *header, const char *body, const SaveInfo *info,
              const TitleInfo *title);
    void Delete(unsigned n, const char **names, const char16_t *content);
    void SetAutosave(AutosaveState state, unsigned n, SaveReq **reqs, const char *name, CardId card);
    void CheckCard(CardId card);
    void SetMonitor(MonitorState state);

    // What data points at depends on the step: a refused bootup check passes BootupCheckResults, a
    // refused search passes null, and switching autosave off passes an AutosaveState. Some of
    // these are locals of the caller, so the pointer must not be kept after the call.
    void CompleteTask(TaskResult result, CardStatus status, const void *data);
    void FoundEntry(const EntryInfo *entry);
    void ClearEntries();
    uint32_t FilterGuidelinesMessage(const Ovurmc::Message *m);

    MemcardTask GetMainTask() const { return mMainTask; }
    // No range check here or in Advance, so the index must be 0 to 2.
    const McTask &GetTask(int i) const { return mTaskList[i]; }
    uint32_t GetCurTask() const { return mCurTask; }

    MemcardInterfaceImpl *mMemcardImpl;
    IGameInterface *mIGame;
    McTask mTaskList[3];
    uint32_t mCurTask = 0;
    MemcardTask mMainTask = TASK_NONE;
    MonitorState mMonitorState = MONITOR_OFF;
    bool mCheckingMsgShown = false;
    bool mWarningMsgShown = false;
    uint32_t mLastMessageId = 0;
    bool mSetMonitorDoneCalled = false;
    CardInfo mRecentCardInfo;
    bool mCancelledCardChangedCalled = false;

private:
    // A request's step goes to slot 0 when idle, else waits in slot 1.
    McTask *Queue(MemcardTask kind);
    bool RunsASave() const;
    void _StartTask();
    void _ClearOldMsgs();
    void _ClearTaskList();
    void FreeLoads(McTask &t);
    bool MoreEntries(const McTask &t) const;
    void Advance() { ++mCurTask; }
    void EndRequest();
    bool RetryStep(TaskResult result, CardStatus status);
    bool _HasStatusChanged(CardStatus status);
    void MonitorWatch(MemcardTask kind, TaskResult result, CardStatus status);
    void CheckCardResult(TaskResult result, CardStatus status);
    void NextStep();
};

} // namespace OvurmcIface
