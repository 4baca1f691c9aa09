/*
 * Checks a path set chunk and links it in place: the header record inside the chunk becomes the
 * PathSet, and its references are pointed at the payloads of the sub-chunks beside it. Load runs
 * Verify before it writes anything, and its linking pass relies on what Verify has established,
 * above all that the header precedes the other known records. A chunk already linked and then
 * moved only has its references shifted. The returned set lives in the chunk's memory and is valid
 * only as long as that is. Unload clears the references, so that a later Load links the chunk
 * afresh.
 */
#include "VinylSystem/PathSet.hpp"

#include <cstring>

#include "Misc/ResourceFile.hpp"
#include "Misc/Startup.hpp"
#include "VinylSystem/VinylConstants.hpp"

namespace VinylSystem {

namespace {

// The record size each known sub-chunk needs (0 for the two arrays).
int RecordSize(unsigned int id) {
    switch (id) {
    case kPathSetHeaderID:
        return static_cast<int>(sizeof(PathSet));
    case kPathSetFillID:
        return static_cast<int>(sizeof(FillEffect));
    case kPathSetStrokeID:
        return static_cast<int>(sizeof(StrokeEffect));
    case kPathSetDropShadowID:
        return static_cast<int>(sizeof(DropShadowEffect));
    case kPathSetInnerGlowID:
        return static_cast<int>(sizeof(InnerGlowEffect));
    case kPathSetInnerShadowID:
        return static_cast<int>(sizeof(InnerShadowEffect));
    case kPathSetGradientID:
        return static_cast<int>(sizeof(GradientEffect));
    default:
        return 0;
    }
}

// A sub-chunk may follow an odd-sized one at any address: its header is
// copied out before anything else is known about it.
unsigned int IDOf(const bChunk *chunk) {
    unsigned int id;
    std::memcpy(&id, chunk, 4);
    return id;
}

// The known IDs form one unbroken range. An ID added to it also needs a size in RecordSize and a
// case in Load.
bool Known(unsigned int id) {
    return id >= kPathSetHeaderID && id <= kPathSetGradientID;
}

// Returns false in every case, so that a check can report and fail in one statement.
bool Refuse(const char *vinylName, unsigned int id, const char *problem) {
    ReportFileProblem("VinylSystem", vinylName ? vinylName : "vinyl", "path set sub-chunk 0x%05X: %s", id,
                      problem);
    return false;
}

template <class T> void Point(bPtr32<T> &ref, bChunk *sub) {
    ref.set(reinterpret_cast<T *>(sub->GetData()));
}

// Silent form of the first three checks of Verify, made before the payload is walked.
bool Usable(const bChunk *chunk) {
    return chunk && bChunkIsAligned(chunk, 4) && chunk->GetID() == kPathSetChunkID && chunk->GetSize() > 0;
}

PathSet *FindHeader(bChunk *chunk) {
    if (!Usable(chunk))
        return nullptr;
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    while (bChunk *sub = walker.Next())
        // As the check takes it: a header of any other size was never
        // loaded, and clearing it would write past it.
        if (IDOf(sub) == kPathSetHeaderID && bChunkIsAligned(sub, 4) &&
            sub->GetSize() == static_cast<int>(sizeof(PathSet)))
            return reinterpret_cast<PathSet *>(sub->GetData());
    return nullptr;
}

// A zero offset means the record is absent and must stay zero; shifted, a missing effect would
// look present. The delta may be negative: 0x1000 moved by -0x200 becomes 0xE00.
template <class T> void Move(bPtr32<T> &ref, intptr_t delta) {
    if (ref.Offset)
        ref.Offset = static_cast<uint32_t>(static_cast<intptr_t>(ref.Offset) + delta);
}

} // namespace

bVector2 PathSet::Decompress(const PackedVector &packed) {
    return bVector2(static_cast<float>(packed.x) * Constants::kPackedToUnit,
                    static_cast<float>(packed.y) * Constants::kPackedToUnit);
}

// Only reads the chunk. One walk checks each sub-chunk by itself, and the checks that need several
// records together follow after the loop. Unknown IDs are passed over.
bool PathSet::Verify(bChunk *chunk, const char *vinylName) {
    if (!chunk || !bChunkIsAligned(chunk, 4))
        return Refuse(vinylName, kPathSetChunkID, "path set off a 4-byte boundary");
    if (chunk->GetID() != kPathSetChunkID)
        return Refuse(vinylName, chunk->GetID(), "not a path set");
    if (chunk->GetSize() <= 0)
        return Refuse(vinylName, chunk->GetID(), "empty path set");
    const PathSet *header = nullptr;
    const PathData *paths = nullptr;
    int pathBytes = -1, vectorBytes = -1;
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    while (bChunk *sub = walker.Next()) {
        const unsigned int id = IDOf(sub);
        if (!Known(id))
            continue;
        // Records are read where they lie.
        if (!bChunkIsAligned(sub, 4))
            return Refuse(vinylName, id, "sub-chunk off a 4-byte boundary");
        if (id == kPathSetHeaderID) {
            if (header)
                return Refuse(vinylName, id, "second path set header");
            if (sub->GetSize() != static_cast<int>(sizeof(PathSet)))
                return Refuse(vinylName, id, "header is not 40 bytes");
            header = reinterpret_cast<const PathSet *>(sub->GetData());
            // The limits follow from the 16-bit startIndex and also keep the byte counts below
            // from overflowing: 0x10000 vectors make 0x40000 bytes.
            if (header->m_NumPaths < 0 || header->m_NumVectors < 0 || header->m_NumPaths > 0xFFFF ||
                header->m_NumVectors > 0x10000)
                return Refuse(vinylName, id, "path or vector count out of range");
            continue;
        }
        // The array checks need the header's counts, and Load writes through the header pointer as
        // soon as it meets any other known record.
        if (!header)
            return Refuse(vinylName, id, "comes before the path set header");
        if (id == kPathSetPathsID) {
            if (sub->GetSize() != header->m_NumPaths * 4)
                return Refuse(vinylName, id, "path records do not match the path count");
            // If the paths occur twice, the last ones are checked here, and Load links the last
            // ones too.
            paths = reinterpret_cast<const PathData *>(sub->GetData());
            pathBytes = sub->GetSize();
        } else if (id == kPathSetVectorsID) {
            if (sub->GetSize() != header->m_NumVectors * 4)
                return Refuse(vinylName, id, "vectors do not match the vector count");
            vectorBytes = sub->GetSize();
        } else if (sub->GetSize() < RecordSize(id)) {
            // Effect records may be longer than their structure, unlike the header and the two
            // arrays, whose sizes must match exactly.
            return Refuse(vinylName, id, "effect record is short");
        }
    }
    // The walk also ends when a sub-chunk does not fit, so the reason for ending has to be asked
    // for.
    if (walker.Failed())
        return Refuse(vinylName, walker.GetErrorID(), "sub-chunk does not fit in the path set");
    if (!header)
        return Refuse(vinylName, kPathSetHeaderID, "no path set header");
    // -1 means never seen, while an empty array that is present gives 0. Past this check, paths is
    // not null if the loop below runs at all.
    if (header->m_NumPaths > 0 && pathBytes < 0)
        return Refuse(vinylName, kPathSetPathsID, "paths are missing");
    if (header->m_NumVectors > 0 && vectorBytes < 0)
        return Refuse(vinylName, kPathSetVectorsID, "vectors are missing");
    for (int i = 0; i < header->m_NumPaths; ++i) {
        // Neighbouring segments share an end point, so n segments take 3n + 1 vectors. A path
        // starting at 4 with 2 segments uses vectors 4 to 10, and last is 11.
        const int last = paths[i].startIndex + 3 * paths[i].numSegments + 1;
        if (last > header->m_NumVectors)
            return Refuse(vinylName, kPathSetPathsID, "a path runs past the vectors");
    }
    return true;
}

PathSet *PathSet::Load(bChunk *chunk, const char *vinylName) {
    if (!Usable(chunk))
        return nullptr;
    // A set m_Paths reference marks a chunk that was linked before the move. The whole chunk moves
    // as one block, so one delta serves all eight references, and the records are not verified
    // again.
    if (ChunkMovementOffset != 0) {
        PathSet *moved = FindHeader(chunk);
        if (moved && moved->m_Paths.Offset) {
            const intptr_t delta = ChunkMovementOffset;
            Move(moved->m_Paths, delta);
            Move(moved->m_Vectors, delta);
            Move(moved->m_pFill, delta);
            Move(moved->m_pStroke, delta);
            Move(moved->m_pDropShadow, delta);
            Move(moved->m_pInnerGlow, delta);
            Move(moved->m_pInnerShadow, delta);
            Move(moved->m_pGradient, delta);
            return moved;
        }
    }
    if (!Verify(chunk, vinylName))
        return nullptr;
    PathSet *set = nullptr;
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    while (bChunk *sub = walker.Next()) {
        switch (IDOf(sub)) {
        case kPathSetHeaderID:
            set = reinterpret_cast<PathSet *>(sub->GetData());
            // Clears the references at bytes 4-7 and 12-39 but keeps the counts at 0 and 8. An
            // effect without a sub-chunk thus ends up null, which is how the rasterizer sees that
            // it is absent.
            std::memset(reinterpret_cast<char *>(set) + 4, 0, 4);
            std::memset(reinterpret_cast<char *>(set) + 12, 0, 28);
            break;
        case kPathSetPathsID:
            Point(set->m_Paths, sub);
            break;
        case kPathSetVectorsID:
            Point(set->m_Vectors, sub);
            break;
        case kPathSetFillID:
            Point(set->m_pFill, sub);
            break;
        case kPathSetStrokeID:
            Point(set->m_pStroke, sub);
            break;
        case kPathSetDropShadowID:
            Point(set->m_pDropShadow, sub);
            break;
        case kPathSetInnerGlowID:
            Point(set->m_pInnerGlow, sub);
            break;
        case kPathSetInnerShadowID:
            Point(set->m_pInnerShadow, sub);
            break;
        case kPathSetGradientID:
            Point(set->m_pGradient, sub);
            break;
        default:
            break;
        }
    }
    set->PlatEndianSwap();
    set->PlatConvertColors();
    return set;
}

// Frees nothing. The counts stay, and the cleared m_Paths makes a later Load take the full path
// even while a movement offset is set.
PathSet *PathSet::Unload(bChunk *chunk) {
    PathSet *set = FindHeader(chunk);
    if (!set)
        return nullptr;
    std::memset(reinterpret_cast<char *>(set) + 4, 0, 4);
    std::memset(reinterpret_cast<char *>(set) + 12, 0, 28);
    return set;
}

} // namespace VinylSystem
