#pragma once
// The announcer's memory across races and race days, kept in the career
// file as "SPEECH DATA". Only the four per-hub lists go to the card; the
// rest lives for the run.

#include "Frontend/MemoryCard/MemcardSavable.hpp"
#include "QivXSound/SND_GEN/SpeechEvents.hpp"
#include "UTL/UTLVector.hpp"

#include <cstdint>

namespace Speech {

struct SpeechEventParmPair {
    int speakerID;
    int parm1;
};
struct SpeechRaceOpponentInfo {
    uint32_t attribKey;
    int ruriDriverName;
    bool inLastRace;
    int rankInLastRace;
};
struct SpeechHubOpponentInfo {
    uint32_t attribKey;
    int ruriDriverName;
    int numWinsInThisHub;
};

// Adds to one of the announcer's fixed lists. A full list drops the entry
// with a message naming the list (the lists are sized for normal play).
bool StoreInList(const char *listName, bool full);
template <class V, class T> bool StoreIn(V &list, const T &value, const char *listName) {
    if (!StoreInList(listName, list.full()))
        return false;
    list.push_back(value);
    return true;
}

constexpr int Hub_NoOrgBodies = 7;
constexpr int Hub_CrrKingsDefeated = 7;
constexpr int Hub_SDInviteRepPointValue = 7;
constexpr int Hub_EliteInvtRepPointValue = 7;

class PersistantSpeechData : public Qiv::Memcard::IMemcardSavable {
public:
    // The version word the saved values start with.
    static constexpr int kSavedVersion = 7;

    // Registers as "SPEECH DATA" in the career file.
    PersistantSpeechData();
    ~PersistantSpeechData() override {}
    void SaveData(int) override;
    bool LoadData(int) override;
    void DefaultData(int) override { Default(); }
    // The scalar fields to 0 and the four saved lists emptied; the other
    // lists keep their contents.
    void Default();

    bool aiRacerJustTotalled = false;
    bool playerJustTotalled = false;
    int playerRankInLastRaceEvent = 0;
    int playerTotalledCarTypeIndex = 0;
    int ruriPlayerTotalledCarType = 0;
    int numConsecutivePinkSlips = 0;
    int ruriModeOfLastRace = 0;
    int ruriNamedDriverTotalledInLastRace = 0;
    bool lastRaceWasPinkSlip = false;
    int ruriTracksOwnedValue_HubSDH = 0;
    int ruriTracksOwnedValue_HubKings = 0;
    int ruriHubsOwnedValue = 0;
    uint32_t lastHubWhereHub_BaTriggered = 0;
    uint32_t lastHubWhereHub_BcTriggered = 0;
    uint32_t lastHubWhereHub_EntDefeatTriggered = 0;
    uint32_t lastHubWhereHub_EntLoseTriggered = 0;
    uint32_t mCurrentHubKey = 0;
    int ruriPlayerCurrentCornerID = 0;
    int numConsecutiveWins = 0;
    int numConsecutiveLosses = 0;
    UTL::FixedVector<int, Hub_NoOrgBodies> hubNoOrgBodies;
    UTL::FixedVector<int, Hub_CrrKingsDefeated> hubCrrKingsDefeated;
    UTL::FixedVector<int, Hub_SDInviteRepPointValue> hubSDInviteRepPointValue;
    UTL::FixedVector<int, Hub_EliteInvtRepPointValue> hubEliteInvtRepPointValue;
    UTL::FixedVector<SpeechEventParmPair, 69> hubEntDefeatParmPairList;
    UTL::FixedVector<SpeechEventParmPair, 69> hubBaParmPairList;
    UTL::FixedVector<SpeechEventParmPair, 69> hubCCParmPairList;
    UTL::FixedVector<SpeechRaceOpponentInfo, 10> allRaceOpponents;
    UTL::FixedVector<SpeechHubOpponentInfo, 23> namedHubOpponents;
    UTL::FixedVector<SPCHType_1_EventID, 8> preRaceEvents;
    UTL::FixedVector<SPCHType_1_EventID, 10> preRaceEventsPlayed;

    static PersistantSpeechData sInstance;

private:
    // The four saved lists, in the order their values interleave.
    template <class F> void EachSavedList(F f) {
        f(hubNoOrgBodies);
        f(hubCrrKingsDefeated);
        f(hubSDInviteRepPointValue);
        f(hubEliteInvtRepPointValue);
    }
};

} // namespace Speech
