#pragma once
// What the frame display asks of the track's world: sky, scenery culling
// and stuffing, world models, clans, the best line, the accumulation-buffer
// flush. The scenery, sky and models are drawn by their modules when they
// exist; until then each call is recorded in the frame trace.

class View;
class eView;

enum SKY_LAYER {
    SKY_LAYER_BLUE = 0,
    SKY_LAYER_CLOUDS = 1,
    SKY_LAYER_OVERCAST = 2,
    SKY_LAYER_LOWREZ = 3,
    SKY_LAYER_REFLECTION = 4,
};

extern int EnableSky;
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
