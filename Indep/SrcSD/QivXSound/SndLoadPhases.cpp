// The two audio worlds, the front end and the game, entered and left as
// loading phases of the game flow: a load resets the asset manager, builds
// the stream manager, sets the sound game mode, starts the world's objects
// and queues its common files, and calls back once all are resident; the
// unload waits for outstanding loads and tears everything down.

#include "Database/DAL/DALManager.hpp"
#include "Generated/AttribSys/audiosystem.hpp"
#include "Misc/QueuedFile.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bPrintf.hpp"
#include "QivXSound/States/Managers/CSTATEMGR_CarState.hpp"
#include "QivXSound/DARUMgr.hpp"
#include "QivXSound/DARUMgrTables.hpp"
#include "QivXSound/QivXCommon.hpp"
#include "QivXSound/QivXFrontEnd.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SndLog.hpp"
#include "QivXSound/States/Managers/CSTATEMGR_Base.hpp"
#include "QivXSound/Stream/QivXS_StreamManager.hpp"
#include "QivXSound/memory/AudioMemoryManager.hpp"
#include "Speech/SoundAI.hpp"
#include "ovurcore/system/SyncTask.hpp"

namespace {

// At 0.1 s per pass this is 20000 s of audio time, not of real time, as the loop does not sleep.
constexpr int kMaxDrainPasses = 200000;

// Blocks the caller until no load is pending, so the loop itself has to run the audio update and
// the file queue. After the pass limit it gives up and the unload carries on, rather than hanging
// the game flow.
void DrainPendingLoads(QivXSound *root) {
    for (int n = 0; root->AreResourceLoadsPending(); ++n) {
        if (n >= kMaxDrainPasses) {
            bPrintf("AUD: audio loads still outstanding after %d passes; unloading regardless\n", n);
            return;
        }
        root->Update(0.1f);
        ServiceQueuedFiles();
    }
}

// Empties the asset manager's list from the front until its count reaches 0.
void UnloadEveryRecord() {
    if (!gDARUMgr)
        return;
    while (gDARUMgr->m_nEndOfList > 0) {
        const int before = gDARUMgr->m_nEndOfList;
        gDARUMgr->UnloadSndData(0);
        // An entry that UnloadSndData left in the list is taken off directly; otherwise the loop
        // would keep retrying the same one.
        if (gDARUMgr->m_nEndOfList >= before)
            gDARUMgr->RemoveBankListing(0);
    }
}

// Queues one file, or reports a null or empty name and returns, so one missing attribute does not
// stop the rest of the load.
void QueueNamed(const Attrib::StringKey &name, eSNDDATAPATH path, eSNDDATATYPE type) {
    if (!name.GetString() || !*name.GetString()) {
        bPrintf("AUD: an audio file of %s is not named in the audio attributes; not loaded\n",
                kSndDataPaths[path]);
        return;
    }
    g_LoadSndAsset(name, path, type);
}

// The reverb presets of the in-game load.
const char *const (&csfxedit)[12] = kFxEditPresets;

// The reverb presets' patches, kept by the reverb object.
void *sFXEditPatch[12] = {};

} // namespace

// ---- Global entry points of the start-up and the game flow

void InitializeSoundDriver() {
    if (g_pQivXSound)
        return;
    // Comes before the sound check, so the main pool is set up even when sound is off and no audio
    // root is made.
    gAudioMemoryManager.InitMemoryPool(AUD_MAIN_MEM_POOL, AudioPoolSize());
    if (!IsSoundEnabled)
        return;
    (new ("AUD:QivXSound") QivXSound())->InitializeDriver();
}

void InitializeSoundLoad() {
    if (g_pQivXSound)
        g_pQivXSound->InitializeSoundBootLoad();
}

void LoadDaruFrontEnd(DaruLoadCallback callback, void *param) {
    // With no audio to load, the callback runs at once, before this function returns, so a game
    // flow waiting for it can go on.
    if (IsSoundEnabled != 1 || !g_pQivXSound) {
        if (callback)
            callback(param);
        return;
    }
    g_pQivXSound->LoadFrontEndSoundBanks(callback, param);
}

void UnloadDaruFrontEnd() {
    if (IsSoundEnabled == 1 && g_pQivXSound)
        g_pQivXSound->UnloadFrontEndSoundBanks();
}

void LoadDaruInGame(DaruLoadCallback callback, void *param) {
    if (IsSoundEnabled != 1 || !g_pQivXSound) {
        if (callback)
            callback(param);
        return;
    }
    g_pQivXSound->LoadInGameSoundBanks(callback, param);
}

void UnloadDaruInGame() {
    if (IsSoundEnabled == 1 && g_pQivXSound)
        g_pQivXSound->UnLoadInGameSoundBanks();
}

void CloseSound() {
    if (IsSoundEnabled && g_pQivXSound)
        g_pQivXSound->CloseSound();
}

// ---- The phases

void QivXSound::LoadFrontEndSoundBanks(void (*callback)(void *), void *param) {
    if (!IsSoundEnabled)
        return;
    // The masks are cleared directly, not through SetSoundControlState, so no channel is resumed;
    // the old stream manager is deleted just below anyway. While SYSTEM_HUD is active all four
    // masks are kept.
    if (!IsSoundControlStateActive(SNDSTATE_SYSTEM_HUD)) {
        g_ActiveCtlStates = 0;
        g_ActiveSFXStates = 0;
        g_PrevActiveCtlStates = 0;
        g_PrevActiveSFXStates = 0;
    }
    bSyncTaskRun();
    gnHasStartLoadFEBeenProcessed = 2;
    SetSndGameMode(SND_FRONTEND);
    SndLog("front-end load");
    if (gDARUMgr)
        gDARUMgr->ResetBankLoadParams();
    delete m_pStreamManager;
    m_pStreamManager = new ("AUD:QivXS_StreamManager") QivXS_StreamManager();
    m_pStreamManager->InitializeStreams(SNDGM_FRONTEND);
    InitializeFrontEnd();
    if (m_pCmnSnd)
        m_pCmnSnd->Initialize();
    if (m_pFESnd)
        m_pFESnd->Initialize();
    // The map file has to be loaded before InitMap, which is given m_pMixMap on the next line.
    DMixLoadFile(szMixMapFiles[0], nullptr);
    mGameDMixImp.InitMap(m_pMixMap);
    mGameDMixImp.LogMap(szMixMapFiles[0]);
    MixMapReadyCallback();
    if (gDARUMgr) {
        // Stored once the steps above have made their requests, and after the reset of the load
        // parameters at the start of this load.
        gDARUMgr->m_ExternalLoadCallback = callback;
        gDARUMgr->m_ExternalLoadCallbackParam = param;
    }
    ReInitMasterVolumes();
    bSyncTaskRun();
}

void QivXSound::UnloadFrontEndSoundBanks() {
    if (!IsSoundEnabled)
        return;
    // First, because a load that finished later would arrive after the objects and slots below are
    // gone.
    DrainPendingLoads(this);
    Speech::Manager::Destroy();
    // All managers leave the world while the streams, the mix map and the asset records still
    // exist; empty slots are skipped.
    for (CSTATEMGR_Base *m : m_pStateMgr)
        if (m)
            m->ExitWorld();
    delete m_pStreamManager;
    m_pStreamManager = nullptr;
    // The mixer was initialised on the m_pMixMap buffer, so it lets go of the map before that
    // memory is freed.
    mGameDMixImp.DestroyMap();
    gAudioMemoryManager.FreeMemory(m_pMixMap);
    m_pMixMap = nullptr;
    delete m_pFESnd;
    m_pFESnd = nullptr;
    delete m_pCmnSnd;
    m_pCmnSnd = nullptr;
    // Records go before the slots: DestroySlots runs once the list has been emptied.
    UnloadEveryRecord();
    if (gDARUMgr) {
        gDARUMgr->DestroySlots();
        gDARUMgr->ResetBankLoadParams();
    }
    SndLog("front-end unloaded");
    bSyncTaskRun();
}

void QivXSound::LoadInGameSoundBanks(void (*callback)(void *), void *param) {
    if (!IsSoundEnabled)
        return;
    delete m_pStreamManager;
    m_pStreamManager = new ("AUD:QivXS_StreamManager") QivXS_StreamManager();
    // This one flag picks the stream set, the player mix and the speech mode, so the three always
    // agree within a load.
    const bool split = DALInt(INT_EVENT_IS_SPLITSCREEN) != 0;
    m_pStreamManager->InitializeStreams(split ? SNDGM_SPLITSCREEN : SNDGM_FREEROAM);
    m_ePlayerMixMode = split ? QivXS3D_TWO_PLAYER_MIX : QivXS3D_SINGLE_PLAYER_MIX;
    bHasStartNewGameOccured = false;
    if (m_pQivXSND8Wrapper)
        m_pQivXSND8Wrapper->ReInit();
    SetSndGameMode(SND_STREETRACE);
    SndLog("in-game load (%s mix)", split ? "two-player" : "one-player");
    if (gDARUMgr)
        gDARUMgr->ResetBankLoadParams();
    // The car banks and the asset list are wiped before LoadCommonIngameFiles queues anything, so
    // entries from an earlier world are not mistaken for new ones.
    CSTATEMGR_CarState::ResetCarBanks();
    for (stSndDataLoadParams &r : g_SndAssetList)
        r.Clear();
    // Has to precede LoadCommonIngameFiles, which takes most bank names from the audio attributes.
    RefreshLocalAttr();
    Speech::Manager::Init(split ? Speech::SPEECH_SPLITSCREEN_MODE : Speech::SPEECH_GAME_MODE);
    LoadCommonIngameFiles();
    if (gDARUMgr) {
        gDARUMgr->m_ExternalLoadCallback = callback;
        gDARUMgr->m_ExternalLoadCallbackParam = param;
    }
}

// Queues 18 fixed files plus the misc and stitch banks the attributes list: with 3 misc and 2
// stitch banks, 23 requests. It only queues; nothing here waits for a file.
void LoadCommonIngameFiles() {
    if (!gDARUMgr || !g_pQivXSound)
        return;
    // Without the audio attributes the named banks are missing and said so;
    // the files named here still load.
    const Attrib::Gen::audiosystem none(static_cast<const Attrib::Collection *>(nullptr));
    const Attrib::Gen::audiosystem &a = g_pQivXSound->GetAttributes() ? *g_pQivXSound->GetAttributes() : none;
    // Set before the first request so that the whole batch is queued under it.
    gDARUMgr->m_bBulkLoad = true;
    QueueNamed(a.DARU_FEBanks(1), SNDPATH_GLOBAL, SDT_DARU_ASYNCSPUMEM);
    for (unsigned int i = 0; i < a.Num_DARU_MiscBanks(); ++i)
        QueueNamed(a.DARU_MiscBanks(i), SNDPATH_INGAME, SDT_DARU_ASYNCSPUMEM);
    QueueNamed(a.DARU_RNBanks(0), SNDPATH_INGAME, SDT_DARU_ASYNCSPUMEM);
    for (unsigned int i = 0; i < a.Num_DARU_StitchBanks(); ++i)
        QueueNamed(a.DARU_StitchBanks(i), SNDPATH_INGAME, SDT_DARU_ASYNCSPUMEM);
    QueueNamed(SndAssetKey("FX_SCRAPE.abk"), SNDPATH_DAMAGE, SDT_DARU_ASYNCSPU);
    QueueNamed(a.DARU_WNBanks(0), SNDPATH_INGAME, SDT_DARU_ASYNCSPUMEM);
    for (const char *preset : csfxedit)
        QueueNamed(SndAssetKey(preset), SNDPATH_FXEDIT, SDT_GENERIC_DATA);
    QueueNamed(a.DARU_SkidBanks(0), SNDPATH_SKIDS, SDT_DARU_ASYNCSPUMEM);
    QueueNamed(a.ROUTEWEAVER_MapFile(0), SNDPATH_ROUTEWEAVER, SDT_GENERIC_DATA);
}

void QivXSound::UnLoadInGameSoundBanks() {
    if (!IsSoundEnabled)
        return;
    DrainPendingLoads(this);
    Speech::Manager::Destroy();
    bSyncTaskRun();
    // Only the main manager leaves its world here, unlike the front-end unload, where every
    // manager does.
    if (m_pStateMgr[eMM_MAIN])
        m_pStateMgr[eMM_MAIN]->ExitWorld();
    // The music state stays in its world, but its objects hold the music
    // project and the music stream channel, which go below: they go first.
    if (CSTATE_Base *music = m_pStateMgr[eMM_MUSIC] ? m_pStateMgr[eMM_MUSIC]->GetStateObj(0) : nullptr)
        music->Destroy();
    mGameDMixImp.DestroyMap();
    gAudioMemoryManager.FreeMemory(m_pMixMap);
    m_pMixMap = nullptr;
    // Taken by reference so that the null reaches the array; with a copy, the next unload would
    // free the same pointers again.
    for (void *&patch : sFXEditPatch) {
        gAudioMemoryManager.FreeMemory(patch);
        patch = nullptr;
    }
    delete m_pCmnSnd;
    m_pCmnSnd = nullptr;
    UnloadEveryRecord();
    if (gDARUMgr) {
        gDARUMgr->DestroySlots();
        gDARUMgr->ResetBankLoadParams();
    }
    // Deleted after the music object and the asset records, since music objects hold one of its
    // channels.
    delete m_pStreamManager;
    m_pStreamManager = nullptr;
    SndLog("in-game unloaded");
    bSyncTaskRun();
}
