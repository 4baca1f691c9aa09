// A car in a view: level of detail, part culling, and the passes that draw
// body parts, markers' parts and wheels in their fixed order.

#include "World/CarRenderInfo.hpp"

#include "Animation/BasicCharacterAnimEntity.hpp"
#include "Damage/IAttachmentSystem.hpp"

#include "Camera/Camera.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Lumivex/eSolid.hpp"
#include "Misc/GameFlow.hpp"
#include "Nokra/bMath.hpp"
#include "Render/EmitterSystem.hpp"
#include "Render/FrameTrace.hpp"
#include "Render/View.hpp"
#include "World/CarInfo.hpp"
#include "World/CarRender.hpp"
#include "World/CarPart.hpp"
#include "World/Rain.hpp"
#include "World/Sun/Sun.hpp"
#include "World/WorldConnFrame.hpp"
#include "World/WorldModel.hpp"
#include "World/common/WCollider.hpp"
#include "World/common/WWorldPos.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/ePolyE.hpp"
#include "Render/Light.hpp"
#include "Render/LightMaterial.hpp"

#include <cmath>
#include <cstdlib>

// Pixel sizes below which a car drops one more level of detail, read by Steps. The three equal
// entries make the level jump: 30 pixels gives step 1, 12 pixels gives step 2, and 9 pixels passes
// all three tens at once and gives step 5. The closing 0 is a stop that a size of zero or more
// does not pass.
float CarBodyLodSwapSize[6] = {125.0f, 25.0f, 10.0f, 10.0f, 10.0f, 0.0f};
// The same thresholds, set lower so that small cars keep their finer levels longer. Render takes
// this table for traffic cars and for cars whose finest level is 2, and only when it picks the
// tyre level; GetLOD reads the table above for the body.
float TrafficCarBodyLodSwapSize[6] = {20.0f, 10.0f, 4.0f, 0.0f, 0.0f, 0.0f};
// -1 leaves the choice to the pixel size. Another value replaces the tyre level after being
// clamped to the car's own range of levels.
int ForceTireLOD = -1;
// An identity scale applied ahead of the body matrix when the bounding box is tested against the
// view. Right-hand brakes also use it where left-hand ones take the mirror matrix, so a change
// here moves both.
bMatrix4 CarScaleMatrix = {bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                           bVector4(0, 0, 0, 1)};
// GetLOD adds 0.05 to this, so reflections on a road with dampness 0.30 or less must be 10 pixels
// larger to be drawn.
float DryDampness = 0.25f;
int DrawCarShadow = 1;
int AlphaWritesEnabled = 1;
int wingMirrorOnly = 0;
int NISRaceDriverVisible = 1;
int EnableEnvMap = 1;
int TireFaceIt = 1;
// FaceCos is the limit that TireFace's result is compared with for the rear wheels. enX, enY and
// enZ give the axle in the wheel's own space, by default its Y axis.
float FaceCos = 0.0f, FaceCosTireBlur = 0.1f, enX = 0.0f, enY = 1.0f, enZ = 0.0f;

void SetNISRaceDriverVisible(int visible) {
    NISRaceDriverVisible = visible;
}

namespace {

// Turns a 16-bit steering angle into an extra plane distance for the front tyres: an angle of
// 4096, which is 22.5 degrees, adds about 0.34.
constexpr float kCullDiv = 12000.0f;

bool InFrontEnd() {
    return TheGameFlowManager.GetState() == GAMEFLOW_STATE_IN_FRONTEND;
}
bool Racing() {
    return TheGameFlowManager.GetState() == GAMEFLOW_STATE_RACING;
}
bool ShadowMapView(int id, bool withCarMaps) {
    return id == EVIEW_SHADOWMAP1 || id == EVIEW_SHADOWMAP2 ||
           (withCarMaps && (id == EVIEW_SHADOWMAPCAR1 || id == EVIEW_SHADOWMAPCAR2));
}
// Returns a reference, either to the camera's current key or to a static origin when there is no
// view or camera, so callers need no null test of their own.
const bVector3 &CameraEye(View *view) {
    static const bVector3 kOrigin(0.0f, 0.0f, 0.0f);
    return view && view->pCamera ? view->pCamera->GetCurrentKey().Position : kOrigin;
}
// Matrix m with its translation replaced by p.
bMatrix4 Placed(const bMatrix4 &m, const bVector3 &p) {
    bMatrix4 r = m;
    r.v3 = bVector4(p.x, p.y, p.z, 1.0f);
    return r;
}
// Row vectors: a first, then b.
bMatrix4 Then(const bMatrix4 &a, const bMatrix4 &b) {
    bMatrix4 r;
    // bMulMatrix takes the operands in the opposite order, the later transform first. Swapping
    // them here would reverse the transform chains built in this file.
    bMulMatrix(&r, &b, &a);
    return r;
}
// Copies a matrix into frame memory so that it outlasts the local it was built in. A failed
// allocation gives null, which RenderPart accepts by skipping the part, so callers can pass the
// result straight on.
bMatrix4 *FrameMatrix(const bMatrix4 &m) {
    auto *p = static_cast<bMatrix4 *>(FrameMalloc(sizeof(bMatrix4)));
    if (p)
        *p = m;
    return p;
}
// The angle is a 16-bit turn, 0x10000 being a full circle, so negative angles simply wrap. For row
// vectors this carries Y towards Z.
bMatrix4 RotateX(uint16_t angle) {
    const float s = bSin(angle), c = bCos(angle);
    return {bVector4(1, 0, 0, 0), bVector4(0, c, s, 0), bVector4(0, -s, c, 0), bVector4(0, 0, 0, 1)};
}
// The steps of pixel size below the thresholds (the table ends in 0).
int Steps(const float *table, int size) {
    // Counts thresholds from the largest down and stops at the first one the size reaches. With
    // the traffic table, 12 pixels is below 20 but not below 10, so the result is 1. The limit of
    // 5 keeps the index inside the six entries.
    int level = 0;
    while (level < 5 && static_cast<float>(size) < table[level])
        ++level;
    return level;
}
// Shrinks the measured size so that a coarser level is chosen where less detail is needed. The two
// factors multiply: 200 pixels becomes 140 in the EVIEWMODE_TWOH mode and 98 if the view is also a
// reflection. The front end keeps the full size.
int SizeScaled(View *view, int size, int reflection) {
    const bool fe = InFrontEnd();
    if (!fe && ViewMode::GetCurrent() == EVIEWMODE_TWOH)
        size = static_cast<int>(static_cast<float>(size) * 0.7f);
    if (!fe && reflection)
        size = static_cast<int>(static_cast<float>(size) * 0.7f);
    (void)view;
    return size;
}

} // namespace

// The part culler.

CarPartCuller::CarPartCuller() {
    for (int p = 0; p < NUM_CULLABLE_CAR_PARTS; ++p)
        for (int j = 0; j < 3; ++j)
            mNormal[p][j] = CarPartCullingPlaneInfoTable[p].Normal[j];
}

// Sets up one part for the car being handled: its plane normals are brought to unit length so that
// the plane distances are true lengths, and its position is stored in car space. A zero normal is
// kept as it is to avoid dividing by zero; an unknown part or a null position changes nothing.
void CarPartCuller::InitPart(eCullableCarParts type, const bVector3 *position) {
    if (type < 0 || type >= NUM_CULLABLE_CAR_PARTS || !position)
        return;
    const CarPartCullingPlaneInfo &info = CarPartCullingPlaneInfoTable[type];
    for (int j = 0; j < info.NumPlanes && j < 3; ++j) {
        const bVector3 &n = info.Normal[j];
        const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        mNormal[type][j] = len > 0.0f ? bVector3(n.x / len, n.y / len, n.z / len) : n;
    }
    CarPartInfoTable[type].Position = *position;
}

// Decides which parts can be seen from camera_eye, which must be in car space like the part
// positions. The result stays in CarPartInfoTable until the next call, and RenderWheelsTiresBrakes
// reads it through IsPartVisible, so the call has to come before the same car's wheels are drawn.
void CarPartCuller::CullParts(const bVector3 *camera_eye, unsigned short steer, bool forceVisible) {
    bVector3 turned = *camera_eye;
    if (steer != 0) {
        // The eye is turned back by the steering angle instead of turning the front brakes' planes
        // forward. The relation between the two is the same, and the stored normals can stay
        // unsteered.
        const uint16_t a = static_cast<uint16_t>(-static_cast<int>(steer));
        const float s = bSin(a), c = bCos(a);
        turned = bVector3(camera_eye->x * c - camera_eye->y * s, camera_eye->x * s + camera_eye->y * c,
                          camera_eye->z);
    }
    // Folds the wrapped angle into a size without direction: 0xF000, a turn of -4096, becomes
    // 0x1000, so left and right steering widen the front tyres' first plane equally.
    const int magnitude = steer > 0x8000 ? 0x10000 - steer : steer;
    const bool fe = InFrontEnd();
    for (int p = 0; p < NUM_CULLABLE_CAR_PARTS; ++p) {
        CarPartInfo &part = CarPartInfoTable[p];
        const CarPartCullingPlaneInfo &info = CarPartCullingPlaneInfoTable[p];
        bool visible = true;
        if (!fe && !forceVisible && info.NumPlanes > 0) {
            const bVector3 &eye =
                (p == CULLABLE_CAR_PART_BRAKE_FL || p == CULLABLE_CAR_PART_BRAKE_FR) ? turned : *camera_eye;
            const bVector3 d(eye.x - part.Position.x, eye.y - part.Position.y, eye.z - part.Position.z);
            // Counts the planes that have the eye on or beyond their far side. With two planes and
            // one such count, ANY_VISIBLE keeps the part, because not all planes rule it out,
            // while ALL_MUST_BE_VISIBLE drops it.
            int outside = 0;
            for (int j = 0; j < info.NumPlanes && j < 3; ++j) {
                float dist = info.NormalDistance[j];
                if (j == 0 && (p == CULLABLE_CAR_PART_TIRE_FL || p == CULLABLE_CAR_PART_TIRE_FR))
                    dist += static_cast<float>(magnitude) / kCullDiv;
                const bVector3 &n = mNormal[p][j];
                if (d.x * n.x + d.y * n.y + d.z * n.z - dist >= 0.0f)
                    ++outside;
            }
            if (info.Polarity == CULLING_POLARITY_ANY_VISIBLE)
                visible = outside != info.NumPlanes;
            else if (info.Polarity == CULLING_POLARITY_ALL_MUST_BE_VISIBLE)
                visible = outside == 0;
        }
        // The result and its counter are written for parts without planes too, and for the front
        // end and forced cases, so no part keeps the answer of the previous car.
        part.IsVisible = visible;
        ++(visible ? part.NumCulledVisible : part.NumCulledNotVisible);
    }
}

// Level of detail.

int CarRenderInfo::GetLOD(View *view, const bVector3 *position, const bMatrix4 *matrix, int reflection,
                          int &bodyLodIx, int &tireLodIx) {
    // Both levels start at -1, so every early return below reports the car as not drawn. Callers
    // take a negative body level to mean there is no body to draw.
    bodyLodIx = tireLodIx = -1;
    const bool fe = InFrontEnd();
    const int size = SizeScaled(view, view->GetPixelSize(position, mRadius), reflection);
    int minimum = view->PixelMinSize;
    if (reflection) {
        // A reflected car more than 10 units below the camera is dropped before the other tests.
        if (position->z < CameraEye(view).z - 10.0f)
            return -1;
        const float damp = view->Precipitation ? view->Precipitation->RoadDampness : 0.0f;
        if (damp <= DryDampness + 0.05f)
            minimum += 10;
    }
    // Shadow map views skip the size test, since a car that is small in the map may still cast a
    // shadow that matters. They still have to pass the box test below.
    if (size < minimum && !ShadowMapView(view->GetID(), true))
        return -1;
    bMatrix4 test = Placed(Then(CarScaleMatrix, *matrix), *position);
    if (view->GetVisibleState(&AABBMin, &AABBMax, &test) == EVISIBLESTATE_NOT)
        return -1;
    // A slider move in the garage reshapes the sculpted meshes without a reload.
    if (!Racing() && pRideInfo)
        pRideInfo->mAutoSculpt.DoFastPose(pRideInfo);
    int steps = Steps(CarBodyLodSwapSize, size);
    if (reflection && !fe)
        ++steps;
    auto clampLevel = [&](int l) {
        return l < mMinLodLevel ? mMinLodLevel : (l > mMaxLodLevel ? mMaxLodLevel : l);
    };
    // The step is counted from the car's finest level and held at its coarsest. With levels 1 to
    // 4, step 2 gives level 3 and step 5 gives level 4.
    int body = steps + mMinLodLevel > mMaxLodLevel ? mMaxLodLevel : steps + mMinLodLevel;
    // Copied before ForceCarLOD is applied, so forcing the body level leaves the tyre level to the
    // pixel size.
    int tire = body;
    if (ForceCarLOD != -1)
        body = clampLevel(ForceCarLOD);
    if (ForceTireLOD != -1)
        tire = clampLevel(ForceTireLOD);
    bodyLodIx = body;
    tireLodIx = tire;
    return body;
}

// Prepares the per-frame matrices that the drawing methods share. It must run first in each view:
// the four pointers lead to frame memory, and the part passes take mBiasedLocalWorld as the car's
// placement. The result tells whether the body has a level to draw; Render reads the stored state
// instead.
int CarRenderInfo::PreRender(View *view, const bVector3 *position, const bMatrix4 *car_matrix,
                             const bMatrix4 *bodyMatrix, int reflexion) {
    GetLOD(view, position, bodyMatrix, reflexion, mPrerenderState.bodyLOD, mPrerenderState.tireLOD);
    mDistanceToCamera = static_cast<float *>(FrameMalloc(16));
    mBiasedLocalWorld = static_cast<bMatrix4 *>(FrameMalloc(sizeof(bMatrix4)));
    mBiasedIdentity = static_cast<bMatrix4 *>(FrameMalloc(sizeof(bMatrix4)));
    mCarMatrix = static_cast<bMatrix4 *>(FrameMalloc(sizeof(bMatrix4)));
    // One failed allocation clears all four pointers, so a later pass that finds mBiasedLocalWorld
    // set can rely on the others too.
    if (!mDistanceToCamera || !mBiasedLocalWorld || !mBiasedIdentity || !mCarMatrix) {
        mDistanceToCamera = nullptr;
        mBiasedLocalWorld = mBiasedIdentity = mCarMatrix = nullptr;
        mPrerenderState.fc = static_cast<uint32_t>(eFrameCounter);
        return 0;
    }
    *mBiasedLocalWorld = Placed(*bodyMatrix, *position);
    *mBiasedIdentity = Placed(
        bMatrix4{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)},
        *position);
    *mCarMatrix = *car_matrix;
    const bVector3 &c = CameraEye(view);
    const float dx = position->x - c.x, dy = position->y - c.y, dz = position->z - c.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    *mDistanceToCamera = distance;
    mPrerenderState.fc = static_cast<uint32_t>(eFrameCounter);
    // Reflections leave here with the plain placement, without the lift and depth bias below. At
    // this point mBiasedIdentity is still a bare translation by the car's position, not yet fit
    // for world-space points; Render draws no ambient shadow in reflections.
    if (reflexion)
        return mPrerenderState.bodyLOD >= 0;
    mBiasedLocalWorld->v3.z += 0.014f;
    if (distance > 0.0f) {
        // The factor stands for a pull of 0.3 units towards the camera: at a distance of 10 it is
        // 0.97. The body's matrix takes it in the front end only, the matrix for world-space
        // polygons everywhere.
        const float bias = (distance - 0.3f) / distance;
        if (InFrontEnd())
            view->BiasMatrixForZSorting(mBiasedLocalWorld, bias);
        view->BiasMatrixForZSorting(mBiasedIdentity, bias);
    }
    // Moves the car's position to the origin before the biased placement puts it back. World-space
    // points therefore come out where they were, apart from the bias, which is what the shadow
    // grid needs.
    bMatrix4 back = {bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                     bVector4(-position->x, -position->y, -position->z, 1)};
    *mBiasedIdentity = Then(back, *mBiasedIdentity);
    return mPrerenderState.bodyLOD >= 0;
}

// Part drawing.

void CarRenderInfo::RenderPart(View *view, CarPartModel *cell, bMatrix4 *matrix, eLightContext *ctx,
                               unsigned int flags) {
    // Missing cells and failed frame allocations both end up here as null, which lets the callers
    // pass results on without testing them.
    if (!cell || !matrix)
        return;
    // A cell without a model is drawn as the debug model if there is one. A model whose solid is
    // not present draws nothing.
    eModel *model = cell->GetModel();
    if (!model)
        model = StandardDebugModel;
    if (model && model->GetSolid())
        view->Render(model, matrix, ctx, flags, nullptr, nullptr, nullptr);
}

void CarRenderInfo::SwapSDMaterials(eModel *model, CAR_SLOT_ID model_slot_id,
                                    unsigned int &extra_render_flags) {
    if (!model || !pRideInfo)
        return;
    // Each of the slot's four paint entries may name its own material.
    for (uint32_t entry = 0; entry < 4; ++entry) {
        // The lookup may also add bits to extra_render_flags, which is passed by reference, so the
        // swap has to come before the RenderPart call that uses the flags. Entries without a
        // custom material are passed over, and at most four name hashes are read for each entry.
        eLightMaterial *material = nullptr;
        uint32_t hashes[4] = {};
        uint32_t count = 0;
        if (!pRideInfo->FindCustomLightMatAndStringHashForPartSlot(model_slot_id, &material, hashes, count,
                                                                   &extra_render_flags, entry))
            continue;
        for (uint32_t i = 0; material && i < count && i < 4; ++i)
            model->ReplaceLightMaterial(hashes[i], material);
    }
}

// Gives the dot product of the wheel's axle in world space and the camera's direction: near 1 when
// looking along the axle, 0 when the tyre is edge-on, negative from the other side. Without a
// camera, or with the test switched off, it gives 1, which keeps the finest wheel while FaceCos is
// below 1.
float CarRenderInfo::TireFace(const bMatrix4 *tyreWorld, View *view) {
    if (!TireFaceIt)
        return 1.0f;
    if (!tyreWorld || !view || !view->pCamera)
        return 1.0f;
    const bMatrix4 &m = *tyreWorld;
    const bVector3 axle(enX * m.v0.x + enY * m.v1.x + enZ * m.v2.x,
                        enX * m.v0.y + enY * m.v1.y + enZ * m.v2.y,
                        enX * m.v0.z + enY * m.v1.z + enZ * m.v2.z);
    const bVector3 &d = *view->pCamera->GetDirection();
    return axle.x * d.x + axle.y * d.y + axle.z * d.z;
}

namespace {

// Whether the model has panels in the body's paint material.
bool NamesBodyPaint(eModel *model) {
    const eSolid *solid = model ? model->GetSolid() : nullptr;
    const eLightMaterialEntry *table = solid ? solid->LightMaterialTable.get() : nullptr;
    // A missing solid or material table leaves table null, so the loop does not run and the answer
    // is false. The hash is the same one that RenderModels replaces for the roll cage and the
    // mirrors.
    for (int i = 0; table && i < solid->NumLightMaterials; ++i)
        if (table[i].NameHash == 0xD6D6080Au)
            return true;
    return false;
}

} // namespace

void CarRenderInfo::RenderModels(IAttachmentSystem *iattach, const bMatrix4 *, View *view,
                                 unsigned int extra_render_flags, eLightContext *ctx, int lod, int reflection,
                                 int tireonly, unsigned int body_render_flags,
                                 unsigned int window_extra_flags, unsigned int disable_env_flag,
                                 bool has_vinyls) {
    FrameTraceNote("CarRenderInfo::RenderModels", view->GetID(), lod);
    bool detached = false;
    if (iattach) {
        // The event is read before it is marked as handled. Reversing the two calls would lose it,
        // and the loop below would not hide the parts that just came off.
        detached = iattach->HasPartDetachmentOccurred();
        iattach->SetPartDetachmentHandled();
    }
    if (tireonly || !mBiasedLocalWorld || lod < 0 || lod >= CARPART_LOD_NUM)
        return;
    const unsigned int base = extra_render_flags | body_render_flags | disable_env_flag;
    for (int slot = 0; slot < CARSLOTID_MODEL_NUM; ++slot) {
        CarPartModel *cell = &mCarPartModels[slot][0][lod];
        if (!cell->GetModel())
            continue;
        // A part broken off stays hidden until something shows it again.
        if (detached && iattach->GetModelFFD(slot))
            cell->Hide(iattach->IsBodyDetachedForModel(slot));
        if (cell->IsHidden())
            continue;
        switch (slot) {
        // These slots have passes of their own, placed by markers or by the wheel matrices.
        // Drawing them here as well would put a second copy at the body's origin.
        case CARSLOTID_BRAKE_CALIPER_FRONT:
        case CARSLOTID_BRAKE_CALIPER_REAR:
        case CARSLOTID_BRAKE_ROTOR_FRONT:
        case CARSLOTID_BRAKE_ROTOR_REAR:
        case CARSLOTID_LICENSE_PLATE:
        case CARSLOTID_ROOFSCOOP:
        case CARSLOTID_SEAT_LEFT:
        case CARSLOTID_SEAT_RIGHT:
        case CARSLOTID_SPOILER:
        case CARSLOTID_WHEEL_FRONT:
        case CARSLOTID_WHEEL_REAR:
            continue;
        default:
            break;
        }
        // The wind tunnel models sit in the same table of slots but belong to RenderWindTrails,
        // which draws the one that DrawWindTunnel selects.
        if (IsWindTunnelSlot(slot))
            continue;
        // Handled before the wingMirrorOnly and IsPartEnabled tests, so these three slots are
        // still drawn when the rest of the body is left out. In reflections they are skipped.
        if (slot == CARSLOTID_ROLL_CAGE || slot == CARSLOTID_SIDE_MIRROR_LEFT ||
            slot == CARSLOTID_SIDE_MIRROR_RIGHT) {
            if (!reflection) {
                // In the body's paint, without the slot's own swap.
                if (eLightMaterial *paint =
                        pRideInfo ? pRideInfo->GetMaterialForCustomPaintSlot(CUSTOM_PAINT_SLOT_BODY)
                                  : nullptr)
                    cell->GetModel()->ReplaceLightMaterial(0xD6D6080Au, paint);
                RenderPart(view, cell, mBiasedLocalWorld, ctx, base);
            }
            continue;
        }
        if (wingMirrorOnly || (pRideInfo && !pRideInfo->IsPartEnabled(slot)))
            continue;
        unsigned int slotFlags = 0;
        const bool window = slot >= CARSLOTID_WINDOW_FRONT && slot <= CARSLOTID_WINDOW_REAR_RIGHT;
        if (window) {
            if (!AlphaWritesEnabled)
                continue;
            slotFlags = window_extra_flags | 0x00400000u;
            // Any of the three lowest bits of the damage value marks the front window as damaged
            // and adds a flag for that window alone.
            if (slot == CARSLOTID_WINDOW_FRONT && (mDamageZoneInfo.Value & 7u) != 0)
                slotFlags |= 0x80u;
        }
        if (slot == CARSLOTID_EXHAUST && pRideInfo) {
            const DBCarPart *ex = pRideInfo->GetPart(CARSLOTID_EXHAUST);
            // The counterpart of the test in RenderExhaust: kits 0 and 11 are drawn here in the
            // body's matrix, the others there on their markers, so an exhaust is not drawn twice.
            if (ex && ex->kitNum != 0 && ex->kitNum != 11)
                continue; // drawn as tips on the exhaust markers
        }
        if (slot == CARSLOTID_DRIVER) {
            // The slot needs its own static model even when an animated driver takes its place,
            // because the loop has already passed over empty cells. Without a driver marker,
            // neither driver nor passenger is drawn.
            if (InFrontEnd() || !NISRaceDriverVisible || !DriverPositionMarker)
                continue;
            bMatrix4 m = Then(DriverPositionMarker->Matrix, *mBiasedLocalWorld);
            // Animated occupants sit at the car's ride height, as its body does.
            if (mDriverCharacter || mPassengerCharacter) {
                // Ride height runs from 0 to 1 between two limits in inches, and 0.0254 turns
                // inches into metres. Limits of 4 and 8 with a setting of 0.5 give 6 inches, so
                // the occupants move up by about 0.152.
                const float lo = mAttributes.MinRideHeight(), hi = mAttributes.MaxRideHeight();
                const float ride = pRideInfo ? pRideInfo->GetRideHeight() : 0.0f;
                m.v3.z += (lo + ride * (hi - lo)) * 0.0254f;
            }
            if (mDriverCharacter)
                RenderCharacter(view, mDriverCharacter, m);
            else if (bMatrix4 *fm = FrameMatrix(m))
                RenderPart(view, cell, fm, ctx, base);
            if (mPassengerCharacter)
                RenderCharacter(view, mPassengerCharacter, m);
            continue;
        }
        // A panel in the body's paint, under a skin with vinyls: the paint
        // shows where the skin is clear.
        if (has_vinyls && !window && NamesBodyPaint(cell->GetModel()))
            slotFlags |= 0x10000000u;
        unsigned int flags = base | slotFlags;
        // Works on a copy of the flags for this slot, so the bits that a material swap adds do not
        // leak into the next slot.
        SwapSDMaterials(cell->GetModel(), static_cast<CAR_SLOT_ID>(slot), flags);
        if (window)
            flags &= ~0x04000000u; // glass is never carbon
        RenderPart(view, cell, mBiasedLocalWorld, ctx, flags);
        // The vinyl over the glass: the window again, with the skin, pulled a
        // centimetre towards the camera so it sorts in front of the glass.
        if (window && has_vinyls && mDistanceToCamera && *mDistanceToCamera > 0.01f) {
            eModel *model = cell->GetModel();
            bMatrix4 *m = FrameMatrix(*mBiasedLocalWorld);
            if (!m)
                continue;
            // At a distance of 5 the factor is 0.998. The test above for more than 0.01 keeps it
            // positive and avoids dividing by zero.
            view->BiasMatrixForZSorting(m, (*mDistanceToCamera - 0.01f) / *mDistanceToCamera);
            model->AttachReplacementTextureTable(&WindowsReplacementTextureTableVinyls);
            RenderPart(view, cell, m, ctx, (flags | 0x08000000u) & ~0x00400000u);
            // Puts the plain glass textures back, because the model keeps the attached table and
            // would otherwise wear the vinyl in its next ordinary draw.
            model->AttachReplacementTextureTable(&WindowsReplacementTextureTable);
        }
    }
}

void CarRenderInfo::RenderCharacter(View *view, CBasicCharacterAnimEntity *character, bMatrix4 &carMatrix) {
    character->SetCarMatrix(&carMatrix);
    if (WorldModel *model = character->GetWorldModel())
        model->Render(view, 0);
}

void CarRenderInfo::RenderExhaust(View *view, unsigned int flags, eLightContext *ctx, int lod) {
    FrameTraceNote("CarRenderInfo::RenderExhaust", view->GetID(), lod);
    const DBCarPart *ex = pRideInfo ? pRideInfo->GetPart(CARSLOTID_EXHAUST) : nullptr;
    if (!ex || !mBiasedLocalWorld || (ex->kitNum == 0 || ex->kitNum == 11))
        return;
    CarPartModel *cell = GetCell(CARSLOTID_EXHAUST, lod);
    for (int i = 0; i < 3; ++i) {
        if (!ExhaustPositionMarkers[i])
            continue;
        bMatrix4 m = Then(ExhaustPositionMarkers[i]->Matrix, *mBiasedLocalWorld);
        unsigned int f = flags;
        // The second exhaust is the mirror image of the first. The mirror is applied in the
        // model's own space, ahead of the marker, and comes with the same flag that mirrored left
        // wheels get.
        if (i == 1) {
            m = Then(ExhaustMirrorMatrix, m);
            f |= 0x00040000u;
        }
        // Stored even if the cell has no model or is hidden, so the exhaust's world placement is
        // still updated for this frame.
        mExhaustLocalWorldCopy[i] = m;
        if (cell && cell->GetModel() && !cell->IsHidden())
            RenderPart(view, cell, FrameMatrix(m), ctx, f);
    }
}

void CarRenderInfo::RenderSeats(View *view, unsigned int flags, eLightContext *ctx, int lod) {
    static constexpr CAR_SLOT_ID kSeats[2] = {CARSLOTID_SEAT_LEFT, CARSLOTID_SEAT_RIGHT};
    for (int i = 0; i < 2; ++i)
        if (pRideInfo && pRideInfo->GetPart(kSeats[i]) && SeatPositionMarkers[i] && mBiasedLocalWorld)
            RenderPart(view, GetCell(kSeats[i], lod),
                       FrameMatrix(Then(SeatPositionMarkers[i]->Matrix, *mBiasedLocalWorld)), ctx, flags);
}

void CarRenderInfo::RenderLicensePlates(View *view, unsigned int flags, eLightContext *ctx, int lod) {
    FrameTraceNote("CarRenderInfo::RenderLicensePlates", view->GetID(), lod);
    CarPartModel *cell = GetCell(CARSLOTID_LICENSE_PLATE, lod);
    if (!cell || !cell->GetModel() || cell->IsHidden() || !mBiasedLocalWorld)
        return;
    // A quarter turn about Y stands the plate up on its marker.
    const bMatrix4 r = {bVector4(0, 0, -1, 0), bVector4(0, 1, 0, 0), bVector4(1, 0, 0, 0),
                        bVector4(0, 0, 0, 1)};
    for (ePositionMarker *marker : PlatePositionMarkers)
        if (marker)
            RenderPart(view, cell, FrameMatrix(Then(Then(r, marker->Matrix), *mBiasedLocalWorld)), ctx,
                       flags);
}

void CarRenderInfo::RenderSpoiler(View *view, unsigned int flags, eLightContext *ctx, int lod) {
    const DBCarPart *part = pRideInfo ? pRideInfo->GetPart(CARSLOTID_SPOILER) : nullptr;
    CarPartModel *cell = GetCell(CARSLOTID_SPOILER, lod);
    if (!cell || !cell->GetModel() || cell->IsHidden() || !mBiasedLocalWorld)
        return;
    // The choice is written back to the member, so it lasts beyond this call. RenderWindTrails
    // reads the same marker later in the frame and its trails leave from the spoiler's actual
    // place.
    if (part && part->GetAppliedAttributeIParam(bStringHash("USEMARKER2"), 0) != 0 && SpoilerPositionMarker2)
        SpoilerPositionMarker = SpoilerPositionMarker2;
    bMatrix4 m = *mBiasedLocalWorld;
    // Kit 0 is drawn directly in the body's matrix; other kits are placed on the marker when there
    // is one.
    if (SpoilerPositionMarker && part && part->kitNum != 0)
        m = Then(SpoilerPositionMarker->Matrix, *mBiasedLocalWorld);
    mSpoilerLocalWorldCopy = m;
    SwapSDMaterials(cell->GetModel(), CARSLOTID_SPOILER, flags);
    RenderPart(view, cell, FrameMatrix(m), ctx, flags);
}

void CarRenderInfo::RenderRoofScoop(View *view, unsigned int flags, eLightContext *ctx, int lod) {
    CarPartModel *cell = GetCell(CARSLOTID_ROOFSCOOP, lod);
    if (!cell || !cell->GetModel() || !mBiasedLocalWorld)
        return;
    bMatrix4 m = RoofScoopPositionMarker ? Then(RoofScoopPositionMarker->Matrix, *mBiasedLocalWorld)
                                         : *mBiasedLocalWorld;
    mRoofScoopLocalWorldCopy = m;
    SwapSDMaterials(cell->GetModel(), CARSLOTID_ROOFSCOOP, flags);
    RenderPart(view, cell, FrameMatrix(m), ctx, flags);
}

void CarRenderInfo::RenderWindTrails(const bMatrix4 *matrix, View *view, unsigned int flags,
                                     eLightContext *ctx) {
    const int slot = DrawWindTunnel;
    // The cell stays null when no wind tunnel slot is selected, which is how the pass is switched
    // off. The finest level is used at every distance.
    CarPartModel *cell = IsWindTunnelSlot(slot) ? GetCell(slot, CARPART_LOD_A) : nullptr;
    if (!matrix || !cell || !cell->GetModel())
        return;
    bMatrix4 m = *matrix;
    // A universal spoiler's trails leave from the spoiler.
    static const uint32_t kSpoilerGroup = bStringHash("SPOILER");
    const DBCarPart *part = pRideInfo ? pRideInfo->GetPart(slot) : nullptr;
    if (part && part->GetCarTypeNameHash() == kSpoilerGroup && SpoilerPositionMarker)
        m = Then(SpoilerPositionMarker->Matrix, m);
    FrameTraceNote("CarRenderInfo::RenderWindTrails", view->GetID(), slot);
    RenderPart(view, cell, FrameMatrix(m), ctx, flags);
}

void CarRenderInfo::RenderWheelsTiresBrakes(View *view, unsigned int flags, unsigned int mode,
                                            eLightContext *lights, int car_body_lod, int car_tire_lod,
                                            bMatrix4 *tire_matrices, bMatrix4 *brake_matrices,
                                            bMatrix4 *rotor_matrices, unsigned int wheel_extra_flags,
                                            unsigned int rim_extra_flags) {
    FrameTraceNote("CarRenderInfo::RenderWheelsTiresBrakes", view->GetID(), car_tire_lod);
    if (wingMirrorOnly || !mBiasedLocalWorld || !pRideInfo || !tire_matrices)
        return;
    // Camber: a lowered car leans its wheels in; only at the two finest levels.
    const float rideHeight = pRideInfo->GetRideHeight();
    // Grows from 0 at a ride height of 0.5 or more to 0.125 at the lowest setting, and is added to
    // the car's own camber values.
    const float extra = rideHeight < 0.5f ? (0.5f - rideHeight) * 0.25f : 0.0f;
    uint16_t camber[2] = {0, 0};
    float drop[2] = {0.0f, 0.0f};
    if (car_body_lod < 2) {
        const float c[2] = {mAttributes.GetAttributePointer(Attrib::StringToKey("CamberFront"), 0)
                                ? *static_cast<const float *>(
                                      mAttributes.GetAttributePointer(Attrib::StringToKey("CamberFront"), 0))
                                : 0.0f,
                            mAttributes.GetAttributePointer(Attrib::StringToKey("CamberRear"), 0)
                                ? *static_cast<const float *>(
                                      mAttributes.GetAttributePointer(Attrib::StringToKey("CamberRear"), 0))
                                : 0.0f};
        for (int a = 0; a < 2; ++a) {
            // One unit of camber is 7 degrees, converted to the 16-bit angle. A value of 0.125 is
            // 0.875 degrees and gives 57344 / 360 = 159. Going through int first lets a negative
            // camber wrap to the matching negative angle.
            camber[a] = static_cast<uint16_t>(static_cast<int>((c[a] + extra) * 7.0f * 65536.0f) / 360);
            drop[a] = (c[a] + extra) * 0.03f;
        }
    }
    const int tireLevel =
        car_tire_lod > pRideInfo->mMaxTireLodLevel ? pRideInfo->mMaxTireLodLevel : car_tire_lod;
    // The front wheel slot decides for both axles, and bit 1 of mode leaves the tyres out. The
    // brakes further down do not depend on this result.
    const bool drawTires = pRideInfo->IsPartEnabled(CARSLOTID_WHEEL_FRONT) && !(mode & 1u) &&
                           car_body_lod <= pRideInfo->mMaxTireLodLevel && tireLevel >= 0;
    const bool cinematic = IsInNIS != 0;
    unsigned int paintFlags = 0;
    if (drawTires)
        for (int slot : {CARSLOTID_WHEEL_FRONT, CARSLOTID_WHEEL_REAR})
            if (CarPartModel *cell = GetCell(slot, tireLevel))
                SwapSDMaterials(cell->GetModel(), static_cast<CAR_SLOT_ID>(slot), paintFlags);
    // Rear tyres seen edge-on take the next level's wheel.
    const bool faceTest = !InFrontEnd() && !cinematic && tireLevel == mMinLodLevel;
    // 0x04FA is 1274 of 65536 parts of a turn, about 7 degrees. It is applied for the wheels whose
    // wobble is enabled.
    const bMatrix4 wobble = RotateX(0x04FA);
    bMatrix4 offsetM[4], pivotM[4], brakePivot[4];
    for (int i = 0; i < 4; ++i) {
        const int axle = i < 2 ? 0 : 1;
        // Half the tyre's width after scaling: a width of 0.2 with a scale of 1.5 gives 0.15. The
        // pivot shifts the scaled wheel by this much along its axle, and the offsets below allow
        // for it.
        const float w = WheelWidths[axle] * WheelWidthScales[i] * 0.5f;
        pivotM[i] = {bVector4(WheelRadiusScales[i], 0, 0, 0), bVector4(0, WheelWidthScales[i], 0, 0),
                     bVector4(0, 0, WheelRadiusScales[i], 0), bVector4(0, -w, 0, 1)};
        // Moves the wheel sideways to its place less half its width, on either side of the car.
        // With w = 0.15, an offset of -0.8 gives 0.65 and one of 0.8 gives -0.65, so a wider tyre
        // grows inwards.
        const float y =
            WheelYRenderOffset[i] < 0.0f ? -(WheelYRenderOffset[i] + w) : w - WheelYRenderOffset[i];
        offsetM[i] = {bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                      bVector4(0, y, -drop[axle], 1)};
        // The brake marker's distance stretches with the wheel's width before the half width is
        // taken off. A marker at exactly 0 counts as absent and gives no shift.
        brakePivot[i] = {
            bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
            bVector4(
                0, WheelBrakeMarkerY[axle] != 0.0f ? WheelBrakeMarkerY[axle] * WheelWidthScales[i] - w : 0.0f,
                0, 1)};
        // The sideways position comes from offsetM, so the one in the matrices is removed or it
        // would count twice. This changes the caller's arrays; a second pass over the same arrays
        // finds the zeros already there.
        tire_matrices[i].v3.y = 0.0f;
        if (brake_matrices)
            brake_matrices[i].v3.y = 0.0f;
        if (rotor_matrices)
            rotor_matrices[i].v3.y = 0.0f;
    }
    // The wheels are numbered around the car: 0 front left, 1 front right, 2 rear right, 3 rear
    // left. The two sides need opposite signs to lean symmetrically, hence plus, minus, minus,
    // plus.
    const uint16_t camberOf[4] = {camber[0], static_cast<uint16_t>(-camber[0]),
                                  static_cast<uint16_t>(-camber[1]), camber[1]};
    if (drawTires) {
        for (int i = 0; i < 4; ++i) {
            const bool left = i == 0 || i == 3;
            if (!cinematic && !TheCarPartCuller.IsPartVisible(
                                  static_cast<eCullableCarParts>(CULLABLE_CAR_PART_TIRE_FL + i)))
                continue;
            unsigned int f = flags | wheel_extra_flags | rim_extra_flags | 0x10000000u | paintFlags;
            if (tireLevel != mMinLodLevel)
                f |= 0x40000000u;
            bMatrix4 t = pivotM[i];
            if (left) {
                t = Then(t, mMirrorLeftWheels ? LeftTireMirrorMatrix : LeftTireRotateZMatrix);
                if (mMirrorLeftWheels)
                    f |= 0x00040000u;
            }
            if (mWheelWobbleEnabled[i])
                t = Then(t, wobble);
            bMatrix4 tyre = tire_matrices[i];
            if (camberOf[i]) {
                // The camber turns about the car's X axis, which would also swing the hub's
                // position around it. Restoring the translation leaves the hub in place and tilts
                // the wheel alone.
                const bVector4 keep = tyre.v3;
                tyre = Then(tyre, RotateX(camberOf[i]));
                tyre.v3 = keep;
            }
            // The order matters: scale and pivot first, then the left-side mirror or turn and the
            // wobble in wheel space, then spin, steering and camber, then the sideways offset, and
            // the body's placement last.
            t = Then(Then(t, tyre), offsetM[i]);
            mTireLocalWorldCopy[i] = Then(t, *mBiasedLocalWorld);
            CarPartModel *rim = GetCell(i < 2 ? CARSLOTID_WHEEL_FRONT : CARSLOTID_WHEEL_REAR, tireLevel);
            // Requires a coarser level to exist, so that mMinLodLevel + 1 is still one of the
            // car's levels. The matrix must already be complete, because TireFace reads the axle
            // from its world-space rows.
            if (faceTest && i >= 2 && mMaxLodLevel > mMinLodLevel &&
                TireFace(&mTireLocalWorldCopy[i], view) < FaceCos) {
                rim = GetCell(CARSLOTID_WHEEL_REAR, mMinLodLevel + 1);
                f |= 0x40000000u;
            }
            RenderPart(view, rim, FrameMatrix(mTireLocalWorldCopy[i]), lights, f);
        }
    }
    // The front caliper at the finest level stands for the whole brake set: without its model, no
    // calipers or rotors are drawn on any wheel.
    const CarPartModel *caliper = GetCell(CARSLOTID_BRAKE_CALIPER_FRONT, mMinLodLevel);
    if (!brake_matrices || car_body_lod > pRideInfo->mMaxBrakeLodLevel || !caliper || !caliper->GetModel())
        return;
    for (int i = 0; i < 4; ++i) {
        if (!TheCarPartCuller.IsPartVisible(static_cast<eCullableCarParts>(CULLABLE_CAR_PART_BRAKE_FL + i)))
            continue;
        const bool left = i == 0 || i == 3;
        unsigned int f = flags | rim_extra_flags | 0x40000000u | (left ? 0x00040000u : 0u);
        // Rotors have matrices of their own so that they can move apart from the calipers. Without
        // them, they follow the caliper's matrix.
        bMatrix4 b = brake_matrices[i], r = rotor_matrices ? rotor_matrices[i] : brake_matrices[i];
        if (camberOf[i]) {
            b = Then(b, RotateX(camberOf[i]));
            r = Then(r, RotateX(camberOf[i]));
        }
        const bMatrix4 mirror = left ? LeftTireMirrorMatrix : CarScaleMatrix;
        const bMatrix4 cw = Then(Then(Then(Then(mirror, brakePivot[i]), b), offsetM[i]), *mBiasedLocalWorld);
        const bMatrix4 rw = Then(Then(Then(Then(mirror, brakePivot[i]), r), offsetM[i]), *mBiasedLocalWorld);
        RenderPart(
            view, GetCell(i < 2 ? CARSLOTID_BRAKE_CALIPER_FRONT : CARSLOTID_BRAKE_CALIPER_REAR, car_body_lod),
            FrameMatrix(cw), lights, f);
        RenderPart(view,
                   GetCell(i < 2 ? CARSLOTID_BRAKE_ROTOR_FRONT : CARSLOTID_BRAKE_ROTOR_REAR, car_body_lod),
                   FrameMatrix(rw), lights, f);
    }
}

// The car's frame.

bool CarRenderInfo::Render(View *view, const bVector3 *position, const bMatrix4 *carMatrix,
                           const bMatrix4 *bodyMatrix, bMatrix4 *tireMatrices, bMatrix4 *brakeMatrices,
                           bMatrix4 *rotorMatrices, unsigned int flags, int, unsigned int mode,
                           int reflection, float, CARPART_LOD, CARPART_LOD) {
    // Draws the car in one view. False covers missing input, a car too small or out of sight, a
    // failed allocation and a camera inside the car. True also covers cases where the drawing is
    // deliberately left out or cut short, such as DrawCars being off.
    if (!view || !position || !carMatrix || !bodyMatrix)
        return false;
    PreRender(view, position, carMatrix, bodyMatrix, reflection);
    const CarUsageType usage = pCarTypeInfo ? pCarTypeInfo->UsageType : CAR_USAGE_TYPE_RACING;
    if (usage == CAR_USAGE_TYPE_COP)
        ++view->NumCopsTotal;
    const int id = view->GetID();
    const bool fe = InFrontEnd();
    const int pixels = SizeScaled(view, view->GetPixelSize(position, mRadius), reflection);
    if (pixels < view->PixelMinSize && !ShadowMapView(id, false))
        return false;
    if (!DrawCars)
        return true;
    if (!mBiasedLocalWorld || !mBiasedIdentity)
        return false;
    // The box is tested and the eye is later brought into car space with this scaled matrix, while
    // lighting uses the unscaled body matrix.
    bMatrix4 visible = Placed(Then(CarScaleMatrix, *bodyMatrix), *position);
    if (view->GetVisibleState(&AABBMin, &AABBMax, &visible) == EVISIBLESTATE_NOT)
        return false;
    bMatrix4 *visibleM = FrameMatrix(visible);
    bMatrix4 *lightingM = FrameMatrix(Placed(*bodyMatrix, *position));
    auto *ctx = static_cast<eDynamicLightContext *>(FrameMalloc(sizeof(eDynamicLightContext)));
    if (!visibleM || !lightingM || !ctx)
        return false;
    if (!ShadowMapView(id, false) && id != EVIEW_DEPTHTEXTURE) {
        eDynamicLightContext local;
        elResetLightContext(&local);
        const bMatrix4 *cameraMatrix = view->pCamera ? view->pCamera->GetCameraMatrix() : nullptr;
        // World-space lights at the car, then turned into the body's space.
        elSetupLights(&local, GetShaperLightsCars(), position, nullptr, cameraMatrix, view);
        const bVector3 &c = CameraEye(view);
        const bVector4 eye4(c.x, c.y, c.z, 1.0f);
        elCloneLightContext(ctx, lightingM, cameraMatrix, &eye4, view, &local);
        // The shared pointer refers to frame memory, so it is stamped with the frame counter next
        // to it. Shadow map and depth views take the other branch and leave both as they were.
        Car_light_context = ctx;
        CarFrame = static_cast<uint32_t>(eFrameCounter);
        UpdateLightStateTextures();
    } else {
        elResetLightContext(ctx);
    }
    // Passed on to the part passes as their environment map switch: set when the mapping is off or
    // the car is smaller than 18 pixels.
    const unsigned int small = !EnableEnvMap || pixels < 18 ? 1u : 0u;
    const bool traffic = usage == CAR_USAGE_TYPE_TRAFFIC;
    int steps = Steps(traffic || mMinLodLevel == 2 ? TrafficCarBodyLodSwapSize : CarBodyLodSwapSize, pixels);
    // Cinematics hold the tyres to the two finest steps, whatever their size on screen.
    if (IsInNIS && steps > 1)
        steps = 1;
    if (reflection && !fe)
        ++steps;
    // Worked out again here because the table may be the traffic one and cinematics have their own
    // limit. The body's level is the one PreRender stored.
    int tire = steps + mMinLodLevel > mMaxLodLevel ? mMaxLodLevel : steps + mMinLodLevel;
    int body = mPrerenderState.bodyLOD;
    if (ForceTireLOD != -1)
        tire = ForceTireLOD < mMinLodLevel ? mMinLodLevel
                                           : (ForceTireLOD > mMaxLodLevel ? mMaxLodLevel : ForceTireLOD);
    if (body < 0 && tire < 0)
        return false;
    const CarRenderUsage renderUsage = pRideInfo ? pRideInfo->mMyCarRenderUsage : CarRenderUsage_Player;
    // For traffic this replaces the caller's flags instead of adding to them, so it must come
    // before the other flags are set.
    if (traffic)
        flags = 0x00080000u;
    flags |= 0x80000000u;
    if (usage != CAR_USAGE_TYPE_RACING ||
        (!fe && renderUsage >= CarRenderUsage_RemotePlayer && renderUsage <= CarRenderUsage_AIHeli))
        flags |= 0x800u;
    if ((usage != CAR_USAGE_TYPE_RACING && IsInNIS) || MinimalEnvironmentMappingEnable)
        flags |= 0x00080000u;
    const bool ghost = !fe && renderUsage == CarRenderUsage_Ghost;
    if (ghost)
        flags |= 0x02000000u;
    // The camera in car space.
    bMatrix4 inverse;
    bInvertMatrix(&inverse, &visible);
    bVector3 eye;
    bMulMatrix(&eye, &inverse, &CameraEye(view));
    const float distance = mDistanceToCamera ? *mDistanceToCamera : 0.0f;
    if (body == 0 && distance < 4.0f && id == EVIEW_PLAYER1 && !IsInNIS) {
        // Testing the eye half a unit higher shifts the box down by that much. With a box from 0
        // to 1.4 in height, an eye between -0.5 and 0.9 counts as inside, and the car is not drawn
        // around the camera.
        const bVector3 p(eye.x, eye.y, eye.z + 0.5f);
        if (p.x >= AABBMin.x && p.x <= AABBMax.x && p.y >= AABBMin.y && p.y <= AABBMax.y &&
            p.z >= AABBMin.z && p.z <= AABBMax.z)
            return false;
    }
    if (mFlashing && mFlashInterval > 0.0f)
        return true;
    // Takes the larger of the two front wheel angles, compared as signed values: 0xF000 is -4096
    // and outweighs 0x0800, which is 2048. The left one wins a tie.
    const uint16_t steer =
        std::abs(static_cast<int16_t>(mSteeringR)) > std::abs(static_cast<int16_t>(mSteeringL)) ? mSteeringR
                                                                                                : mSteeringL;
    // The culler is shared by all cars, so this must run for this car before its wheels are drawn.
    // A ghost has all its parts forced visible.
    TheCarPartCuller.CullParts(&eye, steer, ghost);
    // Falls back to the car's own height, which gives a height above ground of 0 and so an unfaded
    // shadow. The collider's ground replaces it while racing, if a valid face is found.
    mWorldHeightUnderCar = position->z;
    if (Racing() && mWCollider) {
        WWorldPos ground(0.1f);
        const bVector3 below(position->x, position->y, position->z);
        if (ground.FindClosestFace(mWCollider, WorldConn::ToSimulation(below), false) && ground.OnValidFace())
            mWorldHeightUnderCar = ground.HeightAtPoint(WorldConn::ToSimulation(below));
    }
    UpdateAllReplacementTables();
    // Drawn before the body parts. Reflections must stay out, because PreRender leaves
    // mBiasedIdentity unfinished for them.
    if (!ShadowMapView(id, false) && id != EVIEW_DEPTHTEXTURE && !ghost && DrawCarShadow && !reflection) {
        bMatrix4 worldLocal;
        bInvertMatrix(&worldLocal, visibleM);
        DrawAmbientShadow(view, position, 0.0f, visibleM, &worldLocal, mBiasedIdentity);
    }
    const unsigned int racing = Racing() && !IsInNIS && id != EVIEW_PLAYER1_RVM ? 0x8000u : 0u;
    const bool vinyls = pRideInfo && pRideInfo->HasVinyls();
    if (usage == CAR_USAGE_TYPE_COP)
        ++view->NumCopsInView;
    // In this shadow map, cars beyond 150 units cast nothing. Those between 35 and 150 cast the
    // body models alone, through the second return below.
    if (id == EVIEW_SHADOWMAP1 && distance > 150.0f)
        return true;
    if (body >= 0 && AAdraw_solid)
        RenderModels(pRideInfo ? pRideInfo->mAttachmentSystem : nullptr, carMatrix, view, flags, ctx, body,
                     reflection, mode & 2u, racing, 0, small, vinyls);
    if (id == EVIEW_SHADOWMAP1 && distance > 35.0f)
        return true;
    if (body >= 0) {
        // Each attached part has its own coarsest level. Exhausts and plates ignore theirs in
        // reflections, where the extra level step would otherwise drop them early.
        if (pRideInfo && (body <= pRideInfo->mMaxExhaustLodLevel || reflection))
            RenderExhaust(view, flags | small | racing, ctx, body);
        // Bit 2 of mode leaves out the body models and these attached parts; the exhaust, wind
        // trails and wheels are still drawn.
        if (!(mode & 2u)) {
            if (!wingMirrorOnly && !ghost && pRideInfo &&
                (body <= pRideInfo->mMaxLicenseLodLevel || reflection))
                RenderLicensePlates(view, flags | small, ctx, body);
            if (pRideInfo && body <= pRideInfo->mMaxSpoilerLodLevel)
                RenderSpoiler(view, flags | small | (vinyls ? 0x10000000u : 0u), ctx, body);
            if (!wingMirrorOnly && pRideInfo && body <= pRideInfo->mMaxRoofScoopLodLevel)
                RenderRoofScoop(view, flags | small, ctx, body);
            if (!wingMirrorOnly && pRideInfo && body <= pRideInfo->mMaxSeatLodLevel)
                RenderSeats(view, flags | small, ctx, body);
        }
    }
    RenderWindTrails(mBiasedLocalWorld, view, flags, ctx);
    // The body can have no level while the tyres have one, since the two are chosen separately.
    // The tyre level then stands in for the body's, which sets the camber and the brake level.
    RenderWheelsTiresBrakes(view, flags, mode, ctx, body < 0 ? tire : body, tire, tireMatrices, brakeMatrices,
                            rotorMatrices, small, racing);
    return true;
}

// The soft shadow under the car: a 4 x 4 grid laid onto the ground.

float CarRenderInfo::DrawAmbientShadow(View *view, const bVector3 *position, float, bMatrix4 *localWorld,
                                       bMatrix4 *worldLocal, bMatrix4 *biasedIdentity) {
    if (!view || !position || !localWorld || !worldLocal)
        return 0.0f;
    const bool fe = InFrontEnd();
    const float h = position->z - mWorldHeightUnderCar;
    // Runs from 0 on the ground to 1 at a height of 0.7, so 0.35 gives 0.5. It fades the shadow
    // below and is also the return value.
    const float lift = h <= 0.0f ? 0.0f : (h < 0.7f ? h / 0.7f : 1.0f);
    const float sx = fe ? 1.14f : 1.19f, sy = 1.12f;
    const float cx = (AABBMin.x + AABBMax.x) * 0.5f, cy = (AABBMin.y + AABBMax.y) * 0.5f;
    // Widens the box about its centre rather than the car's origin: a half length of 2 becomes
    // 2.38 outside the front end.
    const float x0 = cx + (AABBMin.x - cx) * sx, x1 = cx + (AABBMax.x - cx) * sx;
    const float y0 = cy + (AABBMin.y - cy) * sy, y1 = cy + (AABBMax.y - cy) * sy;
    // The sun's direction in car space (the shadow's grid does not lean yet).
    const bVector3 sun = SunInfo ? bVector3(SunInfo->PositionX, SunInfo->PositionY, SunInfo->PositionZ)
                                 : bVector3(-16384.0f, 0.0f, 7000.0f);
    bVector3 toSun(sun.x - position->x, sun.y - position->y, sun.z - position->z);
    const float sunLength = std::sqrt(toSun.x * toSun.x + toSun.y * toSun.y + toSun.z * toSun.z);
    if (sunLength > 0.0f)
        toSun = bVector3(toSun.x / sunLength, toSun.y / sunLength, toSun.z / sunLength);
    bVector3 sunLocal;
    bMulMatrix(&sunLocal, worldLocal, &toSun);
    (void)sunLocal;

    bVector3 grid[4][4];
    float uv[4][4][2];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // The sixteen points lie in the car's floor plane and are turned into world space at
            // once. The ground fitting below then changes their height alone, so the outline
            // follows the car's heading.
            const bVector3 local(x0 + (x1 - x0) * static_cast<float>(i) / 3.0f,
                                 y0 + (y1 - y0) * static_cast<float>(j) / 3.0f, 0.0f);
            bMulMatrix(&grid[i][j], localWorld, &local);
            uv[i][j][0] = static_cast<float>(i) / 3.0f;
            uv[i][j][1] = static_cast<float>(j) / 3.0f;
        }
    const bVector3 up(localWorld->v2.x, localWorld->v2.y, localWorld->v2.z);
    if (fe) {
        // The front end has no ground test. The grid is lowered by mFEHeight along the car's own
        // up axis, so it stays parallel to the car.
        for (auto &row : grid)
            for (bVector3 &p : row)
                p = bVector3(p.x - up.x * mFEHeight, p.y - up.y * mFEHeight, p.z - up.z * mFEHeight);
    } else if (mWCollider) {
        WWorldPos ground(1.25f);
        bVector3 normal(0.0f, 0.0f, 1.0f);
        if (ground.FindClosestFace(mWCollider, WorldConn::ToSimulation(*position), false) &&
            ground.OnValidFace()) {
            UMath::Vector3 n;
            ground.UNormal(&n);
            normal = WorldConn::ToPresentation(n);
            // The plane test below needs a normal that points up, whichever side of the face was
            // reported. Without a valid face, straight up is used.
            if (normal.z < 0.0f)
                normal = bVector3(-normal.x, -normal.y, -normal.z);
            if (normal.z > 0.9999f)
                normal.z = 0.9999f;
        }
        // Neighbouring points usually share a face, so the last face found is kept while the next
        // point is still on it. A full search runs for the first point, after a miss, and when a
        // point leaves the face.
        bool previous = false;
        for (auto &row : grid)
            for (bVector3 &p : row) {
                const UMath::Vector3 at = WorldConn::ToSimulation(p);
                bool found = previous && !ground.OffEdge(at);
                if (!found) {
                    ground.FindClosestFace(mWCollider, at, false);
                    found = ground.OnValidFace();
                }
                previous = found;
                float z = mWorldHeightUnderCar;
                if (found) {
                    const float g = ground.HeightAtPoint(at);
                    // Distance of the ground point from the plane through the car along the
                    // ground's normal. Flat ground 1 unit below gives -1 and is used; a surface 25
                    // units below is refused, and the point takes the height under the car instead
                    // of stretching the shadow down to it.
                    const float d = (p.x - position->x) * normal.x + (p.y - position->y) * normal.y +
                                    (g - position->z) * normal.z;
                    if (std::fabs(d) < 20.0f)
                        z = g;
                }
                p.z = z;
            }
    }
    int alpha = 130;
    if (!fe) {
        // Fades with height and with tilt: a level car 0.35 above the ground gives 120 * 1 * 0.5 =
        // 60, and a car on its side gives 0. The front end keeps its fixed 130.
        const float a = 120.0f * std::fabs(up.z) * (1.0f - lift);
        alpha = static_cast<int>(a);
        alpha = alpha < 0 ? 0 : (alpha > 254 ? 254 : alpha);
    }
    FrameTraceNote("CarRenderInfo::DrawAmbientShadow", view->GetID(), alpha);
    static TextureInfo *shadowTexture = nullptr;
    // Looked up by name until it is found, then kept for later calls. Until then the shadow is not
    // drawn, but the lift is still worked out and returned.
    if (!shadowTexture)
        shadowTexture = GetTextureInfo(bStringHash("CARSHADOW"), 0, 0);
    if (alpha > 0 && shadowTexture && biasedIdentity) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                ePoly poly;
                // Goes around the cell's edge. Listing the corners row by row instead would make
                // the quad cross itself.
                const int corner[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
                for (int k = 0; k < 4; ++k) {
                    const int a = corner[k][0], b = corner[k][1];
                    poly.Vertices[k] = grid[a][b];
                    poly.UVs[k][0] = uv[a][b][0];
                    poly.UVs[k][1] = uv[a][b][1];
                    poly.Colours[k][0] = poly.Colours[k][1] = poly.Colours[k][2] = 0x80;
                    poly.Colours[k][3] = static_cast<uint8_t>(alpha);
                }
                // The points are already in world space, so the matrix is the biased identity,
                // which adds the pull towards the camera and leaves the position alone.
                view->Render(&poly, shadowTexture, biasedIdentity, 0, 0.0f);
            }
    }
    LastShadowAlpha = alpha;
    return lift;
}
