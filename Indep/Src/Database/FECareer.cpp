/*
 * Holds the state of one career, from its starting values through play to the saved record and
 * back. Default builds a fresh career from the configured cash and bin, the constructor and the
 * base class's default hook both go through it, and SaveData and LoadData move the record as a
 * plain sequence of values whose order they must share. For hub cars, SetCarHandle looks up a
 * car's name, logo and worth once and keeps them beside the handle, so the getters just read
 * arrays. Split-screen flags and hub damage live in the same object but are not written to the
 * record.
 */
#include "Database/FECareer.hpp"

#include "Database/DAL/DALVehicleCommands.hpp"

#include "Database/FEUserProfile.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bStringHash.hpp"

#include <cstring>

int gStartingCash = 10000;
int IsCollectorsEdition = 0;
int sCareerStartBin = 0;

namespace FE::Career {

FECareer *FECareer::sInstance = nullptr;

namespace {

// The sort order, tutorial flags, loading screens, location, hub, name, eggs.
constexpr int kValuesAfterMessages = 7;

// Guards the hub arrays. The enum arguments arrive as plain ints, so a cast value such as
// INT_INVALID_CARTYPE (5) fails the slot test instead of indexing past slot 4.
bool InRange(int player, int hub, int slot) {
    return player >= 0 && player < FECareer::kNumPlayers && hub >= 0 && hub < NUM_HUBTYPES && slot >= 0 &&
           slot < HubCarInfoStruct::kNumSlots;
}

} // namespace

void FECareer::CreateInstance() {
    if (!sInstance)
        sInstance = new FECareer();
}

// Default rewrites a message's handle and flags but not its sort order, so the loop gives each
// message its complete starting value first.
FECareer::FECareer() : IMemcardSavable("FECareer", 1) {
    for (SMSMessage &m : SMSMessages)
        m = SMSMessage{};
    // CurrentCar and the hub arrays have no initializers of their own; this call gives them their
    // first values.
    Default();
}

// Destroying a record other than the shared one leaves sInstance pointing at the live one.
FECareer::~FECareer() {
    if (sInstance == this)
        sInstance = nullptr;
}

// Resets the saved progress, the hub cars of both players, the tips shown and the race-day record.
// Repair markers, split-screen settings and the hub damage maps keep their values; the last two
// have their own clear methods.
void FECareer::Default() {
    mHubEnteredFromCarSelect = false;
    CurrentCar[0] = CurrentCar[1] = kNoCar;
    for (HubCarInfoStruct &hub : mHubCarInfoStruct) {
        for (int p = 0; p < kNumPlayers; ++p) {
            hub.mBackupCarType[p] = INT_INVALID_CARTYPE;
            for (int s = 0; s < HubCarInfoStruct::kNumSlots; ++s) {
                hub.mCarHandle[s][p] = kNoCar;
                hub.mCarNameHash[s][p] = 0;
                hub.mCarManuLogoHash[s][p] = 0;
                hub.mCarResaleValue[s][p] = 0.0f;
            }
        }
    }
    CrewCarStyleTargetCar = 0;
    SpecialFlags = 0;
    AdaptiveDifficulty = 0;
    CareerRep = 0;
    SMSSortOrder = 0;
    TutorialFlags = 0;
    TimesShowenControllerConfigLoadingScreen = 0;
    mCareerFeLocation = 0;
    mCurrentHub = 0;
    // With the initial settings a career starts with 10000, or 20000 when IsCollectorsEdition is
    // nonzero.
    CurrentCash = gStartingCash + (IsCollectorsEdition ? 10000 : 0);
    CurrentBin = static_cast<uint8_t>(sCareerStartBin);
    for (int i = 0; i < kNumMessages; ++i) {
        SMSMessage &m = SMSMessages[i];
        // Each message starts with its own index as handle, 0 to 149, which fits the byte. The
        // handle goes in before the message is asked for its hash, and one whose string does not
        // exist is then marked kNoMessage and skips the tip test.
        m.Handle = static_cast<uint8_t>(i);
        m.Flags = 0;
        if (!Localize::DoesStringExist(m.GetMsgHash()))
            m.Handle = SMSMessage::kNoMessage;
        if (m.Handle != SMSMessage::kNoMessage && m.IsTip())
            m.Flags |= SMSMessage::kFlag_Tip;
    }
    std::memset(mCareerName, 0, sizeof mCareerName);
    mTipHasShownFlags.ClearAll();
    // Must come after the hub reset above, which would wipe these cars. The handles are written
    // directly, not through SetCarHandle, so the name, logo and value entries stay 0. Backup type
    // 0 is the grip slot, and the second player's CurrentCar stays kNoCar.
    if (SkipFE) {
        const uint32_t grip = bStringHash("350ZFPGREEN");
        const uint32_t drift = bStringHash("350ZFPGREENDRIFT");
        const uint32_t other = bStringHash("COBALTFPBLUE");
        const uint32_t cars[HubCarInfoStruct::kNumSlots] = {grip, drift, other, other, other};
        for (HubCarInfoStruct &hub : mHubCarInfoStruct)
            for (int p = 0; p < kNumPlayers; ++p) {
                for (int s = 0; s < HubCarInfoStruct::kNumSlots; ++s)
                    hub.mCarHandle[s][p] = cars[s];
                hub.mBackupCarType[p] = 0;
            }
        CurrentCar[0] = grip;
    }
    mCustomRaceDayMemcard.Default();
    mEasterEggs = 0;
}

void FECareer::SetCareerName(const char *name) {
    std::memset(mCareerName, 0, sizeof mCareerName);
    // The chunk keeps all 32 bytes: a 32-character name fills it.
    if (name)
        std::memcpy(mCareerName, name, strnlen(name, sizeof mCareerName));
}

void FECareer::GetCareerName(char *out, int size) const {
    if (!out || size <= 0)
        return;
    const size_t n = strnlen(mCareerName, sizeof mCareerName);
    // Leaves room for the terminator: a 32-character name and a size of 8 keep 7 characters and
    // put the terminator in out[7], while a size of 33 or more holds the full name.
    const size_t keep = n < static_cast<size_t>(size) ? n : static_cast<size_t>(size) - 1;
    std::memcpy(out, mCareerName, keep);
    out[keep] = '\0';
}

// Stores a handle with the details derived from it. The values are a snapshot: a later change to
// the car shows here after another call. Passing kNoCar empties the slot, and a handle with no
// record in the stable is still stored, with both hashes 0.
void FECareer::SetCarHandle(uint32_t handle, int player, eHubType hub, DAL_HUB_CARS slot) {
    if (!InRange(player, hub, slot))
        return;
    uint32_t nameHash = 0, logoHash = 0;
    float value = 0.0f;
    if (handle != kNoCar) {
        UserProfile *profile = UserProfile::Get(0);
        FECarRecord *car = profile ? profile->GetCarStable().GetCarRecordByHandle(handle) : nullptr;
        if (car && !car->IsFree()) {
            logoHash = car->GetManuLogoHash();
            nameHash = car->GetShortNameHash();
        }
        // The car's worth is that of its active blueprint.
        DALVehicleCommands::GetActiveBlueprintNumber active(handle);
        gTheDALManager.HandleCommand(&active, -1);
        // BLUEPRINT_MAX means no active blueprint was found, and the value then stays 0.
        if (active.Number != BLUEPRINT_MAX) {
            DALVehicleCommands::GetCarTotalValue total(handle, active.Number);
            gTheDALManager.HandleCommand(&total, -1);
            value = total.mValue;
        }
    }
    HubCarInfoStruct &info = mHubCarInfoStruct[hub];
    info.mCarHandle[slot][player] = handle;
    info.mCarNameHash[slot][player] = nameHash;
    info.mCarResaleValue[slot][player] = value;
    info.mCarManuLogoHash[slot][player] = logoHash;
}

uint32_t FECareer::GetCarHandle(int player, eHubType hub, DAL_HUB_CARS slot) const {
    return InRange(player, hub, slot) ? mHubCarInfoStruct[hub].mCarHandle[slot][player] : kNoCar;
}
uint32_t FECareer::GetCarNameHash(int player, eHubType hub, DAL_HUB_CARS slot) const {
    return InRange(player, hub, slot) ? mHubCarInfoStruct[hub].mCarNameHash[slot][player] : 0;
}
uint32_t FECareer::GetCarManuLogoHash(int player, eHubType hub, DAL_HUB_CARS slot) const {
    return InRange(player, hub, slot) ? mHubCarInfoStruct[hub].mCarManuLogoHash[slot][player] : 0;
}
float FECareer::GetCarResaleValue(int player, eHubType hub, DAL_HUB_CARS slot) const {
    return InRange(player, hub, slot) ? mHubCarInfoStruct[hub].mCarResaleValue[slot][player] : 0.0f;
}
// Out of range gives 5, the same value Default stores, because 0 would read as the grip slot.
uint8_t FECareer::GetBackupCarType(int player, eHubType hub) const {
    return InRange(player, hub, 0) ? mHubCarInfoStruct[hub].mBackupCarType[player]
                                   : static_cast<uint8_t>(INT_INVALID_CARTYPE);
}
void FECareer::SetBackupCarType(uint8_t slot, int player, eHubType hub) {
    if (InRange(player, hub, 0))
        mHubCarInfoStruct[hub].mBackupCarType[player] = slot;
}

// One bit per event, so event 3 sets 0x8. The limit of 32 also keeps the shift defined, since
// shifting a 32-bit value by 32 or more is undefined.
void FECareer::SetSSEventsPlayed(uint32_t n) {
    if (n < 32)
        ssEventsPlayed |= 1u << n;
}
bool FECareer::GetSSEventsPlayed(uint32_t n) const {
    return n < 32 && (ssEventsPlayed & (1u << n)) != 0;
}
void FECareer::SetSSEventsNoCars(uint32_t n, int player) {
    if (n < 32 && player >= 0 && player < kNumPlayers)
        ssEventsNoCars[player] |= 1u << n;
}
bool FECareer::GetSSEventsNoCars(uint32_t n, int player) const {
    return n < 32 && player >= 0 && player < kNumPlayers && (ssEventsNoCars[player] & (1u << n)) != 0;
}
// The player ports are left as they are. An index of -1 means no event is to be locked.
void FECareer::ClearSSHubSettings() {
    ssEventsNoCars[0] = ssEventsNoCars[1] = 0;
    ssDriverAssistLevel[0] = ssDriverAssistLevel[1] = 0;
    ssEventsPlayed = 0;
    ssEventIndexToBeLocked = -1;
}
int8_t FECareer::GetSSPlayerPort(int player) const {
    return player >= 0 && player < kNumPlayers ? ssPlayerPorts[player] : 0;
}
void FECareer::SetSSPlayerPort(int player, int8_t port) {
    if (player >= 0 && player < kNumPlayers)
        ssPlayerPorts[player] = port;
}

VehicleDB::eCarDamageLevel FECareer::GetCustomHubDamageInfo(uint32_t carHandle, int hub) {
    if (hub < 0 || hub >= NUM_HUBTYPES)
        return VehicleDB::DAMAGE_REPAIRED;
    // Asking about an unknown car adds it to the map as repaired, which is why this getter is not
    // const; a level already held is returned unchanged.
    return mCustomHubDamageInfoMap[hub].try_emplace(carHandle, VehicleDB::DAMAGE_REPAIRED).first->second;
}

void FECareer::SetCustomHubDamageInfo(uint32_t carHandle, int hub, VehicleDB::eCarDamageLevel level) {
    if (hub < 0 || hub >= NUM_HUBTYPES || level < 0 || level > VehicleDB::DAMAGE_TOTALED)
        return;
    mCustomHubDamageInfoMap[hub][carHandle] = level;
}

// Hub -1 empties both maps, and other values outside the hub range do nothing.
void FECareer::ClearCustomHubDamageInfo(int hub) {
    if (hub == -1) {
        for (auto &map : mCustomHubDamageInfoMap)
            map.clear();
    } else if (hub >= 0 && hub < NUM_HUBTYPES) {
        mCustomHubDamageInfoMap[hub].clear();
    }
}

// Writes 486 values: 3, then 4 for each of 5 slots, 5 progress values, the message count, 3 for
// each of 150 messages, and 7 more. Just the first player's car and career hub are included.
// Adding, removing or moving a value here needs the same change in LoadData, and one added after
// the messages also changes kValuesAfterMessages.
void FECareer::SaveData(int) {
    WriteIntToChunk(static_cast<int>(CurrentCar[0]), 0);
    WriteIntToChunk(mHubEnteredFromCarSelect ? 1 : 0, 0);
    const HubCarInfoStruct &hub = mHubCarInfoStruct[HUBTYPE_CAREER];
    WriteIntToChunk(hub.mBackupCarType[0], 0);
    for (int s = 0; s < HubCarInfoStruct::kNumSlots; ++s) {
        WriteIntToChunk(static_cast<int>(hub.mCarHandle[s][0]), 0);
        WriteIntToChunk(static_cast<int>(hub.mCarNameHash[s][0]), 0);
        WriteIntToChunk(static_cast<int>(hub.mCarManuLogoHash[s][0]), 0);
        WriteFloatToChunk(hub.mCarResaleValue[s][0], 0);
    }
    WriteIntToChunk(static_cast<int>(SpecialFlags), 0);
    WriteIntToChunk(CurrentBin, 0);
    WriteIntToChunk(CurrentCash, 0);
    WriteIntToChunk(CareerRep, 0);
    WriteIntToChunk(AdaptiveDifficulty, 0);
    WriteIntToChunk(kNumMessages, 0);
    for (const SMSMessage &m : SMSMessages) {
        WriteIntToChunk(m.Handle, 0);
        WriteIntToChunk(m.Flags, 0);
        WriteIntToChunk(m.SortOrder, 0);
    }
    WriteIntToChunk(SMSSortOrder, 0);
    WriteIntToChunk(TutorialFlags, 0);
    WriteIntToChunk(TimesShowenControllerConfigLoadingScreen, 0);
    WriteIntToChunk(mCareerFeLocation, 0);
    WriteIntToChunk(static_cast<int>(mCurrentHub), 0);
    WriteStringToChunk(mCareerName, kCareerNameSize, 0);
    WriteIntToChunk(static_cast<int>(mEasterEggs), 0);
}

// Members are assigned as they are read, so a false result can leave the record partly loaded.
bool FECareer::LoadData(int) {
    CurrentCar[0] = static_cast<uint32_t>(ReadInt(true));
    mHubEnteredFromCarSelect = ReadInt(true) > 0;
    HubCarInfoStruct &hub = mHubCarInfoStruct[HUBTYPE_CAREER];
    hub.mBackupCarType[0] = static_cast<uint8_t>(ReadInt(true));
    for (int s = 0; s < HubCarInfoStruct::kNumSlots; ++s) {
        hub.mCarHandle[s][0] = static_cast<uint32_t>(ReadInt(true));
        hub.mCarNameHash[s][0] = static_cast<uint32_t>(ReadInt(true));
        hub.mCarManuLogoHash[s][0] = static_cast<uint32_t>(ReadInt(true));
        hub.mCarResaleValue[s][0] = ReadFloat(true);
    }
    SpecialFlags = static_cast<uint32_t>(ReadInt(true));
    CurrentBin = static_cast<uint8_t>(ReadInt(true));
    CurrentCash = ReadInt(true);
    CareerRep = ReadInt(true);
    AdaptiveDifficulty = static_cast<int16_t>(ReadInt(true));
    // The count steers the loop below, so a failed read is caught before it is used. A count of
    // 150 needs 150 * 3 + 7 = 457 values left; the sum is done in 64 bits because a huge count
    // times 3 would overflow an int.
    const int count = ReadInt(true);
    if (AbortLoad())
        return false;
    // Three values a message and seven after them: a count that runs past
    // the record fails the load; messages past the 150 held are read and
    // dropped.
    if (count < 0 || static_cast<int64_t>(count) * 3 + kValuesAfterMessages > GetNumValuesLeft())
        return false;
    for (int i = 0; i < count; ++i) {
        const int handle = ReadInt(true);
        const int flags = ReadInt(true);
        const int order = ReadInt(true);
        if (AbortLoad())
            return false;
        // Surplus messages still have their three values read so that the sort order and what
        // follows line up. With a count under 150, the remaining messages keep what they held
        // before the load.
        if (i < kNumMessages) {
            SMSMessages[i].Handle = static_cast<uint8_t>(handle);
            SMSMessages[i].Flags = static_cast<uint8_t>(flags);
            SMSMessages[i].SortOrder = static_cast<uint16_t>(order);
        }
    }
    SMSSortOrder = static_cast<uint16_t>(ReadInt(true));
    TutorialFlags = static_cast<uint8_t>(ReadInt(true));
    TimesShowenControllerConfigLoadingScreen = static_cast<uint8_t>(ReadInt(true));
    mCareerFeLocation = static_cast<uint8_t>(ReadInt(true));
    mCurrentHub = static_cast<uint32_t>(ReadInt(true));
    ReadString(mCareerName, kCareerNameSize, true);
    mEasterEggs = static_cast<uint32_t>(ReadInt(true));
    return !AbortLoad();
}

} // namespace FE::Career
