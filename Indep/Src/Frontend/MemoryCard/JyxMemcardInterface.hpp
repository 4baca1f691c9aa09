#pragma once
// The game's memory-card interface: its two save files (profile and
// career), the flow that handles card events, and the three records that
// save whole databases as one raw chunk each.

#include <cstdint>

#include "Frontend/MemoryCard/MemcardFile.hpp"
#include "Frontend/MemoryCard/MemcardSavable.hpp"
#include "Gameplay/GSaveBlockKeys.hpp"
#include "ovurmemcard/source/lib/cmn/OvurmcIface.hpp"

namespace Qiv::Memcard {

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

class JyxMemcardInterface {
public:
    static JyxMemcardInterface *sInstance;

    JyxMemcardInterface();
    // Registers the image records in the career file, once: the start-up
    // calls it after the career's own records, which come later than the
    // interface (the first language makes it).
    static void RegisterSavables();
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
    bool mSavablesRegistered = false;
};

} // namespace Qiv::Memcard
