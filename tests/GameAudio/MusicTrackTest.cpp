// The race music's track number, which the music project's race ambience
// reads ("TrackID"): the track region of the career race day's track.

#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "QivXSound/CARSFX/SFXObj_Music.hpp"
#include "Support/CareerGameDouble.hpp"
#include "Support/RaceSupport.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks the track number against a small set of race days, each a hub collection that points to a
// track collection with its region. Every case sets up a career with one day and, where wanted, a
// running race, then asks for the number.
const char *kRaceDays = R"(
collection gameplay t_infineon parent race_track
TrackRegion 6000
collection gameplay t_autobahn parent race_track
TrackRegion 6111
collection gameplay t_chicago parent race_track
TrackRegion 6170
collection gameplay t_other parent race_track
TrackRegion 6001
collection gameplay d_infineon
HubType 6
Track t_infineon
collection gameplay d_autobahn
HubType 6
Track t_autobahn
collection gameplay d_chicago
HubType 6
Track t_chicago
collection gameplay d_other
HubType 6
Track t_other
collection gameplay d_no_track
HubType 6
collection gameplay d_preset
HubType 2
Track t_infineon
)";

TEST(MusicTrack, IsTheNumberOfTheCareerRaceDaysTrackRegion) {
    EventTest::Start();
    RaceTest::RaceData data(kRaceDays);
    struct Case {
        const char *Day; // null: no race day
        bool Racing;
        int Number;
    };
    // Three regions have a number: 6000 gives 5, 6111 gives 1 and 6170 gives 3. The rest falls
    // back to 0: an unlisted region, a day without a track, hub type 2, no race and no day.
    const Case cases[] = {
        {"d_infineon", true, 5}, {"d_autobahn", true, 1}, {"d_chicago", true, 3},   {"d_other", true, 0},
        {"d_no_track", true, 0}, {"d_preset", true, 0},   {"d_infineon", false, 0}, {nullptr, true, 0},
    };
    for (const Case &c : cases) {
        std::unique_ptr<GHub> day = c.Day ? std::make_unique<GHub>(Attrib::StringToKey(c.Day)) : nullptr;
        GameplayTest::StandAloneCareer career(day.get());
        if (c.Racing)
            GRaceStatus::Init();
        EXPECT_EQ(SFXObj_Music::GetTrackID(), c.Number)
            << (c.Day ? c.Day : "no race day") << (c.Racing ? ", racing" : ", no race");
        // Undone within the same case, or the following one marked as not racing would still find
        // a race status.
        if (c.Racing)
            GRaceStatus::Shutdown();
    }
}

} // namespace
