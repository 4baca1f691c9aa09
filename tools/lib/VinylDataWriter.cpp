/*
 * Turns vinyl sources, metadata records and skin-region tables into chunks, and parses the two
 * text forms that supply the metadata and the skin regions. The parsers hash names with
 * bStringHash and stop at the first bad line, which they report through one shared message format.
 * Skin regions are parsed into a tree of skins, layouts and liveries, then flattened into tables
 * that refer to each other by index range. SkinRegionImage lays those tables end to end behind a
 * header of counts, and WriteSkinRegionChunk wraps that image in a chunk.
 */
#include "tools/lib/VinylDataWriter.hpp"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "Nokra/bStringHash.hpp"

// An override below zero means "take it from the source", so zero is a real override and can give
// an empty record or an empty table.
void WriteVinylChunk(ChunkWriter &w, const VinylSource &source, const VinylChunkOptions &o) {
    using namespace VinylSystem;
    // The override changes the stored count and the default table length, but not the path sets
    // written below. Two sets with an override of 5 give a count of 5, a table of 5 words and 2
    // path set chunks.
    const uint32_t count = o.NumPathSetsOverride >= 0 ? static_cast<uint32_t>(o.NumPathSetsOverride)
                                                      : static_cast<uint32_t>(source.PathSets.size());
    // Fields go in by byte offset: count at 8, name hash at 16, centre at 20 and 24, aspect ratio
    // at 28, ending at 32. Bytes 0 to 7 and 12 to 15 stay zero.
    uint8_t record[32] = {};
    std::memcpy(record + 8, &count, 4);
    std::memcpy(record + 16, &o.NameHash, 4);
    std::memcpy(record + 20, &o.Center.x, 4);
    std::memcpy(record + 24, &o.Center.y, 4);
    std::memcpy(record + 28, &o.AspectRatio, 4);
    const size_t recordSize =
        o.RecordSizeOverride >= 0 ? static_cast<size_t>(o.RecordSizeOverride) : sizeof(record);
    // The table is all zeros, one 4-byte word per path set, so three sets take 12 bytes.
    const std::vector<uint8_t> table(
        4 * static_cast<size_t>(o.TableWordsOverride >= 0 ? o.TableWordsOverride : count));
    std::vector<uint8_t> recordBytes(recordSize);
    // Copying the smaller of the two sizes serves both directions: a 40-byte record ends in 8 zero
    // bytes, and a 20-byte one stops after the name hash.
    std::memcpy(recordBytes.data(), record, std::min(recordSize, sizeof(record)));
    w.AlignPayload(16);
    w.BeginChunk(kVinylChunkID);
    if (o.TableFirst)
        w.AddChunk(kVinylPathSetTableID, table);
    w.AddChunk(kVinylHeaderID, recordBytes);
    if (!o.TableFirst)
        w.AddChunk(kVinylPathSetTableID, table);
    // The path sets are written while the vinyl chunk is still open, so they nest inside it.
    for (const VinylPathSetSource &set : source.PathSets)
        WriteVinylPathSet(w, set);
    w.EndChunk();
}

// The records are taken by value, so sorting them leaves the caller's list in its own order.
void WriteVinylMetadataChunk(ChunkWriter &w, std::vector<VinylSystem::VinylMetadata> records) {
    // std::sort gives no fixed order to equal hashes; lists from ParseVinylMetadataText have none,
    // as it rejects repeats.
    std::sort(records.begin(), records.end(),
              [](const auto &a, const auto &b) { return a.vinylNameHash < b.vinylNameHash; });
    w.AlignPayload(16);
    w.AddChunk(VinylSystem::kVinylMetadataID, records.data(), records.size() * sizeof(records[0]));
}

namespace {

// Copies the elements' raw bytes, so T must be trivially copyable and its memory layout becomes
// the stored layout.
template <class T> void Append(std::vector<uint8_t> &out, const std::vector<T> &v) {
    // Kept as an offset rather than a pointer because the resize may move the buffer.
    const size_t at = out.size();
    out.resize(at + v.size() * sizeof(T));
    if (!v.empty())
        std::memcpy(out.data() + at, v.data(), v.size() * sizeof(T));
}

// A given order is returned unchanged, so the caller must make it fit the n entries. An empty one
// with n = 3 becomes 0, 1, 2.
std::vector<int32_t> Order(const std::vector<int32_t> &given, size_t n) {
    if (!given.empty())
        return given;
    std::vector<int32_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = static_cast<int32_t>(i);
    return order;
}

} // namespace

// The header stores a signature and five counts but no offsets, so the order of the appends below
// alone decides where each table lies. The two order lists have no count of their own in the
// header; by default they are as long as the regions and the placements.
std::vector<uint8_t> SkinRegionImage(const SkinRegionTables &t) {
    std::vector<uint8_t> out;
    VinylSystem::SkinRegionDatabase::BlockDataHeader header{t.Signature,
                                                            static_cast<int32_t>(t.Skins.size()),
                                                            static_cast<int32_t>(t.Layouts.size()),
                                                            static_cast<int32_t>(t.Regions.size()),
                                                            static_cast<int32_t>(t.Liveries.size()),
                                                            static_cast<int32_t>(t.Placements.size())};
    Append(out, std::vector<decltype(header)>{header});
    Append(out, t.Skins);
    Append(out, t.Layouts);
    Append(out, t.Regions);
    Append(out, Order(t.RegionOrder, t.Regions.size()));
    Append(out, t.Liveries);
    Append(out, t.Placements);
    Append(out, Order(t.PlacementOrder, t.Placements.size()));
    // The extra bytes are zeros at the end of the image, outside the header's counts; a negative
    // number adds nothing.
    out.resize(out.size() + static_cast<size_t>(std::max(0, t.ExtraBytes)));
    return out;
}

void WriteSkinRegionChunk(ChunkWriter &w, const SkinRegionTables &tables) {
    w.AlignPayload(16);
    w.AddChunk(VinylSystem::kSkinRegionDatabaseID, SkinRegionImage(tables));
}

namespace {

// The result is false in every case, so that a parser can report and leave in one return
// statement. The line is quoted whole, with its '#' comment, and numbers start at 1 because the
// parsers count before they use the line.
bool LineError(std::string *error, int number, const std::string &line, const char *problem) {
    *error = "line " + std::to_string(number) + " \"" + line + "\": " + problem;
    return false;
}

} // namespace

// Entries are added to what *out already holds, and the check for repeats covers those too. After
// a failure the entries from before the bad line remain in *out.
bool ParseVinylMetadataText(const std::string &text, std::vector<VinylSystem::VinylMetadata> *out,
                            std::string *error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Without a '#', find returns npos and substr takes the whole line.
        std::istringstream words(line.substr(0, line.find('#')));
        std::string name;
        float aspect = 0.0f;
        if (!(words >> name))
            continue;
        // Both bounds are exclusive, and the test is written as a negated range so that a NaN
        // would fail it as well.
        if (!(words >> aspect) || !(aspect > 0.0f && aspect < 100.0f))
            return LineError(error, number, line, "expected a vinyl name and an aspect ratio above 0");
        const uint32_t hash = bStringHash(name.c_str());
        // Repeats are found by hash, so two different names that hash alike are also refused; the
        // record holds nothing else to tell them apart.
        for (const auto &m : *out)
            if (m.vinylNameHash == hash)
                return LineError(error, number, line, "the vinyl is listed twice");
        out->push_back(VinylSystem::VinylMetadata{hash, aspect});
    }
    return true;
}

// Works in two passes: the text becomes a tree in which each statement joins the last skin, layout
// or livery, then the tree is sorted and flattened. *out is replaced only once the whole text has
// parsed, so a failure leaves it as it was.
bool ParseSkinRegionText(const std::string &text, SkinRegionTables *out, std::string *error) {
    using DB = VinylSystem::SkinRegionDatabase;
    struct Layout {
        uint32_t hash;
        std::vector<DB::RegionTableEntry> regions;
    };
    // The entry's placement range stays 0, 0 until the flattening pass knows where the placements
    // land.
    struct Livery {
        DB::LiveryTableEntry entry;
        std::vector<DB::PlacementTableEntry> placements;
    };
    struct Skin {
        uint32_t hash;
        bVector2 scale;
        std::vector<Layout> layouts;
        std::vector<Livery> liveries;
    };
    std::vector<Skin> skins;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words(line.substr(0, line.find('#')));
        std::string op, name;
        if (!(words >> op))
            continue;
        // Every statement has a name as its second word, so it is read and hashed once here; for
        // "place" it is the region's name.
        if (!(words >> name))
            return LineError(error, number, line, "expected a name");
        const uint32_t hash = bStringHash(name.c_str());
        if (op == "skin") {
            Skin s{hash, bVector2(1.0f, 1.0f), {}, {}};
            if (!(words >> s.scale.x >> s.scale.y))
                return LineError(error, number, line, "expected the skin's two scales");
            skins.push_back(s);
        } else if (skins.empty()) {
            // This test guards the skins.back() calls in all the branches after it.
            return LineError(error, number, line, "comes before any skin");
        } else if (op == "layout") {
            skins.back().layouts.push_back(Layout{hash, {}});
        } else if (op == "region") {
            if (skins.back().layouts.empty())
                return LineError(error, number, line, "comes before any layout");
            DB::RegionTableEntry r{hash, {}};
            if (!(words >> r.regionQuad.center.x >> r.regionQuad.center.y >> r.regionQuad.width >>
                  r.regionQuad.height >> r.regionQuad.rotation))
                return LineError(error, number, line, "expected centre, width, height and rotation");
            skins.back().layouts.back().regions.push_back(r);
        } else if (op == "livery") {
            std::string layout, vinyl;
            if (!(words >> layout >> vinyl))
                return LineError(error, number, line, "expected a layout and a vinyl (or -)");
            // The layout is kept as a hash and not looked up, so it may be written after the
            // livery. A vinyl of "-" is stored as 0.
            skins.back().liveries.push_back(
                Livery{DB::LiveryTableEntry{hash, bStringHash(layout.c_str()),
                                            vinyl == "-" ? 0u : bStringHash(vinyl.c_str()), 0, 0},
                       {}});
        } else if (op == "place") {
            std::string vinyl;
            if (skins.back().liveries.empty() || !(words >> vinyl))
                return LineError(error, number, line, "expected a livery before it and a vinyl");
            skins.back().liveries.back().placements.push_back(
                DB::PlacementTableEntry{hash, bStringHash(vinyl.c_str())});
        } else {
            return LineError(error, number, line, "unknown statement");
        }
    }
    // Tables sorted by key within each range; draw orders keep the text's order.
    auto byKey = [](const auto &a, const auto &b) { return a.hash < b.hash; };
    std::sort(skins.begin(), skins.end(), byKey);
    *out = SkinRegionTables{};
    for (Skin &s : skins) {
        std::sort(s.layouts.begin(), s.layouts.end(), byKey);
        std::sort(s.liveries.begin(), s.liveries.end(), [](const Livery &a, const Livery &b) {
            return a.entry.liveryNameHash < b.entry.liveryNameHash;
        });
        // Starts are the table sizes before this skin's children are added, and the ends are
        // filled in afterwards, so ranges are half-open. If the first skin has 2 layouts and the
        // second has 1, they get 0 to 2 and 2 to 3.
        DB::SkinTableEntry e{s.hash, static_cast<int32_t>(out->Layouts.size()),
                             0,      static_cast<int32_t>(out->Liveries.size()),
                             0,      s.scale};
        for (const Layout &l : s.layouts) {
            const int32_t start = static_cast<int32_t>(out->Regions.size());
            std::vector<DB::RegionTableEntry> sorted = l.regions;
            std::sort(sorted.begin(), sorted.end(),
                      [](const auto &a, const auto &b) { return a.regionNameHash < b.regionNameHash; });
            // Turns text order into absolute indexes of the sorted table. With start 5 and regions
            // written with hashes 9 then 4, the sorted rows are 4 at index 5 and 9 at index 6, so
            // the order gets 6, 5.
            for (const auto &r : l.regions)
                for (size_t i = 0; i < sorted.size(); ++i)
                    if (sorted[i].regionNameHash == r.regionNameHash) {
                        out->RegionOrder.push_back(start + static_cast<int32_t>(i));
                        // Stopping at the first match adds one order entry per region, which keeps
                        // RegionOrder as long as Regions.
                        break;
                    }
            out->Regions.insert(out->Regions.end(), sorted.begin(), sorted.end());
            out->Layouts.push_back(
                DB::LayoutTableEntry{l.hash, start, static_cast<int32_t>(out->Regions.size())});
        }
        for (Livery &v : s.liveries) {
            v.entry.placementStartIndex = static_cast<int32_t>(out->Placements.size());
            for (const auto &p : v.placements) {
                // Placements are not sorted, so their order list is simply 0, 1, 2 and so on
                // across all liveries.
                out->PlacementOrder.push_back(static_cast<int32_t>(out->Placements.size()));
                out->Placements.push_back(p);
            }
            v.entry.placementEndIndex = static_cast<int32_t>(out->Placements.size());
            out->Liveries.push_back(v.entry);
        }
        e.layoutEndIndex = static_cast<int32_t>(out->Layouts.size());
        e.liveryEndIndex = static_cast<int32_t>(out->Liveries.size());
        out->Skins.push_back(e);
    }
    return true;
}
