#pragma once
// The game-audio root and the per-car sound states.

#include <cstdint>

#include "Sim/common/SimHandles.hpp"
#include "UTL/UTLListable.hpp"

enum eSndGameMode {
    SND_FRONTEND = 1,
    SND_STREETRACE = 5,
    SND_PURSUITBREAKER = 10,
};

class QivXS_StreamManager;
class CSTATEMGR_Music;

#include "QivXSound/QivXSND8Wrapper.hpp"

// Menu sound triggers of the front end (the hub's map menu uses 351 and 352).
enum eMenuSoundTriggers {
    UISND_NONE = -1,
    UISND_MAIN_MAP_MENU_APPEAR = 351,
    UISND_MAIN_MAP_MENU_DISAPPEAR = 352,
};

class QivXSound {
public:
    QivXSound();
    ~QivXSound();

    // Starts the sound library through its wrapper (nothing when sound is
    // disabled); a wrapper that cannot start it switches sound off.
    void InitializeDriver();
    QivXSND8Wrapper *m_pQivXSND8Wrapper = nullptr;

    int m_eSndGameMode = 0;
    int m_prevSndGameMode = 0;
    // The stream manager of the world whose sound is loaded.
    QivXS_StreamManager *m_pStreamManager = nullptr;
    // The music slot's state manager (eMM_MUSIC), while the other slots' are not there.
    CSTATEMGR_Music *m_pMusicStateMgr = nullptr;
    bool bPlayCameraSnapShot = false; // the camera snapshot sound
    // The audio root is paused; the front end clears it when the music goes on.
    bool mPaused = false;
    // The player's car went over a cliff.
    void PlayerOverCliff() { ++mOverCliff; }
    int mOverCliff = 0;

    // Per-frame update: also completes the asset loads asked for.
    void Update(float seconds);
    // Starts the audio of a front end or race.
    void StartSND11();
    // Plays a menu sound: an instance of the front-end module's class
    // "PlayCommonSample" (triggers below 199 and 400-419) or
    // "PlayFrontEndSample" (200-398), released at once. 0 when played.
    int PlayUISoundFX(int trigger);
    // True while audio assets are still loading.
    bool AreResourceLoadsPending() const;
    int mStartCount = 0;
    // A new gameplay session (a race being set up) begins; the mixer keeps
    // no per-session state yet, so only the sessions are counted.
    void StartNewGamePlay() { ++mGamePlayStarts; }
    int mGamePlayStarts = 0;

    // The output mode of the audio settings: applied at once, the mode in
    // force returned (the mode as given while no sound runs).
    static eSndAudioMode SetAudioModeFromMemoryCard(eSndAudioMode mode);
    static eSndAudioMode SetAudioRenderMode(eSndAudioMode mode);
    static eSndAudioMode GetDefaultPlatformAudioMode();
};

// Rebuilds the music player's playlist state from the first profile's
// jukebox; the licensed-music player is not there yet, so only the number
// of rebuilds is kept.
void InitializeQivTunq(bool reset, int start);
extern int gQivTunqRebuilds;

enum eSNDPAUSE_REASON {
    eSNDPAUSE_PHOTOFINISH = 10,
};

// Pauses or resumes the game sound for a reason; the reasons pausing are a bit set.
void SoundPause(bool pause, eSNDPAUSE_REASON reason);
extern unsigned int g_SoundPauseReasons;

// The audio root; null while game audio is not running.
extern QivXSound *g_pQivXSound;

// --log-sound: game audio prints what it does ("Sound:" lines).
extern int PrintSound;

// Sound state of one car, listed while the car's sound exists.
class QivX_CarState : public UTL::Listable<QivX_CarState, 8> {
public:
    explicit QivX_CarState(uint32_t worldID) : mWorldID(worldID) {}
    // handle: the car's simulated-object handle; context: its Sound::Context.
    QivX_CarState(uint32_t worldID, HSIMABLE handle, int context)
        : mWorldID(worldID), mHandle(handle), mContext(context) {}

    uint32_t mWorldID;
    int mNosEmptyFlag = 0;
    HSIMABLE mHandle = HSIMABLE{};
    int mContext = 1;
    // The car's overall damage, 0 to 1 (a third of the attachment damage).
    float mDamageLevel = 0.0f;
    bool mAssetsLoaded = false;
    // The car served its last sound update.
    bool mSimUpdating = false;
    // The engine speed the car is heard at, 0 (idle) to 1 (top).
    float mVisualRPM = 0.0f;
};
