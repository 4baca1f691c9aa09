#pragma once
// Route guidance.

// True while route guidance is engaged.
bool GPS_IsEngaged();
void GPS_Engage(bool engaged);

class View;
class eView;
// The route guidance's arrows into the current target (none drawn until
// route guidance has a renderer).
void RenderGpsArrows(View *view);
void RenderGpsArrows(eView *view);
