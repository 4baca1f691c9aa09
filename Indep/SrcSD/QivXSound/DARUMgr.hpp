#pragma once
// The sound asset manager: loads the compiled module banks that the sound
// library runs, the event systems (Ruri interface images) that tie the game
// to those modules, and plain data files, one file at a time, through a
// fixed table of 48 load records. Objects that asked for assets are
// initialised once all of theirs are in. Engine and car banks may go into
// bank slots carved from the top of sound RAM and from audio memory.

#include "AttribSys/AttribStringKey.hpp"

#include <cstdint>

class SndBase;
class QivX_CarState;

typedef void (*DaruLoadCallback)(void *param);

enum eSNDDATATYPE {
    SDT_NONE = -1,
    SDT_DARU_AUDIOMEM = 0,
    SDT_DARU_MAINMEM = 1,
    SDT_DARU_SYNCSPU = 2,
    SDT_DARU_ASYNCSPU = 3,
    SDT_DARU_ASYNCSPUMEM = 4,
    SDT_GENERIC_DATA = 5,
};

enum eTEMPALLOCLOCATION {
    TMP_ALLOC_NONE = 0,
    TMP_ALLOC_MAIN = 1,
    TMP_ALLOC_TRACKSTREAMER = 2,
    TMP_ALLOC_AUDIO = 3,
};

enum eSNDDATAPATH {
    SNDPATH_ROUTE = 0,
    SNDPATH_ENGINE = 1,
    SNDPATH_SLIVRA = 2,
    SNDPATH_EVTSYS = 3,
    SNDPATH_FE = 4,
    SNDPATH_GLOBAL = 5,
    SNDPATH_INGAME = 6,
    SNDPATH_NOS = 7,
    SNDPATH_ROUTEWEAVER = 8,
    SNDPATH_SKIDS = 9,
    SNDPATH_SPEECH = 10,
    SNDPATH_TURBO = 11,
    SNDPATH_SHIFT = 12,
    SNDPATH_FXEDIT = 13,
    SNDPATH_SPLICER = 14,
    SNDPATH_BLOWER = 15,
    SNDPATH_DAMAGE = 16,
    SNDPATH_NIS = 17,
    MAX_SNDDATA_PATHS = 18,
};

enum eBANK_SLOT_TYPE {
    eBANK_SLOT_NONE = -1,
    eBANK_SLOT_PLAYER_DARU_ENGINE = 0,
    eBANK_SLOT_PLAYER_SLVA_ENGINE = 1,
    eBANK_SLOT_PLAYER_SLVD_ENGINE = 2,
    eBANK_SLOT_AI_DARU_ENGINE = 3,
    eBANK_SLOT_AI_SLVA_ENGINE = 4,
    eBANK_SLOT_AI_SLVD_ENGINE = 5,
    eBANK_SLOT_PLAYER_SWTN = 6,
    eBANK_SLOT_PLAYER_DAMAGE = 7,
    eBANK_SLOT_PLAYER_RAD_DAMAGE = 8,
    eBANK_SLOT_PLAYER_GEARS = 9,
    eBANK_SLOT_PLAYER_FORCEDINDUCTION = 10,
    eBANK_SLOT_PLAYER_NOS = 11,
    eBANK_SLOT_MAX_NUM = 12,
};

enum eEVTSYS {
    EVTSYS_MAIN = 0,
    EVTSYS_FE = 1,
    EVTSYS_ENGINE = 2,
    EVTSYS_TURBO = 3,
    EVTSYS_ENVIRO = 4,
    EVTSYS_STITCH = 5,
    EVTSYS_ENGINE_DAMAGE = 6,
    EVTSYS_SKIDS = 7,
    EVTSYS_BLOWER = 8,
    MAX_JYX_EVT_SYS = 9,
};

extern const char *const (&g_DataPaths)[MAX_SNDDATA_PATHS];

struct stAssetDescription {
    eSNDDATATYPE eDataType = SDT_NONE;
    Attrib::StringKey FileName{0, {}};
    eSNDDATAPATH DataPath = SNDPATH_ROUTE;
    bool bLoadToTop = false;
    void Clear();
};

struct stSndAssetQueue {
    stAssetDescription Asset;
    SndBase *pThis = nullptr;
    QivX_CarState *pCar = nullptr;
    bool operator==(const stSndAssetQueue &o) const {
        return Asset.eDataType == o.Asset.eDataType && Asset.FileName.mHash32 == o.Asset.FileName.mHash32 &&
               Asset.DataPath == o.Asset.DataPath && Asset.bLoadToTop == o.Asset.bLoadToTop &&
               pThis == o.pThis && pCar == o.pCar;
    }
};

struct stSndDataLoadParams;

struct stBankSlot {
    eBANK_SLOT_TYPE Type = eBANK_SLOT_NONE;
    int32_t BANKmemLocation = 0;
    char *MAINmemLocation = nullptr;
    char *pLastAlloc = nullptr;
    int32_t MAINmemSize = 0;
    int32_t BANKMemSize = 0;
    int32_t LoadFailed = 0;
    uint8_t Index = 0;
    stSndDataLoadParams *pAssetParams = nullptr;
    void Clear() { *this = stBankSlot(); }
};

// The resident blocks the sound library asked for while resolving a bank.
struct ResAllocList {
    static constexpr int kMax = 8;
    void *mBlocks[kMax] = {};
    int mCount = 0;
};

// The cars whose engine banks use a record (kept by the car-state manager).
struct RefCountList {
    static constexpr int kMax = 8;
    QivX_CarState *mCars[kMax] = {};
    int mCount = 0;
};

struct stSndDataLoadParams {
    stAssetDescription AssetDescription;
    eTEMPALLOCLOCATION MemLocation = TMP_ALLOC_NONE;
    stBankSlot *mBankSlot = nullptr;
    char *pmem = nullptr;
    char *plocmem = nullptr;
    int32_t nSize = 0;
    int32_t Handle = -1;
    bool bResolvedAsync = false;
    bool bResolvedSync = false;
    // The sound library refused the bank while a later read was outstanding:
    // the record is removed once no read is.
    bool bFailed = false;
    ResAllocList resallocs;
    RefCountList RefCount;
    int32_t t_req = 0;
    int32_t t_load = 0;
    void Clear() { *this = stSndDataLoadParams(); }
};

constexpr int kNumSndAssetRecords = 48;
extern stSndDataLoadParams g_SndAssetList[kNumSndAssetRecords];

class BankSlotSystem {
public:
    static constexpr int kMaxSlots = 32;
    stBankSlot *GetFreeSlot(eBANK_SLOT_TYPE type);
    void DestroySlots();
    bool Append(const stBankSlot &slot);
    int Count() const { return mCount; }
    stBankSlot &operator[](int i) { return mSlots[i]; }

    stBankSlot mSlots[kMaxSlots];
    int mCount = 0;
};

class SndAssetQueue {
public:
    static constexpr int kMax = 128;
    int Count() const { return mCount; }
    stSndAssetQueue &operator[](int i) { return mItems[i]; }
    bool PushBack(const stSndAssetQueue &q);
    void RemoveAt(int i);
    void Clear() { mCount = 0; }

    stSndAssetQueue mItems[kMax];
    int mCount = 0;
};

class QivXDaruManager {
public:
    QivXDaruManager();
    ~QivXDaruManager();

    void Init();
    void AddEventSystem(eEVTSYS e, eSNDDATAPATH path);
    static void EvtSysLoadCallback(void *index, int result);
    void SubscribeEventSys();
    void *GetCallbackEventSys() const;
    void InitSPUram();
    void QueueFileLoad(stSndAssetQueue &q, eBANK_SLOT_TYPE slot);
    int IsAssetInList(Attrib::StringKey key) const;
    int IsAssetLoaded(Attrib::StringKey key) const;
    int AddBankListing(stAssetDescription &asset);
    void UnloadSndData(Attrib::StringKey key);
    void UnloadSndData(int index);
    void RemoveBankListing(int index);
    void ResetBankLoadParams();
    void InitializeSlots();
    void RegisterSlots(eBANK_SLOT_TYPE type, int count, int bankSize, int mainSize);
    void DestroySlots();
    bool AreResourceLoadsPending() const;
    void Update();
    // One pass of a wait for loads with no frame shown (DaruPassLoadTime).
    void PassLoadTime();
    static const char *GetSlotName(eBANK_SLOT_TYPE type);

    void SetupNextLoad();
    int InitiateLoad();
    static void DataLoadCB(void *record, int result);
    bool CheckForCompleteAsyncLoad();
    void CompleteAsyncLoad();
    // A bank whose set-up the sound library ended without it: said, its
    // memory and slot given back.
    void FailAsyncLoad(stSndDataLoadParams &r);
    static void *AsyncResidentAllocCB(int size);
    void ResolveCurrentDataMemory();
    void ResolvePendingAsyncLoads();

    DaruLoadCallback m_ExternalLoadCallback = nullptr;
    void *m_ExternalLoadCallbackParam = nullptr;
    int32_t m_nBigFileOffset = 0;
    char m_csTemp1[128] = {};
    int32_t m_NumBankLoadResolves = 0;
    char *m_pAsyncBuff = nullptr;
    eTEMPALLOCLOCATION m_AsyncBuffLocation = TMP_ALLOC_NONE;
    int32_t m_nCurLoadedBankIndex = -1;
    int32_t m_nEndOfList = 0;
    BankSlotSystem mBankSlots;
    int32_t m_SPUMainAllocsEnd = 0;
    int32_t m_SPU_UpperAddress = 0;
    SndAssetQueue mWaitForResolve;
    bool bLoadingHalted = false;
    char *m_pEvtSystems[MAX_JYX_EVT_SYS] = {};
    int32_t mEvtSysSizes[MAX_JYX_EVT_SYS] = {};
    int32_t m_NumEvtSysLoaded = 0;
    int32_t mNumEvtSys = -1;
    int32_t mAsyncBuffSize = 0x10000;
    int32_t m_nCallbackEvtSys = -1;
    stSndDataLoadParams *m_pCurLoadSDLP = nullptr;
    stSndDataLoadParams *m_pCurUNLOADSDLP = nullptr;
    stSndDataLoadParams *m_pAsyncLoadSDLP = nullptr;
    int32_t m_ItemsPendingAsyncResolve = 0;
    bool m_bBulkLoad = false;
    bool m_IsWaitingForFileCB = false;
    // Inside Update: an unload asked for then waits for Update's end.
    bool mInUpdate = false;
    int mDeferredUnloads[kNumSndAssetRecords] = {};
    int mNumDeferredUnloads = 0;

    static int m_RequiredSlots[eBANK_SLOT_MAX_NUM];
    static const int32_t (&m_SlotSizes)[eBANK_SLOT_MAX_NUM][2];
    // Longest wait, in passes of a millisecond or more, for a recorded
    // resolve to happen again while replaying.
    static int sReplayResolveLimit;

private:
    void InitialiseWaitingObjects();
    // Another asset the entry's object still waits for.
    bool AssetNeedsInit(const stSndAssetQueue &entry) const;
    void DropWaitersOf(uint32_t hash);
    void StartAsyncResolve(stSndDataLoadParams *record);
    bool LoggedResolve(stSndDataLoadParams *record);
    void RunDeferredUnloads();
    void RemoveFailedRecords();
};

extern QivXDaruManager *gDARUMgr;

void InitDARUMgr();
// Creates the audio root when sound is enabled.
void InitializeSoundDriver();
void InitializeSoundLoad();
void LoadDaruFrontEnd(DaruLoadCallback callback, void *param);
void UnloadDaruFrontEnd();
void LoadDaruInGame(DaruLoadCallback callback, void *param);
void UnloadDaruInGame();
void CloseSound();
// The key of a file name the code gives, its text kept in the arena.
Attrib::StringKey SndAssetKey(const char *name);
// Queues one file of a loading phase.
void g_LoadSndAsset(Attrib::StringKey name, eSNDDATAPATH path, eSNDDATATYPE type);
void LoadCommonIngameFiles();

namespace Ruri {
class ClassHandle;
struct InterfaceId;
} // namespace Ruri
// The handle and interface id of one of the sound classes the asset manager
// binds after each loading phase (null for another name).
Ruri::ClassHandle *DaruClassHandle(const char *name);
const Ruri::InterfaceId *DaruClassId(const char *name);

// True while a load waits for its completion.
bool DaruLoadsPending();
// Runs the asset manager once (the audio root's update does it every frame).
void DaruServiceLoads();
// One pass of a wait for loads while no frame is shown (a region's unload,
// the audio root's close): a bank's download runs on the sound driver's
// ticks, which a headless run gives only per shown field, so the pass gives
// the driver one while a download is what the wait is for.
void DaruPassLoadTime();
