#include "Frontend/MenuScreens/Customize/SelectableParts/ISelectablePart.hpp"

#include "Database/DataLogic/EasterEggs.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/CarPart.hpp"

bool ISelectablePart::IsEqualTo(ISelectablePart *other) {
    DBCarPart *mine = GetPart();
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
    return true;
}
