#include "Frontend/MenuScreens/Customize/SelectableParts/StandardSelectablePart.hpp"

#include "AttribSys/AttribSys.hpp"

void StandardSelectablePart::GetPartsList(CAR_SLOT_ID slot, bTList<ISelectablePart> &list, int, int carType) {
    ListParts<StandardSelectablePart>(slot, list, carType);
}

bool StandardSelectablePart::GetIsInInventory(FECustomizationRecord *record) {
    return record && record->IsPartInInventory(&mPart);
}

bool StandardSelectablePart::GetIsInstalled(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) {
    DBCarPart installed{};
    return record && record->GetInstalledPart(mSlot, blueprint, installed) && installed == mPart;
}

uint32_t StandardSelectablePart::CollectionKeyOf(const Attrib::Collection *c) {
    return c ? c->GetKey() : 0;
}
