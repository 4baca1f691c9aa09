/*
 * Turns a package key into the database parts that fit the customised car, then answers questions
 * about those parts or installs them. Resolution is lazy: the first query or install that needs
 * the parts fills a cache, and the later ones walk that cache. Names, prices and tiers take
 * another path, from the package to its front-end data, and never touch the cache. The static list
 * builder finds the packages that fit the car by model name and hands out new objects sorted by
 * tier.
 */
#include "Frontend/MenuScreens/Customize/SelectableParts/PackageSelectablePart.hpp"

#include "AttribSys/AttribSys.hpp"
#include "Database/VehicleDB.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/StandardSelectablePart.hpp"
#include "Generated/AttribSys/car.hpp"
#include "Generated/AttribSys/car_part.hpp"
#include "Generated/AttribSys/package.hpp"
#include "Generated/AttribSys/part_fedata.hpp"
#include "Nokra/bPrintf.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/RideInfo.hpp"

#include <cstring>

static_assert(Attrib::Gen::package::ClassKey() == 0xEC2B167Au);
static_assert(Attrib::Gen::part_fedata::packageData_Key() == 0x70755671u);

namespace {

// NotListed means that the car has no slot naming the part, while Missing means that a slot names
// it but the database gives no valid part. BuildPartsCache reports just the second.
enum class Resolved { NotListed, Found, Missing };

// Where the car's part list names the part collection: the slot and the
// database's part at the kit.
Resolved ResolveCarPart(const Attrib::Collection *partCollection, uint8_t kit, DBCarPart &out, int &slot,
                        const FECarRecord *car) {
    if (!car)
        car = gCarCustomizeManager.TuningCar;
    if (!car || !partCollection)
        return Resolved::NotListed;
    const Attrib::Gen::car model(ISelectablePart::CarCollectionOf(car));
    const Attrib::Collection *parts = model.GetConstCollection() ? model.parts().GetCollection() : nullptr;
    if (!parts)
        return Resolved::NotListed;
    // The database is addressed by position: slotIndex counts the attributes of the car's part
    // list and j the references within one. A match in the second reference of the third attribute
    // asks for slotIndex 2 and j 1. The count must advance for attributes without a usable entry
    // too, or all later positions would shift.
    uint32_t slotIndex = 0;
    for (Attrib::AttributeIterator it(parts); it.Valid(); it.Advance(), ++slotIndex) {
        const auto *entry = static_cast<const CCarSlotEntry *>(parts->GetData(it.GetKey(), 0));
        const Attrib::RefSpec *refs = entry ? entry->parts.Data() : nullptr;
        for (uint32_t j = 0; refs && j < entry->parts.Length(); ++j) {
            // Collections are compared by identity here, not by name.
            if (refs[j].GetCollection() != partCollection)
                continue;
            const char *slotName = entry->slotName.get();
            slot = GetCarSlotIDFromName(slotName ? slotName : "");
            DBCarPart found{};
            // The first listing decides: when the database lacks that part, no later slot is
            // tried. By then slot has been written although out has not, so callers must go by the
            // result and not by slot.
            if (!CarPartDB.GetPartByIndex(found, car->GetType(), slotIndex, j, kit, slot) || !found.isValid)
                return Resolved::Missing;
            out = found;
            return Resolved::Found;
        }
    }
    return Resolved::NotListed;
}

} // namespace

bool PackageSelectablePart::BuildCarPart(const Attrib::Gen::car_part &part, uint8_t kit, DBCarPart &out,
                                         int &slot, const FECarRecord *car) {
    return ResolveCarPart(part.GetConstCollection(), kit, out, slot, car) == Resolved::Found;
}

// An unknown key leaves the type at ePT_MAX, so the cart value becomes 11 * 103 = 1133, apart from
// all real types; brakes, for example, give 10 * 103 = 1030.
PackageSelectablePart::PackageSelectablePart(uint32_t packageKey) : mPackageKey(packageKey) {
    const Attrib::Gen::package package(packageKey);
    if (package.GetConstCollection())
        mType = static_cast<ePackageType>(package.type());
}

// A list node can sit in one list only, so the cached parts are duplicated and each object deletes
// its own. The cached flag comes along: a copy of a resolved package does not resolve again, and a
// copy of an unresolved one does so on first use.
PackageSelectablePart::PackageSelectablePart(PackageSelectablePart *other)
    : mPackageKey(other->mPackageKey), mType(other->mType), mPartsCached(other->mPartsCached) {
    SetOverrideNameHash(other->GetOverrideNameHash());
    for (PackageCarPart *p : other->mPartsCache) {
        auto *copy = new PackageCarPart;
        copy->Part = p->Part;
        copy->SlotID = p->SlotID;
        mPartsCache.AddTail(copy);
    }
}

PackageSelectablePart::~PackageSelectablePart() {
    mPartsCache.DeleteAllElements();
}

void PackageSelectablePart::BuildPartsCache() {
    if (mPartsCached)
        return;
    // Set before the work, so a package that has no collection or no fitting parts is not searched
    // for again on every query. It is not reset in this file either: the cache keeps the parts of
    // the car that was being customised at first use.
    mPartsCached = true;
    const Attrib::Gen::package package(mPackageKey);
    if (!package.GetConstCollection())
        return;
    int missing = 0;
    for (unsigned i = 0; i < package.Num_parts(); ++i) {
        const CPartsPackageEntry &entry = package.parts(i);
        const Attrib::Collection *partCollection = entry.part.GetCollection();
        if (!partCollection)
            continue;
        DBCarPart part{};
        int slot = CARSLOTID_NUM;
        // The null car selects the customised car.
        const Resolved r = ResolveCarPart(partCollection, entry.kitNum, part, slot, nullptr);
        if (r == Resolved::Missing)
            ++missing;
        // This range check makes the cast to CAR_SLOT_ID below valid. Parts that the car does not
        // list are dropped silently, since a package may serve several cars.
        if (r != Resolved::Found || slot < 0 || slot >= CARSLOTID_NUM)
            continue;
        auto *cached = new PackageCarPart;
        cached->Part = part;
        cached->SlotID = static_cast<CAR_SLOT_ID>(slot);
        mPartsCache.AddTail(cached);
    }
    if (missing)
        bReleasePrintf(
            "Package 0x%08X: %d listed part(s) the car's part database does not have are skipped\n",
            mPackageKey, missing);
}

int PackageSelectablePart::GetNumCachedParts() {
    BuildPartsCache();
    return mPartsCache.CountElements();
}

const PackageCarPart *PackageSelectablePart::GetCachedPart(int i) {
    BuildPartsCache();
    if (i < 0 || i >= mPartsCache.CountElements())
        return nullptr;
    return mPartsCache.GetNode(i);
}

// Follows the package's fe_data reference to a part_fedata collection and takes its first
// packageData entry. The lookup is repeated on each call. Callers must expect null; the getters
// below turn it into zero, null or the nameless text.
const FEPartData *PackageSelectablePart::GetFEPartData() const {
    if (mPackageKey == 0)
        return nullptr;
    const Attrib::Gen::package package(mPackageKey);
    const Attrib::Collection *data =
        package.GetConstCollection() ? package.fe_data().GetCollection() : nullptr;
    if (!data)
        return nullptr;
    const Attrib::Gen::part_fedata fe(data);
    Attrib::Attribute entries;
    fe.packageData(entries);
    static const Attrib::Type kType = Attrib::TypeDesc::NameToType("FEPartData");
    // An entry of another record type is not this one's: the zero default.
    if (entries.IsValid() && entries.GetType() != kType)
        return static_cast<const FEPartData *>(Attrib::DefaultDataArea(sizeof(FEPartData)));
    return &fe.packageData(0);
}

uint32_t PackageSelectablePart::GetHALIDHash() {
    if (GetOverrideNameHash() != kNoOverrideName)
        return GetOverrideNameHash();
    const FEPartData *d = GetFEPartData();
    const uint32_t h = d ? d->HAL_ID : 0;
    // Both 0 and all bits set count as having no name.
    return h == 0 || h == 0xFFFFFFFFu ? kNamelessPart : h;
}

int PackageSelectablePart::GetPrice() {
    if (gCarCustomizeManager.IsPartInInventory(this))
        return 0;
    const FEPartData *d = GetFEPartData();
    return d ? d->price : 0;
}

// A package without data is tier 0, which GetIsStock reports as stock and GetPartsList sorts ahead
// of higher tiers.
int PackageSelectablePart::GetTier() {
    const FEPartData *d = GetFEPartData();
    return d ? d->tier : 0;
}

uint32_t PackageSelectablePart::GetLogoHash() {
    const FEPartData *d = GetFEPartData();
    return d ? d->LogoTextureId : 0;
}

uint32_t PackageSelectablePart::GetDetailHash() {
    const FEPartData *d = GetFEPartData();
    return d ? d->DetailHash : 0;
}

const void *PackageSelectablePart::GetPartDetails() {
    const FEPartData *d = GetFEPartData();
    return d ? d->PartDetails.get() : nullptr;
}

bool PackageSelectablePart::IsValidForMode(BluePrintType mode) {
    return StandardSelectablePart::IsDataValidForMode(GetFEPartData(), mode);
}

bool PackageSelectablePart::GetIsInstalled(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) {
    if (!record)
        return false;
    BuildPartsCache();
    for (PackageCarPart *p : mPartsCache) {
        DBCarPart installed{};
        // One slot that is empty or holds a different part makes the whole package count as not
        // installed.
        if (!record->GetInstalledPart(p->SlotID, blueprint, installed) || !(installed == p->Part))
            return false;
    }
    return true;
}

bool PackageSelectablePart::GetIsInInventory(FECustomizationRecord *record) {
    if (!record)
        return false;
    BuildPartsCache();
    for (PackageCarPart *p : mPartsCache)
        if (!record->IsPartInInventory(&p->Part))
            return false;
    return true;
}

bool PackageSelectablePart::IsEqualTo(ISelectablePart *other) {
    if (!other || other->CartComparisonValue() != CartComparisonValue())
        return false;
    // Equal cart values do not prove the same class: a group whose name hash happens to be 1030
    // would match a brakes package. The cast settles that before the keys are compared.
    auto *package = dynamic_cast<PackageSelectablePart *>(other);
    return package && package->mPackageKey == mPackageKey;
}

bool PackageSelectablePart::IsPartInPackage(DBCarPart &part) {
    if (!part.isValid)
        return false;
    BuildPartsCache();
    for (PackageCarPart *p : mPartsCache)
        if (p->Part == part)
            return true;
    return false;
}

bool PackageSelectablePart::IsSlotInPackage(CAR_SLOT_ID slot) {
    BuildPartsCache();
    for (PackageCarPart *p : mPartsCache)
        if (p->SlotID == slot)
            return true;
    return false;
}

bool PackageSelectablePart::Install(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) {
    if (!record)
        return false;
    BuildPartsCache();
    bool ok = true;
    for (PackageCarPart *p : mPartsCache) {
        if (!p->Part.isValid)
            continue;
        // Both calls are made before their results are combined, so a refusal neither skips the
        // inventory step nor stops the remaining parts. A false result can therefore leave the
        // package partly installed.
        const bool set = record->SetInstalledPart(p->SlotID, &p->Part, blueprint);
        const bool added = record->AddPartToInventory(p->SlotID, &p->Part);
        ok = ok && set && added;
    }
    return ok;
}

bool PackageSelectablePart::Install(RideInfo *ride) {
    if (!ride)
        return false;
    BuildPartsCache();
    for (PackageCarPart *p : mPartsCache)
        if (p->Part.isValid)
            ride->SetPart(p->SlotID, &p->Part, true);
    // False is returned only for a missing ride; a package with no parts for the car still
    // succeeds.
    return true;
}

void PackageSelectablePart::GetPartsList(bTList<ISelectablePart> &list, ePackageType type) {
    const FECarRecord *car = gCarCustomizeManager.TuningCar;
    if (!car)
        return;
    const char *model = ISelectablePart::ModelNameOf(car);
    const Attrib::Class *packages = Attrib::Database::sThis
                                        ? Attrib::Database::Get().GetClass(Attrib::Gen::package::ClassKey())
                                        : nullptr;
    if (!packages)
        return;
    for (Attrib::Key key = packages->GetFirstCollection(); key; key = packages->GetNextCollection(key)) {
        const Attrib::Gen::package package(packages->GetCollection(key));
        if (!package.GetConstCollection() || package.type() != static_cast<int>(type))
            continue;
        bool fits = false;
        for (unsigned i = 0; i < package.Num_cars() && !fits; ++i) {
            const Attrib::Gen::car fitted(package.cars(i));
            // The first listed car with the customised car's model name is enough, and the loop
            // condition then ends the search.
            fits = fitted.GetConstCollection() && fitted.name() && std::strcmp(fitted.name(), model) == 0;
        }
        if (!fits)
            continue;
        auto *offered = new PackageSelectablePart(key);
        const int tier = offered->GetTier();
        // Before the first of a higher tier: equal tiers keep database order.
        bNode *at = static_cast<bList &>(list).GetHead();
        // With tiers 1, 2, 2, 3 in the list, a new tier 2 passes the first three and goes in
        // before the 3. When no tier is higher, the walk stops at the end marker and AddBefore
        // appends.
        while (at != list.EndOfList() && static_cast<ISelectablePart *>(at)->GetTier() <= tier)
            at = at->GetNext();
        list.AddBefore(at, offered);
    }
}
