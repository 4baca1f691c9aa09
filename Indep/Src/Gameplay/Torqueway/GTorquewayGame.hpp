#pragma once
// The career game.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Gameplay/GRaceStatus/GPresentationController.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "UCOM/UCOM.hpp"
#include "UMath/UVector3.hpp"
#include "eventsys/Zodeze.hpp"

class GActivity;
class GDamageometer;
class GHub;
class GIOpponent;
class GOpponent;
class GTorquewayRaceStats;
class MNotifyVehicleDestroyed;
class GTier;
class GRuntimeInstance;
class LuaHubBinder;
class LuaTierBinder;
class LuaRaceParametersBinder;

class GTorquewayGame : public UCOM::Object, public IVehicleCache, public GHubSimHelper, public ISelectionSet {
public:
    GTorquewayGame();
    ~GTorquewayGame() override;
    GTorquewayGame(const GTorquewayGame &) = delete;
    GTorquewayGame &operator=(const GTorquewayGame &) = delete;

    // Makes the career game with every race day and tier of the gameplay
    // class (once), and lets the movie player ask about career movies.
    static void Init();
    static void Shutdown();
    // Race days are the collections below "hub", tiers those below "tier",
    // in the class's collection order; each tier points its listed days at it.
    void BuildHubList();
    void BuildTierList();
    void ReleaseHubList();
    void ReleaseTierList();
    static bool ShouldPlayCareerMovie();

    // Since the program started or the last new career.
    static inline bool sDDayFlowDone = false;
    // The opening flow is over: the first tier and race day become current
    // and open, the career goes to the race-day map. Once per new career.
    void DDayFlowDone();
    // A new career: tiers and counters reset, then the D-Day opening (or,
    // with SkipCareerIntro, straight to the first tier).
    void StartNewCareer();
    // The race day the career stands at; true when the change started a
    // track reload.
    bool SetCurrentHub(GHub *hub);
    // The race day the career stands at; null for none.
    GHub *GetCurrentHub() const { return mCurrentHub; }
    // The running career game's race day; null without either.
    static GHub *CurrentHub() { return mObj ? mObj->mCurrentHub : nullptr; }
    void SetCurrentTier(GTier *tier);
    GTier *GetCurrentTier() const { return mCurrentTier; }
    void IncTrackRecordsBroken(int mode);
    // While a career race runs: the organisation's elite tier (the
    // instance's collection) opens once, with its movie.
    void UnlockEliteOrgTier(int org, const GRuntimeInstance *instance);
    // The race's track layout switches its fireworks sets on.
    void ShowFireworks();
    // The current race day's sets (or its track's), then, outside a race,
    // its race-day-only sets.
    void GetEnabledSelectionSets(GPresentationController &controller, SelectionSetHashList &list,
                                 bool forRace) override;
    uint32_t GetTrackRecordCount(int mode) const;

    // The running career game; null outside one.
    static inline GTorquewayGame *mObj = nullptr;
    // The users' race-day cars (users 0 and 1 only).
    static constexpr int kMaxUsers = 2;
    bool NeedToRecreatePlayerCar(int user, int car) const;
    void CreateVehicle(int user, int car, uint32_t marker) override;
    void SetPlayerVehicle(int user, int car, uint32_t marker) override;
    void WarpVehicle(int, uint32_t) override {}
    int DestroyVehicle(int user, bool destroy) override;
    // The marker's position and its facing: +z turned by minus its Rotation (degrees).
    static void GetMarkerPosition(uint32_t marker, UMath::Vector3 &position, UMath::Vector3 &direction);
    HSIMABLE GetHubVehicle(int user) const {
        return user >= 0 && user < kMaxUsers ? mHubVehicles[user] : HSIMABLE{};
    }
    int GetHubVehicleFEHandle(int user) const {
        return user >= 0 && user < kMaxUsers ? mHubVehicleFEHandles[user] : -1;
    }
    // The start car becomes the career car and the first player drives it (restart callback).
    static void CreatePlayerCarForDDay();

    const char *GetCacheName() const override { return "GTorquewayGame"; }
    eVehicleCacheResult OnQueryVehicleCache(const IVehicle *vehicle,
                                            const IVehicleCache *asker) const override;
    void OnRemovedVehicleCache(IVehicle *vehicle) override;

    // The race day and the tier of a collection key; null for none.
    virtual GHub *GetHub(uint32_t key) const;
    virtual GTier *GetTier(uint32_t key) const;
    // The custom race-day slots 0 to 4 and the play slot (-1 and any other index).
    static constexpr int kNumCustomHubs = 5;
    static constexpr int kNoCustomHub = 0x7FFFFFFD;
    void SetCustomHubsTiers();
    GHub *GetCustomHubFromIndex(int index) const;
    uint32_t GetCustomHubKeyFromIndex(int index) const;
    // -1 to 4; kNoCustomHub for key 0 and for a key that is no slot.
    int GetCustomHubIndexFromKey(uint32_t key) const;

    // The race days and tiers in the career game's order.
    virtual int GetHubCount() const { return static_cast<int>(mHubs.size()); }
    virtual GHub *GetHubFromIndex(int index) const;
    virtual int GetTierCount() const { return static_cast<int>(mTiers.size()); }
    virtual GTier *GetTierFromIndex(int index) const;
    // The current hub's DifficultyLevel; 0 without a hub.
    virtual int GetCurrentHubDifficulty() const;

    // A period of gameplay: the damage tracker and the destroyed-car
    // handler exist only in between.
    void BeginGameplay();
    void EndGameplay();
    void OnVehicleDestroyed(const MNotifyVehicleDestroyed &msg);
    GDamageometer *GetDamageometer() const { return mDamageometer.get(); }

    // Damage requests go to the tracker; without one 0.0 or nothing.
    float GetDamageForResults(GIOpponent *opponent);
    void RepairDamage(GOpponent *opponent);
    void RepairCareerDamage(GOpponent *opponent);
    float TransitionToHubFromRace(GIOpponent *opponent);
    float TransitionToRaceFromHub(GIOpponent *opponent, float stored);
    void TransitionToRaceFromRace(GIOpponent *opponent);
    void RepairAllLocalPlayers();
    void RepairAllLocalAIs();
    // Carried damage is not saved apart from the opponents.
    void ResetSaveDamage() {}
    void SaveDamageForVehicle() {}
    void ApplyDamageForVehicle() {}
    void ResetDamageSaveData() {}
    void SaveDamageData() {}
    void LoadDamageData() { ResetDamageSaveData(); }
    // Gives the player a king's preset car of the blueprint; how many were given.
    static void AwardKingCar(uint32_t presetKey, int blueprint);
    static inline int sKingCarsAwarded = 0;

    // The track collection (a child of "tracks") whose children list the
    // layout; 0 when none does.
    static uint32_t GetTrackFromTrackLayout(uint32_t layout);

    // The career game's record in the career save: four track-record
    // counters and the elite unlock flags, padded to a boundary; the
    // pointer moves past it.
    void Save(uint8_t *&p) const;
    void Load(const uint8_t *&p);

    uint32_t mGripTrackRecordCount = 0;
    uint32_t mDragTrackRecordCount = 0;
    uint32_t mDriftTrackRecordCount = 0;
    uint32_t mSpeedTrackRecordCount = 0;
    uint8_t mEliteOrgUnlockFlags = 0;

protected:
    GHub *mCurrentHub = nullptr;
    GTier *mCurrentTier = nullptr;
    std::vector<std::unique_ptr<GHub>> mHubs;
    std::map<uint32_t, GHub *> mHubsSet;
    std::vector<std::unique_ptr<GTier>> mTiers;
    char mCustomKeys[kNumCustomHubs][10] = {};
    uint32_t mCustomHubs[kNumCustomHubs] = {};
    uint32_t mCustomPlayHub = 0;
    // The clones that own the slots' run-time collections.
    std::vector<std::unique_ptr<GHub>> mCustomSlotOwners;
    // The career's objects for scripts, listed in this order.
    std::unique_ptr<LuaHubBinder> mHubBinder;
    std::unique_ptr<LuaTierBinder> mTierBinder;
    std::unique_ptr<LuaRaceParametersBinder> mRaceParametersBinder;
    std::unique_ptr<GDamageometer> mDamageometer;
    std::unique_ptr<GTorquewayRaceStats> mTorquewayStats;
    Zodeze::HHANDLER mMsgNotifyVehicleDestroyed{};
    HSIMABLE mHubVehicles[kMaxUsers] = {};
    int mHubVehicleFEHandles[kMaxUsers] = {-1, -1};
    int mEmergencyHubVehicleFEHandles[kMaxUsers] = {-1, -1};
    // The custom slots' activities during gameplay (the play slot last).
    GActivity *mCustomActivities[kNumCustomHubs + 1] = {};
};
