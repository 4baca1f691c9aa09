#pragma once
// The memory-card side of the data layer: the task interface (slot 20),
// which runs the tasks made from card events one at a time, the tasks, and
// the commands callers run at once.

#include <deque>

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALMemcard.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Frontend/MemoryCard/OvurMemcardWrapper.hpp"

// Slot 20: owns every task handed to it; the front task runs until the
// flow ends it with TaskDone.
class DALMemcardTaskInterface : public DALInterface {
public:
    DALMemcardTaskInterface() : DALInterface(DAL_INTERFACE_MEMCARD_TASKS) {}
    ~DALMemcardTaskInterface() override;

    // Queues the task (a task handed over while cards are off is deleted),
    // then runs the front task.
    void HandleCommand(DLCommandObject *task) override;
    // Ends the front task (the argument is not consulted) and runs the next.
    void CancelCommand(DLCommandObject *task) override;
    // Runs front tasks until one waits for its flow. Calls made while the
    // loop runs (a task ending itself) only return: the loop goes on.
    void ProcessCommand();

    std::deque<DLCommandObject *> mQueue;

private:
    bool mProcessing = false;
};

namespace Qiv::Memcard {

// The base of the tasks: each calls one handler of the flow, or ends itself
// at once when no flow is active.
class MemcardTask : public DLCommandObject {
protected:
    void Execute() override;
    virtual void Handle(MCStateManager &flow) = 0;
};

class OnBootupCheckDoneTask : public MemcardTask {
public:
    OnBootupCheckDoneTask(OvurmcIface::CardStatus status, const OvurmcIface::BootupCheckResults &results)
        : mCardStatus(status), mResults(results) {}
    OvurmcIface::CardStatus mCardStatus;
    OvurmcIface::BootupCheckResults mResults;

protected:
    void Handle(MCStateManager &flow) override { flow.OnBootupCheckDone(mCardStatus, mResults); }
};

class OnCardChangedTask : public MemcardTask {
public:
    OnCardChangedTask(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status)
        : mResult(result), mCardStatus(status) {}
    OvurmcIface::TaskResult mResult;
    OvurmcIface::CardStatus mCardStatus;

protected:
    void Handle(MCStateManager &flow) override { flow.OnCardChanged(mResult, mCardStatus); }
};

// Keeps its own copy of the card record: a replayed one lives only as
// long as its event.
class OnCardCheckedTask : public MemcardTask {
public:
    explicit OnCardCheckedTask(const OvurmcIface::CardInfo &info) : mInfo(info) {}
    OvurmcIface::CardInfo mInfo;

protected:
    void Handle(MCStateManager &flow) override { flow.OnCardChecked(&mInfo); }
};

class OnCardRemovedTask : public MemcardTask {
protected:
    void Handle(MCStateManager &flow) override { flow.OnCardRemoved(); }
};

// Tasks that carry an entry name.
class NamedTask : public MemcardTask {
public:
    static constexpr int kNameSize = 64;
    explicit NamedTask(const char *name);
    char mEntryName[kNameSize];
};

class OnDeleteDoneTask : public NamedTask {
public:
    using NamedTask::NamedTask;

protected:
    void Handle(MCStateManager &flow) override { flow.OnDeleteDone(mEntryName); }
};

class OnLoadDoneTask : public NamedTask {
public:
    using NamedTask::NamedTask;

protected:
    void Handle(MCStateManager &flow) override { flow.OnLoadDone(mEntryName); }
};

class OnSaveDoneTask : public NamedTask {
public:
    using NamedTask::NamedTask;

protected:
    void Handle(MCStateManager &flow) override { flow.OnSaveDone(mEntryName); }
};

class OnFailedTask : public MemcardTask {
public:
    OnFailedTask(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status)
        : mResult(result), mCardStatus(status) {}
    OvurmcIface::TaskResult mResult;
    OvurmcIface::CardStatus mCardStatus;

protected:
    void Handle(MCStateManager &flow) override { flow.OnFailed(mResult, mCardStatus); }
};

class OnFindEntriesDoneTask : public MemcardTask {
public:
    explicit OnFindEntriesDoneTask(OvurmcIface::CardStatus status) : mCardStatus(status) {}
    OvurmcIface::CardStatus mCardStatus;

protected:
    void Handle(MCStateManager &flow) override { flow.OnFindEntriesDone(mCardStatus); }
};

class OnRetryTask : public MemcardTask {
public:
    explicit OnRetryTask(OvurmcIface::CardStatus status) : mCardStatus(status) {}
    OvurmcIface::CardStatus mCardStatus;

protected:
    void Handle(MCStateManager &flow) override { flow.OnRetry(mCardStatus); }
};

class OnSaveCheckDoneTask : public MemcardTask {
public:
    OnSaveCheckDoneTask(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status)
        : mResult(result), mStatus(status) {}
    OvurmcIface::TaskResult mResult;
    OvurmcIface::CardStatus mStatus;

protected:
    void Handle(MCStateManager &flow) override { flow.OnSaveCheckDone(mResult, mStatus); }
};

class OnSetActiveCardDoneTask : public MemcardTask {
public:
    OnSetActiveCardDoneTask(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status)
        : mResult(result), mCardStatus(status) {}
    OvurmcIface::TaskResult mResult;
    OvurmcIface::CardStatus mCardStatus;

protected:
    void Handle(MCStateManager &flow) override { flow.OnSetActiveCardDone(mResult, mCardStatus); }
};

class OnSetAutosaveDoneTask : public MemcardTask {
public:
    OnSetAutosaveDoneTask(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status,
                          OvurmcIface::AutosaveState state)
        : mResult(result), mCardStatus(status), mAutoSaveState(state) {}
    OvurmcIface::TaskResult mResult;
    OvurmcIface::CardStatus mCardStatus;
    OvurmcIface::AutosaveState mAutoSaveState;

protected:
    void Handle(MCStateManager &flow) override {
        flow.OnSetAutosaveDone(mResult, mCardStatus, mAutoSaveState);
    }
};

class OnSetMonitorDoneTask : public MemcardTask {
public:
    OnSetMonitorDoneTask(OvurmcIface::CardStatus status, OvurmcIface::MonitorState state)
        : mCardStatus(status), mMonitorState(state) {}
    OvurmcIface::CardStatus mCardStatus;
    OvurmcIface::MonitorState mMonitorState;

protected:
    void Handle(MCStateManager &flow) override { flow.OnSetMonitorDone(mCardStatus, mMonitorState); }
};

class OnShowMessageTask : public MemcardTask {
public:
    explicit OnShowMessageTask(MemcardMessage *message) : LocalMsg(message) {}
    ~OnShowMessageTask() override { delete LocalMsg; }
    MemcardMessage *LocalMsg;

protected:
    void Handle(MCStateManager &flow) override;
};

class OnClearMessageTask : public MemcardTask {
protected:
    void Handle(MCStateManager &flow) override { flow.OnClearMessage(); }
};

} // namespace Qiv::Memcard

// Has the memory-card manager load its message texts in a language.
class LoadMemcardLanguage : public DLCommandObject {
public:
    explicit LoadMemcardLanguage(Localize::eLanguages language) : mLanguageID(language) {}

protected:
    void Execute() override;

    Localize::eLanguages mLanguageID;
};

// Keeps (true) or lets go back to defaults (false) the records of a failed load.
class SetDoNotDafaultData : public DLCommandObject {
public:
    explicit SetDoNotDafaultData(bool doNotDefault) : moDoNotDefault(doNotDefault) {}
    bool moDoNotDefault;

protected:
    void Execute() override;
};

// The score of the current event's shadow rival as the player reads it: a
// speed in the player's units, points, or a time.
class DL_GetShadowScore : public DLCommandObject {
public:
    DL_GetShadowScore(char *text, int size, float score) : mString(text), mStringLeng(size), mScore(score) {}
    char *mString;
    int mStringLeng;
    int mShadowEventHash = 0;
    float mScore;

protected:
    void Execute() override;
};

class DL_DefaultProfile : public DLCommandObject {
protected:
    void Execute() override;
};

class DL_DefaultCareer : public DLCommandObject {
protected:
    void Execute() override;
};
