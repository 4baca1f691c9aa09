#include "Database/DAL/DALEvent.hpp"

#include "Frontend/Localization/FEString.hpp"
#include "Gameplay/GRaceDatabase.hpp"

bool DALEvent::GetInt(int id, int &out, int i1, int, int) {
    if (id != INT_EVENT_VARIANT && id != INT_TRACKINFO_ICON)
        return false;
    const GRaceParameters *race =
        GRaceDatabase::mObj ? GRaceDatabase::mObj->GetRaceFromHash(static_cast<uint32_t>(i1)) : nullptr;
    if (!race)
        return false;
    if (id == INT_EVENT_VARIANT)
        out = GRaceParameters::GetRaceVariant(race->GetRaceType());
    else
        out = static_cast<int>(FE::String::HashString("%s_PREVIEW", race->GetEventID()));
    return true;
}
