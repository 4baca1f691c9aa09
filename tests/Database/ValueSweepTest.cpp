// Every identifier of the options, career, racer and race-day tables, and
// the numbers between them, read through the data layer as integer, float
// and text with indexes in and out of range: each either answers or is
// refused with the caller's output left as it was (a few career values
// write their empty value first), and an option that has a default reads
// it on freshly defaulted settings.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/DAL/DALRaceDay.hpp"
#include "Database/DAL/DALRacer.hpp"
#include "Database/FEUserProfile.hpp"
#include "Support/DALSupport.hpp"

namespace {

constexpr int kUntouchedInt = -777;
constexpr float kUntouchedFloat = -777.5f;
constexpr char kUntouchedText[] = "untouched";

// Career identifiers whose refusal still writes the empty value (0, 0.0 or
// the empty text) into the output: the race weekend's question, a car's
// repair cost and float damage, the movie queue's answers, the kings, and
// the two names.
bool WritesOnRefusal(int id) {
    for (int w :
         {DAL_CAREER_RACEWEEKEND_CAN_SHOW, DAL_CAREER_DAMAGE_COST_CARHANDLE,
          DAL_CAREER_FLOAT_DAMAGE_CARHANDLE, INT_CAREER_IS_MOVIE_TO_PLAY, INT_CAREER_ALL_KINGS_DEFEATED,
          DAL_CAREER_PROFILE_NAME, DAL_CAREER_PLAYER_NAME, DAL_CAREER_NAME_OF_MOVIE_TO_PLAY})
        if (id == w)
            return true;
    return false;
}

// The identifiers a table can hold: its slot's first thousand numbers, of
// which the listed ones are the first few hundred.
struct Table {
    const char *name;
    int first;
    int last;
};

TEST(ValueSweep, EveryIdentifierAnswersOrLeavesTheOutputAlone) {
    DALTest::EnsureMemcard();
    UserProfile &profile = DALTest::EnsureOptions();
    profile.mOptionsSettings.Default();
    const Table tables[] = {{"racer", 1000, 1200},
                            {"options", DAL_OPTIONS_HIGHLIGHT_CAM, 5200},
                            {"career", DAL_CAREER_ADAPTIVE_DIFFICULTY, 6200},
                            {"race day", INT_RACEDAY_LOCATION, 17200}};
    const int indexes[][3] = {{-1, -1, -1}, {0, 0, 0},  {1, -1, -1},
                              {3, 2, 1},    {4, 9, -5}, {-9, 1000, 0x7FFFFFFF}};
    int answered = 0, refused = 0, defaults = 0;
    for (const Table &t : tables) {
        for (int id = t.first; id <= t.last; ++id) {
            for (const auto &ix : indexes) {
                SCOPED_TRACE(std::string(t.name) + " " + std::to_string(id) + " [" + std::to_string(ix[0]) +
                             "," + std::to_string(ix[1]) + "," + std::to_string(ix[2]) + "]");
                const bool writes = WritesOnRefusal(id);
                int i = kUntouchedInt;
                if (gTheDALManager.GetInt(id, i, ix[0], ix[1], ix[2]))
                    ++answered;
                else {
                    EXPECT_TRUE(i == kUntouchedInt || (writes && i == 0)) << i;
                    ++refused;
                }
                float f = kUntouchedFloat;
                if (gTheDALManager.GetFloat(id, f, ix[0], ix[1], ix[2]))
                    ++answered;
                else {
                    EXPECT_TRUE(f == kUntouchedFloat || (writes && f == 0.0f)) << f;
                    ++refused;
                }
                char text[64];
                std::strcpy(text, kUntouchedText);
                if (gTheDALManager.GetString(id, text, sizeof(text), ix[0], ix[1], ix[2])) {
                    EXPECT_NE(std::memchr(text, '\0', sizeof(text)), nullptr)
                        << "a text ends within its buffer";
                    ++answered;
                } else {
                    EXPECT_TRUE(std::strcmp(text, kUntouchedText) == 0 || (writes && text[0] == '\0'))
                        << text;
                    ++refused;
                }
                // Reading the same again gives the same (reads change nothing).
                int again = kUntouchedInt;
                const bool intAgain = gTheDALManager.GetInt(id, again, ix[0], ix[1], ix[2]);
                if (intAgain) {
                    EXPECT_EQ(again, i);
                }
            }
            // A stored option reads its default on defaulted settings, for
            // the first player.
            if (t.first != DAL_OPTIONS_HIGHLIGHT_CAM)
                continue;
            int d = kUntouchedInt, v = kUntouchedInt;
            if (gTheDALManager.GetDefaultInt(id, d) && gTheDALManager.GetInt(id, v, 0)) {
                EXPECT_EQ(v, d) << "option " << id;
                ++defaults;
            }
            float df = kUntouchedFloat, vf = kUntouchedFloat;
            if (gTheDALManager.GetDefaultFloat(id, df) && gTheDALManager.GetFloat(id, vf, 0)) {
                EXPECT_EQ(vf, df) << "option " << id;
                ++defaults;
            }
        }
    }
    EXPECT_GT(answered, 0);
    EXPECT_GT(refused, 0);
    EXPECT_GT(defaults, 60) << "most options have a default";
    profile.mOptionsSettings.Default();
}

} // namespace
