/*
 * Picks the sun description for the time of day and holds the sun's textures. LoaderSun must run
 * first, because SunTrackLoader searches the table it sets up through SetCurrentSunInfo. SunInfo
 * points into that table, so UnloaderSun drops it together with the chunk.
 */
#include "World/Sun/Sun.hpp"

#include "Lumivex/Texture.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/ResourceFile.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/View.hpp"
#include "World/Rain.hpp"
#include "World/TimeOfDay.hpp"

SunChunkInfo *SunInfoTable = nullptr;
int NumSunInfo = 0;
SunChunkInfo *SunInfo = nullptr;
bVector3 SunPosition(0.0f, 0.0f, 0.0f);
TextureInfo *SunTextures[NUM_SUN_TEXTURES] = {};
const unsigned int SunTextureNameHashes[NUM_SUN_TEXTURES] = {0x47BEB4B6, 0xD4D26C59, 0x1744B82D, 0xAD3C5239,
                                                             0xD4D80A65};

int LoaderSun(bChunk *chunk) {
    if (chunk->GetID() != BCHUNK_SUN)
        return 0;
    const int size = chunk->GetAlignedSize(16);
    SunInfoTable = size > 0 ? reinterpret_cast<SunChunkInfo *>(chunk->GetAlignedData(16)) : nullptr;
    // A trailing part of a record is ignored: 600 bytes hold two records of 272, with 56 left
    // over.
    NumSunInfo = size > 0 ? size / static_cast<int>(sizeof(SunChunkInfo)) : 0;
    if (NumSunInfo == 0)
        SunInfoTable = nullptr;
    // Ends each name inside its array, since SunTrackLoader prints it with %s.
    for (int i = 0; i < NumSunInfo; ++i)
        SunInfoTable[i].Name[sizeof(SunInfoTable[i].Name) - 1] = 0;
    if (PrintChunkLoading)
        bPrintf("Sun: loaded %d sun descriptions\n", NumSunInfo);
    return 1;
}

int UnloaderSun(bChunk *chunk) {
    if (chunk->GetID() != BCHUNK_SUN)
        return 0;
    // The current record lies in the chunk that leaves.
    if (SunInfo && SunInfoTable && SunInfo >= SunInfoTable && SunInfo < SunInfoTable + NumSunInfo) {
        SunInfo = nullptr;
        SunPosition = bVector3(0.0f, 0.0f, 0.0f);
    }
    // Cleared after the range test above, which needs both the table pointer and the count.
    SunInfoTable = nullptr;
    NumSunInfo = 0;
    return 1;
}

// Hash 0 selects nothing, and of several records with the same hash the last one wins. A record of
// another version counts as not found, which leaves SunInfo null and the position at the origin.
void SetCurrentSunInfo(unsigned int name_hash) {
    SunInfo = nullptr;
    if (name_hash != 0)
        for (int i = 0; i < NumSunInfo; ++i)
            if (SunInfoTable[i].NameHash == name_hash)
                SunInfo = &SunInfoTable[i];
    if (SunInfo && SunInfo->Version == kSunInfoVersion) {
        SunPosition = bVector3(SunInfo->PositionX, SunInfo->PositionY, SunInfo->PositionZ);
        return;
    }
    SunInfo = nullptr;
    SunPosition = bVector3(0.0f, 0.0f, 0.0f);
}

void SetCurrentSunInfo() {
    // Any time of day other than sunset uses the midday record.
    SetCurrentSunInfo(bStringHash(GetCurrentTimeOfDay() == eTOD_SUNSET ? "SUNSET" : "MIDDAY"));
}

void SunTrackLoader() {
    SetCurrentSunInfo();
    if (PrintChunkLoading) {
        if (SunInfo)
            bPrintf("Sun: \"%s\" at (%.1f, %.1f, %.1f)\n", SunInfo->Name, static_cast<double>(SunPosition.x),
                    static_cast<double>(SunPosition.y), static_cast<double>(SunPosition.z));
        else
            bPrintf("Sun: none for this time of day\n");
    }
    for (int i = 0; i < NUM_SUN_TEXTURES; ++i) {
        SunTextures[i] = GetTextureInfo(SunTextureNameHashes[i], 1, 0);
        if (SunTextures[i])
            SunTextures[i]->RenderingOrder = 7;
    }
}

// Drops the texture pointers and leaves SunInfo to UnloaderSun.
void SunTrackUnloader() {
    for (TextureInfo *&t : SunTextures)
        t = nullptr;
}

// A tunnel hides the sun completely, whatever the weather. Otherwise clouds dim it: a
// CloudIntensity of 0.3 gives 0.7.
float GetSunIntensity(View *view) {
    if (view->AmIinATunnel(1))
        return 0.0f;
    if (view->Precipitation)
        return 1.0f - view->Precipitation->CloudIntensity;
    return 1.0f;
}
