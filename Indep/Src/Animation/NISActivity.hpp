#pragma once
// The in-game cinematic's activity: loads the scene's data through the
// animation player, gathers the cars on the scene's channels, waits for
// scene, cars, sections and audio, shows the matchup or a pre-movie, plays
// the scene with its camera take, lets the player skip, hands the starter
// girl to the race start and undoes every change when it is released.

#include <map>
#include <vector>

#include "Animation/NIS.hpp"
#include "Misc/ResourceFile.hpp"
#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"
#include "Sim/common/SimActivity.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "eventsys/EventSequencer.hpp"
#include "eventsys/Zodeze.hpp"
#include "Misc/Timer.hpp"

class ActionQueue;
class CAnimMomentScene;
namespace EventSequencer {
class System;
}
namespace EventSys {
struct DynamicData;
}
class IPlayer;
class MNotifyExitMatchup;
class MNotifyHudLoaded;
class MNotifyMatchupEntered;
class MNotifyMovieFinished;

enum eNISACTIVITY_STATE {
    NISACTIVITY_STATE_NONE = 0,
    NISACTIVITY_STATE_PRELOADING = 1,
    NISACTIVITY_STATE_LOADING = 2,
    NISACTIVITY_STATE_LOADED = 3,
    NISACTIVITY_STATE_PRE_MOVIE = 4,
    NISACTIVITY_STATE_MATCHUP = 5,
    NISACTIVITY_STATE_PLAYING = 6,
    NISACTIVITY_STATE_POST_MOVIE = 7,
    NISACTIVITY_STATE_DONE = 8,
};

// The race-start scenes' styles (nis_data_race_start's "style").
enum eNIS_STYLE { STREET = 0, TRACK = 1, COMMON_STYLE = 2 };

// A car of the scene on one channel.
struct NISCar {
    IVehicle *mIVehiclePtr = nullptr;
    UCrc32 mChannelName;
    bool mCreatedJustForNIS = false;
    bool mPlayerCar = false;
};

// Development switches, read where they act.
extern int SkipNISs;
extern int Tweak_EnableNISMomements;

// The playing clock's reading at the last playing step (the real clock's
// packed time here, so that captured runs replay on the same ticks).
extern uint32_t gNISLastTick;
// The career game's copy of the car renderer's attachment switch, taken
// when a cinematic loads.
extern int gPhysicsOverrideSetting;

class NISActivity : public Sim::Activity, public INIS, public EventSequencer::IContext, public IVehicleCache {
public:
    NISActivity();
    ~NISActivity() override;
    // Null while a cinematic exists.
    static Sim::IActivity *Construct(Sim::Param params);
    // Puts the controls of every car a cinematic can drive back to neutral.
    static void ResetCars();

    // INIS
    void AddRaceCars(int type, const char *scene) override;
    ISimable *GetCar(UCrc32 channel) const override;
    void StartLocation(const UMath::Vector3 &position, float turns) override;
    void StartLocationInRenderCoords(const UMath::Vector3 &position, unsigned short angle) override;
    const UMath::Vector3 &GetStartLocation() const override { return mStartLocation; }
    const UMath::Vector3 &GetStartCameraLocation() override;
    void SetPreMovie(const char *movie) override;
    void SetPostMovie(const char *movie) override;
    int GetType() const override { return mNISType; }
    void Load(int type, const char *scene, int cameraTrack, bool PlayAsSoonAsLoaded) override;
    bool SkipOverNIS() override;
    bool HasSkipped() const override { return mNISHasSkipped; }
    void Pause() override { mPause = true; }
    void UnPause() override { mPause = false; }
    bool IsLoaded() const override { return mState > NISACTIVITY_STATE_LOADING; }
    bool IsPlaying() const override { return mState == NISACTIVITY_STATE_PLAYING; }
    bool GetDrawHud() const override { return mDrawHud; }
    void SetDrawHud(bool draw) override { mDrawHud = draw; }
    bool InMovie() const override {
        return mState == NISACTIVITY_STATE_PRE_MOVIE || mState == NISACTIVITY_STATE_POST_MOVIE;
    }
    bool InPreRaceMatchUp() const override { return mState == NISACTIVITY_STATE_MATCHUP; }
    void ServiceLoads() override;
    ICEScene *GetScene() const override;
    CAnimScene *GetAnimScene() const override;
    unsigned int GetSceneKey() const override { return mSceneKey; }
    void Release() override;
    void UpdateCarList(HSIMABLE **cars, int count) override;
    void StartEvents() override;
    void FireEventTag(unsigned int tag) override;
    void ResetEvents(float) override;
    void StartPlayingNow() override;
    bool IsWorldMomement() const override { return mNISType == NIS::Moment; }
    void StartRaceCountdown(bool withClock) override;
    bool UseNISAudio() const override { return mUseNISAudio; }
    int GetGameCarCount() const override { return static_cast<int>(mVehicleTable.size()); }
    void Unload() override;
    int GetAvatarCount() const override { return static_cast<int>(mVehicleTable.size()) + 3; }
    const char *GetAvatarName(int index) const override;
    bool GetAvatarMatrix(int index, bMatrix4 &matrix, bool lockToRenderCar) const override;

    // EventSequencer::IContext: the scene's event track runs with the
    // activity as its context; a car's channel answers for that car.
    UCOM::IUnknown *GetContextOwner() override { return static_cast<INIS *>(this); }
    bool GetDynamicData(const EventSequencer::System *system, EventSys::DynamicData *data) override;
    bool GetContextDebugName(char *, unsigned int) override { return false; }
    // The running event track, or null.
    EventSequencer::IEngine *GetSequencer() const { return mSequencer; }

    // IVehicleCache
    const char *GetCacheName() const override { return "NISActivity"; }
    eVehicleCacheResult OnQueryVehicleCache(const IVehicle *vehicle,
                                            const IVehicleCache *requester) const override;
    void OnRemovedVehicleCache(IVehicle *) override {}

    // Cars (the scene's channels).
    NISCar *AddCar(UCrc32 channel, IVehicle *vehicle, bool createdForNIS);
    void RemoveCar(IVehicle *vehicle);
    bool IsCarListLoaded() const;
    void OnDetached(IAttachable *other) override;

    bool OnTask(HSIMTASK task, float dt) override;
    void Play();
    void UpdatePlaying(float dt);
    // Takes the subtitle screen down when this activity put it up.
    void PopSubtitles();
    // Queues the pop of the package the cinematic left in control (its
    // flasher card or its overlay).
    void PopCinematicPackage();
    static constexpr const char *kSubtitlePackage = "FESubtitler.fng";
    static constexpr int kSubtitlePriority = 102;
    void JoyHandle(IPlayer *player);
    bool IsNonSkippableNIS(unsigned int key, int type) const;
    // Finish cameras and replays play for a single player only.
    static bool IsMultiplayerCapableNIS(int type);
    // Shows a known scenery group for the scene, and its crowd when the
    // scene has one.
    void EnableScenery(const char *name);
    // Hides a known scenery group again.
    void DisableScenery(const char *name);
    // Where the scene's camera starts (simulation coordinates); false
    // without a scene or a take whose eye is in world or scene space.
    bool GetNISStartLocation(UMath::Vector3 &eye) const;
    // The moment scene's ending score limit: a closer marker plays.
    static constexpr float kMomentMarkerScoreLimit = 75.0f;

    void OnMovieComplete(const MNotifyMovieFinished &message);
    void OnMatchupScreenEntered(const MNotifyMatchupEntered &message);
    void OnMatchupScreenComplete(const MNotifyExitMatchup &message);
    void OnHudLoaded(const MNotifyHudLoaded &message);

    static void NISStreamTimeCallback(unsigned int id, int ms);
    static int mElapsedmsAudioTime;

    char mNISNAME[32] = {};
    HSIMTASK mUpdate{};
    float mNISElapsedTime = 0.0f;
    eNISACTIVITY_STATE mState = NISACTIVITY_STATE_NONE;
    Zodeze::HHANDLER mMsgMovieComplete{}, mMsgMatchupScreenFinished{}, mMsgMatchupScreenEntered{},
        mMsgHudLoaded{};
    int mNISType = 0;
    bVector3 mNISPosition;
    float mNISDirection = 0.0f;
    char mPreMovie[64] = {};
    char mPostMovie[64] = {};
    unsigned int mSceneHash = 0;
    UCrc32 mSequencerID;
    unsigned int mSceneKey = 0;
    CAnimScene *mAnimScene = nullptr;
    int mAnimHandle = 0;
    int mCameraTrackNumber = 0;
    float mDefault_MaxTicksPerTimestep = 4.0f;
    std::map<unsigned int, NISCar *> mVehicleTable;
    UMath::Vector3 mStartLocation{};
    UMath::Vector3 mStartCameraLocation{};
    bool mStartPlayingNow = true;
    bool mStartWithMovie = false;
    bool mRunningThroughICE = false;
    bool mShowMatchup = false;
    int mLoadAttemptCount = 0;
    int mSuspensionSettle = 0;
    ICEScene *mMomentScene = nullptr;
    bool mUsingFEngOverlay = false;
    bool mCareerNIS = false, mDriftNIS = false, mBlackListNIS = false;
    bool mNonSkipableNIS = false;
    char mSkipToNIS[20] = {};
    bool mNISSkipped = false;
    bool mNISHasSkipped = false;
    float mNISNoSkipTime = 0.0f;
    int mIsPrecipitationEnable = 0;
    bool mPause = false;
    float loadStartTime = 0.0f;
    bool mDrawHud = false;
    bool mbWaitingToStartAudioStream = false;
    Timer mFinishCamStartTime;
    bool mLeaveAnimationPlaying = false;
    bool mUseNISAudio = true;
    float defaultBloomScale = 0.0f;
    ResourceFile *mOverlayTextures = nullptr;
    bool mUseCrowd = false;
    bool mSubtitlerPushed = false;
    bool mPrecullerRaised = false;
    bool mMaxTicksSaved = false;
    ActionQueue *mActionQ = nullptr;
    bool mReleased = false;
    EventSequencer::IEngine *mSequencer = nullptr;
    // The scene matrices of a placed scene (rotation, and rotation then
    // translation), from the scene locator.
    bMatrix4 mInitialRotation{}, mInitialTransform{};

    // Scene cars: the slots' car keys (race slots, then preset slots, hub
    // opponents and the boss car filled in), the current boss's car and the
    // sequencer's data for a car channel or the "GLOBAL" system.
    static constexpr unsigned int kDefaultCar = 0xEEC2271Au;
    static constexpr unsigned int kOpponentCar = 0x398E2CC3u;
    static constexpr unsigned int kBossCarsKey = 0x2102765Fu;
    static constexpr unsigned int kGlobalSystem = 0x8DA18577u;
    static unsigned int DetermineCarOverride();
    void ChooseSceneCars(std::vector<unsigned int> &slots) const;
    // Makes the scene's own cars for the slots the race's cars left.
    void PrepareVehicles();

private:
    void UpdatePreloading();
    void UpdateLoading();
    bool LoadOverlayTextures();
    bool IsAudioStreamQueued() const;
    void HandBackCars();
    // The cars' places and heights over the road, as a picture-in-picture
    // shot begins and ends (the race keeps them meanwhile).
    void LogRaceCars(const char *when) const;
    // Places arrest, moment and hub scenes on their closest marker; the
    // marker's score, or a negative one without a marker.
    float PlaceOnMarker(int type);
    void ComputeSceneMatrices();
    void CreateMomentScene(int cameraTrack);
    void ReleaseSequencer();
};

// The cinematic's clock: the main loop's step (measured in a window, the
// field step headless, recorded and replayed with the run).
float NISStepSeconds();
