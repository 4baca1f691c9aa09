#include "QivXSound/DARUMgr.hpp"

#include "Misc/Startup.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "QivXSound/QivXSound.hpp"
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
    void *LoadBuffer = nullptr;
    int BankHandle = 0;
    bool BankLoading = false;
};

constexpr int kLoadBufferSize = 0x8000;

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

void StartBank(DaruLoad &load) {
    load.LoadBuffer = ResidentAlloc(kLoadBufferSize);
    char name[64];
    std::strncpy(name, load.BankFile, sizeof(name) - 1);
    name[sizeof(name) - 1] = 0;
    char none[1] = {0};
    const int h = load.LoadBuffer ? SNDAEMS_asyncloadmodulebank(name, 0, none, 0, load.LoadBuffer,
                                                                kLoadBufferSize, ResidentAlloc)
                                  : -6;
    load.BankLoading = h > 0;
    load.BankHandle = h > 0 ? h : 0;
}

void Release(DaruLoad &load) {
    if (load.BankHandle > 0 && !load.BankLoading)
        SNDAEMS_removemodulebank(load.BankHandle);
    if (load.Resident)
        bFree(load.Resident);
    if (load.LoadBuffer)
        bFree(load.LoadBuffer);
    if (load.Image) {
        Ruri::System::Unsubscribe(load.Image);
        bFree(load.Image);
    }
    load.Resident = load.LoadBuffer = nullptr;
    load.Image = nullptr;
    load.BankHandle = 0;
}

DaruLoad sFrontEnd;
DaruLoad sInGame;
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

// True once the set's module bank is in (or has failed, which is said).
bool BankDone(DaruLoad &load) {
    if (!load.BankLoading)
        return true;
    const int done = SNDAEMS_asyncloadmodulebankdone();
    if (done == 0)
        return false;
    load.BankLoading = false;
    if (done < 0) {
        bPrintf("DARU: %s did not load (%d); its modules are not there\n", load.BankFile, done);
        load.BankHandle = 0;
    } else {
        // The bank's memory stays ours: it is freed after the bank's removal.
        for (uint32_t b = sndaems.modulebank; b;) {
            auto *bank = bPtr32<DaruDef::ModuleBank>{b}.get();
            if (bank->modulebankhandle == load.BankHandle)
                load.Resident = bank;
            b = bank->ln.pnext;
        }
        bPrintf("DARU: %s resident (module bank %d)\n", load.BankFile, load.BankHandle);
    }
    if (load.LoadBuffer)
        bFree(load.LoadBuffer);
    load.LoadBuffer = nullptr;
    return true;
}

} // namespace

void InitDARUMgr() {
    sFrontEnd = DaruLoad();
    sFrontEnd.ImageFile = "SOUND\\FE\\FE_AUDIO.RRI";
    sFrontEnd.BankFile = "SOUND\\FE\\FE_MODULES.DMB";
    sInGame = DaruLoad();
}

void InitializeSoundDriver() {
    if (IsSoundEnabled && !g_pQivXSound)
        (new QivXSound())->InitializeDriver();
}

// The sound banks' load set-up comes with the sound library.
void InitializeSoundLoad() {}

void LoadDaruFrontEnd(DaruLoadCallback callback, void *param) {
    Begin(sFrontEnd, callback, param);
}

void UnloadDaruFrontEnd() {
    Release(sFrontEnd);
    const DaruLoad files = sFrontEnd;
    sFrontEnd = DaruLoad();
    sFrontEnd.ImageFile = files.ImageFile;
    sFrontEnd.BankFile = files.BankFile;
}

void LoadDaruInGame(DaruLoadCallback callback, void *param) {
    Begin(sInGame, callback, param);
}

void UnloadDaruInGame() {
    Release(sInGame);
    sInGame = DaruLoad();
}

bool DaruLoadsPending() {
    return sFrontEnd.Pending || sInGame.Pending;
}

void DaruServiceLoads() {
    // A load is done once its module bank is resident (the sound service
    // moves the bank's load on); a set without one is done at once.
    if (BankDone(sFrontEnd))
        Complete(sFrontEnd);
    if (BankDone(sInGame))
        Complete(sInGame);
}

bool IsDaruFrontEndLoaded() {
    return sFrontEnd.Loaded;
}

bool IsDaruInGameLoaded() {
    return sInGame.Loaded;
}

void QivXSound::Update(float) {
    DaruServiceLoads();
}

void QivXSound::StartSND11() {
    mStartCount += 1;
}

bool QivXSound::AreResourceLoadsPending() const {
    return DaruLoadsPending();
}
