#pragma once
// A won race day's way back from its race, as the hub runs take it: in the
// capture the pad goes on from the results table through the outro, the
// celebration, the marker pick (the first marker and its continue) and the
// won-leave question (stay) to the hub screen, and the run prints what each
// step left; the test checks those lines and hands back the career's
// figures.

#include <string>

namespace PadRun {
class Pad;
}

void TakeTheWonRaceDaysRewards(const PadRun::Pad &run);

struct WonRaceDayReturn {
    // What the picked marker gave.
    int MoreMarkers = -1, MoreCash = -1;
    // The career back in the hub, and the race day's marks from the score bar.
    int Points = -1, Cash = -1, Markers = -1;
    int Win = -1, Dominate = -1;
};

// Checks the output of a visit (up to leaving the race day): the pushes in
// order, the rewards waiting and taken, the hub back in its main state and
// the career's score between the race day's win and dominate marks; fatal
// failures when a line is missing (ASSERT_NO_FATAL_FAILURE around it).
void ExpectTheWonRaceDaysRewards(const std::string &visit, WonRaceDayReturn &seen);
