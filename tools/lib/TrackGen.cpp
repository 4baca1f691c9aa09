#include "tools/lib/TrackGen.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "AttribSys/AttribHash.hpp"
#include "Nokra/bCrc32.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/TrackPath.hpp"
#include "World/TrackStreamer.hpp"
#include "World/VisibleSection.hpp"
#include "World/common/WCollision.hpp"
#include "tools/lib/CircuitLine.hpp"
#include "tools/lib/EmitterLibraryWriter.hpp"
#include "tools/lib/SceneryWriter.hpp"
#include "tools/lib/SolidListWriter.hpp"
#include "tools/lib/TexturePackWriter.hpp"
#include "tools/lib/WorldEventWriter.hpp"

namespace trackgen {

namespace {

constexpr int kLODOffset = 10;
constexpr int kCellsPerLetter = kLODOffset - 1; // indices 1 to 9
constexpr int kMaxCells = kCellsPerLetter * 10; // letters A to J
constexpr int kStripsPerCell = 4;
constexpr int kCheckpointSpacing = 500; // metres along a circuit's lap
constexpr size_t kCrossingGap = 30;     // metres along the lap between two roads that cross

uint32_t Mix(uint32_t h) {
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// A 32-bit texture with every mip level down to 2 x 2, from a base colour
// with per-texel noise and, when `stripe`, a painted band across it.
TextureSource MakeTexture(const std::string &name, int size, const uint8_t base[3], uint32_t seed,
                          bool stripe) {
    TextureSource t;
    t.Name = name;
    t.Width = t.Height = size;
    t.Compression = 32;
    t.Tilable = 3;
    // The track is opaque: without depth writes whichever solid draws last
    // covers the road, the ground under it included.
    t.Flags = 1;
    t.MipLevels = 0;
    for (int s = size; s >= 2 && t.MipLevels < 7; s /= 2)
        ++t.MipLevels;
    std::vector<uint8_t> level(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const uint32_t n = Mix(seed ^ static_cast<uint32_t>(y * size + x) * 0x9E3779B9u);
            const int d = static_cast<int>(n % 41) - 20;
            const bool paint = stripe && (y * 32 / size) == 16; // a line down the middle
            uint8_t *p = &level[(static_cast<size_t>(y) * size + x) * 4];
            for (int c = 0; c < 3; ++c) {
                const int v = (paint ? 220 : base[c]) + d;
                p[c] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
            p[3] = 0x80;
        }
    t.Image = level;
    // Each level the box filter of the one before.
    for (int s = size / 2, l = 1; l < t.MipLevels; s /= 2, ++l) {
        std::vector<uint8_t> next(static_cast<size_t>(s) * s * 4);
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x)
                for (int c = 0; c < 4; ++c) {
                    int sum = 0;
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx)
                            sum += level[((static_cast<size_t>(y) * 2 + dy) * s * 2 + x * 2 + dx) * 4 + c];
                    next[(static_cast<size_t>(y) * s + x) * 4 + c] = static_cast<uint8_t>(sum / 4);
                }
        t.Image.insert(t.Image.end(), next.begin(), next.end());
        level.swap(next);
    }
    return t;
}

StripVertex V(float x, float y, float z, float s, float t) {
    StripVertex v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.s = s;
    v.t = t;
    return v;
}

// A flat rectangle [x0, x1] x [y0, y1] at height z as rows of triangle strips.
void AddGround(SolidSource &solid, int texture, float x0, float y0, float x1, float y1, float z, int rows,
               float repeat) {
    for (int r = 0; r < rows; ++r) {
        StripSource strip;
        strip.TextureNumber = texture;
        const float ya = y0 + (y1 - y0) * r / rows, yb = y0 + (y1 - y0) * (r + 1) / rows;
        const float ta = repeat * r / rows, tb = repeat * (r + 1) / rows;
        for (int c = 0; c <= rows; ++c) {
            const float x = x0 + (x1 - x0) * c / rows, s = repeat * c / rows;
            strip.Vertices.push_back(V(x, ya, z, s, ta));
            strip.Vertices.push_back(V(x, yb, z, s, tb));
        }
        solid.Strips.push_back(strip);
    }
}

// An upright wall from (x0, y0) to (x1, y1), `height` high.
void AddWall(SolidSource &solid, int texture, float x0, float y0, float x1, float y1, float height) {
    StripSource strip;
    strip.TextureNumber = texture;
    const float length = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0)) / 8.0f;
    strip.Vertices = {V(x0, y0, 0, 0, 0), V(x0, y0, height, 0, 1), V(x1, y1, 0, length, 0),
                      V(x1, y1, height, length, 1)};
    solid.Strips.push_back(strip);
}

// An upright wall on a sloping foot from (x0, y0, z0) to (x1, y1, z1).
void AddWallAt(SolidSource &solid, int texture, float x0, float y0, float z0, float x1, float y1, float z1,
               float height) {
    StripSource strip;
    strip.TextureNumber = texture;
    const float length = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0)) / 8.0f;
    strip.Vertices = {V(x0, y0, z0, 0, 0), V(x0, y0, z0 + height, 0, 1), V(x1, y1, z1, length, 0),
                      V(x1, y1, z1 + height, length, 1)};
    solid.Strips.push_back(strip);
}

struct Built {
    bool ok = true;
    std::string error;
};

std::vector<uint8_t> SolidChunks(const std::string &group, std::vector<SolidSource> solids, Built &b) {
    SolidListSource list;
    list.Filename = group + ".BIN";
    list.GroupName = group;
    list.Solids = std::move(solids);
    ChunkWriter w;
    std::string error;
    if (!WriteSolidList(w, list, nullptr, &error)) {
        b.ok = false;
        b.error = group + ": " + error;
    }
    return w.Bytes();
}

std::vector<uint8_t> TextureChunks(const std::string &name, std::vector<TextureSource> textures, Built &b) {
    TexturePackSource pack;
    pack.Name = name;
    pack.Filename = name + ".BIN";
    pack.Textures = std::move(textures);
    ChunkWriter w;
    std::string error;
    if (!WriteTexturePack(w, pack, nullptr, &error)) {
        b.ok = false;
        b.error = name + ": " + error;
    }
    return w.Bytes();
}

// What a section's scenery places: a model drawn in world space (its
// vertices are the track's), with a cheaper one for the distance and for
// reflections when it has one.
struct Placement {
    std::string Name;
    uint32_t High = 0, Low = 0;
    float Min[3] = {1e30f, 1e30f, 1e30f}, Max[3] = {-1e30f, -1e30f, -1e30f};
};

Placement PlaceSolid(const SolidSource &high, const SolidSource *low = nullptr) {
    Placement p;
    p.Name = high.Name;
    p.High = bStringHash(high.Name.c_str());
    p.Low = low ? bStringHash(low->Name.c_str()) : p.High;
    for (const StripSource &strip : high.Strips)
        for (const StripVertex &v : strip.Vertices) {
            const float at[3] = {v.x, v.y, v.z};
            for (int a = 0; a < 3; ++a) {
                p.Min[a] = std::min(p.Min[a], at[a]);
                p.Max[a] = std::max(p.Max[a], at[a]);
            }
        }
    return p;
}

// Placed models are drawn in every view kind (the mirror's and the
// reflections', which take the low model) without an instance matrix.
constexpr uint32_t kPlacedFlags = 0x400 | 0x200 | 0x80 | 0x40;

// A section's scenery (0x80034100): its own scenery first when it has some
// (the track description's), then one instance for each placement. Every
// section carries one, a texture section an empty one.
void AddScenery(ChunkWriter &w, int section, const ScenerySectionSource *own,
                const std::vector<Placement> &placed) {
    ScenerySectionSource src = own ? *own : ScenerySectionSource{};
    src.Section = section;
    for (const Placement &p : placed) {
        if (p.Min[0] > p.Max[0])
            continue; // nothing drawn
        SceneryInfoSource info;
        info.Name = p.Name.substr(0, 23);
        info.Models[SCENERY_DETAIL_HIGH] = p.High;
        info.Models[SCENERY_DETAIL_LOW] = info.Models[SCENERY_DETAIL_REFLECTION] = p.Low;
        SceneryInstanceSource in;
        float r2 = 0;
        for (int a = 0; a < 3; ++a) {
            in.Position[a] = (p.Min[a] + p.Max[a]) / 2;
            // Flat ground still has a box the views can test.
            in.HalfSize[a] = std::max((p.Max[a] - p.Min[a]) / 2, 0.5f);
            r2 += in.HalfSize[a] * in.HalfSize[a];
        }
        info.Radius = std::sqrt(r2);
        in.Info = static_cast<int>(src.Infos.size());
        in.Flags = kPlacedFlags;
        in.GUID = static_cast<uint32_t>(section * 1000 + static_cast<int>(src.Instances.size()));
        src.Infos.push_back(info);
        src.Instances.push_back(in);
    }
    w.AlignChunk(16);
    WriteScenerySection(w, src);
}

std::string SectionName(int number) {
    char name[16];
    std::snprintf(name, sizeof(name), "%c%d", static_cast<char>(number / 100 + '@'), number % 100);
    return name;
}

// The world effects of the start's cell: a chimney smoking on its own ahead
// of the start and to the left, a steam vent a passing car sets off, dust
// beside the pit wall.
void WriteWorldEffects(ChunkWriter &w, int section, float sx, float sy) {
    EmitterLibrarySource chimney{Attrib::StringToKey("chimney_smoke"),
                                 static_cast<uint16_t>(section),
                                 {sx + 40.0f, sy + 14.0f, 5.0f},
                                 {}};
    EmitterTriggerSource passing;
    // On the straight 30 m after the start (x runs along it), where every car passes.
    passing.Position[0] = sx + 30.0f;
    passing.Position[1] = sy;
    passing.Radius = 12.0f;
    passing.ResetTime = 8.0f;
    EmitterLibrarySource vent{Attrib::StringToKey("steam_vent"),
                              static_cast<uint16_t>(section),
                              {sx + 30.0f, sy + 6.0f, 0.0f},
                              {passing}};
    EmitterLibrarySource dust{
        Attrib::StringToKey("ramp_dust"), static_cast<uint16_t>(section), {sx - 8.0f, sy + 20.0f, 0.0f}, {}};
    WriteEmitterLibraryPack(w, section, {chimney, vent, dust});
}

// Drive-by triggers of the start straight: lamp posts heard as a car
// passes them, on alternate sides, two trees, and the racing line's view point.
void WriteDriveByTriggers(ChunkWriter &w, int section, float sx, float sy) {
    EventTriggerPackSource pack;
    pack.Section = section;
    const uint32_t lamp = bStringHash("LAMPPOST");
    for (int i = 0; i < 4; ++i)
        pack.Triggers.push_back(MakeEventTrigger(
            TRIGGER_EVENT_SOUND, sx + 10.0f + 15.0f * static_cast<float>(i), sy + (i % 2 ? 7.0f : -7.0f),
            1.0f, 6.0f, lamp, bStringHash(("DRIVEBY_LAMP_" + std::to_string(i + 1)).c_str())));
    // Two trees past the lamps, left of the road before the club loop's cut.
    const uint32_t tree = bStringHash("TREE");
    for (int i = 0; i < 2; ++i)
        pack.Triggers.push_back(
            MakeEventTrigger(TRIGGER_EVENT_SOUND, sx + 65.0f + 10.0f * static_cast<float>(i), sy + 7.0f, 1.0f,
                             6.0f, tree, bStringHash(("DRIVEBY_TREE_" + std::to_string(i + 1)).c_str())));
    pack.Triggers.push_back(MakeEventTrigger(TRIGGER_EVENT_VIEW_DRIVING_LINE, sx + 5.0f, sy, 1.0f, 8.0f, 0,
                                             bStringHash("DRIVING_LINE_START")));
    WriteEventTriggerPack(w, pack);
}

// The crowd's spots: two rows along the start straight, one each side,
// facing the road, in scenery group 0 (always shown).
void AddCrowdMarkers(std::vector<trackw::Marker> &out, float sx, float sy) {
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < 24; ++i) {
            trackw::Marker m;
            m.Name = "CrowdCharacter";
            m.x = sx + 20.0f + 4.0f * static_cast<float>(i);
            m.y = side ? sy + 24.0f : sy - 12.0f;
            m.Angle = side ? 0xC000 : 0x4000;
            m.SceneryGroups = {0};
            out.push_back(m);
        }
}

// The collision world's frame: x across the track frame's y (negated), y up,
// z along the track frame's x.
void ToWorld(float x, float y, float z, float out[3]) {
    out[0] = -y;
    out[1] = z;
    out[2] = x;
}

constexpr float kCollisionCellEdge = 10.0f;
// The kerb along each cell's lower edge and the walls round the map, as drawn.
constexpr float kKerbWidth = 1.0f, kKerbHeight = 0.05f, kEdgeWallHeight = 3.0f;

// The grid cell holding a track-frame point, -1 outside the grid.
int CellAt(const trackw::GenerateGrid &g, float x, float y) {
    const float c = std::floor((x - g.MinX) / g.Cell), r = std::floor((y - g.MinY) / g.Cell);
    if (c < 0 || r < 0 || c >= static_cast<float>(g.Cols) || r >= static_cast<float>(g.Rows))
        return -1;
    return static_cast<int>(r) * g.Cols + static_cast<int>(c);
}

// A region whose roads are its centre lines: grass over every cell a little
// below the roads, so that where they overlap the road's face is the higher
// one and the ground contact finds it; along every line the road sampled
// every few metres (asphalt, a kerb each side), walls outside its arcs and
// along both sides of its raised stretches, piers under those where they
// cross a road below. Every piece belongs to the cell holding its middle;
// the raised stretches of a cell go to a stacked section of their own.
constexpr float kRoadStep = 5.0f;       // metres between road samples
constexpr float kRoadHalf = 4.0f;       // asphalt each side of the line
constexpr float kKerbOuter = 5.0f;      // the kerb's outer edge
constexpr float kGrassBelow = 0.05f;    // the grass under the roads' level
constexpr float kArcWallOffset = 12.0f; // walls outside the arcs
constexpr float kDeckWallOffset = 6.0f; // walls along the raised stretches
constexpr float kTrackWallHeight = 1.2f;
constexpr float kRaised = 0.01f;        // above this a stretch is off the ground
constexpr float kElevationBelow = 1.0f; // the raised road's elevation triangles under it
constexpr int kRunQuads = 40;           // keeps a strip's vertices near its centre
constexpr int kFarCells = 3;            // how far (in cells) a cell sees others' distant versions

enum GroundSurface : uint8_t { kSurfaceAsphalt, kSurfaceRumble, kSurfaceConcrete, kSurfaceGrass };

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

// One band of a road (asphalt or a kerb) through one cell: its left and
// right edges, sample by sample.
struct RoadBand {
    int Cell = 0;
    bool Deck = false;
    uint8_t Surface = kSurfaceAsphalt;
    std::vector<Vec3> Left, Right;
};

struct TrackWall {
    int Cell = 0;
    bool Deck = false;
    Vec3 From, To; // along its foot; it faces the right of its run
};

struct Pier {
    Vec3 Base;
    float Half[3] = {}; // along track x, y, z
};

struct LineGround {
    std::vector<RoadBand> Bands;
    std::vector<TrackWall> Walls;
    std::vector<Pier> Piers;
    std::vector<int> DeckCells; // cells holding raised road, in cell order
    std::vector<trackw::ElevationTriangle> Elevations;
    std::vector<trackw::Zone> Zones;
};

struct RoadSample {
    float x, y, z, lx, ly; // the centre and the unit normal to its left
};

// A line's samples: every piece's ends and points at most kRoadStep apart between.
std::vector<RoadSample> SampleLine(const PlacedLine &l) {
    std::vector<RoadSample> out;
    float begin = 0;
    auto push = [&](float d) {
        const LinePoint p = l.At(d);
        const float h = p.Heading * 3.14159265f / 180;
        out.push_back({p.x, p.y, p.z, -std::sin(h), std::cos(h)});
    };
    push(0);
    for (const float end : l.PieceEnds) {
        const int n = std::max(1, static_cast<int>(std::ceil((end - begin) / kRoadStep)));
        for (int i = 1; i <= n; ++i)
            push(begin + (end - begin) * static_cast<float>(i) / static_cast<float>(n));
        begin = end;
    }
    return out;
}

// The distance in plan from (x, y) to the nearest stretch of `line` within
// `dz` of height z (a large number when none is).
float PlanDistance(const std::vector<RoadSample> &line, float x, float y, float z, float dz) {
    float best = 1e30f;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const RoadSample &a = line[i], &b = line[i + 1];
        const float ex = b.x - a.x, ey = b.y - a.y, len2 = ex * ex + ey * ey;
        float t = len2 > 0 ? ((x - a.x) * ex + (y - a.y) * ey) / len2 : 0;
        t = std::clamp(t, 0.0f, 1.0f);
        if (std::fabs(a.z + (b.z - a.z) * t - z) > dz)
            continue;
        best = std::min(best, std::hypot(a.x + ex * t - x, a.y + ey * t - y));
    }
    return best;
}

LineGround BuildLineGround(const trackw::GenerateGrid &g, const Circuit &circuit, uint32_t deckName) {
    LineGround out;
    std::vector<std::vector<RoadSample>> lines;
    for (const PlacedLine &l : circuit.Lines)
        lines.push_back(SampleLine(l));
    auto raised = [](const RoadSample &a, const RoadSample &b) { return a.z > kRaised || b.z > kRaised; };
    std::vector<bool> deckCell(static_cast<size_t>(g.Cols * g.Rows), false);
    for (const std::vector<RoadSample> &s : lines)
        for (size_t i = 0; i + 1 < s.size(); ++i) {
            const int c = CellAt(g, (s[i].x + s[i + 1].x) / 2, (s[i].y + s[i + 1].y) / 2);
            if (c >= 0 && raised(s[i], s[i + 1]))
                deckCell[static_cast<size_t>(c)] = true;
        }
    for (int c = 0; c < g.Cols * g.Rows; ++c)
        if (deckCell[static_cast<size_t>(c)])
            out.DeckCells.push_back(c);
    // Near another line at its level (a junction) a kerb would stand on that
    // line's road: it is left out there.
    auto nearOther = [&](size_t self, float x, float y, float z, float reach, float dz) {
        for (size_t k = 0; k < lines.size(); ++k)
            if (k != self && PlanDistance(lines[k], x, y, z, dz) < reach)
                return true;
        return false;
    };
    struct BandKind {
        float Inner, Outer, Rise;
        uint8_t Surface;
        bool RaisedOnly; // a raised road's deck reaches out to its walls
    };
    const BandKind kinds[5] = {{-kRoadHalf, kRoadHalf, 0, kSurfaceAsphalt, false},
                               {kRoadHalf, kKerbOuter, kKerbHeight, kSurfaceRumble, false},
                               {-kRoadHalf, -kKerbOuter, kKerbHeight, kSurfaceRumble, false},
                               {kKerbOuter, kDeckWallOffset, kKerbHeight, kSurfaceConcrete, true},
                               {-kKerbOuter, -kDeckWallOffset, kKerbHeight, kSurfaceConcrete, true}};
    for (size_t li = 0; li < lines.size(); ++li) {
        const std::vector<RoadSample> &s = lines[li];
        for (const BandKind &kind : kinds) {
            RoadBand *run = nullptr;
            size_t last = 0;
            int quads = 0;
            for (size_t i = 0; i + 1 < s.size(); ++i) {
                const RoadSample &a = s[i], &b = s[i + 1];
                const int c = CellAt(g, (a.x + b.x) / 2, (a.y + b.y) / 2);
                if (c < 0)
                    continue;
                if (kind.RaisedOnly && !raised(a, b))
                    continue;
                const bool deck = deckCell[static_cast<size_t>(c)] && raised(a, b);
                if (kind.Surface == kSurfaceRumble) {
                    const float mid = (kind.Inner + kind.Outer) / 2;
                    if (nearOther(li, (a.x + b.x) / 2 + mid * (a.lx + b.lx) / 2,
                                  (a.y + b.y) / 2 + mid * (a.ly + b.ly) / 2, (a.z + b.z) / 2, kKerbOuter,
                                  1.0f))
                        continue;
                }
                auto edge = [&](const RoadSample &p, float o) {
                    return Vec3{p.x + o * p.lx, p.y + o * p.ly, p.z + kind.Rise};
                };
                if (!run || run->Cell != c || run->Deck != deck || last != i || quads >= kRunQuads) {
                    out.Bands.push_back({c, deck, kind.Surface, {}, {}});
                    run = &out.Bands.back();
                    run->Left.push_back(edge(a, std::max(kind.Inner, kind.Outer)));
                    run->Right.push_back(edge(a, std::min(kind.Inner, kind.Outer)));
                    quads = 0;
                }
                run->Left.push_back(edge(b, std::max(kind.Inner, kind.Outer)));
                run->Right.push_back(edge(b, std::min(kind.Inner, kind.Outer)));
                last = i + 1;
                ++quads;
                if (deck) {
                    // The raised road's footprint, a metre under it.
                    const Vec3 q[4] = {edge(a, kDeckWallOffset), edge(a, -kDeckWallOffset),
                                       edge(b, kDeckWallOffset), edge(b, -kDeckWallOffset)};
                    if (kind.Surface == kSurfaceAsphalt)
                        for (const int t : {0, 1})
                            out.Elevations.push_back(
                                {deckName,
                                 {{q[t].x, q[t].y, q[t].z - kind.Rise - kElevationBelow},
                                  {q[t + 1].x, q[t + 1].y, q[t + 1].z - kind.Rise - kElevationBelow},
                                  {q[t + 2].x, q[t + 2].y, q[t + 2].z - kind.Rise - kElevationBelow}}});
                }
            }
        }
        // Walls: outside every arc, and both sides of the raised stretches;
        // none where another road at the wall's level passes close by.
        for (size_t i = 0; i + 1 < s.size(); ++i) {
            const RoadSample &a = s[i], &b = s[i + 1];
            const int c = CellAt(g, (a.x + b.x) / 2, (a.y + b.y) / 2);
            if (c < 0)
                continue;
            std::vector<float> sides;
            if (raised(a, b)) {
                sides = {kDeckWallOffset, -kDeckWallOffset};
            } else {
                // The quad is on an arc when the normals turn between its ends.
                const float turn = a.lx * b.ly - a.ly * b.lx;
                if (std::fabs(turn) > 1e-4f)
                    sides = {turn > 0 ? -kArcWallOffset : kArcWallOffset};
            }
            for (const float o : sides) {
                const Vec3 p{a.x + o * a.lx, a.y + o * a.ly, a.z}, q{b.x + o * b.lx, b.y + o * b.ly, b.z};
                const float reach = std::fabs(o) - 2.0f;
                bool blocked = false;
                for (size_t k = 0; k < lines.size() && !blocked; ++k)
                    blocked = PlanDistance(lines[k], (p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2,
                                           2.0f) < reach;
                if (blocked)
                    continue;
                // A wall faces the right of its run: the one on the left runs
                // forwards, the one on the right backwards, both facing the road.
                const bool deck = deckCell[static_cast<size_t>(c)] && raised(a, b);
                out.Walls.push_back(o > 0 ? TrackWall{c, deck, p, q} : TrackWall{c, deck, q, p});
            }
        }
    }
    // Piers beside a road where a raised one crosses over it, clear of its
    // asphalt and kerbs; an overpass zone under the crossing.
    for (size_t up = 0; up < lines.size(); ++up)
        for (size_t i = 0; i + 1 < lines[up].size(); ++i) {
            const RoadSample &a = lines[up][i], &b = lines[up][i + 1];
            const float mz = (a.z + b.z) / 2;
            if (mz < 3.0f)
                continue;
            for (size_t lo = 0; lo < lines.size(); ++lo) {
                const std::vector<RoadSample> &low = lines[lo];
                for (size_t j = 0; j + 1 < low.size(); ++j) {
                    const RoadSample &c = low[j], &d = low[j + 1];
                    if (std::max(c.z, d.z) > mz - 3.0f)
                        continue;
                    // The crossing point of the two centre segments.
                    const float rx = b.x - a.x, ry = b.y - a.y, sx = d.x - c.x, sy = d.y - c.y;
                    const float den = rx * sy - ry * sx;
                    if (std::fabs(den) < 1e-6f)
                        continue;
                    const float t = ((c.x - a.x) * sy - (c.y - a.y) * sx) / den,
                                u = ((c.x - a.x) * ry - (c.y - a.y) * rx) / den;
                    if (t < 0 || t >= 1 || u < 0 || u >= 1)
                        continue;
                    const float px = a.x + rx * t, py = a.y + ry * t;
                    const float lz = c.z + (d.z - c.z) * u, top = a.z + (b.z - a.z) * t;
                    const float along = std::hypot(sx, sy), ux = sx / along, uy = sy / along;
                    const float across = kKerbOuter + 3.0f;
                    for (const float side : {1.0f, -1.0f}) {
                        Pier p;
                        p.Base = {px - uy * across * side, py + ux * across * side, lz};
                        // Square piers under the raised road's asphalt.
                        p.Half[0] = p.Half[1] = 1.0f;
                        p.Half[2] = (top - lz - 0.2f) / 2;
                        out.Piers.push_back(p);
                    }
                    trackw::Zone z;
                    z.Type = TRACK_PATH_ZONE_OVERPASS;
                    z.Elevation = -(top - 2.0f);
                    const float ox = std::fabs(ux) > std::fabs(uy) ? 10.0f : 15.0f,
                                oy = std::fabs(ux) > std::fabs(uy) ? 15.0f : 10.0f;
                    z.Points = {
                        {px - ox, py - oy}, {px + ox, py - oy}, {px + ox, py + oy}, {px - ox, py + oy}};
                    out.Zones.push_back(z);
                }
            }
        }
    return out;
}

// The drawn roads of a cell (its raised road when `deck`): asphalt
// (texture 0), kerbs, a raised road's edges and walls (texture 1); only the
// asphalt when `far`.
SolidSource TrackSolid(const std::string &name, const std::string &prefix, const LineGround &ground, int cell,
                       bool deck, bool far) {
    SolidSource solid;
    solid.Name = name;
    solid.Textures = {bStringHash((prefix + "ASPHALT").c_str()), bStringHash((prefix + "CONCRETE").c_str())};
    for (const RoadBand &b : ground.Bands) {
        if (b.Cell != cell || b.Deck != deck || (far && b.Surface != kSurfaceAsphalt))
            continue;
        StripSource strip;
        strip.TextureNumber = b.Surface == kSurfaceAsphalt ? 0 : 1;
        float along = 0;
        for (size_t i = 0; i < b.Left.size(); ++i) {
            if (i)
                along += std::hypot(b.Left[i].x - b.Left[i - 1].x, b.Left[i].y - b.Left[i - 1].y) / 8.0f;
            // The asphalt's painted band runs along the road.
            strip.Vertices.push_back(V(b.Left[i].x, b.Left[i].y, b.Left[i].z, along, 0));
            strip.Vertices.push_back(V(b.Right[i].x, b.Right[i].y, b.Right[i].z, along, 1));
        }
        solid.Strips.push_back(strip);
    }
    for (const TrackWall &w : ground.Walls)
        if (!far && w.Cell == cell && w.Deck == deck)
            AddWallAt(solid, 1, w.From.x, w.From.y, w.From.z, w.To.x, w.To.y, w.To.z, kTrackWallHeight);
    return solid;
}

// A pier's four sides and its top.
void AddPier(SolidSource &solid, int texture, const Pier &p) {
    const float x0 = p.Base.x - p.Half[0], x1 = p.Base.x + p.Half[0], y0 = p.Base.y - p.Half[1],
                y1 = p.Base.y + p.Half[1], z = p.Base.z, top = p.Base.z + 2 * p.Half[2];
    AddWallAt(solid, texture, x0, y0, z, x1, y0, z, top - z);
    AddWallAt(solid, texture, x1, y0, z, x1, y1, z, top - z);
    AddWallAt(solid, texture, x1, y1, z, x0, y1, z, top - z);
    AddWallAt(solid, texture, x0, y1, z, x0, y0, z, top - z);
    AddGround(solid, texture, x0, y0, x1, y1, top, 1, 1);
}

// A road band as a collision strip of the instance at (cx, cy).
void AddRoadBand(WorldInstance &inst, const RoadBand &b, float cx, float cy) {
    WorldStrip strip;
    strip.mSurface = b.Surface;
    // Faces of the generated ground overlap: the contact search weighs every
    // face under a point and keeps the nearest below it.
    strip.mFaceFlags = kCollisionFaceFlag_kOverlap;
    for (size_t i = 0; i < b.Left.size(); ++i)
        for (const Vec3 &p : {b.Left[i], b.Right[i]}) {
            float v[3];
            ToWorld(p.x - cx, p.y - cy, p.z, v);
            strip.mVerts.insert(strip.mVerts.end(), v, v + 3);
        }
    inst.mStrips.push_back(strip);
}

// A wall as a barrier of the instance at (cx, cy), 1.2 m over its foot.
void AddTrackWall(WorldInstance &inst, const TrackWall &w, float cx, float cy) {
    WorldBarrier b;
    b.mSurface = kSurfaceConcrete;
    ToWorld(w.From.x - cx, w.From.y - cy, std::min(w.From.z, w.To.z), b.mP0);
    ToWorld(w.To.x - cx, w.To.y - cy, std::max(w.From.z, w.To.z) + kTrackWallHeight, b.mP1);
    inst.mBarriers.push_back(b);
}

// The collision world of the grid: a pack per drivable cell with its
// ground, kerb and stretch of the map's edge walls and the ramps and walls
// whose middle lies in it, section 0's pack
// with the blocks, and the one island over the whole map. A region whose
// roads are its centre lines has grass for its cells' ground with its roads
// and walls over it, piers among the blocks, and a pack for each stacked
// section (after the cells') holding the raised road in its cell.
bool BuildCollision(const trackw::TrackDescription &track, const RoadNetworkDescription *roads,
                    WorldDescription &out, std::string &error, const LineGround *lineGround = nullptr,
                    const std::vector<int> &deckNumbers = {}) {
    const trackw::GenerateGrid &g = track.Generate;
    const float width = g.Cell * g.Cols, height = g.Cell * g.Rows;
    out = WorldDescription{};
    out.mEdge = kCollisionCellEdge;
    out.mMinX = -(g.MinY + height);
    out.mMinZ = g.MinX;
    const float cols = std::ceil(height / kCollisionCellEdge), rows = std::ceil(width / kCollisionCellEdge);
    if (!(cols <= 0xFFFF && rows <= 0xFFFF)) {
        error = "the map is too large for one collision island";
        return false;
    }
    out.mCols = static_cast<uint32_t>(cols);
    out.mRows = static_cast<uint32_t>(rows);
    out.mIslands.push_back({0, 0, 0, static_cast<uint16_t>(out.mCols), static_cast<uint16_t>(out.mRows)});
    if (roads)
        out.mRoads = *roads;
    out.mPacks.emplace_back();
    for (int c = 0; c < g.Cols * g.Rows; ++c) {
        WorldPack pack;
        pack.mSection = DrivableNumber(c);
        WorldInstance ground;
        const float cx = g.MinX + g.Cell * (c % g.Cols + 0.5f), cy = g.MinY + g.Cell * (c / g.Cols + 0.5f);
        ToWorld(cx, cy, 0, ground.mPos);
        ground.mSurfaces = {"asphalt", "rumble", "concrete"};
        const float h = g.Cell / 2, k = h - kKerbWidth;
        if (lineGround) {
            ground.mSurfaces.push_back("grass");
            WorldStrip grass;
            grass.mSurface = kSurfaceGrass;
            grass.mFaceFlags = kCollisionFaceFlag_kOverlap;
            for (const float v :
                 {-h, -kGrassBelow, -h, -h, -kGrassBelow, h, h, -kGrassBelow, -h, h, -kGrassBelow, h})
                grass.mVerts.push_back(v);
            ground.mStrips.push_back(grass);
            for (const RoadBand &b : lineGround->Bands)
                if (b.Cell == c && !b.Deck)
                    AddRoadBand(ground, b, cx, cy);
            for (const TrackWall &w : lineGround->Walls)
                if (w.Cell == c && !w.Deck)
                    AddTrackWall(ground, w, cx, cy);
        } else {
            // The road up to the kerb along the cell's lower edge (track y), then
            // the kerb's top: faces under one point would leave the ground
            // contact to whichever it met first.
            WorldStrip strip;
            for (const float v : {-h, 0.0f, -h, -h, 0.0f, h, k, 0.0f, -h, k, 0.0f, h})
                strip.mVerts.push_back(v);
            ground.mStrips.push_back(strip);
            WorldStrip kerb;
            kerb.mSurface = 1;
            for (const float ly : {-h + kKerbWidth, -h})
                for (const float lx : {-h, h}) {
                    float v[3];
                    ToWorld(lx, ly, kKerbHeight, v);
                    kerb.mVerts.insert(kerb.mVerts.end(), v, v + 3);
                }
            ground.mStrips.push_back(kerb);
        }
        // The parts of the map's edge walls along the cell, facing into the
        // map; they go with the ground, whose reach covers them, so they add
        // no instance for the grid to list.
        const int col = c % g.Cols, row = c / g.Cols;
        auto edge = [&](float ax, float ay, float bx, float by) {
            WorldBarrier b;
            b.mSurface = 2;
            ToWorld(ax, ay, 0, b.mP0);
            ToWorld(bx, by, kEdgeWallHeight, b.mP1);
            ground.mBarriers.push_back(b);
        };
        if (row == 0)
            edge(h, -h, -h, -h);
        if (col == 0)
            edge(-h, -h, -h, h);
        if (row == g.Rows - 1)
            edge(-h, h, h, h);
        if (col == g.Cols - 1)
            edge(h, h, h, -h);
        pack.mInstances.push_back(ground);
        out.mPacks.push_back(pack);
    }
    if (lineGround) {
        for (size_t d = 0; d < lineGround->DeckCells.size() && d < deckNumbers.size(); ++d) {
            const int c = lineGround->DeckCells[d];
            WorldPack pack;
            pack.mSection = deckNumbers[d];
            WorldInstance deck;
            const float cx = g.MinX + g.Cell * (c % g.Cols + 0.5f),
                        cy = g.MinY + g.Cell * (c / g.Cols + 0.5f);
            ToWorld(cx, cy, 0, deck.mPos);
            deck.mSurfaces = {"asphalt", "rumble", "concrete"};
            for (const RoadBand &b : lineGround->Bands)
                if (b.Cell == c && b.Deck)
                    AddRoadBand(deck, b, cx, cy);
            for (const TrackWall &w : lineGround->Walls)
                if (w.Cell == c && w.Deck)
                    AddTrackWall(deck, w, cx, cy);
            pack.mInstances.push_back(deck);
            out.mPacks.push_back(pack);
        }
        for (const Pier &p : lineGround->Piers) {
            WorldObject o;
            ToWorld(p.Base.x, p.Base.y, p.Base.z, o.mBase);
            o.mHalf[0] = p.Half[1];
            o.mHalf[1] = p.Half[2];
            o.mHalf[2] = p.Half[0];
            o.mSurface = "concrete";
            out.mPacks[0].mObjects.push_back(o);
        }
    }
    for (const trackw::Feature &f : track.Features) {
        if (f.Kind == "block") {
            WorldObject o;
            ToWorld(f.At[0], f.At[1], f.At[2], o.mBase);
            o.mHalf[0] = f.Half[1];
            o.mHalf[1] = f.Half[2];
            o.mHalf[2] = f.Half[0];
            o.mSurface = f.Surface;
            out.mPacks[0].mObjects.push_back(o);
            continue;
        }
        const float mx = (f.From.x + f.To.x) / 2, my = (f.From.y + f.To.y) / 2;
        const int cell = CellAt(g, mx, my);
        if (cell < 0) {
            error = "feature " + f.Name + " lies outside the grid";
            return false;
        }
        WorldInstance inst;
        ToWorld(mx, my, 0, inst.mPos);
        inst.mSurfaces = {f.Surface};
        const float ax = f.From.x - mx, ay = f.From.y - my, bx = f.To.x - mx, by = f.To.y - my;
        if (f.Kind == "ramp") {
            // Left edge from start to end, then the right edge: one strip of two faces.
            const float len = std::sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
            const float lx = -(by - ay) / len * f.Width / 2, ly = (bx - ax) / len * f.Width / 2;
            WorldStrip strip;
            const float corners[4][3] = {{ax + lx, ay + ly, 0},
                                         {bx + lx, by + ly, f.Height},
                                         {ax - lx, ay - ly, 0},
                                         {bx - lx, by - ly, f.Height}};
            for (const auto &p : corners) {
                float v[3];
                ToWorld(p[0], p[1], p[2], v);
                strip.mVerts.insert(strip.mVerts.end(), v, v + 3);
            }
            inst.mStrips.push_back(strip);
        } else {
            WorldBarrier b;
            ToWorld(ax, ay, 0, b.mP0);
            ToWorld(bx, by, f.Height, b.mP1);
            inst.mBarriers.push_back(b);
        }
        out.mPacks[static_cast<size_t>(cell) + 1].mInstances.push_back(inst);
    }
    return true;
}

const uint8_t kAsphalt[3] = {70, 70, 76};
const uint8_t kGrass[3] = {60, 110, 50};
const uint8_t kConcrete[3] = {150, 150, 145};

} // namespace

int DrivableNumber(int cell) {
    return (cell / kCellsPerLetter + 1) * 100 + cell % kCellsPerLetter + 1;
}

std::string StreamFileName(const std::string &region) {
    return "TRACKS/STREAM" + region + ".BUN";
}

std::string PlacesFileName(const std::string &region) {
    return "TRACKS/PLACES" + region + ".TXT";
}

bool ReadRoadLines(const std::vector<std::string> &lines, RoadNetworkDescription &out, std::string &error) {
    out = RoadNetworkDescription{};
    for (size_t k = 0; k < lines.size(); ++k) {
        std::istringstream in(lines[k]);
        std::string op, why;
        if (!(in >> op) || op[0] == '#')
            continue;
        if (!IsRoadNetworkLine(op) || !ReadRoadNetworkLine(op, in, out, why)) {
            error = "line " + std::to_string(k + 1) + ": " +
                    (why.empty() ? "cannot read \"" + lines[k] + "\"" : why);
            return false;
        }
    }
    RoadNetworkItems items;
    if (!out.Empty() && !BuildRoadNetworkItems(out, items, error)) {
        error = "road network: " + error;
        return false;
    }
    return true;
}

bool GenerateRegion(const std::string &name, const trackw::TrackDescription &track, Region &out,
                    std::string &error, const RoadNetworkDescription *roads) {
    out = Region{};
    out.Name = name;
    const trackw::GenerateGrid &g = track.Generate;
    if (!g.Enabled) {
        error = "the track description has no \"generate\" line";
        return false;
    }
    const int cells = g.Cols * g.Rows;
    if (cells > kMaxCells || cells > 99) {
        error =
            "a grid of " + std::to_string(cells) + " cells has more drivable sections than can be numbered";
        return false;
    }
    // A section's own scenery reaches as far as its instances' boxes.
    std::vector<trackw::SceneryReach> reaches = track.Scenery;
    std::vector<std::pair<int, ScenerySectionSource>> ownScenery;
    for (trackw::SceneryReach &r : reaches) {
        if (r.Section % 100 < 1 || r.Section % 100 > kCellsPerLetter || r.Section / 100 < 1 ||
            (r.Section / 100 - 1) * kCellsPerLetter + r.Section % 100 > cells) {
            error =
                "scenery of section " + std::to_string(r.Section) + ": no cell of the grid has that number";
            return false;
        }
        if (r.Lines.empty())
            continue;
        for (const auto &own : ownScenery)
            if (own.first == r.Section) {
                error = "scenery of section " + std::to_string(r.Section) + " is given twice";
                return false;
            }
        ScenerySectionSource own;
        own.Section = r.Section;
        if (!ReadSceneryDescription(r.Lines, r.FirstLine, own, error)) {
            error = "scenery of section " + std::to_string(r.Section) + ": " + error;
            return false;
        }
        if (own.Section != r.Section || own.Instances.empty()) {
            error = "scenery of section " + std::to_string(r.Section) +
                    (own.Instances.empty() ? ": it places nothing" : ": it names another section");
            return false;
        }
        r.Min = {1e30f, 1e30f};
        r.Max = {-1e30f, -1e30f};
        for (const SceneryInstanceSource &in : own.Instances) {
            r.Min = {std::min(r.Min.x, in.Position[0] - in.HalfSize[0]),
                     std::min(r.Min.y, in.Position[1] - in.HalfSize[1])};
            r.Max = {std::max(r.Max.x, in.Position[0] + in.HalfSize[0]),
                     std::max(r.Max.y, in.Position[1] + in.HalfSize[1])};
        }
        ownScenery.emplace_back(r.Section, own);
    }
    auto ownOf = [&](int section) -> const ScenerySectionSource * {
        for (const auto &own : ownScenery)
            if (own.first == section)
                return &own.second;
        return nullptr;
    };
    // Without a road network of its own the map carries the one along the
    // description's centre lines.
    RoadNetworkDescription lineRoads;
    Circuit circuit;
    if (!track.Lines.empty() && !PlaceLines(track.Lines, circuit, error))
        return false;
    const bool ownRoads = !roads && !track.Lines.empty();
    if (ownRoads) {
        if (!CircuitRoads(circuit, lineRoads, error))
            return false;
        roads = &lineRoads;
    }
    // A region of its own roads is grass with the roads over it; each cell
    // holding raised road gets a stacked section numbered after the cells'
    // (skipping numbers split screen renumbers) for it.
    LineGround lineGround;
    std::vector<int> deckNumbers;
    const uint32_t deckName = bStringHash((name + "_DECK").c_str());
    if (ownRoads) {
        lineGround = BuildLineGround(g, circuit, deckName);
        int next = cells;
        for (size_t d = 0; d < lineGround.DeckCells.size(); ++d) {
            while (next < kMaxCells && Get2PlayerSectionNumber(DrivableNumber(next)) != DrivableNumber(next))
                ++next;
            if (next >= kMaxCells) {
                error = "the grid leaves no section number for the raised road of cell " +
                        SectionName(DrivableNumber(lineGround.DeckCells[d]));
                return false;
            }
            deckNumbers.push_back(DrivableNumber(next++));
        }
        out.Zones = lineGround.Zones;
    }
    if (!BuildCollision(track, roads, out.Collision, error, ownRoads ? &lineGround : nullptr, deckNumbers))
        return false;
    Built built;
    struct Pending {
        trackw::Section s;
        std::vector<uint8_t> bytes;
    };
    std::vector<Pending> pending;
    auto add = [&](int number, std::vector<uint8_t> bytes, float cx, float cy, float radius, int priority,
                   int base_priority) {
        Pending p;
        p.s.Name = SectionName(number);
        p.s.Number = number;
        p.s.Size = static_cast<int32_t>(bytes.size());
        p.s.Priority = priority;
        p.s.CentreX = cx;
        p.s.CentreY = cy;
        p.s.Radius = radius;
        p.s.BaseLoadingPriority = base_priority;
        p.s.Checksum = bCalculateCrc32(bytes.data(), static_cast<int>(bytes.size()), 0);
        p.bytes = std::move(bytes);
        pending.push_back(std::move(p));
    };
    const float width = g.Cell * g.Cols, height = g.Cell * g.Rows;
    const float mx = g.MinX + width / 2, my = g.MinY + height / 2;
    const float mapRadius = std::sqrt(width * width + height * height) / 2;
    const std::string prefix = name + "_";
    // A section's chunks followed by its scenery.
    auto withScenery = [&](std::vector<uint8_t> bytes, int number, const std::vector<Placement> &placed) {
        ChunkWriter w;
        w.MutableBytes() = std::move(bytes);
        AddScenery(w, number, ownOf(number), placed);
        return w.Bytes();
    };

    // Shared textures, then each cell's own (a region of its own roads has
    // grass between them, a grid its ground's grey).
    add(kSharedTextures,
        withScenery(TextureChunks(prefix + "Y0",
                                  {MakeTexture(prefix + "ASPHALT", g.TextureSize, kAsphalt, 1, true),
                                   MakeTexture(prefix + "GRASS", g.TextureSize, kGrass, 2, false),
                                   MakeTexture(prefix + "CONCRETE", g.TextureSize, kConcrete, 3, false)},
                                  built),
                    kSharedTextures, {}),
        mx, my, mapRadius, 0, 0);
    for (int c = 0; c < cells && built.ok; ++c) {
        const uint8_t grey[3] = {static_cast<uint8_t>(60 + 8 * (c % 4)),
                                 static_cast<uint8_t>(66 + 6 * (c % 3)), 76};
        const uint8_t grass[3] = {static_cast<uint8_t>(kGrass[0] - 6 + 4 * (c % 4)),
                                  static_cast<uint8_t>(kGrass[1] - 8 + 6 * (c % 3)), kGrass[2]};
        const float cx = g.MinX + g.Cell * (c % g.Cols + 0.5f), cy = g.MinY + g.Cell * (c / g.Cols + 0.5f);
        const int number = kFirstTextureSection + c;
        add(number,
            withScenery(
                TextureChunks(prefix + SectionName(number),
                              {MakeTexture(prefix + "GROUND_" + std::to_string(c + 1), g.TextureSize,
                                           ownRoads ? grass : grey, 100 + static_cast<uint32_t>(c), false)},
                              built),
                number, {}),
            cx, cy, g.Cell, 0, 0);
    }
    {
        SolidSource walls;
        walls.Name = prefix + "EDGE_WALLS";
        walls.Textures = {bStringHash((prefix + "CONCRETE").c_str())};
        const float x0 = g.MinX, y0 = g.MinY, x1 = g.MinX + width, y1 = g.MinY + height;
        AddWall(walls, 0, x0, y0, x1, y0, kEdgeWallHeight);
        AddWall(walls, 0, x1, y0, x1, y1, kEdgeWallHeight);
        AddWall(walls, 0, x1, y1, x0, y1, kEdgeWallHeight);
        AddWall(walls, 0, x0, y1, x0, y0, kEdgeWallHeight);
        add(kEdgeGeometry,
            withScenery(SolidChunks(prefix + "X0", {walls}, built), kEdgeGeometry, {PlaceSolid(walls)}), mx,
            my, mapRadius, 0, 0);
        SolidSource terrain;
        terrain.Name = prefix + "TERRAIN";
        terrain.Textures = {bStringHash((prefix + "GRASS").c_str())};
        // A ring of four rectangles as wide as the map around it.
        AddGround(terrain, 0, x0 - width, y0 - height, x1 + width, y0, -0.5f, 2, 16);
        AddGround(terrain, 0, x0 - width, y1, x1 + width, y1 + height, -0.5f, 2, 16);
        AddGround(terrain, 0, x0 - width, y0, x0, y1, -0.5f, 2, 16);
        AddGround(terrain, 0, x1, y0, x1 + width, y1, -0.5f, 2, 16);
        add(kTerrain,
            withScenery(SolidChunks(prefix + "Z0", {terrain}, built), kTerrain, {PlaceSolid(terrain)}), mx,
            my, 3 * mapRadius, 0, 1);
    }
    // Near versions row by row (each row a disc bundle), then the distant ones.
    for (int pass = 0; pass < 2 && built.ok; ++pass)
        for (int c = 0; c < cells && built.ok; ++c) {
            const int number = DrivableNumber(c) + (pass ? kLODOffset : 0);
            const float x0 = g.MinX + g.Cell * (c % g.Cols), y0 = g.MinY + g.Cell * (c / g.Cols);
            // The near version's ground in the cell's own texture, with a
            // plain one for the distance and reflections; the distant
            // version's in the shared texture, as it is seen from cells that
            // do not load this cell's.
            const std::string base = prefix + SectionName(number);
            SolidSource ground, groundLow;
            ground.Name = base + (pass ? "_FAR" : "_ROAD");
            const uint32_t shared = bStringHash((prefix + (ownRoads ? "GRASS" : "ASPHALT")).c_str());
            ground.Textures = {pass ? shared
                                    : bStringHash((prefix + "GROUND_" + std::to_string(c + 1)).c_str()),
                               bStringHash((prefix + "ASPHALT").c_str())};
            const float groundZ = ownRoads ? -kGrassBelow : 0;
            AddGround(ground, 0, x0, y0, x0 + g.Cell, y0 + g.Cell, groundZ, pass ? 1 : kStripsPerCell, 8);
            groundLow = ground;
            groundLow.Name = base + "_ROAD_LOW";
            groundLow.Strips.clear();
            AddGround(groundLow, 0, x0, y0, x0 + g.Cell, y0 + g.Cell, groundZ, 1, 8);
            std::vector<SolidSource> solids = {ground};
            std::vector<Placement> placed;
            if (pass) {
                placed.push_back(PlaceSolid(ground));
            } else {
                solids.push_back(groundLow);
                placed.push_back(PlaceSolid(ground, &groundLow));
            }
            if (ownRoads) {
                // The roads over the grass (the distant version only their
                // asphalt, as is the near one's low model).
                SolidSource roadway = TrackSolid(base + "_TRACK", prefix, lineGround, c, false, pass != 0);
                if (!pass)
                    for (const Pier &p : lineGround.Piers)
                        if (CellAt(g, p.Base.x, p.Base.y) == c)
                            AddPier(roadway, 1, p);
                if (!roadway.Strips.empty()) {
                    solids.push_back(roadway);
                    if (pass) {
                        placed.push_back(PlaceSolid(roadway));
                    } else {
                        SolidSource low = TrackSolid(base + "_TRACK_LOW", prefix, lineGround, c, false, true);
                        if (!low.Strips.empty())
                            solids.push_back(low);
                        placed.push_back(PlaceSolid(roadway, low.Strips.empty() ? nullptr : &low));
                    }
                }
            } else if (!pass) {
                // A kerb along the cell's lower edge.
                SolidSource kerb;
                kerb.Name = base + "_KERB";
                kerb.Textures = {bStringHash((prefix + "ASPHALT").c_str())};
                AddGround(kerb, 0, x0, y0, x0 + g.Cell, y0 + kKerbWidth, kKerbHeight, 1, 4);
                solids.push_back(kerb);
                placed.push_back(PlaceSolid(kerb));
            }
            std::vector<uint8_t> bytes = withScenery(SolidChunks(base, solids, built), number, placed);
            for (const trackw::Marker &m : track.Markers)
                if (!pass && m.Name == "SkipFEStartPosition" && m.x >= x0 && m.x < x0 + g.Cell && m.y >= y0 &&
                    m.y < y0 + g.Cell) {
                    ChunkWriter fx;
                    fx.MutableBytes() = std::move(bytes);
                    WriteWorldEffects(fx, number, m.x, m.y);
                    WriteDriveByTriggers(fx, number, m.x, m.y);
                    AddCrowdMarkers(out.Markers, m.x, m.y);
                    bytes = fx.Bytes();
                }
            if (!pass) {
                // The cell's collision pack travels with its section.
                ChunkWriter pack;
                pack.MutableBytes() = std::move(bytes);
                pack.AlignChunk(16);
                const std::vector<uint8_t> chunk =
                    WorldPackChunk(out.Collision.mPacks[static_cast<size_t>(c) + 1], error);
                if (chunk.empty())
                    return false;
                pack.Write(chunk.data(), chunk.size());
                bytes = pack.Bytes();
            }
            add(number, std::move(bytes), x0 + g.Cell / 2, y0 + g.Cell / 2, g.Cell * 0.70710678f,
                pass ? 10 : 0, pass ? 1 : 0);
        }
    // The stacked sections: the raised road of their cells, drawn and collided.
    for (size_t d = 0; d < deckNumbers.size() && built.ok; ++d) {
        const int c = lineGround.DeckCells[d];
        const float x0 = g.MinX + g.Cell * (c % g.Cols), y0 = g.MinY + g.Cell * (c / g.Cols);
        const std::string base = prefix + SectionName(deckNumbers[d]);
        const SolidSource deck = TrackSolid(base + "_DECK", prefix, lineGround, c, true, false),
                          deckLow = TrackSolid(base + "_DECK_LOW", prefix, lineGround, c, true, true);
        ChunkWriter pack;
        pack.MutableBytes() = withScenery(SolidChunks(base, {deck, deckLow}, built), deckNumbers[d],
                                          {PlaceSolid(deck, &deckLow)});
        pack.AlignChunk(16);
        const std::vector<uint8_t> chunk =
            WorldPackChunk(out.Collision.mPacks[static_cast<size_t>(cells) + 1 + d], error);
        if (chunk.empty())
            return false;
        pack.Write(chunk.data(), chunk.size());
        add(deckNumbers[d], pack.Bytes(), x0 + g.Cell / 2, y0 + g.Cell / 2, g.Cell * 0.70710678f, 0, 0);
    }
    if (!built.ok) {
        error = built.error;
        return false;
    }
    // In split screen the streamer asks for the two-player numbers of the
    // texture and geometry sections and of the drivable sections the
    // remapper renumbers: a region of its own roads carries a copy of each
    // under that number.
    if (ownRoads)
        for (size_t i = 0, n = pending.size(); i < n; ++i) {
            const int number = pending[i].s.Number, twoPlayer = Get2PlayerSectionNumber(number);
            if (twoPlayer == number)
                continue;
            Pending copy = pending[i];
            copy.s.Number = twoPlayer;
            copy.s.Name = SectionName(twoPlayer);
            pending.push_back(std::move(copy));
        }

    // The stream: every section on a 128-byte boundary.
    for (Pending &p : pending) {
        out.Stream.resize((out.Stream.size() + 127) & ~static_cast<size_t>(127));
        p.s.FileOffset = static_cast<int32_t>(out.Stream.size());
        out.Stream.insert(out.Stream.end(), p.bytes.begin(), p.bytes.end());
        out.Sections.push_back(p.s);
    }
    out.Stream.resize((out.Stream.size() + 127) & ~static_cast<size_t>(127));
    for (int r = 0; r < g.Rows; ++r) {
        trackw::DiscBundle b;
        b.Name = prefix.substr(0, 4) + "ROW" + std::to_string(r + 1);
        const trackw::Section *first = nullptr, *last = nullptr;
        for (const trackw::Section &s : out.Sections)
            for (int c = r * g.Cols; c < (r + 1) * g.Cols; ++c)
                if (s.Number == DrivableNumber(c)) {
                    first = first ? first : &s;
                    last = &s;
                }
        if (!first || g.Cols < 2)
            continue;
        b.FileOffset = first->FileOffset;
        b.FileSize = last->FileOffset + last->Size - first->FileOffset;
        for (int c = r * g.Cols; c < (r + 1) * g.Cols; ++c)
            for (const trackw::Section &s : out.Sections)
                if (s.Number == DrivableNumber(c))
                    b.Members.push_back({s.Number, (s.FileOffset - b.FileOffset) / 128});
        out.Bundles.push_back(b);
    }

    // Visible sections: each cell sees near its neighbours and the sections
    // whose region scenery stands on ground within one cell of it (that
    // scenery is drawn only from where its section is visible), with their
    // textures, and every other cell far.
    out.Visible = track.Visible;
    out.Visible.LODOffset = kLODOffset;
    out.Visible.Elevations.insert(out.Visible.Elevations.end(), lineGround.Elevations.begin(),
                                  lineGround.Elevations.end());
    auto deckOf = [&](int cell) {
        for (size_t d = 0; d < deckNumbers.size(); ++d)
            if (lineGround.DeckCells[d] == cell)
                return deckNumbers[d];
        return 0;
    };
    for (int c = 0; c < cells; ++c) {
        const float x0 = g.MinX + g.Cell * (c % g.Cols), y0 = g.MinY + g.Cell * (c / g.Cols);
        trackw::VisibleBoundary b;
        b.Section = DrivableNumber(c);
        b.Points = {{x0, y0}, {x0 + g.Cell, y0}, {x0 + g.Cell, y0 + g.Cell}, {x0, y0 + g.Cell}};
        const int deck = deckOf(c);
        if (deck) {
            b.DepthSections[0] = deck;
            b.DepthNames[0] = deckName;
        }
        out.Visible.Boundaries.push_back(b);
        trackw::VisibleDrivable d;
        d.Section = DrivableNumber(c);
        auto sceneryInReach = [&](int section) {
            for (const trackw::SceneryReach &r : reaches)
                if (r.Section == section && r.Max.x >= x0 - g.Cell && r.Min.x <= x0 + 2 * g.Cell &&
                    r.Max.y >= y0 - g.Cell && r.Min.y <= y0 + 2 * g.Cell)
                    return true;
            return false;
        };
        for (int o = 0; o < cells; ++o) {
            const int dc = std::abs(o % g.Cols - c % g.Cols), dr = std::abs(o / g.Cols - c / g.Cols);
            if ((dc <= 1 && dr <= 1) || sceneryInReach(DrivableNumber(o))) {
                d.Visible.push_back(DrivableNumber(o));
                d.Visible.push_back(kFirstTextureSection + o);
                if (deckOf(o))
                    d.Visible.push_back(deckOf(o));
            } else if (!ownRoads || (dc <= kFarCells && dr <= kFarCells)) {
                // A region of its own roads sees far only within a few cells:
                // its lists would pass what a drivable section may hold. A
                // stacked section has no distant version: it is seen as it is.
                d.Visible.push_back(DrivableNumber(o) + kLODOffset);
                if (deckOf(o))
                    d.Visible.push_back(deckOf(o));
            }
        }
        // The map's edge walls are seen from everywhere.
        d.Visible.push_back(kEdgeGeometry);
        out.Visible.Drivables.push_back(d);
        // A stacked section sees what its cell sees.
        if (deckOf(c)) {
            trackw::VisibleDrivable deck = d;
            deck.Section = deckOf(c);
            out.Visible.Drivables.push_back(deck);
        }
    }

    // Places: the start marker, the checkpoints (the cells' centres round the
    // grid's rim, or points along a circuit's lap), the finish.
    for (const trackw::Marker &m : track.Markers)
        out.Places.push_back({m.Name == "SkipFEStartPosition" ? "start" : "feature", m.Name, m.x, m.y, m.z});
    // The features: a ramp's middle on its surface, a wall's middle at its
    // top, a block's base.
    for (const trackw::Feature &f : track.Features) {
        const float mx = (f.From.x + f.To.x) / 2, my = (f.From.y + f.To.y) / 2;
        if (f.Kind == "block")
            out.Places.push_back({"feature", f.Name, f.At[0], f.At[1], f.At[2]});
        else
            out.Places.push_back({"feature", f.Name, mx, my, f.Kind == "ramp" ? f.Height / 2 : f.Height});
    }
    // A region whose roads are its centre lines is checked along its closed
    // line every 500 m; each branch is placed by its middle.
    const PlacedLine *lap = nullptr;
    for (const PlacedLine &l : circuit.Lines)
        if (ownRoads && !lap && l.Line->Closes)
            lap = &l;
    for (const PlacedLine &l : circuit.Lines) {
        if (!ownRoads)
            break;
        if (&l == lap) {
            for (int d = kCheckpointSpacing; d < static_cast<int>(l.Length); d += kCheckpointSpacing) {
                char name[32];
                std::snprintf(name, sizeof(name), "%s_%04d", l.Line->Name.c_str(), d);
                const LinePoint p = l.At(static_cast<float>(d));
                out.Places.push_back({"checkpoint", name, p.x, p.y, p.z});
            }
        } else if (!l.Line->Closes) {
            const LinePoint p = l.At(l.Length / 2);
            out.Places.push_back({"feature", l.Line->Name + "_mid", p.x, p.y, p.z});
        }
    }
    // Where the lap crosses itself: the upper road as bridge_<n>, the one
    // under it as under_bridge_<n>.
    if (lap) {
        std::vector<LinePoint> steps;
        for (int d = 0; d < static_cast<int>(lap->Length); ++d)
            steps.push_back(lap->At(static_cast<float>(d)));
        int crossings = 0;
        size_t lastOver = 0;
        for (size_t i = 0; i < steps.size(); ++i)
            for (size_t j = i + kCrossingGap; j < steps.size() && j + kCrossingGap < i + steps.size(); ++j) {
                if (std::hypot(steps[i].x - steps[j].x, steps[i].y - steps[j].y) >= 1.0f ||
                    (crossings && i < lastOver + kCrossingGap))
                    continue;
                lastOver = i;
                const LinePoint &over = steps[i].z > steps[j].z ? steps[i] : steps[j];
                const LinePoint &under = steps[i].z > steps[j].z ? steps[j] : steps[i];
                const std::string n = std::to_string(++crossings);
                out.Places.push_back({"feature", "bridge_" + n, over.x, over.y, over.z});
                out.Places.push_back({"feature", "under_bridge_" + n, under.x, under.y, under.z});
                break;
            }
    }
    std::vector<int> rim;
    for (int c = 0; c < g.Cols; ++c)
        rim.push_back(c);
    for (int r = 1; r < g.Rows; ++r)
        rim.push_back(r * g.Cols + g.Cols - 1);
    for (int c = g.Cols - 2; c >= 0 && g.Rows > 1; --c)
        rim.push_back((g.Rows - 1) * g.Cols + c);
    for (int r = g.Rows - 2; r >= 1 && g.Cols > 1; --r)
        rim.push_back(r * g.Cols);
    for (int c : lap ? std::vector<int>{} : rim)
        out.Places.push_back({"checkpoint", SectionName(DrivableNumber(c)),
                              g.MinX + g.Cell * (c % g.Cols + 0.5f), g.MinY + g.Cell * (c / g.Cols + 0.5f),
                              0});
    for (const Place &p : std::vector<Place>(out.Places))
        if (p.Kind == "start")
            out.Places.push_back({"finish", p.Name, p.x, p.y, p.z});
    return true;
}

bool GenerateRegionFromFile(const std::string &path, Region &out, std::string &error,
                            trackw::TrackDescription *track) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    trackw::TrackDescription read;
    if (!trackw::ReadTrackDescription(lines, 1, read, error)) {
        error = path + ": " + error;
        return false;
    }
    RoadNetworkDescription roads;
    if (!read.World.empty()) {
        const std::string world =
            (std::filesystem::path(path).parent_path() / ".." / "world" / read.World).string();
        std::ifstream win(world);
        std::vector<std::string> text;
        for (std::string l; std::getline(win, l);)
            text.push_back(l);
        if (!win.eof()) {
            error = world + ": cannot be read";
            return false;
        }
        if (!ReadRoadLines(text, roads, error)) {
            error = world + ": " + error;
            return false;
        }
    }
    if (!GenerateRegion(std::filesystem::path(path).stem().string(), read, out, error,
                        read.World.empty() ? nullptr : &roads)) {
        error = path + ": " + error;
        return false;
    }
    if (track)
        *track = read;
    return true;
}

std::vector<LapStep> ScriptedLap(const trackw::GenerateGrid &g) {
    const float x0 = g.MinX + 60, y0 = g.MinY + 60, x1 = g.MinX + g.Cell * g.Cols - 60,
                y1 = g.MinY + g.Cell * g.Rows - 60;
    const trackw::Point corners[5] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    std::vector<LapStep> lap;
    for (int leg = 0; leg < 4; ++leg) {
        const float dx = corners[leg + 1].x - corners[leg].x, dy = corners[leg + 1].y - corners[leg].y;
        const float length = std::sqrt(dx * dx + dy * dy);
        const trackw::Point heading{dx / length, dy / length};
        for (int f = 0; f < static_cast<int>(length); ++f)
            lap.push_back({{corners[leg].x + heading.x * f, corners[leg].y + heading.y * f}, heading});
    }
    return lap;
}

std::vector<LapStep> ScriptedLap(const trackw::TrackDescription &track) {
    Circuit circuit;
    std::string error;
    if (!track.World.empty() || track.Lines.empty() || !PlaceLines(track.Lines, circuit, error))
        return ScriptedLap(track.Generate);
    for (const PlacedLine &l : circuit.Lines) {
        if (!l.Line->Closes)
            continue;
        std::vector<LapStep> lap;
        for (int d = 0; d < static_cast<int>(l.Length); ++d) {
            const LinePoint p = l.At(static_cast<float>(d));
            const float h = p.Heading * 3.14159265f / 180;
            lap.push_back({{p.x, p.y}, {std::cos(h), std::sin(h)}, p.z});
        }
        return lap;
    }
    return ScriptedLap(track.Generate);
}

TrackMap MapOf(const trackw::TrackDescription &track) {
    TrackMap map;
    const trackw::GenerateGrid &g = track.Generate;
    const std::vector<LapStep> lap = ScriptedLap(track);
    double length = 0;
    for (size_t i = 0; i < lap.size(); ++i) {
        const trackw::Point &a = lap[i].At, &b = lap[(i + 1) % lap.size()].At;
        length += std::sqrt(double(b.x - a.x) * (b.x - a.x) + double(b.y - a.y) * (b.y - a.y));
    }
    map.Length = static_cast<uint32_t>(std::lround(length));
    map.UpperLeft[0] = g.MinX;
    map.UpperLeft[1] = g.MinY + g.Cell * g.Rows;
    map.WidthMetres = g.Cell * g.Cols;
    for (const trackw::Marker &m : track.Markers)
        if (m.Name == "SkipFEStartPosition") {
            map.StartLineAngle = map.FinishLineAngle = m.Angle;
            break;
        }
    return map;
}

void WriteRegionChunks(ChunkWriter &w, const Region &region) {
    w.AlignChunk(16);
    trackw::WriteSections(w, region.Sections);
    w.AlignChunk(16);
    trackw::WriteDiscBundles(w, region.Bundles);
    w.AlignChunk(16);
    trackw::WriteStreamInfo(w, 0, static_cast<int32_t>(region.Stream.size()));
    if (!region.Visible.Boundaries.empty()) {
        w.AlignChunk(16);
        trackw::WriteVisibleSections(w, region.Visible);
    }
}

bool WriteRegionWorld(ChunkWriter &w, const Region &region, std::string &error) {
    const WorldDescription &world = region.Collision;
    if (world.mIslands.empty() || world.mPacks.empty()) {
        error = "the region has no collision world";
        return false;
    }
    const std::vector<uint8_t> pack = WorldPackChunk(world.mPacks[0], error);
    if (pack.empty())
        return false;
    for (const std::vector<uint8_t> &c : {WorldMapChunk(world), WorldIslandChunk(world, 0), pack}) {
        w.AlignChunk(16);
        w.Write(c.data(), c.size());
    }
    return true;
}

std::string PlacesText(const Region &region) {
    std::string text = "# Places of region " + region.Name + " (track frame): kind name x y z\n";
    for (const Place &p : region.Places) {
        char line[160];
        std::snprintf(line, sizeof(line), "%s %s %.2f %.2f %.2f\n", p.Kind.c_str(), p.Name.c_str(),
                      static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z));
        text += line;
    }
    return text;
}

} // namespace trackgen
