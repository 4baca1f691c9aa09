#pragma once
// The game's memory-card interface: its two save files (profile and
// career), the flow that handles card events, and the three records that
// save whole databases as one raw chunk each.

#include <cstdint>

#include "Frontend/MemoryCard/IFEMemcard.hpp"
#include "Frontend/MemoryCard/MemcardFile.hpp"
#include "Frontend/MemoryCard/MemcardSavable.hpp"
#include "Frontend/StateManagers/Memcard/MCStateManager.hpp"
#include "Gameplay/GSaveBlockKeys.hpp"
#include "ovurmemcard/source/lib/cmn/OvurmcIface.hpp"

class DLCommandObject;

namespace Qiv::Memcard {

// The gameplay save block, written in place into one raw chunk; a block the
// serializer cannot write fails the save.
class GameplayBinarySavableHelper : public IMemcardSavable {
public:
    static uint32_t ChunkId();
    static constexpr int GetSizeOfSaveData() { return static_cast<int>(SaveBlockKeys::kBlockBytes); }
    void SaveData(int) override;
    bool LoadData(int) override;
    void DefaultData(int) override;
};

// The race statistics' table as one raw chunk; a stored table of another
// size is refused and the defaults stay.
class RaceDataBinarySavableHelper : public IMemcardSavable {
public:
    static uint32_t ChunkId();
    void SaveData(int) override;
    bool LoadData(int) override;
    void DefaultData(int) override;
};

// The car stable of the first profile as one raw chunk.
class VehicleBinarySavableHelper : public IMemcardSavable {
public:
    static uint32_t ChunkId();
    void SaveData(int) override;
    bool LoadData(int) override;
    void DefaultData(int) override;
};

// Records the library's results in the input log while it is captured
// and, while a log is replayed, feeds the recorded results to the manager
// in place of the library.
class IJoyHelper {
public:
    // Set while the manager answers a request itself, alike live and in a
    // replay: nothing of it goes to the log.
    static inline bool sQuiet = false;
    // The replay's scratch storage: the text or entry name, then four choice slots.
    static constexpr int kScratchSize = 1024;
    static constexpr int kTextSlotSize = 824;
    static constexpr int kChoiceSlotSize = 50;
    static constexpr int kMaxChoices = 4;

    void JLog(int event);
    // A text passes the log's string channel: recorded, or overwritten in
    // place from the log (cut to `size` bytes) while replaying.
    void JLog(const char *text, int size);
    void JLog(const char16_t *text, int units);
    void JLog(const OvurmcIface::EntryInfo *info);
    // A value of `bits` bits through the memory-card channel.
    static unsigned int JLogValue(unsigned int value, int bits);
    void CaptureJoyOp(int event);
    // Replays one recorded event through the manager's handler.
    static void EmulateMemoryCardLibrary(int event);

    // What a load read from the card goes through the log too, so that a
    // replay loads the same save whatever its own card holds: the event,
    // the header's and body's sizes (32 bits each), then their bytes as
    // runs of 32-bit words (a count word, low half literal words, high half
    // repeats, then the literals and the repeated word).
    static constexpr int kLoadedDataEvent = 21;
    static constexpr unsigned int kMaxRunWords = 0xFFFF;
    static void JLogBytes(const char *bytes, unsigned int size);
    // The recorded bytes into `out` (null: read past them); false when the
    // log's runs do not cover the size exactly (a damaged log).
    static bool ReplayBytes(char *out, unsigned int size);
    // The recorded load into the current file's buffers.
    static void ReplayLoadedData(IMemcardFile *file);
};

class JyxMemcardInterface : public IFEMemcard, public IJoyHelper {
public:
    static JyxMemcardInterface *sInstance;
    static constexpr int kCareerHeaders = 3;

    JyxMemcardInterface();
    // Registers the image records in the career file, once: the start-up
    // calls it after the career's own records, which come later than the
    // interface (the first language makes it).
    static void RegisterSavables();
    ~JyxMemcardInterface() override;

    void OnAutosave() override;
    const char *GetProfileName() const override;
    const char *GetCareerName() const override;
    const char *GetWiiSecondBannerComment() const override;
    const char *MemcardGameTitleFull() const override;
    int GetSizeofGameTitleFull() const override { return 64; }
    const char *MemcardGameTitleShort() const override;
    int GetSizeofGameTitleShort() const override { return 64; }
    bool NeedToShowAutosaveOverwriteMsg() const override { return true; }
    bool CanAutoSave() const override;

    void OnShowMessage(const char16_t *text, unsigned int count, const char16_t *const *choices) override;
    void OnClearMessage() override;
    void OnExitFlow() override;
    void OnBootupCheckDone(OvurmcIface::CardStatus status, OvurmcIface::BootupCheckResults results) override;
    void OnSaveCheckDone(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status) override;
    void OnSaveDone(const char *name) override;
    void OnLoadReady(const char *name, unsigned int headerSize, unsigned int bodySize, char *&header,
                     char *&body) override;
    void OnCheckLoadedData(const char *name) override;
    void OnLoadDone(const char *name) override;
    void OnLoadedData(IMemcardFile *file) override;
    void OnDeleteDone(const char *name) override;
    void OnFoundEntry(const OvurmcIface::EntryInfo *info) override;
    void OnFindEntriesDone(OvurmcIface::CardStatus status) override;
    void OnClearEntries() override;
    void OnRetry(OvurmcIface::CardStatus status) override;
    void OnFailed(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status) override;
    void OnSetActiveCardDone(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status) override;
    void OnSetAutosaveDone(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status,
                           OvurmcIface::AutosaveState state) override;
    void OnCardRemoved() override;
    void OnSetMonitorDone(OvurmcIface::CardStatus status, OvurmcIface::MonitorState state) override;
    void OnCardChanged(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status) override;
    void OnCardChecked(const OvurmcIface::CardInfo *info) override;
    void OnSignInComplete() override {}
    void OnShowSystemUtility(bool show) override;

    bool IsFindingOldEntries() override { return mIsFindingOldEntries; }
    const char *GetAutosaveConfirm() const override;
    const char *GetFirstAutosaveWarning() const override;
    const char *GetSecondAutosaveWarning() const override;
    const char *GetConfirmAutosaveOverwrite() const override { return ""; }

    IMemcardFile *GetIMemcardFile(int saveType) const override;
    IMemcardFile *GetCurrentlyActiveProfile() override { return &mProfile; }
    MemcardCareer *GetCurrentlyActiveCareer() override { return &mCareer; }
    int GetNumSaveTypes() const override { return mNumSaveFiles; }
    int GetNumBootCheckSaveTypes() const override { return 2; }
    int GetSaveTypeFromEntryName(const char *name) const override;
    OperationMode GetCurrentOperation() const override;
    void InitWSaveTypeNames() override;

    int GetParentalLevel() const override;
    bool IsAutoSaveEnabled() const override;
    bool IsMemcardEnabled() const override;
    // On: a failed read defaults the file rather than loading zeros.
    bool IsMemcardVersioningEnabled() const override { return true; }
    int GetGameVersion() const override;
    bool GetGameVersionValid(int version) const override;

    bool IsLogReplaying() const override;
    bool IsCapturing() const override;
    void OnUpdateLogReplay() override;
    void OnUpdateCapture() override { CaptureJoyOp(MJ_None); }

    virtual void DefaultAllData();
    virtual IMemcardFile *GetCurrentShadow() { return nullptr; }
    virtual MCStateManager *GetMCStateManager() const { return mpStateManagerInterface; }
    virtual bool GetDidJustLoad() const { return mDidJustLoad; }
    virtual void SetDidJustLoad(bool loaded) { mDidJustLoad = loaded; }
    // Ends the command the flow has handled and starts the next.
    static void TaskDone();

    void RegisterInterface(MCStateManager *flow) { mpStateManagerInterface = flow; }
    void SetIsFindingOldEntries(bool finding) { mIsFindingOldEntries = finding; }
    unsigned int GetShadowEventHash() const { return mShadowEventHash; }
    void SetShadowEventHash(unsigned int hash) { mShadowEventHash = hash; }

    MemcardProfile mProfile;
    MemcardCareer mCareer;
    MemcardProfileHeader *mProfilesHeaders[1] = {};
    MemcardCareerHeader *mCareerHeaders[kCareerHeaders] = {};
    MCStateManager *mpStateManagerInterface = nullptr;
    GameplayBinarySavableHelper mGameplay;
    RaceDataBinarySavableHelper mRaceData;
    VehicleBinarySavableHelper mVehicles;
    unsigned int mShadowEventHash = 0;
    bool mIsFindingOldEntries = false;
    bool mDidJustLoad = false;
    int mNumSaveFiles = 2;
    bool mSavablesRegistered = false;

private:
    // Hands a command to the memory-card queue.
    static void Queue(DLCommandObject *command);
    static void KeepCardStatus(OvurmcIface::CardStatus status);
};

} // namespace Qiv::Memcard
