#include "Render/FrameTrace.hpp"
#include "Render/View.hpp"
#include "AI/GPS.hpp"

namespace {
bool gEngaged = false;
}

bool GPS_IsEngaged() {
    return gEngaged;
}

void GPS_Engage(bool engaged) {
    gEngaged = engaged;
}

void RenderGpsArrows(View *view) {
    if (GPS_IsEngaged())
        FrameTraceNote("Gps::Render", view ? view->GetID() : -1);
}

void RenderGpsArrows(eView *view) {
    RenderGpsArrows(static_cast<View *>(view));
}
