#pragma once
// The player's options: video, force feedback, gameplay, audio and four
// players' settings, each a profile-file record of its own. Every field's
// default is the options interface's default of its value id.

#include <cstdint>

#include "Frontend/MemoryCard/MemcardSavable.hpp"

enum eSensitivitySetting : int32_t { SS_LOW = 0, SS_MEDUIM = 1, SS_HIGH = 2 };
enum eControllerConfig : int32_t { CC_CONFIG1 = 0, CC_CONFIG2 = 1 };
enum eDriverAssistLevel : int32_t { DA_FAMILY = 0, DA_RACER = 1, DA_KING = 2 };
enum ePlayerSettingsCameras : int32_t {
    PSC_BUMPER = 0,
    PSC_HOOD = 1,
    PSC_CLOSE = 2,
    PSC_FAR = 3,
    PSC_DRIFT = 4,
    NUM_CAMERAS_IN_OPTIONS = 5,
    PSC_STAGING = 6,
    PSC_PAUSE = 7,
    PSC_SLOTCAR = 8,
    PSC_TUNING = 9,
    PSC_DEFAULT = 3,
};

// The family of a race type, whose fields of the player settings apply:
// speed 0-5, grip 6-14, drag 16-21, drift 23-31, none for the rest.
enum eRaceFamily {
    RACE_FAMILY_NONE,
    RACE_FAMILY_SPEED,
    RACE_FAMILY_GRIP,
    RACE_FAMILY_DRAG,
    RACE_FAMILY_DRIFT
};
eRaceFamily GetRaceFamily(int raceType);
// The running race's family; none outside a race.
eRaceFamily GetCurrentRaceFamily();

class VideoSettings : public Qiv::Memcard::IMemcardSavable {
public:
    VideoSettings();
    void Default();
    void SaveData(int) override;
    bool LoadData(int) override;
    void DefaultData(int) override { Default(); }
    bool operator==(const VideoSettings &o) const;

    float FEScale = 0.0f;
    float ScreenOffsetX = 0.0f;
    float ScreenOffsetY = 0.0f;
    bool WideScreen = false;
};

class ForceFeedbackSettings : public Qiv::Memcard::IMemcardSavable {
public:
    ForceFeedbackSettings();
    void Default();
    void SaveData(int) override;
    bool LoadData(int) override;
    void DefaultData(int) override { Default(); }
    bool operator==(const ForceFeedbackSettings &o) const { return mFFScale == o.mFFScale; }

    float mFFScale = 0.0f;
};

class GameplaySettings : public Qiv::Memcard::IMemcardSavable {
public:
    GameplaySettings();
    void Default();
    void SaveData(int) override;
    bool LoadData(int) override;
    void DefaultData(int) override { Default(); }
    bool operator==(const GameplaySettings &o) const;
    bool IsMapItemEnabled(uint32_t item) const { return (MapItems & item) != 0; }
    void SetMapItem(uint32_t item, bool on) { MapItems = on ? (MapItems | item) : (MapItems & ~item); }

    bool AutosaveOn = false;
    bool RearviewOn = false;
    bool PipOn = false;
    bool Damage = false;
    uint8_t SpeedoUnits = 0;
    uint8_t RacingMiniMapMode = 0;
    uint8_t ExploringMiniMapMode = 0;
    uint8_t ReplayOn = 0;
    uint8_t CrashPlaybackOn = 0;
    uint8_t NamesAboveOn = 0;
    uint32_t MapItems = 0;
    uint8_t LastMapZoom = 0;
    uint8_t LastPursuitMapZoom = 0;
    uint8_t LastMapView = 0;
    bool MapScreenHelpShown = false;
    bool MapScreenRandEncHelpShown = false;
    bool JumpCam = false;
    float HighlightCam = 0.0f;
};

class AudioSettings : public Qiv::Memcard::IMemcardSavable {
public:
    AudioSettings();
    void Default();
    void SaveData(int) override;
    bool LoadData(int) override;
    void DefaultData(int) override { Default(); }
    bool operator==(const AudioSettings &o) const;

    float MasterVol = 0.0f;
    float SpeechVol = 0.0f;
    float FEMusicVol = 0.0f;
    float IGMusicVol = 0.0f;
    float SoundEffectsVol = 0.0f;
    float EngineVol = 0.0f;
    float CarVol = 0.0f;
    float AmbientVol = 0.0f;
    float SpeedVol = 0.0f;
    int32_t AudioMode = 0;
    int32_t InteractiveMusicMode = 0;
    int32_t QivTunqMode = 0;
    int32_t UseCarClassSongFiltering = 0;
    int32_t AudioQuality = 0;
    int32_t PlayState = 0;
};

class PlayerSettings : public Qiv::Memcard::IMemcardSavable {
public:
    PlayerSettings();
    void Default();
    void SaveData(int) override;
    bool LoadData(int) override;
    void DefaultData(int) override { Default(); }
    bool operator==(const PlayerSettings &o) const;

    // The camera of the current race's discipline; 2 (close) without a race.
    int GetCurrentCamera() const;
    void SetCurrentCamera(int cam);
    // The camera field of a race family, null for none.
    uint8_t *CameraField(eRaceFamily family);
    const uint8_t *CameraField(eRaceFamily family) const {
        return const_cast<PlayerSettings *>(this)->CameraField(family);
    }
    // The next (1) or previous (-1) selectable option camera.
    void ScrollDriveCam(int direction);
    enum eControllerAttribs { CA_HUD = 0, CA_DRIVING = 1 };
    // The controller collection key for the HUD or for driving.
    uint32_t GetControllerAttribs(eControllerAttribs which, bool useFirstConfig) const;

    bool GaugesOn = false;
    bool PositionOn = false;
    bool LapInfoOn = false;
    bool RaceInfoOn = false;
    bool ScoreOn = false;
    bool Rumble = false;
    bool LeaderboardOn = false;
    bool SectorDisplayOn = false;
    bool CrewInfoOn = false;
    bool TransmissionPromptOn = false;
    bool DriveWithAnalog = false;
    uint8_t GripTransmission = 0;
    uint8_t GripCarCamera = 0;
    uint8_t GripBrakes = 0;
    uint8_t GripTractionControl = 0;
    uint8_t GripElectronicControl = 0;
    uint8_t DriftTransmission = 0;
    uint8_t DriftCarCamera = 0;
    uint8_t DriftTractionControl = 0;
    uint8_t DriftElectronicControl = 0;
    uint8_t DragClutch = 0;
    uint8_t DragCarCamera = 0;
    uint8_t SpeedTransmission = 0;
    uint8_t SpeedCarCamera = 0;
    uint8_t SpeedTractionControl = 0;
    uint8_t SpeedElectronicControl = 0;
    eSensitivitySetting SensitivitySetting = SS_LOW;
    eControllerConfig Config = CC_CONFIG1;
    ePlayerSettingsCameras CurCam = PSC_BUMPER;
    eDriverAssistLevel DriverAssistLevel = DA_FAMILY;
    uint8_t SplitTimeType = 0;
    // 1 while the dynamometer revs the car in neutral, 0 once it launches.
    uint8_t Transmission = 0;
    uint8_t Handling = 0;
    uint8_t Player = 0;
    uint8_t TextPopupsOn = 0;
    uint8_t BestLineOn = 0;
    uint8_t ArrowIndicatorsOn = 0;
    uint8_t InGameLeaderboardOn = 0;
};

// Set when the player changed the camera after a forced default camera.
extern bool gCameraChangedAfterDefaultCameraOverride;

class OptionsSettings {
public:
    static constexpr int kNumPlayers = 4;
    // Registers the four records, then the four players' as "PlayerSettings%d".
    OptionsSettings();
    void Default();

    VideoSettings TheVideoSettings;
    ForceFeedbackSettings TheForceFeedbackSettings;
    GameplaySettings TheGameplaySettings;
    AudioSettings TheAudioSettings;
    PlayerSettings ThePlayerSettings[kNumPlayers];
};
