/*
 * Leaves a named note in the frame trace for a pass and touches neither the packet chains nor any
 * state of its own.
 */
#include "Lumivex/eScreenEffectsE.hpp"

#include "Lumivex/eView.hpp"
#include "Render/FrameTrace.hpp"

int eAttachDepthIntoAlpha(eDmaChain *) {
    FrameTraceNote("eAttachDepthIntoAlpha");
    return 0;
}
void eAttachFog(eDmaChain *, int, FogType type) {
    FrameTraceNote("eAttachFog", -1, type);
}
void eAttachSmear2(eDmaChain *, int, float) {
    FrameTraceNote("eAttachSmear2");
}
void eAttachDepthOfField(eDmaChain *, int, int) {
    FrameTraceNote("eAttachDepthOfField");
}
void eAttachPIXELATE(eView *view, eDmaChain *, eDmaChain *) {
    // A null view is noted as -1 rather than dereferenced.
    FrameTraceNote("eAttachPIXELATE", view ? view->GetID() : -1);
}
void eAttachBlur(eView *view, eDmaChain *, eDmaChain *, float, float, int) {
    FrameTraceNote("eAttachBlur", view ? view->GetID() : -1);
}
// A drop of size 0 is not drawn.
void RainDrop(eView *view, float, float, float, float size) {
    // Written as a positive test, so a negative or NaN size leaves no note either.
    if (size > 0.0f)
        FrameTraceNote("RainDrop", view ? view->GetID() : -1);
}
