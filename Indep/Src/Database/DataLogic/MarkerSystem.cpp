/*
 * Turns gameplay awards into career rewards. AwardMarker maps the award's name to a marker kind,
 * then either applies it at once or packs it with two parameters into a basket. A basket entry is
 * read back with GetMarkerForLaterSelection, and AddPlayerMarker carries out a marker: cash, a
 * car, a part, an unlock through UnlockSystem, or a token kept in mPlayersMarkers. Performance
 * parts also need the package details stored beside the basket, so those must still be there when
 * the part is added. Held markers and the win-screen marker are saved; baskets and packages are
 * not.
 */
#include "Database/DataLogic/MarkerSystem.hpp"

#include "Database/DAL/DALVehicleCommands.hpp"

#include "AttribSys/AttribHash.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOnline.hpp"
#include "Database/DataLogic/UnlockSystem.hpp"
#include "Database/FEUserProfile.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "Nokra/bPtr32.hpp"
#include "Nokra/bString.hpp"
#include "Nokra/bStringHash.hpp"

#include <algorithm>

namespace {

#include "Database/DataLogic/MarkerSystemTables.inc"

// The keys are hashed from these names at compile time, so a changed spelling gives another key
// and the award's field is no longer found.
constexpr Attrib::Key kRewardMarkerType = Attrib::StringToKeyConst("RewardMarkerType");
constexpr Attrib::Key kCashReward = Attrib::StringToKeyConst("CashReward");
constexpr Attrib::Key kPartID = Attrib::StringToKeyConst("PartID");
constexpr Attrib::Key kBBFECarHandle = Attrib::StringToKeyConst("BBFECarHandle");
constexpr Attrib::Key kUpgradePartID = Attrib::StringToKeyConst("UpgradePartID");

// The fallback is a null pointer, so callers must be ready for null: GetMarkerFromBigBangAward
// tests for it, and AwardMarker puts an empty string in its place.
const char *Text(const Attrib::Instance &award, Attrib::Key key) {
    return award.Get(key).Get<bPtr32<const char>>(0).get();
}

bool IsCustomisation(FEMarkerManager::ePossibleMarker m) {
    return m >= FEMarkerManager::MARKER_CUSTOMIZE_FIRST && m <= FEMarkerManager::MARKER_CUSTOMIZE_LAST;
}

// The cash of a reward, cut toward zero.
uint32_t Cash(const Attrib::Instance &award) {
    return static_cast<uint32_t>(bFloatToInt(award.Get(kCashReward).Get<float>(0)));
}

void AddCash(int amount) {
    gTheDALManager.IncrementInt(DAL_CAREER_CASH, amount);
}

} // namespace

MarkerPerformancePartReward::MarkerPerformancePartReward(const Attrib::Gen::gameplay &award)
    : Attrib::Gen::gameplay(award) {
    // Cloning waits for Modify to succeed, so the copy is written into the new collection. If
    // Modify fails, the object stays as the base constructor made it from the award.
    if (Modify(GenerateUniqueKey("MarkerPerformancePartReward"), 0))
        Clone(award);
}

FEMarkerManager *FEMarkerManager::sInstance = nullptr;

void FEMarkerManager::Init() {
    // The result of new is not stored here because the constructor sets sInstance itself. A
    // manager constructed directly would therefore replace the current one.
    if (!sInstance)
        new FEMarkerManager();
}

FEMarkerManager::FEMarkerManager() : IMemcardSavable("MarkerSystem", 1) {
    sInstance = this;
    Default();
}

FEMarkerManager::~FEMarkerManager() {
    if (sInstance == this)
        sInstance = nullptr;
}

void FEMarkerManager::Default() {
    ClearPlayerMarkers();
    // Clearing a basket also drops its packages, so this loop empties packageMarkerInfo as well.
    for (int b = 0; b < BASKET_NUM_TYPES; ++b)
        ClearMarkersForLaterSelection(static_cast<BasketType>(b));
    ClearWinSelectedMarker();
}

FEMarkerManager::ePossibleMarker FEMarkerManager::GetMarkerFromBigBangAward(const char *name) const {
    if (!name)
        return MARKER_NONE;
    for (const MarkerAwardName &row : kMarkerAwardNames)
        if (bStrICmp(row.mName, name) == 0)
            return static_cast<ePossibleMarker>(row.mMarker);
    return MARKER_NONE;
}

void FEMarkerManager::AwardMarker(BasketType basket, const Attrib::Gen::gameplay &award, bool immediately) {
    const ePossibleMarker m = GetMarkerFromBigBangAward(Text(award, kRewardMarkerType));
    if (m == MARKER_NONE)
        return;
    if (immediately) {
        switch (m) {
        // A pink slip has no immediate effect; its car is given when AddPlayerMarker gets the
        // marker with a non-zero param1.
        case MARKER_PINK_SLIP:
            return;
        // This path raises the cash only. AddPlayerMarker also sends the online winnings report
        // for the same kind of marker.
        case MARKER_CASH:
            AddCash(static_cast<int>(Cash(award)));
            return;
        default:
            // A customisation award is passed on whole, as UnlockSystem reads the part, level,
            // tier and name hash from it. Without an UnlockSystem the marker goes to
            // AddPlayerMarker, which then does nothing for it.
            if (IsCustomisation(m) && UnlockSystem::sInstance)
                UnlockSystem::sInstance->AwardUnlockUpgrade(award);
            else
                AddPlayerMarker(m, 0, 0, BASKET_GENERAL);
            return;
        }
    }
    // What the two parameters mean depends on the marker kind, and AddPlayerMarker must read them
    // the same way: cash of 5000 is stored as (5000, 0), a performance part as part id and car
    // handle, a customisation as a name hash. Other kinds keep zeros.
    uint32_t p1 = 0, p2 = 0;
    if (m == MARKER_CASH) {
        p1 = Cash(award);
    } else if (m == MARKER_FREEREPAIR) {
        p1 = 1;
    } else if (m == MARKER_PERFORMANCEPART) {
        p1 = static_cast<uint32_t>(award.Get(kPartID).Get<int>(0));
        p2 = static_cast<uint32_t>(award.Get(kBBFECarHandle).Get<int>(0));
    } else if (IsCustomisation(m)) {
        const char *part = Text(award, kUpgradePartID);
        p1 = bStringHash(part ? part : "");
    }
    AddMarkerForLaterSelection(basket, m, p1, p2);
}

void FEMarkerManager::AddPlayerMarker(ePossibleMarker m, uint32_t param1, uint32_t param2,
                                      BasketType basket) {
    // Customisation markers are never held: param1 is the unlock id, and UnlockSystem keeps the
    // result. They leave before the switch, whose default case would otherwise store them.
    if (IsCustomisation(m)) {
        if (UnlockSystem::sInstance)
            UnlockSystem::sInstance->Unlock(param1);
        return;
    }
    switch (m) {
    case MARKER_NONE:
        return;
    case MARKER_CASH: {
        AddCash(static_cast<int>(param1));
        DALOnlineCommands::SendRVarCareerWinnings report(static_cast<int>(param1));
        gTheDALManager.HandleCommand(&report, -1);
        return;
    }
    case MARKER_PERFORMANCEPART: {
        // The package is looked up under param2, and only the win and dominate baskets have any.
        // With another basket or an unknown key no part is added, so call this before the basket
        // is cleared.
        PackageMarkerInfo info;
        // A slot outside the car's slots names no part.
        if (GetPackageMarkerInfo(basket, param2, info) && info.slotID >= 0 && info.slotID < CARSLOTID_NUM) {
            DALVehicleCommands::AddMarkerPartToInventory add(
                param1, param2, static_cast<CAR_SLOT_ID>(info.slotID), static_cast<uint32_t>(info.partLevel));
            gTheDALManager.HandleCommand(&add, -1);
        }
        return;
    }
    case MARKER_CHALLENGECAR: {
        DALVehicleCommands::CreateCustomizableCar car(param1,
                                                      static_cast<DALVehicleCommands::RaceMode>(param2));
        gTheDALManager.HandleCommand(&car, -1);
        return;
    }
    case MARKER_PINK_SLIP:
        if (param1 != 0)
            if (UserProfile *profile = UserProfile::Get(0))
                profile->GetCarStable().AwardRivalCar(param1);
        return;
    case MARKER_FREEREPAIR:
    case MARKER_FREETOTALREPAIR:
    case MARKER_FREECAR:
        // With 24 held, one more is accepted; from 25 on the marker is dropped without notice to
        // the caller. Each of the three kinds has its own count.
        if (GetNumMarkers(m) < kMaxFreeMarkers)
            mPlayersMarkers.push_back(m);
        return;
    // Kinds 10, 13 and 14 end here and are kept with no cap. Only the kind is stored, so their
    // parameters are lost.
    default:
        mPlayersMarkers.push_back(m);
        return;
    }
}

int FEMarkerManager::GetNumMarkers(ePossibleMarker marker) const {
    return static_cast<int>(std::count(mPlayersMarkers.begin(), mPlayersMarkers.end(), marker));
}

// Spends one marker, or does nothing if none is held. Order is not kept: spending 15 from 15, 10,
// 14 leaves 14, 10, so positions taken from GetPlayerMarkers are stale after a call.
void FEMarkerManager::UtilizeMarker(ePossibleMarker marker) {
    auto it = std::find(mPlayersMarkers.begin(), mPlayersMarkers.end(), marker);
    if (it == mPlayersMarkers.end())
        return;
    *it = mPlayersMarkers.back();
    mPlayersMarkers.pop_back();
}

bool FEMarkerManager::AddMarkerForLaterSelection(BasketType basket, ePossibleMarker marker, uint32_t param1,
                                                 uint32_t param2) {
    if (!IsBasket(basket))
        return false;
    MarkerBasket &b = mMarkerBaskets[basket];
    // A basket holds five entries. A sixth is refused with false, and AwardMarker does not pass
    // that result on.
    if (b.mNumTempMarkers >= MarkerBasket::kMaxMarkers)
        return false;
    b.mTempMarkers[b.mNumTempMarkers++] = SelectableMarker{marker, param1, param2};
    return true;
}

// Each output pointer may be null if the caller has no use for it. On false none of them is
// written.
bool FEMarkerManager::GetMarkerForLaterSelection(BasketType basket, int index, ePossibleMarker *marker,
                                                 uint32_t *param1, uint32_t *param2) const {
    if (!IsBasket(basket) || index < 0 || index >= mMarkerBaskets[basket].mNumTempMarkers)
        return false;
    const SelectableMarker &s = mMarkerBaskets[basket].mTempMarkers[index];
    if (marker)
        *marker = s.markerType;
    if (param1)
        *param1 = s.param1;
    if (param2)
        *param2 = s.param2;
    return true;
}

int FEMarkerManager::GetNumMarkersForLaterSelection(BasketType basket) const {
    return IsBasket(basket) ? mMarkerBaskets[basket].mNumTempMarkers : 0;
}

void FEMarkerManager::ClearMarkersForLaterSelection(BasketType basket) {
    if (!IsBasket(basket))
        return;
    // Value initialisation zeroes the entry count along with the entries, which is what makes the
    // basket empty.
    mMarkerBaskets[basket] = MarkerBasket{};
    if (IsPackageBasket(basket))
        ClearPackageMarkerInfo(basket);
}

bool FEMarkerManager::GetPackageMarkerInfo(BasketType basket, uint32_t key, PackageMarkerInfo &info) const {
    if (!IsPackageBasket(basket) || key == 0xFFFFFFFF)
        return false;
    auto it = packageMarkerInfo[basket].find(key);
    if (it == packageMarkerInfo[basket].end())
        return false;
    info = it->second;
    return true;
}

void FEMarkerManager::SetPackageMarkerInfo(BasketType basket, uint32_t key, const PackageMarkerInfo &info) {
    if (IsPackageBasket(basket) && key != 0xFFFFFFFF)
        packageMarkerInfo[basket][key] = info;
}

void FEMarkerManager::ClearPackageMarkerInfo(BasketType basket) {
    if (IsPackageBasket(basket))
        packageMarkerInfo[basket].clear();
}

void FEMarkerManager::SaveWinSelectedMarker() {
    const WinScreenSelectedMarker &w = mWinScreenSelectedMarker;
    // LoadWinSelectedMarker reads these five values back in this order, and LoadData counts on
    // there being five; change all three together.
    WriteIntToChunk(w.mMarkerSelected.markerType, 0);
    WriteIntToChunk(static_cast<int>(w.mMarkerSelected.param1), 0);
    WriteIntToChunk(static_cast<int>(w.mMarkerSelected.param2), 0);
    WriteIntToChunk(w.mIndex, 0);
    WriteIntToChunk(static_cast<int>(w.mTextureHash), 0);
}

void FEMarkerManager::LoadWinSelectedMarker() {
    WinScreenSelectedMarker &w = mWinScreenSelectedMarker;
    const int type = ReadInt(true);
    // A kind outside 0 to 19 becomes MARKER_NONE, but the other four values are still read so that
    // the reading position stays right.
    w.mMarkerSelected.markerType =
        type >= MARKER_NONE && type <= MARKER_LAST ? static_cast<ePossibleMarker>(type) : MARKER_NONE;
    w.mMarkerSelected.param1 = static_cast<uint32_t>(ReadInt(true));
    w.mMarkerSelected.param2 = static_cast<uint32_t>(ReadInt(true));
    w.mIndex = ReadInt(true);
    w.mTextureHash = static_cast<uint32_t>(ReadInt(true));
}

void FEMarkerManager::SaveData(int) {
    // The count goes first so that LoadData knows where the markers end: three held markers make a
    // record of 1 + 3 + 5 = 9 values.
    WriteIntToChunk(static_cast<int>(mPlayersMarkers.size()), 0);
    for (ePossibleMarker m : mPlayersMarkers)
        WriteIntToChunk(m, 0);
    SaveWinSelectedMarker();
}

bool FEMarkerManager::LoadData(int) {
    // Old state is dropped before anything is read. A failure on the count leaves the manager
    // empty, while one inside the loop leaves the markers read so far.
    Default();
    const int count = ReadInt(true);
    // The markers, then the five values of the win-screen marker.
    if (AbortLoad() || count < 0 || static_cast<int64_t>(count) + 5 > GetNumValuesLeft())
        return false;
    // A count beyond the values left fails at the first value past the
    // record; values outside the marker kinds are skipped like 0, and the
    // cap on free markers holds as it does when they are awarded.
    for (int i = 0; i < count; ++i) {
        const int m = ReadInt(true);
        if (AbortLoad())
            return false;
        if (m < MARKER_FIRST || m > MARKER_LAST)
            continue;
        const ePossibleMarker marker = static_cast<ePossibleMarker>(m);
        if ((marker == MARKER_FREEREPAIR || marker == MARKER_FREETOTALREPAIR || marker == MARKER_FREECAR) &&
            GetNumMarkers(marker) >= kMaxFreeMarkers)
            continue;
        mPlayersMarkers.push_back(marker);
    }
    LoadWinSelectedMarker();
    return !AbortLoad();
}
