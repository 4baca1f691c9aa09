/*
 * Chooses the computer drivers of a race day in stages. SetupHubOpponents sorts characters into
 * named, rival and ordinary lists, PopulateRaceList merges these into the order for the next race,
 * and PickOpponents keeps the ones that own a suitable car. The last stage only filters what
 * PopulateRaceList left in mRaceOpponents, so that call has to come first. The online picker has a
 * single list and filters it directly; both share the character data, the pool and the car test in
 * FindFitRide.
 */
#include "Gameplay/GOpponentPicker.hpp"

#include <algorithm>

#include "AttribSys/AttribHash.hpp"
#include "Gameplay/GEventKeys.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRuntimeInstance.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Generated/AttribSys/presetride.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/CarInfo.hpp"
#include "World/CarPartDatabase.hpp"

namespace {

// A missing attribute reads as 0. A character without any of them is therefore type 0 with a band
// from 0 to 0, and suits difficulty 0 alone.
int IntAttribute(const Attrib::Instance &o, uint32_t key) {
    const void *p = o.GetAttributePointer(key, 0);
    return p ? *static_cast<const int32_t *>(p) : 0;
}

// The attributes that decide where a character may appear. The code here treats type 0 as an
// ordinary driver, 2 as a rival and 3 as a king.
struct CharacterInfo {
    int type, from, to, hdOnly;
    explicit CharacterInfo(unsigned int key) {
        const Attrib::Gen::gameplay c(key);
        type = IntAttribute(c, EventKeys::kOpponentType);
        from = IntAttribute(c, EventKeys::kDifficultyFilterFrom);
        to = IntAttribute(c, EventKeys::kDifficultyFilterTo);
        hdOnly = IntAttribute(c, EventKeys::kHDonly);
    }
    // Both ends count: a band from 1 to 2 suits 1 and 2 but not 0 or 3. A band with its ends
    // reversed suits nothing.
    bool Suits(int d) const { return from <= d && d <= to; }
};

// The character pool's keys, in list order.
std::vector<unsigned int> Pool() {
    std::vector<unsigned int> keys;
    const Attrib::Gen::gameplay pool(EventKeys::kCharacterPool);
    const Attrib::Attribute children = pool.Get(EventKeys::kChildren);
    for (uint32_t i = 0, n = children.GetLength(); i < n; ++i) {
        GCollectionKey k;
        // Unreadable entries are left out. A key listed twice stays twice, so callers that need
        // unique keys check for themselves.
        if (children.Get<GCollectionKey>(i, k))
            keys.push_back(k.GetCollectionKey());
    }
    return keys;
}

int HubDifficulty(const Attrib::Gen::gameplay *hub) {
    return hub ? IntAttribute(*hub, EventKeys::kDifficultyLevel) : 0;
}

bool IsWheelieType(int t) {
    return t >= 19 && t <= 21;
}

bool IsWheelieRace() {
    return IsWheelieType(GRaceStatus::GetRaceType());
}

int RaceBlueprint() {
    return GRaceStatus::fObj ? GRaceStatus::fObj->GetAppropriateBlueprintType() : 0;
}

// Keeps the order of the list and the first of any repeats: A, B, A becomes A, B. A rival who is
// also a named opponent loses the second entry here.
std::vector<unsigned int> KeepFit(const std::vector<unsigned int> &list, bool wheelie) {
    std::vector<unsigned int> kept;
    const int blueprint = RaceBlueprint();
    for (unsigned int key : list)
        if (FindFitRide(key, blueprint, wheelie) && std::find(kept.begin(), kept.end(), key) == kept.end())
            kept.push_back(key);
    return kept;
}

} // namespace

const char *FindFitRide(unsigned int characterKey, int blueprint, bool wheelie) {
    return GOpponentManager::FindPresetRide(characterKey, [&](const Attrib::Gen::presetride &preset) {
        const unsigned int car = preset.CarType().GetCollectionKey();
        // Both tests use the preset alone or its car key; FindPresetRide has already made sure
        // that the preset exists.
        if ((wheelie && !GOfflineOpponentPicker::CanWheelie(car)) || preset.BluePrint() != blueprint)
            return false;
        const Attrib::Gen::pvehicle pv(car);
        // The layout has to be there before MODEL is read below.
        if (!pv.GetConstCollection() || !pv.GetLayoutPointer())
            return false;
        const char *model = pv.MODEL().GetString();
        // A model without a name, or one that the part database cannot turn into a valid car type,
        // makes the ride unfit, and the search moves on to the character's next ride.
        return model && ValidCarType(CarPartDB.GetCarType(bStringHash(model)));
    });
}

const Attrib::Gen::gameplay *GOfflineOpponentPicker::CurrentHub() {
    const GHub *hub = GTorquewayGame::CurrentHub();
    return hub ? &hub->GetGameplayObj() : nullptr;
}

GOfflineOpponentPicker::GOfflineOpponentPicker() {
    mMandatoryOpponents.reserve(kOpponentPickerListRoom);
    mRivalOpponents.reserve(kOpponentPickerListRoom);
    mHubOpponents.reserve(kOpponentPickerListRoom);
    mExcludedOpponentRides.reserve(kOpponentPickerListRoom);
    mRaceOpponents.reserve(kOpponentPickerListRoom);
}

bool GOfflineOpponentPicker::Contains(const std::vector<unsigned int> &list, unsigned int key) {
    return std::find(list.begin(), list.end(), key) != list.end();
}

// Starts the cast afresh, which also forgets the excluded rides. mRaceOpponents is left as it is
// until PopulateRaceList replaces it.
void GOfflineOpponentPicker::SetupHubOpponents(const Attrib::Gen::gameplay *hub) {
    mMandatoryOpponents.clear();
    mRivalOpponents.clear();
    mHubOpponents.clear();
    mExcludedOpponentRides.clear();
    mKingPresent = false;
    // Without a race day the difficulty is 0 and there are no named opponents or rivals, only
    // ordinary drivers whose band includes 0.
    const int d = HubDifficulty(hub);
    if (hub) {
        const Attrib::Attribute named = hub->Get(EventKeys::kOpponents);
        for (uint32_t i = 0, n = named.GetLength(); i < n; ++i) {
            GCollectionKey k;
            if (!named.Get<GCollectionKey>(i, k))
                continue;
            // Named opponents are not held to the difficulty band or to a type; only hdOnly keeps
            // them out.
            const CharacterInfo c(k.GetCollectionKey());
            if (c.hdOnly == 1)
                continue;
            mMandatoryOpponents.push_back(k.GetCollectionKey());
            if (c.type == 3) {
                // A king's race day has only its named opponents.
                mKingPresent = true;
                return;
            }
        }
    }
    const std::vector<unsigned int> pool = Pool();
    if (hub)
        for (unsigned int key : pool) {
            const CharacterInfo c(key);
            if (c.hdOnly != 1 && c.Suits(d) && c.type == 2)
                mRivalOpponents.push_back(key);
        }
    for (unsigned int key : pool) {
        const CharacterInfo c(key);
        // GetHubOpponents includes the list being filled, so this check drops named characters and
        // repeats in the pool alike. It builds a new vector each time and therefore stands last,
        // after the cheap tests.
        if (c.hdOnly != 1 && c.Suits(d) && c.type == 0 && !Contains(GetHubOpponents(), key))
            mHubOpponents.push_back(key);
    }
}

std::vector<unsigned int> GOfflineOpponentPicker::GetHubOpponents() const {
    std::vector<unsigned int> all = mMandatoryOpponents;
    all.insert(all.end(), mRivalOpponents.begin(), mRivalOpponents.end());
    all.insert(all.end(), mHubOpponents.begin(), mHubOpponents.end());
    return all;
}

// Order decides who comes first: named opponents, then perhaps one rival, then the shuffled
// ordinary drivers, with the excluded ones at the end.
void GOfflineOpponentPicker::PopulateRaceList(const Attrib::Gen::gameplay *hub) {
    if (GetHubOpponents().empty())
        SetupHubOpponents(hub);
    mRaceOpponents = mMandatoryOpponents;
    if (hub) {
        const int r = bRandom(100);
        const int n = static_cast<int>(mRivalOpponents.size());
        // With a chance of 30, a draw of 29 lets a rival in and a draw of 30 does not. A lone
        // rival is taken without a second draw.
        if (r < IntAttribute(*hub, EventKeys::kRivalAppearanceChance) && n > 0)
            mRaceOpponents.push_back(mRivalOpponents[n == 1 ? 0 : bRandom(n - 1)]);
    }
    const int n = static_cast<int>(mHubOpponents.size());
    // Shuffles the member itself, so the order of GetHubOpponents changes too.
    for (int i = 0; i < n; ++i)
        std::swap(mHubOpponents[i], mHubOpponents[bRandom(n - 1)]);
    // Drivers with an excluded ride are moved back, not dropped, and still fill the grid when
    // others run out. If the shuffle gives A, B, C and B is excluded, the order becomes A, C, B.
    std::vector<unsigned int> aside;
    for (unsigned int key : mHubOpponents) {
        const char *ride = GOpponentManager::GetPresetRide(key);
        if (CheckIfExcluded(key, Attrib::StringHash32(ride ? ride : "")))
            aside.push_back(key);
        else
            mRaceOpponents.push_back(key);
    }
    mRaceOpponents.insert(mRaceOpponents.end(), aside.begin(), aside.end());
}

// Returns a filtered copy and leaves mRaceOpponents whole, so a later call can judge the same
// drivers by another blueprint or race type.
std::vector<unsigned int> GOfflineOpponentPicker::PickOpponents() {
    if (GetHubOpponents().empty())
        SetupHubOpponents(nullptr);
    return KeepFit(mRaceOpponents, IsWheelieRace());
}

void GOfflineOpponentPicker::ExcludeOpponentRide(unsigned int character, unsigned int rideHash) {
    const CharacterInfo c(character);
    // Kings, rivals and named opponents are exempt; PopulateRaceList checks exclusions for
    // ordinary drivers only.
    if (c.type == 3 || c.type == 2 || Contains(mMandatoryOpponents, character))
        return;
    mExcludedOpponentRides.emplace_back(character, rideHash);
}

// Character and ride must both match, so the same driver in another car is not excluded.
bool GOfflineOpponentPicker::CheckIfExcluded(unsigned int character, unsigned int rideHash) const {
    return std::find(mExcludedOpponentRides.begin(), mExcludedOpponentRides.end(),
                     std::make_pair(character, rideHash)) != mExcludedOpponentRides.end();
}

bool GOfflineOpponentPicker::CanWheelie(unsigned int carKey) {
    const Attrib::Gen::pvehicle pv(carKey);
    if (!pv.GetConstCollection())
        return false;
    const Attrib::Gen::vehicle body(pv.vehicle(0));
    // Only a torque split of exactly 0 counts. The checks before it guard the read, and a car
    // without vehicle data cannot wheelie.
    return body.GetConstCollection() && body.GetLayoutPointer() && body.TORQUE_SPLIT() == 0.0f;
}

// Empty cast lists make the next PopulateRaceList or PickOpponents run SetupHubOpponents, which
// also resets the exclusions and the king flag.
void GOfflineOpponentPicker::Clear() {
    mMandatoryOpponents.clear();
    mRivalOpponents.clear();
    mHubOpponents.clear();
    mRaceOpponents.clear();
}

// Draws on the pool's type 0 characters alone and keeps them in pool order, without named
// opponents, rivals or a shuffle.
void GOnlineOpponentPicker::SetupHubOpponents(const Attrib::Gen::gameplay *hub) {
    const int d = HubDifficulty(hub);
    mHubOpponents.clear();
    for (unsigned int key : Pool()) {
        const CharacterInfo c(key);
        if (c.Suits(d) && c.type == 0 &&
            std::find(mHubOpponents.begin(), mHubOpponents.end(), key) == mHubOpponents.end())
            mHubOpponents.push_back(key);
    }
}

std::vector<unsigned int> GOnlineOpponentPicker::PickOpponents() {
    if (mHubOpponents.empty())
        SetupHubOpponents(nullptr);
    return KeepFit(mHubOpponents, SelectedEventNeedsWheelies());
}

// Asks the race day's selected event, where the offline picker asks GRaceStatus for the race type.
bool GOnlineOpponentPicker::SelectedEventNeedsWheelies() {
    const GHub *hub = GTorquewayGame::CurrentHub();
    const GRaceDatabase *db = GRaceDatabase::mObj;
    if (!hub || !db)
        return false;
    const GRaceParameters *race =
        db->GetRaceFromEventKey(hub->GetEventKey(static_cast<int>(hub->GetSelectedEventIndex()), false));
    return race && IsWheelieType(static_cast<int>(race->GetRaceType()));
}
