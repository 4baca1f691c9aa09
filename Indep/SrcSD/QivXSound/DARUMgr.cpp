#include "QivXSound/DARUMgr.hpp"

#include "Misc/Startup.hpp"
#include "QivXSound/QivXSound.hpp"

namespace {

// One pending load per asset set: the flow never asks twice before the
// callback came.
struct DaruLoad {
    DaruLoadCallback Callback = nullptr;
    void *Param = nullptr;
    bool Pending = false;
    bool Loaded = false;
};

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
    if (!g_pQivXSound)
        Complete(load);
}

} // namespace

void InitDARUMgr() {
    sFrontEnd = DaruLoad();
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
    sFrontEnd = DaruLoad();
}

void LoadDaruInGame(DaruLoadCallback callback, void *param) {
    Begin(sInGame, callback, param);
}

void UnloadDaruInGame() {
    sInGame = DaruLoad();
}

bool DaruLoadsPending() {
    return sFrontEnd.Pending || sInGame.Pending;
}

void DaruServiceLoads() {
    // There are no audio banks on the disc yet, so a load is done at the
    // first service after it was asked for.
    Complete(sFrontEnd);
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
