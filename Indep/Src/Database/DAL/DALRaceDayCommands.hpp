#pragma once
// The race-day commands: the settings screen's defaults, option lists and
// stored values (its full form of five rows and its plain form of the AI
// opponents only), and the five custom race-day slots of the career game:
// the race day being set up, the editor's view of a slot, the races it may
// hold and the race day it makes, finding, loading, naming, saving,
// deleting and cancelling slots.

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALRaceDay.hpp"

#include <cstdint>
#include <vector>

struct FESettingsListOption {
    char mString[64] = {};
    int32_t mData = 0;
};
using FESettingsList = std::vector<FESettingsListOption>;

class FETreeDataList;
class GHub;
struct FERaceDayManageScreenOptions;
struct FERaceDayEventManageModeScreenOptions;

namespace DALRaceDayCommands {

constexpr int kNumSettings = 5;
// The data-layer ids of the settings, in the settings screen's row order.
constexpr int kSettingIds[kNumSettings] = {INT_RACEDAY_GAME_TYPE, INT_RACEDAY_AI_OPPONENTS,
                                           INT_RACEDAY_COLLISIONS, INT_RACEDAY_MIN_PLAYERS,
                                           INT_RACEDAY_PRIVATE_RACE};

// The career game's custom hub of a slot 0 to 4; null for any other index
// or without the game.
GHub *SlotHub(int slot);
// True when a saved slot's name is `name`, ignoring case.
bool ExistsRaceDayWithName(const char *name);

// The profile's race day being set up, from scratch: the first unlocked
// track, difficulty 1, three repair markers and a race on each event.
class DefaultRaceDay : public DLCommandObject {
public:
    DefaultRaceDay(int index, int playMode) : mIndex(index), mPlayMode(playMode) {}
    int mIndex;
    int mPlayMode;

protected:
    void Execute() override;
};

class DefaultRaceDayEvents : public DLCommandObject {
public:
    explicit DefaultRaceDayEvents(int track) : mTrackLocation(track) {}
    int mTrackLocation;

protected:
    void Execute() override;
};

// The first unlocked grip race on the track (else the first of any type), two laps.
class DefaultRaceDayEvent : public DLCommandObject {
public:
    DefaultRaceDayEvent(int index, int track) : mIndex(index), mTrackLocation(track) {}
    int mIndex;
    int mTrackLocation;

protected:
    void Execute() override;
};

class RemoveEventFromList : public DLCommandObject {
public:
    RemoveEventFromList(int raceDay, int event) : mRaceDayIndex(raceDay), mEventIndex(event) {}
    int mRaceDayIndex;
    int mEventIndex;

protected:
    void Execute() override;
};

// A slot's record becomes the race day being played.
class LoadRaceDay : public DLCommandObject {
public:
    explicit LoadRaceDay(int slot) : mLoadSlotIndex(slot) {}
    int mLoadSlotIndex;

protected:
    void Execute() override;
};

// The slot's races, their statistics and its career progress go.
class DeleteRaceDay : public DLCommandObject {
public:
    explicit DeleteRaceDay(int slot) : mDeleteIndex(slot) {}
    int mDeleteIndex;

protected:
    void Execute() override;
};

class FindEmptyRaceDay : public DLCommandObject {
public:
    int mEmptySlotIndex = -1;

protected:
    void Execute() override;
};

class FindFirstSavedRaceDay : public DLCommandObject {
public:
    int mFirstSavedSlotIndex = -1;

protected:
    void Execute() override;
};

// The saved slots in order, as many as the array holds.
class FindAllSavedSlots : public DLCommandObject {
public:
    FindAllSavedSlots(uint32_t *slots, uint32_t capacity) : mSlotsArray(slots), mNumElements(capacity) {}
    uint32_t mNumSavedSlots = 0;
    uint32_t *mSlotsArray;
    uint32_t mNumElements;

protected:
    void Execute() override;
};

// The editor's view of slot 0 to 4: a saved slot's own settings and
// events, or for an empty one the choices of a new race day (the
// multiplayer form of the caller's play mode offers no repair markers).
class GetRaceDaySlotOptionsForIndex : public DLCommandObject {
public:
    GetRaceDaySlotOptionsForIndex(uint8_t slot, FERaceDayManageScreenOptions *data)
        : mRaceDayIndex(slot), mRaceDaySlotData(data) {}
    uint8_t mRaceDayIndex;
    FERaceDayManageScreenOptions *mRaceDaySlotData;

protected:
    void Execute() override;
};

// The races a slot's location offers, per mode page and race type: no class
// circuits unless the race day is played solo and no wheelie races at
// difficulty 1 or 2.
class GetRaceDayAvailableRaces : public DLCommandObject {
public:
    GetRaceDayAvailableRaces(const FERaceDayManageScreenOptions *slot,
                             FERaceDayEventManageModeScreenOptions *races)
        : mRaceDaySlotData(slot), mAvailableRaces(races) {}
    const FERaceDayManageScreenOptions *mRaceDaySlotData;
    FERaceDayEventManageModeScreenOptions *mAvailableRaces;

protected:
    void Execute() override;
};

// The slot's choices become the race day of slot mRaceDaySlotId, which is
// made the current hub.
class CreateActiveRaceDay : public DLCommandObject {
public:
    CreateActiveRaceDay(const FERaceDayManageScreenOptions *slot, uint8_t slotId,
                        const FERaceDayEventManageModeScreenOptions *races)
        : mRaceDaySlotData(slot), mRaceDaySlotId(slotId), mAvailableRaces(races) {}
    uint32_t mRaceDayHubKey = 0;
    const FERaceDayManageScreenOptions *mRaceDaySlotData;
    uint8_t mRaceDaySlotId;
    const FERaceDayEventManageModeScreenOptions *mAvailableRaces;

protected:
    void Execute() override;
};

// Player 0's race-day cars become the slot's preset cars.
class AddCarsToCustomChallengeRaceDay : public DLCommandObject {
public:
    explicit AddCarsToCustomChallengeRaceDay(uint8_t slot) : mRaceDaySlotId(slot) {}
    uint8_t mRaceDaySlotId;

protected:
    void Execute() override;
};

// Names the slot's record after the next free number and marks it saved.
class SaveActiveRaceDay : public DLCommandObject {
public:
    explicit SaveActiveRaceDay(uint8_t slot) : mRaceDaySlotId(slot) {}
    uint8_t mRaceDaySlotId;

protected:
    void Execute() override;
};

class CancelSaveForActiveRaceDay : public DLCommandObject {
public:
    explicit CancelSaveForActiveRaceDay(uint8_t slot) : mRaceDaySlotId(slot) {}
    uint8_t mRaceDaySlotId;

protected:
    void Execute() override;
};

class GetSharedRaceDaySaveName : public DLCommandObject {
public:
    explicit GetSharedRaceDaySaveName(uint8_t slot) : mRaceDaySlotId(slot) {}
    char mSaveName[64] = {};
    uint8_t mRaceDaySlotId;

protected:
    void Execute() override;
};

// One row per saved slot (its number and name) appended to the list.
class GetRaceDaySavesOptionsForShareScreen : public DLCommandObject {
public:
    explicit GetRaceDaySavesOptionsForShareScreen(FETreeDataList *list) : mpListOptions(list) {}
    FETreeDataList *mpListOptions;

protected:
    void Execute() override;
};

// Whether a saved slot holds the race day of a hub (or of a GUID).
class DoesUserHaveCustomHub : public DLCommandObject {
public:
    DoesUserHaveCustomHub(uint32_t hubKey, const char *guid) : mHubKey(hubKey), mHubGUID(guid) {}
    bool ExistsLocal = false;
    uint32_t LocalKey = 0;
    uint32_t mHubKey;
    const char *mHubGUID;

protected:
    void Execute() override;
};

// The settings a race day starts with: a split-screen one unranked and
// without AI opponents.
class DefaultRaceDaySettings : public DLCommandObject {
public:
    explicit DefaultRaceDaySettings(int playMode) : mPlayMode(playMode) {}
    int mPlayMode;

protected:
    void Execute() override;
};

// Empties and fills the five lists (in the settings screen's row order).
class GetRaceDaySettingsScreenOptions : public DLCommandObject {
public:
    explicit GetRaceDaySettingsScreenOptions(FESettingsList *lists) : mpScreenOptions(lists) {}
    FESettingsList *mpScreenOptions;

protected:
    void Execute() override;
};

// The split-screen form: list 0 only, the AI opponents off and on.
class GetRaceDaySettingsScreenOptionsSD : public GetRaceDaySettingsScreenOptions {
public:
    using GetRaceDaySettingsScreenOptions::GetRaceDaySettingsScreenOptions;

protected:
    void Execute() override;
};

// The stored value of each of the five rows (0 when unanswered).
class GetRaceDaySettingsScreenData : public DLCommandObject {
public:
    explicit GetRaceDaySettingsScreenData(int *values) : mpData(values) {}
    int *mpData;

protected:
    void Execute() override;
};

// The split-screen form: value 0 is the AI opponents; the others are left.
class GetRaceDaySettingsScreenDataSD : public GetRaceDaySettingsScreenData {
public:
    using GetRaceDaySettingsScreenData::GetRaceDaySettingsScreenData;

protected:
    void Execute() override;
};

} // namespace DALRaceDayCommands
