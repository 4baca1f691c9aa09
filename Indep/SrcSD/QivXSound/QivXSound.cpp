/*
 * Runs the game's audio from one root object that holds the state managers, the mixer, the
 * one-shot players and the cut-scene entry points. InitializeDriver comes first, as it makes the
 * managers and the mixer; InitializeSoundBootLoad registers the classes, and InitializeFrontEnd or
 * StartNewGamePlay then lets the managers enter a world. Update drives a frame: parameters, mix
 * map, then processing. The manager table and the mix map are static, so they are shared by
 * whatever instance exists.
 */
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/STICH_Playback.hpp"
#include "QivXSound/CARSFX/SFXObj_Reverb.hpp"
#include "snd/source/library/mix/mixfx.hpp"
#include "QivXSound/States/Managers/CSTATEMGR_Collision.hpp"
#include "QivXSound/States/Managers/CSTATEMGR_DriveBy.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "Generated/AttribSys/audiosystem.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Misc/QueuedFile.hpp"
#include "Misc/Startup.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "QivXSound/CARSFX/SFXObj_Music.hpp"
#include "QivXSound/CARSFX/SFXObj_NISStream.hpp"
#include "QivXSound/Stream/NISStreamOffsets.hpp"
#include "QivXSound/DARUMgr.hpp"
#include "QivXSound/Dynamic_Mixer/JyxDMixAllocator.hpp"
#include "QivXSound/Dynamic_Mixer/JyxMixMapFile.hpp"
#include "QivXSound/QivXCommon.hpp"
#include "QivXSound/QivXFrontEnd.hpp"
#include "QivXSound/SndBase.hpp"
#include "QivXSound/SndCamera.hpp"
#include "QivXSound/SndIdFields.hpp"
#include "QivXSound/SndLog.hpp"
#include "QivXSound/SoundConn.hpp"
#include "QivXSound/SFXCTL/NIS_RevManager.hpp"
#include "QivXSound/States/CSTATE_Base.hpp"
#include "QivXSound/States/Managers/CSTATEMGR_AICar.hpp"
#include "QivXSound/States/Managers/CSTATEMGR_Base.hpp"
#include "QivXSound/States/Managers/CSTATEMGR_CarState.hpp"
#include "QivXSound/Stream/QivXS_StreamManager.hpp"
#include "QivXSound/memory/AudioMemoryManager.hpp"
#include "QivXSound/memory/bRuriCoreAllocator.hpp"
#include "Sim/common/Sim.hpp"
#include "QivXSound/Stream/SpeechModule.hpp"
#include "Speech/MusicFlow.hpp"
#include "Speech/SoundAI.hpp"
#include "ovurcore/system/SyncTask.hpp"
#include "ruri/source/library/cmn/ruri.hpp"
#include "snd/source/library/cmn/snd.hpp"

#include <cstdio>
#include <cstring>
#include <new>

QivXSound *g_pQivXSound = nullptr;
uint32_t SoundRandomSeed = 0;
// A number of Update calls to drop whole, the library's service call included: 3 drops three calls
// and the fourth runs.
int gnHasStartLoadFEBeenProcessed = 0;
// Makes the first Update after StartNewGamePlay return early, and is cleared by it.
bool gbHasStartNewGamePlayBeenProcessed = false;
// Set by the first StartNewGamePlay; from then on a new start first tears down the game before it.
bool bHasStartNewGameOccured = false;
// True from the start of a map load until MixMapReadyCallback; while it is true StartNewGamePlay
// does not enter the world again.
bool bIsMapInQueuedFileLoad = false;
const char *const szMixMapFiles[2] = {"SOUND\\MixMaps\\MAPOUTPUTCIRCUIT.mxb",
                                      "SOUND\\MixMaps\\MAPOUTPUTTWOCIRC.mxb"};
// Static storage, because g_pcsRURIAllocString goes on pointing here after SetRuriName has
// returned; the next named object overwrites it.
char csCSISdebug[32] = {};

CSTATEMGR_Base *QivXSound::m_pStateMgr[eMM_MAX_MAIN_MIXSTATES] = {};
int *QivXSound::m_pMixMap = nullptr;
void (*QivXSound::m_pMixMapfileloadcb)(int *) = nullptr;
JyxMixMaster *QivXSound::m_pMixMaster = nullptr;
bool QivXSound::m_bMixMapReady = false;
bool QivXSound::m_bAreInGameBanksLoaded = false;

namespace {

constexpr uint32_t kNISStreamObject = SndId::MakeObject(eMM_MAIN, 0, 4);
constexpr uint32_t kMusicObject = SndId::MakeObject(eMM_MUSIC, 0, 0);
static_assert(kNISStreamObject == 0x40000040u && kMusicObject == 0x40010000u);

// The sizes of 64-bit objects: the object part of the pool is raised over
// what the console needed (the high water of a race with every bank in is
// printed with --log-sound).
constexpr int kEnabledPoolBase = 0x158000 * 2;
constexpr int kDisabledPoolBase = 0x4000;

// Attribute views live in audio memory for the run (not in whatever pool a
// loading phase has made current).
template <class... A> Attrib::Gen::audiosystem *NewView(const A &...args) {
    // The view is built in place in audio memory, so it must be released through DeleteView; a
    // plain delete would go to the wrong allocator.
    void *p = gAudioMemoryManager.AllocateMemory(sizeof(Attrib::Gen::audiosystem), "AUD:Attributes", false);
    return ::new (p) Attrib::Gen::audiosystem(args...);
}

void DeleteView(Attrib::Gen::audiosystem *&view) {
    if (!view)
        return;
    view->~audiosystem();
    gAudioMemoryManager.FreeMemory(view);
    // Nulling the caller's pointer lets the same view be deleted twice without harm, as happens
    // when a refresh is followed by the destructor.
    view = nullptr;
}

Attrib::Gen::audiosystem *NewAttributes(Attrib::Key key) {
    return NewView(Attrib::FindCollection(Attrib::Gen::audiosystem::ClassKey(), key));
}

// A fresh word for audio's own generator, drawn from a copy of the global
// seed: the game's own random sequence stays as it was without audio.
uint32_t FreshSoundSeed() {
    uint32_t seed = bDefaultSeed;
    return static_cast<uint32_t>(bRandom(-1, &seed));
}

// The mixer may still hold a map prepared on this image, so mGameDMixImp.DestroyMap has to run
// before this.
void FreeMixMap() {
    gAudioMemoryManager.FreeMemory(QivXSound::m_pMixMap);
    QivXSound::m_pMixMap = nullptr;
}

} // namespace

int AudioPoolSize() {
    // Each extra stream block adds 32768 bytes on either base: two music blocks and one cut-scene
    // block add 98304.
    return (IsSoundEnabled ? kEnabledPoolBase : kDisabledPoolBase) +
           (INCREASE_MUSICSTREAM_BLOCKS + INCREASE_NISSFXSTRM_BLOCKS) * 32768;
}

QivXSound::QivXSound() {
    g_pQivXSound = this;
}

QivXSound::~QivXSound() {
    // The table is static, so just the instance that filled it in InitializeDriver may delete the
    // managers; another instance leaves them standing.
    if (mOwnsStateMgrs)
        for (CSTATEMGR_Base *&m : m_pStateMgr) {
            if (m)
                m->ExitWorld();
            delete m;
            m = nullptr;
        }
    DeleteView(mAttributes);
    DeleteView(mLocalAttr);
    delete m_pCmnSnd;
    m_pCmnSnd = nullptr;
    delete m_pFESnd;
    m_pFESnd = nullptr;
    delete m_pSTICH_Playback;
    m_pSTICH_Playback = nullptr;
    // Goes after the managers and players, because its destructor deletes the registry's slot
    // pool.
    delete m_pQivXSND8Wrapper;
    m_pQivXSND8Wrapper = nullptr;
    if (g_pQivXSound == this)
        delete g_pNISRevMgr;
    if (g_pQivXSound == this)
        g_pQivXSound = nullptr;
}

void QivXSound::InitializeDriver() {
    if (!IsSoundEnabled)
        return;
    m_pQivXSND8Wrapper = new ("AUD:QivXSND8Wrapper") QivXSND8Wrapper();
    if (!m_pQivXSND8Wrapper->Initialize()) {
        // Turns a failed start into sound off for the whole game: the later set-up calls and
        // Update return at their first test. The wrapper is kept until the destructor.
        IsSoundEnabled = 0;
        return;
    }
    if (gDARUMgr)
        gDARUMgr->InitSPUram();
    if (!g_pNISRevMgr)
        new ("AUD:NIS_RevManager") NIS_RevManager();
    if (!m_pSTICH_Playback)
        m_pSTICH_Playback = new ("AUD:cSTICH_PlayBack") cSTICH_PlayBack();
    // The reverb's echo takes its delay lines from the reverb object's buffer.
    SNDCALL_setreverbCBs(&SFXObj_Reverb::AllocReverbBuffer, &SFXObj_Reverb::ReleaseReverbBuffer);
    // Slot 4 stays empty.
    for (CSTATEMGR_Base *&m : m_pStateMgr)
        m = nullptr;
    // Set before the managers are made, so the destructor deletes whatever the table holds.
    mOwnsStateMgrs = true;
    m_pStateMgr[eMM_MAIN] = new ("AUD:CSTATEMGR_Main") CSTATEMGR_Main();
    m_pStateMgr[eMM_MUSIC] = new ("AUD:CSTATEMGR_Music") CSTATEMGR_Music();
    m_pStateMgr[eMM_PLAYERCAR] = new ("AUD:CSTATEMGR_PlayerCar") CSTATEMGR_PlayerCar();
    m_pStateMgr[eMM_AIRACECAR] = new ("AUD:CSTATEMGR_AICar") CSTATEMGR_AICar();
    m_pStateMgr[eMM_ENVIRONMENT] = new ("AUD:CSTATEMGR_Enviro") CSTATEMGR_Enviro();
    m_pStateMgr[eMM_COLLISION] = new ("AUD:CSTATEMGR_Collision") CSTATEMGR_Collision();
    m_pStateMgr[eMM_DRIVEBY] = new ("AUD:CSTATEMGR_DriveBy") CSTATEMGR_DriveBy();
    // Runs when the table is complete, and tells each manager the slot it sits in.
    for (int slot = 0; slot < eMM_MAX_MAIN_MIXSTATES; ++slot)
        if (m_pStateMgr[slot])
            m_pStateMgr[slot]->Initialize(static_cast<eMAINMAPSTATES>(slot));
    Tarvel::IDynamicMixer::MAP_CREATE_PARAMS params;
    params.mPrintSelect = 0;
    params.NumMixStates = eMM_MAX_MAIN_MIXSTATES;
    params.MixerAllocator = &g_DMixCoreAllocator;
    mGameDMixImp.CreateMixer(params);
}

void QivXSound::InitializeSoundBootLoad() {
    if (!IsSoundEnabled)
        return;
    DeleteView(mAttributes);
    mAttributes = NewAttributes(Attrib::StringHash32("torqueway"));
    if (!mAttributes->GetConstCollection())
        bPrintf("AUD: the audiosystem collection \"torqueway\" is missing; audio reads default values\n");
    RefreshLocalAttr();
    if (gDARUMgr)
        gDARUMgr->Init();
    // The lists are emptied before the two registrations, so a repeated boot load does not add to
    // the old entries.
    CSTATEMGR_Base::ClearClassLists();
    RegisterStates();
    RegisterSFX();
}

void QivXSound::RefreshLocalAttr() {
    DeleteView(mLocalAttr);
    // When the front end is skipped the language comes from SkipFELanguage instead of the
    // localization's current one.
    const int language = SkipFE ? SkipFELanguage : static_cast<int>(Localize::GetCurrentLanguage());
    const unsigned int index = static_cast<unsigned int>(NISStreamOffsets::TableOf(language));
    // The old view is already gone here, so without mAttributes there is no local view at all
    // until a later refresh.
    if (!mAttributes)
        return;
    mLocalAttr = NewView(mAttributes->Locales(index));
    // The cut-scene stream's offsets come with it.
    const char *nis = mLocalAttr->NIS_StreamPath().GetString();
    LoadNISStreamOffsets(nis ? nis : "");
}

void QivXSound::InitializeFrontEnd() {
    if (!IsSoundEnabled)
        return;
    // Covers a front end entered without the boot load; a view that exists is kept.
    if (!mAttributes)
        mAttributes = NewAttributes(Attrib::StringHash32("torqueway"));
    if (!mLocalAttr)
        mLocalAttr = NewView(mAttributes->Locales(0));
    delete m_pCmnSnd;
    delete m_pFESnd;
    // New players have no object attached and stay silent until SetSFXBaseObject gives them one.
    // It skips a null player, so they are made before the managers enter the world.
    m_pCmnSnd = new QivXCommon();
    m_pFESnd = new QivXFrontEnd();
    RefreshLocalAttr();
    Speech::Manager::Init(Speech::SPEECH_FRONTEND_MODE);
    SoundRandomSeed = FreshSoundSeed();
    if (gDARUMgr)
        gDARUMgr->InitializeSlots();
    // The front end enters just the main and music slots (0 and 1); the car, environment and
    // collision managers wait for InitializeInGame.
    for (int slot = eMM_MAIN; slot <= eMM_MUSIC; ++slot)
        if (m_pStateMgr[slot])
            m_pStateMgr[slot]->EnterWorld(GetSndGameMode());
    InitQIVTUNQ();
}

void QivXSound::InitializeInGame() {
    if (!IsSoundEnabled)
        return;
    // Just the common player is renewed, which also drops its attached object; the front end's
    // player stays as it is.
    delete m_pCmnSnd;
    m_pCmnSnd = new QivXCommon();
    m_pCmnSnd->Initialize();
    SoundRandomSeed = FreshSoundSeed();
    for (CSTATEMGR_Base *m : m_pStateMgr)
        if (m)
            m->EnterWorld(GetSndGameMode());
}

bool QivXSound::StartNewGamePlay() {
    if (!IsSoundEnabled)
        return true;
    // Tears down the last game in order: the player and streams stop, the managers leave the
    // world, the mixer drops its map, and the map image and bank slots go last. The image must
    // outlive the map prepared on it.
    if (bHasStartNewGameOccured) {
        delete m_pCmnSnd;
        m_pCmnSnd = nullptr;
        for (int type : {STYPE_PA_SPEECH, STYPE_NISSFX, STYPE_UCAPSPEECH})
            if (QivXS_StreamChannel *c =
                    m_pStreamManager ? m_pStreamManager->GetStreamChannel(type) : nullptr) {
                c->Stop();
                c->PurgeStream();
            }
        for (CSTATEMGR_Base *m : m_pStateMgr)
            if (m)
                m->ExitWorld();
        mGameDMixImp.DestroyMap();
        FreeMixMap();
        if (gDARUMgr)
            gDARUMgr->DestroySlots();
    }
    // The slot counts from here on add up in m_RequiredSlots, and InitializeSlots below must come
    // after the last of them.
    CSTATEMGR_AICar::QueueSlots();
    int *required = QivXDaruManager::m_RequiredSlots;
    const int users = Sim::GetNumUsers();
    // A single user asks for one slot of each of the six kinds. Two users ask for two of four
    // kinds, share one forced-induction slot and do without the SLVD engine slot.
    if (users < 2) {
        for (int t :
             {eBANK_SLOT_PLAYER_DARU_ENGINE, eBANK_SLOT_PLAYER_SLVA_ENGINE, eBANK_SLOT_PLAYER_SLVD_ENGINE,
              eBANK_SLOT_PLAYER_SWTN, eBANK_SLOT_PLAYER_GEARS, eBANK_SLOT_PLAYER_FORCEDINDUCTION})
            required[t] += 1;
    } else {
        for (int t : {eBANK_SLOT_PLAYER_DARU_ENGINE, eBANK_SLOT_PLAYER_SLVA_ENGINE, eBANK_SLOT_PLAYER_SWTN,
                      eBANK_SLOT_PLAYER_GEARS})
            required[t] += 2;
        required[eBANK_SLOT_PLAYER_FORCEDINDUCTION] += 1;
    }
    for (int t : {eBANK_SLOT_PLAYER_NOS, eBANK_SLOT_PLAYER_DAMAGE, eBANK_SLOT_PLAYER_RAD_DAMAGE})
        required[t] += 1;
    if (gDARUMgr)
        gDARUMgr->InitializeSlots();
    bHasStartNewGameOccured = true;
    if (!bIsMapInQueuedFileLoad) {
        bIsMapInQueuedFileLoad = true;
        // Without a race status, or while roaming, this is false and the free-roam mode is chosen.
        const bool race =
            GRaceStatus::Exists() && GRaceStatus::Get().GetPlayMode() != GRaceStatus::kPlayMode_Roaming;
        const GRaceParameters *parms = nullptr;
        if (race) {
            parms = GRaceStatus::Get().GetRaceParameters();
            // With no parameters set for the race, those of the startup race decide whether it is
            // a drag race.
            if (!parms && GRaceDatabase::mObj)
                parms = GRaceDatabase::mObj->GetStartupRace();
        }
        int map = 0;
        // A drag race keeps map 0 whatever the number of users; the other modes take map 1 from
        // two users up. A race without parameters counts as a street race.
        if (race && parms && GRaceParameters::GetRaceMode(parms->GetRaceType()) == GRace::kRaceMode_Drag) {
            SetSndGameMode(SND_DRAGRACE);
        } else if (race) {
            SetSndGameMode(SND_STREETRACE);
            map = users >= 2 ? 1 : 0;
        } else {
            SetSndGameMode(SND_FREEROAM);
            map = users >= 2 ? 1 : 0;
        }
        SndLog("race start: mode %d, mix map %s", m_eSndGameMode, szMixMapFiles[map]);
        // The game mode must be set by now, since the managers receive it as they enter the world.
        InitializeInGame();
        // The load waits for the file, so m_pMixMap is settled when InitMap gets it: the checked
        // image, or null after a failure.
        DMixLoadFile(szMixMapFiles[map], nullptr);
        mGameDMixImp.InitMap(m_pMixMap);
        mGameDMixImp.LogMap(szMixMapFiles[map]);
        MixMapReadyCallback();
    }
    gbHasStartNewGamePlayBeenProcessed = true;
    return true;
}

void QivXSound::MixMapReadyCallback() {
    // Opens the way for the next StartNewGamePlay to load a map.
    bIsMapInQueuedFileLoad = false;
    // The managers entered the world before the map was there, so objects left unconnected then
    // are connected now; this also runs when no map could be loaded.
    for (CSTATEMGR_Base *m : m_pStateMgr)
        if (m)
            m->SafeConnectOrphanObjects();
    AttachPlayerCars();
}

void QivXSound::AttachPlayerCars() {
    CSTATEMGR_Base *players = m_pStateMgr[eMM_PLAYERCAR];
    const int users = Sim::GetNumUsers();
    int count = 0;
    for (QivX_CarState *car : QivX_CarState::GetList()) {
        if (car->mContext != Sound::CONTEXT_PLAYER)
            continue;
        // Counts player cars that find no free state too. With 2 users the loop ends at the second
        // player car if that one gets a state, and otherwise looks on.
        ++count;
        CSTATE_Base *state = players ? players->GetFreeState(car) : nullptr;
        if (state) {
            state->Attach(car);
            if (count >= users)
                return;
        }
    }
}

void QivXSound::Update(float dt) {
    if (!IsSoundEnabled || dt < 0.0f)
        return;
    if (gnHasStartLoadFEBeenProcessed) {
        // The test after the decrement brings a negative count back to 0, so it costs one dropped
        // call and does not block audio for good.
        if (--gnHasStartLoadFEBeenProcessed < 0)
            gnHasStartLoadFEBeenProcessed = 0;
        return;
    }
    if (gbHasStartNewGamePlayBeenProcessed) {
        gbHasStartNewGamePlayBeenProcessed = false;
        return;
    }
    if (IsSoundControlStateActive(SNDSTATE_FE_SMS_MESSAGE))
        Speech::Manager::Deduce();
    if (gDARUMgr)
        gDARUMgr->Update();
    // The cameras come before the mixer, which is handed the current camera state further down.
    SndCamera::UpdateCameras();
    if (m_pQivXSND8Wrapper)
        m_pQivXSND8Wrapper->Update();
    if (g_pNISRevMgr)
        g_pNISRevMgr->Update(dt);
    if (m_pSTICH_Playback)
        m_pSTICH_Playback->Update(dt);
    Speech::Manager::Update(dt);
    if (m_pFESnd)
        m_pFESnd->Update(nullptr);
    // The shared clock is set before the managers run, so their objects see this frame's time; it
    // moves on while paused as well.
    SndBase::m_fDeltaTime = dt;
    SndBase::m_fRunningTime += dt;
    // A pause stops time for the managers' parameters, while the mixer below still gets the real
    // step.
    const float t = g_QivXIsPaused() ? 0.0f : dt;
    for (CSTATEMGR_Base *m : m_pStateMgr)
        if (m)
            m->UpdateParams(t);
    mGameDMixImp.SetCameraState(SndCamera::m_CurCamState[0]);
    // Sits between the managers' two passes: UpdateParams comes before the map is worked out and
    // ProcessUpdate after it, so the second pass can use this frame's outputs.
    mGameDMixImp.ProcessMixMap(dt);
    for (CSTATEMGR_Base *m : m_pStateMgr)
        if (m)
            m->ProcessUpdate();
    // Comes after the mixer on purpose: an enter input raised before this call is still up while
    // the map is processed, and is taken down here. Moved ahead of ProcessMixMap, the pulse would
    // be lost.
    if (m_pCmnSnd)
        m_pCmnSnd->Update(nullptr);
    if (SoundAI::mInstance && SoundAI::mInstance->mMusicFlow)
        SoundAI::mInstance->mMusicFlow->Update();
    m_prevSndGameMode = m_eSndGameMode;
    // Cars are marked as loaded once no bank is waiting, so one late bank holds back the mark for
    // the whole list.
    if (!AreResourceLoadsPending())
        for (CarSoundConn *c : CarSoundConn::GetList())
            CarSoundConn::SetAssetsLoaded(c);
    SNDSYS_service();
}

void QivXSound::CommitAssets() {
    // The banks of the whole list are resolved before a first car is marked as connected.
    CSTATEMGR_CarState::ResolveCarBanks();
    for (CarSoundConn *c : CarSoundConn::GetList()) {
        // Cars connected by an earlier commit are passed over, so the call can be repeated as cars
        // are added.
        if (c->IsConnected())
            continue;
        c->SetConnected();
        if (const QivX_CarState *car = c->GetState())
            SndLog("commit: car %u context %d engine 0x%08X", car->mWorldID, static_cast<int>(car->mContext),
                   QivX_CarState::KeyOf(reinterpret_cast<const Attrib::Instance *>(car->mEngineInfo)));
    }
}

void QivXSound::CloseSound() {
    for (CSTATEMGR_Base *m : m_pStateMgr)
        if (m)
            m->ExitWorld();
    // Drives the pending loads to their end, as banks still arriving need their targets. The count
    // caps the wait, so a load that does not finish cannot hang the shutdown.
    for (int n = 0; AreResourceLoadsPending() && n < 200000; ++n) {
        Update(0.1f);
        ServiceQueuedFiles();
        DaruPassLoadTime();
    }
    mGameDMixImp.DestroyMap();
    FreeMixMap();
    if (g_pNISRevMgr)
        g_pNISRevMgr->CloseNIS();
    bSyncTaskRun();
}

bool QivXSound::AreResourceLoadsPending() const {
    // Without a bank manager the answer is false, so nobody waits for loads that cannot happen.
    return gDARUMgr && gDARUMgr->AreResourceLoadsPending();
}

// Loads a map image into audio memory and checks it. On each failure the image is freed, m_pMixMap
// is null and null is returned, which leaves audio running without a map.
int *QivXSound::DMixLoadFile(const char *path, void (*)(int *)) {
    // A map still prepared on the old image goes with it.
    mGameDMixImp.DestroyMap();
    FreeMixMap();
    m_pMixMapfileloadcb = nullptr;
    // A size below 1 stands for both a missing and an empty file, so no allocation is made for
    // either.
    const int size = bFileSize(path);
    if (size < 1) {
        bPrintf("AUD: mix map \"%s\" is missing or empty; audio runs without a map\n", path);
        return nullptr;
    }
    m_pMixMap = static_cast<int *>(gAudioMemoryManager.AllocateMemory(size, "Main Dyn MixMap", false));
    if (bFile *f = bOpen(path, 1, 1)) {
        // bRead answers 1 whatever arrived: the count comes with the callback.
        int read = 0;
        bReadAsyncWithResult(
            f, m_pMixMap, size, [](void *count, int n) { *static_cast<int *>(count) = n; }, &read);
        // The read writes into the image and, through the callback, into the local count, so
        // leaving before it ends would let it write to a dead stack frame.
        bWaitUntilAsyncDone(f);
        bClose(f);
        // A short read is refused whole, since the rest of the image would be uninitialised
        // memory.
        if (read != size) {
            bPrintf("AUD: mix map \"%s\": %d of %d bytes read; audio runs without a map\n", path, read, size);
            FreeMixMap();
            return nullptr;
        }
    } else {
        bPrintf("AUD: mix map \"%s\" does not open; audio runs without a map\n", path);
        FreeMixMap();
        return nullptr;
    }
    char problem[200];
    // The content is checked before the mixer sees it; problem receives the reason for the print.
    if (!JyxMixMapCheck(m_pMixMap, size, problem, sizeof(problem))) {
        bPrintf("AUD: mix map \"%s\" refused: %s; audio runs without a map\n", path, problem);
        FreeMixMap();
        return nullptr;
    }
    SndLog("mix map %s: %d bytes", path, size);
    return m_pMixMap;
}

SFX_Base *QivXSound::GetSFXBase_Object(uint32_t id) {
    // Controller ids are turned away here because GetSndBase_Object returns those under a borrowed
    // pointer type, on which the dynamic_cast would be invalid.
    if (SndId::Kind(id) != SndId::kKindObject)
        return nullptr;
    return dynamic_cast<SFX_Base *>(GetSndBase_Object(id));
}

// Resolves an id in steps: the slot picks the manager, the state number its state, and the kind
// decides whether the index means an object or a controller. An empty slot, a missing state or an
// unknown kind gives null.
SndBase *QivXSound::GetSndBase_Object(uint32_t id) {
    const uint32_t slot = SndId::Slot(id);
    if (slot >= eMM_MAX_MAIN_MIXSTATES || !m_pStateMgr[slot])
        return nullptr;
    CSTATE_Base *state = m_pStateMgr[slot]->GetStateObj(static_cast<int>(SndId::State(id)));
    if (!state)
        return nullptr;
    const int index = static_cast<int>(SndId::Index(id));
    switch (SndId::Kind(id)) {
    case SndId::kKindObject:
        return state->GetSndBaseObject(index);
    case SndId::kKindController:
    case SndId::kKindController2:
        // The pointer is only relabelled, not converted: the caller has to cast it back to the
        // controller type before using it.
        return reinterpret_cast<SndBase *>(state->GetSFXCTLObject(index));
    default:
        return nullptr;
    }
}

void QivXSound::SetSFXBaseObject(SFX_Base *object, eMAINMAPSTATES slot, int type, int) {
    // Objects of the other slots are ignored; the speech and HUD objects that matter here live in
    // the main slot.
    if (slot != eMM_MAIN)
        return;
    if (type == SFXOBJ_SPEECH)
        Speech::Manager::AttachSFXOBJ(1, 0, object);
    if (type == SFXOBJ_FEHUD) {
        // Both players share the one object. Attaching null is allowed and leaves them without
        // sound, as their Play tests for it.
        if (m_pFESnd)
            m_pFESnd->AttachSFXOBJ(object, SFXOBJ_FEHUD);
        if (m_pCmnSnd)
            m_pCmnSnd->AttachSFXOBJ(object, SFXOBJ_FEHUD);
    }
}

CSTATE_Base *QivXSound::GetPlayerTunerCar(int i) {
    CSTATEMGR_Base *m = m_pStateMgr[eMM_PLAYERCAR];
    return m ? m->GetStateObj(i) : nullptr;
}

void QivXSound::DestroyQivXCar(QivX_CarState *car) {
    if (!car)
        return;
    // The bank bookkeeping forgets the car even with sound off: the commit
    // noted it all the same, and a later car may take its address.
    if (!IsSoundEnabled) {
        CSTATEMGR_CarState::DestroyCar(car);
        return;
    }
    // Stays -1 for other contexts, which have no state to detach and go straight to the
    // bookkeeping.
    int slot = -1;
    switch (car->mContext) {
    case Sound::CONTEXT_PLAYER:
        slot = eMM_PLAYERCAR;
        break;
    case Sound::CONTEXT_AIRACER:
        slot = eMM_AIRACECAR;
        break;
    case Sound::CONTEXT_COP:
        slot = eMM_COPCAR;
        break;
    default:
        break;
    }
    // The state is found by the car's address and let go first, so it does not hold on to a car
    // that the bookkeeping has forgotten.
    if (slot >= 0 && m_pStateMgr[slot])
        if (CSTATE_Base *state = m_pStateMgr[slot]->GetStateObj(static_cast<void *>(car)))
            state->Detach();
    CSTATEMGR_CarState::DestroyCar(car);
}

float QivXSound::GetCurMusicVolume() {
    // Stays 0, thus silent, when the option cannot be read.
    float v = 0.0f;
    gTheDALManager.GetFloat(m_eSndGameMode == SND_FRONTEND ? 5012 : 5014, v);
    return v;
}

int QivXSound::GetMasterVolume(eMasterMixChannel channel) {
    static constexpr int kChannelIds[10] = {0, 5010, 5014, 5012, 5016, 5018, 5020, 5022, 5024, 0};
    float master = 0.0f;
    gTheDALManager.GetFloat(5007, master);
    // Full volume for the master channel itself and for channels from eCOLLISION_VOL up, so those
    // return the master level alone.
    float volume = 1.0f;
    if (channel > eMASTER_VOL && channel < eCOLLISION_VOL) {
        // An option that does not answer makes its channel silent instead of loud.
        volume = 0.0f;
        gTheDALManager.GetFloat(kChannelIds[channel], volume);
    }
    // Both settings are fractions and the result is cut to a whole number: 0.8 at a master of 0.5
    // gives 13106.
    return static_cast<int>(volume * master * 32767.0f);
}

int QivXSound::Random(int n) {
    // Draws from audio's own seed, so the number of sounds played does not shift the game's random
    // sequence.
    return bRandom(n, &SoundRandomSeed);
}

float QivXSound::Random(float f) {
    return bRandom(f, &SoundRandomSeed);
}

void QivXSound::SetRuriName(char *name) {
    // Only the pointer is kept, so the string must stay alive until another name is set.
    g_pcsRURIAllocString = name;
}

void QivXSound::SetRuriName(SndBase *object) {
    if (!object)
        return;
    // The text is cut at 31 characters; with an eight-digit id a type name of up to 17 characters
    // fits whole.
    std::snprintf(csCSISdebug, sizeof(csCSISdebug), " %s, 0x%x ", object->GetTypeName(),
                  static_cast<unsigned int>(object->objectID));
    g_pcsRURIAllocString = csCSISdebug;
}

namespace {

SFXObj_NISStream *NISStreamObject(QivXSound *root) {
    // Null when the main slot has no state or the object is of another type; the callers test for
    // it.
    return dynamic_cast<SFXObj_NISStream *>(root->GetSndBase_Object(kNISStreamObject));
}

} // namespace

void QivXSound::QueueNISButtonThrough(unsigned int id, int arg) {
    if (!IsSoundEnabled || !IsNISAudioEnabled)
        return;
    if (SFXObj_NISStream *nis = NISStreamObject(this))
        nis->QueueNISStream(id, arg, true, false);
    // Runs even without a cut-scene stream object, so speech left from the skipped scene is
    // dropped as well.
    Speech::Manager::ClearPlayback();
    // The announcer's line of the skipped scene goes with it.
    if (Speech::Module *announcer = Speech::Manager::GetSpeechModule(Speech::PA_SPEECH_MODULE))
        announcer->ReleaseResource();
}

void QivXSound::QueueNISStream(unsigned int id, int arg, void (*callback)(unsigned int, int)) {
    if (!IsSoundEnabled || !IsNISAudioEnabled)
        return;
    if (SFXObj_NISStream *nis = NISStreamObject(this))
        nis->QueueNISStream(id, arg, callback, false);
}

bool QivXSound::IsNISStreamQueued() {
    // True here means that there is nothing to wait for, so a scene waiting on its audio goes
    // ahead with sound off.
    if (!IsSoundEnabled || !IsNISAudioEnabled)
        return true;
    SFXObj_NISStream *nis = NISStreamObject(this);
    // Without a cut-scene stream object there is nothing to wait for.
    if (!nis)
        return true;
    // Both are needed: no request still pending, and the stream's data buffered.
    return nis->mPendingIndex == -1 && nis->mIsBuffered;
}

void QivXSound::PlayNIS() {
    if (!IsSoundEnabled || !IsNISAudioEnabled)
        return;
    if (SFXObj_NISStream *nis = NISStreamObject(this))
        nis->StartNIS();
    // The pause is set even without a stream object, and holds until NISFinished lifts it.
    SoundPause(true, eSNDPAUSE_NISON);
}

void QivXSound::NISFinished() {
    // These states are cleared before the sound test, so they do not stay active when audio is
    // off.
    for (eSNDCTLSTATE s : {SNDSTATE_NIS_STORY, SNDSTATE_NIS_INTRO, SNDSTATE_NIS_BLK, SNDSTATE_NIS_ARREST})
        SetSoundControlState(false, s, "QivXSound::NISFinished");
    if (IsSoundEnabled && IsAudioStreamingEnabled) {
        if (SFXObj_NISStream *nis = NISStreamObject(this))
            nis->NISActivityDone();
        if (auto *music = dynamic_cast<SFXObj_Music *>(GetSFXBase_Object(kMusicObject)))
            music->NISFinished();
        SoundPause(false, eSNDPAUSE_NISON);
    }
}

eSndAudioMode QivXSound::SetAudioRenderMode(eSndAudioMode mode) {
    // Static access that also works before the driver is up: without a wrapper the mode comes back
    // unapplied.
    if (g_pQivXSound && g_pQivXSound->m_pQivXSND8Wrapper)
        return g_pQivXSound->m_pQivXSND8Wrapper->SetAudioRenderMode(mode);
    return mode;
}

eSndAudioMode QivXSound::SetAudioModeFromMemoryCard(eSndAudioMode mode) {
    if (g_pQivXSound && g_pQivXSound->m_pQivXSND8Wrapper)
        return g_pQivXSound->m_pQivXSND8Wrapper->SetAudioModeFromMemoryCard(mode);
    return mode;
}

eSndAudioMode QivXSound::GetDefaultPlatformAudioMode() {
    return QivXSND8Wrapper::GetDefaultPlatformAudioMode();
}

int QivXSound::PlayUISoundFX(eMenuSoundTriggers trigger) {
    if (!IsSoundEnabled)
        return -1;
    // Routes by number, with the two limits themselves left out: 150 and 405 go to the common
    // player, 250 to the front end's, and 199 plays nothing and returns -1.
    if (trigger < UISND_COMMON_MAX_NUM ||
        (trigger >= UISND_COMMON_DRIFT_NICE && trigger < UISND_DRIFT_MAX_NUM))
        return m_pCmnSnd ? m_pCmnSnd->Play(trigger) : -1;
    if (trigger > UISND_COMMON_MAX_NUM && trigger < UISND_FRONTEND_MAX_NUM)
        return m_pFESnd ? m_pFESnd->Play(trigger) : -1;
    return -1;
}
