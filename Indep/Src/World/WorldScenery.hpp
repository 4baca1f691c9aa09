#pragma once
// World settings that cinematics override: scenery detail and groups,
// precipitation and face pixelation.

// The scenery detail level forced on every section; -1 forces none.
extern int ForceAllSceneryDetailLevels;
void DisableSceneryGroup(unsigned int nameHash);
bool IsSceneryGroupDisabled(unsigned int nameHash);

// One byte per scenery group number, non-zero while the group is enabled.
constexpr int kNumSceneryGroups = 4096;
extern unsigned char SceneryGroupEnabledTable[kNumSceneryGroups];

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
