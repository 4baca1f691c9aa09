#include "Animation/NISActivity.hpp"

#include "Animation/AnimChooser.hpp"
#include "Animation/AnimDirectory.hpp"
#include "Animation/AnimDriverManager.hpp"
#include "Animation/AnimLocator.hpp"
#include "Animation/AnimCarReplay.hpp"
#include "Animation/AnimMomentScene.hpp"
#include "Animation/AnimPlayer.hpp"
#include "Animation/AnimScene.hpp"
#include "Animation/BasicCharacterAnimEntity.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Camera/Camera.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Ingame/FESubtitler.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Generated/AttribSys/nis.hpp"
#include "Generated/AttribSys/nis_data_race_start.hpp"
#include "Generated/Messages/MMiscSound.hpp"
#include "Generated/Messages/MNISComplete.hpp"
#include "Generated/Messages/MNISFailed.hpp"
#include "Generated/Messages/MNISFlagGirlStart.hpp"
#include "Generated/Messages/MNISLoaded.hpp"
#include "Generated/Messages/MFreezeCamera.hpp"
#include "Generated/Messages/MNotifyMusicFlow.hpp"
#include "Database/FEOptions.hpp"
#include "Database/DAL/DALPauseStates.hpp"
#include "ICE/runtime/common/ICEManager.hpp"
#include "Input/ActionID.hpp"
#include "Input/ActionQueue.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Render/View.hpp"
#include "QivXSound/SFXCTL/NIS_RevManager.hpp"
#include "World/TrackInfo.hpp"
#include "Camera/CameraAI.hpp"
#include "Input/IFeedback.hpp"
#include "Input/ISteeringWheel.hpp"
#include "Render/EmitterSystem.hpp"
#include "Render/ShaperLights.hpp"
#include "World/CarRenderInfo.hpp"
#include "Generated/Messages/MNotifyExitMatchup.hpp"
#include "Generated/Messages/MNotifyHudLoaded.hpp"
#include "Generated/Messages/MNotifyMatchupEntered.hpp"
#include "Generated/Messages/MNotifyMovieFinished.hpp"
#include "Interfaces/Simables/INISCar.hpp"
#include "Interfaces/Simables/IRenderable.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Misc/GlobalLoads.hpp"
#include "Misc/Startup.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Misc/LoadingMonitor.hpp"
#include "Misc/MainLoop.hpp"
#include "Misc/Timer.hpp"
#include "MoviePlayer/MoviePlayer.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SFX_Common.hpp"
#include "Sim/common/Sim.hpp"
#include "QivXSound/SndControlState.hpp"
#include "QivXSound/Stream/SpeechModule.hpp"
#include "Speech/SoundAI.hpp"
#include "World/CarLoader.hpp"
#include "World/CrowdManager.hpp"
#include "World/TrackStreamer.hpp"
#include "World/VehicleRenderConn.hpp"
#include "World/VisibleSection.hpp"
#include "World/WorldScenery.hpp"
#include "generated/Events/EEnterPreRaceMatchup.hpp"
#include "generated/Events/ELoadingScreenOff.hpp"
#include "generated/Events/ELoadingScreenOn.hpp"
#include "generated/Events/ENISFlasherOn.hpp"
#include "generated/Events/EPlayRaceMovie.hpp"
#include "generated/Events/ERefreshHud.hpp"
#include "generated/Events/ESndGameState.hpp"

#include "AttribSys/AttribHash.hpp"
#include "Database/VehicleDB.hpp"
#include "Gameplay/GEventKeys.hpp"
#include "Generated/AttribSys/gameplay.hpp"
#include "Generated/AttribSys/nis_boss_cars.hpp"
#include "Generated/AttribSys/presetride.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Physics/PVehicle.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/RideInfo.hpp"
#include "World/RidePresets.hpp"
#include "World/VehicleCustomizations.hpp"
#include "Damage/IAttachmentSystem.hpp"
#include "Interfaces/SimModels/IModel.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "World/CarSlotID.hpp"
#include "World/VehicleFX.hpp"
#include "eventsys/EventData.hpp"
#include "eventsys/EventSequencer.hpp"
#include "Nokra/bMath.hpp"

#include <cctype>
#include <memory>
#include <vector>
#include <cstdio>
#include <cstring>

int SkipNISs = 0;
int Tweak_EnableNISMomements = 1;
int NISActivity::mElapsedmsAudioTime = -1;
uint32_t gNISLastTick = 0;
int gPhysicsOverrideSetting = 0;
// The car renderer's switch for the cars' attachments.
int g_AttachmentEnableCarRender = 1;

namespace {

const EventSys::Hash32 kGameplayPort("Gameplay");
constexpr unsigned int kMatchupPort = 0x353D9A44u;
constexpr int eLOAD_BustedLoading = 1;
constexpr int eNIS_Busted = 2;
constexpr float kMaxTicksWhilePlaying = 15.0f;
constexpr float kStepSlack = 0.249999f;
const char kOverlayTextures[] = "GLOBAL\\NISOverlayTextures.BIN";
const char kCrowdGroup[] = "SCENERY_GROUP_CROWD_DEFAULT";
// While these scenes play the scenery pre-culler is off.
const char *const NisNamesToDisablePreculler[] = {"IntroNisBL09"};

const char *const kDriftScenes[] = {"Intro03HDK1B",  "Intro03HDK1B2", "Intro03HDS2B", "Intro03HDS2B2",
                                    "Intro04HDK1A",  "Intro04HDK1A2", "Intro04HDS2A", "Intro04HDS2A2",
                                    "Intro03SD",     "Intro03SD2",    "Intro04SD",    "Intro04SD2",
                                    "IntroKing04HD", "IntroKing04SD"};

// Simulation (x, y, z) is render (-y, z, x).
bVector3 ToRender(const UMath::Vector3 &v) {
    return bVector3(v.z, -v.x, v.y);
}
UMath::Vector3 ToSimulation(const bVector3 &v) {
    return UMath::Vector3(-v.y, v.z, v.x);
}

UCrc32 Channel(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "car%d", n);
    return UCrc32(stringhash32(name));
}

bool UsesLoadingScreen(int type) {
    return type == NIS::Countdown || type == NIS::Intro || type == NIS::Career || type == NIS::Arrest ||
           type == NIS::Ending || type == NIS::HUB;
}

bool IsHubType(int type) {
    return type == NIS::HUB || type == NIS::HUB_Challenge || type == NIS::HUB_Pinkslip;
}

unsigned int SceneKeyOf(const char *name) {
    char lower[32];
    size_t i = 0;
    for (; name[i] && i < sizeof lower - 1; ++i)
        lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    lower[i] = 0;
    return Attrib::StringToKey(lower);
}

} // namespace

float NISStepSeconds() {
    return RealTimeElapsed;
}

NISActivity::NISActivity() : Sim::Activity(3), INIS(this), IVehicleCache(this) {
    mMsgMovieComplete =
        Zodeze::Handler::MemberHandler<MNotifyMovieFinished, NISActivity>(this, &NISActivity::OnMovieComplete)
            ._AddToPort(kGameplayPort);
    mMsgMatchupScreenFinished = Zodeze::Handler::MemberHandler<MNotifyExitMatchup, NISActivity>(
                                    this, &NISActivity::OnMatchupScreenComplete)
                                    ._AddToPort(kGameplayPort);
    mMsgMatchupScreenEntered = Zodeze::Handler::MemberHandler<MNotifyMatchupEntered, NISActivity>(
                                   this, &NISActivity::OnMatchupScreenEntered)
                                   ._AddToPort(kGameplayPort);
    mMsgHudLoaded =
        Zodeze::Handler::MemberHandler<MNotifyHudLoaded, NISActivity>(this, &NISActivity::OnHudLoaded)
            ._AddToPort(kGameplayPort);
    mIsPrecipitationEnable = PrecipitationEnable;
    mFinishCamStartTime = RealTimer;
    mActionQ = new ActionQueue(false);
    mUpdate = AddTask(Schedule::WorldUpdate, 1.0f, 0.0f, Sim::TASK_FRAME_FIXED);
    Sim::ProfileTask(mUpdate, "NIS");
}

NISActivity::~NISActivity() {
    Zodeze::Handler::Destroy(mMsgMovieComplete);
    Zodeze::Handler::Destroy(mMsgMatchupScreenFinished);
    Zodeze::Handler::Destroy(mMsgMatchupScreenEntered);
    Zodeze::Handler::Destroy(mMsgHudLoaded);
    RemoveTask(mUpdate);
    // An activity ended without its release leaves no subtitle screen behind.
    PopSubtitles();
    Unload();
    delete mActionQ;
    mActionQ = nullptr;
    if (mUseNISAudio && g_pQivXSound)
        g_pQivXSound->NISFinished();
    if (mNISType == NIS::PIP)
        LogRaceCars("ends");
    HandBackCars();
    delete static_cast<CAnimMomentScene *>(mMomentScene);
    mMomentScene = nullptr;
    ESndGameState::Create(eNIS_Busted, false);
    if (mLeaveAnimationPlaying)
        mLeaveAnimationPlaying = false;
    else
        MNISComplete(nullptr, mNISType).Post(kGameplayPort);
}

Sim::IActivity *NISActivity::Construct(Sim::Param) {
    if (INIS::mInstance)
        return nullptr;
    NISActivity *activity = new NISActivity;
    return activity ? static_cast<Sim::IActivity *>(activity) : nullptr;
}

void NISActivity::ResetCars() {
    for (IVehicle *vehicle : IVehicle::GetList(VEHICLE_ALL))
        if (INISCarControl *control = vehicle->QueryInterface<INISCarControl>())
            control->RestoreState();
}

// ---- start locations ----

void NISActivity::StartLocation(const UMath::Vector3 &position, float turns) {
    mStartLocation = position;
    mNISPosition = ToRender(position);
    mNISDirection = turns;
    CAnimLocator::SetAnimOriginPosition(mNISPosition,
                                        static_cast<unsigned short>(static_cast<int>(turns * 65536.0f)));
}

void NISActivity::StartLocationInRenderCoords(const UMath::Vector3 &position, unsigned short angle) {
    mNISPosition = bVector3(position.x, position.y, position.z);
    mStartLocation = ToSimulation(mNISPosition);
    mNISDirection = static_cast<float>(angle) / 65536.0f;
    CAnimLocator::SetAnimOriginPosition(mNISPosition, angle);
}

const UMath::Vector3 &NISActivity::GetStartCameraLocation() {
    if (mLoadAttemptCount == 0 && !GetNISStartLocation(mStartCameraLocation))
        mStartCameraLocation = mStartLocation;
    return mStartCameraLocation;
}

bool NISActivity::GetNISStartLocation(UMath::Vector3 &eye) const {
    if (!mSceneHash || !TheICESceneManager)
        return false;
    ICE::Vector3 at{};
    int space = 0;
    if (!TheICEManager.GetCameraEyeAtTimeZero(TheICESceneManager->GetSceneContext(mSceneHash), mSceneHash,
                                              mCameraTrackNumber, &at, &space))
        return false;
    bVector3 render(at.x, at.y, at.z);
    if (space == 3) {
        // Scene space: rotate, then translate, as the scene is placed.
        bMatrix4 rotation, translation, transform;
        CAnimLocator::GetInitialAnimMatricies(&rotation, &translation, false);
        bMulMatrix(&transform, &translation, &rotation);
        const bVector3 in = render;
        render =
            bVector3(in.x * transform.v0.x + in.y * transform.v1.x + in.z * transform.v2.x + transform.v3.x,
                     in.x * transform.v0.y + in.y * transform.v1.y + in.z * transform.v2.y + transform.v3.y,
                     in.x * transform.v0.z + in.y * transform.v1.z + in.z * transform.v2.z + transform.v3.z);
    } else if (space != 1) {
        return false;
    }
    eye = ToSimulation(render);
    return true;
}

void NISActivity::SetPreMovie(const char *movie) {
    mPreMovie[0] = 0;
    if (movie && movie[0])
        std::snprintf(mPreMovie, sizeof mPreMovie, "%s", movie);
}

void NISActivity::SetPostMovie(const char *movie) {
    mPostMovie[0] = 0;
    if (movie && movie[0])
        std::snprintf(mPostMovie, sizeof mPostMovie, "%s", movie);
}

bool NISActivity::IsNonSkippableNIS(unsigned int, int type) const {
    if (mNonSkipableNIS && !SkipMovies)
        return false;
    return type != NIS::Replay;
}

// ---- loading ----

void NISActivity::Load(int type, const char *scene, int cameratrack, bool PlayAsSoonAsLoaded) {
    std::snprintf(mNISNAME, sizeof mNISNAME, "%s", scene ? scene : "");
    gPhysicsOverrideSetting = g_AttachmentEnableCarRender;
    if (UsesLoadingScreen(type)) {
        // The interface gets one pass before the loading screen goes up, so
        // what it has queued is shown first; a paused game keeps its screen.
        if (cFEng::mInstance)
            cFEng::mInstance->ServiceFengOnly();
        if (!DALPauseStates::ShouldPause())
            ELoadingScreenOn::Create(LoadingMonitor::eLOADING_NIS, LS_LOADING_FROM_NIS);
    }
    if (type == NIS::Intro || type == NIS::Arrest || type == NIS::Ending || type == NIS::Career)
        TheAnimCarReplay.StopPlayback();
    else if (type == NIS::FinishCam)
        ENISFlasherOn::Create(NIS::FinishCam);
    for (const char *drift : kDriftScenes)
        if (std::strcmp(mNISNAME, drift) == 0)
            mDriftNIS = true;
    mNISType = type;
    loadStartTime = RealTimer.GetSeconds();
    mSceneHash = bStringHash(mNISNAME);
    mbWaitingToStartAudioStream = false;
    SetDrawHud(false);
    TheAnimPlayer.ResetGlobalAnims();
    mSceneKey = SceneKeyOf(mNISNAME);
    const Attrib::Gen::nis attributes(mSceneKey);
    mNonSkipableNIS = IsNonSkippableNIS(mSceneKey, type);
    mUseCrowd = attributes.EnableCrowd() || type == NIS::Intro;
    if (AnimCfg_DisableAnimations || !IsMultiplayerCapableNIS(type) || !TheAnimDirectory ||
        !TheAnimDirectory->DoesNISExist(mNISNAME)) {
        mState = NISACTIVITY_STATE_DONE;
        return;
    }
    const char *selection = attributes.SelectionSet();
    if (selection && selection[0]) {
        CloseTopologyAndSceneryGroups();
        EnableScenery(selection);
    } else if (type == NIS::Intro) {
        EnableScenery(kCrowdGroup);
    }
    if (type == NIS::Moment && !Tweak_EnableNISMomements) {
        mState = NISACTIVITY_STATE_DONE;
        return;
    }
    // ---- placed and camera-only scenes ----
    float score = -1.0f;
    if (type == NIS::Arrest || type == NIS::Moment || type == NIS::HUB)
        score = PlaceOnMarker(type);
    if (type == NIS::Moment && score >= 0.0f) {
        if (score < kMomentMarkerScoreLimit) {
            CreateMomentScene(cameratrack);
            mState = NISACTIVITY_STATE_PLAYING;
        } else {
            mState = NISACTIVITY_STATE_DONE;
        }
        return;
    }
    if (type == NIS::Replay) {
        TheAnimCarReplay.StopRecording();
        TheAnimCarReplay.StartPlayback();
    }
    if (type == NIS::FinishCam) {
        ComputeSceneMatrices();
        CreateMomentScene(cameratrack);
        mState = NISACTIVITY_STATE_PLAYING;
        // The finish camera's shutter: the common one-shot object plays it.
        MMiscSound(eMISC_SND_CAMERA_SHOT).Send(EventSys::Hash32("Snd"));
        if (mUseNISAudio) {
            if (g_pQivXSound)
                g_pQivXSound->QueueNISStream(mSceneKey, mCameraTrackNumber,
                                             &NISActivity::NISStreamTimeCallback);
            mbWaitingToStartAudioStream = true;
        }
        mFinishCamStartTime = RealTimer;
        gNISLastTick = static_cast<uint32_t>(RealTimer.GetPackedTime());
        return;
    }
    if (type == NIS::PIP) {
        ComputeSceneMatrices();
        CreateMomentScene(cameratrack);
        mState = NISACTIVITY_STATE_PLAYING;
        SetDrawHud(true);
        LogRaceCars("begins");
        return;
    }
    // ---- scenes of their own ----
    mStartPlayingNow = PlayAsSoonAsLoaded;
    TheTrackStreamer.EnableZoneSwitching();
    bStreamingPositionFromICE = true;
    CAnimDriverManager::Disable();
    mStartWithMovie = mPreMovie[0] != 0;
    mShowMatchup = type == NIS::Intro;
    if (mNISNAME[0]) {
        if (type != NIS::FinishCam)
            PrepareVehicles();
        if ((type == NIS::Arrest || type == NIS::Ending) && !mPreMovie[0]) {
            mUsingFEngOverlay = true;
            ESndGameState::Create(eLOAD_BustedLoading, true);
        }
        mCameraTrackNumber = cameratrack;
        mSequencerID = UCrc32(stringhash32(mNISNAME));
    }
    mState = NISACTIVITY_STATE_PRELOADING;
}

float NISActivity::PlaceOnMarker(int type) {
    if (!TheAnimCandidateData)
        return -1.0f;
    float score = -1.0f;
    int index = 0;
    const unsigned short angle = static_cast<unsigned short>(static_cast<int>(mNISDirection * 65536.0f));
    const TrackPositionMarker *marker =
        TheAnimCandidateData->GetClosestMarker(mSceneHash, mNISPosition, &index, &score, angle);
    if (!marker)
        return -1.0f;
    UMath::Vector3 at(marker->Position.x, marker->Position.y, marker->Position.z);
    StartLocationInRenderCoords(at, marker->Angle);
    if (type == NIS::Arrest || type == NIS::HUB) {
        // Markers are placed by hand: the scene stands on the road under them.
        float height = 0.0f;
        UMath::Vector3 normal;
        if (ANIM_GetWorldHeight(ToSimulation(mNISPosition), height, normal)) {
            at.z = height;
            StartLocationInRenderCoords(at, marker->Angle);
        }
    }
    bPrintf("NISActivity: \"%s\" stands on its marker at (%.1f, %.1f, %.1f)\n", mNISNAME,
            static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z));
    ComputeSceneMatrices();
    return score;
}

void NISActivity::ComputeSceneMatrices() {
    bMatrix4 translation;
    CAnimLocator::GetInitialAnimMatricies(&mInitialRotation, &translation, false);
    // Rotate, then translate.
    bMulMatrix(&mInitialTransform, &translation, &mInitialRotation);
}

void NISActivity::CreateMomentScene(int cameraTrack) {
    mCameraTrackNumber = cameraTrack;
    const int context = TheICESceneManager ? TheICESceneManager->GetSceneContext(mSceneHash) : 0;
    const float total = TheICEManager.GetCameraLength(context, mSceneHash, cameraTrack);
    delete static_cast<CAnimMomentScene *>(mMomentScene);
    mMomentScene = new CAnimMomentScene(mSceneHash, cameraTrack, total, mInitialRotation, mInitialTransform);
}

bool NISActivity::IsMultiplayerCapableNIS(int type) {
    return Sim::GetNumUsers() < 2 || (type != NIS::FinishCam && type != NIS::Replay);
}

void NISActivity::EnableScenery(const char *name) {
    if (!TheVisibleSectionManager.GetGroupInfo(name))
        return;
    const unsigned int hash = bStringHash(name);
    TheVisibleSectionManager.EnableGroup(hash);
    EnableSceneryGroup(hash, false);
    if (mUseCrowd)
        TheCrowdManager.mAreCrowdsActive = true;
}

void NISActivity::DisableScenery(const char *name) {
    if (!TheVisibleSectionManager.GetGroupInfo(name))
        return;
    const unsigned int hash = bStringHash(name);
    TheVisibleSectionManager.DisableGroup(hash);
    DisableSceneryGroup(hash);
}

// ---- scene cars from preset rides ----

unsigned int NISActivity::DetermineCarOverride() {
    const int boss = CAnimChooser::GetCurrentBossID();
    if (boss <= 0)
        return 0;
    const Attrib::Gen::nis_boss_cars bosses(kBossCarsKey);
    return static_cast<unsigned int>(boss - 1) < bosses.Num_BossCar()
               ? bosses.BossCar(static_cast<unsigned int>(boss - 1))
               : 0u;
}

void NISActivity::ChooseSceneCars(std::vector<unsigned int> &slots) const {
    const Attrib::Gen::nis attributes(mSceneKey);
    slots.clear();
    for (unsigned int i = 0; i < attributes.Num_RaceCar(); ++i)
        slots.push_back(attributes.RaceCar(i));
    const size_t firstPreset = slots.size();
    for (unsigned int i = 0; i < attributes.Num_PresetCar(); ++i)
        slots.push_back(attributes.PresetCar(i));
    if (mNISType == NIS::HUB) {
        std::vector<unsigned int> opponents;
        if (GOpponentManager::sOpponentManager)
            opponents = GOpponentManager::sOpponentManager->GetHubOpponents();
        const size_t listed = slots.size();
        if (slots.size() < 4)
            slots.resize(4, 0u);
        for (size_t i = firstPreset; i < slots.size(); ++i) {
            if (i < listed && slots[i] != kOpponentCar)
                continue;
            slots[i] = kDefaultCar;
            if (opponents.empty())
                continue;
            const size_t pick = static_cast<size_t>(bRandom(static_cast<int>(opponents.size())));
            const Attrib::Gen::gameplay character(opponents[pick]);
            const Attrib::Attribute rides = character.Get(EventKeys::kPresetRide);
            if (const uint32_t n = rides.GetLength()) {
                bPtr32<const char> text;
                const uint32_t ride = static_cast<uint32_t>(bRandom(static_cast<int>(n)));
                if (rides.Get<bPtr32<const char>>(ride, text) && text.get())
                    slots[i] = Attrib::StringHash32(text.get());
            }
            opponents.erase(opponents.begin() + static_cast<long>(pick));
        }
    }
    if (attributes.Num_OverrideBossCarIndex() > 0) {
        const int index = static_cast<signed char>(attributes.OverrideBossCarIndex(0));
        if (index >= 1 && static_cast<size_t>(index) < slots.size())
            if (const unsigned int boss = DetermineCarOverride())
                slots[static_cast<size_t>(index)] = boss;
    }
}

void NISActivity::PrepareVehicles() {
    // Scenes that animate no cars use the race's own.
    const AnimSceneLoadInfo *info =
        TheAnimDirectory ? TheAnimDirectory->GetSceneLoadInfoByHash(mSceneHash) : nullptr;
    if (info && !(info->mSceneFlags & 1))
        return;
    std::vector<unsigned int> slots;
    ChooseSceneCars(slots);
    const Attrib::Gen::nis attributes(mSceneKey);
    for (size_t i = mVehicleTable.size(); i < slots.size(); ++i) {
        if (slots[i] == 0 || slots[i] == kDefaultCar)
            continue;
        const Attrib::Gen::presetride preset(slots[i]);
        const bool havePreset = preset.GetConstCollection() != nullptr;
        const unsigned int vehicleKey = havePreset ? preset.CarType().GetCollectionKey() : slots[i];
        const Attrib::Gen::pvehicle vehicle(vehicleKey);
        if (!vehicle.GetConstCollection()) {
            bPrintf("NISActivity: \"%s\" car %d: no vehicle %08X; the slot stays empty\n", mNISNAME,
                    static_cast<int>(i) + 1, vehicleKey);
            continue;
        }
        const char *model = vehicle.MODEL().GetString();
        auto ride = std::make_unique<RideInfo>();
        ride->Init(CarPartDB.GetCarType(bStringHash(model ? model : "")), CarRenderUsage_AIRacer, 0, 0, 0,
                   nullptr);
        RideInfo *used = nullptr;
        if (havePreset) {
            auto custom = std::make_unique<VehicleCustomizations>();
            custom->Default();
            custom->ReadFrom(preset);
            custom->WriteTo(ride.get());
            used = ride.get();
        }
        if (i < attributes.Num_PresetSkins() && attributes.PresetSkins(static_cast<unsigned int>(i)) != 0 &&
            GRaceStatus::Exists() && GRaceStatus::Get().GetRaceContext() == GRace::kRaceContext_Career)
            if (const PresetSkin *skin =
                    FindFEPresetSkin(attributes.PresetSkins(static_cast<unsigned int>(i)))) {
                ride->SetStockParts();
                ride->FillWithPreset(skin);
                used = ride.get();
            }
        const UMath::Vector3 direction(1.0f, 0.0f, 0.0f), position(0.0f, 0.0f, 0.0f);
        VehicleParams params(this, DRIVER_NIS, vehicle, direction, position,
                             VPF_SNAP_TO_GROUND | VPF_CRITICAL, used);
        ISimable *made = UCOM::Factory<Sim::Param, ISimable, UCrc32>::CreateInstance(
            UCrc32(stringhash32("PVehicle")), params);
        IVehicle *car = made ? made->QueryInterface<IVehicle>() : nullptr;
        if (car)
            AddCar(Channel(static_cast<int>(i) + 1), car, true);
    }
}

// ---- end of the scene cars ----

void NISActivity::ServiceLoads() {
    if (mState == NISACTIVITY_STATE_PRELOADING) {
        if (!TheTrackStreamer.IsLoadingInProgress())
            UpdatePreloading();
    } else if (mState == NISACTIVITY_STATE_LOADING || mState == NISACTIVITY_STATE_LOADED) {
        UpdateLoading();
    }
}

void NISActivity::UpdatePreloading() {
    if (!TheCrowdManager.IsReady())
        return;
    if (!mSceneHash) {
        mState = NISACTIVITY_STATE_DONE;
        return;
    }
    if (!TheAnimPlayer.DoesSceneExist(mSceneHash)) {
        ELoadingScreenOff::Create(LoadingMonitor::eLOADING_NIS);
        mState = NISACTIVITY_STATE_DONE;
        MNISFailed(mNISType).Post(kGameplayPort);
        return;
    }
    if (!TheAnimPlayer.Load(mSceneHash, mCameraTrackNumber, CAnimPlayer::TRACK, false))
        return;
    if (mUseNISAudio) {
        if (g_pQivXSound)
            g_pQivXSound->QueueNISStream(mSceneKey, mCameraTrackNumber, &NISActivity::NISStreamTimeCallback);
        if (g_pNISRevMgr)
            g_pNISRevMgr->OpenNISRevData(mSceneKey);
    }
    mState = NISACTIVITY_STATE_LOADING;
}

bool NISActivity::LoadOverlayTextures() {
    if (mNISType != NIS::Intro && mNISType != NIS::Arrest && mNISType != NIS::Ending &&
        mNISType != NIS::Career)
        return true;
    if (!mOverlayTextures)
        mOverlayTextures = LoadResourceFile(kOverlayTextures, RESOURCE_FILE_NIS, 0, nullptr, nullptr, 0, 0);
    return mOverlayTextures->IsLoaded();
}

bool NISActivity::IsAudioStreamQueued() const {
    return !mUseNISAudio || !g_pQivXSound || g_pQivXSound->IsNISStreamQueued();
}

bool NISActivity::IsCarListLoaded() const {
    if (TheCarLoader.LoadingInProgress)
        return false;
    for (const auto &[channel, car] : mVehicleTable) {
        const IRenderable *r = car->mIVehiclePtr ? car->mIVehiclePtr->QueryInterface<IRenderable>() : nullptr;
        if (r && !r->IsRenderable())
            return false;
    }
    return true;
}

void NISActivity::UpdateLoading() {
    GetStartCameraLocation();
    ++mLoadAttemptCount;
    const bool loaded = TheAnimPlayer.IsLoaded(mSceneHash);
    const bool sections = !TheTrackStreamer.IsLoadingInProgress();
    if (loaded && sections && !mPause && LoadOverlayTextures() && !mAnimScene) {
        mAnimHandle = TheAnimPlayer.CreateAndPlayAnim(mSceneHash, mCameraTrackNumber);
        mAnimScene = TheAnimPlayer.FindAnimScene(mAnimHandle);
        if (mAnimScene) {
            mAnimScene->Pause();
            if (mNISType == NIS::HUB)
                mAnimScene->mLooping = true;
        }
    }
    if (!loaded || !IsCarListLoaded() || !mAnimScene || !IsAudioStreamQueued() || !sections)
        return;
    CBasicCharacterAnimEntity::LinkCharacterParts(mAnimScene->mInstancedAnimEntityList,
                                                  mAnimScene->mNumEntities);
    if (mNISType == NIS::Arrest) {
        if (mUseNISAudio)
            Speech::Manager::ClearPlayback();
        if (RealTimer.GetSeconds() - loadStartTime < 2.0f)
            return;
    }
    mState = NISACTIVITY_STATE_LOADED;
}

void NISActivity::Unload() {
    ReleaseSequencer();
    if (mOverlayTextures) {
        UnloadResourceFile(mOverlayTextures);
        mOverlayTextures = nullptr;
    }
    if (!mLeaveAnimationPlaying) {
        if (mAnimHandle)
            TheAnimPlayer.Stop(mAnimHandle, true);
        if (mSceneHash)
            TheAnimPlayer.Unload(mSceneHash);
        mAnimHandle = 0;
        mAnimScene = nullptr;
    }
    // The scene's own scenery goes with it; the crowd's stays for the race.
    if (mSceneKey) {
        const Attrib::Gen::nis attributes(mSceneKey);
        const char *selection = attributes.SelectionSet();
        if (selection && selection[0]) {
            DisableScenery(selection);
            EnableScenery(kCrowdGroup);
        }
    }
}

ICEScene *NISActivity::GetScene() const {
    return mMomentScene ? mMomentScene : GetAnimScene();
}

CAnimScene *NISActivity::GetAnimScene() const {
    if (!IsLoaded() || !mAnimHandle)
        return nullptr;
    return TheAnimPlayer.FindAnimScene(mAnimHandle);
}

void NISActivity::StartPlayingNow() {
    if (IsLoaded() && !mStartPlayingNow)
        mStartPlayingNow = true;
}

void NISActivity::NISStreamTimeCallback(unsigned int, int ms) {
    mElapsedmsAudioTime = ms;
}

// ---- messages ----

void NISActivity::OnMovieComplete(const MNotifyMovieFinished &) {
    if (mState == NISACTIVITY_STATE_PRE_MOVIE) {
        mStartWithMovie = false;
        mState = NISACTIVITY_STATE_LOADING;
        return;
    }
    if (mState == NISACTIVITY_STATE_POST_MOVIE)
        ELoadingScreenOn::Create(LoadingMonitor::eLOADING_MOVIE_FINISHED, LS_LOADING_FE);
    mState = NISACTIVITY_STATE_DONE;
    Release();
}

void NISActivity::OnMatchupScreenEntered(const MNotifyMatchupEntered &) {
    EEnterPreRaceMatchup::Create();
}

void NISActivity::OnMatchupScreenComplete(const MNotifyExitMatchup &) {
    if (mState != NISACTIVITY_STATE_MATCHUP)
        return;
    gFramesToSkip = 2;
    // The matchup goes out to black; the scene's take fades it back in.
    View *view = View::GetView(EVIEW_PLAYER1);
    CameraMover *mover = view ? view->GetFirstCameraMover() : nullptr;
    if (Camera *camera = mover ? mover->GetCamera() : nullptr)
        camera->SetFadeColor(0.0f, 0.0f, 0.0f, 1.0f);
    ERefreshHud::Create();
}

void NISActivity::OnHudLoaded(const MNotifyHudLoaded &) {
    if (mState != NISACTIVITY_STATE_MATCHUP)
        return;
    mShowMatchup = false;
    mState = NISACTIVITY_STATE_LOADED;
}

// ---- the task ----

bool NISActivity::OnTask(HSIMTASK task, float dt) {
    if (task != mUpdate)
        return Sim::Activity::OnTask(task, dt);
    JoyHandle(IPlayer::First(PLAYER_LOCAL));
    switch (mState) {
    case NISACTIVITY_STATE_LOADED:
        if (!mStartPlayingNow || mPause || mSuspensionSettle < 31) {
            ++mSuspensionSettle;
            if (mAnimScene)
                mAnimScene->UpdateTime(0.0f);
            break;
        }
        if (mStartWithMovie) {
            mUsingFEngOverlay = true;
            ELoadingScreenOff::Create(LoadingMonitor::eLOADING_NIS);
            EPlayRaceMovie::Create(mPreMovie);
            mState = NISACTIVITY_STATE_PRE_MOVIE;
        } else if (mShowMatchup) {
            mState = NISACTIVITY_STATE_MATCHUP;
            MNotifyMatchupEntered().Post(EventSys::Hash32(kMatchupPort));
        } else {
            Play();
        }
        break;
    case NISACTIVITY_STATE_MATCHUP:
        if (mAnimScene)
            mAnimScene->UpdateTime(0.0f);
        break;
    case NISACTIVITY_STATE_PLAYING:
        UpdatePlaying(dt);
        break;
    case NISACTIVITY_STATE_DONE:
        Tweak_FullSpeedMode = 0;
        MoviePlayer::SetRefreshTrackWhenDone(true);
        Release();
        break;
    default:
        break;
    }
    return true;
}

void NISActivity::Play() {
    MNISLoaded().Post(kGameplayPort);
    if (!IsHubType(mNISType)) {
        ELoadingScreenOff::Create(LoadingMonitor::eLOADING_RESET_ALL);
        // The scene's subtitles run on their own screen, beside the picture.
        FESubtitler::SetMovieName(mNISNAME);
        if (cFEng::mInstance) {
            cFEng::mInstance->PushNoControlPackage(kSubtitlePackage, kSubtitlePriority, 0);
            mSubtitlerPushed = true;
        }
    }
    SetOverRideRainIntensity(-1.0f);
    EmitterSystem_OnStartNIS();
    if (mSceneHash == bStringHash(NisNamesToDisablePreculler[0])) {
        ++DisablePrecullerCounter;
        mPrecullerRaised = true;
    }
    mDefault_MaxTicksPerTimestep = MaxTicksPerTimestep;
    MaxTicksPerTimestep = kMaxTicksWhilePlaying;
    mMaxTicksSaved = true;
    bStreamingPositionFromICE = false;
    mNISElapsedTime = 0.0f;
    if (mNISType == NIS::Intro && GRaceStatus::Exists() && GRaceStatus::Get().GetRaceParameters()) {
        const GRaceParameters *race = GRaceStatus::Get().GetRaceParameters();
        if (!race->GetIsPracticeMode() && !race->GetIsDDayRace() && GOpponentManager::sOpponentManager &&
            !GOpponentManager::IsKingPresent())
            ENISFlasherOn::Create(NIS::Intro);
    }
    if (mNISType != NIS::Ending && mNISType != NIS::HUB)
        g_AttachmentEnableCarRender = 0;
    // The scene's event track, with the activity as its context.
    ReleaseSequencer();
    mSequencer =
        EventSequencer::Create(this, EventSys::Hash32(mSequencerID.GetValue()), Sim::GetTime(), 1.0f);
    mState = NISACTIVITY_STATE_PLAYING;
    StartEvents();
    if (mUseNISAudio && mNISType != NIS::Moment) {
        if (mCareerNIS || mNISType == NIS::Intro || mNISType == NIS::FinishCam || mNISType == NIS::Career) {
            if (mBlackListNIS)
                SetSoundControlState(true, SNDSTATE_NIS_BLK, "NIS Play BLK");
            else if (mCareerNIS)
                SetSoundControlState(true, SNDSTATE_NIS_STORY, "NIS Play Story");
            else
                SetSoundControlState(true, SNDSTATE_NIS_INTRO, "NIS Play Intro");
        } else if (mNISType == NIS::Arrest) {
            SetSoundControlState(true, SNDSTATE_NIS_ARREST, "NIS Play Arrest");
        }
        if (g_pQivXSound)
            g_pQivXSound->PlayNIS();
        if (g_pNISRevMgr)
            g_pNISRevMgr->StartNISReving();
    }
    if (mAnimScene)
        mAnimScene->Play();
    gNISLastTick = static_cast<uint32_t>(RealTimer.GetPackedTime());
    if (IPlayer *player = IPlayer::First(PLAYER_LOCAL))
        if (IFeedback *feedback = player->GetFFB())
            feedback->PauseEffects();
    CameraAI::Update(0.0f);
    UpdatePlaying(1.0f / 60.0f);
}

void NISActivity::UpdatePlaying(float dt) {
    float step = NISStepSeconds();
    gNISLastTick = static_cast<uint32_t>(RealTimer.GetPackedTime());
    if (step > dt + kStepSlack)
        step = 0.0f;
    if (const View *view = View::GetView(EVIEW_PLAYER1))
        if (const Camera *camera = view->pCamera)
            step *= camera->GetSimTimeMultiplier();
    if (mPause)
        step = 0.0f;
    mNISElapsedTime += step;
    if (mUsingFEngOverlay) {
        mUsingFEngOverlay = false;
        ELoadingScreenOff::Create(LoadingMonitor::eLOADING_MOVIE_FINISHED);
    }
    // The finish camera's own sound starts half a second into the shot.
    if (mNISType == NIS::FinishCam && mbWaitingToStartAudioStream &&
        (RealTimer - mFinishCamStartTime).GetSeconds() >= 0.5f && mUseNISAudio) {
        if (g_pQivXSound)
            g_pQivXSound->PlayNIS();
        mbWaitingToStartAudioStream = false;
        MNotifyMusicFlow(32767, 0).Send(EventSys::Hash32("PostRaceFlow"));
    }
    if (!mMomentScene) {
        CAnimScene *scene = GetAnimScene();
        if (scene && !scene->IsFinished()) {
            if (scene->IsPaused())
                scene->AnimatedCars_Update(0.0f);
            else
                scene->UpdateTime(step);
        } else {
            if (mPostMovie[0]) {
                gFramesToSkip = 4;
                EPlayRaceMovie::Create(mPostMovie);
                mState = NISACTIVITY_STATE_POST_MOVIE;
            } else {
                mState = NISACTIVITY_STATE_DONE;
                Release();
            }
            return;
        }
    } else {
        auto *moment = static_cast<CAnimMomentScene *>(mMomentScene);
        if (moment->mTimeElapsed >= moment->mTotalTime) {
            if (mNISType == NIS::FinishCam)
                MFreezeCamera(true).Post(EventSys::Hash32("CameraMessagePort"));
            mState = NISACTIVITY_STATE_DONE;
            Release();
            return;
        }
        moment->mTimeElapsed += step;
    }
    if (SkipNISs ||
        (GRaceStatus::Exists() && GRaceStatus::Get().GetRaceContext() == GRace::kRaceContext_TimeTrial))
        SkipOverNIS();
}

void NISActivity::JoyHandle(IPlayer *player) {
    if (!mActionQ || !player)
        return;
    PlayerSettings *settings = player->GetSettings();
    bool wheel = false;
    if (ISteeringWheel *device = player->GetSteeringDevice())
        wheel = device->IsConnected();
    if (mActionQ->GetPort() != player->GetControllerPort())
        mActionQ->SetPort(player->GetControllerPort());
    mActionQ->SetConfig(settings ? settings->GetControllerAttribs(PlayerSettings::CA_HUD, wheel) : 0,
                        "NISJoyHandler");
    if (!mActionQ->IsEnabled())
        mActionQ->Enable(true);
    while (!mActionQ->IsEmpty()) {
        const int id = mActionQ->GetAction().ID();
        mActionQ->PopAction();
        if (id == HUDACTION_SKIPNIS && mState == NISACTIVITY_STATE_PLAYING && INIS::mInstance)
            INIS::mInstance->SkipOverNIS();
    }
}

// ---- the event track ----

void NISActivity::ReleaseSequencer() {
    if (mSequencer) {
        mSequencer->Release();
        mSequencer = nullptr;
    }
}

void NISActivity::StartEvents() {
    if (!mSequencer)
        return;
    const float now = Sim::GetTime();
    mSequencer->Reset(now);
    mSequencer->ProcessStimulus(EventSys::Hash32("START").Value, now, this, EventSequencer::QUEUE_ALLOW);
}

void NISActivity::FireEventTag(unsigned int tag) {
    if (mSequencer)
        mSequencer->FireEventTag(tag, this);
}

void NISActivity::ResetEvents(float) {
    if (mSequencer) {
        mSequencer->SetVerbose(false);
        mSequencer->Reset(Sim::GetTime());
    }
    ResetCars();
}

bool NISActivity::GetDynamicData(const EventSequencer::System *system, EventSys::DynamicData *data) {
    if (!system || !data)
        return false;
    auto it = mVehicleTable.find(system->ID());
    if (it != mVehicleTable.end() && it->second->mIVehiclePtr)
        return it->second->mIVehiclePtr->GetDynamicData(system, data);
    if (system->ID() == kGlobalSystem) {
        data->fhActivity = GetInstanceHandle();
        return true;
    }
    return false;
}

bool NISActivity::SkipOverNIS() {
    if (mNonSkipableNIS || mState == NISACTIVITY_STATE_MATCHUP)
        return false;
    mState = NISACTIVITY_STATE_DONE;
    if (mUseNISAudio) {
        if (g_pQivXSound)
            g_pQivXSound->QueueNISButtonThrough(mSceneKey, 0);
        Speech::Manager::ClearPlayback();
    }
    CAnimScene *scene = GetAnimScene();
    if (!scene)
        return true;
    mNISHasSkipped = true;
    FireEventTag(EventSys::Hash32("FlagGirlStart").Value);
    if (mLeaveAnimationPlaying)
        scene->SkipOverNIS();
    else
        scene->JumpToEnd();
    return true;
}

void NISActivity::StartRaceCountdown(bool) {
    ELoadingScreenOff::Create(LoadingMonitor::eLOADING_NIS);
    MNISFlagGirlStart().Post(kGameplayPort);
    mState = NISACTIVITY_STATE_DONE;
    CAnimScene *scene = GetAnimScene();
    if (!scene)
        return;
    if (scene->FlagGirlExists()) {
        TheAnimPlayer.SetGlobalAnim(scene);
        mLeaveAnimationPlaying = true;
        const Attrib::Gen::nis_data_race_start start(mSceneKey);
        bool circuit = false;
        for (unsigned int i = 0; i < start.Num_race_type(); ++i)
            circuit = circuit || start.race_type(i) == 6 || start.race_type(i) == 7;
        if (circuit && start.style() == STREET)
            TheAnimPlayer.SetFlagGirlLoop();
    }
    if (!mNISHasSkipped)
        scene->UnBindToGame();
}

void NISActivity::PopSubtitles() {
    if (!mSubtitlerPushed)
        return;
    mSubtitlerPushed = false;
    if (cFEng::mInstance && cFEng::mInstance->IsPackagePushed(kSubtitlePackage))
        cFEng::mInstance->PopNoControlPackage(kSubtitlePackage);
}

void NISActivity::PopCinematicPackage() {
    cFEng *fe = cFEng::mInstance;
    if (!fe)
        return;
    // Only a controlling package goes: the heads-up display is pushed
    // without control and stays.
    fe->QueuePackagePop(1);
}

void NISActivity::Release() {
    // Released once: the activity lives on until the next collection, and
    // its task or a late message may ask again.
    if (mReleased)
        return;
    mReleased = true;
    // The scene's flasher card goes with it too: left up, it would keep the
    // race's pad (no heads-up display, a held countdown, no pause).
    PopCinematicPackage();
    PopSubtitles();
    TheCrowdManager.Unpause();
    gTWEAKER_NISLightEnabled = 0;
    CAnimDriverManager::Enable();
    FacePixelation::mPixelationOn = 0;
    SetNISRaceDriverVisible(1);
    PrecipitationEnable = mIsPrecipitationEnable;
    Tweak_DisableRoadNoise = 0;
    SetOverRideRainIntensity(0.0f);
    if (mUsingFEngOverlay) {
        mUsingFEngOverlay = false;
        PopCinematicPackage();
    }
    if (mMaxTicksSaved) {
        MaxTicksPerTimestep = mDefault_MaxTicksPerTimestep;
        mMaxTicksSaved = false;
    }
    InitTopologyAndSceneryGroups();
    if (mPrecullerRaised) {
        --DisablePrecullerCounter;
        mPrecullerRaised = false;
    }
    EmitterSystem_OnEndNis();
    if (g_pNISRevMgr)
        g_pNISRevMgr->Start321Reving();
    if (mNISType != NIS::Moment && mNISType != NIS::FinishCam && mNISType != NIS::PIP && mUseNISAudio)
        SoundPause(false, eSNDPAUSE_NISON);
    if (mNISType == NIS::Intro)
        StartRaceCountdown(false);
    else if (mNISType == NIS::Ending || IsHubType(mNISType))
        ELoadingScreenOn::Create(LoadingMonitor::eLOADING_NIS, LS_LOADING_FE);
    Sim::Activity::Release();
}

// ---- cars ----

NISCar *NISActivity::AddCar(UCrc32 channel, IVehicle *vehicle, bool createdForNIS) {
    if (!vehicle || !Attach(vehicle))
        return nullptr;
    vehicle->SetAnimating(true);
    vehicle->CommitBehaviorOverrides();
    vehicle->SetSpeed(0.0f);
    vehicle->GlareOn(VehicleFX::LIGHT_HEADLIGHTS);
    if (ISimable *s = vehicle->GetSimable())
        if (IAttachmentSystem *attachments = s->QueryInterface<IAttachmentSystem>())
            attachments->SetDamageDisabled(true);
    auto it = mVehicleTable.find(channel.GetValue());
    if (it != mVehicleTable.end()) {
        delete it->second;
        mVehicleTable.erase(it);
    }
    NISCar *car = new NISCar;
    car->mIVehiclePtr = vehicle;
    car->mCreatedJustForNIS = createdForNIS;
    car->mPlayerCar = vehicle == IVehicle::First(VEHICLE_PLAYERS);
    mVehicleTable[channel.GetValue()] = car;
    return car;
}

void NISActivity::RemoveCar(IVehicle *vehicle) {
    for (auto it = mVehicleTable.begin(); it != mVehicleTable.end(); ++it)
        if (it->second->mIVehiclePtr == vehicle) {
            vehicle->SetAnimating(false);
            delete it->second;
            mVehicleTable.erase(it);
            return;
        }
}

void NISActivity::OnDetached(IAttachable *other) {
    if (IVehicle *vehicle = other ? other->QueryInterface<IVehicle>() : nullptr)
        RemoveCar(vehicle);
    Sim::Activity::OnDetached(other);
}

ISimable *NISActivity::GetCar(UCrc32 channel) const {
    auto it = mVehicleTable.find(channel.GetValue());
    return it == mVehicleTable.end() || !it->second->mIVehiclePtr ? nullptr
                                                                  : it->second->mIVehiclePtr->GetSimable();
}

void NISActivity::AddRaceCars(int type, const char *) {
    int added = 0;
    if (GRaceStatus::Exists() && GRaceStatus::Get().GetNumRacers() > 0 && type != NIS::HUB &&
        type != NIS::Career) {
        GRaceStatus &race = GRaceStatus::Get();
        const unsigned int group = AnimChooser_GetPlayersGroup();
        for (int i = 0; i < race.GetNumRacers(); ++i) {
            GRacerInfo *r = race.GetRacerInfo(i);
            if (!r || (r->GetOpponent() && r->GetOpponent()->IsHidden()))
                continue;
            if (r->mStats.mLocal.mRacerGroup + 1 < group)
                continue;
            ISimable *s = r->GetSimable();
            IVehicle *vehicle = s ? s->QueryInterface<IVehicle>() : nullptr;
            if (!vehicle || vehicle->GetDriverClass() == DRIVER_GHOST)
                continue;
            if (AddCar(Channel(added + 1), vehicle, false))
                ++added;
        }
    }
    if (added)
        return;
    int p = 0;
    for (IVehicle *vehicle : IVehicle::GetList(VEHICLE_ALL)) {
        ++p;
        if (vehicle->GetDriverClass() != DRIVER_GHOST)
            AddCar(Channel(p), vehicle, false);
    }
}

void NISActivity::UpdateCarList(HSIMABLE **cars, int count) {
    for (int i = 0; i < count; ++i) {
        if (!cars[i] || *cars[i] == HSIMABLE{})
            continue;
        ISimable *s = ISimable::FindInstance(*cars[i]);
        IVehicle *vehicle = s ? s->QueryInterface<IVehicle>() : nullptr;
        if (!vehicle)
            continue;
        auto it = mVehicleTable.find(Channel(i + 1).GetValue());
        if (it == mVehicleTable.end())
            AddCar(Channel(i + 1), vehicle, false);
        else
            it->second->mIVehiclePtr = vehicle;
    }
    if (CAnimScene *scene = GetAnimScene())
        scene->SortCarListForHub(cars, count);
}

eVehicleCacheResult NISActivity::OnQueryVehicleCache(const IVehicle *vehicle, const IVehicleCache *) const {
    for (const auto &[channel, car] : mVehicleTable)
        if (car->mIVehiclePtr == vehicle)
            return VCR_WANT;
    return VCR_DONTCARE;
}

const char *NISActivity::GetAvatarName(int index) const {
    static char name[16];
    if (index == 0)
        return "PLAYER";
    if (index == 1)
        return "RIVAL";
    if (index == 2)
        return "POLE";
    std::snprintf(name, sizeof name, "CAR%d", index - 2);
    return name;
}

bool NISActivity::GetAvatarMatrix(int index, bMatrix4 &matrix, bool lockToRenderCar) const {
    const IVehicle *player = IVehicle::First(VEHICLE_PLAYERS);
    const NISCar *car = nullptr;
    if (index == 0) {
        for (const auto &[channel, c] : mVehicleTable)
            if (c->mIVehiclePtr == player && !car)
                car = c;
    } else if (index == 1) {
        for (const auto &[channel, c] : mVehicleTable)
            if (c->mIVehiclePtr != player && !car)
                car = c;
    } else if (index == 2) {
        car = mVehicleTable.empty() ? nullptr : mVehicleTable.begin()->second;
    } else if (index - 3 < static_cast<int>(mVehicleTable.size())) {
        auto it = mVehicleTable.find(Channel(index - 2).GetValue());
        car = it == mVehicleTable.end() ? nullptr : it->second;
    }
    ISimable *s = car && car->mIVehiclePtr ? car->mIVehiclePtr->GetSimable() : nullptr;
    VehicleRenderConn *conn = s ? VehicleRenderConn::Find(s->GetWorldID()) : nullptr;
    if (!conn || conn->GetState() <= 1)
        return false;
    if (lockToRenderCar) {
        conn->GetRenderMatrix(&matrix);
    } else if (const bMatrix4 *body = conn->GetBodyMatrix()) {
        matrix = *body;
    } else {
        return false;
    }
    return true;
}

void NISActivity::LogRaceCars(const char *when) const {
    for (IVehicle *vehicle : IVehicle::GetList(VEHICLE_ALL)) {
        const ISimable *s = vehicle->GetSimable();
        if (!s)
            continue;
        const UMath::Vector3 &at = s->GetPosition();
        float ground = 0.0f;
        UMath::Vector3 normal;
        if (ANIM_GetWorldHeight(at, ground, normal))
            bPrintf("NISActivity: \"%s\" %s: car %u at (%.1f, %.1f, %.1f), %.2f m over the road\n", mNISNAME, when,
                    s->GetWorldID(), at.x, at.y, at.z, at.y - ground);
        else
            bPrintf("NISActivity: \"%s\" %s: car %u at (%.1f, %.1f, %.1f), no road under it\n", mNISNAME, when,
                    s->GetWorldID(), at.x, at.y, at.z);
    }
}

void NISActivity::HandBackCars() {
    for (auto &[channel, car] : mVehicleTable) {
        IVehicle *vehicle = car->mIVehiclePtr;
        if (vehicle) {
            ISimable *s = vehicle->GetSimable();
            if (s && !car->mCreatedJustForNIS) {
                const UMath::Vector3 &at = s->GetPosition();
                const GRacerInfo *racer = GRaceStatus::fObj ? GRaceStatus::fObj->GetRacerInfo(s) : nullptr;
                if (racer)
                    bPrintf("NISActivity: \"%s\" hands car %u (racer %d) back at (%.1f, %.1f, %.1f)\n", mNISNAME,
                            s->GetWorldID(), racer->GetIndex(), at.x, at.y, at.z);
                else
                    bPrintf("NISActivity: \"%s\" hands car %u back at (%.1f, %.1f, %.1f)\n", mNISNAME,
                            s->GetWorldID(), at.x, at.y, at.z);
            }
            if (car->mCreatedJustForNIS && s) {
                vehicle->SetDriverClass(DRIVER_NIS);
                s->Kill();
            } else {
                // A race car the scene took but had no path for was left
                // without physics: the race needs it back.
                vehicle->Activate();
            }
            IRigidBody *body = s ? s->GetRigidBody() : nullptr;
            if (s) {
                if (IAttachmentSystem *attachments = s->QueryInterface<IAttachmentSystem>())
                    attachments->SetDamageDisabled(false);
                if (ITransmission *gearbox = s->QueryInterface<ITransmission>())
                    gearbox->SetTransmissionOverride(OVERRIDE_NONE);
                if (mDriftNIS && !car->mPlayerCar) {
                    if (IRBVehicle *rb = s->QueryInterface<IRBVehicle>())
                        rb->EnableObjectCollisions(false);
                    if (IModel *model = s->GetModel())
                        model->HideModel();
                }
                if (VehicleRenderConn *conn = VehicleRenderConn::Find(s->GetWorldID()))
                    conn->ShowPart(GetCarSlotIDFromName("DRIVER"));
            }
            if (body && vehicle->IsAnimating()) {
                UMath::Vector3 forward;
                body->GetForwardVector(forward);
                vehicle->SetVehicleOnGround(body->GetPosition(), forward, false);
            }
            vehicle->SetAnimating(false);
        }
        delete car;
    }
    mVehicleTable.clear();
}
