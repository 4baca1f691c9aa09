#pragma once
// The matrices that carry view-space points into guard-band clip space and
// into GS screen coordinates for three depth ranges, and a view's
// projection; and the screen overlays of the mirror and the letterboxes.

#include "Nokra/bMatrix.hpp"

#include <cstdint>

class eView;
class eTexture;

extern float ZRanges[2][6];
extern float globmod[2];
extern float CenterX, CenterY;
extern int bAutoK;
extern uint16_t aBaselineFovMip;
extern float ClipGBVolumeScaleX, ClipGBVolumeScaleXDisp, ClipGBVolumeScaleY;
extern int zxxyz;

// Pixels at which the horizontal field of view `alpha` spans the view's
// target; 10.0 for a zero angle.
float CalculateH(unsigned short alpha, eView *view);
void UpdateProjMatrix(bMatrix4 *pProjectionMatrix, float proj_w, float proj_h, float nearz, float farz);
void CreateViewMatricies(eView *view, bMatrix4 *view_to_screen, bMatrix4 *view_clipgb,
                         bMatrix4 *clip_to_screen0, bMatrix4 *clip_to_screen1, bMatrix4 *clip_to_screen2,
                         bMatrix4 *view_proj, float force_near_z, float force_far_z,
                         float force_screen_far_z);
// The renderer's handles of the mirror, mirror-mask and solid-grey
// textures, bound by name at start-up.
extern eTexture TextureRVMInfo, TextureRVMMask, TextureSolidGrey, TextureRainDropMask;
void eInitViewOverlays();
// The mirror's overlay images into the mirror view.
void OverlayRVMImages();
// The mirror's picture into `view`.
void DisplayRVMs(eView *view);
// The picture-in-picture inset's picture into `view`, at the mirror's place.
void DisplayPIP(eView *view);
void DisplayLetterBoxes();
