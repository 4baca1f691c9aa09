#include "Frontend/MenuScreens/Customize/SelectableParts/PackageSelectablePart.hpp"

#include "AttribSys/AttribSys.hpp"
#include "Database/VehicleDB.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/StandardSelectablePart.hpp"
#include "World/CarPartDatabase.hpp"

bool PackageSelectablePart::BuildCarPart(const Attrib::Collection *carPart, int level, DBCarPart &part,
                                         CAR_SLOT_ID &slot, const FECarRecord *carRecord) {
    if (!carPart || !carRecord)
        return false;
    const int type = carRecord->GetType();
    for (int s = 0; s < CARSLOTID_NUM; ++s) {
        bool listed = false;
        StandardSelectablePart::ForEachListedPart(type, s, [&](const Attrib::Collection *c, uint32_t) {
            listed = c == carPart;
            return !listed;
        });
        if (!listed)
            continue;
        DBCarPart found{};
        if (CarPartDB.GetCarPart(found, "BuildCarPart", type, carPart->GetKey(), level, s) && found.isValid) {
            part = found;
            slot = static_cast<CAR_SLOT_ID>(s);
            return true;
        }
    }
    return false;
}
