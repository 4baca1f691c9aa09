/*
 * Reads the table that tells where in the cut-scene stream each scene's audio starts, per
 * language. LoadNISStreamOffsets derives the table's file name from the stream's, checks both
 * sizes and has ParseNISStreamOffsets validate the bytes into the global table; Offset then
 * answers lookups. A table is accepted whole or not at all, and after a refusal every lookup gives
 * kNone, so cut scenes go on without audio.
 */
#include "QivXSound/Stream/NISStreamOffsets.hpp"

#include "Frontend/Localization/Localize.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "QivXSound/SndLog.hpp"

#include <cstdio>
#include <cstring>

NISStreamOffsets gNISStreamOffsets;

namespace {

// Assembles the number lowest byte first, so neither the alignment nor the byte order of the
// machine matters: 3C 00 00 00 reads as 60.
uint32_t U32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Always returns false, so a check can store its reason and leave in one statement. The reason
// buffer is optional.
bool Fail(char *problem, size_t size, const char *what) {
    if (problem && size)
        std::snprintf(problem, size, "%s", what);
    return false;
}

} // namespace

// Languages without a table of their own use table 0. The result stays within 0 to 6, so Offset
// needs no check on it.
int NISStreamOffsets::TableOf(int language) {
    switch (language) {
    case Localize::eLANGUAGE_FRENCH:
        return 1;
    case Localize::eLANGUAGE_GERMAN:
        return 2;
    case Localize::eLANGUAGE_ITALIAN:
        return 3;
    case Localize::eLANGUAGE_SPANISH:
        return 4;
    case Localize::eLANGUAGE_JAPANESE:
        return 5;
    case Localize::eLANGUAGE_RUSSIAN:
        return 6;
    default:
        return 0;
    }
}

// Callers must expect kNone even from a loaded table, because the file may hold it as an entry.
uint32_t NISStreamOffsets::Offset(int language, unsigned int index) const {
    if (!mLoaded || index >= static_cast<unsigned int>(kEntries))
        return kNone;
    return mOffsets[TableOf(language)][index];
}

// Leaves mTried and mStreamPath alone: the parser also calls this, and the loader must still
// remember which name it has tried.
void NISStreamOffsets::Clear() {
    mLoaded = false;
    mStreamSize = 0;
    std::memset(mOffsets, 0xFF, sizeof(mOffsets));
}

bool ParseNISStreamOffsets(const uint8_t *bytes, size_t size, uint32_t streamSize, NISStreamOffsets &out,
                           char *problem, size_t problemSize) {
    // Cleared before the first check, so each failure leaves an empty table rather than the
    // previous one.
    out.Clear();
    if (!bytes || size < NISStreamOffsets::kHeaderBytes)
        return Fail(problem, problemSize, "it is shorter than its header");
    if (std::memcmp(bytes, "NISO", 4) != 0)
        return Fail(problem, problemSize, "it does not start with \"NISO\"");
    if (U32(bytes + 4) != NISStreamOffsets::kTables || U32(bytes + 8) != NISStreamOffsets::kEntries)
        return Fail(problem, problemSize, "it does not hold 7 tables of 60 offsets");
    // With the exact size known, the loops below can read every entry without checking bounds
    // again.
    if (size != NISStreamOffsets::kFileBytes)
        return Fail(problem, problemSize, "its size is not that of its tables");
    // Ties the table to one stream: offsets made for a stream of another size would point at the
    // wrong places.
    if (U32(bytes + 12) != streamSize)
        return Fail(problem, problemSize, "it was written for a stream of another size");
    const uint8_t *p = bytes + NISStreamOffsets::kHeaderBytes;
    for (int t = 0; t < NISStreamOffsets::kTables; ++t)
        for (int i = 0; i < NISStreamOffsets::kEntries; ++i, p += 4) {
            // The range check compares before it subtracts, since the unsigned difference would
            // wrap for an offset past the end. With a stream of 1000 bytes, 992 is accepted and
            // 993 refused.
            const uint32_t offset = U32(p);
            // A stream starts with a chunk header of 8 bytes inside the file.
            if (offset != NISStreamOffsets::kNone && (offset > streamSize || streamSize - offset < 8)) {
                if (problem && problemSize)
                    std::snprintf(problem, problemSize, "offset %d of table %d (%u) is past the stream's end",
                                  i, t, offset);
                // Wipes the entries already copied.
                out.Clear();
                return false;
            }
            out.mOffsets[t][i] = offset;
        }
    out.mStreamSize = streamSize;
    // Set last, once every entry has passed.
    out.mLoaded = true;
    return true;
}

// Replaces the extension, or adds one if there is none: "A.B/MOVIE.BIN" gives "A.B/MOVIE.OFS" and
// "A.B/MOVIE" the same, as the dot in the folder name is not reached. A null path gives an empty
// name, and a result too long for the buffer is cut.
void NISStreamOffsetFileName(const char *streamPath, char *out, size_t outSize) {
    if (!out || !outSize)
        return;
    out[0] = 0;
    if (!streamPath)
        return;
    size_t n = std::strlen(streamPath);
    // The extension starts at the last dot after the last folder separator.
    for (size_t i = n; i-- > 0;) {
        if (streamPath[i] == '\\' || streamPath[i] == '/')
            break;
        if (streamPath[i] == '.') {
            n = i;
            break;
        }
    }
    std::snprintf(out, outSize, "%.*s.OFS", static_cast<int>(n), streamPath);
}

bool LoadNISStreamOffsets(const char *streamPath) {
    NISStreamOffsets &o = gNISStreamOffsets;
    // A null path counts as an empty one. The comparison below covers only as many characters as
    // the stored copy can hold, so an overlong name still matches its shortened copy.
    const char *path = streamPath ? streamPath : "";
    // Each stream name is read (and a refusal told) once.
    if (o.mTried && std::strncmp(o.mStreamPath, path, sizeof(o.mStreamPath) - 1) == 0)
        return o.mLoaded;
    o.Clear();
    // The name is recorded before the checks, so a failure is remembered as well and a repeated
    // call returns false without another message.
    o.mTried = true;
    std::snprintf(o.mStreamPath, sizeof(o.mStreamPath), "%s", path);
    if (!path[0])
        return false;
    if (std::strlen(path) >= sizeof(o.mStreamPath)) {
        bPrintf("AUD: the cut-scene stream name \"%s\" is too long; cut scenes play without audio\n", path);
        return false;
    }
    char name[80];
    NISStreamOffsetFileName(path, name, sizeof(name));
    const int streamSize = bFileSize(path);
    const int size = bFileSize(name);
    // Empty means no objection so far; the file is read only if it stays empty.
    char problem[160] = "";
    if (streamSize < 8)
        std::snprintf(problem, sizeof(problem), "its stream %s is missing or empty", path);
    else if (size < 0)
        std::snprintf(problem, sizeof(problem), "it is missing");
    else if (static_cast<size_t>(size) != NISStreamOffsets::kFileBytes)
        std::snprintf(problem, sizeof(problem), "it holds %d bytes, not %zu", size,
                      NISStreamOffsets::kFileBytes);
    if (!problem[0]) {
        // The parser gets the count actually read, not the size asked for earlier, so a short read
        // is refused there.
        int got = 0;
        void *bytes = bGetFile(name, &got, 0);
        if (!bytes)
            std::snprintf(problem, sizeof(problem), "it cannot be read");
        else
            ParseNISStreamOffsets(static_cast<const uint8_t *>(bytes), static_cast<size_t>(got),
                                  static_cast<uint32_t>(streamSize), o, problem, sizeof(problem));
        bFree(bytes);
    }
    // Only a successful parse sets mLoaded, so this one test covers every refusal above.
    if (!o.mLoaded) {
        bPrintf("AUD: the cut-scene offset file %s is refused: %s; cut scenes play without audio\n", name,
                problem);
        return false;
    }
    SndLog("cut-scene stream %s (%d bytes), offsets %s", path, streamSize, name);
    return true;
}
