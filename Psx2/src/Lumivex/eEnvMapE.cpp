/*
 * Keeps the cube faces around a car aimed and warps each one onto a sphere map through a
 * precomputed grid. eInitEnvMap builds the grid and ties a view, camera and target to each face,
 * so it comes before the rest. UpdateCameras aims the cameras and marks the active views, then
 * eCreateEnvMapPrims queues one mesh per active face, textured with that face's target. Both ask
 * IsFaceEnabled, whose answer can change with the frame counter, so they have to run in the same
 * frame to agree.
 */
#include "Lumivex/eEnvMapE.hpp"

#include "Animation/NIS.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eMathE.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eTextureE.hpp"
#include "Lumivex/eView.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Timer.hpp"
#include "Render/FrameTrace.hpp"
#include "Render/Render.hpp"
#include "Render/View.hpp"

#include <bit>
#include <cmath>
#include <cstring>

RefSample ReflectionSamples[ENVMAP_NUM_FACES][kEnvMapGrid][kEnvMapGrid];
// B is off here and in each row of EnableEnvMapFaces. Its directions have z = -1 and land in the
// outer ring of the sphere map.
const int EnableFace[ENVMAP_NUM_FACES] = {1, 1, 0, 1, 1, 1};
// One row per frame. Each turns on three faces: F in all five rows, R and L in two, U and D in
// three, so no face but B waits more than three frames for its turn.
const int EnableEnvMapFaces[5][ENVMAP_NUM_FACES] = {
    {1, 1, 0, 1, 0, 0}, {1, 0, 0, 0, 1, 1}, {1, 1, 0, 0, 1, 0}, {1, 0, 0, 1, 0, 1}, {1, 0, 0, 0, 1, 1},
};
const int EnvMapClearRGB[ENVMAP_NUM_FACES] = {16, 16, 16, 16, 16, 20};

namespace {
eEnvMap TheOnlyEnvMap;

const bVector3 envmap_fakeup(0.0f, 0.0f, 1.0f);
const bVector3 HoodOffset(1.0f, 0.0f, 1.0f);
// In the frame of a camera looking along +X with +Z up.
const bVector3 HackDirArray[ENVMAP_NUM_FACES] = {{-1, 0, 0}, {0, 1, 0}, {1, 0, 0},
                                                 {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
// An up vector must not be parallel to its view direction, so U and D, which look along Z, take +X
// and -X.
const bVector3 HackDirArrayUp[ENVMAP_NUM_FACES] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1},
                                                   {0, 0, 1}, {1, 0, 0}, {-1, 0, 0}};
// The view and target named "B" serve face F, and so on round.
const int kFaceViews[ENVMAP_NUM_FACES] = {EVIEW_ENVMAP0B, EVIEW_ENVMAP0L, EVIEW_ENVMAP0F,
                                          EVIEW_ENVMAP0R, EVIEW_ENVMAP0U, EVIEW_ENVMAP0D};
const int kFaceTargets[ENVMAP_NUM_FACES] = {TARGET_ENVRMAP0B, TARGET_ENVRMAP0L, TARGET_ENVRMAP0F,
                                            TARGET_ENVRMAP0R, TARGET_ENVRMAP0U, TARGET_ENVRMAP0D};

constexpr float kNearZ = 0.5f;
constexpr float kFarZ = 64.0f;
constexpr uint16_t kFieldOfView = 0x4000;

// Leaves a pure rotation, whose transpose is its inverse; UpdateCameras relies on that.
void ClearTranslation(bMatrix4 &m) {
    m.v0.w = m.v1.w = m.v2.w = 0.0f;
    m.v3 = bVector4(0.0f, 0.0f, 0.0f, 1.0f);
}

// Builds the result in t first, so r and m may be the same matrix.
void Transpose(bMatrix4 &r, const bMatrix4 &m) {
    const float(&a)[16] = *reinterpret_cast<const float(*)[16]>(&m);
    float t[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            t[i * 4 + j] = a[j * 4 + i];
    std::memcpy(&r, t, sizeof t);
}

View *PlayerView() {
    return View::GetView(EVIEW_PLAYER1);
}

bool InFrontEnd() {
    return TheGameFlowManager.CurrentGameFlowState == GAMEFLOW_STATE_IN_FRONTEND;
}

void Word(uint8_t *p, int qw, int word, uint32_t value) {
    std::memcpy(p + qw * 16 + word * 4, &value, 4);
}

void Quad(uint8_t *p, int qw, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    Word(p, qw, 0, a);
    Word(p, qw, 1, b);
    Word(p, qw, 2, c);
    Word(p, qw, 3, d);
}

uint32_t Bits(float f) {
    return std::bit_cast<uint32_t>(f);
}
} // namespace

eEnvMap *eGetEnvMap() {
    return &TheOnlyEnvMap;
}

int GetEnvmapTargetID(int face) {
    return face >= 0 && face < ENVMAP_NUM_FACES ? kFaceTargets[face] : 0;
}

int GetEnvmapViewID(int face) {
    return face >= 0 && face < ENVMAP_NUM_FACES ? kFaceViews[face] : 0;
}

// The inverse of GetEnvmapViewID: the view named F gives B, the one named R gives L. An id that
// belongs to no face also gives ENVMAP_F.
int GetEnvmapFace(int view_id) {
    switch (view_id) {
    case EVIEW_ENVMAP0F:
        return ENVMAP_B;
    case EVIEW_ENVMAP0R:
        return ENVMAP_L;
    case EVIEW_ENVMAP0L:
        return ENVMAP_R;
    case EVIEW_ENVMAP0U:
        return ENVMAP_U;
    case EVIEW_ENVMAP0D:
        return ENVMAP_D;
    default:
        return ENVMAP_F;
    }
}

void ComputeReflectionST(bVector3 *r, bVector2 *st) {
    const float inv = 1.0f / std::sqrt(r->x * r->x + r->y * r->y + r->z * r->z);
    r->x *= inv;
    r->y *= inv;
    r->z *= inv;
    const float z1 = r->z + 1.0f;
    const float m = 2.0f * std::sqrt(r->x * r->x + r->y * r->y + z1 * z1);
    st->x = r->x / m + 0.5f;
    st->y = r->y / m + 0.5f;
}

// The grid values are -1, -0.6, -0.2, 0.2, 0.6 and 1. Zero is not among them, which keeps face B
// off the -Z pole that ComputeReflectionST cannot map. Neighbouring faces share edge directions: F
// at i = 5 and R at i = 0 both give (1, b, 1), so their meshes meet.
void CreateRefSampleTable() {
    const float step = std::bit_cast<float>(0x3ECCCCCDu); // 0.4
    for (int f = 0; f < ENVMAP_NUM_FACES; ++f)
        for (int i = 0; i < kEnvMapGrid; ++i)
            for (int j = 0; j < kEnvMapGrid; ++j) {
                const float a = step * static_cast<float>(i) - 1.0f;
                const float b = step * static_cast<float>(j) - 1.0f;
                bVector3 d;
                switch (f) {
                case ENVMAP_F:
                    d = bVector3(a, b, 1.0f);
                    break;
                case ENVMAP_R:
                    d = bVector3(1.0f, b, -a);
                    break;
                case ENVMAP_B:
                    d = bVector3(-a, b, -1.0f);
                    break;
                case ENVMAP_L:
                    d = bVector3(-1.0f, b, a);
                    break;
                case ENVMAP_U:
                    d = bVector3(a, -1.0f, b);
                    break;
                default:
                    d = bVector3(a, 1.0f, -b);
                    break;
                }
                RefSample &s = ReflectionSamples[f][i][j];
                s.Rx = d.x;
                s.Ry = d.y;
                s.Rz = d.z;
                bVector3 n = d;
                bVector2 st;
                ComputeReflectionST(&n, &st);
                s.Rs = st.x;
                s.Rt = st.y;
                s.Fs = 0.2f * static_cast<float>(i);
                s.Ft = 0.2f * static_cast<float>(j);
            }
}

int eInitEnvMap() {
    CreateRefSampleTable();
    View *player = PlayerView();
    for (int face = 0; face < ENVMAP_NUM_FACES; ++face) {
        View *view = View::GetView(GetEnvmapViewID(face));
        // A missing view stays null and is skipped by the later passes; the function still returns
        // 1.
        TheOnlyEnvMap.Views[face] = view;
        if (!view)
            continue;
        view->pCamera = &TheOnlyEnvMap.Cameras[face];
        view->SetRenderTarget(eGetRenderTarget(GetEnvmapTargetID(face)));
        view->Precipitation = player ? player->Precipitation : nullptr;
    }
    return 1;
}

// Slow scenes get the five faces of EnableFace. Above a speed of 5, or with three or more cops
// active and no INIS instance, only the three faces of this frame's row are on, which limits the
// rendering work.
int IsFaceEnabled(int face) {
    if (face < 0 || face >= ENVMAP_NUM_FACES || InFrontEnd())
        return 0;
    const int scheduled = EnableEnvMapFaces[static_cast<unsigned int>(eFrameCounter) % 5][face];
    View *player = PlayerView();
    CameraMover *mover = player ? player->GetFirstCameraMover() : nullptr;
    if (CameraAnchor *anchor = mover ? mover->GetAnchor() : nullptr) {
        if (anchor->mVelMag > 5.0f)
            return scheduled;
        if (Render::NumCopsActiveCherry >= 3 && !INIS::mInstance)
            return scheduled;
    }
    return EnableFace[face];
}

// Turns the fixed face directions with the line from viewer to centre, so the two points must
// differ. When that line runs along +X, m1 equals m0, r is the identity and face F looks along -X,
// back at the viewer.
void eEnvMap::UpdateCameras(bVector3 *viewer, bVector3 *centre) {
    View *player = PlayerView();
    CameraMover *mover = player ? player->GetFirstCameraMover() : nullptr;
    if (mover && mover->IsHoodPOV())
        *centre = bVector3(centre->x + HoodOffset.x, centre->y + HoodOffset.y, centre->z + HoodOffset.z);
    bMatrix4 m0, m1, t0, p, r;
    eCreateLookAtMatrix(&m0, bVector3(0.0f, 0.0f, 0.0f), bVector3(1.0f, 0.0f, 0.0f), envmap_fakeup);
    ClearTranslation(m0);
    eCreateLookAtMatrix(&m1, *viewer, *centre, envmap_fakeup);
    ClearTranslation(m1);
    hack_man_matrix = m1;
    Transpose(t0, m0);
    eMulMatrix(&p, &m1, &t0);
    Transpose(r, p);
    ClearTranslation(r);
    for (int face = 0; face < ENVMAP_NUM_FACES; ++face) {
        eView *view = Views[face];
        if (!view)
            continue;
        const int enabled = IsFaceEnabled(face);
        // Written for disabled faces too, or a face left out of this frame's row would stay active
        // from an earlier one.
        view->Active = static_cast<int8_t>(enabled);
        Camera *camera = view->GetCamera();
        if (!enabled || !camera)
            continue;
        bVector3 up, dir;
        eMulVector(&up, &r, &HackDirArrayUp[face]);
        eMulVector(&dir, &r, &HackDirArray[face]);
        bMatrix4 c;
        eCreateLookAtMatrix(&c, *centre, bVector3(centre->x + dir.x, centre->y + dir.y, centre->z + dir.z),
                            bVector3(up.x, up.y, up.z));
        camera->SetCameraMatrix(c, RealTimeElapsed);
        CameraParams &key = camera->GetCurrentKey();
        // While StopUpdating is set, only the clip planes are written; dash, focal distance and
        // field of view keep their values.
        if (!Camera::StopUpdating) {
            camera->RenderDash = 0;
            key.FocalDistance = 0.0f;
        }
        key.NearZ = kNearZ;
        key.FarZ = kFarZ;
        if (!Camera::StopUpdating)
            key.FieldOfView = kFieldOfView;
    }
}

// Writes 78 quadwords: 3 of header, then 5 strips of 3 quadwords of set-up and 12 vertices. 78 *
// 16 is kEnvMapMeshBytes, so a new kEnvMapGrid needs a new byte count, strip stride and vertex
// count in the tag (0x0C).
void WriteEnvMapMesh(int envmap_face, float w, float h, void *packet) {
    auto *p = static_cast<uint8_t *>(packet);
    const uint32_t one = Bits(1.0f);
    Quad(p, 0, 0x00000001u, 0x202A4000u, 0x00000012u, 0);
    Quad(p, 1, 0, 0, one, 0);
    Quad(p, 2, 128, 128, 128, 96);
    for (int k = 0; k < kEnvMapGrid - 1; ++k) {
        const int base = 3 + 15 * k;
        Quad(p, base, 0x00000001u, 0x102A4000u, 0x00000002u, 0);
        Quad(p, base + 1, 0, 0, one, 0);
        Quad(p, base + 2, 0x0000800Cu, 0x242A4000u, 0x00000052u, 0);
        int v = base + 3;
        // Each column gives its point in row k, then in row k + 1, the zigzag of a triangle strip.
        // Row k + 1 opens the next strip with the same samples, so no gap forms between them.
        for (int j = 0; j < kEnvMapGrid; ++j)
            for (int row = k; row <= k + 1; ++row, ++v) {
                const RefSample &s = ReflectionSamples[envmap_face][row][j];
                // Whole pixels around 2048, then four fraction bits: with w = 128, Rs = 0.5 gives
                // 2048, stored as 0x8000, and Rs = 0 gives 1984, stored as 0x7C00.
                const int x = static_cast<int>(s.Rs * w - w * 0.5f + 2048.0f);
                const int y = static_cast<int>(s.Rt * h - h * 0.5f + 2048.0f);
                const uint32_t xy = (static_cast<uint32_t>(x << 4) & 0xFFFFu) | static_cast<uint32_t>(y << 4)
                                                                                    << 16;
                Quad(p, v, Bits(s.Fs), Bits(s.Ft), xy, 0xFFFFFFFFu);
            }
    }
}

// Bad arguments or exhausted frame memory drop the face without telling the caller.
void CreateEnvMap(int envmap_face, eRenderTarget *source_target, eRenderTarget *destination) {
    if (envmap_face < 0 || envmap_face >= ENVMAP_NUM_FACES || !source_target || !destination)
        return;
    TextureInfo *info = source_target->GetTextureInfo(0);
    if (!info || destination->ID < 0 || destination->ID >= kActiveTextureTargets)
        return;
    void *packet = FrameMalloc(kEnvMapMeshBytes);
    if (!packet)
        return;
    WriteEnvMapMesh(envmap_face, static_cast<float>(destination->ScissorW),
                    static_cast<float>(destination->ScissorH), packet);
    eActiveTexture *at = eCreateActiveTexture(info);
    if (!at)
        return;
    // A reference to the slot, so that a list made here is stored there and later draws append to
    // it.
    eDmaDataList *&list = at->pDmaDataList[destination->ID];
    if (!list) {
        list = static_cast<eDmaDataList *>(FrameMalloc(sizeof(eDmaDataList)));
        if (!list)
            return;
        list->Init();
    }
    list->AddData(EDMA_DIRECT, packet, static_cast<unsigned short>(kEnvMapMeshBytes / 16), 0);
}

void eCreateEnvMapPrims(eRenderTarget *destination) {
    FrameTraceNote("eCreateEnvMapPrims");
    const bool fe = InFrontEnd();
    for (int face = 0; face < ENVMAP_NUM_FACES; ++face) {
        eView *view = TheOnlyEnvMap.Views[face];
        if (!IsFaceEnabled(face) || !view || !view->IsActive())
            continue;
        eRenderTarget *target = view->GetRenderTarget();
        if (!target || !target->Active)
            continue;
        const uint32_t grey = fe ? 0u : static_cast<uint32_t>(EnvMapClearRGB[face]) & 0xFFu;
        // The same grey in three bytes and 128 in the top one: 16 gives 0x80101010.
        target->BackgroundColour = grey | grey << 8 | grey << 16 | 128u << 24;
        CreateEnvMap(face, target, destination);
    }
}

// A debug hook: draws nothing.
void eDisplayEnvRenderTargets(eView *view) {
    FrameTraceNote("eDisplayEnvRenderTargets", view ? view->GetID() : -1);
}
