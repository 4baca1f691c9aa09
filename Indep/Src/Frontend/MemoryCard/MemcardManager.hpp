#pragma once
// The memory-card manager: the one object through which the game uses the
// card library. It starts the library at the first language, turns each
// request of a card flow into a library call on a save file, keeps the
// entries found, advances the library once per front-end frame and is the
// library's callback object.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "Frontend/Localization/Localize.hpp"
#include "Frontend/MemoryCard/IFEMemcard.hpp"
#include "Frontend/MemoryCard/OvurMemcardWrapper.hpp"
#include "ovurmemcard/source/lib/cmn/MemcardInterface.hpp"

namespace Qiv::Core {
class Locale;
}

namespace Qiv::Memcard {

class MemcardThread;
class MemcardMutex;

template <class T> void MEMCARD_SAFE_DELETE(T *&p) {
    if (p) {
        delete p;
        p = nullptr;
    }
}
template <class T> void MEMCARD_SAFE_DELETE_ARRAY(T *&p) {
    if (p) {
        delete[] p;
        p = nullptr;
    }
}
void MEMCARD_SAFE_FREE(void *&p);

struct DateTime {
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t dayOfWeek = 0;
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;
};

// A save entry found on the card: its name after the save-type prefix.
class MemcardEntry {
public:
    static constexpr int kNameSize = 31;
    // `seconds` counts from 2000-01-01 00:00:00.
    MemcardEntry(const char *name, int saveType, uint32_t seconds);
    static DateTime ToDateTime(uint32_t seconds);
    // Later in time (the day of the week is not compared).
    bool operator>(const MemcardEntry &other) const;
    static bool SortByDate(const MemcardEntry *a, const MemcardEntry *b) { return *a > *b; }
    static bool SortByName(const MemcardEntry *a, const MemcardEntry *b);

    char mFilename[kNameSize] = {};
    int mSaveType = 0;
    DateTime mTime;
};

// True for an entry name of the current file's save type.
class MemcardStringFilter {
public:
    virtual bool operator()(const char *name) const;
    virtual ~MemcardStringFilter() = default;
};

class MemcardFileIO {
public:
    static void FileLoad(void *buffer, const char *filename, int size);
};

class MemcardManager : public OvurMemcardWrapper {
public:
    static MemcardManager *spInstance;
    static bool mMemcardEnabled;

    // Makes the one manager (a second call keeps the first).
    static void Init();
    // This console's manager.
    static MemcardManager *CreateInstance();

    MemcardManager();
    ~MemcardManager() override;

    // Handlers of the library's callbacks.
    void OnShowMessage(const char16_t *text, unsigned int count, const char16_t *const *choices) override;
    void OnClearMessage() override;
    void OnBootupCheckDone(OvurmcIface::CardStatus status, OvurmcIface::BootupCheckResults results) override;
    void OnSaveCheckDone(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status) override;
    void OnSaveDone(const char *name) override;
    OvurmcIface::TaskStatus OnLoadReady(const char *name, unsigned int headerSize, unsigned int bodySize,
                                        char *&header, char *&body) override;
    OvurmcIface::DataStatus OnCheckLoadedData(const char *body) override;
    void OnLoadDone(const char *name) override;
    void OnDeleteDone(const char *name) override;
    void OnClearEntries() override;
    void OnFoundEntry(const OvurmcIface::EntryInfo *info) override;
    void OnFindEntriesDone(OvurmcIface::CardStatus status) override;
    void OnRetry(OvurmcIface::CardStatus status) override;
    void OnFailed(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status) override;
    void OnCardChecked(const OvurmcIface::CardInfo *info) override;
    void OnSetActiveCardDone(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status) override;
    void OnSetAutosaveDone(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status,
                           OvurmcIface::AutosaveState state) override;
    void OnCardRemoved() override;
    void OnSetMonitorDone(OvurmcIface::CardStatus status, OvurmcIface::MonitorState state) override;
    void OnCardChanged(OvurmcIface::CardStatus status) override;
    void OnCardChanged(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status) override;

    virtual int GetMaxFilenameLength() const { return 15; }
    virtual void SetDataVersionNumber(unsigned int version) { mDataVersionNumber = version; }
    virtual unsigned int GetDataVersionNumber() const { return mDataVersionNumber; }
    virtual bool NeedToEnableAutosave() const;
    virtual void OnStartFlow() {}
    virtual void OnExitFlow();
    virtual void Update(unsigned int elapsedMs);

    virtual void LoadOvurmcMessages(Localize::eLanguages language);
    // Never null: an empty text when no message file could be read.
    virtual const char *GetOvurmcMsg(int id);

    virtual void BootupCheck();
    virtual void CheckCard(OvurmcIface::CardId card);
    virtual void Delete(IMemcardFile *file);
    virtual void FindAllEntries(IMemcardFile *file, bool flag);
    virtual void FindEntries(IMemcardFile *file, bool flag);
    virtual void Load(IMemcardFile *file, bool silent);
    virtual void MessageDone(OvurmcIface::MessageChoices choice);
    virtual void Save(IMemcardFile *file, bool silent);
    virtual void SetActiveCard(OvurmcIface::CardId card);
    virtual void SetAutosave(OvurmcIface::AutosaveState state);
    virtual void SetMessage(OvurmcIface::MessageState state, unsigned int ids);
    virtual void SetMonitor(OvurmcIface::MonitorState state);
    virtual void DontShowStorageDevice() {}
    virtual void SetUserIndex(int) {}

    virtual void ShowAutoLoadErrorMsgsOnly();
    virtual void ShowAutosaveErrorMsgsOnly();

    virtual void FindEarlierTitleACollectorsEditionEntries() { FindEarlierTitleAEntries(); }
    virtual void FindEarlierTitleAEntries() { OnFindEntriesDone(OvurmcIface::STATUS_OK); }
    virtual void FindEarlierTitleBCollectorsEditionEntries() { FindEarlierTitleBEntries(); }
    virtual void FindEarlierTitleBEntries() { OnFindEntriesDone(OvurmcIface::STATUS_OK); }
    virtual void FindEarlierTitleCEntries() { OnFindEntriesDone(OvurmcIface::STATUS_OK); }

    virtual const char *GetIconFilePath() const { return ""; }
    virtual const char *GetIconFilename() const { return ""; }

    virtual void InitOvurmemcard();
    virtual OvurmcIface::GameInfo *CreateGameInfo();
    virtual OvurmcIface::SaveReq **CreateSaveReqs();
    virtual void DeleteSaveReqs(OvurmcIface::SaveReq **reqs);
    virtual void CleanUpBootParam();
    virtual void DeleteNamePatterns();
    virtual void HideMessagesByDefault() {}
    virtual void InitEntryNamePatterns();
    virtual int GetConfirmOverwriteMsgID() { return 0; }

    static const char *StaticGetOvurmcMsg(int id);
    void ShowMessages(bool show);
    // ASCII to the card browser's Shift-JIS, at most capacity units.
    static void ConvertAsciiToSjisString(const char *ascii, unsigned short *sjis, size_t capacity);
    void AddMemcardEntry(const OvurmcIface::EntryInfo *info);
    static const char *GetOvurmcMsgFilename(Localize::eLanguages language);
    IFEMemcard *GetFeMemcardInterface() const { return mpFeInterface; }
    void SetFeMemcardInterface(IFEMemcard *fe) { mpFeInterface = fe; }

    // Memory cards in use: the switch, this manager, its game interface and that interface's answer.
    static bool IsMemcardEnabled();
    static void SetMemcardEnabled(bool on) { mMemcardEnabled = on; }
    std::vector<MemcardEntry *> &GetEntries() { return mpEntries; }
    unsigned int GetNumEntries() const { return mNumEntries; }
    IMemcardFile *GetCurrentOperatingFile() const { return mpCurFile; }
    OvurmcIface::CardStatus GetCardStatus() const { return mCardStatus; }
    void SetCardStatus(OvurmcIface::CardStatus status) { mCardStatus = status; }
    bool GetDoNotDefaultData() const { return mDoNotDefaultData; }
    void SetDoNotDefaultData(bool keep) { mDoNotDefaultData = keep; }
    void RequestAutosave() { mAutosaveRequested = true; }
    // One line: the records of each save file and the message texts loaded.
    void ReportSaveFiles() const;

    bool mAutosaveRequested = false;
    std::vector<MemcardEntry *> mpEntries;
    unsigned int mNumEntries = 0;
    bool mAutosaveEnabled = false;
    IMemcardFile *mpCurFile = nullptr;
    char16_t *mpOvurmcMsg = nullptr;
    bool mOvurmemcardInitialized = false;
    unsigned int mDataVersionNumber = 0;
    char16_t *mpGameTitle = nullptr;
    MemcardThread *mpMemcardThread = nullptr;
    MemcardMutex *mpMemcardMutex = nullptr;
    Ovurmc::SystemInterface *mpISystem = nullptr;
    OvurmcIface::TitleInfo *mpTitleInfo = nullptr;
    OvurmcIface::GameInfo *mpGameInfo = nullptr;
    OvurmcIface::BootupCheckParams *mpBootupParams = nullptr;
    OvurmcIface::MemcardInterface *mpIMemcard = nullptr;
    Qiv::Core::Locale *mpLocale = nullptr;
    IFEMemcard *mpFeInterface = nullptr;
    OvurmcIface::CardStatus mCardStatus = OvurmcIface::STATUS_OK;
    MemcardStringFilter mStringFilter;
    bool mDoNotDefaultData = false;
    bool mReset = false;
    void *mpOvurmcMsgFile = nullptr;
    // A save whose body could not be built: reported from the next update
    // as the library would report a failure.
    bool mSaveBuildFailed = false;

    // Requests waiting for the next update, held while a card flow runs.
    std::vector<std::function<void()>> mHeldRequests;
    bool mRunningHeld = false;
    bool mInHeldRequest = false;
    bool mHoldRequests = false;
    // The library (or a replayed log) is making its callbacks.
    bool mInLibraryStep = false;

protected:
    // True when the request is held for the next update.
    bool HoldRequest(std::function<void()> request);
    void RunHeldRequests();
    bool Replaying() const { return mpFeInterface && mpFeInterface->IsLogReplaying(); }
    // The library for a request: none while a log replays or memory cards are off.
    OvurmcIface::MemcardInterface *Library() const {
        return !Replaying() && IsMemcardEnabled() ? mpIMemcard : nullptr;
    }
    // Pattern `index` of the start-up parameters from a file's all-entries name.
    void MakeNamePattern(int index, IMemcardFile *file);
};

} // namespace Qiv::Memcard
