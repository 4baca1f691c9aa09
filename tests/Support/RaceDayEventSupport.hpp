#pragma once
// Race-day events under test: races of each kind the event rules tell
// apart, the results tuning that prices a heat, a race day that keeps what
// the rewards give it, and a multi-heat event run through its messages.

#include <algorithm>
#include <functional>
#include <vector>

#include "Gameplay/GEvent.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Generated/Messages/MNotifyEventReady.hpp"
#include "Generated/Messages/MNotifyExitEvent.hpp"
#include "Support/MessageCatch.hpp"
#include "eventsys/EventSys.hpp"

namespace RaceDayEvent {

// Races of each kind the event rules tell apart, with no forced grid place.
inline const char *kRaces = R"(
collection gameplay circuit_race parent race
Template 0
Variant 3
NumHeats 2
ForcePlayerAtGridPosition 4294967295
collection gameplay forced_race parent race
Template 0
Variant 3
ForcePlayerAtGridPosition 5
collection gameplay three_heats parent race
Template 0
Variant 3
NumHeats 5
ForcePlayerAtGridPosition 4294967295
collection gameplay drag_race parent race
Template 0
Variant 6
NumHeats 3
ForcePlayerAtGridPosition 4294967295
collection gameplay drift_race parent race
Template 0
Variant 8
ForcePlayerAtGridPosition 4294967295
collection gameplay speed_race parent race
Template 0
Variant 2
ForcePlayerAtGridPosition 4294967295
collection gameplay king_race parent race
Template 0
Variant 3
0x22B910A8 1
ForcePlayerAtGridPosition 4294967295
collection gameplay heats_of_two parent race
Template 0
Variant 3
0xF0FEB148 2
ForcePlayerAtGridPosition 4294967295
)";

// Points by ranking {100, 60, 30, 10}, 500 for a time of zero, 200 without damage.
inline const char *kResultsTuning = R"(vault results_test
version 1
type float 4 f32
class results
field RankingScore float array
field MaxEventBonus float
field MaxNoDamageBonus float
collection results default
RankingScore 100 60 30 10
MaxEventBonus 500
MaxNoDamageBonus 200
)";

// A race day that keeps what the rewards give it.
struct Hub : GHub {
    bool GetPracticeMode() const override { return mPractice; }
    int GetEventScore(uint32_t) const override { return mBest; }
    void AppendScore(int, int amount) override { mAdded.push_back(amount); }
    void SetEventData(uint32_t, int score, int) override { mBest = std::max(mBest, score); }
    void SetRaceWon(uint32_t) override { ++mWins; }
    bool mPractice = false;
    int mBest = 0, mWins = 0;
    std::vector<int> mAdded;
};

// Stores o's result of the current heat.
inline void Heat(GIOpponent *o, float result, int reason, int ranking = 1, float time = -1.0f) {
    GEvent::HeatStats s;
    s.mResult = result;
    s.mRaceTime = time < 0.0f ? result : time;
    s.mReason = reason;
    s.mRanking = ranking;
    GEvent::Get()->Store(o, &s);
}

// Runs the started, prepared event's heats through its messages: each
// "event ready" loads the next heat (`loaded(heat)` is told), whose times
// times[heat][i] the field's opponents cross the line in, ranked by time,
// and the heat is tallied; the event is left when its heats are done.
// Answers the heats run (at most as many as there are rows of times).
inline int RunHeats(const std::vector<GIOpponent *> &field, const std::vector<std::vector<float>> &times,
                    const std::function<void(int)> &loaded = nullptr) {
    Catch<MNotifyExitEvent> exits("Gameplay");
    int heat = 0;
    for (;; ++heat) {
        MNotifyEventReady(false).Post("Gameplay");
        EventSys::Flush(0);
        if (!exits.mGot.empty() || heat >= static_cast<int>(times.size()))
            break;
        if (loaded)
            loaded(heat);
        const std::vector<float> &t = times[static_cast<size_t>(heat)];
        for (size_t i = 0; i < field.size() && i < t.size(); ++i) {
            const int ranking = 1 + static_cast<int>(std::count_if(
                                        t.begin(), t.end(), [&](float other) { return other < t[i]; }));
            Heat(field[i], t[i], GRacerInfo::kReason_CrossedFinish, ranking);
        }
        GEvent::Get()->Tally();
    }
    return heat;
}

} // namespace RaceDayEvent
