/*
 * Loads sound files one read at a time and tells the waiting objects when their assets are in.
 * QueueFileLoad adds a record to g_SndAssetList and a waiter to mWaitForResolve. Update starts the
 * next read through SetupNextLoad, DataLoadCB receives the file, and banks then pass through the
 * sound library's asynchronous set-up before a later Update calls InitSFX on the waiters. Records
 * sit in a packed array and move when one is removed, so pointers, indices and the order of
 * clean-up steps need care throughout.
 */
#include "QivXSound/DARUMgr.hpp"
#include "QivXSound/SND_GEN/SoundModuleWrapper.hpp"

#include "Generated/AttribSys/audiosystem.hpp"
#include "Host/audio/Audio.hpp"
#include "Host/display/Display.hpp"
#include "Misc/QueuedFile.hpp"
#include "Misc/Ridero.hpp"
#include "Misc/Startup.hpp"
#include "Misc/Timer.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "QivXSound/DARUMgrTables.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SndBase.hpp"
#include "QivXSound/SndLog.hpp"
#include "QivXSound/memory/AudioMemoryManager.hpp"
#include "World/TrackStreamer.hpp"
#include "ovurcore/system/Thread.hpp"
#include "ruri/source/library/cmn/ruri.hpp"
#include "snd/source/library/cmn/snd.hpp"
#include "snd/source/library/cmn/sndaems.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>

const char *const (&g_DataPaths)[MAX_SNDDATA_PATHS] = kSndDataPaths;
// Entries 0 to m_nEndOfList - 1 are in use, in load order. Removing one shifts the later ones
// down, so an index or pointer kept across a removal may mean another asset.
stSndDataLoadParams g_SndAssetList[kNumSndAssetRecords];
QivXDaruManager *gDARUMgr = nullptr;
// How many slots of each type InitializeSlots makes. DestroySlots on the manager zeroes the
// counts, so they must be set again before the next InitializeSlots.
int QivXDaruManager::m_RequiredSlots[eBANK_SLOT_MAX_NUM] = {};
const int32_t (&QivXDaruManager::m_SlotSizes)[eBANK_SLOT_MAX_NUM][2] = kBankSlotSizes;
// The number of tries a replay gets to resolve an asset in the frame its log names, before the
// replay is stopped.
int QivXDaruManager::sReplayResolveLimit = 10000;

namespace {

// A wait for outstanding loads that makes no progress this long is given up.
constexpr int kMaxWaitPasses = 200000;

const char *NameOf(const stAssetDescription &a) {
    const char *s = a.FileName.GetString();
    return s ? s : "";
}

// Folder + name into `out`; false (nothing written) when it does not fit.
bool BuildPath(char *out, int size, int path, const char *name) {
    if (path < 0 || path >= MAX_SNDDATA_PATHS)
        return false;
    const int n =
        std::snprintf(out, static_cast<size_t>(size), "%s%s", kSndDataPaths[path], name ? name : "");
    // snprintf returns the length it wanted, without the final zero, so n equal to size is already
    // cut short: a 64-byte buffer holds 63 characters.
    if (n < 0 || n >= size) {
        out[0] = 0;
        return false;
    }
    return true;
}

int RecordIndex(const stSndDataLoadParams *r) {
    // Valid only for a record inside g_SndAssetList, as it is a plain pointer difference.
    return static_cast<int>(r - g_SndAssetList);
}

const char *SlotText(const stSndDataLoadParams &r, char *buf, int size) {
    if (!r.mBankSlot)
        return "none";
    std::snprintf(buf, static_cast<size_t>(size), "%s %d", QivXDaruManager::GetSlotName(r.mBankSlot->Type),
                  r.mBankSlot->Index);
    return buf;
}

void LogRecord(const stSndDataLoadParams &r, const char *result) {
    if (!gLogSound)
        return;
    char slot[64];
    SndLog("record %d %s%s type %d slot %s size %d: %s", RecordIndex(&r),
           kSndDataPaths[r.AssetDescription.DataPath], NameOf(r.AssetDescription),
           static_cast<int>(r.AssetDescription.eDataType), SlotText(r, slot, sizeof(slot)), r.nSize, result);
}

// InitiateLoad returns -1 to -5, DataLoadCB uses -6 for a failed read, and -7 stands for a bank
// that was refused by the check or by the library.
const char *FailureText(int code) {
    switch (code) {
    case -1:
        return "missing or empty";
    case -2:
        return "no room in the main pool";
    case -3:
        return "no room in the track streamer's memory";
    case -4:
        return "no room in audio memory or its slot";
    case -5:
        return "its path is too long";
    case -6:
        return "it cannot be read";
    case -7:
        return "the sound library refused it";
    default:
        return "not loaded";
    }
}

// The sound classes bound again after each loading phase: their handles
// and interface ids (the id's name lives in audio memory, as the registry
// reads it through an arena offset; it stays for the run).
struct RefreshedClass {
    Ruri::ClassHandle handle;
    Ruri::InterfaceId *id = nullptr;
};
RefreshedClass sClasses[29];

Ruri::InterfaceId *MakeInterfaceId(const char *name) {
    // Counts the final zero. The id and its text share one block, the text directly behind the id,
    // so a name of three letters takes four bytes more than the id.
    const int length = static_cast<int>(std::strlen(name)) + 1;
    auto *id = static_cast<Ruri::InterfaceId *>(gAudioMemoryManager.AllocateMemory(
        static_cast<int>(sizeof(Ruri::InterfaceId)) + length, name, false));
    if (!id)
        return nullptr;
    char *text = reinterpret_cast<char *>(id + 1);
    std::memcpy(text, name, static_cast<size_t>(length));
    id->pString.set(text);
    id->systemCrc = 0;
    id->interfaceCrc = Ruri::NameCrc(name);
    return id;
}

// A class with a generated wrapper is bound through the wrapper's handle
// and id; the others through their own.
Ruri::ClassHandle *HandleOf(int i) {
    const Ruri::SoundModuleClassRecord *g = Ruri::FindSoundModuleClass(kRefreshedSoundClasses[i]);
    return g ? g->handle : &sClasses[i].handle;
}

const Ruri::InterfaceId *IdOf(int i) {
    if (const Ruri::SoundModuleClassRecord *g = Ruri::FindSoundModuleClass(kRefreshedSoundClasses[i]))
        return g->id->Get();
    // Made on first use and kept; if the allocation fails the pointer stays null and the next call
    // tries again.
    if (!sClasses[i].id)
        sClasses[i].id = MakeInterfaceId(kRefreshedSoundClasses[i]);
    return sClasses[i].id;
}

int ClassIndex(const char *name) {
    for (int i = 0; i < 29; ++i)
        if (std::strcmp(kRefreshedSoundClasses[i], name) == 0)
            return i;
    return -1;
}

void RefreshClassHandles() {
    // Without an initialised registry there is nothing to bind to. Otherwise a class that fails to
    // bind is simply not counted and the rest still get their turn.
    if (!Ruri::System::IsInited())
        return;
    int bound = 0;
    for (int i = 0; i < 29; ++i) {
        const Ruri::InterfaceId *id = IdOf(i);
        if (id && HandleOf(i)->Set(id) >= 0)
            ++bound;
    }
    SndLog("class handles refreshed: %d of 29 bound", bound);
}

void FreeReadBuffer(stSndDataLoadParams &r) {
    if (!r.pmem)
        return;
    // Each pool has its own way to free, so MemLocation must still name the pool that pmem came
    // from.
    switch (r.MemLocation) {
    case TMP_ALLOC_MAIN:
        bFree(r.pmem);
        break;
    case TMP_ALLOC_TRACKSTREAMER:
        TheTrackStreamer.FreeUserMemory(r.pmem);
        break;
    case TMP_ALLOC_AUDIO:
        // A slot's main memory belongs to the slot and serves later assets, so a buffer that is
        // the slot's own block is not freed here.
        if (!r.mBankSlot || r.pmem != r.mBankSlot->MAINmemLocation)
            gAudioMemoryManager.FreeMemory(r.pmem);
        break;
    default:
        break;
    }
    r.pmem = nullptr;
}

void FreeResidentAllocs(stSndDataLoadParams &r) {
    // Frees the blocks in the reverse of the order in which they were allocated.
    for (int i = r.resallocs.mCount - 1; i >= 0; --i)
        gAudioMemoryManager.FreeMemory(r.resallocs.mBlocks[i]);
    r.resallocs = ResAllocList();
}

void ReleaseSlot(stSndDataLoadParams &r) {
    stBankSlot *s = r.mBankSlot;
    if (!s)
        return;
    // A null pAssetParams is what GetFreeSlot takes as free. The slot's memory stays allocated,
    // but it is zeroed and its fill mark goes back to the start for the next bank.
    s->pAssetParams = nullptr;
    s->pLastAlloc = s->MAINmemLocation;
    if (s->MAINmemLocation && s->MAINmemSize > 0)
        std::memset(s->MAINmemLocation, 0, static_cast<size_t>(s->MAINmemSize));
    r.mBankSlot = nullptr;
}

} // namespace

Ruri::ClassHandle *DaruClassHandle(const char *name) {
    // A name that is not in the refreshed list gives null, so callers have to test the result.
    const int i = ClassIndex(name);
    return i < 0 ? nullptr : HandleOf(i);
}

const Ruri::InterfaceId *DaruClassId(const char *name) {
    const int i = ClassIndex(name);
    return i < 0 ? nullptr : IdOf(i);
}

void stAssetDescription::Clear() {
    eDataType = SDT_NONE;
    FileName = Attrib::StringKey{Attrib::StringHash32(""), {}};
    DataPath = SNDPATH_ROUTE;
    bLoadToTop = false;
}

// ---- Containers

stBankSlot *BankSlotSystem::GetFreeSlot(eBANK_SLOT_TYPE type) {
    for (int i = 0; i < mCount; ++i)
        if (mSlots[i].Type == type && !mSlots[i].pAssetParams)
            return &mSlots[i];
    return nullptr;
}

bool BankSlotSystem::Append(const stBankSlot &slot) {
    if (mCount >= kMaxSlots)
        return false;
    mSlots[mCount++] = slot;
    return true;
}

void BankSlotSystem::DestroySlots() {
    for (int i = 0; i < mCount; ++i) {
        stBankSlot &s = mSlots[i];
        // The unload runs before the slot's memory is freed, because ReleaseSlot still writes
        // zeros into that memory.
        if (s.LoadFailed == 0 && s.pAssetParams && gDARUMgr)
            gDARUMgr->UnloadSndData(s.pAssetParams->AssetDescription.FileName);
        gAudioMemoryManager.FreeMemory(s.MAINmemLocation);
        s.Clear();
    }
    mCount = 0;
}

bool SndAssetQueue::PushBack(const stSndAssetQueue &q) {
    if (mCount >= kMax)
        return false;
    mItems[mCount++] = q;
    return true;
}

void SndAssetQueue::RemoveAt(int i) {
    if (i < 0 || i >= mCount)
        return;
    // Closes the gap and keeps the order. The entry after the removed one takes its index, which
    // is why the loops that remove entries walk backwards or look at the same index again.
    for (int j = i + 1; j < mCount; ++j)
        mItems[j - 1] = mItems[j];
    --mCount;
}

// ---- The manager

QivXDaruManager::QivXDaruManager() {}

QivXDaruManager::~QivXDaruManager() {
    if (m_pAsyncBuff) {
        // The buffer has to go back to the pool it was taken from, which m_AsyncBuffLocation
        // records.
        if (m_AsyncBuffLocation == TMP_ALLOC_TRACKSTREAMER)
            TheTrackStreamer.FreeUserMemory(m_pAsyncBuff);
        else if (m_AsyncBuffLocation == TMP_ALLOC_AUDIO)
            gAudioMemoryManager.FreeMemory(m_pAsyncBuff);
        else
            bFree(m_pAsyncBuff);
    }
    m_pAsyncBuff = nullptr;
}

const char *QivXDaruManager::GetSlotName(eBANK_SLOT_TYPE type) {
    return type >= 0 && type < eBANK_SLOT_MAX_NUM ? kBankSlotNames[type] : "unknown bankslot type";
}

void QivXDaruManager::Init() {
    m_NumBankLoadResolves = 0;
    const Attrib::Gen::audiosystem *attributes = g_pQivXSound ? g_pQivXSound->GetAttributes() : nullptr;
    mNumEvtSys = attributes ? static_cast<int>(attributes->Num_EvtSys()) : 0;
    for (int e = 0; e < MAX_JYX_EVT_SYS; ++e) {
        m_pEvtSystems[e] = nullptr;
        mEvtSysSizes[e] = 0;
    }
    if (mNumEvtSys < MAX_JYX_EVT_SYS) {
        char missing[128] = {};
        int at = 0;
        for (int e = mNumEvtSys; e < MAX_JYX_EVT_SYS && at < static_cast<int>(sizeof(missing)) - 4; ++e)
            at += std::snprintf(missing + at, sizeof(missing) - static_cast<size_t>(at), "%s%d",
                                at ? ", " : "", e);
        bPrintf(
            "AUD: the audio attributes list %d event system(s) of %d; event system(s) %s are not loaded\n",
            mNumEvtSys, MAX_JYX_EVT_SYS, missing);
    }
    // Bounded by both the attribute count and the table size, so a longer attribute list cannot
    // run past m_pEvtSystems.
    for (int e = 0; e < MAX_JYX_EVT_SYS && e < mNumEvtSys; ++e)
        AddEventSystem(static_cast<eEVTSYS>(e), SNDPATH_EVTSYS);
    ResetBankLoadParams();
}

void QivXDaruManager::AddEventSystem(eEVTSYS e, eSNDDATAPATH path) {
    if (e < 0 || e >= MAX_JYX_EVT_SYS || !g_pQivXSound || !g_pQivXSound->GetAttributes())
        return;
    const char *name = g_pQivXSound->GetAttributes()->EvtSys(static_cast<unsigned int>(e)).GetString();
    if (!BuildPath(m_csTemp1, sizeof(m_csTemp1), path, name) || !name || !*name) {
        bPrintf("AUD: event system %d (\"%s\"): no usable file name; not loaded\n", e, name ? name : "");
        return;
    }
    const int size = bFileSize(m_csTemp1);
    if (size < 1) {
        bPrintf("AUD: event system %d \"%s\" is missing or empty; not loaded\n", e, m_csTemp1);
        return;
    }
    m_pEvtSystems[e] = gAudioMemoryManager.AllocateMemoryChar(size, name, false);
    mEvtSysSizes[e] = size;
    // The event system's index itself travels as the callback parameter, so nothing needs to be
    // kept alive for the callback while the read is outstanding.
    AddQueuedFile(m_pEvtSystems[e], m_csTemp1, 0, size, static_cast<QueuedFileCallback>(EvtSysLoadCallback),
                  reinterpret_cast<void *>(static_cast<intptr_t>(e)), nullptr);
    ++m_NumEvtSysLoaded;
}

void QivXDaruManager::EvtSysLoadCallback(void *index, int result) {
    QivXDaruManager *m = gDARUMgr;
    const int e = static_cast<int>(reinterpret_cast<intptr_t>(index));
    if (!m || e < 0 || e >= MAX_JYX_EVT_SYS)
        return;
    // SubscribeEventSys takes no argument, so the index is passed to it through this member.
    m->m_nCallbackEvtSys = e;
    if (result != 0) {
        bPrintf("AUD: event system %d could not be read; not subscribed\n", e);
        gAudioMemoryManager.FreeMemory(m->m_pEvtSystems[e]);
        m->m_pEvtSystems[e] = nullptr;
        return;
    }
    // The lambda captures nothing, which lets it convert to the plain function pointer needed
    // here; it finds the manager through gDARUMgr.
    DoWithMainMemoryStack([](void *, void *) { gDARUMgr->SubscribeEventSys(); }, nullptr, nullptr);
}

void QivXDaruManager::SubscribeEventSys() {
    const int e = m_nCallbackEvtSys;
    if (IsSoundEnabled != 1 || e < 0 || e >= MAX_JYX_EVT_SYS || !m_pEvtSystems[e])
        return;
    Ruri::System::Lock();
    // The registry is called under its lock. A refused event system has its memory freed and its
    // pointer cleared, while an accepted one keeps its memory allocated.
    const int subscribed = Ruri::System::Subscribe(m_pEvtSystems[e], mEvtSysSizes[e]);
    Ruri::System::Unlock();
    if (subscribed < 0) {
        bPrintf("AUD: event system %d (%d bytes) refused by the registry; its sounds are not there\n", e,
                mEvtSysSizes[e]);
        gAudioMemoryManager.FreeMemory(m_pEvtSystems[e]);
        m_pEvtSystems[e] = nullptr;
        return;
    }
    SndLog("event system %d subscribed (%d bytes)", e, mEvtSysSizes[e]);
}

void *QivXDaruManager::GetCallbackEventSys() const {
    return m_nCallbackEvtSys >= 0 && m_nCallbackEvtSys < MAX_JYX_EVT_SYS ? m_pEvtSystems[m_nCallbackEvtSys]
                                                                         : nullptr;
}

void QivXDaruManager::InitSPUram() {
    int address = 0;
    const int size = SNDmemlargestunused(&address);
    // The top of the largest unused stretch of sound RAM: a stretch at 0x5000 of 0x1000 bytes
    // gives 0x6000. Slots are cut downwards from here, so this must run before InitializeSlots.
    m_SPU_UpperAddress = address + (size > 0 ? size : 0);
    m_SPUMainAllocsEnd = m_SPU_UpperAddress;
}

int QivXDaruManager::IsAssetInList(Attrib::StringKey key) const {
    for (int i = 0; i < m_nEndOfList; ++i)
        if (g_SndAssetList[i].AssetDescription.FileName.mHash32 == key.mHash32)
            return i;
    return -1;
}

int QivXDaruManager::IsAssetLoaded(Attrib::StringKey key) const {
    const int i = IsAssetInList(key);
    // Gives the record's index, not a yes or no: 0 is a loaded asset and -1 is not. A record whose
    // file is still being read or set up also gives -1.
    return i >= 0 && g_SndAssetList[i].bResolvedSync ? i : -1;
}

int QivXDaruManager::AddBankListing(stAssetDescription &asset) {
    if (m_nEndOfList >= kNumSndAssetRecords)
        return -1;
    stSndDataLoadParams &r = g_SndAssetList[m_nEndOfList];
    r.Clear();
    // The record goes at the end of the list, beyond the load cursor, which is what makes
    // AreResourceLoadsPending true until its load has run.
    r.AssetDescription = asset;
    r.t_req = WorldTimer.GetPackedTime();
    return m_nEndOfList++;
}

void QivXDaruManager::QueueFileLoad(stSndAssetQueue &q, eBANK_SLOT_TYPE slotType) {
    // An asset that is already listed is not loaded twice; the request only adds a waiter, which
    // the next Update serves if the asset is in.
    if (IsAssetInList(q.Asset.FileName) < 0) {
        stBankSlot *slot = nullptr;
        if (slotType != eBANK_SLOT_NONE) {
            // The slot is looked for before a record is made, so a refusal leaves no record
            // behind. The asking object then loses its other waits too, and those can no longer
            // lead to its InitSFX.
            slot = mBankSlots.GetFreeSlot(slotType);
            if (!slot) {
                SndLog("%s: no free %s slot; its request is dropped", NameOf(q.Asset), GetSlotName(slotType));
                if (q.pThis)
                    for (int i = mWaitForResolve.Count() - 1; i >= 0; --i)
                        if (mWaitForResolve[i].pThis == q.pThis)
                            mWaitForResolve.RemoveAt(i);
                return;
            }
        }
        if (m_nEndOfList >= kNumSndAssetRecords) {
            // As for a missing file: the asking object's waits all go.
            bPrintf("AUD: %s%s is not loaded: the asset list holds %d records\n",
                    kSndDataPaths[q.Asset.DataPath], NameOf(q.Asset), kNumSndAssetRecords);
            if (q.pThis)
                for (int i = mWaitForResolve.Count() - 1; i >= 0; --i)
                    if (mWaitForResolve[i].pThis == q.pThis)
                        mWaitForResolve.RemoveAt(i);
            return;
        }
        const int index = AddBankListing(q.Asset);
        if (slot) {
            // Slot and record point at each other; RemoveBankListing and ReleaseSlot rely on both
            // links.
            g_SndAssetList[index].mBankSlot = slot;
            slot->pAssetParams = &g_SndAssetList[index];
        }
    }
    if (!mWaitForResolve.PushBack(q))
        bPrintf("AUD: %s: the wait list is full (%d); its object is not told when it is in\n",
                NameOf(q.Asset), SndAssetQueue::kMax);
}

void QivXDaruManager::RemoveBankListing(int index) {
    if (index < 0 || index >= m_nEndOfList)
        return;
    stSndDataLoadParams *removed = &g_SndAssetList[index];
    // The slot is let go first, while the record still knows it; the Clear and the shift below
    // overwrite that link.
    if (removed->mBankSlot && removed->mBankSlot->pAssetParams == removed)
        removed->mBankSlot->pAssetParams = nullptr;
    removed->Clear();
    for (int i = index + 1; i < kNumSndAssetRecords; ++i)
        g_SndAssetList[i - 1] = g_SndAssetList[i];
    g_SndAssetList[kNumSndAssetRecords - 1].Clear();
    // Slots and the manager's own pointers follow their records down.
    auto follow = [&](stSndDataLoadParams *&p) {
        // After record 3 is removed, a pointer to record 5 must become 4, and one to record 3
        // itself becomes null. m_pCurLoadSDLP is not moved here, so the load path clears it on its
        // own.
        if (p && p > removed && p < g_SndAssetList + kNumSndAssetRecords)
            --p;
        else if (p == removed)
            p = nullptr;
    };
    for (int i = 0; i < mBankSlots.Count(); ++i)
        follow(mBankSlots[i].pAssetParams);
    follow(m_pAsyncLoadSDLP);
    // The load cursor moves down with the list, which is right only for a record at or before it.
    // With the cursor at 4, removing record 2 leaves it at 3, on the same asset as before.
    --m_nCurLoadedBankIndex;
    --m_nEndOfList;
}

void QivXDaruManager::ResetBankLoadParams() {
    // With the cursor at -1 and the end at 0, nothing counts as pending, and the first record
    // added will be number 0.
    m_nCurLoadedBankIndex = -1;
    m_nEndOfList = 0;
    mWaitForResolve.Clear();
    DestroySlots();
}

void QivXDaruManager::InitializeSlots() {
    // Clears the slots but keeps m_RequiredSlots, which the manager's own DestroySlots would zero
    // before the loop below could read it.
    mBankSlots.DestroySlots();
    m_SPUMainAllocsEnd = m_SPU_UpperAddress;
    for (int t = 0; t < eBANK_SLOT_MAX_NUM; ++t)
        RegisterSlots(static_cast<eBANK_SLOT_TYPE>(t), m_RequiredSlots[t], kBankSlotSizes[t][0],
                      kBankSlotSizes[t][1]);
    // Banks without a slot may use sound RAM only below the lowest slot.
    SNDmemlimits(-1, m_SPUMainAllocsEnd);
}

void QivXDaruManager::RegisterSlots(eBANK_SLOT_TYPE type, int count, int bankSize, int mainSize) {
    for (int i = 0; i < count; ++i) {
        stBankSlot s;
        s.Type = type;
        s.Index = static_cast<uint8_t>(i);
        s.MAINmemLocation = mainSize > 0
                                ? gAudioMemoryManager.AllocateMemoryChar(mainSize, GetSlotName(type), false)
                                : nullptr;
        s.pLastAlloc = s.MAINmemLocation;
        s.MAINmemSize = mainSize;
        // Slots stack downwards: from a top of 0x100000, two slots of 0x10000 start at 0xF0000 and
        // 0xE0000.
        s.BANKmemLocation = m_SPUMainAllocsEnd - bankSize;
        s.BANKMemSize = bankSize;
        // When the table is full, the new slot's main memory is given back and the rest of this
        // type is skipped. The sound RAM mark moves only after a successful Append.
        if (!mBankSlots.Append(s)) {
            bPrintf("AUD: %s %d: no room for more than %d bank slots\n", GetSlotName(type), i,
                    BankSlotSystem::kMaxSlots);
            gAudioMemoryManager.FreeMemory(s.MAINmemLocation);
            return;
        }
        m_SPUMainAllocsEnd -= bankSize;
        SndLog("slot %s %d: sound RAM 0x%06X-0x%06X, main %d bytes", GetSlotName(type), i, s.BANKmemLocation,
               s.BANKmemLocation + bankSize, mainSize);
    }
}

void QivXDaruManager::DestroySlots() {
    mBankSlots.DestroySlots();
    m_SPUMainAllocsEnd = m_SPU_UpperAddress;
    SNDmemlimits(-1, m_SPU_UpperAddress);
    for (int &n : m_RequiredSlots)
        n = 0;
}

bool QivXDaruManager::AreResourceLoadsPending() const {
    // Four signs of work: a current record, banks waiting for set-up, a file read under way, or
    // records beyond the cursor. With five records and the cursor at 3, 4 > 3 still counts as
    // pending.
    return m_pCurLoadSDLP || m_ItemsPendingAsyncResolve != 0 || m_IsWaitingForFileCB ||
           m_nEndOfList - 1 > m_nCurLoadedBankIndex;
}

void QivXDaruManager::InitialiseWaitingObjects() {
    for (;;) {
        int found = -1;
        for (int i = 0; i < mWaitForResolve.Count(); ++i)
            if (IsAssetLoaded(mWaitForResolve[i].Asset.FileName) >= 0) {
                found = i;
                break;
            }
        if (found < 0)
            return;
        // A copy, because the removals below shift the queue under any reference into it.
        const stSndAssetQueue entry = mWaitForResolve[found];
        const bool needsMore = AssetNeedsInit(entry);
        // Waits equal to this one go as well, so an object that asked twice for the same asset is
        // not started twice.
        for (int i = mWaitForResolve.Count() - 1; i >= 0; --i)
            if (mWaitForResolve[i] == entry)
                mWaitForResolve.RemoveAt(i);
        // InitSFX runs when the object's last wait is served: if it waits for A and B, A's arrival
        // only drops that wait and B's starts it. InitSFX may itself queue more, so the search
        // begins again from the front.
        if (entry.pThis && !needsMore)
            entry.pThis->InitSFX();
    }
}

bool QivXDaruManager::AssetNeedsInit(const stSndAssetQueue &entry) const {
    // Looks for another wait of the same object for a different asset, including one that is
    // loaded but not yet served.
    for (int i = 0; i < mWaitForResolve.Count(); ++i)
        if (mWaitForResolve.mItems[i].pThis == entry.pThis &&
            mWaitForResolve.mItems[i].Asset.FileName.mHash32 != entry.Asset.FileName.mHash32)
            return true;
    return false;
}

void QivXDaruManager::DropWaitersOf(uint32_t hash) {
    // Every waiter of the asset, however many, loses all its waits.
    for (int i = 0; i < mWaitForResolve.Count();) {
        if (mWaitForResolve[i].Asset.FileName.mHash32 != hash) {
            ++i;
            continue;
        }
        SndBase *object = mWaitForResolve[i].pThis;
        mWaitForResolve.RemoveAt(i);
        if (object) {
            for (int j = mWaitForResolve.Count() - 1; j >= 0; --j)
                if (mWaitForResolve[j].pThis == object)
                    mWaitForResolve.RemoveAt(j);
            // The inner loop may have removed entries before i, so the scan starts again from the
            // front.
            i = 0;
        }
    }
}

void QivXDaruManager::Update() {
    // While this is set, UnloadSndData only notes the request: its own wait calls Update, which
    // must not run inside itself.
    mInUpdate = true;
    InitialiseWaitingObjects();
    if (m_bBulkLoad && m_ItemsPendingAsyncResolve)
        ResolvePendingAsyncLoads();
    if (!m_pCurLoadSDLP) {
        RemoveFailedRecords();
        SetupNextLoad();
        // Nothing current and nothing left to set up means the whole batch is done, so the shared
        // read buffer can go and the phase callback can run.
        if (!m_pCurLoadSDLP && m_ItemsPendingAsyncResolve == 0) {
            if (m_pAsyncBuff) {
                stSndDataLoadParams none;
                none.pmem = m_pAsyncBuff;
                none.MemLocation = m_AsyncBuffLocation;
                FreeReadBuffer(none);
                m_pAsyncBuff = nullptr;
            }
            if (m_ExternalLoadCallback) {
                RefreshClassHandles();
                // The callback is copied and its members cleared before the call, so a callback
                // that registers a new one does not have it wiped afterwards.
                const DaruLoadCallback callback = m_ExternalLoadCallback;
                void *param = m_ExternalLoadCallbackParam;
                m_bBulkLoad = false;
                m_ExternalLoadCallback = nullptr;
                m_ExternalLoadCallbackParam = nullptr;
                SndLog("loads done: %d record(s); phase callback", m_nEndOfList);
                callback(param);
            }
        }
    } else {
        stSndDataLoadParams *r = m_pCurLoadSDLP;
        if (!r->bResolvedAsync)
            CheckForCompleteAsyncLoad();
        // CheckForCompleteAsyncLoad clears m_pCurLoadSDLP when the set-up fails, and r may then
        // point at the record that moved into its place, so r is not used here.
        if (m_pCurLoadSDLP != r) {
            // Its set-up failed: the record is gone; the next load starts.
            SetupNextLoad();
        } else if ((r->bResolvedSync = LoggedResolve(r))) {
            // A bank's read buffer is no longer needed once the library has set it up. For generic
            // data the buffer is the asset itself and stays.
            if (r->AssetDescription.eDataType < SDT_GENERIC_DATA)
                ResolveCurrentDataMemory();
            LogRecord(*r, "loaded");
            SetupNextLoad();
        }
    }
    // The flag must be down before the deferred unloads run; otherwise each would be deferred
    // again and their loop would not end.
    mInUpdate = false;
    RunDeferredUnloads();
}

bool QivXDaruManager::LoggedResolve(stSndDataLoadParams *r) {
    const bool logged =
        Ridero::AddOrGetData(r->bResolvedAsync ? 1u : 0u, 8, RIDERO_CHANNEL_SOUND_LOADING) != 0;
    // In a normal run this returns the record's real state. In a replay a logged 0 holds the asset
    // back even if it is ready, so it becomes usable in the same frame as in the recording.
    if (!Ridero::IsReplaying() || !logged)
        return logged;
    // The log says the asset resolved in this frame: make it so, but not
    // without end.
    for (int n = 0; !r->bResolvedAsync; ++n) {
        if (n >= sReplayResolveLimit) {
            bPrintf("AUD: replay: %s%s did not resolve where the log says it did; the replay stops\n",
                    kSndDataPaths[r->AssetDescription.DataPath], NameOf(r->AssetDescription));
            Ridero::StopReplaying();
            return false;
        }
        // The bank's download runs on the sound library's 100 Hz clock.
        SNDSYS_service();
        // A bulk bank resolves while the next file is read; the current
        // record only once its own read is in.
        if ((r == m_pAsyncLoadSDLP || !m_IsWaitingForFileCB) && SNDAEMS_asyncloadmodulebankmemdone() > 0) {
            // Done for the bulk bank being set up or, if there is none, for the current record; it
            // raises the flag that ends this loop.
            CompleteAsyncLoad();
        } else {
            // The download also needs the sound driver's ticks, which a
            // headless run gives per field: the wait gives it one.
            THREAD_yield(1);
            Host::Audio::AdvanceTicks(1);
        }
    }
    return true;
}

void QivXDaruManager::SetupNextLoad() {
    m_pCurLoadSDLP = nullptr;
    // Runs until one read has started or the list is used up, so a string of missing files is
    // passed over in a single call.
    while (m_nCurLoadedBankIndex < m_nEndOfList - 1) {
        ++m_nCurLoadedBankIndex;
        m_pCurLoadSDLP = &g_SndAssetList[m_nCurLoadedBankIndex];
        const int result = InitiateLoad();
        if (result == 0)
            return;
        stSndDataLoadParams &r = *m_pCurLoadSDLP;
        bPrintf("AUD: %s%s: %s; not loaded\n", kSndDataPaths[r.AssetDescription.DataPath],
                NameOf(r.AssetDescription), FailureText(result));
        LogRecord(r, FailureText(result));
        // The waiters are dropped before the record, since the hash is read from the record and
        // the removal overwrites it.
        DropWaitersOf(r.AssetDescription.FileName.mHash32);
        // Also lowers the cursor: a failure at record 2 puts it at 1, and the next pass steps to 2
        // again, where the following record now lies.
        RemoveBankListing(m_nCurLoadedBankIndex);
        m_pCurLoadSDLP = nullptr;
    }
}

// Returns 0 when a read has been queued, or a negative code for FailureText. On failure no read is
// outstanding, so SetupNextLoad may remove the record straight away.
int QivXDaruManager::InitiateLoad() {
    stSndDataLoadParams &r = *m_pCurLoadSDLP;
    const char *name = NameOf(r.AssetDescription);
    if (!BuildPath(m_csTemp1, sizeof(m_csTemp1), r.AssetDescription.DataPath, name))
        return -5;
    r.nSize = bFileSize(m_csTemp1);
    if (r.nSize < 1)
        return -1;
    if (r.AssetDescription.eDataType == SDT_GENERIC_DATA) {
        r.MemLocation = TMP_ALLOC_AUDIO;
    } else {
        // Whatever bank type was asked for, the record now goes the asynchronous way. Its file is
        // read into the track streamer's memory during a bulk load and into the main pool
        // otherwise.
        r.AssetDescription.eDataType = SDT_DARU_ASYNCSPUMEM;
        r.MemLocation = m_bBulkLoad ? TMP_ALLOC_TRACKSTREAMER : TMP_ALLOC_MAIN;
    }
    const QueuedFileParams params{QueuedFileDefaultPriority - 2, 0x7FFFFFF, 0, 0};
    char *buffer = nullptr;
    switch (r.MemLocation) {
    case TMP_ALLOC_MAIN:
        if (bLargestMalloc(bMemoryAlignmentFlags(64) | MEMORY_FLAG_TOP) < r.nSize)
            return -2;
        buffer =
            static_cast<char *>(NokraMalloc(r.nSize, name, 0, bMemoryAlignmentFlags(64) | MEMORY_FLAG_TOP));
        break;
    case TMP_ALLOC_TRACKSTREAMER:
        if (TheTrackStreamer.GetMemoryPoolSize() == 0)
            return -3;
        buffer = static_cast<char *>(TheTrackStreamer.AllocateUserMemory(r.nSize, name, 0));
        if (!buffer)
            return -3;
        break;
    default:
        if (r.mBankSlot) {
            // The file must fit the slot's main part, which then serves as the read buffer without
            // a separate allocation.
            if (r.mBankSlot->MAINmemSize < r.nSize)
                return -4;
            buffer = r.mBankSlot->MAINmemLocation;
        } else {
            if (gAudioMemoryManager.LargestFree() < r.nSize)
                return -4;
            buffer = gAudioMemoryManager.AllocateMemoryChar(r.nSize, name, r.AssetDescription.bLoadToTop);
        }
        break;
    }
    if (!buffer)
        return -2;
    r.pmem = buffer;
    // Raised before the read is queued, so a callback that came at once would still have the last
    // word. The record's address goes along, so the record must not move until DataLoadCB has run.
    m_IsWaitingForFileCB = true;
    AddQueuedFile(r.pmem, m_csTemp1, 0, r.nSize, static_cast<QueuedFileCallback>(DataLoadCB), &r, &params);
    return 0;
}

void QivXDaruManager::DataLoadCB(void *record, int result) {
    QivXDaruManager *m = gDARUMgr;
    auto *r = static_cast<stSndDataLoadParams *>(record);
    if (!m || !r)
        return;
    m->m_pCurLoadSDLP = r;
    r->t_load = WorldTimer.GetPackedTime();
    m->m_IsWaitingForFileCB = false;
    const char *name = NameOf(r->AssetDescription);
    int failure = result != 0 ? -6 : 0;
    if (!failure && r->AssetDescription.eDataType == SDT_DARU_ASYNCSPUMEM) {
        char problem[200];
        // The bank's contents are checked against the file size before the library works on them;
        // a bank that fails is dropped with the reason in the log.
        if (SNDAEMSI_checkmodulebank(reinterpret_cast<const DaruDef::ModuleBank *>(r->pmem), r->nSize,
                                     problem, sizeof(problem)) < 0) {
            bPrintf("AUD: %s%s refused: %s\n", kSndDataPaths[r->AssetDescription.DataPath], name, problem);
            failure = -7;
        } else if (m->m_bBulkLoad) {
            // The next read may start at once; the bank resolves meanwhile.
            m->m_pCurLoadSDLP = nullptr;
            ++m->m_ItemsPendingAsyncResolve;
        } else {
            m->StartAsyncResolve(r);
            if (r->Handle < 0)
                failure = -7;
        }
    } else if (!failure) {
        // Generic data needs no set-up by the library, so it is ready as soon as the file is in.
        r->bResolvedSync = true;
        r->bResolvedAsync = true;
    }
    if (failure) {
        if (failure == -6)
            bPrintf("AUD: %s%s could not be read; not loaded\n", kSndDataPaths[r->AssetDescription.DataPath],
                    name);
        LogRecord(*r, FailureText(failure));
        // Memory and waiters are dealt with while the record is still in place; RemoveBankListing
        // then overwrites it.
        FreeReadBuffer(*r);
        FreeResidentAllocs(*r);
        m->DropWaitersOf(r->AssetDescription.FileName.mHash32);
        m->RemoveBankListing(RecordIndex(r));
        m->m_pCurLoadSDLP = nullptr;
    }
}

void QivXDaruManager::StartAsyncResolve(stSndDataLoadParams *r) {
    // Sets the stretch of sound RAM the library may use: the slot's own range for a slotted bank,
    // or everything below the slots. The limits stay until CompleteAsyncLoad or FailAsyncLoad
    // restores them, and a refusal restores them here.
    if (r->mBankSlot)
        SNDmemlimits(r->mBankSlot->BANKmemLocation,
                     r->mBankSlot->BANKmemLocation + r->mBankSlot->BANKMemSize);
    else
        SNDmemlimits(-1, m_SPUMainAllocsEnd);
    char none[1] = {0};
    r->Handle = SNDAEMS_asyncloadmodulebankmem(reinterpret_cast<DaruDef::ModuleBank *>(r->pmem), none, 0,
                                               AsyncResidentAllocCB);
    if (r->Handle < 0) {
        bPrintf("AUD: %s%s refused by the sound library (%d)\n", kSndDataPaths[r->AssetDescription.DataPath],
                NameOf(r->AssetDescription), r->Handle);
        SNDmemlimits(-1, m_SPUMainAllocsEnd);
    }
}

bool QivXDaruManager::CheckForCompleteAsyncLoad() {
    stSndDataLoadParams *r = m_pCurLoadSDLP;
    if (!r)
        return false;
    if (r->bResolvedAsync)
        return true;
    if (r->AssetDescription.eDataType != SDT_DARU_ASYNCSPUMEM || m_IsWaitingForFileCB)
        return false;
    // Above 0 means done, below 0 failed, and 0 still at work; in the last case the record stays
    // current and is asked about again at the next Update.
    const int done = SNDAEMS_asyncloadmodulebankmemdone();
    if (done > 0) {
        CompleteAsyncLoad();
    } else if (done < 0) {
        FailAsyncLoad(*r);
        DropWaitersOf(r->AssetDescription.FileName.mHash32);
        // Afterwards r no longer stands for this asset, so the current pointer is cleared and
        // Update sees the difference.
        RemoveBankListing(RecordIndex(r));
        m_pCurLoadSDLP = nullptr;
        return false;
    }
    return r->bResolvedAsync;
}

void QivXDaruManager::FailAsyncLoad(stSndDataLoadParams &r) {
    bPrintf("AUD: %s%s refused: the sound library could not set it up%s%s\n",
            kSndDataPaths[r.AssetDescription.DataPath], NameOf(r.AssetDescription), r.mBankSlot ? " in " : "",
            r.mBankSlot ? GetSlotName(r.mBankSlot->Type) : "");
    LogRecord(r, FailureText(-7));
    SNDmemlimits(-1, m_SPUMainAllocsEnd);
    // The read buffer goes before the slot is released, because FreeReadBuffer needs mBankSlot to
    // tell the slot's own memory from an allocated block.
    FreeReadBuffer(r);
    FreeResidentAllocs(r);
    // What the set-up took of the slot goes back with it.
    ReleaseSlot(r);
    r.Handle = -1;
}

void QivXDaruManager::CompleteAsyncLoad() {
    // During a bulk load the bank being set up is not the current record, which may be a file
    // still being read, so the bulk pointer comes first.
    stSndDataLoadParams *r = m_pAsyncLoadSDLP ? m_pAsyncLoadSDLP : m_pCurLoadSDLP;
    if (!r)
        return;
    r->bResolvedAsync = true;
    SNDmemlimits(-1, m_SPUMainAllocsEnd);
    r->t_load = WorldTimer.GetPackedTime();
    ++m_NumBankLoadResolves;
}

void *QivXDaruManager::AsyncResidentAllocCB(int size) {
    QivXDaruManager *m = gDARUMgr;
    // The library passes only a size, so the bank it belongs to is found in the same way as in
    // CompleteAsyncLoad.
    stSndDataLoadParams *r = m ? (m->m_pAsyncLoadSDLP ? m->m_pAsyncLoadSDLP : m->m_pCurLoadSDLP) : nullptr;
    if (!r || size <= 0)
        return nullptr;
    if (stBankSlot *s = r->mBankSlot) {
        // A slot's main part is all the bank gets.
        if (!s->pLastAlloc || s->pLastAlloc + size > s->MAINmemLocation + s->MAINmemSize) {
            bPrintf("AUD: %s: %d resident bytes do not fit its %s slot (%d bytes)\n",
                    NameOf(r->AssetDescription), size, GetSlotName(s->Type), s->MAINmemSize);
            return nullptr;
        }
        char *p = s->pLastAlloc;
        // Rounds the next start up to 16 bytes, so 100 bytes use 112. The rounding can step past
        // the slot's end when the block itself just fits, and the line after it pulls the mark
        // back.
        s->pLastAlloc += (size + 15) & ~15;
        if (s->pLastAlloc > s->MAINmemLocation + s->MAINmemSize)
            s->pLastAlloc = s->MAINmemLocation + s->MAINmemSize;
        return p;
    }
    // Blocks have to be recorded to be freed later, so one that would find no place in the list is
    // refused.
    if (r->resallocs.mCount >= ResAllocList::kMax) {
        bPrintf("AUD: %s: more than %d resident blocks\n", NameOf(r->AssetDescription), ResAllocList::kMax);
        return nullptr;
    }
    char name[96];
    std::snprintf(name, sizeof(name), "%s: resident allocation", NameOf(r->AssetDescription));
    void *p = gAudioMemoryManager.AllocateMemory(size, name, true);
    if (p)
        r->resallocs.mBlocks[r->resallocs.mCount++] = p;
    return p;
}

void QivXDaruManager::ResolveCurrentDataMemory() {
    stSndDataLoadParams *r = m_pCurLoadSDLP;
    if (!r || !r->pmem)
        return;
    if (r->MemLocation == TMP_ALLOC_AUDIO && !r->plocmem) {
        r->pmem = nullptr;
        return;
    }
    FreeReadBuffer(*r);
}

void QivXDaruManager::ResolvePendingAsyncLoads() {
    // Sets up one bank at a time, in list order. The loop goes on to the next bank as soon as one
    // is finished and returns while one is still at work.
    while (m_ItemsPendingAsyncResolve > 0) {
        if (!m_pAsyncLoadSDLP) {
            stSndDataLoadParams *next = nullptr;
            for (int i = 0; i < m_nEndOfList && !next; ++i) {
                stSndDataLoadParams &r = g_SndAssetList[i];
                // A record whose file is still being read already has its buffer but not yet its
                // contents, so it is passed over.
                if (!r.bResolvedAsync && !r.bFailed && r.AssetDescription.eDataType == SDT_DARU_ASYNCSPUMEM &&
                    r.pmem && !(&r == m_pCurLoadSDLP && m_IsWaitingForFileCB))
                    next = &r;
            }
            if (!next) {
                bPrintf("AUD: %d bank(s) counted as waiting to resolve but none is; the count is cleared\n",
                        m_ItemsPendingAsyncResolve);
                // Left above 0, the count would keep AreResourceLoadsPending true for good.
                m_ItemsPendingAsyncResolve = 0;
                return;
            }
            m_pAsyncLoadSDLP = next;
            StartAsyncResolve(next);
            if (next->Handle >= 0)
                return;
            // Refused: the read buffer goes, the record stays listed (a later
            // record's read may be outstanding) as resolved and failed.
            LogRecord(*next, FailureText(-7));
            FreeReadBuffer(*next);
            FreeResidentAllocs(*next);
            DropWaitersOf(next->AssetDescription.FileName.mHash32);
            next->bFailed = true;
            next->Handle = -1;
            m_pAsyncLoadSDLP = nullptr;
            --m_ItemsPendingAsyncResolve;
            continue;
        }
        stSndDataLoadParams *r = m_pAsyncLoadSDLP;
        const int done = SNDAEMS_asyncloadmodulebankmemdone();
        if (done < 0) {
            // As for a refused one: listed as resolved and failed.
            FailAsyncLoad(*r);
            DropWaitersOf(r->AssetDescription.FileName.mHash32);
            r->bFailed = true;
            m_pAsyncLoadSDLP = nullptr;
            --m_ItemsPendingAsyncResolve;
            continue;
        }
        if (done > 0)
            CompleteAsyncLoad();
        // Ready for its objects only when the log agrees; the waiters are then served at the start
        // of the next Update.
        r->bResolvedSync = LoggedResolve(r);
        if (!r->bResolvedSync)
            return;
        FreeReadBuffer(*r);
        LogRecord(*r, "loaded");
        m_pAsyncLoadSDLP = nullptr;
        --m_ItemsPendingAsyncResolve;
    }
}

void QivXDaruManager::UnloadSndData(Attrib::StringKey key) {
    const int i = IsAssetInList(key);
    if (i >= 0)
        UnloadSndData(i);
}

void QivXDaruManager::UnloadSndData(int index) {
    if (index < 0 || index >= kNumSndAssetRecords)
        return;
    if (mInUpdate) {
        // The update is part of the wait below: the unload waits for its end.
        if (index < m_nEndOfList && mNumDeferredUnloads < kNumSndAssetRecords)
            mDeferredUnloads[mNumDeferredUnloads++] =
                static_cast<int>(g_SndAssetList[index].AssetDescription.FileName.mHash32);
        return;
    }
    // The hash is kept because the wait below can remove records and so change this one's index.
    const uint32_t hash = g_SndAssetList[index].AssetDescription.FileName.mHash32;
    // Runs file reads and updates until no load is outstanding, since the removal at the end
    // shifts records that a read or a set-up may still point to.
    for (int n = 0; AreResourceLoadsPending(); ++n) {
        if (n >= kMaxWaitPasses) {
            bPrintf("AUD: loads still outstanding after %d passes; unloading regardless\n", n);
            break;
        }
        ServiceQueuedFiles();
        if (g_pQivXSound && IsSoundEnabled)
            g_pQivXSound->Update(0.1f);
        else
            Update();
        PassLoadTime();
    }
    // The wait may have moved the record.
    index = IsAssetInList(Attrib::StringKey{hash, {}});
    if (index < 0)
        return;
    stSndDataLoadParams &r = g_SndAssetList[index];
    m_pCurUNLOADSDLP = &r;
    if (r.bResolvedSync || r.bResolvedAsync) {
        r.bResolvedSync = false;
        r.bResolvedAsync = false;
        // The library lets go of the bank before its resident blocks are freed further down.
        if (r.AssetDescription.eDataType < SDT_GENERIC_DATA && r.Handle != -1)
            SNDAEMS_removemodulebank(r.Handle);
    }
    gAudioMemoryManager.FreeMemory(r.plocmem);
    r.plocmem = nullptr;
    if (r.AssetDescription.eDataType == SDT_DARU_MAINMEM && r.pmem) {
        bFree(r.pmem);
        r.pmem = nullptr;
    } else {
        FreeReadBuffer(r);
    }
    // Comes after the read buffer, which needs the slot link, and clears that link so the slot can
    // take another bank.
    ReleaseSlot(r);
    FreeResidentAllocs(r);
    LogRecord(r, "unloaded");
    RemoveBankListing(index);
    m_pCurUNLOADSDLP = nullptr;
}

void QivXDaruManager::RemoveFailedRecords() {
    // A read under way holds a record's address, so failed records wait until no read or bulk
    // set-up is outstanding.
    if (m_IsWaitingForFileCB || m_pAsyncLoadSDLP)
        return;
    for (int i = m_nEndOfList - 1; i >= 0; --i)
        if (g_SndAssetList[i].bFailed && i <= m_nCurLoadedBankIndex)
            RemoveBankListing(i);
}

void QivXDaruManager::RunDeferredUnloads() {
    while (mNumDeferredUnloads > 0) {
        // The entry is taken off before the unload, because the unload's wait can call Update,
        // which comes back into this function.
        const int hash = mDeferredUnloads[--mNumDeferredUnloads];
        UnloadSndData(Attrib::StringKey{static_cast<uint32_t>(hash), {}});
    }
}

// ---- Global entry points

void InitDARUMgr() {
    // The old manager goes first, then the records and slot counts, which are static and would
    // otherwise carry over. Init is a separate call.
    delete gDARUMgr;
    gDARUMgr = new QivXDaruManager();
    for (stSndDataLoadParams &r : g_SndAssetList)
        r.Clear();
    for (int &n : QivXDaruManager::m_RequiredSlots)
        n = 0;
}

bool DaruLoadsPending() {
    return gDARUMgr && gDARUMgr->AreResourceLoadsPending();
}

void DaruServiceLoads() {
    if (gDARUMgr)
        gDARUMgr->Update();
}

void DaruPassLoadTime() {
    if (gDARUMgr)
        gDARUMgr->PassLoadTime();
}

void QivXDaruManager::PassLoadTime() {
    // A file read comes in by itself; only a download waits on the ticks.
    const bool downloading = (m_pCurLoadSDLP || m_ItemsPendingAsyncResolve != 0) && !m_IsWaitingForFileCB;
    if (!downloading)
        return;
    SNDSYS_service();
    // A headless run has to advance the driver's ticks itself, while otherwise giving up the
    // thread for a moment is enough.
    if (Host::Display::IsHeadless())
        Host::Audio::AdvanceTicks(1);
    else
        THREAD_yield(1);
}

Attrib::StringKey SndAssetKey(const char *name) {
    // Names are few (the phases' own): each is copied once.
    static char *sNames[128];
    static int sCount = 0;
    const uint32_t hash = Attrib::StringHash32(name);
    for (int i = 0; i < sCount; ++i)
        if (std::strcmp(sNames[i], name) == 0) {
            // The hash is worked out again for each key, while the text points at the stored copy,
            // so the caller's string need not outlive the call.
            Attrib::StringKey key{hash, {}};
            key.mString.set(sNames[i]);
            return key;
        }
    Attrib::StringKey key{hash, {}};
    const size_t length = std::strlen(name) + 1;
    if (char *copy = gAudioMemoryManager.AllocateMemoryChar(static_cast<int>(length), name, false)) {
        std::memcpy(copy, name, length);
        if (sCount < 128)
            sNames[sCount++] = copy;
        key.mString.set(copy);
    }
    return key;
}

void g_LoadSndAsset(Attrib::StringKey name, eSNDDATAPATH path, eSNDDATATYPE type) {
    if (!gDARUMgr)
        return;
    stSndAssetQueue q;
    q.Asset.eDataType = type;
    q.Asset.FileName = name;
    q.Asset.DataPath = path;
    q.Asset.bLoadToTop = false;
    // No slot is asked for, so generic data goes into audio memory and a bank is kept below the
    // slots in sound RAM.
    gDARUMgr->QueueFileLoad(q, eBANK_SLOT_NONE);
}
