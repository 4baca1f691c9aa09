/*
 * Draws the sun's lens flare as a set of textured quads whose look depends on how far the sun sits
 * from the screen centre. TestLensFlare drives it: after the game-state checks it reloads the
 * attribute data if a refresh is pending, then calls Update and Render for the current set. Update
 * projects the sun and leaves its results in the elements' calc_ fields and in flag, and Render
 * turns those into screen quads. Render therefore needs an Update of the same set before it, since
 * flag and distS are shared by all sets.
 */
#include "Render/LensFlare.hpp"

#include "AttribSys/AttribInstance.hpp"
#include "Camera/Camera.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEPackageData.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/StateManagers/FEGameModes.hpp"
#include "Generated/AttribSys/lensflare.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eOccludedFlareE.hpp"
#include "Lumivex/ePolyE.hpp"
#include "Lumivex/eViewPlat.hpp"
#include "Misc/GameFlow.hpp"
#include "MoviePlayer/MoviePlayer.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/FrameTrace.hpp"
#include "Render/View.hpp"
#include "World/SunAndSky.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
#include "Render/LensFlareTables.inc"

// Starts true so that the first UpdateLensFlareParameters call that finds a database loads the
// data.
bool sParametersPending = true;
bool sKeysBuilt = false;
Attrib::Key sKeys[kLensFlareSets][kLensFlareElements];

float Clamp01(float v) {
    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}

// multiplier x d, raised to the power unless it is 1.
float Powered(const dataStuff &d, float distance) {
    // The power covers the multiplier as well: multiplier 3, distance 0.5 and power 2 give 1.5
    // squared, 2.25, not 0.75.
    const float v = d.data[0] * distance;
    return d.data[1] == 1.0f ? v : std::pow(v, d.data[1]);
}

// The angle is in 16-bit units, 65536 to a full turn, so 16384 is a quarter turn.
bVector2 Rotated(const bVector2 &v, unsigned short angle) {
    const float c = bCos(angle), s = bSin(angle);
    return bVector2(v.x * c - v.y * s, v.x * s + v.y * c);
}

} // namespace

LensFlare ScreenLensFlare(kLensFlareSets, kLensFlareElements);
float textViewPortX = 640.0f, textViewPortY = 480.0f;
// 1 forces the sun to the screen centre, 2 replaces its position with wpx, wpy, wpz; other values
// leave it alone.
int testCenter = 0;
float wpx = 10000.0f, wpy = 10000.0f, wpz = 10000.0f;

// The tens and units digits are passed to the format apart, so 12 goes in as 1 and 2. Hundreds are
// dropped: 107 would give the same name as 7.
void LensFlareCollectionName(char *out, int size, unsigned int set, unsigned int element) {
    char s[8], e[8];
    std::snprintf(s, sizeof(s), kLensFlareNumberForm, set / 10 % 10, set % 10);
    std::snprintf(e, sizeof(e), kLensFlareNumberForm, element / 10 % 10, element % 10);
    std::snprintf(out, static_cast<size_t>(size), kLensFlareNamePattern, s, e);
}

LensFlare::LensFlare(unsigned int sets, unsigned int count)
    : blendModifier(1.0f), sizeModifier(1.0f), distS(0.0f), flag(0) {
    // Zeroed elements are inactive and have no property bits, so Update and Render skip them until
    // the attribute data has been loaded.
    std::memset(static_cast<void *>(elements), 0, sizeof(elements));
    std::memset(static_cast<void *>(textureP), 0, sizeof(textureP));
    // Sets past the requested number get a count of 0, which makes the element loops pass over
    // them; the count is also capped at the array's size.
    for (unsigned int s = 0; s < kLensFlareSets; ++s)
        NUM_Elements[s] = s < sets ? (count < kLensFlareElements ? count : kLensFlareElements) : 0;
}

void LensFlare::InitElement(unsigned int set, int element, float size_x, float size_y, int texture_index,
                            float x_mul, float y_mul, const char *texture_name) {
    if (set >= kLensFlareSets || element < 0 || element >= kLensFlareElements)
        return;
    // The set's shared textures are looked up on each call, before the index below can pick one of
    // them.
    for (int i = 0; i < kLensFlareTextures; ++i)
        textureP[set][i] = GetTextureInfo(bStringHash(kLensFlareTextureNames[i]), 0, 0);
    LF_element &e = elements[set][element];
    e.mSizeX = size_x, e.mSizeY = size_y;
    e.mXMul = x_mul, e.mYMul = y_mul;
    // A texture name wins over the index. With neither a name nor an index in range the texture is
    // null.
    if (texture_name && texture_name[0])
        e.mTextureInfoP = GetTextureInfo(bStringHash(texture_name), 0, 0);
    else
        e.mTextureInfoP =
            texture_index >= 0 && texture_index < kLensFlareTextures ? textureP[set][texture_index] : nullptr;
}

// Stores a property's values and sets its bit, which tells Update to evaluate it; bits are never
// cleared here. The copy takes the whole data block whatever the property uses, so callers pad
// their values with zeros.
void LensFlare::ModifyElement(unsigned int set, unsigned int element, unsigned int property,
                              const void *data) {
    if (set >= kLensFlareSets || element >= kLensFlareElements || property >= LPROP_NUM_PROPERTIES)
        return;
    LF_element &e = elements[set][element];
    e.mProperty |= 1u << property;
    std::memcpy(e.mData[property].data, data, sizeof(e.mData[property].data));
}

// Projects the sun and works out each active element's colour, size, turn and place from its
// distance to the centre. Setting flag to 1 for an off-screen sun does not end the work; it only
// makes Render draw nothing.
void LensFlare::Update(unsigned int set, const bVector3 *sun_position, View *view, float occlusion) {
    flag = 0;
    if (set >= kLensFlareSets || !view) {
        flag = 1; // a set outside the table draws nothing
        return;
    }
    bVector3 p = *sun_position;
    if (testCenter == 2)
        p = bVector3(wpx, wpy, wpz);
    // Without a matrix x and y stay 0, and the elements are laid out as for a sun at the centre.
    const bMatrix4 *m =
        view->PlatInfo && view->PlatInfo->WorldClipGBMatrix ? view->PlatInfo->WorldClipGBMatrix : nullptr;
    float x = 0.0f, y = 0.0f;
    if (m) {
        x = p.x * m->v0.x + p.y * m->v1.x + p.z * m->v2.x + m->v3.x;
        y = p.x * m->v0.y + p.y * m->v1.y + p.z * m->v2.y + m->v3.y;
        const float w = p.x * m->v0.w + p.y * m->v1.w + p.z * m->v2.w + m->v3.w;
        // Division by zero is avoided by scaling instead, which throws any nonzero coordinate far
        // off screen.
        if (w == 0.0f) {
            x *= 1e7f, y *= 1e7f;
        } else {
            x /= w, y /= w;
        }
        // A point behind the camera can still divide to coordinates inside the screen, so the sign
        // of w has to be tested separately.
        if (w < 0.0f)
            flag = 1;
    }
    if (testCenter == 1)
        x = y = 0.0f;
    // Doubling y means the range test below fails once y passes 0.5 either way; y of 0.25 gives
    // s.y of -0.5.
    const bVector2 s(x, -2.0f * y);
    if (std::fabs(s.x) > 1.0f || std::fabs(s.y) > 1.0f)
        flag = 1;
    // 0 at the centre and up to about 1.41 in a corner that still passes the range test, so the
    // blends below can run past their edge values.
    distS = std::sqrt(s.x * s.x + s.y * s.y);
    for (unsigned int i = 0; i < NUM_Elements[set]; ++i) {
        LF_element &e = elements[set][i];
        if (!e.active)
            continue;
        if (e.mProperty & 1u << LPROP_Stretch)
            e.calc_stretch = Powered(e.mData[LPROP_Stretch], distS);
        if (e.mProperty & 1u << LPROP_Rotate) {
            // With a rotation of 90 and distS 0.5 the element turns 45 degrees, or the full 90
            // when its rotation is fixed.
            const bool fixed =
                (e.mProperty & 1u << LPROP_FixedRot) && e.mData[LPROP_FixedRot].data[0] == 1.0f;
            e.calc_rot = fixed ? e.mData[LPROP_Rotate].data[0] : e.mData[LPROP_Rotate].data[0] * distS;
        }
        if (e.mProperty & 1u << LPROP_Scale)
            e.calc_scale = Powered(e.mData[LPROP_Scale], distS) * sizeModifier;
        if (e.mProperty & 1u << LPROP_ColShift) {
            const float *d = e.mData[LPROP_ColShift].data;
            // The values are centre and edge pairs. Centre 0.2 and edge 0.6 at distS 1.25 give
            // 0.7; the clamp catches results that leave 0 to 1.
            e.calc_colour.red = Clamp01(d[0] + (d[1] - d[0]) * distS);
            e.calc_colour.green = Clamp01(d[2] + (d[3] - d[2]) * distS);
            e.calc_colour.blue = Clamp01(d[4] + (d[5] - d[4]) * distS);
        }
        if (e.mProperty & 1u << LPROP_Fade) {
            const float *d = e.mData[LPROP_Fade].data;
            // Centre 1 and edge 0 at distS 0.25 give 0.75, and an occlusion of 0.5 halves that to
            // 0.375.
            e.calc_colour.alpha = Clamp01((d[0] + (d[1] - d[0]) * distS) * blendModifier * occlusion);
        }
        // Degrees become 16-bit angle units; the mask wraps negative and large turns, so -90
        // becomes 49152, the same as 270.
        const unsigned short turn =
            static_cast<unsigned short>(static_cast<int>(e.calc_rot * 65536.0f / 360.0f) & 0xFFFF);
        // The scale is added to 1, so an element with scale 0 keeps its own size.
        const bVector2 bx = Rotated(bVector2(e.mSizeX * (1.0f + e.calc_scale), 0.0f), turn);
        const bVector2 by = Rotated(bVector2(0.0f, e.mSizeY * (1.0f + e.calc_scale)), turn);
        // The horizontal factor is applied after the rotation, so it narrows the quad along the
        // screen's x axis whatever its turn.
        e.calc_basis_x = bVector3(bx.x * 0.525f, bx.y, 0.0f);
        e.calc_basis_y = bVector3(by.x * 0.525f, by.y, 0.0f);
        // A multiplier of 0 keeps the element at the centre on that axis; a larger magnitude
        // carries it farther out.
        e.calc_position = bVector2(-s.x * e.mXMul, -s.y * e.mYMul);
    }
}

// Builds one quad per visible element of the set from the values the last Update left, for the
// first player's view only.
void LensFlare::Render(unsigned int set) {
    if (flag == 1 || set >= kLensFlareSets)
        return;
    View *view = View::GetView(EVIEW_PLAYER1);
    if (!view || !view->GetCamera())
        return;
    const bVector4 *sky = SunAndSky::Get()->GetVisibleSunPosition();
    const bVector3 &eye = view->GetCamera()->GetCurrentKey().Position;
    const bVector3 sun(sky->x + eye.x, sky->y + eye.y, sky->z + eye.z);
    bVector3 screen;
    // One projected sun point serves the whole set and is handed over with each quad.
    view->GetScreenPosition(&screen, &sun);
    for (unsigned int i = 0; i < NUM_Elements[set]; ++i) {
        const LF_element &e = elements[set][i];
        if (!e.active || e.calc_colour.alpha < 0.01f)
            continue;
        ePoly poly;
        poly.SetFlags(1); // EPOLY_APPLYASPECT
        poly.SetFlailer(1);
        // Update clamps the colours to 0 to 1, so the casts fit a byte. Full red, green or blue
        // becomes 127, while full alpha becomes 255.
        const uint8_t rgba[4] = {static_cast<uint8_t>(static_cast<int>(e.calc_colour.red * 127.0f)),
                                 static_cast<uint8_t>(static_cast<int>(e.calc_colour.green * 127.0f)),
                                 static_cast<uint8_t>(static_cast<int>(e.calc_colour.blue * 127.0f)),
                                 static_cast<uint8_t>(static_cast<int>(e.calc_colour.alpha * 255.0f))};
        const bVector2 X(e.calc_basis_x.x, e.calc_basis_x.y), Y(e.calc_basis_y.x, e.calc_basis_y.y);
        const float sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
        for (int v = 0; v < 4; ++v) {
            // Each corner is the element's centre plus or minus its two half-extent vectors, going
            // round the quad in order.
            bVector2 c(e.calc_position.x + sx[v] * X.x + sy[v] * Y.x,
                       e.calc_position.y + sx[v] * X.y + sy[v] * Y.y);
            // Corners are pushed away from the screen centre in proportion to their distance, so
            // the far side moves more than the near one. A corner at 0.5 with stretch 2 gets a
            // push of 2 and lands at 1.
            const float push = 1.0f + std::sqrt(c.x * c.x + c.y * c.y) * e.calc_stretch;
            c = bVector2(c.x * push, c.y * push);
            // Maps to pixels with y downward: the centre (0, 0) becomes (320, 240) on a 640 by 480
            // viewport, and a y of 1 becomes row 0.
            poly.Vertices[v] = bVector3((1.5f * c.x + 1.0f) * (textViewPortX / 2.0f),
                                        (c.y - 1.0f) * (-textViewPortY / 2.0f), 1.0f);
            std::memcpy(poly.Colours[v], rgba, 4);
        }
        new OccludedFlare(screen.x, screen.y, poly, e.mTextureInfoP, view);
    }
}

// Only marks the data as stale; the reload happens in the next UpdateLensFlareParameters call that
// finds a database.
void RefreshLensFlareParameters() {
    sParametersPending = true;
}

void UpdateLensFlareParameters() {
    // The pending mark survives while there is no database, so the load is tried again on a later
    // call.
    if (!sParametersPending || !Attrib::Database::sThis)
        return;
    sParametersPending = false;
    // The names depend only on the set and element numbers, so their keys are built once and kept
    // over later refreshes.
    if (!sKeysBuilt) {
        for (unsigned int s = 0; s < kLensFlareSets; ++s)
            for (unsigned int e = 0; e < kLensFlareElements; ++e) {
                char name[32];
                LensFlareCollectionName(name, sizeof(name), s, e);
                sKeys[s][e] = Attrib::StringToKey(name);
            }
        sKeysBuilt = true;
    }
    LensFlare &lf = ScreenLensFlare;
    for (unsigned int s = 0; s < kLensFlareSets; ++s)
        for (unsigned int e = 0; e < lf.NUM_Elements[s]; ++e) {
            const Attrib::Gen::lensflare c(sKeys[s][e]);
            const char *name = c.TextureName();
            const UMath::Vector2 &size = c.Size(), &position = c.Position();
            if (name && name[0])
                lf.InitElement(s, static_cast<int>(e), size.x, size.y, -1, position.x, position.y, name);
            else
                lf.InitElement(s, static_cast<int>(e), size.x, size.y, c.Texture_Index(), position.x,
                               position.y, nullptr);
            lf.elements[s][e].active = c.Active();
            const float stretchPower = c.Stretch_Power(), scalePower = c.Scale_Power();
            // A power of 0 is read as 1, since raising to 0 would give 1 at every distance and
            // lose the multiplier.
            const float stretch[6] = {
                c.Stretch_Multiplier(), stretchPower == 0.0f ? 1.0f : stretchPower, 0, 0, 0, 0};
            const float scale[6] = {c.Scale_Mulpilier(), scalePower == 0.0f ? 1.0f : scalePower, 0, 0, 0, 0};
            lf.ModifyElement(s, e, LPROP_Stretch, stretch);
            lf.ModifyElement(s, e, LPROP_Scale, scale);
            const UMath::Vector4 &centre = c.Colour_Centre(), &edge = c.Colour_Edge();
            // The colour vectors hold alpha in x and red, green, blue in y, z, w. They are
            // interleaved into the centre and edge pairs Update reads, with alpha going to the
            // fade property.
            const float shift[6] = {centre.y, edge.y, centre.z, edge.z, centre.w, edge.w};
            const float fade[6] = {centre.x, edge.x, 0, 0, 0, 0};
            lf.ModifyElement(s, e, LPROP_ColShift, shift);
            lf.ModifyElement(s, e, LPROP_Fade, fade);
            const float rotate[6] = {c.Rotation_Amount(), 0, 0, 0, 0, 0};
            // Stored as exactly 1 or 0 because Update compares the value with 1.0 for equality.
            const float fixed[6] = {c.FixedRotation() == 1 ? 1.0f : 0.0f, 0, 0, 0, 0, 0};
            lf.ModifyElement(s, e, LPROP_Rotate, rotate);
            lf.ModifyElement(s, e, LPROP_FixedRot, fixed);
        }
}

unsigned int GetCurrentFlareSet() {
    return SunAndSky::Get()->GetLensFlareIndex();
}

void TestLensFlare() {
    // Noted ahead of the checks, so the trace shows the call even on frames that draw no flare.
    FrameTraceNote("TestLensFlare");
    if (TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING)
        return;
    if (cFEng::mInstance && cFEng::mInstance->IsPackagePushed(GetLoadingScreenPackageName()))
        return;
    if (FEManager::mInstance && FEManager::mInstance->IsGameMode(FE_GAME_MODE_PRERACE_MATCHUP))
        return;
    if (MoviePlayer::IsMoviePlaying())
        return;
    UpdateLensFlareParameters();
    const bVector4 *sky = SunAndSky::Get()->GetVisibleSunPosition();
    const bVector3 sun(sky->x, sky->y, sky->z);
    const unsigned int set = GetCurrentFlareSet();
    // An occlusion of 1 leaves the fade unreduced. Update must come first, as Render reads its
    // flag and element values.
    ScreenLensFlare.Update(set, &sun, View::GetView(EVIEW_PLAYER1), 1.0f);
    ScreenLensFlare.Render(set);
}
