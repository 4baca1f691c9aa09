#include "Lumivex/eView.hpp"
#include "Render/FrameTrace.hpp"
#include "Lumivex/eEnvMapE.hpp"

#include "Render/View.hpp"

void eInitEnvMap() {}

int IsFaceEnabled(int) {
    return 0;
}

int GetEnvmapViewID(int face) {
    return face >= 0 && face < NUM_ENVMAP_FACES ? EVIEW_ENVMAP0F + face : EVIEW_NONE;
}

int GetEnvmapFace(int view_id) {
    return view_id - EVIEW_ENVMAP0F;
}

void eCreateEnvMapPrims(eRenderTarget *) {
    FrameTraceNote("eCreateEnvMapPrims");
}

void eDisplayEnvRenderTargets(eView *view) {
    FrameTraceNote("eDisplayEnvRenderTargets", view ? view->GetID() : -1);
}
