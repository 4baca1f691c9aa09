/*
 * Exposes the state of the memory card, the active profile and the active career as data layer
 * values. Requests first pass IsInterfaceValid, which demands an enabled memory card and an
 * existing JyxMemcardInterface; otherwise they answer false and leave the output alone. Reads then
 * go to the active profile, the active career, its header, the manager or the career statistics,
 * while the few writes go to the statistics or the manager.
 */
#include "Database/DAL/DALMemcard.hpp"

#include "Database/FEStats.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Frontend/MemoryCard/MemcardManager.hpp"
#include "Nokra/bString.hpp"

using Qiv::Memcard::JyxMemcardInterface;
using Qiv::Memcard::MemcardManager;

bool IsMemcardEnabledForDAL() {
    return MemcardManager::IsMemcardEnabled();
}

// The instance test comes first for a reason: GetInt and the header helpers dereference sInstance
// without testing it again, so they may run only after this has answered true.
bool DALMemcard::IsInterfaceValid(int id, int i1, int i2, int i3) {
    return DALInterface::IsInterfaceValid(id, i1, i2, i3) && IsMemcardEnabledForDAL() &&
           JyxMemcardInterface::sInstance != nullptr;
}

bool DALMemcard::GetFloat(int id, float &, int, int, int) {
    // The result is not used; no float value is served, so the answer is false either way.
    IsInterfaceValid(id, -1, -1, -1);
    return false;
}

bool DALMemcard::SetFloat(int id, float, int, int, int) {
    IsInterfaceValid(id, -1, -1, -1);
    return false;
}

bool DALMemcard::SetString(int id, const char *, int, int, int, int) {
    IsInterfaceValid(id, -1, -1, -1);
    return false;
}

bool DALMemcard::GetInt(int id, int &out, int i1, int, int) {
    if (!IsInterfaceValid(id, -1, -1, -1))
        return false;
    JyxMemcardInterface &jyx = *JyxMemcardInterface::sInstance;
    MemcardManager &manager = *MemcardManager::spInstance;
    switch (id) {
    case DAL_MEMCARD_IS_CAREER_STARTED: {
        const FE::Stats::FEStats *stats = FE::Stats::FEStats::sInstance;
        // Statistics are stored as floats, hence the cast. Without a statistics object the career
        // counts as not started, and the answer is still true.
        out = stats ? static_cast<int>(stats->GetStat(FE::Stats::CAREER_STARTED)) : 0;
        return true;
    }
    case DAL_MEMCARD_IS_ALIAS_LOADED:
        out = jyx.GetCurrentlyActiveProfile()->IsLoaded() ? 1 : 0;
        return true;
    case DAL_MEMCARD_IS_ALIAS_SAVED:
        out = jyx.GetCurrentlyActiveProfile()->mSaved ? 1 : 0;
        return true;
    case DAL_MEMCARD_IS_CAREER_LOADED:
        out = jyx.GetCurrentlyActiveCareer()->IsLoaded() ? 1 : 0;
        return true;
    case DAL_MEMCARD_IS_CAREER_SAVED:
        out = jyx.GetCurrentlyActiveCareer()->mSaved ? 1 : 0;
        return true;
    case DAL_MEMCARD_HEADER_COMPLETE_PERCENT:
        // Can answer false even with a valid interface, namely when the active career has no
        // header.
        return GetHeaderPercent(out);
    case DAL_MEMCARD_NUMBER_ALIAS_FOUND:
        out = jyx.GetCurrentlyActiveProfile()->mNumEntriesFound;
        return true;
    case DAL_MEMCARD_NUMBER_CAREER_FOUND:
        out = jyx.GetCurrentlyActiveCareer()->mNumEntriesFound;
        return true;
    case DAL_MEMCARD_DATA_VERSION_NUMBER:
        out = manager.GetDataVersionNumber();
        return true;
    case DAL_MEMCARD_GAME_VERSION_NUMBER:
        return GetGameVersionNumber(out);
    case DAL_MEMCARD_IS_GAME_VERSION_VALID:
        return GetIsGameVersionValid(out, i1);
    case DAL_MEMCARD_IS_CARD_BUSY:
        // Busy means that a card interface exists and cannot be reset at the moment. With no card
        // interface the card counts as idle.
        out = manager.mpIMemcard && !manager.mpIMemcard->IsResettable() ? 1 : 0;
        return true;
    case DAL_MEMCARD_IS_ENABLED:
        // With the card disabled, the check at the top has already answered false and left out
        // untouched. A caller must therefore preset 0 to read "disabled".
        out = IsMemcardEnabledForDAL() ? 1 : 0;
        return true;
    case DAL_MEMCARD_RESET_REQUESTED:
        out = manager.mReset ? 1 : 0;
        return true;
    default:
        return false;
    }
}

bool DALMemcard::SetInt(int id, int value, int, int, int) {
    if (!IsInterfaceValid(id, -1, -1, -1))
        return false;
    switch (id) {
    case DAL_MEMCARD_IS_CAREER_STARTED:
        // Without a statistics object the value is dropped, but the write still reports success.
        if (FE::Stats::FEStats::sInstance)
            FE::Stats::FEStats::sInstance->SetStat(FE::Stats::CAREER_STARTED, static_cast<float>(value));
        return true;
    case DAL_MEMCARD_DATA_VERSION_NUMBER:
        MemcardManager::spInstance->SetDataVersionNumber(value);
        return true;
    case DAL_MEMCARD_UPDATE:
        MemcardManager::spInstance->Update(value);
        return true;
    default:
        return false;
    }
}

bool DALMemcard::GetString(int id, char *buffer, int bufferSize, int, int, int) {
    if (!IsInterfaceValid(id, -1, -1, -1))
        return false;
    if (id != DAL_MEMCARD_HEADER_LOCATION)
        return false;
    return GetHeaderLocation(buffer, bufferSize);
}

// A career without a header leaves out unchanged, so a caller can tell "no header" from 0 percent
// by the answer.
bool DALMemcard::GetHeaderPercent(int &out) {
    const Qiv::Memcard::MemcardCareerHeader *header =
        JyxMemcardInterface::sInstance->GetCurrentlyActiveCareer()->GetHeader();
    if (!header)
        return false;
    out = header->mPercentCompelete;
    return true;
}

bool DALMemcard::GetHeaderLocation(char *buffer, int size) {
    const Qiv::Memcard::MemcardCareerHeader *header =
        JyxMemcardInterface::sInstance->GetCurrentlyActiveCareer()->GetHeader();
    // A size of at least 1 is needed for the terminator written at size - 1 below.
    if (!header || !buffer || size <= 0)
        return false;
    bStrNCpy(buffer, Localize::GetLocalizedString(header->mLocationHash), size);
    // The copy stops at the buffer's size: it is always terminated here.
    buffer[size - 1] = '\0';
    return true;
}

// The game version is the constant 1. GetIsGameVersionValid compares with its own literal 1, so
// the two have to change together.
bool DALMemcard::GetGameVersionNumber(int &out) {
    out = 1;
    return true;
}

// The verdict is in out, not in the answer, which is true for any version: 1 gives 1, while 2 or
// an omitted index of -1 gives 0.
bool DALMemcard::GetIsGameVersionValid(int &out, int version) {
    out = version == 1 ? 1 : 0;
    return true;
}
