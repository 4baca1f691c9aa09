/*
 * Turns solid descriptions into nested chunks through a ChunkWriter. CheckSolidList runs first,
 * because the later steps narrow counts and offsets to 8 and 16 bits without testing them again.
 * The list header with its hash-sorted index comes next, then one container per solid in list
 * order. Strips too long for the strip program are cut into overlapping pieces, and strip entries,
 * smoothing entries and morph offsets all number by the order of those pieces, so they have to
 * change together. SolidListLayout collects payload positions on the way.
 */
#include "tools/lib/SolidListWriter.hpp"

#include "Host/vu/StripContract.hpp"
#include "Lumivex/eSolid.hpp"
#include "Lumivex/eStreamingPack.hpp"
#include "Lumivex/eStripDataE.hpp"
#include "Nokra/bStringHash.hpp"

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace {

// Starts inverted, so the first Add sets both corners. Comparing x alone tells an untouched box,
// because Add updates all three axes together.
struct Box {
    float Min[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float Max[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    void Add(const StripVertex &v) {
        const float p[3] = {v.x, v.y, v.z};
        for (int i = 0; i < 3; ++i) {
            Min[i] = std::min(Min[i], p[i]);
            Max[i] = std::max(Max[i], p[i]);
        }
    }
    bool Empty() const { return Min[0] > Max[0]; }
};

// Fine counts only together with XYZ16; a float strip with Fine set gets neither position bit.
// CheckSolidList and PackStrip both take the bits from here, so the sizes checked are the sizes
// written.
int CompressionOf(const StripSource &s) {
    return (s.ST16 ? STRIP_COMPRESS_ST16 : 0) | (s.XYZ16 ? STRIP_COMPRESS_XYZ16 : 0) |
           (s.XYZ16 && s.Fine ? STRIP_COMPRESS_XYZ_FINE : 0) | (s.Colours ? STRIP_COMPRESS_COLOURS : 0);
}

// UNPACK to TOPS + address: vn 0-3 for S, V2, V3, V4; vl 0-2 for 32, 16, 8 bits.
uint32_t Unpack(int vn, int vl, int num, uint32_t address, bool usn) {
    // 0x8000 is the flag that adds TOPS, and 0x4000 asks for zero extension instead of sign
    // extension. Two V4-32 quadwords at address 0 give 0x6C028000: 0x60 | 3 << 2 | 0 in the top
    // byte, then the count 2.
    return static_cast<uint32_t>(0x60 | vn << 2 | vl) << 24 | static_cast<uint32_t>(num & 0xFF) << 16 |
           0x8000u | (usn ? 0x4000u : 0u) | address;
}

// The VIF codes of a packed strip, so that the strip data is the VIF
// stream that lays it out for the strip program.
void WriteStripCodes(std::vector<uint8_t> &bytes, int compression, int n, const eStripLayout &l) {
    namespace S = Host::Vu::Strip;
    // Offsets are in bytes from the start of the strip data, and each UNPACK code sits in the word
    // right before its data. The buffer arrives zeroed, and a zero word is a VIF NOP, so whole
    // words left between blocks do nothing.
    auto code = [&](int at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); };
    // These two quadwords fill bytes 4 to 35, so the marker at 20 is header data (the first word
    // of the second quadword) and not a VIF code.
    code(0, Unpack(3, 0, 2, S::kHeader, false));
    code(20, S::kSolidLayoutMarker);
    // Two V3-32 vectors in bytes 44 to 67, exactly where PackStrip stores Min and Max.
    code(40, Unpack(2, 0, 2, S::kBox, false));
    if (compression & STRIP_COMPRESS_EXTRA_BLOCK)
        code(kStripHeaderBytes, Unpack(3, 0, 1, S::kExtra, false));
    // Ten vertices give g = 2 full groups and a tail of r = 2; three vertices give no group and
    // only a tail.
    const int g = n / 4, r = n % 4;
    // Positions: full groups, then a tail of r lanes in each of x, y, z.
    const bool xyz16 = compression & STRIP_COMPRESS_XYZ16;
    // A group holds x, y and z of four vertices as three quadwords: 24 bytes at 16 bits, 48 as
    // floats.
    const int vl = xyz16 ? 1 : 0, group = xyz16 ? 24 : 48;
    if (g > 0)
        code(l.Positions, Unpack(3, vl, 3 * g, S::kPositions, true));
    // The tail's code follows the group data, or takes the block's first word when there is no
    // group. Ten 16-bit vertices put it at Positions + 52, unpacking three V2 vectors to
    // kPositions + 6, right after the groups' six quadwords.
    if (r > 0)
        code(g > 0 ? l.Positions + 4 + g * group : l.Positions,
             Unpack(r - 1, vl, 3, S::kPositions + 3 * g, true));
    // Texture coordinates: a quadword per two vertices.
    if (compression & STRIP_COMPRESS_ST16) {
        if (g > 0)
            code(l.TexCoords, Unpack(3, 1, 2 * g, S::kTexCoords, true));
        // A tail of one or two vertices needs one quadword and a tail of three needs two, hence (r
        // + 1) / 2.
        if (r > 0)
            code(g > 0 ? l.TexCoords + 4 + g * 16 : l.TexCoords,
                 Unpack(3, 1, (r + 1) / 2, S::kTexCoords + 2 * g, true));
    } else {
        // Floats take a full V4-32 per pair of vertices. An odd last vertex has a single s, t and
        // goes as V2-32: with seven vertices, after three pairs, its code lies at TexCoords + 52.
        const int pairs = n / 2;
        if (pairs > 0)
            code(l.TexCoords, Unpack(3, 0, pairs, S::kTexCoords, false));
        if (n % 2)
            code(pairs > 0 ? l.TexCoords + 4 + 16 * pairs : l.TexCoords,
                 Unpack(1, 0, 1, S::kTexCoords + pairs, false));
    }
    // A negative offset means the layout has no colour block. Otherwise each vertex takes one
    // quadword, its four bytes zero-extended.
    if (l.Colours >= 0)
        code(l.Colours, Unpack(3, 2, n, S::kColours, true));
    // Normals have no separate tail: the count is rounded up to whole groups, so ten vertices
    // unpack nine quadwords. The bytes are signed, so unlike the colours they are sign-extended.
    code(l.Normals, Unpack(3, 2, 3 * ((n + 3) / 4), S::kNormals, false));
    // This must stay the last code: it starts the microprogram at address 0, which needs
    // everything above already unpacked.
    code(l.End, 0x14000000u); // MSCAL 0
}

// Bytes of a packed strip: its layout, the closing MSCAL word, padded to 16.
size_t PackedBytes(const eStripLayout &l) {
    // An End of 100 makes 104 bytes with the MSCAL word, rounded up to 112. Strip entries address
    // their data in quadwords, so the rounding can't be dropped.
    return (static_cast<size_t>(l.End) + 4 + 15) / 16 * 16;
}

// One strip's packed data, a multiple of 16 bytes.
std::vector<uint8_t> PackStrip(const StripSource &s, const Box &box) {
    const int n = static_cast<int>(s.Vertices.size());
    const int compression = CompressionOf(s);
    const eStripLayout l = eStripData::Layout(compression, n);
    std::vector<uint8_t> bytes(PackedBytes(l), 0);
    auto put32 = [&](int at, const void *v) { std::memcpy(bytes.data() + at, v, 4); };
    WriteStripCodes(bytes, compression, n, l);
    // The compression and the count land in words 0 and 2 of the header's first quadword, behind
    // the code at byte 0.
    put32(4, &compression);
    put32(12, &n);
    for (int i = 0; i < 3; ++i) {
        put32(44 + 4 * i, &box.Min[i]);
        put32(56 + 4 * i, &box.Max[i]);
    }
    // The view is given nothing but the buffer's address, so compression, count and box are stored
    // before the first vertex is set. It points into bytes, which must not be resized from here
    // on.
    eStripData strip(bytes.data());
    for (int i = 0; i < n; ++i) {
        const StripVertex &v = s.Vertices[static_cast<size_t>(i)];
        strip.SetXYZ(i, v.x, v.y, v.z);
        strip.SetST0(i, v.s, v.t);
        strip.SetNORM(i, v.nx, v.ny, v.nz);
        // Colours are copied unpacked, four bytes a vertex; the extra 4 skips the block's UNPACK
        // code.
        if (l.Colours >= 0) {
            const uint8_t rgba[4] = {v.r, v.g, v.b, v.a};
            std::memcpy(bytes.data() + l.Colours + 4 + 4 * i, rgba, 4);
        }
    }
    return bytes;
}

// Strips of more than the strip program's 32 vertices become entries of
// at most 32 sharing two vertices; the entries of one strip form a group.
// Each entry keeps where its vertices start in the solid's own vertex
// order, which morph targets and smoothing tables address.
struct StripPiece {
    // The source strip's settings with only this piece's vertices.
    StripSource Strip;
    // Equal for all pieces of one source strip; written as the entry's PolyGroupNumber.
    int Group;
    size_t Strip0;      // index of the source strip
    size_t First;       // first vertex within the source strip
    size_t SolidVertex; // that vertex in the solid's vertex order
};
// Each piece starts 30 vertices after the one before, so the two shared vertices keep the triangle
// across the cut. A strip of 70 becomes 0-31, 30-61 and 60-69, whose 30 + 30 + 8 triangles are the
// original 68. The step is even, so every piece begins with the same winding as its source.
std::vector<StripPiece> Pieces(const std::vector<StripSource> &strips) {
    std::vector<StripPiece> out;
    const size_t most = Host::Vu::Strip::kMaxVertices;
    // Vertices in the source strips before this one, which turns a place in a strip into a place
    // in the solid.
    size_t base = 0;
    for (size_t i = 0; i < strips.size(); ++i) {
        const StripSource &s = strips[i];
        // Short strips pass through whole, empty ones included, so a strip without vertices still
        // gets its entry.
        if (s.Vertices.size() <= most) {
            out.push_back({s, static_cast<int>(i), i, 0, base});
        } else {
            // A further piece is begun only while at least three vertices remain, so none comes
            // out without a triangle.
            for (size_t first = 0; first + 2 < s.Vertices.size(); first += most - 2) {
                StripPiece piece{s, static_cast<int>(i), i, first, base + first};
                const size_t last = std::min(first + most, s.Vertices.size());
                piece.Strip.Vertices.assign(s.Vertices.begin() + static_cast<long>(first),
                                            s.Vertices.begin() + static_cast<long>(last));
                out.push_back(std::move(piece));
                if (last == s.Vertices.size())
                    break;
            }
        }
        // Advances by the source's count and not by the pieces', or shared vertices would shift
        // every later SolidVertex.
        base += s.Vertices.size();
    }
    return out;
}

// Smoothing entries name a strip and a vertex in it (strip | vertex << 16)
// as the source has them; a vertex shared by two entries of a split strip
// is named in both.
std::vector<eSmoothVertexPlat> PlatsOfPieces(const std::vector<eSmoothVertexPlat> &plats,
                                             const std::vector<StripPiece> &pieces) {
    std::vector<eSmoothVertexPlat> out;
    for (const eSmoothVertexPlat &p : plats) {
        // With strip 0 split from 70 vertices, vertex 31 lies in pieces 0 and 1. The entry
        // 0x001F0000 becomes 0x001F0000 and 0x00010001, the second being vertex 31 - 30 = 1 of
        // piece 1.
        const size_t strip = p.VertexOffset & 0xFFFF, vertex = p.VertexOffset >> 16;
        bool named = false;
        for (size_t k = 0; k < pieces.size(); ++k) {
            const StripPiece &piece = pieces[k];
            if (piece.Strip0 != strip || vertex < piece.First ||
                vertex >= piece.First + piece.Strip.Vertices.size())
                continue;
            eSmoothVertexPlat q = p;
            // The piece's index becomes the strip number, which holds only while WriteSolid writes
            // strip entries in this same order.
            q.VertexOffset = static_cast<uint32_t>(k | (vertex - piece.First) << 16);
            out.push_back(q);
            named = true;
        }
        if (!named) // past every strip: kept as it is, the loader's checks refuse it
            out.push_back(p);
    }
    return out;
}

// The payload position is taken after AlignData, since the padding makes a fixed distance from the
// chunk's start impossible. The closing zeros are written before EndChunk and so belong to the
// chunk: five 16-bit indices, 10 bytes, get two. A null payload means the caller doesn't need the
// position.
void AddAligned(ChunkWriter &w, uint32_t id, const void *data, size_t size, size_t *payload) {
    w.BeginChunk(id);
    w.AlignData(16);
    if (payload)
        *payload = w.Position();
    w.Write(data, size);
    // Tables of 16-bit values: the chunk after starts on 4 bytes.
    for (size_t pad = size; pad % 4; ++pad)
        w.WriteU8(0);
    w.EndChunk();
}

} // namespace

// Stops at the first fault found. The limits follow the fields that WriteSolid narrows into:
// signed bytes for the table counts, signed 16 bits for the smoothing counts, and the fixed size
// of the morph target table.
std::string CheckSolidList(const SolidListSource &list) {
    for (const SolidSource &s : list.Solids) {
        if (s.Name.size() > 59)
            return "solid name \"" + s.Name + "\" is longer than 59 characters";
        if (s.Textures.size() > 127 || s.LightMaterials.size() > 127 || s.Markers.size() > 127)
            return "solid \"" + s.Name + "\" has more than 127 entries in a table";
        // Smoothing entries are counted after splitting, because a shared vertex is then named
        // twice.
        if (s.MorphTargets.size() > 11 || s.SmoothVertices.size() > 0x7FFF ||
            PlatsOfPieces(s.SmoothVertexPlats, Pieces(s.Strips)).size() > 0x7FFF)
            return "solid \"" + s.Name + "\" has more than 11 morph targets or too many smooth vertices";
        size_t vertices = 0;
        for (const StripSource &strip : s.Strips) {
            // Measured on the source strip, before it is cut into pieces.
            if (strip.Vertices.size() > 255)
                return "a strip of \"" + s.Name + "\" has more than 255 vertices";
            vertices += strip.Vertices.size();
        }
        size_t quadwords = 0, pieceVertices = 0;
        const std::vector<StripPiece> pieces = Pieces(s.Strips);
        for (const StripPiece &piece : pieces) {
            const StripSource &strip = piece.Strip;
            const eStripLayout l =
                eStripData::Layout(CompressionOf(strip), static_cast<int>(strip.Vertices.size()));
            // The size is stored as a byte counting quadwords, so a packed piece may take at most
            // 255 * 16 = 4080 bytes.
            if (PackedBytes(l) / 16 > 255)
                return "a strip of \"" + s.Name + "\" needs more than 255 quadwords";
            quadwords += PackedBytes(l) / 16;
            pieceVertices += strip.Vertices.size();
        }
        // Strip entries hold their data offset as 16 bits of quadwords. Morph offsets and indices
        // are 16 bits too, and offsets count the duplicated vertices of split strips, so both
        // totals are checked.
        if (pieces.size() > 0xFFFF || quadwords > 0xFFFF ||
            (s.Morphable && (vertices > 0xFFFF || pieceVertices > 0xFFFF)))
            return "solid \"" + s.Name + "\" has more strip data than its table can address";
    }
    return std::string();
}

void WriteSolidListHeader(ChunkWriter &w, const SolidListSource &list, SolidListLayout &out,
                          bool streamEntries, size_t *streamTable) {
    w.BeginChunk(BCHUNK_SOLID_LIST_HEADER);
    eSolidListHeader header;
    // Clears what isn't set below; with at most size - 1 characters copied, both names also keep
    // their terminating zero.
    std::memset(static_cast<void *>(&header), 0, sizeof(header));
    header.Version = list.Version;
    header.NumSolids = static_cast<int32_t>(list.Solids.size());
    std::strncpy(header.Filename, list.Filename.c_str(), sizeof(header.Filename) - 1);
    std::strncpy(header.GroupName, list.GroupName.c_str(), sizeof(header.GroupName) - 1);
    header.MaxSolidChunkByteAlignment = 16;
    // AddChunk puts an 8-byte chunk header before the payload, here and wherever 8 is added to a
    // position.
    out.HeaderPayload = w.Position() + 8;
    w.AddChunk(BCHUNK_SOLID_LIST_HEADER_RECORD, &header, sizeof(header));
    std::vector<eSolidIndexEntry> index;
    for (const SolidSource &s : list.Solids) {
        eSolidIndexEntry e;
        // WriteSolid derives the record's hash by the same rule; the two must agree for an index
        // entry to match its solid.
        e.NameHash = s.NameHash ? s.NameHash : bStringHash(s.Name.c_str());
        e.Solid.Offset = 0;
        index.push_back(e);
    }
    // Only the index is sorted, the solids stay in list order. Solids with equal hashes keep their
    // order in the list, so the output is repeatable.
    std::stable_sort(index.begin(), index.end(), [](const eSolidIndexEntry &a, const eSolidIndexEntry &b) {
        return a.NameHash < b.NameHash;
    });
    out.IndexPayload = w.Position() + 8;
    w.AddChunk(BCHUNK_SOLID_LIST_INDEX, index.data(), index.size() * sizeof(eSolidIndexEntry));
    if (streamEntries) {
        std::vector<uint8_t> table(list.Solids.size() * sizeof(eStreamingEntry), 0);
        if (streamTable)
            *streamTable = w.Position() + 8;
        w.AddChunk(BCHUNK_SOLID_LIST_STREAM_ENTRIES, table);
    }
    w.EndChunk();
}

bool WriteSolidList(ChunkWriter &w, const SolidListSource &list, SolidListLayout *layout,
                    std::string *error) {
    // Checked before the first chunk is begun, so a refused list leaves the writer and the
    // caller's layout as they were.
    const std::string fault = CheckSolidList(list);
    if (!fault.empty()) {
        if (error)
            *error = fault;
        return false;
    }
    SolidListLayout local;
    SolidListLayout &out = layout ? *layout : local;
    // Clears a layout the caller used before; otherwise its old solids would stay in front of the
    // new ones.
    out = SolidListLayout();
    w.BeginChunk(BCHUNK_SOLID_LIST);
    WriteSolidListHeader(w, list, out);
    for (const SolidSource &s : list.Solids) {
        SolidListLayout::Solid at;
        WriteSolid(w, s, at);
        out.Solids.push_back(at);
    }
    w.EndChunk();
    return true;
}

// Expects a solid that passed CheckSolidList, as the counts are cast down here without a test. The
// pieces are made once and serve smoothing, strip entries and morph indices alike. Vertex and
// polygon totals come from the source strips, so shared vertices count once.
void WriteSolid(ChunkWriter &w, const SolidSource &s, SolidListLayout::Solid &at) {
    Box box;
    int numVerts = 0, numPolys = 0;
    for (const StripSource &strip : s.Strips) {
        for (const StripVertex &v : strip.Vertices)
            box.Add(v);
        numVerts += static_cast<int>(strip.Vertices.size());
        numPolys += std::max(0, static_cast<int>(strip.Vertices.size()) - 2);
    }
    // A solid without vertices gets a zero box instead of the inverted start values.
    if (box.Empty())
        box.Min[0] = box.Min[1] = box.Min[2] = box.Max[0] = box.Max[1] = box.Max[2] = 0.0f;

    at.Container = w.Position();
    w.BeginChunk(BCHUNK_SOLID);
    eSolid solid;
    std::memset(static_cast<void *>(&solid), 0, sizeof(solid));
    solid.Version = 1;
    solid.Flags = s.Flags;
    solid.NameHash = s.NameHash ? s.NameHash : bStringHash(s.Name.c_str());
    solid.NumPolys = static_cast<int16_t>(numPolys);
    solid.NumVerts = static_cast<int16_t>(numVerts);
    solid.NumTextureTableEntries = static_cast<int8_t>(s.Textures.size());
    solid.NumLightMaterials = static_cast<int8_t>(s.LightMaterials.size());
    solid.NumPositionMarkerTableEntries = static_cast<int8_t>(s.Markers.size());
    std::memcpy(solid.AABBMin, box.Min, sizeof(box.Min));
    std::memcpy(solid.AABBMax, box.Max, sizeof(box.Max));
    bMatrix4 pivot = s.Identity ? bMatrix4{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                                           bVector4(0, 0, 0, 1)}
                                : s.Pivot;
    std::memcpy(solid.PivotMatrix, &pivot, sizeof(solid.PivotMatrix));
    solid.Volume = s.Volume;
    solid.Density = s.Density;
    std::strncpy(solid.Name, s.Name.c_str(), sizeof(solid.Name) - 1);
    AddAligned(w, BCHUNK_SOLID_RECORD, &solid, sizeof(solid), &at.Record);

    std::vector<eTextureEntry> textures;
    for (uint32_t h : s.Textures)
        textures.push_back(eTextureEntry{h, {0}});
    // An empty table writes no chunk, and its position in the layout stays 0.
    if (!textures.empty()) {
        at.TextureTable = w.Position() + 8;
        w.AddChunk(BCHUNK_SOLID_TEXTURE_TABLE, textures.data(), textures.size() * sizeof(eTextureEntry));
    }
    std::vector<eLightMaterialEntry> materials;
    for (uint32_t h : s.LightMaterials)
        materials.push_back(eLightMaterialEntry{h, {0}});
    if (!materials.empty())
        w.AddChunk(BCHUNK_SOLID_LIGHT_MATERIALS, materials.data(),
                   materials.size() * sizeof(eLightMaterialEntry));
    if (!s.Markers.empty()) {
        std::vector<ePositionMarker> markers;
        for (const PositionMarkerSource &m : s.Markers)
            markers.push_back(ePositionMarker{m.NameHash, m.iParam0, m.fParam0, m.fParam1, m.Matrix});
        AddAligned(w, BCHUNK_SOLID_POSITION_MARKERS, markers.data(), markers.size() * sizeof(ePositionMarker),
                   &at.Markers);
    }

    const std::vector<StripPiece> pieces = Pieces(s.Strips);
    if (!s.SmoothVertices.empty() || !s.SmoothVertexPlats.empty()) {
        const std::vector<eSmoothVertexPlat> plats = PlatsOfPieces(s.SmoothVertexPlats, pieces);
        // The second count is that of the entries after splitting, which can exceed the source's
        // own.
        eNormalSmoother smoother{
            {0}, {0}, static_cast<int16_t>(s.SmoothVertices.size()), static_cast<int16_t>(plats.size())};
        w.AddChunk(BCHUNK_SOLID_NORMAL_SMOOTHER, &smoother, sizeof(smoother));
        w.AddChunk(BCHUNK_SOLID_SMOOTH_VERTICES, s.SmoothVertices.data(),
                   s.SmoothVertices.size() * sizeof(eSmoothVertex));
        w.AddChunk(BCHUNK_SOLID_SMOOTH_VERTICES_PLAT, plats.data(), plats.size() * sizeof(eSmoothVertexPlat));
    }
    if (!s.MorphTargets.empty()) {
        // The table has a fixed length: places past the given targets are written with a zero
        // hash.
        std::vector<eMorphTarget> targets(kMaxMorphTargets);
        for (size_t k = 0; k < targets.size(); ++k) {
            std::memset(static_cast<void *>(&targets[k]), 0, sizeof(eMorphTarget));
            targets[k].mNameHash = k < s.MorphTargets.size() ? s.MorphTargets[k] : 0;
        }
        w.AddChunk(BCHUNK_SOLID_MORPH_TARGETS, targets.data(), targets.size() * sizeof(eMorphTarget));
    }
    if (s.Pca)
        WritePcaWeightsRecords(w, *s.Pca);

    for (const SelectionSetSource &set : s.SelectionSets) {
        eSelectionSet record{set.Hash, set.SolidHash, static_cast<uint16_t>(set.EdgeLists.size()), 0, {0}};
        at.SelectionSet = w.Position() + 8;
        w.AddChunk(BCHUNK_SOLID_SELECTION_SET, &record, sizeof(record));
        std::vector<eEdgeList> lists;
        for (size_t k = 0; k < set.EdgeLists.size(); ++k)
            lists.push_back(eEdgeList{k < set.ListFlags.size() ? set.ListFlags[k] : uint16_t{0},
                                      static_cast<uint16_t>(set.EdgeLists[k].size()),
                                      {0}});
        w.AddChunk(BCHUNK_SOLID_EDGE_LISTS, lists.data(), lists.size() * sizeof(eEdgeList));
        for (size_t k = 0; k < set.EdgeLists.size(); ++k) {
            std::vector<eEdge> edges;
            for (const auto &e : set.EdgeLists[k])
                edges.push_back(eEdge{{e.V0, e.V1}, 0, e.RefCount, e.MeshIndex});
            // The loader takes the list's index from the first edge's Counter, so an empty list
            // still gets one zeroed edge to carry it. Its eEdgeList count stays 0.
            if (edges.empty())
                edges.push_back(eEdge{{0, 0}, 0, 0, 0});
            edges[0].Counter = static_cast<int16_t>(k);
            at.EdgeLists.push_back(w.Position() + 8);
            // Edges are 10 bytes: pad so the chunk after starts on 4 bytes.
            const size_t bytes = edges.size() * sizeof(eEdge);
            w.BeginChunk(BCHUNK_SOLID_EDGES);
            w.Write(edges.data(), bytes);
            for (size_t pad = bytes; pad % 4; ++pad)
                w.WriteU8(0);
            w.EndChunk();
        }
    }

    // Without strips there is no platform chunk, and its positions in the layout stay 0.
    if (!s.Strips.empty()) {
        std::vector<eStripEntry> entries;
        std::vector<uint8_t> data;
        for (const StripPiece &piece : pieces) {
            const StripSource &strip = piece.Strip;
            Box stripBox;
            for (const StripVertex &v : strip.Vertices)
                stripBox.Add(v);
            // A strip without vertices borrows the solid's box rather than storing the inverted
            // one.
            if (stripBox.Empty())
                stripBox = box;
            std::vector<uint8_t> bytes = PackStrip(strip, stripBox);
            eStripEntry e;
            std::memset(&e, 0, sizeof(e));
            e.Flags = strip.Flags;
            e.NumVerts = static_cast<uint8_t>(strip.Vertices.size());
            e.NumPolys = static_cast<uint8_t>(std::max(0, static_cast<int>(strip.Vertices.size()) - 2));
            // Read before the strip's bytes are appended below, so it is where they will start.
            // After a first strip of 112 bytes the second gets offset 7; the division is exact
            // because PackStrip returns multiples of 16.
            e.DataQWordOffset = static_cast<uint16_t>(data.size() / 16);
            e.DataQWordSize = static_cast<uint8_t>(bytes.size() / 16);
            e.MaterialDensity = static_cast<uint16_t>(strip.MaterialDensity);
            e.Nz = strip.Nz;
            e.Nt = strip.Nt;
            e.TextureNumber = static_cast<int8_t>(strip.TextureNumber);
            e.LightMaterialIndex = static_cast<int8_t>(strip.LightMaterialIndex);
            e.MultiTextured = strip.MultiTextured ? 1 : 0;
            e.MultiTextureIndex = static_cast<uint8_t>(strip.MultiTextureIndex);
            e.PolyGroupNumber = static_cast<uint8_t>(piece.Group);
            entries.push_back(e);
            data.insert(data.end(), bytes.begin(), bytes.end());
        }
        eSolidPlatInfo info;
        std::memset(static_cast<void *>(&info), 0, sizeof(info));
        info.Version = 1;
        info.NumStrips = static_cast<uint16_t>(entries.size());
        info.SizeofStripData = static_cast<uint32_t>(data.size());
        std::vector<eMorphVertex> morph;
        std::vector<uint16_t> offsets, indices;
        if (s.Morphable) {
            // One morph vertex per vertex of the solid, in the source's order,
            // so that targets written from the same strips line up; the
            // entries of a split strip name their shared vertices twice.
            for (const StripSource &strip : s.Strips)
                for (const StripVertex &v : strip.Vertices)
                    morph.push_back(
                        eMorphVertex{{v.x, v.y, v.z}, {v.s, v.t}, {v.nx, v.ny, v.nz}, {0, 0, 0, 1}});
            // Offsets say where each piece's indices begin. One strip of 70 vertices gives offsets
            // 0, 32 and 64 and 74 indices: 0-31, 30-61 and 60-69.
            for (const StripPiece &piece : pieces) {
                offsets.push_back(static_cast<uint16_t>(indices.size()));
                for (size_t v = 0; v < piece.Strip.Vertices.size(); ++v)
                    indices.push_back(static_cast<uint16_t>(piece.SolidVertex + v));
            }
            info.MorphVertexNum = static_cast<uint16_t>(morph.size());
        }
        w.BeginChunk(BCHUNK_SOLID_PLAT);
        AddAligned(w, BCHUNK_SOLID_PLAT_INFO, &info, sizeof(info), &at.PlatInfo);
        AddAligned(w, BCHUNK_SOLID_PLAT_STRIP_ENTRIES, entries.data(), entries.size() * sizeof(eStripEntry),
                   &at.StripEntries);
        AddAligned(w, BCHUNK_SOLID_PLAT_STRIP_DATA, data.data(), data.size(), &at.StripData);
        if (s.Morphable) {
            AddAligned(w, BCHUNK_SOLID_PLAT_STRIP_MORPH_OFFSETS, offsets.data(), offsets.size() * 2, nullptr);
            AddAligned(w, BCHUNK_SOLID_PLAT_MORPH_VERTICES, morph.data(), morph.size() * sizeof(eMorphVertex),
                       nullptr);
            AddAligned(w, BCHUNK_SOLID_PLAT_MORPH_INDICES, indices.data(), indices.size() * 2, nullptr);
            // The same vertices go out a second time under another id, so both tables start out
            // equal.
            AddAligned(w, BCHUNK_SOLID_PLAT_MORPH_WRITE, morph.data(), morph.size() * sizeof(eMorphVertex),
                       nullptr);
        }
        w.EndChunk();
    }
    w.EndChunk();
}
