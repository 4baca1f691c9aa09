#pragma once
// The career's unlocks: cars, performance packages, part classes, paints,
// ride height and vinyl groups, each a 32-bit identifier kept in one list
// with a "new" flag. Saved as "UnlockSystem" in the career file.

#include <cstdint>

#include "Frontend/MemoryCard/MemcardSavable.hpp"
#include "Generated/AttribSys/gameplay.hpp"

struct DBCarPart;

#include "Database/DataLogic/UnlockSystemTables.inc"

using UPID = uint32_t;

struct Unlockable {
    UPID Id;
    bool IsNew;
};

class UnlockSystem : public Qiv::Memcard::IMemcardSavable {
public:
    static constexpr int kMaxUnlockables = 1000;

    enum eCategoryUnlockable {
        CATEGORY_UNLOCKABLE_VINYLS = 0,
        CATEGORY_UNLOCKABLE_PAINT = 1,
        CATEGORY_UNLOCKABLE_RIM_PAINT = 2,
        CATEGORY_UNLOCKABLE_RIDE_HEIGHT = 3,
    };
    enum ePaintUnlockableLevel {
        PAINT_LEVEL_GLOSS = 1,
        PAINT_LEVEL_METAL = 2,
        PAINT_LEVEL_PEARL = 3,
        PAINT_LEVEL_MATTE = 4,
        PAINT_LEVEL_CHROME = 5,
        PAINT_LEVEL_IRIDESCENT = 6,
        PAINT_LEVEL_CANDY = 7,
        PAINT_LEVEL_MAX = 8,
    };

    static UnlockSystem *sInstance;
    // Makes the one instance (registered as "UnlockSystem" in the career file).
    static void Init();

    UnlockSystem();
    ~UnlockSystem() override;
    UnlockSystem(const UnlockSystem &) = delete;
    UnlockSystem &operator=(const UnlockSystem &) = delete;

    void ResetUnlocks();
    void ClearUnlockables();
    void AddDefaultUnlocks() {}
    void SaveData(int) override;
    bool LoadData(int) override;
    void DefaultData(int) override { ResetUnlocks(); }

    // Ignores 0, an identifier held already, and any past the 1,000 held.
    void Unlock(UPID id);
    bool IsUnlocked(UPID id) const;
    const Unlockable *FindUnlockable(UPID id) const;
    void UnlockCar(UPID id, bool count);
    void UnlockPerfPackage(eUnlockableEntity e, int tier, int level, bool count);
    void UnlockVinyl(int group, UPID id, bool count);
    bool IsPaintUnlocked(ePaintUnlockableLevel level) const;
    bool IsRimPaintUnlocked(ePaintUnlockableLevel level) const;

    // The unlock an award collection names.
    void AwardUnlockUpgrade(const Attrib::Gen::gameplay &award);
    void UnlockUpgrade(eUnlockableEntity e, UPID id, int level, int tier, bool count);
    static eUnlockableEntity ConvertBigBangUpgradeAward(const char *name);

    static UPID GetCategoryUnlockableID(eCategoryUnlockable category, int n);
    // Performance packages 5-11; 0 for another entity.
    static UPID GetPerfUpgradeId(eUnlockableEntity e, int tier, int level);
    static UPID GetVinylID(int group, UPID id);
    // Upgrade types 0-6 are the packages 5-11.
    static eUnlockableEntity MapPerfPkgToUnlockable(int type);
    static eUnlockableEntity MapCarPartToUnlockable(int slot, const DBCarPart *part);

    int GetUnlockableCount() const { return mUnlockableCount; }
    const Unlockable &GetUnlockable(int i) const { return mUnlockedUnlockables[i]; }
    int GetUnlockedCarCount() const { return mUnlockedCarCount; }
    int GetUnlockedVisualCount() const { return mUnlockedVisualCount; }
    int GetUnlockedPerfCount() const { return mUnlockedPerfCount; }

private:
    Unlockable *mUnlockedUnlockables;
    int mUnlockableCount = 0;
    int mUnlockedCarCount = 0;
    int mUnlockedVisualCount = 0;
    int mUnlockedPerfCount = 0;
};
