/*
 * Holds the light packs loaded in place from chunks, finds the lights that reach a point, and
 * turns them into the matrices of a dynamic light context. The loader checks a pack, points its
 * header at its tree and lights, and enters it in LightPackList, which the query then walks.
 * elQueryLightDatabase passes each candidate from the packs and the dynamic packs to Offer, which
 * sorts it into the ambient blend or the light list. elSetupLights puts the rig's lights first and
 * the queried lights after them, so the rig has first claim on the four slots. elSetupLightContext
 * clears the context before either set-up step writes to it.
 */
#include "Render/Light.hpp"

#include "Camera/Camera.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/eMathE.hpp"
#include "Lumivex/eView.hpp"
#include "Misc/GameFlow.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bPrintf.hpp"
#include "Render/LightMaterial.hpp"
#include "Render/ShaperLights.hpp"
#include "World/SunAndSky.hpp"
#include "World/VisibleSection.hpp"

#include <cfloat>
#include <cmath>
#include <cstring>

eLightPack *LightPackList[kMaxLightPacks];
// Entries 0 to NumLightPacks - 1 are valid and have no gaps; unloading closes the hole it leaves.
int NumLightPacks = 0;
// Both counters run on across queries: elQueryLightDatabase does not reset them.
int LightQueryOmniOverflow = 0;
int LightQuerySpotOverflow = 0;
int QueryLightHelperIgnoreDistance = 0;

namespace {

// The walk over the loaded packs stops at 10 recorded lights. The query has room for 24, so the
// other places can only go to dynamic lights.
constexpr int kMaxQueryLights = 10;
// Slot 0 is the root ambient colour; slots 1 to 10 take the ambient lights that fade with
// distance.
constexpr int kAmbientSlots = 11;

// Running state of one query. current_ambient_colour is the next free slot and ambient_sentinel is
// one past the last, so the two being equal means the slots are full.
struct QueryLightHelperInfo {
    bVector4 ambient_colours[kAmbientSlots];
    bVector4 *root_ambient_colour;
    bVector4 *current_ambient_colour;
    bVector4 *ambient_sentinel;
    float total_ambient_influence;
    float smallest_root_ambient_distance;
    float total_light_influence;
    int light_hits;
};

// Tests one light against the point and files it by type. Ambient lights go to the slots in info,
// omni and spot lights to the query, and the other types are dropped.
void Offer(eLightQuery *query, QueryLightHelperInfo &info, eLight *light, const bVector3 &p) {
    if (light->State != ELIGHT_STATE_ON)
        return;
    const float dx = light->PositionX - p.x, dy = light->PositionY - p.y, dz = light->PositionZ - p.z;
    const float d2 = dx * dx + dy * dy + dz * dz;
    const float r2 = light->Size * light->Size;
    // Passing this test with d2 above far2 also means that r2 is larger than far2, which keeps the
    // divisor of the falloff below above zero.
    if (d2 >= r2 && !QueryLightHelperIgnoreDistance)
        return;
    const float far2 = light->FarStart * light->FarStart;
    float influence = 1.0f;
    // The falloff is linear in squared distance. With FarStart 5 and Size 10, a point 7.5 away
    // gives 1 - (56.25 - 25) / (100 - 25), about 0.58.
    if (d2 > far2)
        influence = 1.0f - (d2 - far2) / (r2 - far2);
    switch (light->Type) {
    case ELIGHT_AMBIENT: {
        const bVector4 colour(static_cast<float>(light->Colour & 0xFF),
                              static_cast<float>(light->Colour >> 8 & 0xFF),
                              static_cast<float>(light->Colour >> 16 & 0xFF), light->Intensity);
        // Ambient lights with far attenuation add up, each in its own slot. Any other ambient
        // light competes to be the single root colour, which the nearest one wins.
        if (light->AttenuationType == ELIGHT_ATTENUATION_FAR) {
            if (info.current_ambient_colour < info.ambient_sentinel) {
                *info.current_ambient_colour = bVector4(colour.x * influence, colour.y * influence,
                                                        colour.z * influence, colour.w * influence);
                // The slot is kept only for a positive influence; otherwise the next ambient light
                // overwrites it.
                if (influence > 0.0f) {
                    ++info.current_ambient_colour;
                    info.total_ambient_influence += influence;
                }
            }
        } else if (d2 < info.smallest_root_ambient_distance) {
            *info.root_ambient_colour = colour;
            // On equal distances the light offered first stays, as the test is strict.
            info.smallest_root_ambient_distance = d2;
        }
        return;
    }
    case ELIGHT_OMNI:
    case ELIGHT_FREE_SPOT:
    case ELIGHT_FREE_SPOT_HEADLIGHT:
        if (query->NumLights < eLightQuery::kMaxLights) {
            query->Lights[query->NumLights] = light;
            query->Influences[query->NumLights] = influence;
            ++query->NumLights;
            info.total_light_influence += influence;
            ++info.light_hits;
        } else if (light->Type == ELIGHT_OMNI) {
            ++LightQueryOmniOverflow;
        } else {
            ++LightQuerySpotOverflow;
        }
        return;
    default:
        return;
    }
}

// v times the inverse (transposed) rotation of m.
bVector3 RotateInverse(const bVector3 &v, const bMatrix4 &m) {
    // Dotting with the rows undoes the rotation only when they are unit length and at right
    // angles; a scaled matrix would scale the result too. The translation row is not used.
    return bVector3(v.x * m.v0.x + v.y * m.v0.y + v.z * m.v0.z, v.x * m.v1.x + v.y * m.v1.y + v.z * m.v1.z,
                    v.x * m.v2.x + v.y * m.v2.y + v.z * m.v2.z);
}

// A zero vector comes back unchanged, which avoids dividing by zero.
bVector3 Normalised(const bVector3 &v) {
    const float l2 = v.x * v.x + v.y * v.y + v.z * v.z;
    if (l2 <= 0.0f)
        return v;
    const float inv = 1.0f / std::sqrt(l2);
    return bVector3(v.x * inv, v.y * inv, v.z * inv);
}

// Degrees as a 16-bit turn: (integer part of degrees x 65536) / 360.
bAngle TurnOf(float degrees) {
    // 90 degrees gives 5898240 / 360 = 16384, a quarter turn. The product has to fit an int, so
    // the angle must stay below 32768 degrees in size.
    return static_cast<bAngle>(static_cast<int>(degrees * 65536.0f) / 360);
}

} // namespace

// Fills the query for one point and returns the number of omni and spot lights recorded. Ambient
// lights show up only in the blended colour and LightScale.
int elQueryLightDatabase(eLightQuery *query, const bVector3 *position) {
    query->AmbientR = query->AmbientG = query->AmbientB = query->LightScale = 0.0f;
    query->Lights[0] = nullptr;
    query->NumLights = 0;
    QueryLightHelperInfo info;
    // The root starts black with a w of 1, so a point that no ambient light reaches ends with
    // LightScale 1.
    info.ambient_colours[0] = bVector4(0.0f, 0.0f, 0.0f, 1.0f);
    for (int i = 1; i < kAmbientSlots; ++i)
        info.ambient_colours[i] = bVector4(0.0f, 0.0f, 0.0f, 0.0f);
    info.root_ambient_colour = &info.ambient_colours[0];
    info.current_ambient_colour = &info.ambient_colours[1];
    info.ambient_sentinel = &info.ambient_colours[kAmbientSlots];
    info.total_ambient_influence = 0.0f;
    info.smallest_root_ambient_distance = FLT_MAX;
    info.total_light_influence = 0.0f;
    info.light_hits = 0;

    const bVector3 &p = *position;
    for (int k = 0; k < NumLightPacks; ++k) {
        // Either limit ends the whole pack walk, so packs loaded earlier have priority.
        if (query->NumLights >= kMaxQueryLights || info.current_ambient_colour >= info.ambient_sentinel)
            break;
        eLightPack *pack = LightPackList[k];
        const vAABBTree *tree = pack->LightTree.get();
        eLight *lights = pack->LightArray.get();
        const vAABB *leaf = tree && lights ? tree->QueryLeaf(p.x, p.y, p.z) : nullptr;
        if (!leaf)
            continue;
        // Leaf indices were checked against the array when the pack loaded.
        const int count = -leaf->NumChildren;
        // A leaf stores its light count negated in NumChildren: -3 means three lights. A node with
        // a positive value gives a negative count and the loop does not run.
        for (int i = 0; i < count && i < vAABB::kMaxChildren && query->NumLights < kMaxQueryLights; ++i)
            Offer(query, info, &lights[leaf->ChildrenIndicies[i]], p);
    }
    for (eDynamicLightPack *pack : eDynamicLightPack::GetList())
        if (pack->Enabled)
            for (int i = 0; i < pack->NumLights; ++i)
                if (pack->Lights[i])
                    Offer(query, info, &pack->Lights[i]->Light, p);

    // Above a total of 1 the root drops out and the rest is scaled back. Two lights of influence
    // 0.75 total 1.5, so each stored colour, already weighted by 0.75, is multiplied by 2/3 and
    // ends at weight 0.5. Up to 1, the root fills in with 1 - t.
    const float t = info.total_ambient_influence;
    const float extra = t > 1.0f ? 1.0f / t : t;
    const float root = t > 1.0f ? 0.0f : 1.0f - t;
    bVector4 sum(0.0f, 0.0f, 0.0f, 0.0f);
    for (bVector4 *c = info.ambient_colours; c < info.current_ambient_colour; ++c) {
        const float s = c == info.root_ambient_colour ? root : extra;
        sum = bVector4(sum.x + c->x * s, sum.y + c->y * s, sum.z + c->z * s, sum.w + c->w * s);
    }
    query->AmbientR = sum.x;
    query->AmbientG = sum.y;
    query->AmbientB = sum.z;
    query->LightScale = sum.w;
    return query->NumLights;
}

// Takes degrees: theta turns about z from the x axis and phi is measured from the z axis. Theta 0,
// phi 90 and radius 1 give (1, 0, 0). CartesianToSpherical answers in 16-bit turns, so its angles
// must be converted before they come back here.
void SphericalToCartesian(bVector3 *out, float theta, float phi, float radius) {
    const bAngle t = TurnOf(theta), f = TurnOf(phi);
    const float sf = bSin(f);
    *out = bVector3(radius * bCos(t) * sf, radius * bSin(t) * sf, radius * bCos(f));
}

void CartesianToSpherical(bVector3 *out, float x, float y, float z) {
    const float r = std::sqrt(x * x + y * y + z * z);
    const bAngle about = bATan(x, y);
    // 16384 is a quarter turn, which changes an angle above the horizon into one from the
    // vertical. The test on r avoids dividing by zero for a zero vector.
    const bAngle from_up = static_cast<bAngle>(16384 - (r > 0.0f ? bASin(z / r) : 0));
    *out = bVector3(static_cast<float>(about), static_cast<float>(from_up), r);
}

void elResetLightContext(eDynamicLightContext *context) {
    if (context)
        std::memset(static_cast<void *>(context), 0, sizeof(*context));
}

// Needs a valid ctx and object; view and eye may be null, and the fields that depend on them are
// then left as they were.
int elSetupEnvMap(eDynamicLightContext *ctx, const bMatrix4 *object, const bMatrix4 *view,
                  const bVector4 *eye) {
    if (eye) {
        const bVector3 d(eye->x - object->v3.x, eye->y - object->v3.y, eye->z - object->v3.z);
        const bVector3 local = Normalised(RotateInverse(d, *object));
        // This is the direction to the eye in object space at a fixed length of 4, not the eye's
        // real distance.
        ctx->LocalEyePosition = bVector4(local.x * 4.0f, local.y * 4.0f, local.z * 4.0f, 1.0f);
    }
    if (view && eye) {
        eMulMatrix(&ctx->EnvMapMatrix, object, view);
        ctx->EnvMapMatrix.v0.w = ctx->EnvMapMatrix.v1.w = ctx->EnvMapMatrix.v2.w = 0.0f;
        // The last row of the product is replaced by the local eye, so this step must follow the
        // one that sets LocalEyePosition.
        ctx->EnvMapMatrix.v3 =
            bVector4(ctx->LocalEyePosition.x, ctx->LocalEyePosition.y, ctx->LocalEyePosition.z, 0.0f);
    }
    return 1;
}

// Collects lights in world space, moves them into object space and writes the first four. The rig
// must not be null; elSetupLightContext checks that before calling.
int elSetupLights(eDynamicLightContext *ctx, eShaperLightRig *rig, const bVector3 *position,
                  const bMatrix4 *object, const bMatrix4 *view, eView *view_of) {
    if (!ctx)
        return -1;
    // The camera of view_of takes precedence over the matrix passed in.
    const bMatrix4 *camera =
        view_of && view_of->GetCamera() ? &view_of->GetCamera()->GetCurrentKey().Matrix : view;
    constexpr int kMaxList = 4 + eLightQuery::kMaxLights;
    bVector3 directions[kMaxList];
    bVector3 colours[kMaxList];
    int n = 0;
    const bVector3 p = position ? *position : bVector3(0.0f, 0.0f, 0.0f);
    for (eShaperLight &light : rig->Lights) {
        // A light with no scale takes no slot, so the ones after it move up.
        if (light.Scale == 0.0f)
            continue;
        bVector3 d(0.0f, 0.0f, 0.0f);
        switch (light.CameraSpace) {
        case LIGHT_WORLD_SPACE:
            // Theta 0 and Phi 0 become 180 and 90 degrees, which gives (-1, 0, 0).
            SphericalToCartesian(&d, light.Theta + 180.0f, 90.0f - light.Phi, 1.0f);
            break;
        case LIGHT_CAMERA_SPACE: {
            bVector3 v;
            SphericalToCartesian(&v, light.Theta + 180.0f, 90.0f - light.Phi, 1.0f);
            // Reorders the axes into camera space: (-1, 0, 0) becomes (0, 0, -1). The inverse
            // camera rotation then takes it to world space; without a camera it is left in these
            // axes.
            const bVector3 c(-v.y, -v.z, v.x);
            d = camera ? RotateInverse(c, *camera) : c;
            break;
        }
        case LIGHT_SUN_DIRECTION:
        case LIGHT_OPPOSITE_SUN_DIRECTION: {
            const bool sun = light.CameraSpace == LIGHT_SUN_DIRECTION;
            const bVector4 *s = SunAndSky::Get()->GetSunDirection();
            const float sign = sun ? 1.0f : -1.0f;
            const bVector4 *colour =
                sun ? SunAndSky::Get()->GetCarSunColour() : SunAndSky::Get()->GetCarAmbientColour();
            // The colour is written into the rig itself, so it stays there for later users of the
            // same rig.
            light.Red = colour->x;
            light.Green = colour->y;
            light.Blue = colour->z;
            bVector3 sph;
            CartesianToSpherical(&sph, s->x * sign, s->y * sign, s->z * sign);
            const float theta =
                static_cast<float>(static_cast<bAngle>(static_cast<int>(sph.x))) * (360.0f / 65536.0f);
            const float phi =
                static_cast<float>(static_cast<bAngle>(static_cast<int>(sph.y))) * (360.0f / 65536.0f);
            // The half turn and the negated angle cancel out. For (1, 0, 0), theta is 0 and phi
            // 90, so the call gets 180 and -90 and returns (1, 0, 0). The light's own Theta and
            // Phi therefore act as offsets from the sun's direction.
            SphericalToCartesian(&d, theta + light.Theta + 180.0f, 90.0f - (phi + 90.0f + light.Phi), 1.0f);
            break;
        }
        case LIGHT_WORLD_POSITION:
            d = bVector3(rig->position.x - p.x, rig->position.y - p.y, rig->position.z - p.z);
            break;
        default:
            break;
        }
        directions[n] = d;
        // Brings rig colours to the 0 to 255 range of the packed light colours, so that one
        // division further down serves both.
        const float k = light.Scale * 255.0f;
        colours[n] = bVector3(light.Red * k, light.Green * k, light.Blue * k);
        ++n;
    }
    eLightQuery query;
    elQueryLightDatabase(&query, &p);
    for (int i = 0; i < query.NumLights && n < kMaxList; ++i) {
        const eLight *l = query.Lights[i];
        const bVector3 d(l->PositionX - p.x, l->PositionY - p.y, l->PositionZ - p.z);
        float w = 0.75f;
        if (l->Type != ELIGHT_OMNI) {
            // The sine shifted by a quarter turn is the cosine of half the cone angle. A 60 degree
            // cone gives 0.866; a point whose dot is 0.933 lies halfway to the axis and gets 0.75
            // x 0.5 = 0.375.
            const float c = std::sin(l->FarEnd * 0.5f + 1.5707965f);
            const bVector3 to = Normalised(bVector3(-d.x, -d.y, -d.z));
            const float dot = l->DirectionX * to.x + l->DirectionY * to.y + l->DirectionZ * to.z;
            w = dot > c ? 0.75f * (dot - c) / (1.0f - c) : 0.0f;
        }
        const float k = query.Influences[i] * w;
        directions[n] = d;
        colours[n] =
            bVector3(static_cast<float>(l->Colour & 0xFF) * k, static_cast<float>(l->Colour >> 8 & 0xFF) * k,
                     static_cast<float>(l->Colour >> 16 & 0xFF) * k);
        ++n;
    }
    // Rotation comes before the normalising, which also turns the offsets to positioned lights
    // into plain directions.
    for (int i = 0; i < n; ++i) {
        if (object)
            directions[i] = RotateInverse(directions[i], *object);
        directions[i] = Normalised(directions[i]);
        colours[i] = bVector3(colours[i].x / 255.0f, colours[i].y / 255.0f, colours[i].z / 255.0f);
    }
    // Directions are stored by column and colours by row. Light 2 writes its direction to floats
    // 2, 6 and 10 and its colour to floats 8, 9 and 10. Slots without a light are not touched and
    // keep what the context held.
    float *dir = &ctx->LocalDirectionMatrix.v0.x;
    float *col = &ctx->LocalColourMatrix.v0.x;
    for (int i = 0; i < n && i < 4; ++i) {
        dir[0 * 4 + i] = directions[i].x;
        dir[1 * 4 + i] = directions[i].y;
        dir[2 * 4 + i] = directions[i].z;
        col[i * 4 + 0] = colours[i].x;
        col[i * 4 + 1] = colours[i].y;
        col[i * 4 + 2] = colours[i].z;
    }
    return 1;
}

// Returns 0 when context, rig or local_world is missing. With only local_world missing, the
// context has already been cleared.
int elSetupLightContext(eDynamicLightContext *context, eShaperLightRig *rig, bMatrix4 *local_world,
                        bMatrix4 *world, bVector4 *eye, eView *view, unsigned short) {
    if (!context || !rig)
        return 0;
    // The set-up steps write only some fields, so the clearing must come first to leave unused
    // light slots black.
    elResetLightContext(context);
    if (!local_world)
        return 0;
    elSetupEnvMap(context, local_world, world, eye);
    const bVector3 at(local_world->v3.x, local_world->v3.y, local_world->v3.z);
    elSetupLights(context, rig, &at, local_world, world, view);
    return 1;
}

void elRotateLightContext(eDynamicLightContext *out, const eDynamicLightContext *in, const bMatrix4 *object) {
    *out = *in;
    float *d = &out->LocalDirectionMatrix.v0.x;
    for (int column = 0; column < 3; ++column) {
        // The column is copied out before any of it is written, as all three results need all
        // three old values.
        const bVector3 v(d[column], d[4 + column], d[8 + column]);
        const bVector3 r = RotateInverse(v, *object);
        d[column] = r.x;
        d[4 + column] = r.y;
        d[8 + column] = r.z;
    }
}

// Reuses the lights of an existing context without a new query. The rotation copies the whole of
// in over out, so the environment set-up has to follow it or its results would be lost.
int elCloneLightContext(eDynamicLightContext *out, const bMatrix4 *object, const bMatrix4 *view,
                        const bVector4 *eye, eView *, const eDynamicLightContext *in) {
    elRotateLightContext(out, in, object);
    elSetupEnvMap(out, object, view, eye);
    return 1;
}

eShaperLightRig *GetShaperLightsCarsInGame() {
    return &ShaperLightsCarsInGame1;
}
eShaperLightRig *GetShaperLightsCarsFrontEnd() {
    return &ShaperLightsSafehouse;
}
eShaperLightRig *GetShaperLightsCars() {
    return TheGameFlowManager.IsInFrontend() ? GetShaperLightsCarsFrontEnd() : GetShaperLightsCarsInGame();
}

// ---- light packs

namespace {

// A pack is used where it was loaded, so its address identifies it. Loading uses this to avoid a
// second entry, unloading to pass over packs that were refused.
bool IsLoaded(const eLightPack *pack) {
    for (int i = 0; i < NumLightPacks; ++i)
        if (LightPackList[i] == pack)
            return true;
    return false;
}

void Refuse(int section, const char *problem) {
    bReleasePrintf("Lights: light pack of section %d refused: %s\n", section, problem);
}

// The pack's three parts checked against the bytes of their sub-chunks;
// null (with a message) when any part is bad.
eLightPack *ReadLightPack(bChunk *chunk, bool report) {
    vTreePackParts parts;
    if (const char *problem = vReadTreePackParts(chunk, BCHUNK_LIGHT_PACK_HEADER, sizeof(eLightPack),
                                                 BCHUNK_LIGHT_PACK_TREE, BCHUNK_LIGHT_PACK_LIGHTS, parts)) {
        if (report)
            Refuse(-1, problem);
        return nullptr;
    }
    eLightPack *pack = reinterpret_cast<eLightPack *>(parts.Header);
    vAABBTree *tree = parts.Tree;
    const int tree_bytes = parts.TreeBytes;
    eLight *lights = reinterpret_cast<eLight *>(parts.Items);
    const int light_bytes = parts.ItemBytes;
    const int section = pack->ScenerySectionNumber;
    if (pack->Version != kLightPackVersion)
        return nullptr; // another version: ignored without a message
    const char *problem = nullptr;
    // The order matters: the light count is proved against the array first because the tree check
    // then uses it as the bound for leaf indices. The size is computed in 64 bits so that a huge
    // count cannot wrap and pass.
    if (parts.Overran)
        problem = "its parts overrun the chunk";
    else if (pack->NumLights < 0 || (pack->NumLights > 0 && !lights) ||
             static_cast<long long>(pack->NumLights) * static_cast<long long>(sizeof(eLight)) > light_bytes)
        problem = "its light count runs past its light array";
    else if (tree) {
        // Indexed by the result of vAABBTree::Check, with 0 for no problem, so the entries must
        // stay in the order of its result codes.
        static const char *const kTreeProblems[] = {
            nullptr,
            "its light tree is cut short",
            "its light tree's nodes run past the chunk",
            "a leaf of its light tree holds more than 10 lights",
            "a leaf of its light tree names a light outside the light array",
            "a node of its light tree has more than 10 children",
            "a node of its light tree names a child outside the tree",
        };
        problem = kTreeProblems[vAABBTree::Check(tree, tree_bytes, pack->NumLights)];
    }
    if (problem) {
        if (report)
            Refuse(section, problem);
        return nullptr;
    }
    if (pack->EndianSwapped == 0)
        pack->EndianSwapped = 1;
    // The stored pointers are set only after all checks have passed. The tree's nodes follow
    // directly after its header, hence tree + 1 below.
    pack->LightTree.set(tree);
    if (tree)
        tree->NodeArray.set(reinterpret_cast<vAABB *>(tree + 1));
    pack->NumTreeNodes = tree ? tree->TotalNodes : 0;
    pack->LightArray.set(pack->NumLights > 0 ? lights : nullptr);
    return pack;
}

// Returns 1 for a refused or repeated pack as well: the chunk counts as handled.
int LoadLightPack(bChunk *chunk) {
    eLightPack *pack = ReadLightPack(chunk, true);
    if (!pack || IsLoaded(pack))
        return 1;
    if (NumLightPacks >= kMaxLightPacks) {
        // The number in this text is written out and must follow kMaxLightPacks if that changes.
        Refuse(pack->ScenerySectionNumber, "256 light packs are loaded already");
        return 1;
    }
    LightPackList[NumLightPacks++] = pack;
    // Pairs with UnallocateUserInfo in UnloadLightPack. Without an info the pack is still queried,
    // since queries go through LightPackList.
    if (VisibleSectionUserInfo *info = TheVisibleSectionManager.AllocateUserInfo(pack->ScenerySectionNumber))
        info->pLightPack = pack;
    return 1;
}

int UnloadLightPack(bChunk *chunk) {
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    bChunk *sub = walker.Next();
    // Only the first sub-chunk is looked at, and its size is checked before the version is read
    // from it.
    if (!sub || !bChunkIsAligned(sub, 4) || sub->GetID() != BCHUNK_LIGHT_PACK_HEADER ||
        sub->GetAlignedSize(16) < static_cast<int>(sizeof(eLightPack)))
        return 1;
    eLightPack *pack = reinterpret_cast<eLightPack *>(sub->GetAlignedData(16));
    if (pack->Version != kLightPackVersion || !IsLoaded(pack))
        return 1;
    for (int i = 0; i < NumLightPacks; ++i)
        if (LightPackList[i] == pack) {
            // Later packs move down one place, which keeps the load order that queries follow.
            for (int k = i + 1; k < NumLightPacks; ++k)
                LightPackList[k - 1] = LightPackList[k];
            --NumLightPacks;
            break;
        }
    if (VisibleSectionUserInfo *info = TheVisibleSectionManager.GetUserInfo(pack->ScenerySectionNumber)) {
        // The pointer is cleared before the info is given back, while the info is still held.
        info->pLightPack = nullptr;
        TheVisibleSectionManager.UnallocateUserInfo(pack->ScenerySectionNumber);
    }
    return 1;
}

} // namespace

int LoaderLights(bChunk *chunk) {
    if (!chunk)
        return 0;
    if (chunk->GetID() == BCHUNK_LIGHT_PACK)
        return LoadLightPack(chunk);
    if (chunk->GetID() == BCHUNK_LIGHT_MATERIAL)
        return LoadLightMaterialChunk(chunk);
    return 0;
}

int UnloaderLights(bChunk *chunk) {
    if (!chunk)
        return 0;
    if (chunk->GetID() == BCHUNK_LIGHT_PACK)
        return UnloadLightPack(chunk);
    if (chunk->GetID() == BCHUNK_LIGHT_MATERIAL)
        return UnloadLightMaterialChunk(chunk);
    return 0;
}

// Both chunk kinds share one pair of functions, which tell them apart by ID.
bChunkLoader bChunkLoaderLightMaterials(BCHUNK_LIGHT_MATERIAL, LoaderLights, UnloaderLights);
bChunkLoader bChunkLoaderLights(BCHUNK_LIGHT_PACK, LoaderLights, UnloaderLights);
