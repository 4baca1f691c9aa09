#pragma once
// Generates a region's streamed sections from its track description: the
// map is cut into a grid of drivable sections (A1, A2, ... row by row from
// the grid's lower corner), each with a distant version at the LOD offset
// and a texture section of its own (Y1, Y2, ...); the whole-region
// sections hold the shared textures (Y0), the map's edge walls (X0) and
// the terrain around the map (Z0). Each section's data is chunks for the
// chunk loaders (texture packs and solid lists, textures drawn
// procedurally with their mip levels), laid out in one stream file on
// 128-byte boundaries; each row's drivable sections form a disc bundle.
// The same description gives the same bytes on every run.
//
// The collision world is generated too: each drivable cell's ground, its
// kerb, the stretch of the map's edge walls along it and the features
// standing in it form that section's collision pack, carried in
// the section's data so that it loads and unloads with the section; the
// map data (grid, the road network) and the island over the whole map go
// with the region, as does section 0's pack holding the blocks.
//
// A region whose roads are its centre lines (no world file) is grass with
// every line's road over it (asphalt, kerbs, walls outside the bends and
// along raised stretches, piers under a crossing); the raised road of a cell
// is a stacked section of its own, found by its elevation triangles, with an
// overpass zone under each crossing; its cells see distant versions only
// within three cells; and each section split screen renumbers is carried
// again under its two-player number.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/ChunkWriter.hpp"
#include "tools/lib/TrackWriter.hpp"
#include "tools/lib/WorldWriter.hpp"

namespace trackgen {

constexpr int kFirstTextureSection = 2501; // Y1
constexpr int kSharedTextures = 2500;      // Y0
constexpr int kEdgeGeometry = 2400;        // X0
constexpr int kTerrain = 2600;             // Z0

// Something a race, a prop or a test places by (the start, the checkpoints
// in lap order: the grid's section centres, or every 500 m along the lap of
// a region whose roads are its centre lines, the finish, the world's
// features and the middle of each branch line).
struct Place {
    std::string Kind; // "start", "checkpoint", "finish", "feature"
    std::string Name;
    float x = 0, y = 0, z = 0;
};

struct Region {
    std::string Name;
    std::vector<trackw::Section> Sections; // in stream order
    std::vector<trackw::DiscBundle> Bundles;
    trackw::VisibleSections Visible;
    std::vector<uint8_t> Stream;
    std::vector<Place> Places;
    // Markers the generator places: the crowd's spots beside the start straight.
    std::vector<trackw::Marker> Markers;
    // Zones the generator places: an overpass under each crossing of a
    // raised road over another.
    std::vector<trackw::Zone> Zones;
    // Every collision pack (section 0's first, then the drivable sections'
    // in cell order), the grid over the map and its island; the road
    // network when one was given.
    WorldDescription Collision;
};

// The drivable section number of grid cell `cell` (0-based, row by row).
int DrivableNumber(int cell);

// False with the reason when the grid cannot be numbered or written.
// `roads`, when given, is the road network the map data carries; else the
// one built along the description's centre lines, if it has any.
bool GenerateRegion(const std::string &name, const trackw::TrackDescription &track, Region &out,
                    std::string &error, const RoadNetworkDescription *roads = nullptr);

// The road network lines of a world file named by a track description
// (only road lines and comments); false with the line's reason.
bool ReadRoadLines(const std::vector<std::string> &lines, RoadNetworkDescription &out, std::string &error);

// Reads the track description file and generates its region (named after
// the file: "data/tracks/L6R_A.txt" gives "L6R_A"); the description too
// when `track` is given. The description's world file, in data/world/ beside
// data/tracks/, gives the road network. False with the reason naming the file.
bool GenerateRegionFromFile(const std::string &path, Region &out, std::string &error,
                            trackw::TrackDescription *track = nullptr);

// The scripted lap round a region's grid, one step a frame at 60 units a
// second: round a square 60 units inside the map's edge, in lap order.
struct LapStep {
    trackw::Point At, Heading; // Heading of unit length
    float Height = 0;          // the road's height there (0 round the grid)
};
std::vector<LapStep> ScriptedLap(const trackw::GenerateGrid &grid);
// A description's scripted lap: along its first closed centre line from its
// start, a step a metre, when its road network is its centre lines' (it
// names no world file); else round the grid.
std::vector<LapStep> ScriptedLap(const trackw::TrackDescription &track);

// What the track table tells of a generated region: the length of its lap
// and where the map picture lies (north up, its upper-left corner in the
// track frame and its width in metres), with the start and finish lines'
// headings as angles (0x10000 a full turn).
struct TrackMap {
    uint32_t Length = 0;
    float UpperLeft[2] = {0, 0};
    float WidthMetres = 0;
    uint16_t Rotation = 0, StartLineAngle = 0, FinishLineAngle = 0;
    float ZoomFactor = 1.0f;
};
// The lap is the description's scripted one; the start line heads as the
// marker "SkipFEStartPosition" does (0 without it), and the lap ends where
// it starts.
TrackMap MapOf(const trackw::TrackDescription &track);

// The section table, disc bundles, stream sizes and visible sections.
void WriteRegionChunks(ChunkWriter &w, const Region &region);
// What of the collision world stays with the region: the map data, the
// whole map's island and section 0's pack, each on a 16-byte boundary.
bool WriteRegionWorld(ChunkWriter &w, const Region &region, std::string &error);

// One line per place: "<kind> <name> <x> <y> <z>", in the track frame.
std::string PlacesText(const Region &region);

// The stream file's disc name for a region bundle "TRACKS/<name>.BUN".
std::string StreamFileName(const std::string &region);
// Its places table: "TRACKS/PLACES<name>.TXT".
std::string PlacesFileName(const std::string &region);

} // namespace trackgen
