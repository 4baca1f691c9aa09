#pragma once
// What the frame display asks of the track's world: sky, scenery culling
// and stuffing, world models, clans, the best line, the accumulation-buffer
// flush. The scenery, sky and models are drawn by their modules when they
// exist; until then each call is recorded in the frame trace.

#include "Lumivex/eModel.hpp"
#include "Nokra/bMatrix.hpp"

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
extern eModel SkydomeModel;
extern eModel SkydomeEnvmapModel;
extern eModel SkySpecularModel;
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

// The scenery cull records of one frame, one per view at most.
class GrandSceneryCullInfo {
public:
    struct Record {
        View *pView;
        int ExcludeFlags;
    };
    static constexpr int kMaxCullInfos = 16;

    void Init() { NumCullInfos = 0; }
    void SetupSceneryCullInfo(View *view, int flags);
    void DoCulling();
    void StuffScenery(View *view, int flags);
    int GetExcludeFlags(View *view) const;

    Record CullInfos[kMaxCullInfos] = {};
    int NumCullInfos = 0;
};

void RenderWorldModels(View *view, int exclude_flags, bool render_cars, bool render_scenery);
void RenderClans(eView *view);
void RenderVisibleZones(eView *view);
void RenderTrackRoutes(eView *view);
void RenderTrackMarkers(eView *view);
void RenderBestLine(View *view);
// The best-line arrows' start-up; no arrows exist before a race loads.
inline void InitBestLine() {}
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
