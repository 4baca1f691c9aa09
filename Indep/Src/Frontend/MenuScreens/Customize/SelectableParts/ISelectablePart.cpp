/*
 * Compares choices, puts a copy on the preview stack, decides whether a part tied to an easter egg
 * may be offered, and finds a car's attribute collections. The two car lookups are chained: the
 * record's vehicle key leads to a model name, and that name is then searched for in the car class,
 * so a car is matched by text and not by key.
 */
#include "Frontend/MenuScreens/Customize/SelectableParts/ISelectablePart.hpp"

#include "Database/DataLogic/EasterEggs.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Generated/AttribSys/car.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/CarPart.hpp"

#include <cstring>

bool ISelectablePart::IsEqualTo(ISelectablePart *other) {
    DBCarPart *mine = GetPart();
    // A choice whose GetPart gives null is unequal even to itself, so kinds without a database
    // part need their own override.
    if (!mine || !other)
        return false;
    DBCarPart *theirs = other->GetPart();
    if (!theirs)
        return false;
    return GetSlotId() == other->GetSlotId() && GetHALIDHash() == other->GetHALIDHash() &&
           mine->kitNum == theirs->kitNum && GetTier() == other->GetTier();
}

void ISelectablePart::PreviewCopy(ISelectablePart *copy, bool reset) {
    gCarCustomizeManager.ReplaceTopPart(copy, PLAYER_1);
    gCarCustomizeManager.ResetPreview(reset);
}

bool ISelectablePart::CheckOnlineParts(DBCarPart *part) {
    if (!part)
        return false;
    static const uint32_t kVinylLanguageHash = bStringHash("VINYLLANGUAGEHASH");
    const uint32_t hash = part->GetAppliedAttributeUParam(kVinylLanguageHash, 0);
    for (const EggPartRow &row : kEasterEggParts)
        if (row.mVinylLanguageHash == hash)
            return gEasterEggs.IsEasterEggUnlocked(row.mItem);
    // A hash found in no egg row belongs to an ordinary part, which needs no unlocking.
    return true;
}

const char *ISelectablePart::ModelNameOf(const FECarRecord *car) {
    if (!car)
        return "";
    const Attrib::Gen::pvehicle vehicle(car->VehicleKey);
    const char *model = vehicle.GetConstCollection() ? vehicle.MODEL().GetString() : nullptr;
    return model ? model : "";
}

const Attrib::Collection *ISelectablePart::CarCollectionOf(const FECarRecord *car) {
    if (!car || !Attrib::Database::sThis)
        return nullptr;
    const Attrib::Class *cars = Attrib::Database::Get().GetClass(Attrib::Gen::car::ClassKey());
    if (!cars)
        return nullptr;
    const char *model = ModelNameOf(car);
    for (Attrib::Key key = cars->GetFirstCollection(); key; key = cars->GetNextCollection(key)) {
        const Attrib::Gen::car c(cars->GetCollection(key));
        // The match is exact, case included, and the first collection with the name wins.
        if (c.name() && std::strcmp(c.name(), model) == 0)
            return c.GetConstCollection();
    }
    return nullptr;
}
