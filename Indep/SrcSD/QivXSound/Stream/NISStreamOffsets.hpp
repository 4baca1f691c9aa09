#pragma once
// Where each cut scene's audio starts in the cut-scene stream file: seven
// tables (English and every language without its own, French, German,
// Italian, Spanish, Japanese, Russian) of 60 byte offsets by stream index.
// They come with the stream, in an offset file beside it (the stream's name
// with the extension ".OFS"), little-endian:
//   "NISO", u32 tables (7), u32 entries (60), u32 the stream file's size,
//   then the tables one after the other; 0xFFFFFFFF marks an unused index.

#include <cstddef>
#include <cstdint>

struct NISStreamOffsets {
    static constexpr int kTables = 7;
    static constexpr int kEntries = 60;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr size_t kHeaderBytes = 16;
    static constexpr size_t kFileBytes = kHeaderBytes + 4u * kTables * kEntries;

    bool mLoaded = false;
    // The stream name below was read (or refused).
    bool mTried = false;
    uint32_t mStreamSize = 0;
    uint32_t mOffsets[kTables][kEntries] = {};
    char mStreamPath[64] = {};

    // The table of a game language (eLanguages): its own, else English's.
    static int TableOf(int language);
    // The offset of a stream index in a language; kNone when the tables
    // are not loaded, the index is outside them or unused.
    uint32_t Offset(int language, unsigned int index) const;
    void Clear();
};

// Checks an offset file's bytes against the stream file's size; false with
// the problem (the tables are then cleared).
bool ParseNISStreamOffsets(const uint8_t *bytes, size_t size, uint32_t streamSize, NISStreamOffsets &out,
                           char *problem, size_t problemSize);

// The offset file's name for a stream file's: its extension made ".OFS".
void NISStreamOffsetFileName(const char *streamPath, char *out, size_t outSize);

// Reads the offset file of the stream file named (an empty name forgets the
// tables). A missing or damaged file is told once, naming it and the
// problem; cut scenes then play without their audio.
bool LoadNISStreamOffsets(const char *streamPath);

extern NISStreamOffsets gNISStreamOffsets;
