/*
 * Turns a track's text description into records, and records into the binary chunks of a region.
 * ReadTrackDescription parses the lines one by one into a TrackDescription and stops at the first
 * bad one. WriteTrackChunks then writes that description's zones, markers, boxes and visible
 * sections through the matching writers. The writers for sections, disc bundles, stream sizes,
 * barriers and overlays take their data straight from the caller. They all append to the
 * ChunkWriter passed in and share no other state, so the order of calls is the order in the
 * output, and each BeginChunk is closed by an EndChunk in the same function.
 */
#include "tools/lib/TrackWriter.hpp"

#include <algorithm>
#include <cstring>

#include "Nokra/bStringHash.hpp"
#include "World/TrackInfo.hpp"
#include "World/TrackPath.hpp"
#include "World/TrackStreamer.hpp"
#include "World/VisibleSection.hpp"
#include "World/WorldScenery.hpp"

namespace trackw {

namespace {

// Copies the record's memory as it stands, so the struct's layout is the file's layout: adding,
// removing or reordering a field in a record type changes the written format.
template <class T> void Raw(ChunkWriter &w, const T &record) {
    w.Write(&record, sizeof(record));
}

// Clears the whole field before copying, so short names are followed by zeros, and keeps at most
// size - 1 characters, so a zero always ends the name. An 11-byte field holds 10 characters. The
// size must be at least 1.
void Name(char *to, size_t size, const std::string &name) {
    std::memset(to, 0, size);
    std::memcpy(to, name.data(), std::min(name.size(), size - 1));
}

} // namespace

void WriteSections(ChunkWriter &w, const std::vector<Section> &sections) {
    w.AlignPayload(16);
    w.BeginChunk(BCHUNK_TRACKSTREAMER_SECTIONS);
    for (const Section &s : sections) {
        TrackStreamingSection t{};
        Name(t.SectionName, sizeof(t.SectionName), s.Name);
        t.SectionNumber = static_cast<int16_t>(s.Number);
        t.FileType = s.FileType;
        t.FileOffset = s.FileOffset;
        t.Size = s.Size;
        // A zero CompressedSize stands for data that has no separate compressed size. With Size
        // 4096 and CompressedSize 0, both fields are written as 4096.
        t.CompressedSize = s.CompressedSize ? s.CompressedSize : s.Size;
        t.PermSize = s.PermSize;
        t.SectionPriority = s.Priority;
        t.Centre = bVector2(s.CentreX, s.CentreY);
        t.Radius = s.Radius;
        t.Checksum = s.Checksum;
        t.BaseLoadingPriority = s.BaseLoadingPriority;
        Raw(w, t);
    }
    w.EndChunk();
}

// Records here vary in length and are written field by field: 20 bytes for the bundle, then 8 for
// each member, so a bundle of three members takes 44 bytes. A reader can only find the next bundle
// through the member count, which has a single byte and so must not pass 255.
void WriteDiscBundles(ChunkWriter &w, const std::vector<DiscBundle> &bundles) {
    w.AlignPayload(16);
    w.BeginChunk(BCHUNK_TRACKSTREAMER_DISC_BUNDLES);
    for (const DiscBundle &b : bundles) {
        w.WriteI32(b.FileOffset);
        w.WriteI32(b.FileSize);
        // The 11 bytes of name and the one byte of count make 12 together, which puts the members
        // that follow on a 4-byte boundary within the record.
        char name[11];
        Name(name, sizeof(name), b.Name);
        w.Write(name, sizeof(name));
        w.WriteU8(static_cast<uint8_t>(b.Members.size()));
        for (const BundleMember &m : b.Members) {
            w.WriteU16(static_cast<uint16_t>(m.Section));
            w.WriteU16(static_cast<uint16_t>(m.Offset128));
            w.WriteU32(0);
        }
    }
    w.EndChunk();
}

void WriteStreamInfo(ChunkWriter &w, int32_t permanent_size, int32_t region_size) {
    w.AlignPayload(16);
    w.BeginChunk(BCHUNK_TRACKSTREAMER_INFO);
    w.WriteI32(permanent_size);
    w.WriteI32(region_size);
    w.EndChunk();
}

void WriteStreamBarriers(ChunkWriter &w, const std::vector<std::pair<Point, Point>> &segments) {
    w.AlignPayload(16);
    w.BeginChunk(BCHUNK_TRACKSTREAMER_BARRIERS);
    for (const auto &s : segments)
        for (float v : {s.first.x, s.first.y, s.second.x, s.second.y})
            w.WriteF32(v);
    w.EndChunk();
}

// Builds one zone as a byte string: the fixed TrackPathZone header, then two floats for each
// corner. The corners lie outside the struct, so the record's length depends on the zone.
std::vector<uint8_t> ZoneRecord(const Zone &zone) {
    TrackPathZone z{};
    z.Type = zone.Type;
    z.Position = bVector2(zone.Position.x, zone.Position.y);
    z.Direction = bVector2(zone.Direction.x, zone.Direction.y);
    z.Elevation = zone.Elevation;
    z.CachedIndex = -1;
    for (int i = 0; i < 4; ++i)
        z.Data[i] = zone.Data[i];
    z.NumPoints = static_cast<int16_t>(zone.Points.size());
    // Counts the header and the corners behind it, 8 bytes each, so a zone of four corners is 32
    // bytes longer than the struct. It must match the bytes appended below, and it has to fit 16
    // bits.
    z.MemoryImageSize = static_cast<int16_t>(sizeof(TrackPathZone) + 8 * zone.Points.size());
    if (!zone.Points.empty()) {
        // The box starts at the first corner rather than at zero, as the origin would otherwise be
        // drawn into it. Corners (100, 50), (140, 50) and (140, 90) give (100, 50) to (140, 90);
        // starting from zero would give a lower corner of (0, 0).
        z.BBoxMin = z.BBoxMax = bVector2(zone.Points[0].x, zone.Points[0].y);
        for (const Point &p : zone.Points) {
            z.BBoxMin = bVector2(std::min(z.BBoxMin.x, p.x), std::min(z.BBoxMin.y, p.y));
            z.BBoxMax = bVector2(std::max(z.BBoxMax.x, p.x), std::max(z.BBoxMax.y, p.y));
        }
    }
    std::vector<uint8_t> bytes(sizeof(z));
    std::memcpy(bytes.data(), &z, sizeof(z));
    for (const Point &p : zone.Points)
        for (float v : {p.x, p.y}) {
            const size_t at = bytes.size();
            bytes.resize(at + 4);
            std::memcpy(&bytes[at], &v, 4);
        }
    return bytes;
}

// Writes the zones grouped by type. It sorts pointers, so the caller's vector keeps its order and
// no corner list is copied; the pointers are valid only as long as that vector is left alone.
void WriteZones(ChunkWriter &w, const std::vector<Zone> &zones) {
    std::vector<const Zone *> sorted;
    for (const Zone &z : zones)
        sorted.push_back(&z);
    // The sort must be stable so that zones of one type stay in the order they were given and the
    // output is the same on every run. Types 2, 0, 2 come out as the second zone, then the first,
    // then the third.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Zone *a, const Zone *b) { return a->Type < b->Type; });
    w.AlignPayload(16);
    w.BeginChunk(BCHUNK_TRACK_PATH);
    // The zones chunk is nested in the track path chunk, hence the two EndChunk calls at the end:
    // the first closes the inner chunk, the second the outer.
    w.BeginChunk(BCHUNK_TRACK_PATH_ZONES);
    for (const Zone *z : sorted) {
        const std::vector<uint8_t> record = ZoneRecord(*z);
        w.Write(record.data(), record.size());
    }
    w.EndChunk();
    w.EndChunk();
}

void WritePathBarriers(ChunkWriter &w, const std::vector<PathBarrier> &barriers) {
    w.AlignPayload(16);
    w.BeginChunk(BCHUNK_TRACK_PATH_BARRIERS);
    for (const PathBarrier &b : barriers) {
        TrackPathBarrier r{};
        r.Points[0] = bVector2(b.A.x, b.A.y);
        r.Points[1] = bVector2(b.B.x, b.B.y);
        r.Enabled = b.Enabled;
        r.PlayerBarrier = b.PlayerBarrier;
        r.LeftHanded = b.LeftHanded;
        r.GroupHash = b.GroupHash;
        Raw(w, r);
    }
    w.EndChunk();
}

// Pads inside the chunk, after its header, to bring the first record to a 16-byte boundary. The
// chunk's own start is left to the caller, which is why WriteTrackChunks aligns before calling
// this.
void WriteMarkers(ChunkWriter &w, const std::vector<Marker> &markers) {
    w.BeginChunk(BCHUNK_TRACK_POSITION_MARKERS);
    w.AlignData(16);
    for (const Marker &m : markers) {
        TrackPositionMarker r{};
        r.NameHash = bStringHash(m.Name.c_str());
        r.Param = m.Param;
        r.Position = bVector3(m.x, m.y, m.z);
        r.TrackNumber = m.TrackNumber;
        r.Angle = m.Angle;
        // The record has room for nine scenery groups; further ones are dropped, and
        // NumSceneryGroups counts just those stored.
        for (size_t g = 0; g < m.SceneryGroups.size() && g < 9; ++g)
            r.SceneryGroupNumber[r.NumSceneryGroups++] = m.SceneryGroups[g];
        Raw(w, r);
    }
    w.EndChunk();
}

// Each box takes 96 bytes: the type hash and three zero words (16), the matrix (64), the half
// extents and a zero (16). The zero words keep the matrix on a 16-byte boundary within the record,
// and the total keeps the next box on one too.
void WriteBoxes(ChunkWriter &w, const std::vector<Box> &boxes) {
    w.BeginChunk(BCHUNK_TRACK_OBB);
    w.AlignData(16);
    for (const Box &b : boxes) {
        w.WriteU32(b.TypeNameHash);
        for (int i = 0; i < 3; ++i)
            w.WriteU32(0);
        for (float v : b.Matrix)
            w.WriteF32(v);
        for (float v : b.Dims)
            w.WriteF32(v);
        w.WriteF32(0);
    }
    w.EndChunk();
}

} // namespace trackw

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace trackw {

namespace {

// The index in TrackPathZoneTypeNames is itself the type stored in the zone, so the order of that
// table matters. The name must match exactly, including case; -1 means it is not in the table.
int ZoneType(const std::string &name) {
    for (int i = 0; i < NUM_TRACK_PATH_ZONES; ++i)
        if (name == TrackPathZoneTypeNames[i])
            return i;
    return -1;
}

} // namespace

// Writes one outer chunk with its parts in a fixed order: info, boundaries, drivables, loading
// sections and, if there are some, elevations. The first four are written even when their lists
// are empty.
void WriteVisibleSections(ChunkWriter &w, const VisibleSections &v) {
    w.AlignPayload(16);
    w.BeginChunk(BCHUNK_VISIBLE_SECTIONS);
    {
        VisibleSectionManagerInfo info{};
        info.LODOffset = v.LODOffset;
        // The info record has a fixed table of 512 drivable sections, so the count is tested
        // before each store to keep the writes within it.
        for (const VisibleDrivable &d : v.Drivables)
            if (info.TheDrivableSectionsInRegion.NumSections < 512)
                info.TheDrivableSectionsInRegion.Sections[info.TheDrivableSectionsInRegion.NumSections++] =
                    static_cast<int16_t>(d.Section);
        w.AddChunk(BCHUNK_VISIBLE_SECTION_INFO, &info, sizeof(info));
    }
    w.BeginChunk(BCHUNK_VISIBLE_SECTION_BOUNDARIES);
    for (const VisibleBoundary &b : v.Boundaries) {
        VisibleSectionBoundary r{};
        r.SectionNumber = static_cast<int16_t>(b.Section);
        r.NumPoints = static_cast<uint8_t>(b.Points.size());
        for (int i = 0; i < 2; ++i) {
            r.DepthSectionNumbers[i] = static_cast<int16_t>(b.DepthSections[i]);
            r.DepthNames[i] = b.DepthNames[i];
        }
        // The box starts inside out, so the first corner replaces both ends whatever its
        // coordinates. The centre is the mean of the corners, not of the area: corners crowded
        // along one side pull it that way.
        r.BBoxMin = bVector2(1e30f, 1e30f);
        r.BBoxMax = bVector2(-1e30f, -1e30f);
        float sx = 0, sy = 0;
        for (const Point &p : b.Points) {
            r.BBoxMin = bVector2(std::min(r.BBoxMin.x, p.x), std::min(r.BBoxMin.y, p.y));
            r.BBoxMax = bVector2(std::max(r.BBoxMax.x, p.x), std::max(r.BBoxMax.y, p.y));
            sx += p.x;
            sy += p.y;
        }
        if (!b.Points.empty())
            r.Centre = bVector2(sx / b.Points.size(), sy / b.Points.size());
        Raw(w, r);
        for (const Point &p : b.Points) {
            w.WriteF32(p.x);
            w.WriteF32(p.y);
        }
    }
    w.EndChunk();
    w.BeginChunk(BCHUNK_VISIBLE_SECTION_DRIVABLES);
    for (const VisibleDrivable &d : v.Drivables) {
        // A negative Capacity means as many slots as needed, rounded up to an even number: 5
        // visible sections get 6 slots, 4 get 4. A record is 20 bytes plus 2 for each slot, so an
        // even count keeps its length a multiple of 4. A Capacity given by the caller must be no
        // smaller than the list, because the counts written are those of the whole list.
        const int capacity =
            d.Capacity >= 0 ? d.Capacity : static_cast<int>((d.Visible.size() + 1) & ~size_t(1));
        w.Write("\0\0\0\0\0\0\0\0\0\0\0\0", 12); // links and boundary: run time
        w.WriteU16(static_cast<uint16_t>(d.Section));
        w.WriteU8(static_cast<uint8_t>(d.Visible.size()));
        w.WriteU8(static_cast<uint8_t>(capacity));
        w.WriteU16(static_cast<uint16_t>(d.Visible.size()));
        // Slots past the end of the list are filled with zero, so the record always has its full
        // capacity of entries.
        for (int i = 0; i < capacity; ++i)
            w.WriteU16(static_cast<uint16_t>(i < static_cast<int>(d.Visible.size()) ? d.Visible[i] : 0));
        w.WriteU16(0);
    }
    w.EndChunk();
    w.BeginChunk(BCHUNK_VISIBLE_SECTION_LOADING);
    for (const VisibleLoading &l : v.Loading) {
        LoadingSection r{};
        std::strncpy(r.Name, l.Name.c_str(), sizeof(r.Name) - 1);
        r.DefaultFlag = l.Default;
        // The counts are the lists' full sizes while the copies stop at the record's limits, so
        // the lists must fit. ReadTrackDescription checks this for parsed lines; code that fills a
        // VisibleLoading itself has to keep to the same limits.
        r.NumDrivableSections = static_cast<int16_t>(l.Drivable.size());
        for (size_t i = 0; i < l.Drivable.size() && i < LoadingSection::kMaxDrivableSections; ++i)
            r.DrivableSections[i] = static_cast<int16_t>(l.Drivable[i]);
        r.NumExtraSections = static_cast<int16_t>(l.Extra.size());
        for (size_t i = 0; i < l.Extra.size() && i < LoadingSection::kMaxExtraSections; ++i)
            r.ExtraSections[i] = static_cast<int16_t>(l.Extra[i]);
        Raw(w, r);
    }
    w.EndChunk();
    // The elevations chunk is left out altogether when there are no triangles. No line of the text
    // description adds any, so they come only from code that fills the list directly.
    if (!v.Elevations.empty()) {
        w.BeginChunk(BCHUNK_VISIBLE_SECTION_ELEVATIONS);
        w.AlignData(16);
        for (const ElevationTriangle &e : v.Elevations) {
            ElevPoly r{};
            r.DepthName = e.DepthName;
            for (int i = 0; i < 3; ++i)
                for (int k = 0; k < 3; ++k)
                    r.Vertex[i][k] = e.Vertex[i][k];
            Raw(w, r);
        }
        w.EndChunk();
    }
    w.EndChunk();
}

// The fixed part is 52 bytes (8 zero bytes, a 40-byte name and the count), and each change adds 6.
// An odd number of changes therefore ends 2 bytes short of a 4-byte boundary: three give 70 bytes,
// which the padding brings to 72.
void WriteOverlay(ChunkWriter &w, const std::string &name, const std::vector<OverlayChange> &changes) {
    w.AlignPayload(16);
    w.BeginChunk(BCHUNK_VISIBLE_SECTION_OVERLAY);
    w.Write("\0\0\0\0\0\0\0\0", 8);
    w.WriteString(name, 40);
    w.WriteI32(static_cast<int32_t>(changes.size()));
    for (const OverlayChange &c : changes) {
        w.WriteU8(c.Add ? 1 : 0);
        w.WriteU8(0);
        w.WriteU16(static_cast<uint16_t>(c.Drivable));
        w.WriteU16(static_cast<uint16_t>(c.Section));
    }
    // The next chunk's header stays on its boundary.
    w.AlignData(4);
    w.EndChunk();
}

namespace {

// Reads numbers until the line ends or a word is not a number, and adds them to what the list
// already holds. False means the list is still empty.
bool ReadSectionList(std::istringstream &words, std::vector<int> &out) {
    for (int s; words >> s;)
        out.push_back(s);
    return !out.empty();
}

} // namespace

// Clears the output first, then takes each line by its first word; blank lines and those starting
// with "#" are skipped. The number first_line is that of lines[0], so a description embedded in a
// longer file still reports its errors by that file's numbering. After a failure the output holds
// what was read up to the bad line and should not be used.
bool ReadTrackDescription(const std::vector<std::string> &lines, int first_line, TrackDescription &out,
                          std::string &error) {
    out = TrackDescription{};
    // True from a "centreline" to its "closes" or "joins". While it holds, out.Lines.back() is the
    // line that pieces are added to. Other kinds of line may stand in between, as they do not
    // touch out.Lines.
    bool lineOpen = false;
    int lineStart = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int number = first_line + static_cast<int>(i);
        std::istringstream words(lines[i]);
        std::string op;
        if (!(words >> op) || op[0] == '#')
            continue;
        auto fail = [&](const char *what) {
            error = "line " + std::to_string(number) + ": " + what;
            return false;
        };
        std::string extra;
        if (op == "centreline") {
            if (lineOpen)
                return fail("a centre line starts before the last one has closed or joined");
            CentreLine c;
            std::string how;
            if (!(words >> c.Name >> how))
                return fail("\"centreline\" takes a name and \"start\" or \"from\"");
            // Branches and joins refer to lines by name, so two lines may not share one. Whether
            // the names in From and Joins exist is not looked up here.
            for (const CentreLine &o : out.Lines)
                if (o.Name == c.Name)
                    return fail("a centre line of that name was given before");
            // Stays false when the word is neither "start" nor "from", so an unknown form ends in
            // the same message as bad numbers.
            bool ok = false;
            if (how == "start")
                ok = static_cast<bool>(words >> c.Start.x >> c.Start.y >> c.Heading) &&
                     std::isfinite(c.Start.x) && std::isfinite(c.Start.y) && std::isfinite(c.Heading);
            else if (how == "from")
                ok = static_cast<bool>(words >> c.From >> c.FromDistance) && c.FromDistance >= 0 &&
                     std::isfinite(c.FromDistance);
            std::string word;
            if (ok && words >> word) {
                c.OneWay = word == "oneway";
                ok = c.OneWay && !(words >> extra);
            }
            if (!ok)
                return fail("\"centreline\" takes a name, then \"start <x y> <heading>\" or \"from "
                            "<line> <distance>\", then optionally \"oneway\"");
            out.Lines.push_back(c);
            lineOpen = true;
            lineStart = number;
        } else if (op == "straight" || op == "arc") {
            if (!lineOpen)
                return fail("a piece outside a centre line");
            LinePiece p;
            p.Arc = op == "arc";
            // The turn's sign gives the direction of the arc, so only zero is refused, while the
            // radius must be positive. The fabs comparison is false for a value that is not a
            // number, which refuses that as well.
            const bool ok =
                p.Arc ? static_cast<bool>(words >> p.Radius >> p.Turn) && p.Radius > 0 &&
                            std::isfinite(p.Radius) && p.Turn != 0 && std::fabs(p.Turn) <= 360
                      : static_cast<bool>(words >> p.Length) && p.Length > 0 && std::isfinite(p.Length);
            if (!ok)
                return fail(p.Arc ? "\"arc\" takes a positive radius and a turn of up to 360 degrees "
                                    "either way"
                                  : "\"straight\" takes a positive length");
            // The end height is optional. Without one the read fails at the end of the line, which
            // is accepted and leaves HasHeight false; a word that is not a number fails before the
            // end and is refused.
            if (words >> p.EndHeight)
                p.HasHeight = true;
            if (!words.eof() || words >> extra || !std::isfinite(p.EndHeight))
                return fail("a piece takes at most an end height after its size");
            out.Lines.back().Pieces.push_back(p);
        } else if (op == "closes" || op == "joins") {
            if (!lineOpen || out.Lines.back().Pieces.empty())
                return fail("a centre line ends before it has a piece");
            CentreLine &c = out.Lines.back();
            if (op == "closes") {
                if (!c.From.empty())
                    return fail("a branch cannot close on itself");
                c.Closes = true;
            } else if (!(words >> c.Joins >> c.JoinDistance) || !(c.JoinDistance >= 0) ||
                       !std::isfinite(c.JoinDistance)) {
                return fail("\"joins\" takes a line and a distance along it");
            }
            if (words >> extra)
                return fail("unexpected words after the line's end");
            lineOpen = false;
        } else if (op == "world") {
            if (!(words >> out.World))
                return fail("\"world\" takes a file name");
        } else if (op == "zone") {
            std::string type;
            words >> type;
            Zone z;
            z.Type = ZoneType(type);
            if (z.Type < 0)
                return fail("unknown zone type");
            for (Point p; words >> p.x >> p.y;)
                z.Points.push_back(p);
            if (z.Points.size() < 3 || z.Points.size() > TrackPathManager::kMaxZonePoints)
                return fail("a zone takes 3 to 64 corners");
            float sx = 0, sy = 0;
            for (const Point &p : z.Points) {
                sx += p.x;
                sy += p.y;
            }
            // The position is the mean of the corners. The direction is fixed along +x, and no
            // other line of the description changes it.
            z.Position = {sx / z.Points.size(), sy / z.Points.size()};
            z.Direction = {1, 0};
            out.Zones.push_back(z);
        } else if (op == "zonedata") {
            if (out.Zones.empty())
                return fail("\"zonedata\" before any zone");
            // The numbers go to the latest zone, filling Data from index 0; entries that are not
            // given keep their value. "zonedata 7 8" sets the first two and leaves the other two.
            int n = 0;
            for (int32_t v; n < 4 && words >> v; ++n)
                out.Zones.back().Data[n] = v;
            if (n == 0)
                return fail("\"zonedata\" takes 1 to 4 numbers");
        } else if (op == "marker") {
            Marker m;
            float degrees = 0;
            if (!(words >> m.Name >> m.x >> m.y >> m.z >> degrees))
                return fail("\"marker\" takes a name, a position and an angle");
            // Turns degrees into a 16-bit angle with 65536 to a full turn. The mask wraps what
            // falls outside: 90 gives 16384, -90 gives 49152 and 360 gives 0. Rounding to a signed
            // integer first is what lets negative angles wrap properly.
            m.Angle =
                static_cast<uint16_t>(static_cast<int32_t>(std::lround(degrees * 65536.0 / 360.0)) & 0xFFFF);
            for (std::string key; words >> key;) {
                if (key == "track" && words >> m.TrackNumber)
                    continue;
                if (key == "param" && words >> m.Param)
                    continue;
                return fail("\"marker\" options are \"track <n>\" and \"param <p>\"");
            }
            out.Markers.push_back(m);
        } else if (op == "box") {
            std::string type;
            float x, y, z, hx, hy, hz, yaw;
            if (!(words >> type >> x >> y >> z >> hx >> hy >> hz >> yaw) || hx <= 0 || hy <= 0 || hz <= 0)
                return fail("\"box\" takes a type, a centre, positive half extents and a yaw");
            Box b;
            b.TypeNameHash = bStringHash(type.c_str());
            const double a = yaw * 3.14159265358979323846 / 180.0;
            const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
            // Each group of four is an axis of the box, with the centre in the last. At a yaw of
            // 90 degrees the first axis becomes (0, 1, 0), so the box's own x points along +y. The
            // half extents stay out of the matrix, in Dims.
            const float m[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, x, y, z, 1};
            std::memcpy(b.Matrix, m, sizeof(m));
            b.Dims[0] = hx;
            b.Dims[1] = hy;
            b.Dims[2] = hz;
            out.Boxes.push_back(b);
        } else if (op == "boundary") {
            VisibleBoundary b;
            if (!(words >> b.Section) || b.Section <= 0 || b.Section >= kNumSectionNumbers)
                return fail("\"boundary\" takes a section number from 1 to 2799");
            for (Point p; words >> p.x >> p.y;)
                b.Points.push_back(p);
            if (b.Points.size() < 3 || b.Points.size() > VisibleSectionBoundary::kMaxPoints)
                return fail("a boundary takes 3 to 16 corners");
            out.Visible.Boundaries.push_back(b);
        } else if (op == "visible") {
            VisibleDrivable d;
            // A bad section number leaves the stream failed, so ReadSectionList reads nothing and
            // the line is refused there.
            words >> d.Section;
            if (!ReadSectionList(words, d.Visible) ||
                d.Visible.size() > DrivableScenerySection::kMaxVisibleSections)
                return fail("\"visible\" takes a section and 1 to 80 sections seen from it");
            out.Visible.Drivables.push_back(d);
        } else if (op == "loading") {
            VisibleLoading l;
            if (!(words >> l.Name) || l.Name.size() > 14)
                return fail("\"loading\" takes a name of up to 14 characters");
            // Numbers go to the drivable list until the word "extra" turns the pointer to the
            // other list. "loading A 101 102 extra 2400" gives two drivable sections and one
            // extra.
            std::vector<int> *into = &l.Drivable;
            for (std::string word; words >> word;) {
                if (word == "extra") {
                    into = &l.Extra;
                    continue;
                }
                into->push_back(std::atoi(word.c_str()));
            }
            if (l.Drivable.empty() || l.Drivable.size() > LoadingSection::kMaxDrivableSections ||
                l.Extra.size() > LoadingSection::kMaxExtraSections)
                return fail("\"loading\" takes 1 to 16 drivable sections and up to 8 extra ones");
            out.Visible.Loading.push_back(l);
        } else if (op == "generate") {
            GenerateGrid &g = out.Generate;
            if (!(words >> g.MinX >> g.MinY >> g.Cell >> g.Cols >> g.Rows) || g.Cell <= 0 || g.Cols <= 0 ||
                g.Rows <= 0)
                return fail("\"generate\" takes a corner, a positive cell size, columns and rows");
            for (std::string key; words >> key;) {
                // A power of two shares no bit with the number below it: 64 & 63 is 0, while 96 &
                // 95 is 64 and is refused.
                if (key == "texture" && words >> g.TextureSize && g.TextureSize >= 8 &&
                    g.TextureSize <= 256 && (g.TextureSize & (g.TextureSize - 1)) == 0)
                    continue;
                return fail("\"generate\" takes \"texture <size>\" with a power of two from 8 to 256");
            }
            g.Enabled = true;
        } else if (op == "feature") {
            Feature f;
            if (!(words >> f.Kind >> f.Name))
                return fail("\"feature\" takes a kind and a name");
            // The two points of a ramp or a wall must differ, as they would otherwise give no
            // direction. A wall's height must be positive; a ramp's rise may be zero or negative.
            bool ok = false;
            if (f.Kind == "ramp")
                ok = static_cast<bool>(words >> f.From.x >> f.From.y >> f.To.x >> f.To.y >> f.Width >>
                                       f.Height) &&
                     f.Width > 0 && (f.From.x != f.To.x || f.From.y != f.To.y);
            else if (f.Kind == "wall")
                ok = static_cast<bool>(words >> f.From.x >> f.From.y >> f.To.x >> f.To.y >> f.Height) &&
                     f.Height > 0 && (f.From.x != f.To.x || f.From.y != f.To.y);
            else if (f.Kind == "block")
                ok = static_cast<bool>(words >> f.At[0] >> f.At[1] >> f.At[2] >> f.Half[0] >> f.Half[1] >>
                                       f.Half[2] >> f.Surface) &&
                     f.Half[0] > 0 && f.Half[1] > 0 && f.Half[2] > 0;
            else
                return fail("a feature is a \"ramp\", a \"wall\" or a \"block\"");
            if (!ok || words >> extra)
                return fail(f.Kind == "ramp"
                                ? "\"feature ramp\" takes a name, two distinct points, a width and a rise"
                            : f.Kind == "wall"
                                ? "\"feature wall\" takes a name, two distinct points and a height"
                                : "\"feature block\" takes a name, a base point, positive half "
                                  "extents and a surface");
            out.Features.push_back(f);
        } else if (op == "scenery") {
            SceneryReach r;
            if (!(words >> r.Section))
                return fail("\"scenery\" takes a section and the lower and upper corners of a box");
            // The line has two forms. A number after the section starts a box; otherwise the lines
            // up to "endscenery" are kept unparsed, with the number of the first so that their own
            // errors can be reported correctly.
            if (!(words >> r.Min.x)) {
                // The section's own scenery follows, to "endscenery".
                r.FirstLine = number + 1;
                size_t end = i + 1;
                for (; end < lines.size(); ++end) {
                    std::istringstream inner(lines[end]);
                    std::string word;
                    if (inner >> word && word == "endscenery")
                        break;
                }
                if (end == lines.size())
                    return fail("\"scenery\" is not closed with \"endscenery\"");
                r.Lines.assign(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                               lines.begin() + static_cast<std::ptrdiff_t>(end));
                i = end;
                out.Scenery.push_back(r);
                continue;
            }
            if (!(words >> r.Min.y >> r.Max.x >> r.Max.y) || words >> extra || r.Min.x > r.Max.x ||
                r.Min.y > r.Max.y)
                return fail("\"scenery\" takes a section and the lower and upper corners of a box");
            out.Scenery.push_back(r);
        } else {
            return fail("unknown line");
        }
    }
    // A line left open shows only at the end of the input, so the error names the line where it
    // began.
    if (lineOpen) {
        error = "line " + std::to_string(lineStart) + ": the centre line neither closes nor joins";
        return false;
    }
    return true;
}

// Writes just the parts that have content. Centre lines, features, the grid and scenery are not
// written here. The visible sections go by their boundaries alone: without one, the "visible" and
// "loading" lines produce no chunk.
void WriteTrackChunks(ChunkWriter &w, const TrackDescription &track) {
    if (!track.Zones.empty())
        WriteZones(w, track.Zones);
    if (!track.Markers.empty()) {
        w.AlignChunk(16);
        WriteMarkers(w, track.Markers);
    }
    if (!track.Boxes.empty()) {
        w.AlignChunk(16);
        WriteBoxes(w, track.Boxes);
    }
    if (!track.Visible.Boundaries.empty())
        WriteVisibleSections(w, track.Visible);
}

} // namespace trackw
