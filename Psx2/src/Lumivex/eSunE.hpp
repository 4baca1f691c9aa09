#pragma once
// The sun drawn in a player view: the first layers of the current sun
// description as screen quads at the sun's screen position, each queued as
// an occlusion-tested flare (StuffSun, declared with the flares).

extern int num_sun_layers;
// A fixed screen position for the sun when either is non-zero.
extern float SunPosX, SunPosY;
