/*
 * Takes the platform chunks of a solid, checks every table against the sizes and counts that index
 * it, and only then links them into the solid's platform record. The tables are used in place in
 * the chunk, and the later methods lean on the load checks instead of repeating them. Morphing
 * runs in two steps: vertices are edited in a write list, then WriteMorphData copies them into the
 * strips. The last part derives each strip's mipmap K from its texel density and its texture, and
 * can be run again whenever a texture arrives.
 */
#include "Lumivex/eSolidPlat.hpp"

#include "Lumivex/Lumivex.hpp"
#include "Lumivex/eSolid.hpp"
#include "Lumivex/eStripDataE.hpp"
#include "Misc/ResourceFile.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bPrintf.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Pointers into the chunk with the byte size of each table. A child that is absent leaves null and
// 0, which the checks below turn into a fault where the table is needed.
struct PlatChunks {
    eSolidPlatInfo *Info = nullptr;
    eStripEntry *Strips = nullptr;
    int StripBytes = 0;
    uint8_t *Data = nullptr;
    int DataBytes = 0;
    uint16_t *StripMorphOffsets = nullptr;
    int StripMorphOffsetBytes = 0;
    eMorphVertex *MorphVertices = nullptr;
    int MorphVertexBytes = 0;
    uint16_t *MorphIndices = nullptr;
    int MorphIndexBytes = 0;
    eMorphVertex *MorphWrite = nullptr;
    int MorphWriteBytes = 0;
};

// False when a child lies off the boundary its header is read on (after an
// odd-sized one): nothing of it may be read in place.
bool FindPlatChunks(bChunk *chunk, PlatChunks &c) {
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    // Children may come in any order; if an ID occurs twice, the later one replaces the earlier.
    while (bChunk *child = walker.Next()) {
        if (!bChunkIsAligned(child, kChunkHeaderAlignment))
            return false;
        auto *data = reinterpret_cast<uint8_t *>(child->GetAlignedData(16));
        const int bytes = child->GetAlignedSize(16);
        switch (child->GetID()) {
        case BCHUNK_SOLID_PLAT_INFO:
            // A record that is too short leaves Info null, so the loader reports it as having no
            // platform record.
            if (bytes >= static_cast<int>(sizeof(eSolidPlatInfo)))
                c.Info = reinterpret_cast<eSolidPlatInfo *>(data);
            break;
        case BCHUNK_SOLID_PLAT_STRIP_ENTRIES:
            c.Strips = reinterpret_cast<eStripEntry *>(data);
            c.StripBytes = bytes;
            break;
        case BCHUNK_SOLID_PLAT_STRIP_DATA:
            c.Data = data;
            c.DataBytes = bytes;
            break;
        case BCHUNK_SOLID_PLAT_STRIP_MORPH_OFFSETS:
            c.StripMorphOffsets = reinterpret_cast<uint16_t *>(data);
            c.StripMorphOffsetBytes = bytes;
            break;
        case BCHUNK_SOLID_PLAT_MORPH_VERTICES:
            c.MorphVertices = reinterpret_cast<eMorphVertex *>(data);
            c.MorphVertexBytes = bytes;
            break;
        case BCHUNK_SOLID_PLAT_MORPH_INDICES:
            c.MorphIndices = reinterpret_cast<uint16_t *>(data);
            c.MorphIndexBytes = bytes;
            break;
        case BCHUNK_SOLID_PLAT_MORPH_WRITE:
            c.MorphWrite = reinterpret_cast<eMorphVertex *>(data);
            c.MorphWriteBytes = bytes;
            break;
        default:
            break;
        }
    }
    return true;
}

// Each strip's data, and the vertex streams its header describes, lie
// inside the strip data; its texture and second-texture indices are in
// range. The fault, or null.
const char *CheckStrips(const PlatChunks &c, const eSolid *solid, char *buffer, int size) {
    // Info must be non-null here. A fault text is either a literal or sits in the caller's buffer,
    // so it lasts only as long as that buffer.
    const eSolidPlatInfo *info = c.Info;
    if (info->NumStrips == 0)
        return nullptr;
    // The division counts whole entries only, so a partial entry at the end does not pass as a
    // strip.
    if (!c.Strips || c.StripBytes / static_cast<int>(sizeof(eStripEntry)) < info->NumStrips)
        return "its strip table is shorter than its strip count";
    if (!c.Data || info->SizeofStripData > static_cast<uint32_t>(c.DataBytes))
        return "its strip data is shorter than its size";
    for (int i = 0; i < info->NumStrips; ++i) {
        const eStripEntry &e = c.Strips[i];
        // Offsets and sizes are in 16-byte quadwords: an offset of 3 starts at byte 48.
        const uint32_t begin = 16u * e.DataQWordOffset;
        const uint32_t bytes = 16u * e.DataQWordSize;
        // The size test must come before eStripData reads the header below, since the vertex count
        // and compression are taken from it.
        if (bytes < kStripHeaderBytes || begin + bytes > info->SizeofStripData) {
            bSNPrintf(buffer, size, "strip %d (%u bytes at %u) is not inside its %u bytes of strip data", i,
                      bytes, begin, info->SizeofStripData);
            return buffer;
        }
        eStripData strip(c.Data + begin);
        const int n = strip.GetNumVerts();
        // The entry may use fewer vertices than the header holds, never more. Loops over
        // e.NumVerts therefore stay inside the streams measured here.
        if (n < 0 || n > 255 || e.NumVerts > n ||
            eStripData::Layout(strip.GetCompression(), n).End > static_cast<int>(bytes)) {
            bSNPrintf(buffer, size, "strip %d has vertex streams that do not fit its %u bytes", i, bytes);
            return buffer;
        }
        if (e.TextureNumber < 0 || e.TextureNumber >= solid->NumTextureTableEntries) {
            bSNPrintf(buffer, size, "strip %d uses texture %d of %d", i, e.TextureNumber,
                      solid->NumTextureTableEntries);
            return buffer;
        }
        if (e.MultiTextureIndex >= 4) {
            bSNPrintf(buffer, size, "strip %d uses second texture %u (at most 3)", i, e.MultiTextureIndex);
            return buffer;
        }
    }
    // A strip the game rewrites (smoothing, morphing) shares no byte with
    // another, whose header it would change under it.
    struct Range {
        uint32_t Begin, End;
        bool Rewritable;
        int Strip;
    };
    // Sorting by start lets one pass find every forbidden overlap. Strips that are not rewritable
    // may share data freely.
    std::vector<Range> ranges;
    for (int i = 0; i < info->NumStrips; ++i) {
        const eStripEntry &e = c.Strips[i];
        ranges.push_back({16u * e.DataQWordOffset, 16u * e.DataQWordOffset + 16u * e.DataQWordSize,
                          (e.Flags & STRIP_FLAG_REWRITABLE) != 0, i});
    }
    std::sort(ranges.begin(), ranges.end(), [](const Range &a, const Range &b) { return a.Begin < b.Begin; });
    // The furthest ends reached so far, over all strips and over the rewritable ones. A running
    // maximum is needed because a long strip can reach past a shorter one that starts after it.
    uint32_t anyEnd = 0, rewritableEnd = 0;
    for (const Range &r : ranges) {
        // Plain bytes 0 to 64 followed by a rewritable strip at 48 fail, as 64 > 48. A start at 64
        // passes, because ranges that only touch share nothing.
        if ((r.Rewritable && anyEnd > r.Begin) || rewritableEnd > r.Begin) {
            bSNPrintf(buffer, size, "strip %d shares its data with a strip the game rewrites", r.Strip);
            return buffer;
        }
        anyEnd = std::max(anyEnd, r.End);
        if (r.Rewritable)
            rewritableEnd = std::max(rewritableEnd, r.End);
    }
    return nullptr;
}

// The morph tables hold every record that writing the morph data reads.
const char *CheckMorph(const PlatChunks &c, char *buffer, int size) {
    const eSolidPlatInfo *info = c.Info;
    const int count = info->MorphVertexNum;
    // Without morph vertices the tables go unchecked and may be null, so code that reads them has
    // to test MorphVertexNum first.
    if (count == 0)
        return nullptr;
    const int vertexBytes = count * static_cast<int>(sizeof(eMorphVertex));
    if (!c.MorphVertices || c.MorphVertexBytes < vertexBytes || !c.MorphWrite ||
        c.MorphWriteBytes < vertexBytes)
        return "its morph vertex tables are shorter than its morph vertex count";
    if (!c.StripMorphOffsets || c.StripMorphOffsetBytes < 2 * info->NumStrips || !c.MorphIndices)
        return "its morph index tables are missing";
    const int numIndices = c.MorphIndexBytes / 2;
    // This bounds the indices by this solid's own count only; WriteMorphData reads another solid's
    // vertices and has to test again.
    for (int i = 0; i < numIndices; ++i)
        if (c.MorphIndices[i] >= count) {
            bSNPrintf(buffer, size, "morph index %d names vertex %u of %d", i, c.MorphIndices[i], count);
            return buffer;
        }
    // Reads c.Strips, which CheckStrips must have accepted before. With 16 indices, a strip at
    // offset 10 with 6 vertices just fits, reading 10 to 15.
    for (int i = 0; i < info->NumStrips; ++i)
        if (c.StripMorphOffsets[i] + c.Strips[i].NumVerts > numIndices) {
            bSNPrintf(buffer, size, "strip %d reads morph indices past the %d there are", i, numIndices);
            return buffer;
        }
    return nullptr;
}

bool IsMoving() {
    return ChunkMovementOffset != 0;
}

} // namespace

// Returns 1 when the platform data is linked, 0 when it is refused. The cast requires this
// interface to be the base part of an eSolid.
int eSolidPlatInterface::LoaderPlatChunks(bChunk *chunk) {
    eSolid *solid = static_cast<eSolid *>(this);
    PlatChunks c;
    const bool aligned = FindPlatChunks(chunk, c);
    // Has to live as long as fault, which may point into it.
    char problem[160];
    // The order matters: misaligned chunks are not looked into, the strip check needs the record,
    // and the morph check needs the strips.
    const char *fault = !aligned  ? "a platform chunk is off its 4-byte boundary"
                        : c.Info ? CheckStrips(c, solid, problem, sizeof(problem))
                                 : "it has no platform record";
    if (!fault)
        fault = CheckMorph(c, problem, sizeof(problem));
    if (fault) {
        // The name may fill all 60 bytes without a terminator, so one is added in a copy.
        char name[61];
        std::memcpy(name, solid->Name, 60);
        name[60] = 0;
        eReportBadData("solid", name, "%s; it is loaded invalid", fault);
        // A zero offset is the unset state, which the other methods meet as a null PlatInfo.get().
        PlatInfo.Offset = 0;
        return 0;
    }
    // Nothing is written into the record until every check has passed. No table is copied here, so
    // the chunk must stay in memory while PlatInfo refers to it.
    eSolidPlatInfo *info = c.Info;
    info->StripEntryTable.set(c.Strips);
    info->StripDataStart.set(c.Data);
    info->StripMorphDataOffsetList.set(c.StripMorphOffsets);
    info->MorphVertexList.set(c.MorphVertices);
    info->MorphIndexDataList.set(c.MorphIndices);
    info->MorphVertexWriteDataList.set(c.MorphWrite);
    PlatInfo.set(info);
    return 1;
}

// Only the link to the record is cut; the tables belong to the chunk and are not freed here.
int eSolidPlatInterface::UnloaderPlatChunks(bChunk *) {
    PlatInfo.Offset = 0;
    return 1;
}

// A solid list needs no setup of its own, as each solid links its tables in LoaderPlatChunks.
int eLoadSolidListPlatChunks(bChunk *) {
    return 1;
}

int eUnloadSolidListPlatChunks(bChunk *) {
    return 1;
}

// The strip is in the low 16 bits and the vertex in the high 16: 0x00050002 is vertex 5 of strip
// 2. Out-of-range values are ignored.
void eSolidPlatInterface::SetSmoothVertex(unsigned int vertex_offset, float nx, float ny, float nz) {
    eSolidPlatInfo *info = PlatInfo.get();
    if (!info)
        return;
    const unsigned int strip = vertex_offset & 0xFFFF;
    const unsigned int vertex = vertex_offset >> 16;
    if (strip >= info->NumStrips)
        return;
    eStripEntry *e = info->GetStrip(static_cast<int>(strip));
    // A strip without the flag may share its bytes with others, so writing a normal there would
    // change them too.
    if (vertex >= e->NumVerts || !(e->Flags & STRIP_FLAG_REWRITABLE))
        return;
    eStripData(info->GetStripData(e)).SetNORM(static_cast<int>(vertex), nx, ny, nz);
}

int eSolidPlatInterface::GetMorphVertexNum(unsigned int) const {
    const eSolidPlatInfo *info = PlatInfo.get();
    return info ? info->MorphVertexNum : 0;
}

// Reads the source list, which WriteMorphVertex leaves alone. On false, out is untouched.
bool eSolidPlatInterface::ReadMorphVertex(eMorphVertex &out, unsigned int, unsigned int index) const {
    const eSolidPlatInfo *info = PlatInfo.get();
    if (!info || index >= info->MorphVertexNum)
        return false;
    const eMorphVertex &v = info->MorphVertexList.get()[index];
    std::memcpy(out.position, v.position, sizeof(out.position));
    std::memcpy(out.uv, v.uv, sizeof(out.uv));
    std::memcpy(out.normal, v.normal, sizeof(out.normal));
    return true;
}

// Reads the write list, so it returns what WriteMorphVertex last stored, whether or not the strips
// have received it.
bool eSolidPlatInterface::ReadMorphedVertex(eMorphVertex &out, unsigned int, unsigned int index) const {
    const eSolidPlatInfo *info = PlatInfo.get();
    if (!info || index >= info->MorphVertexNum)
        return false;
    const eMorphVertex &v = info->MorphVertexWriteDataList.get()[index];
    std::memcpy(out.position, v.position, sizeof(out.position));
    std::memcpy(out.uv, v.uv, sizeof(out.uv));
    std::memcpy(out.normal, v.normal, sizeof(out.normal));
    return true;
}

// Changes the write list only; the strips keep their old vertices until WriteMorphData runs.
bool eSolidPlatInterface::WriteMorphVertex(const eMorphVertex &in, unsigned int, unsigned int index) {
    eSolidPlatInfo *info = PlatInfo.get();
    if (!info || index >= info->MorphVertexNum)
        return false;
    eMorphVertex &v = info->MorphVertexWriteDataList.get()[index];
    std::memcpy(v.position, in.position, sizeof(v.position));
    std::memcpy(v.uv, in.uv, sizeof(v.uv));
    std::memcpy(v.normal, in.normal, sizeof(v.normal));
    return true;
}

// Rewrites this solid's strips from the write list of sourceCopySolid. The strips and index tables
// are this solid's, the vertices the source's.
void eSolidPlatInterface::WriteMorphData(eSolid *sourceCopySolid) {
    eSolidPlatInfo *info = PlatInfo.get();
    eSolidPlatInfo *source = sourceCopySolid ? sourceCopySolid->GetPlatInfo() : nullptr;
    // A zero count also means that the offset and index tables below were not checked at load.
    if (!info || !source || info->MorphVertexNum == 0)
        return;
    const uint16_t *offsets = info->StripMorphDataOffsetList.get();
    const uint16_t *indices = info->MorphIndexDataList.get();
    for (int i = 0; i < info->NumStrips; ++i) {
        eStripEntry *e = info->GetStrip(i);
        if (!(e->Flags & STRIP_FLAG_REWRITABLE))
            continue;
        eStripData strip(info->GetStripData(e));
        for (int v = 0; v < e->NumVerts; ++v) {
            // Each strip has a run of indices: with offsets[i] at 10, vertex 3 uses indices[13].
            const unsigned int index = indices[offsets[i] + v];
            // The source may have fewer morph vertices than this solid; a vertex it lacks keeps
            // its present data.
            if (index >= source->MorphVertexNum)
                continue;
            const eMorphVertex &m = source->MorphVertexWriteDataList.get()[index];
            strip.SetXYZ(v, m.position[0], m.position[1], m.position[2]);
            strip.SetNORM(v, m.normal[0], m.normal[1], m.normal[2]);
            strip.SetST0(v, m.uv[0], m.uv[1]);
        }
    }
}

// ---- Auto K

float Log2(float x) {
    // Estimates the logarithm by raising x to a power and reading the float exponent of the
    // result, which is then divided by the scale. For 1.5 the scale is 127, the exponent of
    // 1.5^127 is 74, and 74 / 127 gives about 0.583.
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    const int e = static_cast<int>((bits >> 23) & 0xFF);
    // Steps away from zero on both sides, so d is never 0 in the division below. The larger |d|
    // is, the smaller the power, which keeps y within float range.
    const int d = e - 127 < 1 ? e - 128 : e - 126;
    const float m = std::fabs(127.0f / static_cast<float>(d));
    const int power = bFloatToInt(m) > 1 ? bFloatToInt(m) : 1;
    float y = 1.0f;
    for (int i = 0; i < power; ++i)
        y *= x;
    uint32_t ybits;
    std::memcpy(&ybits, &y, 4);
    const int ye = static_cast<int>((ybits >> 23) & 0xFF);
    return static_cast<float>(ye - 127) / m;
}

short ComputeK(float fTexelDensity, TextureInfo *pTextureInfo, float fGlobalBias) {
    const TextureInfoPlatInfo *plat = pTextureInfo ? pTextureInfo->GetPlatInfo() : nullptr;
    int raw = plat ? plat->MipMapK : 0;
    // Sign-extends a 12-bit value: 0xFF0 becomes -16, a base of -1.0.
    raw = (raw & 0x800) ? (raw & 0xFFF) - 0x1000 : (raw & 0xFFF);
    const float base = static_cast<float>(raw) / 16.0f;
    const float root = std::sqrt(fTexelDensity);
    // Also catches NaN, and keeps 1 / root finite for a density of 0.
    if (!(root > 0.0f))
        return 0;
    const int l = plat ? plat->MipMapL : 0;
    const float k = base - std::ldexp(1.0f, l) * Log2(1.0f / root) + fGlobalBias;
    return static_cast<short>(bFloatToInt(k * 16.0f));
}

// Scales the material's density by the texture's area, then raises it for strips whose normal is
// near the z axis. The texture must be non-null.
float ComputeTexelDensity(const eStripEntry *strip, const TextureInfo *pTextureInfo, float fVerticalBias,
                          float fConeFactor) {
    const float nz = static_cast<float>(strip->Nz) / 127.0f;
    // 0 when the normal lies along z (Nz of 127), 1 when it is at right angles to it (Nz of 0).
    const float vertical = std::sqrt(1.0f - nz * nz);
    const float c = bCos(static_cast<bAngle>(strip->Nt * 256));
    // The cone term varies the bias with Nt: factors 0.8 and 0.4 give 0.48 where the cosine is 0
    // or less, up to 0.8 where it is 1.
    const float bias = fVerticalBias * (1.0f - fConeFactor + (c > 0.0f ? c : 0.0f) * fConeFactor);
    const float w = bias * vertical + 1.0f - bias;
    const float area = static_cast<float>(pTextureInfo->Width) * static_cast<float>(pTextureInfo->Height);
    // MaterialDensity is fixed point, 4096 being 1.0. The floor on w avoids a division by zero
    // when bias is 1 and vertical is 0.
    return (static_cast<float>(strip->MaterialDensity) / 4096.0f) * area / (w > 0.001f ? w : 0.001f);
}

void eSolidPlatInfo::CalcAutoK(eSolid *solid) {
    eSolidPlatInfo *info = solid->GetPlatInfo();
    // Solids with morph vertices keep the K they were loaded with, and nothing is written while
    // ChunkMovementOffset is non-zero.
    if (!info || info->MorphVertexNum != 0 || IsMoving())
        return;
    eTextureEntry *table = solid->GetTextureTable();
    if (!info->StripEntryTable || !table || info->NumStrips == 0)
        return;
    for (int i = 0; i < info->NumStrips; ++i) {
        eStripEntry *e = info->GetStrip(i);
        if (e->TextureNumber < 0 || e->TextureNumber >= solid->NumTextureTableEntries)
            continue;
        TextureInfo *texture = table[e->TextureNumber].pTextureInfo.get();
        // A strip whose texture is not there yet keeps its K until a later call, such as the one
        // from eSolidPlatNotifyTextureLoading.
        if (!texture)
            continue;
        const float density = ComputeTexelDensity(e, texture, 0.8f, 0.4f);
        eStripData strip(info->GetStripData(e));
        strip.SetMipMapK(static_cast<unsigned char>(ComputeK(density, texture, 4.7f) & 0xFF));
        // The second texture reuses the first one's density and texture values; only the bias
        // differs.
        if (e->MultiTextured)
            strip.SetMipMapKMultiTexture(static_cast<unsigned char>(ComputeK(density, texture, 6.6f) & 0xFF));
    }
}

void eSolidPlatInfo::AutoKit(eSolid *solid) {
    if (solid->GetPlatInfo())
        CalcAutoK(solid);
}

void eSolidPlatNotifyTextureLoading(eSolid *solid) {
    if (solid->GetPlatInfo())
        eSolidPlatInfo::CalcAutoK(solid);
}
