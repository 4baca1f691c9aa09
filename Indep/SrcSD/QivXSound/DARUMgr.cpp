#include "QivXSound/DARUMgr.hpp"

#include "Misc/Startup.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/States/Managers/CSTATEMGR_Music.hpp"
#include "QivXSound/Stream/QivXS_StreamManager.hpp"
#include "ovurcore/filesys/syncfile.hpp"
#include "ruri/source/library/cmn/ruri.hpp"
#include "snd/source/library/cmn/sndaems.hpp"

#include <cstring>

namespace {

// One pending load per asset set: the flow never asks twice before the
// callback came.
struct DaruLoad {
    DaruLoadCallback Callback = nullptr;
    void *Param = nullptr;
    bool Pending = false;
    bool Loaded = false;
    // The audio assets of the set: its interface image and its module bank.
    const char *ImageFile = nullptr;
    const char *BankFile = nullptr;
    uint8_t *Image = nullptr;
    void *Resident = nullptr;
    int BankHandle = 0;
};

void *ResidentAlloc(int size) {
    return size > 0 ? NokraMalloc(size, "AUD:DARU", 0, bMemoryAlignmentFlags(64)) : nullptr;
}

// The set's interface image, subscribed: the game's menu sounds are
// created through its classes.
void SubscribeImage(DaruLoad &load) {
    const int file = FILESYS_opensync(load.ImageFile, 1, 100);
    if (!file) {
        bPrintf("DARU: %s is missing; its sounds are not there\n", load.ImageFile);
        return;
    }
    const int64_t size = FILESYS_sizesync(file, 100);
    if (size >= 40 && size < (1 << 20)) {
        load.Image = static_cast<uint8_t *>(ResidentAlloc(static_cast<int>(size)));
        if (load.Image && FILESYS_readsync(file, 0, load.Image, size, 100) == size &&
            Ruri::System::Subscribe(load.Image, static_cast<int>(size)) == 0) {
            FILESYS_closesync(file, 100);
            return;
        }
    }
    bPrintf("DARU: %s refused\n", load.ImageFile);
    FILESYS_closesync(file, 100);
    if (load.Image)
        bFree(load.Image);
    load.Image = nullptr;
}

void *KeepInPlace(void *image, int, int) {
    return image;
}

// The set's module bank, read whole and added in place. A file load in the
// background would finish after a number of frames that depends on the
// device thread's timing; read here, a headless run stays the same each time.
void StartBank(DaruLoad &load) {
    const int file = FILESYS_opensync(load.BankFile, 1, SNDAEMSalmbcurrentpriority);
    if (!file) {
        bPrintf("DARU: %s is missing; its modules are not there\n", load.BankFile);
        return;
    }
    const int64_t size = FILESYS_sizesync(file, 100);
    void *image = size >= 92 && size < (4 << 20) ? ResidentAlloc(static_cast<int>(size)) : nullptr;
    const bool read = image && FILESYS_readsync(file, 0, image, size, 100) == size;
    FILESYS_closesync(file, 100);
    char problem[200];
    if (!read || SNDAEMSI_checkmodulebank(static_cast<DaruDef::ModuleBank *>(image), static_cast<int>(size),
                                          problem, sizeof(problem)) < 0) {
        bPrintf("DARU: %s refused: %s\n", load.BankFile, read ? problem : "it cannot be read");
        if (image)
            bFree(image);
        return;
    }
    char none[1] = {0};
    const int h = SNDAEMS_addmodulebank(static_cast<DaruDef::ModuleBank *>(image), none, 0, KeepInPlace);
    if (h <= 0) {
        bPrintf("DARU: %s was not added (%d)\n", load.BankFile, h);
        bFree(image);
        return;
    }
    load.Resident = image;
    load.BankHandle = h;
    bPrintf("DARU: %s resident (module bank %d)\n", load.BankFile, h);
}

void Release(DaruLoad &load) {
    if (load.BankHandle > 0)
        SNDAEMS_removemodulebank(load.BankHandle);
    if (load.Resident)
        bFree(load.Resident);
    if (load.Image) {
        Ruri::System::Unsubscribe(load.Image);
        bFree(load.Image);
    }
    load.Resident = nullptr;
    load.Image = nullptr;
    load.BankHandle = 0;
}

DaruLoad sFrontEnd;
DaruLoad sInGame;

// A world's sound: its stream manager and the music state, made at the
// world's load and gone at its unload, so that nothing made in a load's
// memory outlives the world.
void EnterWorld(eGAMEMODE streams, int mode) {
    QivXSound *root = g_pQivXSound;
    if (!root || !Snd::System::IsInited())
        return;
    root->m_prevSndGameMode = root->m_eSndGameMode;
    root->m_eSndGameMode = mode;
    delete root->m_pStreamManager;
    root->m_pStreamManager = new QivXS_StreamManager();
    root->m_pStreamManager->InitializeStreams(streams);
    delete root->m_pMusicStateMgr;
    root->m_pMusicStateMgr = new CSTATEMGR_Music();
    root->m_pMusicStateMgr->EnterWorld(mode);
}

void ExitWorld() {
    QivXSound *root = g_pQivXSound;
    if (!root)
        return;
    if (root->m_pMusicStateMgr)
        root->m_pMusicStateMgr->ExitWorld();
    delete root->m_pMusicStateMgr;
    root->m_pMusicStateMgr = nullptr;
    delete root->m_pStreamManager;
    root->m_pStreamManager = nullptr;
}
void Complete(DaruLoad &load) {
    if (!load.Pending)
        return;
    load.Pending = false;
    load.Loaded = true;
    DaruLoadCallback cb = load.Callback;
    void *param = load.Param;
    load.Callback = nullptr;
    load.Param = nullptr;
    if (cb)
        cb(param);
}

void Begin(DaruLoad &load, DaruLoadCallback callback, void *param) {
    load.Callback = callback;
    load.Param = param;
    load.Pending = true;
    // Without the audio root nothing would service the load: it is done now.
    if (!g_pQivXSound) {
        Complete(load);
        return;
    }
    if (load.ImageFile && Ruri::System::IsInited() && Snd::System::IsInited()) {
        Ruri::System::Lock();
        SubscribeImage(load);
        Ruri::System::Unlock();
        if (load.BankFile)
            StartBank(load);
    }
}

} // namespace

void InitDARUMgr() {
    sFrontEnd = DaruLoad();
    sFrontEnd.ImageFile = "SOUND\\FE\\FE_AUDIO.RRI";
    sFrontEnd.BankFile = "SOUND\\FE\\FE_MODULES.DMB";
    // A race hears the menu sounds of the common player too: its set is
    // the same interface and modules.
    sInGame = sFrontEnd;
}

void InitializeSoundDriver() {
    if (IsSoundEnabled && !g_pQivXSound)
        (new QivXSound())->InitializeDriver();
}

// The sound banks' load set-up comes with the sound library.
void InitializeSoundLoad() {}

void LoadDaruFrontEnd(DaruLoadCallback callback, void *param) {
    EnterWorld(SNDGM_FRONTEND, SND_FRONTEND);
    Begin(sFrontEnd, callback, param);
}

void UnloadDaruFrontEnd() {
    ExitWorld();
    Release(sFrontEnd);
    const DaruLoad files = sFrontEnd;
    sFrontEnd = DaruLoad();
    sFrontEnd.ImageFile = files.ImageFile;
    sFrontEnd.BankFile = files.BankFile;
}

void LoadDaruInGame(DaruLoadCallback callback, void *param) {
    EnterWorld(SNDGM_FREEROAM, SND_STREETRACE);
    Begin(sInGame, callback, param);
}

void UnloadDaruInGame() {
    ExitWorld();
    Release(sInGame);
    const DaruLoad files = sInGame;
    sInGame = DaruLoad();
    sInGame.ImageFile = files.ImageFile;
    sInGame.BankFile = files.BankFile;
}

bool DaruLoadsPending() {
    return sFrontEnd.Pending || sInGame.Pending;
}

void DaruServiceLoads() {
    // The sets' banks are resident once asked for: a load is done at the
    // first service after it.
    Complete(sFrontEnd);
    Complete(sInGame);
}

bool IsDaruFrontEndLoaded() {
    return sFrontEnd.Loaded;
}

bool IsDaruInGameLoaded() {
    return sInGame.Loaded;
}

void QivXSound::Update(float seconds) {
    DaruServiceLoads();
    if (m_pMusicStateMgr) {
        m_pMusicStateMgr->UpdateParams(seconds);
        m_pMusicStateMgr->ProcessUpdate();
    }
}

void QivXSound::StartSND11() {
    mStartCount += 1;
}

bool QivXSound::AreResourceLoadsPending() const {
    return DaruLoadsPending();
}
