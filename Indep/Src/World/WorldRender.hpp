#pragma once
// What the frame display asks of the track's world: sky, scenery culling
// and stuffing, world models, clans, the best line, the accumulation-buffer
// flush. The scenery, sky and models are drawn by their modules when they
// exist; until then each call is recorded in the frame trace.

#include "Lumivex/eModel.hpp"
#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"

#include <cstdint>

class View;
class eView;

enum SKY_LAYER {
    SKY_LAYER_BLUE = 0,
    SKY_LAYER_CLOUDS = 1,
    SKY_LAYER_OVERCAST = 2,
    SKY_LAYER_LOWREZ = 3,
    SKY_LAYER_REFLECTION = 4,
    SKY_NUM_LAYERS = 5,
};

constexpr unsigned int kSkydomeNameHash = 0xBE43EDBBu;     // SKYDOME
constexpr unsigned int kSkySpecularNameHash = 0x90F70174u; // SKY_SPECULAR

// The sky: the dome around the camera of each view (the main dome for the
// player views, an environment-map dome for the others) and the sun's
// specular model in the specular views. Development switches below.
extern int EnableSky;
extern int DrawSky;
extern int DrawSkyEnvMap;
extern float MainSkyScale;
extern int layerEnum; // -1 all layers
extern int deblayer[SKY_NUM_LAYERS];
// The sky models come from the model pool in the arena (their list links
// are 32-bit offsets); null until the first sky load.
extern eModel *SkydomeModel;
extern eModel *SkydomeEnvmapModel;
extern eModel *SkySpecularModel;
extern bMatrix4 SkydomeLocalWorld;
extern bMatrix4 SkydomeLocalReflectedWorld;
extern bMatrix4 SkySpecularLocalWorld;
// Sets up a sky model of a loaded solid; a dome placed as scenery takes the
// instance's matrix and is no longer drawn as scenery.
bool SkyInitModel(eModel *model, bMatrix4 *matrix, unsigned int name_hash);
// When a loading cycle finishes, and on track and front-end unload.
void NotifySkyLoader();
void NotifySkyUnloader();
void StuffSkyLayer(View *view, SKY_LAYER layer);
void StuffSpecular(View *view);

struct SceneryInfo;
struct SceneryInstance;
struct ScenerySectionHeader;
struct ePcaBlendData;

// The vertex-colour data of one draw of `model` with colour set `index`
// (-1 none), in frame memory: null when the solid has no PCA weights, the
// index is -1 or frame memory is used up.
ePcaBlendData *FramePcaBlendData(eModel *model, int index);

// One chosen model of an instance for a view: the model's address with the
// visibility state (1 partly, 2 wholly inside) in its two low bits, the
// instance matrix in frame memory (null for world-space instances).
struct SceneryDrawInfo {
    uintptr_t pModel;
    bMatrix4 *pMatrix;
    SceneryInstance *SceneryInst;
    eModel *GetModel() const { return reinterpret_cast<eModel *>(pModel & ~uintptr_t(3)); }
    int GetState() const { return static_cast<int>(pModel & 3); }
};

struct SceneryCullInfo {
    View *pView;
    int ExcludeFlags;
    SceneryDrawInfo *pFirstDrawInfo;
    SceneryDrawInfo *pCurrentDrawInfo;
    SceneryDrawInfo *pTopDrawInfo;
    bVector3 Position;
    bVector3 Direction;
    float H;
    int PrecullerSectionNumber; // -1 preculling off
    int DebugObjectsInView;
    int DebugObjectsVisibleInView;
    int DebugDrawCalls;
    struct eVectorizedVisibliltyInfo *vectorizedVisibilityInfo; // the base vectorised builder's sizes
};

constexpr int kNumSceneryDrawInfos = 3500;
extern SceneryDrawInfo SceneryDrawInfoTable[kNumSceneryDrawInfos];

// The scenery of one frame: the views that show it, culled once for all of
// them and then drawn view by view.
class GrandSceneryCullInfo {
public:
    static constexpr int kMaxCullInfos = 12;

    void Init() { NumCullInfos = 0; }
    // A thirteenth view is refused with a message; the rest of the frame goes on.
    void SetupSceneryCullInfo(View *view, int flags);
    void DoCulling();
    void StuffScenery(View *view, int flags);
    int GetExcludeFlags(View *view) const;
    void CullView(SceneryCullInfo &info);
    int WhatSectionsShouldWeDraw(int *out, int max, const SceneryCullInfo &info);

    SceneryCullInfo SceneryCullInfos[kMaxCullInfos];
    int NumCullInfos = 0;
    SceneryDrawInfo *pFirstDrawInfo = nullptr;
    SceneryDrawInfo *pCurrentDrawInfo = nullptr;
    SceneryDrawInfo *pTopDrawInfo = nullptr;
};

// With RecordCullingStats, each frame's draw infos and their polygons are counted here.
struct SceneryCullingStatistics {
    uint64_t Frames = 0;
    uint64_t DrawInfos = 0;
    uint64_t Polygons = 0;
};
extern int RecordCullingStats;
extern SceneryCullingStatistics SceneryCullingStats;

void TreeCull(ScenerySectionHeader *section, SceneryCullInfo &info);
void DrawAScenery(ScenerySectionHeader *section, int instance, SceneryCullInfo &info, int state);
void ApplyWindTransform(SceneryCullInfo &info, bMatrix4 *matrix, unsigned char sway, unsigned char wspeed);
// The light flares at the position markers of an instance's low model, into
// the frame's flare pool for the views that draw scenery flares.
void AddSceneryFlare(SceneryCullInfo &info, SceneryInfo &scenery_info, const SceneryInstance &instance);
// The CRC-32 of every scenery flare position this frame's culling produced
// (development check of the culling's output).
extern unsigned int AllFlareChecksum;
// The pixel size of an instance for a view (0 behind the camera).
int ScenerySizeInPixels(const SceneryCullInfo &info, const SceneryInstance &instance, float radius);

enum ePrecullerMode {
    PRECULLER_MODE_OFF = 0,
    PRECULLER_MODE_ON = 1,
    PRECULLER_MODE_BLINKING = 2,
    PRECULLER_MODE_HIGH_SPEED = 3,
};

// Cells where preculling is switched off while the camera is in them.
struct PrecullerBooBooManager {
    uint8_t BitField[2048];
    void Reset();
    static int GetSectionNumber(const bVector3 &position);
    uint8_t *GetByte(int cell) { return &BitField[(cell >> 3) & 2047]; }
    static uint8_t GetBit(int cell) { return static_cast<uint8_t>(1 << (cell & 7)); }
};
extern PrecullerBooBooManager gPrecullerBooBooManager;
extern int PrecullerMode;
extern float EnablePrecullingSpeed;
extern float SceneryCullingExtraRadius;
extern int far_clip_size_MAIN;
extern float Psx2EnvMapRestShadowHeight, Psx2EnvMapUpShadowHeight;
extern unsigned int AllSceneryChecksum;
extern int CurrentZoneNumber;
// "TRACKS\PrecullerBooBooScript.hoo" for the loaded track.
void LoadPrecullerBooBooScripts();
bool LoadPrecullerBooBooScript(const char *file, bool reset);

void RenderWorldModels(View *view, int exclude_flags, bool render_cars, bool render_scenery);
void RenderClans(eView *view);
void RenderVisibleZones(eView *view);
void RenderTrackRoutes(eView *view);
void RenderTrackMarkers(eView *view);
// ---- best-line arrows: quads on the road along the best racing line,
// green below the line's speed and red above it, fading with distance.

struct ePoly;

struct BestLineNormal {
    float mNormal[3]; // renderer axes
    uint32_t mPad;    // 1: cached

    bVector3 Normal() const { return bVector3(mNormal[0], mNormal[1], mNormal[2]); }
    void SetNormal(const bVector3 &n) { mNormal[0] = n.x, mNormal[1] = n.y, mNormal[2] = n.z; }
    bool Cached() const { return mPad != 0; }
    void SetCached() { mPad = 1; }
    void SetNotCached() { mPad = 0; }
    int PadAsINT() const { return static_cast<int>(mPad); }
};
static_assert(sizeof(BestLineNormal) == 16);

constexpr int kBestLineNormals = 2000;
extern BestLineNormal *gbest_line_normal;
extern int bBestLineOn;
extern int normal_size;

// The cache, once (renderer start-up after the global chunks).
void InitBestLine();
// Forgets every cached normal (each world load).
void ResetBestLine();
void RenderBestLine(View *view);
// Prints how many arrows the race drew that could be seen, and the most
// opaque of them, and starts the count again (world shutdown).
void ReportBestLine();
// How far the first player's car is off the road (0 when it has no
// driver model), and where it is (left as it was then).
void GetDistanceOffRoad(float *distance, bVector3 *position);
void MakeBestlinePoly(ePoly *poly, const bVector3 &cur, const bVector3 &prev, const bVector3 &side, int alpha,
                      float redness, int flags);
void GetEndPoints(const bVector3 &centre, const bVector3 &offset, bVector3 *plus, bVector3 *minus);
bool IsVisible(const bVector3 &point, const bVector3 &box_min, const bVector3 &box_max,
               float max_distance_squared);
// An arrow's opacity at a distance from the car, under the ceiling.
int BestLineAlpha(float distance, int ceiling);
// The ceiling as the car leaves the road.
int BestLineAlphaCeiling(float distance_off_road);
// The speed smear's history is to be discarded after this frame.
extern int FACflush;
// Asks for the flush after the next frame (camera cuts and resets).
void FlushAccumulationBuffer();
int QueryFlushAccumulationBuffer();
// The frame after the request has been drawn without the history.
void AccumulationBufferFlushed();

// A module drawing into the world pass (RenderWorldModels with scenery),
// for tools and tests that put models into a frame before the world's
// own modules exist; null for none.
extern void (*WorldModelsHook)(View *view);
