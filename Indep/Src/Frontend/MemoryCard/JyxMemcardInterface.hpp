#pragma once
// The game's memory-card interface: its two save files (profile and
// career), the flow that handles card events, and the three records that
// save whole databases as one raw chunk each.

#include <cstdint>

#include "Frontend/MemoryCard/MemcardSavable.hpp"

namespace OvurmcIface {
enum CardStatus { CARD_STATUS_OK = 0 };
enum TaskResult { TASK_RESULT_OK = 0 };
enum AutosaveState { AUTOSAVE_OFF = 0 };
enum MonitorState { MONITOR_OFF = 0 };
struct BootupCheckResults {
    int mFirstGoodCard;
    bool mEntryFound;
    uint32_t mNumBlocksNeeded;
};
struct CardInfo;
} // namespace OvurmcIface

namespace Qiv::Memcard {

struct MemcardCareerHeader {
    int mPercentCompelete;
    uint32_t mLocationHash;
};

class IMemcardFile {
public:
    virtual ~IMemcardFile() = default;
    // Also true while memory cards are not in use.
    virtual bool IsLoaded() const;
    virtual void ResetToDefault() = 0;

    bool mLoaded = false;
    bool mSaved = false;
    int mNumEntriesFound = 0;
};

class MemcardProfile : public IMemcardFile, public MemcardSavableImpl {
public:
    static constexpr unsigned int kSaveSize = 10240;
    MemcardProfile() : MemcardSavableImpl(&ProfileSavables()) {}
    static void AddSavable(IMemcardSavable *savable) { ProfileSavables().Add(savable); }
    unsigned int GetHeaderSize() const override { return 28; }
    unsigned int GetSaveSize() const override { return kSaveSize; }
    int GetSaveType() const override { return 0; }
    void ResetToDefault() override { ResetSavablesToDefault(); }
};

class MemcardCareer : public IMemcardFile, public MemcardSavableImpl {
public:
    static constexpr unsigned int kSaveSize = 460800;
    MemcardCareer() : MemcardSavableImpl(&CareerSavables()) {}
    static void AddSavable(IMemcardSavable *savable) { CareerSavables().Add(savable); }
    unsigned int GetHeaderSize() const override { return 28; }
    unsigned int GetSaveSize() const override { return kSaveSize; }
    int GetSaveType() const override { return 1; }
    void ResetToDefault() override { ResetSavablesToDefault(); }
    // The header of the career on the card, null when there is none.
    MemcardCareerHeader *GetHeader() { return mpHeader; }

    MemcardCareerHeader *mpHeader = nullptr;
};

// The front end's memory-card flow: one handler per card event; each calls
// JyxMemcardInterface::TaskDone once it has finished with the event.
class MCStateManager {
public:
    virtual ~MCStateManager() = default;
    virtual void OnBootupCheckDone(OvurmcIface::CardStatus, const OvurmcIface::BootupCheckResults &) {}
    virtual void OnCardChanged(OvurmcIface::TaskResult, OvurmcIface::CardStatus) {}
    virtual void OnCardChecked(OvurmcIface::CardInfo *) {}
    virtual void OnCardRemoved() {}
    virtual void OnDeleteDone(const char *) {}
    virtual void OnFailed(OvurmcIface::TaskResult, OvurmcIface::CardStatus) {}
    virtual void OnFindEntriesDone(OvurmcIface::CardStatus) {}
    virtual void OnLoadDone(const char *) {}
    virtual void OnRetry(OvurmcIface::CardStatus) {}
    virtual void OnSaveDone(const char *) {}
    virtual void OnSaveCheckDone(OvurmcIface::TaskResult, OvurmcIface::CardStatus) {}
    virtual void OnSetActiveCardDone(OvurmcIface::TaskResult, OvurmcIface::CardStatus) {}
    virtual void OnSetAutosaveDone(OvurmcIface::TaskResult, OvurmcIface::CardStatus,
                                   OvurmcIface::AutosaveState) {}
    virtual void OnSetMonitorDone(OvurmcIface::CardStatus, OvurmcIface::MonitorState) {}
    virtual void OnShowMessage(const wchar_t *, unsigned int, const wchar_t *const *) {}
    virtual void OnClearMessage() {}
};

class GameplayBinarySavableHelper : public IMemcardSavable {
public:
    // The gameplay database is not there yet: its record is empty.
    void SaveData(int) override {}
    bool LoadData(int) override { return true; }
    void DefaultData(int) override {}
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

class JyxMemcardInterface {
public:
    static JyxMemcardInterface *sInstance;

    // Registers the image records in the career file.
    JyxMemcardInterface();
    ~JyxMemcardInterface();

    IMemcardFile *GetCurrentlyActiveProfile() { return &mProfile; }
    MemcardCareer *GetCurrentlyActiveCareer() { return &mCareer; }
    MCStateManager *GetMCStateManager() const { return mpStateManager; }
    void SetMCStateManager(MCStateManager *manager) { mpStateManager = manager; }
    // Ends the task the flow has handled and starts the next.
    static void TaskDone();

    MemcardProfile mProfile;
    MemcardCareer mCareer;
    MCStateManager *mpStateManager = nullptr;
    GameplayBinarySavableHelper mGameplay;
    RaceDataBinarySavableHelper mRaceData;
    VehicleBinarySavableHelper mVehicles;
};

} // namespace Qiv::Memcard
