/*
 * Draws light flares as textured quads facing the camera, taken from a pool refilled by callers
 * and from flare packs tied to scenery sections. eInitLightFlarePool names the textures, and
 * UpdateLightFlareParameters fills the parameter table once the attribute database holds its
 * class. eResestLightFlarePool empties the pool and advances the blinking, after which
 * eGetNextLightFlareInPool hands out slots. eRenderLightFlarePool and eRenderWorldLightFlares
 * filter their flares by view, type or section and pass them to eRenderLightFlare, which culls,
 * fades, sizes and draws each one. The loader checks packs in place and attaches them to the
 * section info that the world pass reads.
 */
#include "AttribSys/AttribInstance.hpp"
#include "Camera/Camera.hpp"
#include "Generated/AttribSys/light_flares_cg.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eMathE.hpp"
#include "Lumivex/ePolyE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eViewPlat.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bPrintf.hpp"
#include "Animation/NIS.hpp"
#include "Render/Flares.hpp"
#include "Render/View.hpp"
#include "World/Rain.hpp"
#include "World/Sun/Sun.hpp"
#include "World/VisibleSection.hpp"
#include "World/common/WCollisionMgr.hpp"

#include <cmath>
#include <cstring>

#include "Render/LightFlareTables.inc"

int DrawLightFlares = 1;
int poolOFF = 0;
int flarelogic = 1;
// While this is 0 and flarelogic is on, the pool pass skips flares of type ELF_GENERIC_2.
int FGstate = 0;
// The cosine of the widest angle from the car's forward direction at which a cat's-eye still
// shows; 0.96 is about 16 degrees.
float RainInTheHeadlights = 0.96f;
// Degrees a flare turns while it crosses the full width of the screen.
float FlareSweep = 240.0f;
// Half the side of the box tested for visibility when a flare is drawn into an environment map.
float LightFlareEnvmapExpandSize = 2.0f;
float MINreflectionStretch = 1.2f;
float MAXreflectionStretch = 10.0f;
// Derived value: each reflected flare sets it again from the two limits above and the road
// dampness.
float reflectionStretch = 1.2f;

eLightFlareParams SingleLightFlareParameters[ESLF_COUNT];
eLightFlare PoolLightFlareList[kLightFlarePoolSize];
// Runs parallel to PoolLightFlareList; bit n lets the flare in the same slot be drawn in the view
// with ID n.
unsigned int PoolOfFlaresIncludeView[kLightFlarePoolSize];
// Both the number of slots in use and the index of the next free one.
int ActivePoolIndex = 0;
int PoolOverflow = 0;
unsigned int FriendViewPoolMask = 0;
int blink[4] = {};
eLightFlarePackHeader *LightFlarePackList[kMaxLightFlarePacks];
int NumLightFlarePacks = 0;

namespace {

eTexture sFlareTextures[ESLF_TEX_COUNT];
eTexture sReflectionTexture;
bool sParametersPending = true;
float sBlinkTimers[4] = {};
// Time between toggles, so a full on and off cycle takes about twice as long. The periods differ
// so that the four phases drift apart.
const float kBlinkPeriods[4] = {0.5f, 0.4f, 0.45f, 0.33f};

bool Reflection(int id) {
    return id == EVIEW_PLAYER1_REFLECTION || id == EVIEW_PLAYER2_REFLECTION;
}

// The pool pass draws flares in these views as FLARE_ENV, with its shorter range and larger quads.
bool EnvOrMirror(int id) {
    return id == EVIEW_PLAYER1_RVM || (id >= EVIEW_FIRST_ENVMAP && id <= EVIEW_LAST_ENVMAP);
}

// These types are drawn only in the two player views, and with an anchored camera only inside a
// cone ahead of the car.
bool CatsEye(int type) {
    return (type >= ELF_CATSEYE_ORANGE && type <= ELF_CATSEYE_BLUE) || (type >= 22 && type <= 28) ||
           type == 30;
}

// Row-vector transform with w taken as 1, so the translation in v3 is included.
bVector3 Transform(const bMatrix4 &m, float x, float y, float z) {
    return bVector3(x * m.v0.x + y * m.v1.x + z * m.v2.x + m.v3.x,
                    x * m.v0.y + y * m.v1.y + z * m.v2.y + m.v3.y,
                    x * m.v0.z + y * m.v1.z + z * m.v2.z + m.v3.z);
}

// Flares from the pool and the packs already hold world positions, so they are drawn with this as
// their local matrix.
const bMatrix4 kIdentity{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                         bVector4(0, 0, 0, 1)};

} // namespace

// Gives the parameter sets a flare type is drawn with; -1 means none, and a type out of range gets
// none at all.
void GetLightFlareParamSets(int type, int *first, int *second) {
    *first = *second = -1;
    if (type < 0 || type >= ELF_NUM_TYPES)
        return;
    // Headlights are drawn as two layers. They are tested first so that the range rules below
    // cannot claim them; those rules shift the type by one where types and sets do not line up.
    if (type == ELF_CAR_HEADLIGHT || type == ELF_CAR_COPHEADLIGHTRIGHT || type == ELF_CAR_COPHEADLIGHTLEFT) {
        *first = ESLF_HEADLIGHT_INNER;
        *second = ESLF_HEADLIGHT_OUTER;
    } else if (type <= ELF_CAR_COPLIGHTWHITE) {
        *first = type + 1;
    } else if (type <= ELF_CAR_COPLIGHTORANGE) {
        *first = type - 1;
    } else if (type == ELF_LAMPPOST) {
        *first = ESLF_LAMPPOST_INNER;
    } else {
        *first = type;
    }
}

// Approximates x to the power p by scaling the float's bit pattern, which grows roughly like a
// logarithm. 1065353216 is the pattern of 1.0. For 0.5 squared, 1056964608 x 2 - 1065353216 =
// 1048576000, the pattern of 0.25.
float indep_fpow(float x, float p) {
    // Zero and negative inputs have no usable logarithm. The floor also means that an input of 0
    // gives a small positive result rather than 0.
    if (x < 0.01f)
        x = 0.01f;
    int32_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    const float blended = static_cast<float>(bits) * p + 1065353216.0f * (1.0f - p);
    const int32_t out_bits = static_cast<int32_t>(blended);
    float out;
    std::memcpy(&out, &out_bits, sizeof(out));
    return out;
}

// Takes the squared distance. Normal and reflected flares start to fade at about 173 units and are
// gone beyond 200; 35000 gives 0.5. The cutoffs must match those in eRenderLightFlare, which stops
// drawing at the same distances.
float eLightFlareFade(float s2, flareType destination) {
    const float start = destination == FLARE_ENV ? 1900.0f : 30000.0f;
    const float cutoff = destination == FLARE_ENV ? 4000.0f : 40000.0f;
    if (s2 > cutoff)
        return 0.0f;
    return s2 > start ? 1.0f - (s2 - start) / (cutoff - start) : 1.0f;
}

uint32_t eLightFlareColour(const eLightFlareParams &P, float i, float fade, unsigned int colour_override,
                           bool glow) {
    // Alpha is worked out before the glow factor is applied, so glow views dim the colour but not
    // the alpha.
    const float alpha = P.MaxColour[3] * i * fade;
    if (glow)
        i *= 0.46f;
    auto byte = [](float v) { return static_cast<uint32_t>(static_cast<int>(v)) & 0xFF; };
    const uint32_t a8 = byte(alpha) << 24;
    // An override replaces the colour and keeps the computed alpha. As 0 means no override, black
    // has to be asked for with something in the top byte, such as 0xFF000000.
    if (colour_override)
        return a8 | (colour_override & 0xFFFFFF);
    return a8 | byte(P.MaxColour[2] * i) << 16 | byte(P.MaxColour[1] * i) << 8 | byte(P.MaxColour[0] * i);
}

void eInitLightFlarePool() {
    for (int i = 0; i < ESLF_TEX_COUNT; ++i)
        sFlareTextures[i].SetNameHash(kLightFlareTextureHashes[i]);
    // One texture serves every reflected flare, whatever its type.
    sReflectionTexture.SetNameHash(kLightFlareTextureHashes[ESLF_TEX_HEADLIGHT_GLOW]);
    for (eLightFlare &f : PoolLightFlareList) {
        std::memset(&f, 0, sizeof(f));
        // Defaults for each slot: pointing straight down, with 999.0 marking a reflection height
        // that has not been found yet.
        f.DirectionZ = -1.0f;
        f.ReflectPosZ = 999.0f;
    }
    sParametersPending = true;
}

void UpdateLightFlareParameters() {
    // The database exists once its vault has brought the parameter class.
    if (!sParametersPending || !Attrib::Database::sThis ||
        !Attrib::Database::Get().GetClass(Attrib::Gen::light_flares_cg::ClassKey()))
        return;
    // Cleared before reading, so the table is filled once and not again until eInitLightFlarePool
    // asks for it.
    sParametersPending = false;
    for (int set = 0; set < ESLF_COUNT; ++set) {
        const Attrib::Gen::light_flares_cg c(kLightFlareParamKeys[set]);
        eLightFlareParams &p = SingleLightFlareParameters[set];
        p = eLightFlareParams{};
        // A set without a collection keeps the default values just assigned.
        if (!c.GetConstCollection())
            continue;
        const UMath::Vector4 &colour = c.colour();
        p.MaxColour[0] = colour.x * 255.0f;
        p.MaxColour[1] = colour.y * 255.0f;
        p.MaxColour[2] = colour.z * 255.0f;
        p.MaxColour[3] = colour.w * 255.0f;
        p.MinSize = c.MinSize();
        p.MaxSize = c.MaxSize();
        p.Power = c.Power();
        p.ZBias = c.ZBias();
        p.MinScale = c.MinScale();
        p.MaxScale = c.Maxscale();
        p.TextureID = c.flare_texture();
        // The ID is used as an index into sFlareTextures, so a bad one resets the whole set.
        if (p.TextureID < 0 || p.TextureID >= ESLF_TEX_COUNT) {
            bReleasePrintf(
                "LightFlares: parameter set %d refused: texture %d is not one of the %d flare textures\n",
                set, p.TextureID, ESLF_TEX_COUNT);
            p = eLightFlareParams{};
        }
    }
}

const eLightFlareParams *QueryLightFlareParams(eSingleLightFlares set) {
    return set >= 0 && set < ESLF_COUNT ? &SingleLightFlareParameters[set] : nullptr;
}

// Empties the pool by resetting its index; the flares themselves are not erased. It must run
// before the slots of a new round are taken.
void eResestLightFlarePool() {
    for (int i = 0; i < 4; ++i) {
        sBlinkTimers[i] += WorldTimeElapsed;
        if (sBlinkTimers[i] > kBlinkPeriods[i]) {
            // Flips the phase between 0 and 1. The timer restarts from zero, so time beyond the
            // period is dropped.
            blink[i] ^= 1;
            sBlinkTimers[i] = 0.0f;
        }
    }
    PoolOverflow = 0;
    ActivePoolIndex = 0;
    FriendViewPoolMask = 0;
}

// Returns null when the pool is full and counts the miss. A slot still holds what its last user
// wrote, ReflectPosZ included, so the caller has to fill in everything it relies on.
eLightFlare *eGetNextLightFlareInPool(unsigned int view_mask) {
    if (ActivePoolIndex >= kLightFlarePoolSize) {
        ++PoolOverflow;
        return nullptr;
    }
    PoolOfFlaresIncludeView[ActivePoolIndex] = view_mask;
    return &PoolLightFlareList[ActivePoolIndex++];
}

// Gives the last slot back and returns it, or null when the pool is empty. Its contents stay
// readable until the slot is handed out again.
eLightFlare *eRemoveCurrentLightFlareInPool() {
    if (ActivePoolIndex <= 0)
        return nullptr;
    return &PoolLightFlareList[--ActivePoolIndex];
}

// Marks the view as seen and tells whether its partner, player view or reflection, was seen since
// the last pool reset. The first of a pair therefore gets false and the second true.
bool CheckFriendView(unsigned int view_id) {
    if (view_id < 32)
        FriendViewPoolMask |= 1u << view_id;
    switch (view_id) {
    case EVIEW_PLAYER1:
        return FriendViewPoolMask & (1u << EVIEW_PLAYER1_REFLECTION);
    case EVIEW_PLAYER2:
        return FriendViewPoolMask & (1u << EVIEW_PLAYER2_REFLECTION);
    case EVIEW_PLAYER1_REFLECTION:
        return FriendViewPoolMask & (1u << EVIEW_PLAYER1);
    case EVIEW_PLAYER2_REFLECTION:
        return FriendViewPoolMask & (1u << EVIEW_PLAYER2);
    default:
        return false;
    }
}

// Draws one flare into one view. It returns 0 when the flare is culled and 1 once it gets as far
// as drawing, even if no parameter set produced a quad. It can also store a reflection height in
// the flare.
int eRenderLightFlare(View *view, eLightFlare *flare, const bMatrix4 *local_world, float intensity_scale,
                      eLightReflexionType reflexion, flareType destination, float, float reflection_override,
                      unsigned int colour_override, float size_scale) {
    if (!DrawLightFlares || !flare || !local_world || !view || !view->GetCamera())
        return 0;
    const int id = view->GetID();
    const CameraParams &cam = view->GetCamera()->GetCurrentKey();
    const bVector3 eye = cam.Position;
    const float dampness = view->Precipitation ? view->Precipitation->RoadDampness : 0.0f;
    // Half-wet road gives 1.2 + 8.8 x 0.5 = 5.6 with the default limits.
    if (destination == FLARE_REFLECT)
        reflectionStretch = MINreflectionStretch + (MAXreflectionStretch - MINreflectionStretch) * dampness;

    bVector3 p = Transform(*local_world, flare->PositionX, flare->PositionY, flare->PositionZ);
    if (Reflection(id)) {
        if (reflection_override != 0.0f) {
            if (p.z < eye.z - 10.0f)
                return 0;
            // Mirrors the flare's height in the given plane: a flare at 5 over a plane at 2 goes
            // to -1.
            flare->ReflectPosZ = reflection_override - (p.z - reflection_override);
        } else if (flare->ReflectPosZ == 999.0f || reflexion == REF_TOPO) {
            // The height is worked out once and kept in the flare, which saves a ground query per
            // draw; REF_TOPO forces a new one. Flares more than 10 units below the eye are
            // dropped.
            if (p.z < eye.z - 10.0f)
                return 0;
            if (TheGameFlowManager.CurrentGameFlowState == GAMEFLOW_STATE_RACING) {
                // No ground under the flare keeps 999.0: it is not reflected.
                float h = 0.0f;
                // The collision world orders its axes differently: the point (1, 2, 3) is asked
                // for as (-2, 3, 1).
                if (WCollisionMgr(0).GetWorldHeightAtPointRigorous(UMath::Vector3(-p.y, p.z, p.x), h,
                                                                   nullptr))
                    flare->ReflectPosZ = h - (p.z - h);
            } else {
                // Outside racing no ground is looked up and the reflection sits at the flare's own
                // height.
                flare->ReflectPosZ = p.z;
            }
        }
    }

    bVector3 direction(flare->DirectionX, flare->DirectionY, flare->DirectionZ);
    if (destination == FLARE_REFLECT) {
        // Both values stand for no reflection.
        if (flare->ReflectPosZ == 999.0f || flare->ReflectPosZ == 9999.0f)
            return 0;
        // From here on p is the mirrored point, so culling, distance and facing are all worked out
        // for the reflection.
        p.z = flare->ReflectPosZ;
        // The quad is drawn out along one axis, so a box is tested instead of the point; otherwise
        // it would vanish while part of it was still in view.
        const bVector3 lo(p.x - reflectionStretch, p.y - reflectionStretch, p.z - reflectionStretch);
        const bVector3 hi(p.x + reflectionStretch, p.y + reflectionStretch, p.z + reflectionStretch);
        if (view->GetVisibleState(&lo, &hi, nullptr) == EVISIBLESTATE_NOT)
            return 0;
        // A reflection points the other way vertically.
        direction.z = -direction.z;
    } else if (destination == FLARE_ENV) {
        const float g = LightFlareEnvmapExpandSize;
        const bVector3 lo(p.x - g, p.y - g, p.z - g), hi(p.x + g, p.y + g, p.z + g);
        if (view->GetVisibleState(&lo, &hi, nullptr) == EVISIBLESTATE_NOT)
            return 0;
    } else if (view->GetVisibleStateSB(&p, nullptr) == EVISIBLESTATE_NOT) {
        return 0;
    }

    if (CatsEye(flare->Type)) {
        if (id != EVIEW_PLAYER1 && id != EVIEW_PLAYER2)
            return 0;
        CameraMover *mover = view->GetFirstCameraMover();
        // Without an anchor the passed intensity is kept and the cone test is skipped.
        if (const CameraAnchor *anchor = mover ? mover->GetAnchor() : nullptr) {
            bVector3 v(p.x - anchor->mGeomPos.x, p.y - anchor->mGeomPos.y, p.z - anchor->mGeomPos.z);
            const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            if (l > 0.0f)
                v = bVector3(v.x / l, v.y / l, v.z / l);
            const bVector3 &f = *anchor->GetForwardVector();
            const float d1 = v.x * f.x + v.y * f.y + v.z * f.z;
            if (d1 < RainInTheHeadlights)
                return 0;
            const bVector3 &c = cam.Direction;
            const float along = f.x * c.x + f.y * c.y + f.z * c.z;
            // Replaces the passed intensity. It rises from 0 at the edge of the cone to 1 straight
            // ahead: with 0.96 as the limit, a cosine of 0.98 gives 0.5. Looking back against the
            // car's direction gives 0.
            intensity_scale =
                (d1 - RainInTheHeadlights) / (1.0f - RainInTheHeadlights) * (along > 0.0f ? along : 0.0f);
        }
    }

    const bVector3 to_eye(eye.x - p.x, eye.y - p.y, eye.z - p.z);
    const float s2 = to_eye.x * to_eye.x + to_eye.y * to_eye.y + to_eye.z * to_eye.z;
    // Squared distances, kept equal to the cutoffs in eLightFlareFade.
    float cutoff = 40000.0f;
    if (destination == FLARE_ENV) {
        cutoff = 4000.0f;
        intensity_scale *= 1.5f;
        size_scale *= 2.5f;
    } else if (destination == FLARE_REFLECT) {
        // On a dry road the dampness is 0, which brings the alpha of reflections to 0.
        intensity_scale *= dampness;
    }
    if (s2 > cutoff)
        return 0;
    const float fade = eLightFlareFade(s2, destination);

    const float dist = std::sqrt(s2);
    // With the eye exactly on the flare there is no direction to take, so straight up stands in
    // and the division by zero is avoided.
    const bVector3 n =
        dist > 0.0f ? bVector3(to_eye.x / dist, to_eye.y / dist, to_eye.z / dist) : bVector3(0, 0, 1);
    const bMatrix4 &lw = *local_world;
    // Rotates the direction by the local matrix; the translation is left out, as it means nothing
    // for a direction.
    const bVector3 w(direction.x * lw.v0.x + direction.y * lw.v1.x + direction.z * lw.v2.x,
                     direction.x * lw.v0.y + direction.y * lw.v1.y + direction.z * lw.v2.y,
                     direction.x * lw.v0.z + direction.y * lw.v1.z + direction.z * lw.v2.z);
    // Cosine of the angle between the flare's direction and the eye. Two-sided flares use its
    // size, others count as 0 from behind.
    float facing = n.x * w.x + n.y * w.y + n.z * w.z;
    if (flare->Flags & ELF_BIDIRECTIONAL)
        facing = std::fabs(facing);
    else if (facing < 0.0f)
        facing = 0.0f;
    const bMatrix4 &m = cam.Matrix;
    // Depth in camera space, which sets the quad's scale below.
    const float z = p.x * m.v0.z + p.y * m.v1.z + p.z * m.v2.z + m.v3.z;
    // The columns of the camera matrix are the camera's axes in world space. Corners spanned by X
    // and Y lie parallel to the screen.
    bVector3 X(m.v0.x, m.v1.x, m.v2.x), Y(m.v0.y, m.v1.y, m.v2.y);
    const bVector3 Z(m.v0.z, m.v1.z, m.v2.z);
    if (destination == FLARE_NORM) {
        // Flares spin as they cross the screen.
        bVector3 screen;
        view->GetScreenPosition(&screen, &p);
        const eRenderTarget *target = view->GetRenderTarget();
        const float width = target && target->ScissorW > 0 ? static_cast<float>(target->ScissorW) : 1.0f;
        // With the default sweep of 240, a flare in the middle of the screen is turned by 120
        // degrees.
        const float degrees = FlareSweep * (screen.x / width);
        const bAngle a = static_cast<bAngle>(static_cast<int>(degrees * 65536.0f) / 360);
        const float c = bCos(a), s = bSin(a);
        const float zl = std::sqrt(Z.x * Z.x + Z.y * Z.y + Z.z * Z.z);
        const bVector3 k = zl > 0.0f ? bVector3(Z.x / zl, Z.y / zl, Z.z / zl) : Z;
        // Rotates a vector about the unit view axis k (Rodrigues' formula), so X and Y stay in the
        // screen plane.
        auto turn = [&](const bVector3 &v) {
            const bVector3 kxv(k.y * v.z - k.z * v.y, k.z * v.x - k.x * v.z, k.x * v.y - k.y * v.x);
            const float kv = k.x * v.x + k.y * v.y + k.z * v.z;
            return bVector3(v.x * c + kxv.x * s + k.x * kv * (1 - c),
                            v.y * c + kxv.y * s + k.y * kv * (1 - c),
                            v.z * c + kxv.z * s + k.z * kv * (1 - c));
        };
        X = turn(X);
        Y = turn(Y);
    }

    int sets[2];
    GetLightFlareParamSets(flare->Type, &sets[0], &sets[1]);
    for (int set : sets) {
        if (set < 0)
            continue;
        const eLightFlareParams &P = SingleLightFlareParameters[set];
        if (P.TextureID < 0 || P.TextureID >= ESLF_TEX_COUNT)
            continue;
        TextureInfo *texture = destination == FLARE_REFLECT ? sReflectionTexture.GetTextureInfo()
                                                            : sFlareTextures[P.TextureID].GetTextureInfo();
        if (!texture)
            continue;
        float i = intensity_scale;
        if (flare->Flags & ELF_UNI_DIRECTIONAL) {
            // Only flares with this flag dim as they turn away. The clamp to 1 is needed because
            // the intensity can come in above 1, as environment views multiply it by 1.5.
            i *= indep_fpow(facing, P.Power);
            if (i > 1.0f)
                i = 1.0f;
        }
        // The size runs from MinSize at intensity 0 to MaxSize at intensity 1.
        float size = P.MinSize + (P.MaxSize - P.MinSize) * i;
        if (size <= 0.0f)
            continue;
        // A positive ZBias moves the quad from the flare towards the eye, and by half as much
        // while an INIS instance exists.
        const float bias = P.ZBias * (INIS::mInstance ? 0.5f : 1.0f);
        const bVector3 centre(p.x + n.x * bias, p.y + n.y * bias, p.z + n.z * bias);
        // Between its limits the scale grows with depth, which holds the size on screen about
        // level. A view with H of 0 uses MinScale instead of dividing by it.
        float scale = view->H != 0.0f ? z / view->H : P.MinScale;
        scale = scale < P.MinScale ? P.MinScale : scale > P.MaxScale ? P.MaxScale : scale;
        size = size * scale * size_scale;
        const uint32_t colour = eLightFlareColour(P, i, fade, colour_override,
                                                  id == EVIEW_PLAYER1_GLOW || id == EVIEW_PLAYER2_GLOW);
        bVector3 Xs(X.x * size, X.y * size, X.z * size), Ys(Y.x * size, Y.y * size, Y.z * size);
        if (destination == FLARE_REFLECT) {
            // For a world position this difference is twice the height above the ground: a lamp
            // 1.5 units up gives 3. Lamps less than 2 units up therefore get half the stretch.
            const float stretch =
                flare->PositionZ - flare->ReflectPosZ < 4.0f ? reflectionStretch * 0.5f : reflectionStretch;
            Ys = bVector3(Ys.x * stretch, Ys.y * stretch, Ys.z * stretch);
        }
        ePoly poly;
        // The corners go round the edge of the quad; another order would make its sides cross.
        const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int k = 0; k < 4; ++k) {
            poly.Vertices[k] = bVector3(centre.x + signs[k][0] * Xs.x + signs[k][1] * Ys.x,
                                        centre.y + signs[k][0] * Xs.y + signs[k][1] * Ys.y,
                                        centre.z + signs[k][0] * Xs.z + signs[k][1] * Ys.z);
            // Unpacks from the low byte up, the order in which eLightFlareColour packed the
            // channels.
            poly.Colours[k][0] = static_cast<uint8_t>(colour);
            poly.Colours[k][1] = static_cast<uint8_t>(colour >> 8);
            poly.Colours[k][2] = static_cast<uint8_t>(colour >> 16);
            poly.Colours[k][3] = static_cast<uint8_t>(colour >> 24);
        }
        // Chains refer to the matrix: the arena's identity.
        view->Render(&poly, texture, eMathIdentityMatrix, 0, size);
    }
    return 1;
}

// Draws the slots in use, first dropping those in the dark half of their blink or not meant for
// this view.
void eRenderLightFlarePool(View *view) {
    if (poolOFF || !view)
        return;
    const int id = view->GetID();
    for (int slot = 0; slot < ActivePoolIndex; ++slot) {
        eLightFlare &f = PoolLightFlareList[slot];
        const int t = f.Type;
        if (t == ELF_BLINKING_RED && !blink[0])
            continue;
        if (t == ELF_BLINKING_AMBER || t == ELF_GENERIC_8) {
            // The position picks the phase, so flares in different places can blink out of step.
            // An X of -7.5 becomes -7, then -3, and uses blink[3]; abs keeps the index valid for
            // negative positions.
            const int k = std::abs(static_cast<int>(f.PositionX) % 4);
            if (!blink[k])
                continue;
        }
        if (t == ELF_BLINKING_GREEN && !blink[2])
            continue;
        if ((id == EVIEW_PLAYER1_GLOW || id == EVIEW_PLAYER2_GLOW) &&
            (t == ELF_BLINKING_AMBER || t == ELF_BLINKING_RED || t == ELF_GENERIC_8 ||
             t == ELF_BLINKING_GREEN || t == ELF_CATSEYE_ORANGE || t == ELF_CATSEYE_RED))
            continue;
        if (flarelogic && ((t == ELF_GENERIC_2 && FGstate == 0) || t == ELF_CATSEYE_RED))
            continue;
        // The ID is checked first because a shift by a negative amount or by 32 or more is
        // undefined.
        if (id < 0 || id >= 32 || !(PoolOfFlaresIncludeView[slot] & (1u << id)))
            continue;
        // The sun's intensity is taken from player 1's view whichever view is being drawn. It
        // applies to environment and reflection views; normal views get 1.0.
        const float intensity = t == ELF_SUN_FLARE ? GetSunIntensity(View::GetView(EVIEW_PLAYER1)) : 1.0f;
        if (EnvOrMirror(id))
            eRenderLightFlare(view, &f, &kIdentity, intensity, REF_NONE, FLARE_ENV, 1.0f, 0.0f, 0, 1.0f);
        else if (Reflection(id))
            eRenderLightFlare(view, &f, &kIdentity, intensity, REF_FAST, FLARE_REFLECT, 1.0f, 0.0f, 0, 1.0f);
        else
            eRenderLightFlare(view, &f, &kIdentity, 1.0f, REF_NONE, FLARE_NORM, 1.0f, 0.0f, 0, 1.0f);
    }
}

void eRenderWorldLightFlares(View *view, flareType destination) {
    if (!DrawLightFlares || !view || !view->GetCamera() ||
        TheGameFlowManager.CurrentGameFlowState != GAMEFLOW_STATE_RACING)
        return;
    const bVector3 &eye = view->GetCamera()->GetCurrentKey().Position;
    const bVector3 under(eye.x, eye.y, -999.0f);
    DrivableScenerySection *section = TheVisibleSectionManager.FindDrivableSection(&under);
    if (!section)
        return;
    // Walks the sections listed as visible from the one the eye is in, so packs elsewhere cost
    // nothing.
    const int16_t *visible = section->VisibleSections();
    for (int i = 0; i < section->NumVisibleSections; ++i) {
        const VisibleSectionUserInfo *info = TheVisibleSectionManager.GetUserInfo(visible[i]);
        auto *pack = info ? static_cast<eLightFlarePackHeader *>(info->pLightFlarePack) : nullptr;
        if (!pack)
            continue;
        // One box test can reject a whole pack before its flares are tested one by one.
        const bVector3 lo(pack->BBoxMin[0], pack->BBoxMin[1], pack->BBoxMin[2]);
        const bVector3 hi(pack->BBoxMax[0], pack->BBoxMax[1], pack->BBoxMax[2]);
        if (view->GetVisibleState(&lo, &hi, nullptr) == EVISIBLESTATE_NOT)
            continue;
        eLightFlare *flares = pack->Flares.get();
        // Counts to NumUsable, which leaves out the flares of unknown type that the loader moved
        // to the end.
        for (int k = 0; flares && k < pack->NumUsable; ++k)
            eRenderLightFlare(view, &flares[k], &kIdentity, 1.0f, REF_NONE, destination, 1.0f, 0.0f, 0, 1.0f);
    }
}

// ---- packs

namespace {

bool IsLoaded(const eLightFlarePackHeader *pack) {
    for (int i = 0; i < NumLightFlarePacks; ++i)
        if (LightFlarePackList[i] == pack)
            return true;
    return false;
}

} // namespace

// Returns 0 only for a null or foreign chunk. A refused pack still returns 1, as its chunk has
// been dealt with.
int LoaderLightFlares(bChunk *chunk) {
    if (!chunk || chunk->GetID() != BCHUNK_LIGHT_FLARE_PACK)
        return 0;
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    eLightFlarePackHeader *pack = nullptr;
    eLightFlare *flares = nullptr;
    int flare_bytes = 0;
    // The parts may come in either order, and a later part of the same kind replaces an earlier
    // one.
    while (bChunk *sub = walker.Next()) {
        // Records are read in place: a part off its word boundary ends the walk.
        if (!bChunkIsAligned(sub, 4)) {
            walker.Fail(sub, "a part is not on a 4-byte boundary");
            break;
        }
        if (sub->GetID() == BCHUNK_LIGHT_FLARE_PACK_HEADER &&
            sub->GetAlignedSize(16) >= static_cast<int>(sizeof(eLightFlarePackHeader)))
            pack = reinterpret_cast<eLightFlarePackHeader *>(sub->GetAlignedData(16));
        else if (sub->GetID() == BCHUNK_LIGHT_FLARE_PACK_FLARES) {
            flares = reinterpret_cast<eLightFlare *>(sub->GetAlignedData(16));
            flare_bytes = sub->GetAlignedSize(16);
        }
    }
    if (!pack) {
        bReleasePrintf("LightFlares: light-flare pack of %d bytes refused: it has no header\n",
                       chunk->GetSize());
        return 1;
    }
    // Another version or a pack already in the list is passed over without a message.
    if (pack->Version != kLightFlarePackVersion || IsLoaded(pack))
        return 1;
    const int section = static_cast<int>(pack->ScenerySectionNumber);
    if (walker.Failed() ||
        static_cast<int>(pack->NumLightFlares) * static_cast<int>(sizeof(eLightFlare)) > flare_bytes ||
        (pack->NumLightFlares > 0 && !flares)) {
        bReleasePrintf(
            "LightFlares: light-flare pack of section %d refused: its %u flares run past the chunk\n",
            section, pack->NumLightFlares);
        return 1;
    }
    if (NumLightFlarePacks >= kMaxLightFlarePacks) {
        bReleasePrintf("LightFlares: light-flare pack of section %d refused: %d packs are loaded already\n",
                       section, kMaxLightFlarePacks);
        return 1;
    }
    if (pack->EndianSwapped == 0)
        pack->EndianSwapped = 1;
    // Flares of no known type cannot be drawn: they are left at the end, uncounted.
    int usable = 0, skipped = 0;
    for (int i = 0; i < pack->NumLightFlares; ++i) {
        if (flares[i].Type >= ELF_NUM_TYPES) {
            ++skipped;
            continue;
        }
        // Swapping moves usable flares forward in their original order and keeps the others behind
        // them: A, bad, B becomes A, B, bad.
        if (usable != i) {
            const eLightFlare kept = flares[i];
            flares[i] = flares[usable];
            flares[usable] = kept;
        }
        ++usable;
    }
    if (skipped)
        bReleasePrintf("LightFlares: %d flares of section %d skipped: their type is above 31\n", skipped,
                       section);
    pack->Flares.set(usable > 0 ? flares : nullptr);
    pack->NumUsable = usable;
    LightFlarePackList[NumLightFlarePacks++] = pack;
    // The world pass finds packs only through this info, so a pack that gets none stays listed but
    // is not drawn.
    if (VisibleSectionUserInfo *info = TheVisibleSectionManager.AllocateUserInfo(section))
        info->pLightFlarePack = pack;
    return 1;
}

int UnloaderLightFlares(bChunk *chunk) {
    if (!chunk || chunk->GetID() != BCHUNK_LIGHT_FLARE_PACK)
        return 0;
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    eLightFlarePackHeader *pack = nullptr;
    // Uses the loader's conditions for a header, so it arrives at the pack address that was
    // registered.
    while (bChunk *sub = walker.Next())
        if (bChunkIsAligned(sub, 4) && sub->GetID() == BCHUNK_LIGHT_FLARE_PACK_HEADER &&
            sub->GetAlignedSize(16) >= static_cast<int>(sizeof(eLightFlarePackHeader)))
            pack = reinterpret_cast<eLightFlarePackHeader *>(sub->GetAlignedData(16));
    if (!pack || pack->Version != kLightFlarePackVersion || !IsLoaded(pack))
        return 1;
    for (int i = 0; i < NumLightFlarePacks; ++i)
        if (LightFlarePackList[i] == pack) {
            // Closes the gap so that the first NumLightFlarePacks entries stay valid.
            for (int k = i + 1; k < NumLightFlarePacks; ++k)
                LightFlarePackList[k - 1] = LightFlarePackList[k];
            --NumLightFlarePacks;
            break;
        }
    const int section = static_cast<int>(pack->ScenerySectionNumber);
    if (VisibleSectionUserInfo *info = TheVisibleSectionManager.GetUserInfo(section)) {
        // Cleared before the info is given back, so that no later lookup finds a pack that is
        // going away.
        info->pLightFlarePack = nullptr;
        TheVisibleSectionManager.UnallocateUserInfo(section);
    }
    return 1;
}

bChunkLoader bChunkLoaderLightFlares(BCHUNK_LIGHT_FLARE_PACK, LoaderLightFlares, UnloaderLightFlares);
