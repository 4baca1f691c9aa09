/*
 * Records which cars, parts, paints and vinyls the player has unlocked, as a flat list of ids with
 * three running counters. An award enters through AwardUnlockUpgrade, which turns its part name
 * into an entity; UnlockUpgrade then picks the rule that gives the id, and Unlock appends it. Many
 * ids are hashes of formatted names, so the code that unlocks and the code that asks must build
 * them with the same helpers. IsUnlocked searches the list unless AllContentUnlocked overrides it.
 * List and counters are saved together.
 */
#include "Database/DataLogic/UnlockSystem.hpp"

#include "AttribSys/AttribHash.hpp"
#include "Database/FECareer.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bPtr32.hpp"
#include "Nokra/bString.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/CarPart.hpp"
#include "World/CarSlotID.hpp"

#include <cstdio>

UnlockSystem *UnlockSystem::sInstance = nullptr;

namespace {

constexpr Attrib::Key kUpgradePartID = Attrib::StringToKeyConst("UpgradePartID");
constexpr Attrib::Key kUpgradeLevel = Attrib::StringToKeyConst("UpgradeLevel");
constexpr Attrib::Key kUpgradeTier = Attrib::StringToKeyConst("UpgradeTier");
constexpr Attrib::Key kUpgradePartNameHash = Attrib::StringToKeyConst("UpgradePartNameHash");
constexpr uint32_t kAutosculptAttribute = 0x2850A03B;

// Paint levels of the body and rim paints, metallic to candy.
constexpr UnlockSystem::ePaintUnlockableLevel kPaintLevels[] = {
    UnlockSystem::PAINT_LEVEL_METAL, UnlockSystem::PAINT_LEVEL_PEARL,      UnlockSystem::PAINT_LEVEL_GLOSS,
    UnlockSystem::PAINT_LEVEL_MATTE, UnlockSystem::PAINT_LEVEL_IRIDESCENT, UnlockSystem::PAINT_LEVEL_CHROME,
    UnlockSystem::PAINT_LEVEL_CANDY,
};

} // namespace

void UnlockSystem::Init() {
    // sInstance is set only after the constructor returns, so code run by the constructor, such as
    // AddDefaultUnlocks, still finds it null on the first call.
    if (!sInstance)
        sInstance = new UnlockSystem();
}

UnlockSystem::UnlockSystem() : mUnlockedUnlockables(new Unlockable[kMaxUnlockables]) {
    for (int i = 0; i < kMaxUnlockables; ++i)
        mUnlockedUnlockables[i] = Unlockable{0, true};
    ResetUnlocks();
    RegisterForSave("UnlockSystem", 1);
}

UnlockSystem::~UnlockSystem() {
    ClearUnlockables();
    delete[] mUnlockedUnlockables;
    if (sInstance == this)
        sInstance = nullptr;
}

void UnlockSystem::ResetUnlocks() {
    ClearUnlockables();
    AddDefaultUnlocks();
}

// Only the counts are reset. Old entries stay in the array beyond mUnlockableCount, so readers
// must stop at that count and not at kMaxUnlockables.
void UnlockSystem::ClearUnlockables() {
    mUnlockableCount = 0;
    mUnlockedCarCount = 0;
    mUnlockedVisualCount = 0;
    mUnlockedPerfCount = 0;
}

void UnlockSystem::Unlock(UPID id) {
    // Id 0 stands for no unlockable, which is what the id helpers return for a category or entity
    // they do not cover. Duplicates and ids that come when the list is full are dropped silently.
    if (id == 0 || FindUnlockable(id) || mUnlockableCount >= kMaxUnlockables)
        return;
    mUnlockedUnlockables[mUnlockableCount++] = Unlockable{id, true};
}

bool UnlockSystem::IsUnlocked(UPID id) const {
    return AllContentUnlocked != 0 || FindUnlockable(id) != nullptr;
}

// The pointer leads into the fixed array, which is not reallocated, but a later reset or load can
// put another id in the same entry.
const Unlockable *UnlockSystem::FindUnlockable(UPID id) const {
    for (int i = 0; i < mUnlockableCount; ++i)
        if (mUnlockedUnlockables[i].Id == id)
            return &mUnlockedUnlockables[i];
    return nullptr;
}

void UnlockSystem::UnlockCar(UPID id, bool count) {
    Unlock(id);
    // The counter follows counted calls, not new ids: it rises even if Unlock found the id already
    // listed. The performance and visual counters work the same way.
    if (count)
        ++mUnlockedCarCount;
}

void UnlockSystem::UnlockPerfPackage(eUnlockableEntity e, int tier, int level, bool count) {
    Unlock(GetPerfUpgradeId(e, tier, level));
    if (count)
        ++mUnlockedPerfCount;
}

void UnlockSystem::UnlockVinyl(int group, UPID id, bool count) {
    Unlock(GetVinylID(group, id));
    if (count)
        ++mUnlockedVisualCount;
}

bool UnlockSystem::IsPaintUnlocked(ePaintUnlockableLevel level) const {
    return IsUnlocked(GetCategoryUnlockableID(CATEGORY_UNLOCKABLE_PAINT, level));
}

bool UnlockSystem::IsRimPaintUnlocked(ePaintUnlockableLevel level) const {
    return IsUnlocked(GetCategoryUnlockableID(CATEGORY_UNLOCKABLE_RIM_PAINT, level));
}

void UnlockSystem::AwardUnlockUpgrade(const Attrib::Gen::gameplay &award) {
    const char *part = award.Get(kUpgradePartID).Get<bPtr32<const char>>(0).get();
    const int level = award.Get(kUpgradeLevel).Get<int>(0);
    const int tier = award.Get(kUpgradeTier).Get<int>(0);
    const UPID hash = static_cast<UPID>(award.Get(kUpgradePartNameHash).Get<int>(0));
    // A missing or unknown part name converts to UNLOCKABLE_THING_UNKNOWN, for which UnlockUpgrade
    // does nothing.
    UnlockUpgrade(ConvertBigBangUpgradeAward(part), hash, level, tier, true);
}

void UnlockSystem::UnlockUpgrade(eUnlockableEntity e, UPID id, int level, int tier, bool count) {
    if (e == UNLOCKABLE_CAR) {
        // Level 0 cars are open to everyone, level 1 cars only when IsCollectorsEdition is set,
        // and any other level unlocks nothing and counts nothing.
        if (level == 0 || (level == 1 && IsCollectorsEdition))
            UnlockCar(id, count);
        return;
    }
    if (e >= UNLOCKABLE_THING_PUT_TIRES && e <= UNLOCKABLE_THING_PUT_NOS) {
        // Mind the order: this method takes level before tier, UnlockPerfPackage takes tier before
        // level. Both are ints, so a swap would compile. The id argument is not used, as the id is
        // built from the other three.
        UnlockPerfPackage(e, tier, level, count);
        return;
    }
    if (e == UNLOCKABLE_VINYLS_LAYER) {
        // For vinyls the level field carries the group number.
        UnlockVinyl(level, id, count);
        return;
    }
    if (e == UNLOCKABLE_THING_UNKNOWN)
        return;
    // Entities with no rule below keep the id given by the award. Ride height and the paints
    // replace it with a category id, the same one that IsPaintUnlocked and IsRimPaintUnlocked ask
    // for.
    UPID unlock = id;
    if (e == UNLOCKABLE_THING_RIDE_HEIGHT)
        unlock = GetCategoryUnlockableID(CATEGORY_UNLOCKABLE_RIDE_HEIGHT, 0);
    else if (e >= UNLOCKABLE_THING_PAINT_BODY_METALLIC && e <= UNLOCKABLE_THING_PAINT_BODY_CANDY)
        unlock = GetCategoryUnlockableID(CATEGORY_UNLOCKABLE_PAINT,
                                         kPaintLevels[e - UNLOCKABLE_THING_PAINT_BODY_METALLIC]);
    else if (e >= UNLOCKABLE_THING_PAINT_RIM_METALLIC && e <= UNLOCKABLE_THING_PAINT_RIM_CANDY)
        unlock = GetCategoryUnlockableID(CATEGORY_UNLOCKABLE_RIM_PAINT,
                                         kPaintLevels[e - UNLOCKABLE_THING_PAINT_RIM_METALLIC]);
    Unlock(unlock);
    if (count)
        ++mUnlockedVisualCount;
}

eUnlockableEntity UnlockSystem::ConvertBigBangUpgradeAward(const char *name) {
    if (!name)
        return UNLOCKABLE_THING_UNKNOWN;
    for (const UnlockAwardName &row : kUnlockAwardNames)
        if (bStrICmp(row.mName, name) == 0)
            return row.mEntity;
    return UNLOCKABLE_THING_UNKNOWN;
}

// The id is the hash of a formatted text, and saved games store that id. Changing a format string
// would cut existing saves off from their unlocks. Ride height has a single id, so n is ignored
// there.
UPID UnlockSystem::GetCategoryUnlockableID(eCategoryUnlockable category, int n) {
    char text[64];
    if (category == CATEGORY_UNLOCKABLE_RIDE_HEIGHT)
        std::snprintf(text, sizeof text, "%s", kCategoryRideHeight);
    else if (category >= CATEGORY_UNLOCKABLE_VINYLS && category <= CATEGORY_UNLOCKABLE_RIM_PAINT)
        std::snprintf(text, sizeof text, kCategoryFormats[category], n);
    else
        return 0;
    return bStringHash(text);
}

UPID UnlockSystem::GetPerfUpgradeId(eUnlockableEntity e, int tier, int level) {
    // The range test also guards the table index below, which is the distance from the tires
    // entity.
    if (e < UNLOCKABLE_THING_PUT_TIRES || e > UNLOCKABLE_THING_PUT_NOS)
        return 0;
    char text[32];
    std::snprintf(text, sizeof text, kPerfFormats[e - UNLOCKABLE_THING_PUT_TIRES], tier, level);
    return bStringHash(text);
}

UPID UnlockSystem::GetVinylID(int group, UPID id) {
    // Groups 19, 21 and 23 unlock vinyl by vinyl under their own ids. In other groups the given id
    // is ignored: two vinyls of group 5 both get the id of group 5 and unlock together.
    if (group == 19 || group == 21 || group == 23)
        return id;
    return GetCategoryUnlockableID(CATEGORY_UNLOCKABLE_VINYLS, group);
}

eUnlockableEntity UnlockSystem::MapPerfPkgToUnlockable(int type) {
    // Types 0 to 6 map by offset, so type 0 is tires; this relies on the performance entities
    // being consecutive.
    if (type < 0 || type > 6)
        return UNLOCKABLE_THING_UNKNOWN;
    return static_cast<eUnlockableEntity>(UNLOCKABLE_THING_PUT_TIRES + type);
}

eUnlockableEntity UnlockSystem::MapCarPartToUnlockable(int slot, const DBCarPart *part) {
    // Only the low byte counts: 0x0101 marks an autosculpt part, 0x0100 does not. A null part is
    // treated as an ordinary one.
    const bool autosculpt = part && (part->GetAppliedAttributeUParam(kAutosculptAttribute, 0) & 0xFF) != 0;
    if (autosculpt) {
        switch (slot) {
        case CARSLOTID_BUMPER_FRONT:
            return UNLOCKABLE_AUTOSCULPT_FRONT_BUMPER;
        case CARSLOTID_BUMPER_REAR:
            return UNLOCKABLE_AUTOSCULPT_REAR_BUMPER;
        case CARSLOTID_EXHAUST:
            return UNLOCKABLE_AUTOSCULPT_EXHAUST;
        case CARSLOTID_HOOD:
            return UNLOCKABLE_AUTOSCULPT_HOODS;
        case CARSLOTID_ROOF:
            return UNLOCKABLE_AUTOSCULPT_CHOPTOP;
        case CARSLOTID_ROOFSCOOP:
            return UNLOCKABLE_AUTOSCULPT_ROOF_SCOOPS;
        case CARSLOTID_SKIRT_LEFT:
        case CARSLOTID_SKIRT_RIGHT:
            return UNLOCKABLE_AUTOSCULPT_SIDE_SKIRTS;
        case CARSLOTID_SPOILER:
            return UNLOCKABLE_AUTOSCULPT_SPOILERS;
        case CARSLOTID_WHEEL_FRONT:
        case CARSLOTID_WHEEL_REAR:
            return UNLOCKABLE_AUTOSCULPT_RIMS;
        // There is no fall-through to the ordinary table: an autosculpt part in the body slot is
        // unknown, though an ordinary one there is a body kit. In reverse, an ordinary front
        // bumper is unknown.
        default:
            return UNLOCKABLE_THING_UNKNOWN;
        }
    }
    switch (slot) {
    case CARSLOTID_BODY:
        return UNLOCKABLE_THING_BODY_KIT;
    case CARSLOTID_HOOD:
        return UNLOCKABLE_THING_HOODS;
    case CARSLOTID_LICENSE_PLATE:
        return UNLOCKABLE_THING_LICENSE_PLATE;
    case CARSLOTID_ROOFSCOOP:
        return UNLOCKABLE_THING_ROOF_SCOOPS;
    case CARSLOTID_SPOILER:
        return UNLOCKABLE_THING_SPOILERS;
    case CARSLOTID_WHEEL_FRONT:
    case CARSLOTID_WHEEL_REAR:
        return UNLOCKABLE_THING_RIM;
    // The part is not asked for its finish, so any ordinary body paint is reported as the metallic
    // entity; the wheel paint case does the same.
    case CARSLOTID_BODY_PAINT:
        return UNLOCKABLE_THING_PAINT_BODY_METALLIC;
    case CARSLOTID_VINYL_PAINT:
        return UNLOCKABLE_VINYLS_GROUP_BODY;
    case CARSLOTID_WHEEL_PAINT:
        return UNLOCKABLE_THING_PAINT_RIM_METALLIC;
    case CARSLOTID_WINDOW_TINT:
        return UNLOCKABLE_THING_WINDOW_TINT;
    default:
        return UNLOCKABLE_THING_UNKNOWN;
    }
}

void UnlockSystem::SaveData(int) {
    // LoadData reads the four counts in this order, then two values per entry: three entries make
    // 4 + 6 = 10 values.
    WriteIntToChunk(mUnlockableCount, 0);
    WriteIntToChunk(mUnlockedVisualCount, 0);
    WriteIntToChunk(mUnlockedPerfCount, 0);
    WriteIntToChunk(mUnlockedCarCount, 0);
    for (int i = 0; i < mUnlockableCount; ++i) {
        WriteIntToChunk(static_cast<int>(mUnlockedUnlockables[i].Id), 0);
        WriteBoolToChunk(mUnlockedUnlockables[i].IsNew, 0);
    }
}

bool UnlockSystem::LoadData(int) {
    // Defaults are not added again, because the saved list is complete and already holds those
    // present when it was written.
    ClearUnlockables();
    const int count = ReadInt(true);
    const int visual = ReadInt(true);
    const int perf = ReadInt(true);
    const int cars = ReadInt(true);
    // Each entry takes two values, and the product is made in 64 bits so that a huge count cannot
    // overflow and pass. The counters are stored only after this test, so a short record leaves
    // them at zero.
    if (AbortLoad() || count < 0 || static_cast<int64_t>(count) * 2 > GetNumValuesLeft())
        return false;
    mUnlockedVisualCount = visual;
    mUnlockedPerfCount = perf;
    mUnlockedCarCount = cars;
    // Entries past the 1,000 held are read and dropped.
    for (int i = 0; i < count; ++i) {
        const UPID id = static_cast<UPID>(ReadInt(true));
        const bool isNew = ReadBool(true);
        if (AbortLoad())
            return false;
        // Entries are written directly and not through Unlock, which would set IsNew to true and
        // lose the saved flag. A count of 1,200 stores the first 1,000 and still reads the other
        // 200.
        if (i < kMaxUnlockables)
            mUnlockedUnlockables[mUnlockableCount++] = Unlockable{id, isNew};
    }
    return true;
}
