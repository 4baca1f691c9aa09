// The race day's chosen event as the race the game starts: the front end
// names it the start-up race, and the race's fresh gameplay starts it on
// the race day, so that the event knows its heats.

#include "AttribSys/AttribHash.hpp"
#include "Frontend/FEManager.hpp"
#include "Gameplay/GEvent.hpp"
#include "Gameplay/Adapters/GIMessageAdapter.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Sequencer/PrintCapture.hpp"
#include "Support/CareerGameDouble.hpp"
#include "Support/RaceSupport.hpp"
#include "World/RaceStarter.hpp"
#include "World/TrackInfo.hpp"
#include "tests/EventSys/EventTestSupport.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using Attrib::StringToKey;

// Picks events of a race day by index through the front end and checks what the race's gameplay
// then starts. Each case builds the race data, the singletons, a career standing at the hub and a
// one-entry track table, then calls SetHubEventAsStartupRace and BeginGameplay in that order. The
// choice leaves its trace in two places, the database's start-up race and the hub's requested
// event key, while GEvent stays empty until the gameplay begins. A refused choice must leave both
// unset.
constexpr const char *kRaceDay = R"(
collection gameplay r_circuit parent race
Template 0
EventID t.circuit
collection gameplay r_drag parent race
Template 0
EventID t.drag
NumHeats 2
collection gameplay day
HubType 6
Races r_circuit r_drag
)";

TEST(FEManagerHubEvent, TheChosenEventIsTheStartupRaceAndTheFreshGameplayStartsIt) {
    // A null race means the choice is refused. The heats follow the data above: r_drag sets
    // NumHeats 2, and r_circuit sets none and counts as 1.
    struct Case {
        const char *what;
        unsigned index;
        bool trackKnown;
        const char *race; // started, or none
        int heats;
    } cases[] = {
        {"the second event", 1, true, "r_drag", 2},
        {"the first event", 0, true, "r_circuit", 1},
        {"past the events", 2, true, nullptr, 0},
        {"a track without information", 1, false, nullptr, 0},
    };
    // The track number and table are globals, and the loop points the table at a local TrackInfo,
    // so they are put back after the last case.
    const int savedTrack = TheRaceParameters.TrackNumber;
    TrackInfo *const savedTable = TrackInfo::TrackInfoTable;
    const int savedCount = TrackInfo::NumTrackInfo;
    for (const Case &c : cases) {
        EventTest::Start();
        RaceTest::RaceData races(kRaceDay);
        GOpponentManager::Init();
        GIMessageAdapter::Init();
        GEvent::Init();
        GameplayTest::StandAloneCareer career;
        career.AddHub(StringToKey("day"));
        GHub *hub = career.GetHub(StringToKey("day"));
        career.StandAt(hub);
        TrackInfo track{};
        track.TrackNumber = 6000;
        // The table's only entry is track 6000, so 6001 finds no information although index 1 is a
        // valid event.
        TheRaceParameters.TrackNumber = c.trackKnown ? 6000 : 6001;
        TrackInfo::TrackInfoTable = &track;
        TrackInfo::NumTrackInfo = 1;
        FEManager fe;
        PrintCapture print;

        const bool started = fe.SetHubEventAsStartupRace(c.index);
        // Key 0 stands for no event, so the refused cases run through the same comparisons as the
        // others.
        const uint32_t want = c.race ? StringToKey(c.race) : 0u;
        EXPECT_EQ(started, c.race != nullptr) << c.what;
        const GRaceCustom *startup = races.Database().GetStartupRace();
        EXPECT_EQ(startup ? startup->GetEventHash() : 0u, c.race ? races.Race(c.race)->GetEventHash() : 0u)
            << c.what;
        EXPECT_EQ(hub->GetRequestedEventKey(), want) << c.what;
        EXPECT_EQ(print.Get().find("has no track information; the event is not started") != std::string::npos,
                  !c.trackKnown)
            << c.what;
        EXPECT_EQ(GEvent::Get()->GetRaceKey(0), 0u) << c.what << ": nothing starts before the gameplay";

        // The race's gameplay begins: the recorded event starts in it with
        // its heats, once.
        races.Manager().BeginGameplay();
        EXPECT_EQ(GEvent::Get()->GetRaceKey(0), want) << c.what;
        if (c.race) {
            EXPECT_EQ(GEvent::Get()->GetNumHeats(), c.heats) << c.what;
            // The hub now asks for the other event, so a second start would change the key: after
            // r_drag, a rerun would show r_circuit.
            hub->SetRequestedEventKey(StringToKey(c.race) == StringToKey("r_drag") ? StringToKey("r_circuit")
                                                                                 : StringToKey("r_drag"));
            races.Manager().BeginGameplay();
            EXPECT_EQ(GEvent::Get()->GetRaceKey(0), want) << c.what << ": the start ran once";
        }

        // The singletons outlive the case, so they are emptied here, and the career leaves the hub
        // before both go out of scope.
        GEvent::Shutdown();
        GIMessageAdapter::Shutdown();
        GOpponentManager::sOpponentManager->RemoveAllOpponents();
        career.StandAt(nullptr);
        EventSys::ClearQueues(-1);
    }
    TheRaceParameters.TrackNumber = savedTrack;
    TrackInfo::TrackInfoTable = savedTable;
    TrackInfo::NumTrackInfo = savedCount;
}

} // namespace
