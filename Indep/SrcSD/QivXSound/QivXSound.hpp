#pragma once
// The game-audio root: one instance, made at start-up and updated once a
// frame. It owns the sound-library wrapper, the stream manager and the
// mixer's game hooks, and holds the eight state-manager slots through which
// every sound object is found by its 32-bit id.

#include <cstdint>

#include "QivXSound/Dynamic_Mixer/GameDMixImp.hpp"
#include "QivXSound/MenuSoundTriggers.hpp"
#include "QivXSound/QivXSND8Wrapper.hpp"
#include "QivXSound/QivX_CarState.hpp"
#include "QivXSound/SndControlState.hpp"
#include "QivXSound/memory/AudioMemBase.hpp"
#include "Sim/common/SimHandles.hpp"
#include "UTL/UTLListable.hpp"

namespace Attrib::Gen {
class audiosystem;
}
class CSTATEMGR_Base;
class CSTATE_Base;
class SFX_Base;
class SndBase;
class QivXS_StreamManager;
class QivXFrontEnd;
class QivXCommon;
class cSTICH_PlayBack;
class QivX_CarState;
class JyxMixMaster;

enum eSndGameMode {
    SND_MODE_NONE = 0,
    SND_FRONTEND = 1,
    SND_DRAGRACE = 2,
    SND_DRIFTRACE = 3,
    SND_SMOKESHOW = 4,
    SND_STREETRACE = 5,
    SND_CHALLENGERACE = 6,
    SND_FREEROAM = 7,
    SND_CARSHOW = 8,
    SND_LOADING_SCREEN = 9,
    SND_PURSUITBREAKER = 10,
};

enum eMAINMAPSTATES {
    eMM_MAIN = 0,
    eMM_MUSIC = 1,
    eMM_PLAYERCAR = 2,
    eMM_AIRACECAR = 3,
    eMM_COPCAR = 4,
    eMM_ENVIRONMENT = 5,
    eMM_COLLISION = 6,
    eMM_DRIVEBY = 7,
    eMM_MAX_MAIN_MIXSTATES = 8,
};

enum e3DPlayerMix {
    QivXS3D_SINGLE_PLAYER_MIX = 0,
    QivXS3D_TWO_PLAYER_MIX = 1,
};

enum eMasterMixChannel {
    eMASTER_VOL = 0,
    eSPEECH_VOL = 1,
    eMUSIC_VOL = 2,
    eFEMUSIC_VOL = 3,
    eSFX_VOL = 4,
    eENGINE_VOL = 5,
    eTIRE_VOL = 6,
    eAMBIENT_VOL = 7,
    eSPEED_VOL = 8,
    eCOLLISION_VOL = 9,
};

class QivXSound : public AudioMemBase {
public:
    QivXSound();
    ~QivXSound() override;

    void InitializeDriver();
    void InitializeSoundBootLoad();
    void RefreshLocalAttr();
    void InitializeFrontEnd();
    void InitializeInGame();
    bool StartNewGamePlay();
    void MixMapReadyCallback();
    void AttachPlayerCars();
    void Update(float dt);
    void CommitAssets();
    void CloseSound();
    bool AreResourceLoadsPending() const;
    // Reads a mix map whole into audio memory ("Main Dyn MixMap").
    int *DMixLoadFile(const char *path, void (*callback)(int *));

    // The loading phases of the front end and the game.
    void LoadFrontEndSoundBanks(void (*callback)(void *), void *param);
    void UnloadFrontEndSoundBanks();
    void LoadInGameSoundBanks(void (*callback)(void *), void *param);
    void UnLoadInGameSoundBanks();

    SFX_Base *GetSFXBase_Object(uint32_t id);
    SndBase *GetSndBase_Object(uint32_t id);
    void SetSFXBaseObject(SFX_Base *object, eMAINMAPSTATES slot, int type, int);
    CSTATE_Base *GetPlayerTunerCar(int i);
    void DestroyQivXCar(QivX_CarState *car);
    float GetCurMusicVolume();
    int GetMasterVolume(eMasterMixChannel channel);
    void ReInitMasterVolumes() {}
    void UpdateSongInfo() {}
    void PlayerOverCliff() {}
    void StartSND11() {}
    void InitQIVTUNQ() { UpdateSongInfo(); }
    static int Random(int n);
    static float Random(float f);
    static void SetRuriName(char *name);
    static void SetRuriName(SndBase *object);

    // Cut-scene audio; each does nothing unless sound and cut-scene audio are on.
    void QueueNISButtonThrough(unsigned int id, int arg);
    void QueueNISStream(unsigned int id, int arg, void (*callback)(unsigned int, int));
    bool IsNISStreamQueued();
    void PlayNIS();
    void NISFinished();

    // Plays a menu sound through the common player (triggers below 199 and
    // 400-419) or the front-end player (200-398): the player's answer, -1
    // when no player takes it.
    int PlayUISoundFX(eMenuSoundTriggers trigger);

    // The output mode of the audio settings, forwarded to the wrapper.
    static eSndAudioMode SetAudioModeFromMemoryCard(eSndAudioMode mode);
    static eSndAudioMode SetAudioRenderMode(eSndAudioMode mode);
    static eSndAudioMode GetDefaultPlatformAudioMode();

    static CSTATEMGR_Base *GetStateMgr(eMAINMAPSTATES slot) {
        return slot >= 0 && slot < eMM_MAX_MAIN_MIXSTATES ? m_pStateMgr[slot] : nullptr;
    }
    QivXS_StreamManager *GetStreamManager() const { return m_pStreamManager; }
    QivXFrontEnd *GetFrontEnd() const { return m_pFESnd; }
    cSTICH_PlayBack *GetStichPlayer() const { return m_pSTICH_Playback; }
    const Attrib::Gen::audiosystem *GetAttributes() const { return mAttributes; }
    const Attrib::Gen::audiosystem *GetLocalAttr() const { return mLocalAttr; }
    e3DPlayerMix GetPlayerMixMode() const { return m_ePlayerMixMode; }
    void SetPlayerMixMode(e3DPlayerMix mode) { m_ePlayerMixMode = mode; }
    eSndGameMode GetSndGameMode() const { return static_cast<eSndGameMode>(m_eSndGameMode); }
    eSndGameMode GetPrevSndGameMode() const { return static_cast<eSndGameMode>(m_prevSndGameMode); }
    void SetSndGameMode(eSndGameMode mode) {
        m_prevSndGameMode = m_eSndGameMode;
        m_eSndGameMode = mode;
    }
    bool IsPlayingCarSounds() const { return bPlayCarSounds; }
    void SetCarSoundPlayback(bool on) { bPlayCarSounds = on; }
    const char *GetRuriName() const { return m_pcsRuriName; }

    int32_t ncompiletest = 0;
    int32_t m_nCopAIStateParam = 0;
    bool bPlayCameraSnapShot = false;
    bool bPlayCarSounds = true;
    bool m_bIsSpecialMovie = false;
    bool EngineLoadingBlocked = false;
    // The audio root is paused; the front end clears it when the music goes on.
    bool m_bIsPaused = false;
    bool m_bLostFocus = false;
    float t_Paused = 0.0f;
    float t_CurTime = 0.0f;
    int32_t FrameCnt = 0;
    int32_t m_nDebugStreamState = 0;
    bool m_bPause_MainFNG = false;
    void *m_pMemoryPoolMem = nullptr;
    int32_t m_memoryPoolSize = 0;
    int32_t m_numMemoryAllocations = 0;
    eSNDPAUSE_REASON m_LastPauseReason = eSNDPAUSE_PAUSEMENU;
    int32_t m_transStartTime = 0;
    int32_t m_startingLoopVolume = 0;
    bool m_bAudioIsPaused = false;
    const char *m_pcsRuriName = "SOUND";
    char *m_pQivX_SysHeap = nullptr;
    QivXFrontEnd *m_pFESnd = nullptr;
    QivXCommon *m_pCmnSnd = nullptr;
    void *m_pJyxLiveLink = nullptr;
    e3DPlayerMix m_ePlayerMixMode = QivXS3D_SINGLE_PLAYER_MIX;
    int32_t m_nStereoUpgradeLevel = 0;
    int32_t m_nGameMode = 0;
    int m_eSndGameMode = SND_MODE_NONE;
    int m_prevSndGameMode = SND_MODE_NONE;
    int32_t m_nNumCarsInGame = 0;
    QivXSND8Wrapper *m_pQivXSND8Wrapper = nullptr;
    QivXS_StreamManager *m_pStreamManager = nullptr;
    GameDMixImp mGameDMixImp;
    cSTICH_PlayBack *m_pSTICH_Playback = nullptr;
    int32_t m_nSpeechLoadBankIndex = 0;
    Attrib::Gen::audiosystem *mAttributes = nullptr;
    Attrib::Gen::audiosystem *mLocalAttr = nullptr;
    void *mmsgMRestartRace = nullptr;
    uint32_t m_restartAnimId = 0;
    // The managers in the slots were made by this root (and are deleted with it).
    bool mOwnsStateMgrs = false;

    static CSTATEMGR_Base *m_pStateMgr[eMM_MAX_MAIN_MIXSTATES];
    static int *m_pMixMap;
    static void (*m_pMixMapfileloadcb)(int *);
    static JyxMixMaster *m_pMixMaster;
    static bool m_bMixMapReady;
    static bool m_bAreInGameBanksLoaded;
};

// Rebuilds the licensed-music shuffle from the first profile's playlist:
// the front end starts a new cycle, elsewhere the cycle is trimmed.
void InitializeQivTunq(bool frontEnd, int mode);

// The audio root; null while game audio is not running.
extern QivXSound *g_pQivXSound;
// Seed word of audio's own random numbers.
extern uint32_t SoundRandomSeed;
// Audio updates still to skip after a front-end load.
extern int gnHasStartLoadFEBeenProcessed;
// Skip one audio update after a race start.
extern bool gbHasStartNewGamePlayBeenProcessed;
// A race has been prepared since the last in-game load.
extern bool bHasStartNewGameOccured;
// A mix map is being loaded.
extern bool bIsMapInQueuedFileLoad;
extern const char *const szMixMapFiles[2];
extern char csCSISdebug[32];
// Size of the audio pool for the start-up switches in force.
int AudioPoolSize();
