/*
 * Switches named groups of scenery on, off or mirrored, and keeps the track boxes, the face
 * pixelation rectangle and the forced rain intensity. The group loader checks a chunk and links
 * its records in place into SceneryGroupList. The switching functions find groups there, change
 * their override records and then write their bytes in SceneryGroupEnabledTable, which the queries
 * read; the crowd and the track streamer are told last. Group and box pointers lead into chunk
 * memory, so they must not be kept past its unload.
 */
#include "World/WorldScenery.hpp"

#include "World/CrowdManager.hpp"
#include "World/Rain.hpp"

#include "Lumivex/eView.hpp"
#include "Misc/GameFlow.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/Props/SpawnerPack.hpp"
#include "World/Scenery.hpp"
#include "World/TrackStreamer.hpp"
#include "World/WorldProps.hpp"

int ForceAllSceneryDetailLevels = -1;
int PrecipitationEnable = 0;
unsigned char SceneryGroupEnabledTable[kNumSceneryGroups];

TrackOBB *TrackOBBTable = nullptr;
int NumTrackOBBs = 0;

int GetNumTrackOBBs() {
    return NumTrackOBBs;
}

const TrackOBB *GetTrackOBB(int i) {
    return i >= 0 && i < NumTrackOBBs ? &TrackOBBTable[i] : nullptr;
}

int LoaderTrackOBB(bChunk *chunk) {
    if (chunk->GetID() != BCHUNK_TRACK_OBB)
        return 0;
    // The table stays in the chunk, and bytes short of a whole 96-byte box are dropped: 200
    // aligned bytes give 2 boxes. An empty chunk leaves a null table and count 0.
    const int count = chunk->GetAlignedSize(16) / static_cast<int>(sizeof(TrackOBB));
    TrackOBBTable = count > 0 ? reinterpret_cast<TrackOBB *>(chunk->GetAlignedData(16)) : nullptr;
    NumTrackOBBs = count > 0 ? count : 0;
    return 1;
}

int UnloaderTrackOBB(bChunk *chunk) {
    if (chunk->GetID() != BCHUNK_TRACK_OBB)
        return 0;
    TrackOBBTable = nullptr;
    NumTrackOBBs = 0;
    return 1;
}
int FacePixelation::mPixelationOn = 0;
float FacePixelation::mWidth = 16.0f;
float FacePixelation::mHeight = 16.0f;
bVector3 FacePixelation::mWorldPos(0.0f, 0.0f, 0.0f);

// When a condition fails, the coordinates of the last completed call stay (0, 0 before the first)
// and GetData still returns them.
void FacePixelation::Render() {
    if (TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING || !mPixelationOn || !MyView)
        return;
    bVector3 screen;
    MyView->GetScreenPosition(&screen, &mWorldPos);
    mScreenX = screen.x;
    mScreenY = screen.y;
}

void FacePixelation::GetData(float *x, float *y, float *w, float *h) const {
    *x = mScreenX;
    *y = mScreenY;
    *w = mWidth;
    *h = mHeight;
}

SceneryGroup *SceneryGroupList[kMaxSceneryGroups];
int NumSceneryGroups = 0;

namespace {
const unsigned int kSmokeableHash = bStringHash("SMOKEABLE");

struct GroupTableStart {
    GroupTableStart() { SceneryGroupEnabledTable[0] = 1; }
} sGroupTableStart;

// Both ends count: 2699 matches, 2700 does not. Switching a group in this range leaves its
// override records alone.
bool SwitchedByStreaming(const SceneryGroup &g) {
    return g.RaceSpecificSectionNumber >= 2610 && g.RaceSpecificSectionNumber <= 2699;
}

// A group switch changes which crowd markers count.
void CommonTail() {
    TheCrowdManager.mNeedsRefresh = true;
    TheTrackStreamer.RefreshLoading();
}

// The result is never 0, which leaves 0 to mean disabled: a mirrored drive-through barrier gives
// 7, a plain group 1.
unsigned char Entry(const SceneryGroup &g, bool mirrored) {
    return static_cast<unsigned char>(1 | (mirrored ? 2 : 0) | (g.DriveThroughBarrierFlag ? 4 : 0));
}
} // namespace

// Leaves the table byte to the caller, so a direct call does not change what
// IsSceneryGroupDisabled answers. 0xF7E7 is 0xFFFF without 0x818: the 0x18 that DisableRendering
// passes and the mirror bit 0x800.
void SceneryGroup::EnableRendering(bool mirrored) {
    if (!SwitchedByStreaming(*this))
        for (int i = 0; i < NumObjects; ++i)
            if (SceneryOverrideInfo *o = GetSceneryOverrideInfo(OverrideInfoNumbers[i]))
                o->SetExcludeFlags(0xF7E7, mirrored ? 0x800 : 0);
    Props::SyncSceneryGroupOverrides();
    World_RestoreProps();
}

void SceneryGroup::DisableRendering() {
    if (!SwitchedByStreaming(*this))
        for (int i = 0; i < NumObjects; ++i)
            if (SceneryOverrideInfo *o = GetSceneryOverrideInfo(OverrideInfoNumbers[i]))
                o->SetExcludeFlags(0xFFE7, 0x18);
    Props::SyncSceneryGroupOverrides();
}

SceneryGroup *FindSceneryGroup(unsigned int nameHash) {
    for (int i = 0; i < NumSceneryGroups; ++i)
        if (SceneryGroupList[i]->NameHash == nameHash)
            return SceneryGroupList[i];
    return nullptr;
}

void EnableSceneryGroup(unsigned int nameHash, bool mirrored) {
    SceneryGroup *g = FindSceneryGroup(nameHash);
    if (!g)
        return;
    g->EnableRendering(mirrored);
    SceneryGroupEnabledTable[g->GroupNumber] = Entry(*g, mirrored);
    CommonTail();
}

void DisableSceneryGroup(unsigned int nameHash) {
    SceneryGroup *g = FindSceneryGroup(nameHash);
    if (!g)
        return;
    g->DisableRendering();
    SceneryGroupEnabledTable[g->GroupNumber] = 0;
    CommonTail();
}

// An unknown name also gives false, so false does not prove that the group is enabled.
bool IsSceneryGroupDisabled(unsigned int nameHash) {
    const SceneryGroup *g = FindSceneryGroup(nameHash);
    return g && SceneryGroupEnabledTable[g->GroupNumber] == 0;
}

// The filter must not be null. A group it refuses is turned off, except the kSmokeableHash one,
// which keeps its state. CommonTail runs once after the loop instead of once per group.
void UpdateAllSceneryGroups(bool (*filter)(unsigned int nameHash)) {
    for (int i = 0; i < NumSceneryGroups; ++i) {
        SceneryGroup *g = SceneryGroupList[i];
        if (filter(g->NameHash)) {
            g->EnableRendering(false);
            SceneryGroupEnabledTable[g->GroupNumber] = Entry(*g, false);
        } else if (g->NameHash != kSmokeableHash) {
            g->DisableRendering();
            SceneryGroupEnabledTable[g->GroupNumber] = 0;
        }
    }
    CommonTail();
}

void DisableAllSceneryGroups(bool force) {
    for (int i = 0; i < NumSceneryGroups; ++i) {
        SceneryGroup *g = SceneryGroupList[i];
        // Without force, groups already at 0 are skipped; with it, their override records are
        // written again.
        if (g->NameHash == kSmokeableHash || (!force && SceneryGroupEnabledTable[g->GroupNumber] == 0))
            continue;
        g->DisableRendering();
        SceneryGroupEnabledTable[g->GroupNumber] = 0;
    }
    CommonTail();
}

// Sections are not made unique: two enabled groups naming the same section give it twice.
int GetEnabledRaceSpecificSections(int *out, int max) {
    int n = 0;
    for (int i = 0; i < NumSceneryGroups && n < max; ++i) {
        const SceneryGroup *g = SceneryGroupList[i];
        if (g->RaceSpecificSectionNumber && SceneryGroupEnabledTable[g->GroupNumber])
            out[n++] = g->RaceSpecificSectionNumber;
    }
    return n;
}

int LoaderSceneryGroup(bChunk *chunk) {
    if (!chunk || chunk->GetID() != BCHUNK_SCENERY_GROUP)
        return 0;
    char *data = chunk->GetData();
    const int size = chunk->GetSize();
    // Checked whole before any record is linked.
    int count = 0;
    for (int at = 0; at < size; ++count) {
        const char *problem = nullptr;
        const auto *g = reinterpret_cast<const SceneryGroup *>(data + at);
        // The order of the tests matters: the header must fit before its fields are read, and a
        // negative object count must be caught before RecordSize could turn it into a step that
        // stands still or goes back. Three objects take (6 + 25) & ~3 = 28 bytes.
        if (size - at < 20)
            problem = "is cut short of its header";
        else if (g->NumObjects < 0 || SceneryGroup::RecordSize(g->NumObjects) > size - at)
            problem = "has more objects than the chunk holds";
        else if (g->GroupNumber < 0 || g->GroupNumber >= kNumSceneryGroups)
            problem = "has a group number outside the 4096 of the enabled table";
        else if (count >= kMaxSceneryGroups)
            problem = "is past the 1024 groups a region may have";
        if (problem) {
            // The ID matched, so a refused chunk still counts as handled; the list and count from
            // before stay as they were.
            bReleasePrintf("Scenery: scenery groups of %d bytes refused: group %d %s\n", size, count,
                           problem);
            return 1;
        }
        at += SceneryGroup::RecordSize(g->NumObjects);
    }
    NumSceneryGroups = 0;
    for (int at = 0; at < size;) {
        auto *g = reinterpret_cast<SceneryGroup *>(data + at);
        SceneryGroupList[NumSceneryGroups++] = g;
        at += SceneryGroup::RecordSize(g->NumObjects);
    }
    return 1;
}

int UnloaderSceneryGroup(bChunk *chunk) {
    if (!chunk || chunk->GetID() != BCHUNK_SCENERY_GROUP)
        return 0;
    // The first record sits at the start of its chunk, so a different address means the list
    // belongs to another chunk and must survive this unload.
    if (NumSceneryGroups > 0 && reinterpret_cast<char *>(SceneryGroupList[0]) != chunk->GetData())
        return 1;
    for (unsigned char &e : SceneryGroupEnabledTable)
        e = 0;
    SceneryGroupEnabledTable[0] = 1;
    NumSceneryGroups = 0;
    return 1;
}

bChunkLoader bChunkLoaderSceneryGroup(BCHUNK_SCENERY_GROUP, LoaderSceneryGroup, UnloaderSceneryGroup);

void SetOverRideRainIntensity(float intensity) {
    rainOverrideIntensity = intensity;
}

float GetOverRideRainIntensity() {
    return rainOverrideIntensity;
}
