#pragma once
// The front end's career record: cash, reputation, progress flags, the cars
// chosen for the career and other hubs, the career's text messages, split
// screen settings, per-hub car damage, tips shown, the career's name and
// its easter eggs. Saved as "FECareer" in the career file, followed by the
// race-day record it holds.

#include <cstdint>
#include <map>

#include "Database/FEBitField.hpp"
#include "Database/RaceDaySettings.hpp"
#include "Database/SMSMessage.hpp"
#include "Database/VehicleDB.hpp"
#include "Frontend/MemoryCard/MemcardSavable.hpp"

// The configured career start.
extern int gStartingCash;
extern int IsCollectorsEdition;
extern int sCareerStartBin;

namespace FE::Career {

enum eHubType { HUBTYPE_CAREER = 0, HUBTYPE_NONCAREER = 1, NUM_HUBTYPES = 2 };
enum DAL_HUB_CARS {
    INT_GRIP_CAR = 0,
    INT_DRIFT_CAR = 1,
    INT_DRAG_CAR = 2,
    INT_SPEED_CAR = 3,
    INT_BACKUP_CAR = 4,
    INT_NUM_CARTYPES = 5,
    INT_INVALID_CARTYPE = 5,
};

struct HubCarInfoStruct {
    static constexpr int kNumSlots = 5;
    static constexpr int kNumPlayers = 2;
    uint32_t mCarHandle[kNumSlots][kNumPlayers];
    uint32_t mCarNameHash[kNumSlots][kNumPlayers];
    uint32_t mCarManuLogoHash[kNumSlots][kNumPlayers];
    float mCarResaleValue[kNumSlots][kNumPlayers];
    uint8_t mBackupCarType[kNumPlayers];
};

class FECareer : public Qiv::Memcard::IMemcardSavable {
public:
    static constexpr int kCareerNameSize = 32;
    static constexpr int kNumMessages = 150;
    static constexpr int kNumPlayers = 2;
    static constexpr int kNumTips = 66;
    static constexpr uint32_t kNoCar = 0xFFFFFFFF;

    enum SpecialFlag : uint32_t {
        kFlag_CareerStarted = 0x1,
        kFlag_GameOver = 0x4,
        kFlag_CareerComplete = 0x8,
        kFlag_RaceWeekendShown = 0x10,
        kFlag_LastShowdownDefeated = 0x20,
        kFlag_LastSpeedDefeated = 0x40,
        kFlag_LastDriftDefeated = 0x80,
        kFlag_LastDragDefeated = 0x100,
        kFlag_LastGripDefeated = 0x200,
        kFlag_CustomizationMovieSeen = 0x400,
    };

    static FECareer *sInstance;
    // Makes the one career record (a second call keeps the first).
    static void CreateInstance();

    FECareer();
    ~FECareer() override;
    FECareer(const FECareer &) = delete;
    FECareer &operator=(const FECareer &) = delete;

    void Default();
    void SaveData(int) override;
    bool LoadData(int) override;
    void DefaultData(int) override { Default(); }

    void IncrementCash(int amount) { CurrentCash += amount; }
    void SetCareerComplete() { SpecialFlags |= kFlag_CareerComplete; }
    // At most 32 characters; a name of 32 keeps no terminator, so readers
    // go through GetCareerName.
    void SetCareerName(const char *name);
    // The name as text: at most 32 characters, always terminated.
    void GetCareerName(char *out, int size) const;
    void SetLoadingTipFlag(int tip) { mTipHasShownFlags.Set(tip); }
    int GetLoadingTipFlag(int tip) const { return mTipHasShownFlags.Test(tip); }
    bool IsFlagSet(uint32_t flag) const { return (SpecialFlags & flag) != 0; }
    void SetFlag(uint32_t flag) { SpecialFlags |= flag; }

    // Hub cars; out-of-range indexes are ignored or read a neutral value.
    void SetCarHandle(uint32_t handle, int player, eHubType hub, DAL_HUB_CARS slot);
    uint32_t GetCarHandle(int player, eHubType hub, DAL_HUB_CARS slot) const;
    uint32_t GetCarNameHash(int player, eHubType hub, DAL_HUB_CARS slot) const;
    uint32_t GetCarManuLogoHash(int player, eHubType hub, DAL_HUB_CARS slot) const;
    float GetCarResaleValue(int player, eHubType hub, DAL_HUB_CARS slot) const;
    uint8_t GetBackupCarType(int player, eHubType hub) const;
    void SetBackupCarType(uint8_t slot, int player, eHubType hub);

    // Split screen.
    void SetSSEventsPlayed(uint32_t n);
    bool GetSSEventsPlayed(uint32_t n) const;
    void SetSSEventsNoCars(uint32_t n, int player);
    bool GetSSEventsNoCars(uint32_t n, int player) const;
    void ClearSSHubSettings();
    int8_t GetSSPlayerPort(int player) const;
    void SetSSPlayerPort(int player, int8_t port);

    // Damage by hub type; hub -1 clears both.
    VehicleDB::eCarDamageLevel GetCustomHubDamageInfo(uint32_t carHandle, int hub);
    void SetCustomHubDamageInfo(uint32_t carHandle, int hub, VehicleDB::eCarDamageLevel level);
    void ClearCustomHubDamageInfo(int hub);

    uint32_t CurrentCar[kNumPlayers];
    HubCarInfoStruct mHubCarInfoStruct[NUM_HUBTYPES];
    bool mHubEnteredFromCarSelect = false;
    int32_t mRepairMarkers[kNumPlayers] = {};
    int32_t mTotalRepairMarkers[kNumPlayers] = {};
    uint32_t ssEventsPlayed = 0;
    uint32_t ssEventsNoCars[kNumPlayers] = {};
    int32_t ssEventIndexToBeLocked = -1;
    int32_t ssDriverAssistLevel[kNumPlayers] = {};
    int8_t ssPlayerPorts[kNumPlayers] = {};
    std::map<uint32_t, VehicleDB::eCarDamageLevel> mCustomHubDamageInfoMap[NUM_HUBTYPES];
    uint32_t CrewCarStyleTargetCar = 0;
    uint32_t mCurrentHub = 0;
    uint32_t SpecialFlags = 0;
    uint8_t CurrentBin = 0;
    int32_t CurrentCash = 0;
    int32_t CareerRep = 0;
    int16_t AdaptiveDifficulty = 0;
    SMSMessage SMSMessages[kNumMessages];
    uint16_t SMSSortOrder = 0;
    uint8_t TutorialFlags = 0;
    uint8_t TimesShowenControllerConfigLoadingScreen = 0;
    uint8_t mCareerFeLocation = 0;
    char mCareerName[kCareerNameSize] = {};
    uint32_t mEasterEggs = 0;
    FEBitField<kNumTips> mTipHasShownFlags;
    CustomRaceDayMemcard mCustomRaceDayMemcard;
};

} // namespace FE::Career
