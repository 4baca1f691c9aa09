#include "World/WorldRender.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Render/FrameTrace.hpp"
#include "Render/View.hpp"

int EnableSky = 1;
int FACflush = 0;
void (*WorldModelsHook)(View *view) = nullptr;

namespace {
int IdOf(const eView *view) {
    return view ? view->GetID() : -1;
}
} // namespace

void StuffSkyLayer(View *view, SKY_LAYER layer) {
    if (EnableSky)
        FrameTraceNote("StuffSkyLayer", IdOf(view), layer);
}

void StuffSpecular(View *view) {
    if (EnableSky)
        FrameTraceNote("StuffSpecular", IdOf(view));
}

void GrandSceneryCullInfo::SetupSceneryCullInfo(View *view, int flags) {
    FrameTraceNote("SetupSceneryCullInfo", IdOf(view), flags);
    for (int i = 0; i < NumCullInfos; ++i)
        if (CullInfos[i].pView == view)
            return;
    if (NumCullInfos < kMaxCullInfos)
        CullInfos[NumCullInfos++] = {view, flags};
}

void GrandSceneryCullInfo::DoCulling() {
    FrameTraceNote("DoCulling", -1, NumCullInfos);
}

void GrandSceneryCullInfo::StuffScenery(View *view, int flags) {
    FrameTraceNote("StuffScenery", IdOf(view), flags);
}

int GrandSceneryCullInfo::GetExcludeFlags(View *view) const {
    for (int i = 0; i < NumCullInfos; ++i)
        if (CullInfos[i].pView == view)
            return CullInfos[i].ExcludeFlags;
    return 0;
}

void RenderWorldModels(View *view, int exclude_flags, bool render_cars, bool render_scenery) {
    FrameTraceNote(render_cars ? "RenderWorldModels(cars)" : "RenderWorldModels", IdOf(view), exclude_flags);
    if (render_scenery && WorldModelsHook)
        WorldModelsHook(view);
}

void RenderClans(eView *view) {
    FrameTraceNote("RenderClans", IdOf(view));
}
void RenderVisibleZones(eView *) {}
void RenderTrackRoutes(eView *) {}
void RenderTrackMarkers(eView *) {}

void RenderBestLine(View *view) {
    int on = 0;
    gTheDALManager.GetInt(DAL_OPTIONS_BESTLINE, on, -1, -1, -1);
    if (on)
        FrameTraceNote("RenderBestLine", IdOf(view));
}

void FlushAccumulationBuffer() {
    FACflush = 1;
}

int QueryFlushAccumulationBuffer() {
    return FACflush;
}

void AccumulationBufferFlushed() {
    FACflush = 0;
}
