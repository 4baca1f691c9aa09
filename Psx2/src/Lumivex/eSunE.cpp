/*
 * Projects the sun into the player view and, when it lies in front of the camera and inside the
 * scissor rectangle, queues a rotated quad for each usable layer as an OccludedFlare.
 * SetCurrentSunInfo runs first because SunInfo is read right after it.
 */
#include "Lumivex/eSunE.hpp"

#include "Camera/Camera.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eOccludedFlareE.hpp"
#include "Lumivex/ePolyE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Lumivex/eView.hpp"
#include "Nokra/bMath.hpp"
#include "Render/Flares.hpp"
#include "Render/FrameTrace.hpp"
#include "Render/View.hpp"
#include "World/Rain.hpp"
#include "World/Sun/Sun.hpp"
#include "World/SunAndSky.hpp"

#include <cmath>

int num_sun_layers = 3;
float SunPosX = 0.0f, SunPosY = 0.0f;

void StuffSun(eView *view) {
    FrameTraceNote("StuffSun", view ? view->GetID() : -1);
    SetCurrentSunInfo();
    if (!SunInfo || !view || !view->GetCamera() || !MainDraw0Context)
        return;
    SunInfo->SunLayers[2].OffsetX = SunInfo->SunLayers[2].OffsetY = 0.0f;
    const float W = static_cast<float>(MainDraw0Context->ScissorW);
    const float H = static_cast<float>(MainDraw0Context->ScissorH);
    const float zf = MainDraw0Context->ZMax - 2.0f;

    const CameraParams &cam = view->GetCamera()->GetCurrentKey();
    const bVector4 *sky = SunAndSky::Get()->GetVisibleSunPosition();
    // The sky gives the sun relative to the camera, so the camera position is added to get a world
    // point.
    const bVector3 p(sky->x + cam.Position.x, sky->y + cam.Position.y, sky->z + cam.Position.z);
    const bMatrix4 &m = cam.Matrix;
    // This is the z row of the camera matrix; it tells a sun behind the camera, which a screen
    // position alone does not show. SunPosX and SunPosY replace the screen position but not this
    // depth.
    const float depth = p.x * m.v0.z + p.y * m.v1.z + p.z * m.v2.z + m.v3.z;
    bVector3 screen;
    view->GetScreenPosition(&screen, &p);
    float x = screen.x, y = screen.y;
    if (SunPosX != 0.0f || SunPosY != 0.0f)
        x = SunPosX, y = SunPosY;
    if (depth < 0.0f || x < 0.0f || x > W || y < 0.0f || y > H)
        return;

    const int layers = num_sun_layers < 6 ? num_sun_layers : 6;
    float largest = 0.0f;
    for (int i = 0; i < layers; ++i) {
        const SunLayer &l = SunInfo->SunLayers[i];
        if (l.Texture == SUNTEX_CENTER && l.Size > largest)
            largest = l.Size;
    }
    const float clouds = static_cast<View *>(view)->Precipitation
                             ? static_cast<View *>(view)->Precipitation->CloudIntensity
                             : 0.0f;
    for (int i = 0; i < layers; ++i) {
        const SunLayer &l = SunInfo->SunLayers[i];
        if (l.Texture < 0 || l.Texture >= NUM_SUN_TEXTURES)
            continue; // a layer naming no sun texture is left out
        TextureInfo *t = SunTextures[l.Texture];
        const float intensity = l.IntensityScale * (1.0f - clouds);
        if (!t || intensity == 0.0f)
            continue;
        const float half = l.Size / 2.0f;
        // The sweep turns the layer as the sun crosses the screen, 65536 being a full turn: with W
        // 640, largest 0, x 320 and an amount of 1 it adds 32768, half a turn.
        const float sweep = l.SweepAngleAmount * ((x + largest) / (W + 2.0f * largest)) * 65536.0f;
        const unsigned short angle = static_cast<unsigned short>(
            static_cast<unsigned int>(l.Angle + static_cast<int>(sweep)) & 0xFFFF);
        const float c = bCos(angle), s = bSin(angle);
        // Centre-to-corner offsets of the turned square; at angle 0 both equal half, so the
        // corners are cx and cy plus or minus half.
        const float lx = half * (c - s), ly = half * (s + c);
        const float cx = x + l.OffsetX, cy = y + l.OffsetY;
        ePoly poly;
        poly.SetFlags(0);
        poly.SetFlailer(0);
        const float z = i == 0 ? 1.0f : zf;
        poly.Vertices[0] = bVector3(cx - ly, cy - lx, z);
        poly.Vertices[1] = bVector3(cx + lx, cy - ly, z);
        poly.Vertices[2] = bVector3(cx + ly, cy + lx, z);
        poly.Vertices[3] = bVector3(cx - lx, cy + ly, z);
        // An intensity of 0.5 gives 64 and 1.0 gives 128, which the GS takes as full alpha.
        const uint8_t alpha = static_cast<uint8_t>(static_cast<int>(std::fabs(intensity) * 128.0f));
        for (auto &colour : poly.Colours) {
            colour[0] = l.Colour[0];
            colour[1] = l.Colour[1];
            colour[2] = l.Colour[2];
            colour[3] = alpha;
        }
        new OccludedFlare(cx, cy, poly, t, view);
    }
}
