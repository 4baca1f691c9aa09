#pragma once
// Lays out a track description's centre lines (straights and arcs, in the
// track frame) and builds the road network that follows them: a node at
// every piece's end and every junction, a segment per piece (arcs cut into
// quarter turns at most, each a cubic curve), a road per stretch between
// junctions. The layout is checked: a line that should close or join
// another must end there, in position, heading and height.

#include <string>
#include <vector>

#include "tools/lib/RoadNetworkWriter.hpp"
#include "tools/lib/TrackWriter.hpp"

namespace trackgen {

struct LinePoint {
    float x = 0, y = 0, z = 0;
    float Heading = 0; // degrees from +x towards +y
};

struct PlacedLine {
    const trackw::CentreLine *Line = nullptr;
    LinePoint Start;
    std::vector<float> PieceEnds; // the distance along the line at each piece's end
    float Length = 0;
    // The point `distance` along the line (clamped to the line).
    LinePoint At(float distance) const;
};

struct Circuit {
    std::vector<PlacedLine> Lines; // in the description's order
    const PlacedLine *Find(const std::string &name) const;
};

// False with the reason naming the line when a branch leaves or joins a
// line not given before it, or past its end, or a line does not end where
// it should. `lines` must outlive `out`.
bool PlaceLines(const std::vector<trackw::CentreLine> &lines, Circuit &out, std::string &error);

// The road network over the placed lines, in the road network's frame
// (the track point (x, y, z) is the node (-y, z, x)).
bool CircuitRoads(const Circuit &circuit, RoadNetworkDescription &out, std::string &error);

} // namespace trackgen
