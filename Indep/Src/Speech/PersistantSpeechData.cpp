/*
 * Holds remembered speech state and saves its lists as a version number followed by rows of
 * integers. Saving and loading both go through EachSavedList, so its visiting order is part of the
 * saved layout. Default also resets the flags and counters, which are not saved.
 */
#include "Speech/PersistantSpeechData.hpp"

#include "Nokra/bPrintf.hpp"

namespace Speech {

// Adds nothing itself: the result tells the caller whether there is room.
bool StoreInList(const char *listName, bool full) {
    if (full)
        bPrintf("AUD: the speech list %s is full: an entry is dropped\n", listName);
    return !full;
}

PersistantSpeechData PersistantSpeechData::sInstance;

PersistantSpeechData::PersistantSpeechData() : IMemcardSavable("SPEECH DATA", 1) {
    Default();
}

void PersistantSpeechData::Default() {
    aiRacerJustTotalled = playerJustTotalled = lastRaceWasPinkSlip = false;
    playerRankInLastRaceEvent = playerTotalledCarTypeIndex = ruriPlayerTotalledCarType = 0;
    numConsecutivePinkSlips = ruriModeOfLastRace = ruriNamedDriverTotalledInLastRace = 0;
    ruriTracksOwnedValue_HubSDH = ruriTracksOwnedValue_HubKings = ruriHubsOwnedValue = 0;
    lastHubWhereHub_BaTriggered = lastHubWhereHub_BcTriggered = 0;
    lastHubWhereHub_EntDefeatTriggered = lastHubWhereHub_EntLoseTriggered = mCurrentHubKey = 0;
    ruriPlayerCurrentCornerID = numConsecutiveWins = numConsecutiveLosses = 0;
    EachSavedList([](auto &list) { list.clear(); });
}

void PersistantSpeechData::SaveData(int) {
    WriteIntToChunk(kSavedVersion, 0);
    // Each row takes one entry per list: two lists {5, 7} and {9} would give 5, 9, then 7, 0.
    for (size_t i = 0; i < Hub_NoOrgBodies; ++i)
        EachSavedList([&](auto &list) { WriteIntToChunk(i < list.size() ? list[i] : 0, 0); });
}

bool PersistantSpeechData::LoadData(int) {
    EachSavedList([](auto &list) { list.clear(); });
    if (ReadInt(true) != kSavedVersion) {
        Default();
        return true;
    }
    // The row count must match SaveData, or later reads shift.
    for (int i = 0; i < Hub_NoOrgBodies; ++i)
        EachSavedList([&](auto &list) {
            // Zeros are the padding of shorter lists.
            if (const int v = ReadInt(true))
                list.push_back(v);
        });
    return true;
}

} // namespace Speech
