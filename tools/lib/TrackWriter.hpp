#pragma once
// Writes the track's data chunks: the region's section table (sections,
// disc bundles, stream sizes, streaming barriers), path zones and
// barriers, position markers and track boxes. Used by the disc builder
// and by tests to build fixtures.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/ChunkWriter.hpp"

namespace trackw {

struct Section {
    std::string Name; // at most 7 characters
    int Number = 0;
    int FileType = 1; // region stream
    int32_t FileOffset = 0;
    int32_t Size = 0;
    int32_t CompressedSize = 0; // 0: stored, the same as Size
    int32_t PermSize = 0;
    int32_t Priority = 0;
    float CentreX = 0, CentreY = 0, Radius = 0;
    uint32_t Checksum = 0;
    int32_t BaseLoadingPriority = 0;
};

struct BundleMember {
    int Section = 0;
    int Offset128 = 0; // the member's offset inside the bundle, in 128-byte units
};

struct DiscBundle {
    std::string Name; // at most 11 characters
    int32_t FileOffset = 0;
    int32_t FileSize = 0;
    std::vector<BundleMember> Members;
};

struct Point {
    float x = 0, y = 0;
};

struct Zone {
    int Type = 0;
    Point Position, Direction;
    float Elevation = 0;
    int32_t Data[4] = {};
    std::vector<Point> Points; // the bounding box is computed
};

struct PathBarrier {
    Point A, B;
    bool Enabled = true;
    bool PlayerBarrier = false;
    bool LeftHanded = false;
    uint32_t GroupHash = 0;
};

struct Marker {
    std::string Name; // hashed with the game's string hash
    int32_t Param = 0;
    float x = 0, y = 0, z = 0;
    int32_t TrackNumber = 0;
    uint16_t Angle = 0;
    std::vector<uint8_t> SceneryGroups; // at most 9
};

struct Box {
    uint32_t TypeNameHash = 0;
    float Matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float Dims[3] = {1, 1, 1};
};

// A section's ground-plane polygon (its box and centre are computed).
struct VisibleBoundary {
    int Section = 0;
    std::vector<Point> Points; // up to 16
    int DepthSections[2] = {};
    uint32_t DepthNames[2] = {};
};

struct VisibleDrivable {
    int Section = 0;
    std::vector<int> Visible;
    int Capacity = -1; // -1: the list's size rounded up to even
};

struct VisibleLoading {
    std::string Name; // at most 14 characters
    bool Default = false;
    std::vector<int> Drivable; // up to 16
    std::vector<int> Extra;    // up to 8
};

struct ElevationTriangle {
    uint32_t DepthName = 0;
    float Vertex[3][3] = {};
};

struct VisibleSections {
    int LODOffset = 10;
    std::vector<VisibleBoundary> Boundaries;
    std::vector<VisibleDrivable> Drivables;
    std::vector<VisibleLoading> Loading;
    std::vector<ElevationTriangle> Elevations;
};

struct OverlayChange {
    bool Add = true;
    int Drivable = 0;
    int Section = 0;
};

// Each call writes one chunk at the current depth; records that the game
// uses in place start on the boundaries it needs.
void WriteSections(ChunkWriter &w, const std::vector<Section> &sections);
void WriteDiscBundles(ChunkWriter &w, const std::vector<DiscBundle> &bundles);
void WriteStreamInfo(ChunkWriter &w, int32_t permanent_size, int32_t region_size);
void WriteStreamBarriers(ChunkWriter &w, const std::vector<std::pair<Point, Point>> &segments);
// The zones sorted by type (stable), as the lookups expect.
void WriteZones(ChunkWriter &w, const std::vector<Zone> &zones);
void WritePathBarriers(ChunkWriter &w, const std::vector<PathBarrier> &barriers);
void WriteMarkers(ChunkWriter &w, const std::vector<Marker> &markers);
void WriteBoxes(ChunkWriter &w, const std::vector<Box> &boxes);
// The counts written are the vectors' sizes (tables hold at most their capacity).
void WriteVisibleSections(ChunkWriter &w, const VisibleSections &v);
void WriteOverlay(ChunkWriter &w, const std::string &name, const std::vector<OverlayChange> &changes);

// The bytes of one zone record.
std::vector<uint8_t> ZoneRecord(const Zone &zone);

} // namespace trackw

namespace trackw {

// A track description (data/tracks/<name>.txt), in the track frame
// (x and y on the ground, z up, angles in degrees):
//   world <file>                          the collision world (data/world/)
//   zone <TYPE> <x y>...                  a polygon of 3 to 64 corners
//   zonedata <d0> [d1 d2 d3]              Data of the last zone
//   marker <name> <x y z> <angle> [track <n>] [param <p>]
//   box <type name> <x y z> <half x y z> <yaw>
//   boundary <section> <x y>...           a section's polygon, 3 to 16 corners
//   visible <section> <section>...        what can be seen from a drivable section
//   loading <name> <drivable>... [extra <section>...]
//   generate <min x> <min y> <cell> <cols> <rows> [texture <size>]
//                                         streamed sections over a grid (tools/lib/TrackGen)
//   feature ramp <name> <x0 y0> <x1 y1> <width> <rise>
//                                         a ramp rising from (x0, y0) to (x1, y1)
//   feature wall <name> <x0 y0> <x1 y1> <height>
//                                         a barrier facing the right of its run
//   feature block <name> <x y z> <half x y z> <surface>
//                                         a fixed box standing on (x, y, z)
//   scenery <section> <x0 y0> <x1 y1>     the ground box the region's own scenery
//                                         of a generated drivable section covers
//   scenery <section>                     a generated drivable section's own scenery,
//   ...                                   "info" and "instance" lines as bundles give
//   endscenery                            them (tools/lib/SceneryWriter), written in
//                                         front of what the generator places there
//   centreline <name> start <x y> <heading> [oneway]
//   centreline <name> from <line> <distance> [oneway]
//                                         a road's centre line, from a point or
//                                         leaving a line given before it
//   straight <length> [<end height>]      the line's next piece (heights change
//   arc <radius> <turn> [<end height>]    evenly along a piece; a turn > 0 is left)
//   closes                                the line ends where it started
//   joins <line> <distance>               the line ends on another line
// '#' starts a comment line.
struct GenerateGrid {
    bool Enabled = false;
    float MinX = 0, MinY = 0, Cell = 0;
    int Cols = 0, Rows = 0;
    int TextureSize = 64; // a power of two, 8 to 256
};

// Something the generator builds into the collision world of the section
// holding it (a block goes with the whole region).
struct Feature {
    std::string Kind; // "ramp", "wall" or "block"
    std::string Name;
    Point From, To;                 // ramp, wall
    float Width = 0, Height = 0;    // ramp: width and rise; wall: height
    float At[3] = {}, Half[3] = {}; // block
    std::string Surface = "concrete";
};

// Where scenery of one of the generated drivable sections stands (its
// instances need not lie in that cell): every cell from which that ground
// can be seen sees the section near. With lines, the scenery is the
// section's own, and the ground is what its instances' boxes cover.
struct SceneryReach {
    int Section = 0;
    Point Min, Max;
    std::vector<std::string> Lines;
    int FirstLine = 0;
};

// One piece of a centre line: a straight or an arc (turn in degrees,
// positive to the left), and the height its end reaches when given.
struct LinePiece {
    bool Arc = false;
    float Length = 0;
    float Radius = 0, Turn = 0;
    bool HasHeight = false;
    float EndHeight = 0;
};

// A road's centre line: a start line begins at a point with a heading; a
// branch leaves an earlier line at a distance along it. It ends where it
// started or on another line.
struct CentreLine {
    std::string Name;
    Point Start;
    float Heading = 0; // degrees from +x towards +y
    std::string From;
    float FromDistance = 0;
    bool OneWay = false;
    std::vector<LinePiece> Pieces;
    bool Closes = false;
    std::string Joins;
    float JoinDistance = 0;
};

struct TrackDescription {
    std::string World;
    std::vector<CentreLine> Lines;
    GenerateGrid Generate;
    std::vector<Feature> Features;
    std::vector<SceneryReach> Scenery;
    std::vector<Zone> Zones;
    std::vector<Marker> Markers;
    std::vector<Box> Boxes;
    VisibleSections Visible;
};

// False with a message naming the line.
bool ReadTrackDescription(const std::vector<std::string> &lines, int first_line, TrackDescription &out,
                          std::string &error);
// The zones, markers and boxes (the world is the caller's).
void WriteTrackChunks(ChunkWriter &w, const TrackDescription &track);

} // namespace trackw
