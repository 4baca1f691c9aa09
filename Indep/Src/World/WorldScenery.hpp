#pragma once

#include <cstdint>
// World settings that cinematics override: scenery detail and groups,
// precipitation and face pixelation.

// The scenery detail level forced on every section; -1 forces none.
extern int ForceAllSceneryDetailLevels;

// One byte per scenery group number: 0 disabled, bit 1 enabled, 2 drawn
// mirrored, 4 a drive-through barrier. Group 0 is always on.
constexpr int kNumSceneryGroups = 4096;
extern unsigned char SceneryGroupEnabledTable[kNumSceneryGroups];

struct bChunk;
constexpr unsigned int BCHUNK_SCENERY_GROUP = 0x34109;

// A named set of scenery instances (their override records) switched on,
// off or mirrored together; the records are used in place.
struct SceneryGroup {
    uint32_t Next, Prev; // run time
    uint32_t NameHash;
    int16_t GroupNumber;
    int16_t NumObjects;
    int8_t BarrierFlag;
    int8_t DriveThroughBarrierFlag;
    int16_t RaceSpecificSectionNumber; // 0 none
    uint16_t OverrideInfoNumbers[1];   // NumObjects of them

    static int RecordSize(int num_objects) { return (2 * num_objects + 22 + 3) & ~3; }
    void EnableRendering(bool mirrored);
    void DisableRendering();
};

constexpr int kMaxSceneryGroups = 1024;
extern SceneryGroup *SceneryGroupList[kMaxSceneryGroups];
extern int NumSceneryGroups;

SceneryGroup *FindSceneryGroup(unsigned int nameHash);
void EnableSceneryGroup(unsigned int nameHash, bool mirrored);
void DisableSceneryGroup(unsigned int nameHash);
// Loaded and switched off.
bool IsSceneryGroupDisabled(unsigned int nameHash);
void UpdateAllSceneryGroups(bool (*filter)(unsigned int nameHash));
void DisableAllSceneryGroups(bool force);
// The race-specific sections of the enabled groups, up to max; the count.
int GetEnabledRaceSpecificSections(int *out, int max);
// The groups chunk; a bad record refuses the whole chunk with a message.
int LoaderSceneryGroup(bChunk *chunk);
int UnloaderSceneryGroup(bChunk *chunk);

extern int PrecipitationEnable;
// Stores the forced rain intensity (race set-up, cinematics, scripts).
void SetOverRideRainIntensity(float intensity);
float GetOverRideRainIntensity();

#include "Nokra/bVector.hpp"

#include <cstdint>

#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"

class eView;

// A track box of the loaded track, in the track's Z-up frame: rows 0-2 of
// the matrix its axes, row 3 its centre; Dims its half extents.
struct TrackOBB {
    uint32_t TypeNameHash;
    uint8_t Pad[12];
    bMatrix4 Matrix;
    bVector3 Dims;
};
static_assert(sizeof(TrackOBB) == 96);
// The name hash of "BCHUNK_TRACK_OBB" with bit 31 cleared.
constexpr unsigned int BCHUNK_TRACK_OBB = 0x62A653A0;
// The loaded track's boxes (the chunk named "BCHUNK_TRACK_OBB").
int GetNumTrackOBBs();
// Box i, or null outside the table.
const TrackOBB *GetTrackOBB(int i);
int LoaderTrackOBB(struct bChunk *chunk);
int UnloaderTrackOBB(struct bChunk *chunk);
extern TrackOBB *TrackOBBTable;
extern int NumTrackOBBs;

// A screen rectangle over one world point (a character's face) that the
// renderer pixelates in player view 1.
class FacePixelation {
public:
    static int mPixelationOn;
    static float mWidth;
    static float mHeight;
    static bVector3 mWorldPos;

    explicit FacePixelation(eView *view) : MyView(view) {}
    void SetLocation(const bVector3 &world) { mWorldPos = world; }
    // While racing with pixelation on: the screen position of the point.
    void Render();
    void GetData(float *x, float *y, float *w, float *h) const;

    eView *MyView;
    float mScreenX = 0.0f;
    float mScreenY = 0.0f;
};
