/*
 * Turns centre lines made of straights and arcs into placed lines, and placed lines into nodes,
 * segments and roads. PlaceLines walks a line from its start, adds up the piece lengths and checks
 * where the line ends. CircuitRoads then cuts the placed lines at chosen distances, makes nodes at
 * the cuts and shares a node where lines meet. Both turn a distance into a point through
 * PlacedLine::At, which steps from piece to piece with Advance. PlaceLines has to succeed first,
 * because the road step looks up host lines by name and reuses their nodes.
 */
#include "tools/lib/CircuitLine.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace trackgen {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kSame = 1e-3f;       // distances along a line closer than this are one point
constexpr float kEndGap = 0.05f;     // how far a line may end from where it should (metres)
constexpr float kEndHeading = 0.1f;  // and how far its heading may turn from there (degrees)
constexpr double kMaxCurveTurn = 90; // the widest turn one cubic curve follows closely
// A junction's roads meet through short links of this length: the path
// search steps over a link onto the plain segment beyond it.
constexpr float kJunctionLink = 8.0f;

double PieceLength(const trackw::LinePiece &p) {
    // The sign of the turn only gives its side: radius 100 with a turn of -90 degrees is 157.08 m
    // long.
    return p.Arc ? p.Radius * std::fabs(p.Turn) * kPi / 180 : p.Length;
}

// The point `u` metres into piece `p` starting at `from`.
LinePoint Advance(const LinePoint &from, const trackw::LinePiece &p, double u) {
    const double len = PieceLength(p);
    const double h = from.Heading * kPi / 180;
    LinePoint out = from;
    // Height changes evenly along the piece, and a piece without an end height stays level. A
    // piece of no length takes its end height at once, which avoids a division by zero.
    const double z1 = p.HasHeight ? p.EndHeight : from.z;
    out.z = static_cast<float>(from.z + (z1 - from.z) * (len > 0 ? u / len : 1));
    if (!p.Arc) {
        out.x = static_cast<float>(from.x + u * std::cos(h));
        out.y = static_cast<float>(from.y + u * std::sin(h));
        return out;
    }
    const double side = p.Turn > 0 ? 1 : -1, r = p.Radius;
    // The centre lies square to the heading, on the left for a positive turn and on the right
    // otherwise. From (0, 0) with heading 0, radius 10 and turn 90 the centre is (0, 10), and
    // 15.708 m along, the point is (10, 10) with heading 90.
    const double cx = from.x - side * r * std::sin(h), cy = from.y + side * r * std::cos(h);
    const double h1 = h + side * u / r;
    out.x = static_cast<float>(cx + side * r * std::sin(h1));
    out.y = static_cast<float>(cy - side * r * std::cos(h1));
    // Not wrapped: a full left-hand circle ends 360 above its first heading, so headings have to
    // be compared through HeadingGap.
    out.Heading = static_cast<float>(h1 * 180 / kPi);
    return out;
}

float HeadingGap(float a, float b) {
    // Takes the short way round: 359 and 1 differ by 358, and 360 - 358 gives 2.
    const float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

bool Meets(const LinePoint &end, const LinePoint &at, const std::string &what, std::string &error) {
    const float gap = std::hypot(end.x - at.x, end.y - at.y);
    // The negated test also rejects NaN, which fails every comparison and so never counts as
    // meeting.
    if (!(gap <= kEndGap && std::fabs(end.z - at.z) <= kEndGap &&
          HeadingGap(end.Heading, at.Heading) <= kEndHeading)) {
        char text[200];
        // Adding 720 before the remainder keeps negative headings down to -720 readable: -90
        // becomes 630 and prints as 270.
        std::snprintf(text, sizeof(text),
                      "ends at (%.2f, %.2f, %.2f) heading %.1f, not at %s (%.2f, %.2f, %.2f) "
                      "heading %.1f",
                      static_cast<double>(end.x), static_cast<double>(end.y), static_cast<double>(end.z),
                      static_cast<double>(std::fmod(end.Heading + 720.0f, 360.0f)), what.c_str(),
                      static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z),
                      static_cast<double>(std::fmod(at.Heading + 720.0f, 360.0f)));
        error = text;
        return false;
    }
    return true;
}

// Track frame to the road network's.
void ToNetwork(double x, double y, double z, float out[3]) {
    // The mapping adds no offset, so it serves for curve handles, which are directions, as well as
    // for points.
    out[0] = static_cast<float>(-y);
    out[1] = static_cast<float>(z);
    out[2] = static_cast<float>(x);
}

} // namespace

LinePoint PlacedLine::At(float distance) const {
    LinePoint p = Start;
    if (!Line)
        return p;
    const double d = std::clamp(static_cast<double>(distance), 0.0, static_cast<double>(Length));
    double begin = 0;
    for (size_t i = 0; i < Line->Pieces.size(); ++i) {
        const double end = PieceEnds[i];
        // A distance right at a piece's end belongs to that piece, not the next. The last piece
        // takes whatever is left, so rounding cannot run past the list.
        if (d <= end || i + 1 == Line->Pieces.size())
            return Advance(p, Line->Pieces[i], d - begin);
        p = Advance(p, Line->Pieces[i], end - begin);
        begin = end;
    }
    return p;
}

// The first of several lines with one name wins. The pointer goes into Lines, so adding a line can
// make it dangle.
const PlacedLine *Circuit::Find(const std::string &name) const {
    for (const PlacedLine &l : Lines)
        if (l.Line && l.Line->Name == name)
            return &l;
    return nullptr;
}

bool PlaceLines(const std::vector<trackw::CentreLine> &lines, Circuit &out, std::string &error) {
    out = Circuit{};
    for (const trackw::CentreLine &line : lines) {
        auto fail = [&](const std::string &why) {
            error = "centre line " + line.Name + ": " + why;
            return false;
        };
        // The point `distance` along an earlier line, which this one leaves or joins.
        std::string hostError;
        // Only lines already in `out` are found, so a line cannot leave or join itself. A distance
        // up to kSame past the host's end passes, and At clamps it.
        auto hostPoint = [&](const std::string &name, float distance, const char *verb, LinePoint &at) {
            const PlacedLine *host = out.Find(name);
            if (!host)
                hostError = std::string(verb) + " line " + name + ", which is not given before it";
            else if (distance > host->Length + kSame)
                hostError = std::string(verb) + " line " + name + " past its end";
            else
                at = host->At(distance);
            return hostError.empty();
        };
        PlacedLine placed;
        placed.Line = &line;
        // A line with no host starts at height 0. A branch takes position, height and heading from
        // its host, so it leaves along the host's direction.
        if (line.From.empty())
            placed.Start = {line.Start.x, line.Start.y, 0, line.Heading};
        else if (!hostPoint(line.From, line.FromDistance, "leaves", placed.Start))
            return fail(hostError);
        // Summed in double and rounded only when stored, so rounding does not build up from piece
        // to piece.
        double total = 0;
        for (const trackw::LinePiece &p : line.Pieces) {
            total += PieceLength(p);
            placed.PieceEnds.push_back(static_cast<float>(total));
        }
        placed.Length = static_cast<float>(total);
        if (line.Pieces.empty())
            return fail("has no pieces");
        const LinePoint end = placed.At(placed.Length);
        std::string why;
        // A closed line is checked against its own start, any other against the point it joins, so
        // an open line has to name a host.
        if (line.Closes) {
            if (!Meets(end, placed.Start, "its start", why))
                return fail(why);
        } else {
            LinePoint joint;
            if (!hostPoint(line.Joins, line.JoinDistance, "joins", joint))
                return fail(hostError);
            if (!Meets(end, joint, "line " + line.Joins, why))
                return fail(why);
        }
        out.Lines.push_back(placed);
    }
    return true;
}

bool CircuitRoads(const Circuit &circuit, RoadNetworkDescription &out, std::string &error) {
    out = RoadNetworkDescription{};
    const size_t n = circuit.Lines.size();
    // Callers use the result as an index without a check, so a host name has to belong to a placed
    // line.
    auto indexOf = [&](const std::string &name) {
        for (size_t i = 0; i < n; ++i)
            if (circuit.Lines[i].Line->Name == name)
                return i;
        return n;
    };
    // Where each line is cut: its pieces' ends, arcs' quarter turns and the
    // points branches leave or join it.
    std::vector<std::vector<float>> cuts(n);
    for (size_t i = 0; i < n; ++i) {
        const PlacedLine &l = circuit.Lines[i];
        cuts[i].push_back(0);
        double begin = 0;
        for (size_t k = 0; k < l.Line->Pieces.size(); ++k) {
            const trackw::LinePiece &p = l.Line->Pieces[k];
            const double end = l.PieceEnds[k];
            // An arc is cut into equal parts of 90 degrees at most: a turn of 200 gives 3 parts,
            // 180 gives 2. The small subtraction keeps rounding just above 90 from adding a part.
            const int parts =
                p.Arc ? static_cast<int>(std::ceil(std::fabs(p.Turn) / kMaxCurveTurn - 1e-6)) : 1;
            for (int j = 1; j <= parts; ++j)
                cuts[i].push_back(static_cast<float>(begin + (end - begin) * j / parts));
            begin = end;
        }
    }
    // Each road at a junction reaches it through a short link: the piece
    // leaving a fork and the piece reaching a join (on the branch and on
    // its host alike) are cut off as links, so a link always leads on to a
    // plain segment.
    auto link = [&](size_t line, float distance) {
        const PlacedLine &l = circuit.Lines[line];
        // Links shrink on short lines: 20 m of line allows 5 m instead of 8.
        const float step = std::min(kJunctionLink, l.Length / 4);
        // A closed line wraps past its start: on 1000 m, -5 becomes 995. An open line has no road
        // beyond its ends, so the cut is held one step inside them.
        if (l.Line->Closes)
            distance = std::fmod(distance + l.Length, l.Length);
        else
            distance = std::clamp(distance, step, l.Length - step);
        cuts[line].push_back(distance);
    };
    for (size_t i = 0; i < n; ++i) {
        const trackw::CentreLine &c = *circuit.Lines[i].Line;
        // This step comes from the branch's length and also sets where the host is cut.
        const float step = std::min(kJunctionLink, circuit.Lines[i].Length / 4);
        if (!c.From.empty()) {
            cuts[indexOf(c.From)].push_back(c.FromDistance);
            link(indexOf(c.From), c.FromDistance + step);
            link(i, step);
        }
        if (!c.Joins.empty()) {
            cuts[indexOf(c.Joins)].push_back(c.JoinDistance);
            link(indexOf(c.Joins), c.JoinDistance - step);
            link(i, circuit.Lines[i].Length - step);
        }
    }
    // Each cut is compared with the last one kept, so close ones become the smallest of them: 0,
    // 100, 100.0005 leaves 0 and 100. Without this, segments of almost no length would appear.
    for (std::vector<float> &c : cuts) {
        std::sort(c.begin(), c.end());
        std::vector<float> kept;
        for (float d : c)
            if (kept.empty() || d - kept.back() > kSame)
                kept.push_back(d);
        c = kept;
    }

    // Nodes: a closed line's end is its start; a branch's ends are its
    // host lines' nodes.
    std::vector<std::vector<int>> nodes(n);
    // The tolerance is the one used to thin the cuts, so a distance whose own cut was dropped
    // still finds the node of the cut kept for it.
    auto nodeAt = [&](size_t line, float distance) {
        const std::vector<float> &c = cuts[line];
        const PlacedLine &l = circuit.Lines[line];
        if (l.Line->Closes && distance >= l.Length - kSame)
            distance = 0;
        for (size_t k = 0; k < c.size(); ++k)
            if (std::fabs(c[k] - distance) <= kSame)
                return nodes[line][k];
        return -1;
    };
    std::set<int> forks, joins;
    // The only profile; the nodes made below refer to it by index 0.
    out.mProfiles.push_back({1, {{1, 4, 2}, {1, 4, 2}}});
    // Follows the description's order, so a host's nodes are already there when a branch asks
    // nodeAt for them.
    for (size_t i = 0; i < n; ++i) {
        const PlacedLine &l = circuit.Lines[i];
        const std::vector<float> &c = cuts[i];
        nodes[i].assign(c.size(), -1);
        for (size_t k = 0; k < c.size(); ++k) {
            int node = -1;
            if (k == 0 && !l.Line->From.empty()) {
                node = nodeAt(indexOf(l.Line->From), l.Line->FromDistance);
                forks.insert(node);
            } else if (k + 1 == c.size() && !l.Line->Joins.empty()) {
                node = nodeAt(indexOf(l.Line->Joins), l.Line->JoinDistance);
                joins.insert(node);
            } else if (k + 1 == c.size() && l.Line->Closes) {
                // Reusing the first cut's node closes the ring instead of putting two nodes on one
                // spot.
                node = nodes[i][0];
            }
            if (node < 0) {
                RoadNodeDesc d;
                const LinePoint p = l.At(c[k]);
                ToNetwork(p.x, p.y, p.z, d.mPos);
                d.mProfile = 0;
                node = static_cast<int>(out.mNodes.size());
                out.mNodes.push_back(d);
            }
            nodes[i][k] = node;
        }
    }

    // Segments, then roads: a road per stretch between junctions.
    for (size_t i = 0; i < n; ++i) {
        const PlacedLine &l = circuit.Lines[i];
        const std::vector<float> &c = cuts[i];
        std::vector<RoadSegmentDesc> chain;
        for (size_t k = 0; k + 1 < c.size(); ++k) {
            RoadSegmentDesc s;
            s.mNode[0] = nodes[i][k];
            s.mNode[1] = nodes[i][k + 1];
            // The middle of the stretch picks the piece, since its ends may lie right on a piece
            // boundary. With pieces ending at 50 and 120, the stretch 50 to 85 has its middle at
            // 67.5 and falls in the second.
            const float mid = (c[k] + c[k + 1]) / 2;
            size_t piece = 0;
            while (piece + 1 < l.PieceEnds.size() && l.PieceEnds[piece] < mid)
                ++piece;
            const trackw::LinePiece &p = l.Line->Pieces[piece];
            if (p.Arc) {
                const LinePoint a = l.At(c[k]), b = l.At(c[k + 1]);
                const double span = c[k + 1] - c[k];
                // The usual handle length for a cubic that follows a circular arc: 4/3 of the
                // tangent of a quarter of the angle, times the radius. A quarter turn of radius
                // 100 gives 55.23 m.
                const double reach = 4.0 / 3.0 * std::tan(span / p.Radius / 4) * p.Radius;
                const double slope = (b.z - a.z) / span;
                const double ha = a.Heading * kPi / 180, hb = b.Heading * kPi / 180;
                s.mCurved = true;
                ToNetwork(reach * std::cos(ha), reach * std::sin(ha), reach * slope, s.mStartHandle);
                // Negative because the end handle points back into the curve; the start handle
                // points forward.
                ToNetwork(-reach * std::cos(hb), -reach * std::sin(hb), -reach * slope, s.mEndHandle);
            }
            if (l.Line->OneWay)
                s.mFlags |= 0x0040;
            // Marks the links, on host and branch alike: segments that start at a fork or end at a
            // join. A segment that runs up to a fork is not marked by that.
            if (forks.count(s.mNode[0]) || joins.count(s.mNode[1]))
                s.mFlags |= 0x0001;
            chain.push_back(s);
        }
        // A closed line's stretch through its start is one road.
        size_t first = 0;
        // Starts the loop at its first junction. With 6 segments and `first` at 2 the order is 2,
        // 3, 4, 5, 0, 1, so the stretch over the start is not split. With no junction the whole
        // loop is one road from segment 0.
        if (l.Line->Closes)
            for (size_t k = 0; k < chain.size(); ++k)
                if (forks.count(chain[k].mNode[0]) || joins.count(chain[k].mNode[0])) {
                    first = k;
                    break;
                }
        for (size_t j = 0; j < chain.size(); ++j) {
            RoadSegmentDesc s = chain[(first + j) % chain.size()];
            if (j == 0 || forks.count(s.mNode[0]) || joins.count(s.mNode[0])) {
                RoadDesc r;
                r.mSpeechId = static_cast<uint16_t>(out.mRoads.size() + 1);
                out.mRoads.push_back(r);
            }
            // The road opened last owns the segment, so a road's segments stand next to each other
            // in the list.
            s.mRoad = static_cast<int>(out.mRoads.size()) - 1;
            out.mSegments.push_back(s);
        }
    }
    // The items themselves are dropped; the build is run here for its verdict and its error text.
    RoadNetworkItems items;
    if (!BuildRoadNetworkItems(out, items, error)) {
        error = "road network: " + error;
        return false;
    }
    return true;
}

} // namespace trackgen
