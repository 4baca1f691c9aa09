/*
 * Declares the opponent objects, the interfaces they are reached through and the manager that
 * stores and finds them. GOpponent holds the state common to both kinds; the human and artificial
 * branches add interfaces layer by layer, and the two local classes at the ends are what the
 * manager's records are sized for. Callers keep a GIOpponent pointer or an id, and get from one to
 * the other through the manager's map or its iterator. The manager also fronts the pickers that
 * choose which characters race, and FindPresetRide walks a character's cars to find one that a
 * caller's test accepts.
 */
#pragma once
// Opponents: everyone who takes part in race-day events, a local player or a
// computer driver. They outlive single races (damage, grid place and target
// time carry between heats), live in place in the manager's twelve records
// and are known everywhere else by their 32-bit id.

#include <cstdint>
#include <map>
#include <new>
#include <vector>

#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "UCOM/UCOM.hpp"
#include "World/VehicleCustomizations.hpp"

struct FECarRecord;
class GCharacter;
class GRacerInfo;
class IPlayer;
class ISimable;
class IVehicle;
class RideInfo;
class GOfflineOpponentPicker;
class GOnlineOpponentPicker;
namespace Attrib::Gen {
class gameplay;
}

// The manager files opponents under this interface: its map and its iterator hand out GIOpponent
// pointers, so code that holds one treats a player and a computer driver alike.
class GIOpponent : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(GIOpponent)
    static constexpr int NOT_IN_GRID = -1;

    // In GOpponent the calls EnterHub, EnterRace, Disconnect and Destroy each assign one of these
    // without looking at the old value, so the order of states is up to the caller. A new opponent
    // starts as kStatus_Joining, not kStatus_Free.
    enum OpponentStatus {
        kStatus_Free = 0,
        kStatus_Joining = 1,
        kStatus_Hub = 2,
        kStatus_Racing = 3,
        kStatus_Disconnected = 4,
        kStatus_Clean = 5,
    };
    // The digits in kDamageSeverity_1 and kDamageSeverity_2 are not their values, which are 2 and
    // 3; compare by name, not by number.
    enum DamageSeverity {
        kDamageSeverity_None = 0,
        kDamageSeverity_Cosmetic = 1,
        kDamageSeverity_1 = 2,
        kDamageSeverity_2 = 3,
        kDamageSeverity_Totalled = 4,
    };
    enum PerformanceLevel {
        kPerformanceLevel_Min = 0,
        kPerformanceLevel_Current = 1,
        kPerformanceLevel_Max = 2
    };
    enum Flags { kFlag_LowResolution = 2 };

    explicit GIOpponent(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~GIOpponent() override {}

    virtual unsigned int Id() const = 0;
    virtual void Prepare(Flags flags) = 0;
    virtual void Cleanup() = 0;
    virtual void Disconnect() = 0;
    virtual void Destroy() = 0;
    virtual const char *GetOpponentName() const = 0;
    virtual OpponentStatus GetStatus() const = 0;
    virtual void EnterHub() = 0;
    virtual void EnterRace() = 0;
    virtual ISimable *GetSimable() const = 0;
    virtual unsigned int GetVehicleKey() const = 0;
    virtual float GetPerformanceLevel(PerformanceLevel level) const = 0;
    virtual void StoreDamageData() = 0;
    virtual void RestoreDamage() = 0;
    virtual float GetDamageLevel() const = 0;
    virtual void SetDamageLevel(float d) = 0;
    virtual float GetInitialDamageLevel() const = 0;
    virtual void SetInitialDamageLevel(float d) = 0;
    virtual void RepairDamage() = 0;
    virtual void RepairCareerDamage() = 0;
    virtual void RepairEngineDamage() = 0;
    virtual float GetDynamicTargetTime() const = 0;
    virtual void SetDynamicTargetTime(float t) = 0;
    virtual DamageSeverity GetDamageSeverity() const = 0;
    virtual int GetGridNumber() const = 0;
    virtual void SetGridNumber(int grid) = 0;
    virtual bool IsHidden() const = 0;
    virtual void SetHidden(bool hidden) = 0;
    virtual void RequestDamageStoreAndRepair() = 0;
    virtual void RequestDamageRepair() = 0;
    virtual int GetIndex() const = 0;

    // Grades a damage level without needing an opponent; the virtual overload without a parameter
    // feeds it the opponent's own level.
    static DamageSeverity GetDamageSeverity(float d);
};

// A marker without methods of its own: what counts is whether an object has this interface.
// GIHumanOpponent and GILocalArtificalOpponent work the same way.
class GILocalOpponent : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(GILocalOpponent)
    explicit GILocalOpponent(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
};

class GIHumanOpponent : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(GIHumanOpponent)
    explicit GIHumanOpponent(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
};

class GIArtificalOpponent : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(GIArtificalOpponent)
    explicit GIArtificalOpponent(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    // The gameplay character object, or null when none is loaded.
    virtual GCharacter *GetCharacter() const = 0;
    // Stays available while GetCharacter returns null, because the opponent stores the key itself.
    virtual unsigned int GetCharacterKey() const = 0;
};

class GILocalHumanOpponent : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(GILocalHumanOpponent)
    explicit GILocalHumanOpponent(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    virtual void SetPlayer(IPlayer *player) = 0;
    virtual IPlayer *GetPlayer() const = 0;
    // The player's settings index; -1 without a player.
    virtual int GetPlayerIndex() const = 0;
    // The career car of the player's index (a car stable handle).
    virtual uint32_t GetCarHandle() const = 0;
    virtual void SetCarHandle(uint32_t handle) = 0;
};

class GILocalArtificalOpponent : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(GILocalArtificalOpponent)
    explicit GILocalArtificalOpponent(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
};

// UCOM::Object stands first in the base list because bases are built in that order: the object
// part exists before GIOpponent's constructor receives it as owner, and it is destroyed after the
// interface.
class GOpponent : public UCOM::Object, public GIOpponent {
public:
    static constexpr int kNameSize = 32;

    GOpponent(int index, unsigned int id, unsigned int interfaces);
    ~GOpponent() override;

    unsigned int Id() const override { return mId; }
    void Prepare(Flags) override {}
    // Passes false for both kill flags; code that wants the entity or the simable killed has to
    // call CleanupOpponent itself.
    void Cleanup() override { CleanupOpponent(false, false); }
    void Disconnect() override { mStatus = kStatus_Disconnected; }
    // Frees nothing: the opponent is only marked, and the object stays in its record.
    void Destroy() override { mStatus = kStatus_Clean; }
    // Points into the opponent itself, so the text changes with SetOpponentName and must not be
    // used after the opponent is gone.
    const char *GetOpponentName() const override { return mOpponentName; }
    OpponentStatus GetStatus() const override { return mStatus; }
    void EnterHub() override { mStatus = kStatus_Hub; }
    void EnterRace() override { mStatus = kStatus_Racing; }
    // Looked up from the stored handle on each call, so GOpponent keeps no simable pointer that
    // could go stale.
    ISimable *GetSimable() const override { return FindSimable(mHSimable); }
    // The common class knows no vehicle and answers 0; the human and artificial classes override
    // this.
    unsigned int GetVehicleKey() const override { return 0; }
    float GetPerformanceLevel(PerformanceLevel level) const override;
    void StoreDamageData() override {}
    void RestoreDamage() override {}
    float GetDamageLevel() const override { return mDamageLevel; }
    // Stored as given, without a range check, and the initial level is left alone because it has
    // its own setter.
    void SetDamageLevel(float d) override { mDamageLevel = d; }
    float GetInitialDamageLevel() const override { return mInitialDamageLevel; }
    void SetInitialDamageLevel(float d) override { mInitialDamageLevel = d; }
    // The level is cleared; a car on the road is repaired by the career.
    void RepairDamage() override;
    void RepairCareerDamage() override;
    void RepairEngineDamage() override;
    float GetDynamicTargetTime() const override { return mDynamicTargetTime; }
    void SetDynamicTargetTime(float t) override { mDynamicTargetTime = t; }
    // The GIOpponent:: prefix is required: this override hides the static overload of the same
    // name, so an unqualified call with an argument would not compile. The grade is worked out
    // from the current level each time and is not stored.
    DamageSeverity GetDamageSeverity() const override { return GIOpponent::GetDamageSeverity(mDamageLevel); }
    int GetGridNumber() const override { return mGridNum; }
    void SetGridNumber(int grid) override { mGridNum = grid; }
    bool IsHidden() const override { return mHidden; }
    void SetHidden(bool hidden) override { mHidden = hidden; }
    // Only a car with an attachment system is repaired, once that system has
    // finished loading; until then the request counts as pending.
    void RequestDamageStoreAndRepair() override { RequestRepair(true); }
    void RequestDamageRepair() override { RequestRepair(false); }
    int GetDamageRequestPending() const { return mDamageRequestPending; }
    int GetIndex() const override { return mIndex; }

    // A null simable clears the link by storing a default handle.
    void SetSimable(ISimable *simable) { mHSimable = simable ? simable->GetInstanceHandle() : HSIMABLE{}; }
    // At most 31 characters and the terminator.
    void SetOpponentName(const char *name);
    void CleanupOpponent(bool killEntity, bool killSimable);

protected:
    void RequestRepair(bool store);
    // Static, so that it fits a plain function pointer, with the opponent coming back as void *.
    // GOpponent has more than one base, so a GIOpponent pointer turned into void * can hold
    // another address than the GOpponent pointer: hand over exactly the type that is cast back.
    static int OnRepairLoaded(void *opponent);
    static int OnStoreAndRepairLoaded(void *opponent);

    HSIMABLE mHSimable{};
    OpponentStatus mStatus = kStatus_Joining;
    char mOpponentName[kNameSize] = "";
    unsigned int mId = 0;
    int mIndex = -1;
    float mDamageLevel = 0.0f;
    float mInitialDamageLevel = 0.0f;
    float mDynamicTargetTime = 0.0f;
    int mGridNum = NOT_IN_GRID;
    bool mHidden = false;
    int mDamageRequestPending = 0;
};

class GHumanOpponent : public GOpponent, public GIHumanOpponent {
public:
    // Each layer adds the interfaces it brings before passing the count down: a derived class
    // passes only its own, and the 1 added here stands for GIHumanOpponent.
    GHumanOpponent(int index, unsigned int id, unsigned int interfaces)
        : GOpponent(index, id, interfaces + 1), GIHumanOpponent(this) {}
};

class GLocalHumanOpponent : public GHumanOpponent, public GILocalOpponent, public GILocalHumanOpponent {
public:
    GLocalHumanOpponent(int index, unsigned int id, const char *name);

    void Prepare(Flags flags) override;
    ISimable *GetSimable() const override;
    unsigned int GetVehicleKey() const override;
    void SetPlayer(IPlayer *player) override { mPlayer = player; }
    IPlayer *GetPlayer() const override { return mPlayer; }
    int GetPlayerIndex() const override;
    uint32_t GetCarHandle() const override;
    void SetCarHandle(uint32_t handle) override;
    // The car of the car handle in the first user profile's stable; null
    // without a profile or such a car.
    FECarRecord *GetCarRecord() const;
    // Refers to the opponent's own member, so the reference is good only as long as the opponent
    // lives.
    const VehicleCustomizations &GetVehicleCustomizations() const { return mCustomizations; }

private:
    // Not owned: the class has no destructor of its own, so the player is left alone when the
    // opponent goes.
    IPlayer *mPlayer = nullptr;
    VehicleCustomizations mCustomizations;
};

class GArtificalOpponent : public GOpponent, public GIArtificalOpponent {
public:
    GArtificalOpponent(int index, unsigned int id, unsigned int characterKey, unsigned int interfaces);

    GCharacter *GetCharacter() const override;
    unsigned int GetCharacterKey() const override { return mCharacterKey; }
    unsigned int GetVehicleKey() const override;
    void Cleanup() override;
    IVehicle *CreateVehicle(DriverClass driverClass, Flags flags);
    IVehicle *CreateVehicle(unsigned int key, RideInfo *ride, DriverClass driverClass, Flags flags);

protected:
    unsigned int mCharacterKey = 0;
};

class GLocalArtificalOpponent : public GArtificalOpponent,
                                public GILocalOpponent,
                                public GILocalArtificalOpponent {
public:
    GLocalArtificalOpponent(int index, unsigned int id, unsigned int characterKey, int racerIndex);

    void Prepare(Flags flags) override;
    // Hides both CreateVehicle overloads of GArtificalOpponent and overrides neither, since they
    // are not virtual. A call through a GArtificalOpponent pointer runs the base version, and the
    // four-argument form needs the base class name in front when called on this class.
    IVehicle *CreateVehicle(DriverClass driverClass, Flags flags);
    int GetRacerIndex() const { return mRacerIndex; }

private:
    // Kept besides GOpponent's mIndex; the two come from separate constructor arguments and need
    // not agree.
    int mRacerIndex = 0;
};

class GOpponentManager;

// Walks the manager's opponents in ascending id order.
class GOpponentIterator {
public:
    // Holds a plain map iterator, so adding opponents or removing others leaves it usable, while
    // removing the opponent it stands on makes it invalid. Advance past an opponent before
    // removing it.
    GOpponentIterator(const GOpponentManager *manager,
                      std::map<unsigned int, GIOpponent *>::const_iterator at)
        : mManager(manager), mAt(at) {}
    bool IsValid() const;
    // At the end this gives null and Advance stays put, so a loop may test either IsValid or the
    // pointer.
    GIOpponent *Get() const { return IsValid() ? mAt->second : nullptr; }
    void Advance() {
        if (IsValid())
            ++mAt;
    }

private:
    const GOpponentManager *mManager;
    std::map<unsigned int, GIOpponent *>::const_iterator mAt;
};

class GOpponentManager {
public:
    // Also bounds the record indexes, which run from 0 to 11.
    static constexpr int kMaxRecords = 12;

    enum OpponentRecordState {
        kState_None = 0,
        kState_LocalHuman = 1,
        kState_LocalArtifical = 2,
        kState_RemoteHuman = 3,
        kState_RemoteArtifical = 4,
    };
    // Raw storage for one opponent plus a tag for the kind that lives in it. The bytes say nothing
    // about their type, so mState has to be kept in step with them.
    struct GOpponentRecord {
        OpponentRecordState mState = kState_None;
        // Takes the size of the larger local class and the alignment of GLocalHumanOpponent.
        // Another class to be built in a record has to join the size expression and must not need
        // stricter alignment.
        alignas(GLocalHumanOpponent) unsigned char mOpponent[sizeof(GLocalHumanOpponent) >
                                                                     sizeof(GLocalArtificalOpponent)
                                                                 ? sizeof(GLocalHumanOpponent)
                                                                 : sizeof(GLocalArtificalOpponent)];
    };

    static GOpponentManager *sOpponentManager;
    static void Init();
    static void Shutdown();

    GOpponentManager();
    ~GOpponentManager();
    // A copy would duplicate the bytes of live opponents, while the copied map still pointed into
    // the records of the first manager.
    GOpponentManager(const GOpponentManager &) = delete;
    GOpponentManager &operator=(const GOpponentManager &) = delete;

    // Hands out untyped storage, not an opponent: the caller constructs the object in it and needs
    // the index to release the same record later.
    void *GetAvailableOpponentBuffer(int &index, OpponentRecordState state);
    void ReleaseOpponentBuffer(int index);
    // The opponent with the id: the one filed already, else a new one; null
    // when every record is in use.
    GIOpponent *CreateLocalHuman(const char *name, unsigned int id);
    GIOpponent *CreateLocalAI(unsigned int characterKey, unsigned int id, int racerIndex);
    GIOpponent *Find(unsigned int id) const;
    int GetOpponentCount() const { return static_cast<int>(mOpponents.size()); }
    GOpponentIterator GetIterator() const { return GOpponentIterator(this, mOpponents.begin()); }
    GIOpponent *GetOpponent(IPlayer *player) const;
    GIOpponent *GetPlayerOpponentByIndex(int i) const;
    void RemoveFlaggedOpponents();
    void RemoveAllOpponents();
    // The first id is 0, so 0 is a real id and no sign of failure. The counter is static: it
    // belongs to the class and not to one manager.
    static unsigned int GetNextOfflineId() { return sNextOfflineId++; }
    // An index outside the records reads as kState_None, the same answer as for a free record.
    int GetRecordState(int index) const {
        return index >= 0 && index < kMaxRecords ? mOpponentBuffer[index].mState : kState_None;
    }

    // Pickers of the race day's cast.
    void SetupHubOpponents();
    // The cast of a race day that need not be the current one.
    void SetupHubOpponents(const Attrib::Gen::gameplay *hub);
    void PopulateRaceList();
    // Returned by value: changing the list does not change the cast.
    std::vector<unsigned int> GetHubOpponents() const;
    // The i-th character picked for the next race; 0 beyond the list.
    unsigned int GetCharacter(unsigned int i) const;
    // The character's car for this race's blueprint; null when it has none.
    static const char *GetPresetRide(unsigned int characterKey);
    // The first of the character's preset rides (in list order) whose
    // collection exists and that `fits` accepts; null when none does.
    template <class Fits> static const char *FindPresetRide(unsigned int characterKey, Fits fits);
    void OpponentTotalled(unsigned int characterKey);
    void ClearOpponentPickers();
    static bool IsKingPresent();

    GOfflineOpponentPicker *GetOfflinePicker() const { return mOfflinePicker; }

private:
    friend class GOpponentIterator;
    void Remove(std::map<unsigned int, GIOpponent *>::iterator at);

    // The key order gives the iterator its ascending walk. The objects pointed to live in the
    // records, so an entry must not outlast its object.
    std::map<unsigned int, GIOpponent *> mOpponents;
    GOpponentRecord mOpponentBuffer[kMaxRecords];
    // Held by pointer, so this header gets by with forward declarations of the pickers.
    GOfflineOpponentPicker *mOfflinePicker = nullptr;
    GOnlineOpponentPicker *mOnlinePicker = nullptr;
    static inline unsigned int sNextOfflineId = 0;
};

// Defined down here because it reads mOpponents, which needs the complete manager class; the
// friend declaration there grants the access.
inline bool GOpponentIterator::IsValid() const {
    return mManager && mAt != mManager->mOpponents.end();
}

#include "AttribSys/AttribHash.hpp"
#include "Gameplay/GEventKeys.hpp"
#include "Generated/AttribSys/gameplay.hpp"
#include "Generated/AttribSys/presetride.hpp"

// Tries the rides one by one and stops at the first match. With rides A, B and C, where A has no
// collection and `fits` refuses B, the result is C's name. That name is the pointer held in the
// attribute, not a copy.
template <class Fits> const char *GOpponentManager::FindPresetRide(unsigned int characterKey, Fits fits) {
    const Attrib::Gen::gameplay character(characterKey);
    const Attrib::Attribute rides = character.Get(EventKeys::kPresetRide);
    for (uint32_t i = 0, n = rides.GetLength(); i < n; ++i) {
        bPtr32<const char> text;
        const char *name = rides.Get<bPtr32<const char>>(i, text) ? text.get() : nullptr;
        // An entry that cannot be read or holds no text is passed over; the search goes on with
        // the next one.
        if (!name)
            continue;
        const Attrib::Gen::presetride preset(Attrib::StringHash32(name));
        // The order matters: `fits` runs only on a preset whose collection exists, so the callers'
        // tests can read its fields without checking again.
        if (preset.GetConstCollection() && fits(preset))
            return name;
    }
    return nullptr;
}
