/*
 * Builds a view's transforms from its camera key and render target, and draws the mirror, inset
 * and letterbox quads over the picture. CreateViewMatricies also stores the lens values it derives
 * (near, far, H, field of view, direction) in the view and FovBias in the target. Matrices are
 * written for row vectors, with the translation in the last row and view z carried into w. The
 * overlays share the quad helpers and draw only when the views and targets they need are active.
 * OverlayRVMImages draws into the mirror's target, which DisplayRVMs then uses as a texture.
 */
#include "Lumivex/eViewMatricesE.hpp"
#include "Lumivex/ePassesE.hpp"

#include "Camera/Camera.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eMathE.hpp"
#include "Lumivex/ePolyE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Lumivex/eView.hpp"
#include "Lumivex/eViewPlat.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bMath.hpp"
#include "Render/View.hpp"

#include <bit>
#include <cstring>

namespace {
constexpr float F(uint32_t bits) {
    return std::bit_cast<float>(bits);
}
} // namespace

// Row 1 serves PSMZ24 targets and row 0 the others. Each row holds three pairs of screen depths,
// far plane first and near plane second, one pair for each clip_to_screen matrix.
float ZRanges[2][6] = {
    {F(0x40000010u), F(0x40400000u), F(0x40000040u), F(0x404147AEu), F(0x40000040u), F(0x404153EFu)},
    {F(0x40000010u), F(0x40800000u), F(0x40000040u), F(0x40802000u), F(0x40900000u), F(0x40F00000u)},
};
// Scales the depth pairs of the matching ZRanges row.
float globmod[2] = {1.0f, 1.0f};
float CenterX = 2048.0f, CenterY = 2048.0f;
// Nonzero divides the view-to-screen matrices by H, which leaves the projected point unchanged but
// makes w equal z / H.
int bAutoK = 1;
uint16_t aBaselineFovMip = 0x4000;
float ClipGBVolumeScaleX = 0.5f;
float ClipGBVolumeScaleY = 0.909f;
int zxxyz = 1;

eTexture TextureRVMInfo, TextureRVMMask, TextureSolidGrey, TextureRainDropMask;

namespace {

// Angles are 16-bit with 65536 to the full turn. The cosine reaches zero at a quarter turn,
// 0x4000, so callers pass half the field of view.
float TanOf(uint16_t angle) {
    return bSin(static_cast<bAngle>(angle)) / bCos(static_cast<bAngle>(angle));
}

void Rows(bMatrix4 *m, bVector4 a, bVector4 b, bVector4 c, bVector4 d) {
    m->v0 = a, m->v1 = b, m->v2 = c, m->v3 = d;
}

// The mirror's quad: plain screen mapping, full colour, mirrored left to
// right.
ePoly MirrorQuad() {
    ePoly poly;
    poly.flags = 0;
    for (auto &colour : poly.Colours)
        colour[0] = colour[1] = colour[2] = colour[3] = 128;
    // In the corner order of Corners, u runs from 1 at the left to 0 at the right, which does the
    // mirroring. Both functions have to keep the same order.
    const float uv[4][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i)
        poly.UVs[i][0] = uv[i][0], poly.UVs[i][1] = uv[i][1];
    return poly;
}

// Goes round from top left through top right and bottom right to bottom left.
void Corners(ePoly &poly, float x0, float y0, float x1, float y1, float z) {
    poly.Vertices[0] = bVector3(x0, y0, z);
    poly.Vertices[1] = bVector3(x1, y0, z);
    poly.Vertices[2] = bVector3(x1, y1, z);
    poly.Vertices[3] = bVector3(x0, y1, z);
}

// The mirror view and its target, when both are active.
eView *ActiveMirror() {
    // A non-null result also guarantees a render target, which the callers use without checking
    // again.
    eView *mirror = View::GetView(EVIEW_PLAYER1_RVM);
    eRenderTarget *target = mirror ? mirror->GetRenderTarget() : nullptr;
    return mirror && mirror->Active && target && target->Active ? mirror : nullptr;
}

// These views take ClipGBVolumeScaleXDisp for the guard band's width; the others take
// ClipGBVolumeScaleX.
bool IsPlayerView(int id) {
    return id == EVIEW_PLAYER1 || id == EVIEW_PLAYER2 || id == EVIEW_PLAYER1_SMOKE ||
           id == EVIEW_PLAYER2_SMOKE || id == EVIEW_PLAYER1_SPECULAR || id == EVIEW_PLAYER2_SPECULAR;
}

} // namespace

float CalculateH(unsigned short alpha, eView *view) {
    // Half the target's width over the tangent of half the angle: a 640-pixel scissor at 0x4000
    // (90 degrees) gives 320 / 1 = 320. Without a view or target the width counts as 0, and so
    // does the result.
    float t = TanOf(static_cast<uint16_t>(alpha >> 1));
    if (t == 0.0f)
        return 10.0f;
    eRenderTarget *target = view ? view->GetRenderTarget() : nullptr;
    return static_cast<float>((target ? target->ScissorW : 0) >> 1) / t;
}

void UpdateProjMatrix(bMatrix4 *p, float proj_w, float proj_h, float nearz, float farz) {
    // After division by w, the near plane lands on depth 0 and the far plane on 1. The negated
    // proj_h turns y over.
    const float q = farz / (farz - nearz);
    Rows(p, {proj_w, 0, 0, 0}, {0, -proj_h, 0, 0}, {0, 0, q, 1}, {0, 0, -nearz * q, 0});
}

void CreateViewMatricies(eView *view, bMatrix4 *view_to_screen, bMatrix4 *view_clipgb,
                         bMatrix4 *clip_to_screen0, bMatrix4 *clip_to_screen1, bMatrix4 *clip_to_screen2,
                         bMatrix4 *view_proj, float force_near_z, float force_far_z, float) {
    // Without a camera or target nothing is written, so the caller's matrices keep their old
    // contents.
    Camera *camera = view->GetCamera();
    eRenderTarget *target = view->GetRenderTarget();
    if (!camera || !target)
        return;
    const CameraParams &key = camera->GetCurrentKey();
    // A forced distance of 0 means the camera key's own. Near and far must differ, and neither may
    // be 0, for the divisions below.
    const float nearz = force_near_z != 0.0f ? force_near_z : key.NearZ;
    const float farz = force_far_z != 0.0f ? force_far_z : key.FarZ;
    const uint16_t fov = key.FieldOfView;

    // The bias is 1 at the baseline angle and grows as the view narrows: at 0x2000 (45 degrees) it
    // is tan 45 / tan 22.5, about 2.41.
    target->FovBias =
        TanOf(static_cast<uint16_t>(aBaselineFovMip >> 1)) / TanOf(static_cast<uint16_t>(fov >> 1));
    view->NearZ = nearz;
    view->FarZ = farz;
    const float H = CalculateH(fov, view);
    view->H = H;
    view->FovDegrees = static_cast<float>(fov) * 360.0f / 65536.0f;
    view->ViewDirection = key.Direction;

    const int row = target->ZBufferMode == PSMZ24 ? 1 : 0;
    const float g = globmod[row];
    const float ax = target->AspectRatioX, ay = target->AspectRatioY;
    bMatrix4 screen[3];
    for (int k = 0; k < 3; ++k) {
        const float zmin = ZRanges[row][2 * k] * g, zmax = ZRanges[row][2 * k + 1] * g;
        // Depth comes out as cz + az / z, so nearer points get larger values. With near 1, far
        // 101, zmin 2 and zmax 3, cz is 1.99 and az 1.01: z = 1 gives 3 and z = 101 gives 2.
        const float cz = (zmin * farz - zmax * nearz) / (farz - nearz);
        const float az = nearz * farz * (zmax - zmin) / (farz - nearz);
        if (bAutoK)
            Rows(&screen[k], {ax, 0, 0, 0}, {0, ay, 0, 0}, {CenterX / H, CenterY / H, cz / H, 1.0f / H},
                 {0, 0, az / H, 0});
        else
            Rows(&screen[k], {ax * H, 0, 0, 0}, {0, ay * H, 0, 0}, {CenterX, CenterY, cz, 1}, {0, 0, az, 0});
    }
    *view_to_screen = screen[0];

    const float s = IsPlayerView(view->GetID()) ? ClipGBVolumeScaleXDisp : ClipGBVolumeScaleX;
    // A point is inside the volume while |H * x / z| <= sx. At scale 0.5 that is half the scissor
    // width, exactly the horizontal field of view; a larger scale leaves room beyond the screen
    // edge.
    const float sx = static_cast<float>(target->ScissorW) * s;
    const float sy = static_cast<float>(target->ScissorH) * ClipGBVolumeScaleY;
    // These two terms put the near plane at -1 and the far plane at +1 after division by w.
    const float c = (farz + nearz) / (farz - nearz);
    const float d = -2.0f * nearz * farz / (farz - nearz);
    Rows(view_clipgb, {H / sx, 0, 0, 0}, {0, H / sy, 0, 0}, {0, 0, c, 1}, {0, 0, d, 0});
    bMatrix4 inverse;
    // The exact inverse of view_clipgb, written out by hand; a change to one needs the matching
    // change to the other. Multiplied by a screen matrix, it takes clip-space points on to the
    // screen.
    Rows(&inverse, {sx / H, 0, 0, 0}, {0, sy / H, 0, 0}, {0, 0, 0, 1.0f / d}, {0, 0, 1, -c / d});
    bMatrix4 *clip_to_screen[3] = {clip_to_screen0, clip_to_screen1, clip_to_screen2};
    for (int k = 0; k < 3; ++k)
        eMulMatrix(clip_to_screen[k], &inverse, &screen[k]);
    // The product equals screen[0] up to rounding, so the direct path agrees with going through
    // clip space.
    eMulMatrix(view_to_screen, view_clipgb, clip_to_screen0);

    // The aspect ratio scales the angle, not its tangent: fov 0x4000 with ratio 1 gives 8192, or
    // 45 degrees, and a projection scale of 1.
    const uint16_t pax = static_cast<uint16_t>(static_cast<int>(static_cast<float>(fov) * ax * 0.5f));
    const uint16_t pay = static_cast<uint16_t>(static_cast<int>(static_cast<float>(fov) * ay * 0.5f));
    bMatrix4 proj;
    UpdateProjMatrix(&proj, 1.0f / TanOf(pax), 1.0f / TanOf(pay), nearz, farz);
    eMulMatrix(view_proj, &key.Matrix, &proj);
}

void eInitViewOverlays() {
    eInitNamedTextures();
}

void OverlayRVMImages() {
    TextureInfo *rvm = TextureRVMInfo.GetTextureInfo(), *mask = TextureRVMMask.GetTextureInfo();
    if (!rvm || !mask)
        return;
    // The blend type is set on the shared texture info, even when the mirror turns out to be
    // inactive.
    mask->AlphaBlendType = TEXBLEND_BLEND;
    ePoly poly = MirrorQuad();
    eView *mirror = ActiveMirror();
    if (!mirror)
        return;
    Corners(poly, 0.0f, 0.0f, 256.0f, 64.0f, mirror->GetRenderTarget()->ZMax);
    // The order matters: the mask is blended over the image drawn first.
    mirror->Render(&poly, rvm, 0);
    mirror->Render(&poly, mask, 0);
}

void DisplayRVMs(eView *view) {
    eRenderTarget *target = view ? view->GetRenderTarget() : nullptr;
    if (!target)
        return;
    // Slightly below the target's greatest depth, by zxxyz units.
    const float z = target->ZMax - static_cast<float>(zxxyz);
    ePoly poly = MirrorQuad();
    const bool wide = eGetWidescreenOption() != 0;
    // Both widths are centred on x = 257: 180 + 154 / 2 and 154 + 206 / 2. DisplayPIP repeats this
    // rectangle, so the two must change together.
    const int x = wide ? 180 : 154, width = wide ? 154 : 206;
    const bool pal = GetVideoMode() == MODE_PAL;
    const int y = pal ? 23 : 20, height = pal ? 72 : 63;
    eView *mirror = ActiveMirror();
    if (!mirror)
        return;
    Corners(poly, static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + width),
            static_cast<float>(y + height), z);
    view->Render(&poly, mirror->GetRenderTarget()->GetTextureInfo(0), 0);
}

void DisplayPIP(eView *view) {
    eRenderTarget *target = view ? view->GetRenderTarget() : nullptr;
    eView *inset = View::GetView(EVIEW_PLAYER1_PIP);
    eRenderTarget *from = inset ? inset->GetRenderTarget() : nullptr;
    if (!target || !inset || !inset->Active || !from || !from->Active)
        return;
    // The mirror's place on the screen, the picture the right way round.
    ePoly poly = MirrorQuad();
    // Replaces the mirrored coordinates so that u runs from left to right.
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i)
        poly.UVs[i][0] = uv[i][0], poly.UVs[i][1] = uv[i][1];
    const bool wide = eGetWidescreenOption() != 0;
    const int x = wide ? 180 : 154, width = wide ? 154 : 206;
    const bool pal = GetVideoMode() == MODE_PAL;
    const int y = pal ? 23 : 20, height = pal ? 72 : 63;
    Corners(poly, static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + width),
            static_cast<float>(y + height), target->ZMax - static_cast<float>(zxxyz));
    view->Render(&poly, from->GetTextureInfo(0), 0);
}

void DisplayLetterBoxes() {
    TextureInfo *grey = TextureSolidGrey.GetTextureInfo();
    if (!grey)
        return;
    ePoly poly;
    poly.flags = 0;
    poly.Flailer = 1;
    // Zero colour makes the bars black whatever the grey texture holds.
    for (auto &colour : poly.Colours)
        colour[0] = colour[1] = colour[2] = 0, colour[3] = 128;
    for (int id : {EVIEW_PLAYER1, EVIEW_PLAYER2}) {
        eView *view = View::GetView(id);
        Camera *camera = view ? view->GetCamera() : nullptr;
        if (!camera)
            continue;
        const float h = camera->GetCurrentKey().LB_height;
        eRenderTarget *target = view->GetRenderTarget();
        // Written as a negated comparison so that a NaN height is skipped as well as zero and
        // negative ones.
        if (!(h > 0.0f) || !view->Active || !target || !target->Active)
            continue;
        const int bar = static_cast<int>(static_cast<float>(target->ScissorH) * h);
        const float left = static_cast<float>(target->ScissorX);
        // The right edge reaches two pixels past the scissor width.
        const float right = static_cast<float>(target->ScissorX + target->ScissorW + 2);
        const float tops[2][2] = {
            {static_cast<float>(target->ScissorY), static_cast<float>(target->ScissorY + bar)},
            {static_cast<float>(target->ScissorY + target->ScissorH - bar),
             static_cast<float>(target->ScissorY + target->ScissorH)}};
        for (const auto &t : tops) {
            poly.Vertices[0] = bVector3(left, t[0], 1.0f);
            poly.Vertices[1] = bVector3(right, t[0], 1.0f);
            poly.Vertices[2] = bVector3(right, t[1], 1.0f);
            poly.Vertices[3] = bVector3(left, t[1], 1.0f);
            view->Render(&poly, grey, 0);
        }
    }
}
