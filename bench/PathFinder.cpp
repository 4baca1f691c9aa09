// The path search: corner to corner on a generated grid of about 20,000
// roads (goal: at least 3 million expanded search nodes per second), and
// every search on the sample track's roads (goal: each finishes within one
// 1 ms slice).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "World/WRoadNetwork/WPathFinder.hpp"
#include "tests/Support/RoadSupport.hpp"
#include "tools/lib/CircuitLine.hpp"
#include "tools/lib/TrackWriter.hpp"

namespace {

// Repeats one long search from the middle of segment 0 and reports how fast the search expands
// nodes.
void BM_CornerToCorner(benchmark::State &state) {
    RoadWorld w(GridRoads(100, 100, 1, 20.0f), nullptr, 1100.0f, 20.0f);
    if (!w.Start()) {
        state.SkipWithError(w.mError.c_str());
        return;
    }
    // The finder is never passed to the navigator. It is kept here so that its step count can be
    // read after a search, and this function must delete it.
    PathFinder *finder = static_cast<PathFinder *>(PathFinder::Construct(Sim::Param()));
    WRoadNav nav;
    UMath::Vector3 a, b;
    WRoadNetwork::GetSegmentEndPoints(*WRoadNetwork::GetSegment(0), a, b);
    // x = 1980 is 99 steps of 20, the spacing given to the grid.
    const UMath::Vector3 goal(1980.0f, 0.0f, 1975.0f);
    long steps = 0, found = 0;
    for (auto _ : state) {
        // Starting afresh at the midpoint of segment 0, facing from a to b, gives each iteration
        // the same search and not one that continues from the last path.
        nav.InitAtSegment(0, 0.5f, UMath::Vector3((a.x + b.x) * 0.5f, 0.0f, (a.z + b.z) * 0.5f),
                          UMath::Vector3(b.x - a.x, 0.0f, b.z - a.z), true);
        found += nav.FindPathNow(&goal, nullptr, nullptr) ? 1 : 0;
        // Added up after each search, so the count is taken as that of the search just made.
        steps += finder->GetSearch().GetNumSteps();
    }
    state.counters["roads"] = WRoadNetwork::GetNumRoads();
    state.counters["path segments"] = nav.GetNumPathSegments();
    // A share of the iterations: 1 means that each search found a path.
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
    state.counters["expanded nodes/s"] =
        benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
    delete finder;
}
BENCHMARK(BM_CornerToCorner)->Unit(benchmark::kMillisecond);

// The road lines of the sample track: its network as the generator builds
// it along the description's centre lines.
std::string SampleTrackRoads() {
    // Without the variable the path is taken from the current directory.
    const char *root = std::getenv("TW_SOURCE_DIR");
    std::ifstream in(std::string(root ? root : ".") + "/data/tracks/L6R_A.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    trackw::TrackDescription track;
    trackgen::Circuit circuit;
    RoadNetworkDescription roads;
    std::string error;
    // Each stage reads what the one before filled in, so the order matters and the first failure
    // skips the rest. Failure is reported as an empty string; the error text is not passed on.
    if (!trackw::ReadTrackDescription(lines, 1, track, error) || !trackgen::PlaceLines(track.Lines, circuit, error) ||
        !trackgen::CircuitRoads(circuit, roads, error))
        return "";
    return RoadLines(roads);
}

void BM_SampleTrackSearches(benchmark::State &state) {
    RoadWorld w(SampleTrackRoads(), nullptr, 1200.0f, 20.0f);
    if (!w.Start()) {
        state.SkipWithError("set TW_SOURCE_DIR to the source tree");
        return;
    }
    PathFinder *finder = static_cast<PathFinder *>(PathFinder::Construct(Sim::Param()));
    const int n = static_cast<int>(WRoadNetwork::GetNumSegments());
    long searches = 0, overSlice = 0;
    for (auto _ : state) {
        // Covers each ordered pair of different segments, in both starting directions: n segments
        // give n * (n - 1) * 2 searches, so 10 segments give 180.
        for (int from = 0; from < n; ++from)
            for (int to = 0; to < n; ++to)
                for (int end = 0; end < 2; ++end) {
                    if (from == to)
                        continue;
                    WRoadNav nav;
                    nav.SetPathType(WRoadNav::kPathGPS);
                    UMath::Vector3 a, b, c, d;
                    WRoadNetwork::GetSegmentEndPoints(*WRoadNetwork::GetSegment(from), a, b);
                    // Swapping the ends turns the start heading round; the midpoint stays the
                    // same.
                    if (end)
                        std::swap(a, b);
                    nav.InitAtSegment(static_cast<short>(from), 0.5f,
                                      UMath::Vector3((a.x + b.x) * 0.5f, 0.0f, (a.z + b.z) * 0.5f),
                                      UMath::Vector3(b.x - a.x, 0.0f, b.z - a.z), true);
                    WRoadNetwork::GetSegmentEndPoints(*WRoadNetwork::GetSegment(to), c, d);
                    const UMath::Vector3 goal((c.x + d.x) * 0.5f, 0.0f, (c.z + d.z) * 0.5f);
                    // Unlike FindPathNow, this leaves the work to the finder, whose single Service
                    // call is the one slice allowed. A navigator still finding its path afterwards
                    // has overrun it.
                    nav.FindPath(&goal, nullptr, nullptr);
                    finder->Service(1.0f);
                    overSlice += nav.FindingPath() ? 1 : 0;
                    // Ends a search that overran, so it cannot take time from the next one.
                    nav.CancelPathFinding();
                    ++searches;
                }
    }
    state.counters["searches"] = static_cast<double>(searches) / static_cast<double>(state.iterations());
    // A total over all iterations, while the count of searches is per iteration: one slow search
    // adds 3 over three iterations.
    state.counters["not done in one slice"] = static_cast<double>(overSlice);
    delete finder;
}
BENCHMARK(BM_SampleTrackSearches)->Unit(benchmark::kMillisecond);

} // namespace
