/*
 * Chooses and submits what a view draws of the sky, the streamed scenery and the racing line. For
 * scenery, each view is first registered with its exclusion bits; one culling step then fills a
 * shared draw table, where each view owns a consecutive run; later passes walk that run and turn
 * instance flags into render flags. That order must hold, since the passes read only what culling
 * left. The sky and the racing line skip this and go to the view directly. Matrices the view reads
 * later come from frame memory, and an item is dropped when that memory runs out.
 */
#include "World/WorldRender.hpp"
#include "World/WorldModel.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Render/Flares.hpp"
#include "Render/FrameTrace.hpp"
#include "Render/View.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/eMathE.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eSolid.hpp"
#include "Camera/Camera.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/Scenery.hpp"
#include "World/SunAndSky.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Nokra/bCrc32.hpp"
#include "Nokra/KavoScript.hpp"
#include "Nokra/bString.hpp"
#include "Misc/bFile.hpp"
#include "World/TrackInfo.hpp"
#include "World/TrackStreamer.hpp"
#include "Nokra/bPrintf.hpp"
#include "Render/LightMaterial.hpp"
#include "Render/Render.hpp"
#include "Render/ShaperLights.hpp"
#include "World/Rain.hpp"
#include "World/VisibleSection.hpp"
#include "World/VectorizedCulling.hpp"
#include "Lumivex/eVectorizedCulling.hpp"

#include "Animation/NIS.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/ePolyE.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bMemory.hpp"
#include "World/WRoadNetwork/WRaceLine.hpp"
#include "World/common/WWorldPos.hpp"

#include <algorithm>
#include <cmath>
#include <vector>
#include <cstring>

int EnableSky = 1;
int FACflush = 0;
void (*WorldModelsHook)(View *view) = nullptr;

namespace {
int IdOf(const eView *view) {
    return view ? view->GetID() : -1;
}

const bMatrix4 kSkyIdentity{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                            bVector4(0, 0, 0, 1)};

// Degrees as a 16-bit angle.
unsigned short SkyAngle(float degrees) {
    // 65536 units make a full turn: 90 degrees gives 16384, and 360 wraps to 0. The product must
    // fit an int, so the input has to stay below 32768 degrees.
    return static_cast<unsigned short>(static_cast<int>(degrees * 65536.0f) / 360);
}
} // namespace

eModel *SkydomeModel = nullptr;
eModel *SkydomeEnvmapModel = nullptr;
eModel *SkySpecularModel = nullptr;
bMatrix4 SkydomeLocalWorld = kSkyIdentity;
bMatrix4 SkydomeLocalReflectedWorld = kSkyIdentity;
bMatrix4 SkySpecularLocalWorld = kSkyIdentity;
int DrawSky = 1;
int DrawSkyEnvMap = 1;
float MainSkyScale = 1.0f;
// -1 lets every layer through; another value admits only that layer. deblayer switches layers one
// by one.
int layerEnum = -1;
int deblayer[SKY_NUM_LAYERS] = {1, 1, 1, 1, 1};
unsigned short SkyReflectionSpin = 0;

// Returns true when the model is ready. A model that already has a name hash is left alone, matrix
// included; one whose solid is not loaded returns false and can be tried again later.
bool SkyInitModel(eModel *model, bMatrix4 *matrix, unsigned int name_hash) {
    if (!EnableSky || !model)
        return false;
    if (model->GetNameHash())
        return true;
    if (!eFindSolid(name_hash))
        return false;
    model->Init(name_hash);
    *matrix = kSkyIdentity;
    // A dome placed as scenery draws only as the sky.
    ScenerySectionHeader *section = nullptr;
    // If the dome also stands in the scenery, its placement becomes the sky's matrix, and the
    // scenery's own models are uninitialised so it is not drawn twice. The info number is checked
    // against the section first because it indexes the table.
    if (const SceneryInstance *instance = FindSceneryInstance(name_hash, &section)) {
        GetSceneryInstanceMatrix(instance, matrix);
        SceneryInfo *infos = section ? section->pSceneryInfo.get() : nullptr;
        if (infos && instance->SceneryInfoNumber >= 0 &&
            instance->SceneryInfoNumber < section->NumSceneryInfo)
            for (bPtr32<eModel> &model : infos[instance->SceneryInfoNumber].pModel)
                if (eModel *m = model.get())
                    m->UnInit();
    }
    return true;
}

void NotifySkyLoader() {
    if (!EnableSky)
        return;
    for (eModel **model : {&SkydomeModel, &SkydomeEnvmapModel, &SkySpecularModel})
        if (!*model)
            *model = new eModel;
    SkyInitModel(SkydomeModel, &SkydomeLocalWorld, kSkydomeNameHash);
    // Both domes write SkydomeLocalWorld, so the last one initialised sets it. The reflected copy
    // below has to be taken after both.
    SkyInitModel(SkydomeEnvmapModel, &SkydomeLocalWorld, bStringHash("SKYDOME_ENVMAP_XENON"));
    SkyInitModel(SkySpecularModel, &SkySpecularLocalWorld, kSkySpecularNameHash);
    SkySpecularLocalWorld.v2.z = -1.0f;
    SkydomeLocalReflectedWorld = SkydomeLocalWorld;
    SkydomeLocalReflectedWorld.v2.z = -1.0f;
}

void NotifySkyUnloader() {
    for (eModel *model : {SkydomeModel, SkydomeEnvmapModel, SkySpecularModel})
        if (model)
            model->UnInit();
    SkydomeLocalWorld = kSkyIdentity;
    SkySpecularLocalWorld = kSkyIdentity;
}

// Draws one layer of the sky centred on the camera. Nothing is drawn while a region or track
// loads, and the blue and overcast layers end here without a draw.
void StuffSkyLayer(View *view, SKY_LAYER layer) {
    if (!EnableSky || !view || !view->GetCamera())
        return;
    const int state = TheGameFlowManager.CurrentGameFlowState;
    if (state == GAMEFLOW_STATE_LOADING_REGION || state == GAMEFLOW_STATE_LOADING_TRACK)
        return;
    if ((layerEnum >= 0 && layerEnum != layer) || layer < 0 || layer >= SKY_NUM_LAYERS || !deblayer[layer])
        return;
    if (layer == SKY_LAYER_BLUE || layer == SKY_LAYER_OVERCAST)
        return;
    auto *matrix = static_cast<bMatrix4 *>(FrameMalloc(sizeof(bMatrix4)));
    if (!matrix)
        return;
    const int id = view->GetID();
    // The view's scale replaces the layer's, but the layer's offset stays. The reflection layer in
    // a main view uses 0.06 times MainSkyScale and sits 130 higher; in an environment view it uses
    // 0.002 and still sits 130 higher.
    float scale = 1.0f;
    float offset = 0.0f;
    const bool reflection = layer == SKY_LAYER_REFLECTION;
    if (reflection) {
        scale = 0.06f;
        offset = 130.0f;
    }
    if (id >= EVIEW_FIRST_ENVMAP && id <= EVIEW_LAST_ENVMAP) {
        if (!DrawSkyEnvMap)
            return;
        scale = 0.002f;
    } else if (id == EVIEW_PLAYER1_RVM || id == EVIEW_PLAYER1_PIP) {
        scale = 0.015f;
    }
    *matrix = kSkyIdentity;
    const bVector3 *eye = view->GetCamera()->GetPosition();
    matrix->v3 = bVector4(eye->x, eye->y, eye->z, 1.0f);
    bMatrix4 rotation;
    eCreateRotationZ(&rotation, SkyAngle(EventSkyRotation));

    const bool main_dome = id == EVIEW_PLAYER1 || id == EVIEW_PLAYER2 || id == EVIEW_ANTI_ALIAS;
    if (main_dome && !DrawSky)
        return;
    const float s = main_dome ? MainSkyScale * scale : scale;
    matrix->v0.x *= s;
    matrix->v1.y *= s;
    matrix->v2.z *= s;
    if (reflection)
        matrix->v2.z = -matrix->v2.z;
    matrix->v3.z += offset;
    if (main_dome && reflection) {
        // The spin grows by whole units and wraps at 65536, one full turn. A WorldTimeElapsed of
        // 0.0167 adds 5, the fraction of 5.01 being dropped on each call.
        SkyReflectionSpin =
            static_cast<unsigned short>(SkyReflectionSpin + static_cast<int>(WorldTimeElapsed * 300.0f));
        bMatrix4 spin;
        eCreateRotationZ(&spin, SkyReflectionSpin);
        eMulMatrix(matrix, &spin, matrix);
    }
    eMulMatrix(matrix, &rotation, matrix);
    eModel *model = main_dome ? SkydomeModel : SkydomeEnvmapModel;
    if (model && model->GetSolid())
        view->Render(model, matrix, nullptr, 0, nullptr, nullptr, nullptr);
}

// Draws the specular dome twice, once 50 above the camera with its height negated and once 50
// below, turned to the sun's heading.
void StuffSpecular(View *view) {
    if (!EnableSky || !view || !view->GetCamera())
        return;
    const int id = view->GetID();
    if (id != EVIEW_PLAYER1_SPECULAR && id != EVIEW_PLAYER2_SPECULAR)
        return;
    auto *m = static_cast<bMatrix4 *>(FrameMalloc(2 * sizeof(bMatrix4)));
    if (!m)
        return;
    const bVector4 *sun = SunAndSky::Get()->GetSunDirection();
    const bVector3 up(0.0f, 0.0f, 1.0f);
    const bVector3 sun3(sun->x, sun->y, sun->z);
    bVector3 a, b;
    // a is level and square to the sun, and b is the sun's direction with its height removed: a
    // sun of (0.6, 0, 0.8) gives a = (0, 0.6, 0) and b = (0.6, 0, 0). Neither is normalised, so
    // their length follows the sun's horizontal part.
    bCross(&a, &up, &sun3);
    bCross(&b, &a, &up);
    bMatrix4 orientation{bVector4(b.x, b.y, b.z, 0.0f), bVector4(a.x, a.y, a.z, 0.0f),
                         bVector4(0.0f, 0.0f, 1.0f, 0.0f), bVector4(0.0f, 0.0f, 0.0f, 1.0f)};
    const bVector3 *eye = view->GetCamera()->GetPosition();
    bMatrix4 above{bVector4(0.06f, 0, 0, 0), bVector4(0, 0.06f, 0, 0), bVector4(0, 0, -0.06f, 0),
                   bVector4(eye->x, eye->y, eye->z + 50.0f, 1.0f)};
    bMatrix4 below{bVector4(0.06f, 0, 0, 0), bVector4(0, 0.06f, 0, 0), bVector4(0, 0, 0.06f, 0),
                   bVector4(eye->x, eye->y, eye->z - 50.0f, 1.0f)};
    bMulMatrix(&m[0], &above, &orientation);
    bMulMatrix(&m[1], &below, &orientation);
    if (!SkySpecularModel || !SkySpecularModel->GetSolid())
        return;
    view->Render(SkySpecularModel, &m[0], nullptr, 0, nullptr, nullptr, nullptr);
    view->Render(SkySpecularModel, &m[1], nullptr, 0, nullptr, nullptr, nullptr);
}

SceneryDrawInfo SceneryDrawInfoTable[kNumSceneryDrawInfos];
PrecullerBooBooManager gPrecullerBooBooManager;
int PrecullerMode = PRECULLER_MODE_ON;
float EnablePrecullingSpeed = 17.88109f;
float SceneryCullingExtraRadius = 6.0f;
// Pixel size below which the full model is given up: scenery in the main views then draws no
// model, while world models fall back to slot 2.
int far_clip_size_MAIN = 18;
float Psx2EnvMapRestShadowHeight = 2.0f;
float Psx2EnvMapUpShadowHeight = 2.0f;
unsigned int AllSceneryChecksum = 0;
int RecordCullingStats = 0;
SceneryCullingStatistics SceneryCullingStats;
int CurrentZoneNumber = -1;

void PrecullerBooBooManager::Reset() {
    std::memset(BitField, 0, sizeof(BitField));
}

// Cells are 32 units wide on a 128 by 128 grid that repeats every 4096 units. The point (100, 70)
// gives 3 + 128 * 2 = 259. Negative coordinates wrap through the mask, so the result stays within
// 0 to 16383.
int PrecullerBooBooManager::GetSectionNumber(const bVector3 &p) {
    return (static_cast<int>(p.x) >> 5 & 127) + 128 * (static_cast<int>(p.y) >> 5 & 127);
}

// Registers a view for this frame's culling. The bits set here are matched against instance flags
// in DrawAScenery, where they also steer the detail choice, wind and mirroring.
void GrandSceneryCullInfo::SetupSceneryCullInfo(View *view, int flags) {
    if (!view)
        return;
    if (NumCullInfos >= kMaxCullInfos) {
        bReleasePrintf("Scenery: view %d refused for this frame: %d views take scenery already\n",
                       view->GetID(), kMaxCullInfos);
        return;
    }
    const int id = view->GetID();
    // Bits 0x40 and 0x80 are ones an instance must opt into, so the mirror, reflection and
    // environment views show only instances that carry the bit in question.
    int bits = flags | 0x18;
    if (id == EVIEW_PLAYER1 || id == EVIEW_PLAYER2)
        bits |= 0x8002;
    else if (id == EVIEW_PLAYER1_RVM || id == EVIEW_PLAYER1_PIP)
        bits |= 0x40;
    else if (id == EVIEW_PLAYER1_REFLECTION || id == EVIEW_PLAYER2_REFLECTION)
        bits |= 0x1080;
    else if (id == EVIEW_SHADOWMAP1 || id == EVIEW_SHADOWMAP2)
        bits |= 0x8100;
    else if (id >= EVIEW_FIRST_ENVMAP && id <= EVIEW_LAST_ENVMAP)
        bits |= 0x2180;
    if (ViewMode::GetCurrent() == EVIEWMODE_TWOH || ViewMode::GetCurrent() == EVIEWMODE_TWOV)
        bits |= 0x1;
    if (GRaceStatus::Exists() && GRaceStatus::Get().mPlayMode == GRaceStatus::kPlayMode_Racing)
        bits |= 0x4;
    SceneryCullInfo &info = SceneryCullInfos[NumCullInfos++];
    // The section number is set to -1 after zeroing, because 0 is a valid preculling cell.
    std::memset(&info, 0, sizeof(info));
    info.pView = view;
    info.ExcludeFlags = bits;
    info.PrecullerSectionNumber = -1;
}

int GrandSceneryCullInfo::GetExcludeFlags(View *view) const {
    for (int i = 0; i < NumCullInfos; ++i)
        if (view && SceneryCullInfos[i].pView && SceneryCullInfos[i].pView->GetID() == view->GetID())
            return SceneryCullInfos[i].ExcludeFlags;
    return 0;
}

namespace {
bool PrecullingOn(const SceneryCullInfo &info) {
    if (PrecullerMode == PRECULLER_MODE_OFF)
        return false;
    // Frames 0 to 14 of every 61 run without preculling.
    if (PrecullerMode == PRECULLER_MODE_BLINKING && eFrameCounter % 61 <= 14)
        return false;
    if (PrecullerMode == PRECULLER_MODE_HIGH_SPEED) {
        const Camera *camera = info.pView->GetCamera();
        const bVector3 v = camera ? *camera->GetVelocityPosition() : bVector3(0, 0, 0);
        if (std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) < EnablePrecullingSpeed)
            return false;
    }
    // A positive DisablePrecullerCounter suspends preculling in every mode but the blinking one.
    if (DisablePrecullerCounter > 0 && PrecullerMode != PRECULLER_MODE_BLINKING)
        return false;
    // A set bit marks a cell where preculling must stay off, hence the negation.
    const int cell = PrecullerBooBooManager::GetSectionNumber(info.Position);
    return !(*gPrecullerBooBooManager.GetByte(cell) & PrecullerBooBooManager::GetBit(cell));
}
} // namespace

void GrandSceneryCullInfo::DoCulling() {
    pFirstDrawInfo = pCurrentDrawInfo = SceneryDrawInfoTable;
    pTopDrawInfo = SceneryDrawInfoTable + kNumSceneryDrawInfos;
    for (int i = 0; i < NumCullInfos; ++i) {
        SceneryCullInfo &info = SceneryCullInfos[i];
        const Camera *camera = info.pView->GetCamera();
        if (camera) {
            info.Position = camera->GetCurrentKey().Position;
            info.Direction = camera->GetCurrentKey().Direction;
        }
        info.H = info.pView->H;
        // This grid is 64 by 64 and repeats every 2048 units, unlike the 128 by 128 grid of
        // GetSectionNumber. At (100, 2100) the cell is 3 + 64 * 1 = 67, while GetSectionNumber
        // gives 8323. -1 tells DrawAScenery to skip the visibility bits.
        info.PrecullerSectionNumber = camera && PrecullingOn(info)
                                          ? (static_cast<int>(info.Position.x) >> 5 & 63) +
                                                64 * (static_cast<int>(info.Position.y) >> 5 & 63)
                                          : -1;
    }
    for (int i = 0; i < NumCullInfos; ++i) {
        SceneryCullInfo &info = SceneryCullInfos[i];
        // Each view starts where the one before it ended, so runs never overlap and an early view
        // can use up the table for later ones. A view without a camera keeps an empty run.
        info.pFirstDrawInfo = info.pCurrentDrawInfo = pCurrentDrawInfo;
        info.pTopDrawInfo = pTopDrawInfo;
        if (info.pView->GetCamera())
            CullView(info);
        pCurrentDrawInfo = info.pCurrentDrawInfo;
    }
    for (const SceneryDrawInfo *d = pFirstDrawInfo; d < pCurrentDrawInfo; ++d) {
        AllSceneryChecksum += d->GetModel() ? d->GetModel()->GetNameHash() : 0;
        if (d->pMatrix)
            AllSceneryChecksum += bCalculateCrc32(d->pMatrix, sizeof(bMatrix4), 0xFFFFFFFFu);
    }
    if (RecordCullingStats) {
        SceneryCullingStats.Frames += 1;
        for (const SceneryDrawInfo *d = pFirstDrawInfo; d < pCurrentDrawInfo; ++d) {
            SceneryCullingStats.DrawInfos += 1;
            const eSolid *solid = d->GetModel() ? d->GetModel()->GetSolid() : nullptr;
            SceneryCullingStats.Polygons += solid ? static_cast<uint64_t>(solid->NumPolys) : 0;
        }
    }
}

int GrandSceneryCullInfo::WhatSectionsShouldWeDraw(int *out, int max, const SceneryCullInfo &info) {
    bVector3 position = info.Position;
    const int id = info.pView->GetID();
    // Shadow views choose sections by the matching player's camera instead of their own, so both
    // views agree on them.
    if (id == EVIEW_SHADOWMAP1 || id == EVIEW_SHADOWMAP2) {
        const View *player = View::GetView(id == EVIEW_SHADOWMAP1 ? EVIEW_PLAYER1 : EVIEW_PLAYER2);
        if (player->GetCamera())
            position = player->GetCamera()->GetCurrentKey().Position;
    }
    DrivableScenerySection *drivable = TheVisibleSectionManager.FindDrivableSection(&position);
    int n = 0;
    // Away from a drivable section only numbers whose last two digits are below 10 are taken: 1205
    // is, 1245 is not.
    if (!drivable) {
        for (int i = 0; i < NumScenerySections && n < max; ++i)
            if (ScenerySectionHeaderList[i]->SectionNumber % 100 < 10)
                out[n++] = ScenerySectionHeaderList[i]->SectionNumber;
    } else {
        // Sections 2600 to 2699 come first, so they keep their place if the visible list fills the
        // rest of out.
        for (int number = 2600; number < 2700 && n < max; ++number)
            if (GetScenerySectionHeader(number))
                out[n++] = number;
        const int16_t *visible = drivable->VisibleSections();
        for (int i = 0; i < drivable->NumVisibleSections && n < max; ++i)
            if (GetScenerySectionHeader(visible[i]))
                out[n++] = visible[i];
    }
    if (id == EVIEW_PLAYER1)
        CurrentZoneNumber = drivable ? drivable->SectionNumber : -1;
    return n;
}

// Two routes fill the same run: the vectorised culler takes sections whose root box is in view,
// the other walks each section's tree. TreeCull tests the root box itself, so the second route has
// no IsVisible call.
void GrandSceneryCullInfo::CullView(SceneryCullInfo &info) {
    int sections[128];
    const int n = WhatSectionsShouldWeDraw(sections, 128, info);
    if (VectorizeCullingOn) {
        IVectorizedCulling &culler = vectorizedCuller;
        culler.Init();
        culler.Begin(&info);
        for (int i = 0; i < n; ++i)
            if (sections[i] >= 0)
                if (ScenerySectionHeader *h = GetScenerySectionHeader(sections[i]))
                    if (h->IsVisible(info))
                        culler.AddScenerySection(h);
        culler.CullView(&info);
        culler.BuildView(&info);
        culler.End();
        return;
    }
    for (int i = 0; i < n; ++i)
        if (ScenerySectionHeader *h = GetScenerySectionHeader(sections[i]))
            if (h->SceneryTreeNodeTable.get())
                TreeCull(h, info);
}

bool ScenerySectionHeader::IsVisible(const SceneryCullInfo &info) const {
    const SceneryTreeNode *root = SceneryTreeNodeTable.get();
    if (!root || !info.pView)
        return false;
    const bVector3 lo(root->BBoxMin[0], root->BBoxMin[1], root->BBoxMin[2]);
    const bVector3 hi(root->BBoxMax[0], root->BBoxMax[1], root->BBoxMax[2]);
    return info.pView->GetVisibleState(&lo, &hi, nullptr) != 0;
}

// Walks the tree with an explicit stack. State 1 asks for a box test; any other non-zero result is
// passed down, and the nodes and instances below are then accepted without testing their boxes.
void TreeCull(ScenerySectionHeader *section, SceneryCullInfo &info) {
    const SceneryTreeNode *nodes = section->SceneryTreeNodeTable.get();
    struct Pending {
        int Node, State;
    } stack[64];
    int depth = 0;
    stack[depth++] = {0, 1};
    while (depth > 0) {
        const Pending p = stack[--depth];
        const SceneryTreeNode &node = nodes[p.Node];
        int state = p.State;
        if (state == 1) {
            const bVector3 lo(node.BBoxMin[0], node.BBoxMin[1], node.BBoxMin[2]);
            const bVector3 hi(node.BBoxMax[0], node.BBoxMax[1], node.BBoxMax[2]);
            state = info.pView->GetVisibleState(&lo, &hi, nullptr);
        }
        if (state == 0)
            continue;
        // Codes were checked at load: instances and nodes of this section, no cycle.
        for (int c = 0; c < node.NumChildren; ++c) {
            // A code of 0 or more is an instance index; a negative code is a node index negated,
            // so -3 is node 3. The root, 0, cannot be named as a child. With 64 nodes waiting,
            // further child nodes are skipped.
            const int code = node.ChildCodes[c];
            if (code >= 0)
                DrawAScenery(section, code, info, state);
            else if (depth < 64)
                stack[depth++] = {-code, state};
        }
    }
}

// Estimates the size on screen from the gap between camera and sphere. With Radius 4 the extra 6
// gives r = 10; at distance 110 and H 720 the result is 10 * 720 / 100 = 72. Within two radii it
// is simply H, which avoids dividing by a gap near or below zero. More than r behind the camera
// counts as 0.
int ScenerySizeInPixels(const SceneryCullInfo &info, const SceneryInstance &in, float radius) {
    const float r = radius + SceneryCullingExtraRadius;
    const bVector3 v(in.Position[0] - info.Position.x, in.Position[1] - info.Position.y,
                     in.Position[2] - info.Position.z);
    if (v.x * info.Direction.x + v.y * info.Direction.y + v.z * info.Direction.z < -r)
        return 0;
    const float d = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const float size = d - r > r ? r * info.H / (d - r) : info.H;
    return static_cast<int>(size);
}

void ApplyWindTransform(SceneryCullInfo &info, bMatrix4 *matrix, unsigned char sway, unsigned char wspeed) {
    // The phase comes from the x position, so objects at different places need not sway in step: x
    // 10 gives 600 % 360 = 240. A negative x gives a negative phase.
    const int phase = static_cast<int>(matrix->v3.x * 60.0f) % 360;
    bMatrix4 windrot;
    CreateWindRotMatrix(info.pView, &windrot, phase, matrix, sway, wspeed);
    eMulMatrix(matrix, &windrot, matrix);
}

unsigned int AllFlareChecksum = 0;

void AddSceneryFlare(SceneryCullInfo &info, SceneryInfo &si, const SceneryInstance &in) {
    View *view = info.pView;
    const int id = view ? view->GetID() : -1;
    const bool flaring = id == 1 || id == 2 || id == 3 || id == 5 || id == 6 || (id >= 41 && id <= 46);
    if (!flaring || !view->GetCamera() || CheckFriendView(static_cast<unsigned int>(id)))
        return;
    eModel *model = si.pModel[SCENERY_DETAIL_LOW].get();
    eSolid *solid = model ? model->GetSolid() : nullptr;
    if (!solid)
        return;
    const float range = id == 1 || id == 2 ? 500.0f : 100.0f;
    const unsigned int mask = id == 1 ? 0xA2u : id == 2 ? (1u << 2 | 0x140u) : 1u << id;
    const bMatrix4 &pivot = *solid->GetPivotMatrix();
    const bVector3 &eye = *view->GetCamera()->GetPosition();
    const float damp = view->Precipitation ? view->Precipitation->RoadDampness : 0.0f;
    for (ePositionMarker *marker = model->GetPostionMarker(static_cast<ePositionMarker *>(nullptr)); marker;
         marker = model->GetPostionMarker(marker)) {
        eLightFlare *flare = eGetNextLightFlareInPool(mask);
        if (!flare)
            continue;
        // The pivot's offset is taken off before the instance's rotation rows and position are
        // applied.
        const float lx = marker->Matrix.v3.x - pivot.v3.x, ly = marker->Matrix.v3.y - pivot.v3.y,
                    lz = marker->Matrix.v3.z - pivot.v3.z;
        const bVector3 p(lx * in.Rotation0[0] + ly * in.Rotation1[0] + lz * in.Rotation2[0] + in.Position[0],
                         lx * in.Rotation0[1] + ly * in.Rotation1[1] + lz * in.Rotation2[1] + in.Position[1],
                         lx * in.Rotation0[2] + ly * in.Rotation1[2] + lz * in.Rotation2[2] + in.Position[2]);
        const float dx = p.x - eye.x, dy = p.y - eye.y, dz = p.z - eye.z;
        // Comparing squares avoids a root. The slot was taken before the distance was known, so it
        // is given back here.
        if (dx * dx + dy * dy + dz * dz > range * range) {
            eRemoveCurrentLightFlareInPool();
            continue;
        }
        // This must run before the new position is stored, since it compares with the old one.
        if (damp > 0.0f && (flare->PositionX != p.x || flare->PositionY != p.y || flare->PositionZ != p.z))
            flare->ReflectPosZ = 999.0f;
        flare->PositionX = p.x, flare->PositionY = p.y, flare->PositionZ = p.z;
        AllFlareChecksum += bCalculateCrc32(&p, sizeof(p), 0);
        const int ip = marker->iParam0;
        const float fp = marker->fParam0;
        // fParam0 wins when positive: 8.0 gives 8 + 21 = 29. Otherwise iParam0 decides: 6 gives
        // 13, and 3 gives 17.
        const int type = fp > 0.0f ? static_cast<int>(fp) + 21 : ip == 6 ? 13 : ip + 14;
        flare->Type = static_cast<uint8_t>(type);
        // These markers shine one way, level and outward from the instance's origin. A marker
        // straight above the origin has no such direction, and the length test leaves it at zero
        // instead of dividing by zero.
        if (ip == 3 || ip == 4 || ip == 5 || fp == 8.0f) {
            flare->Flags = ELF_UNI_DIRECTIONAL;
            float ux = p.x - in.Position[0], uy = p.y - in.Position[1];
            const float l = std::sqrt(ux * ux + uy * uy);
            if (l > 0.0f)
                ux /= l, uy /= l;
            flare->DirectionX = ux, flare->DirectionY = uy, flare->DirectionZ = 0.0f;
        } else {
            flare->Flags = ELF_N_DIRECTIONAL;
        }
    }
}

// Decides whether one instance is drawn in a view and at which detail, then appends it to the
// view's run. Flares are added on the way and depend neither on a chosen model nor on room in the
// table.
void DrawAScenery(ScenerySectionHeader *section, int index, SceneryCullInfo &info, int state) {
    SceneryInstance &in = section->pSceneryInstance.get()[index];
    if (info.PrecullerSectionNumber >= 0 && in.PrecullerInfoIndex >= 0) {
        const tPrecullerInfo &p = section->PrecullerInfoTable.get()[in.PrecullerInfoIndex];
        // A set bit means hidden from that cell. Cell 67 reads byte 8, bit 3.
        const int cell = info.PrecullerSectionNumber;
        if (p.VisibilityBits[cell >> 3] & (1 << (cell & 7)))
            return;
    }
    // Bits 6 and 7 are inverted, so an instance without 0x40 is refused in a view that sets 0x40.
    // The lower six bits refuse when set on both sides.
    if (((in.InstanceFlags & 0xFF) ^ 0xC0) & static_cast<uint32_t>(info.ExcludeFlags))
        return;
    ++info.DebugObjectsInView;
    if (state == 1) {
        const bVector3 lo(in.BBoxMin[0], in.BBoxMin[1], in.BBoxMin[2]);
        const bVector3 hi(in.BBoxMax[0], in.BBoxMax[1], in.BBoxMax[2]);
        state = info.pView->GetVisibleState(&lo, &hi, nullptr);
        if (state == 0)
            return;
    }
    SceneryInfo &si = section->pSceneryInfo.get()[in.SceneryInfoNumber];
    int size = ScenerySizeInPixels(info, in, si.Radius);
    if (size < 2)
        return;
    eModel *model = nullptr;
    const int view_bits = info.ExcludeFlags;
    // Reflection and environment views need 32 pixels, with a bonus of 10 for 0x2000000. Flag
    // 0x200 asks for low detail, 0x1000000 or 0x100 for high, and the rest use the reflection
    // model.
    if (view_bits & 0x3000) {
        if (in.InstanceFlags & 0x2000000)
            size += 10;
        if (size >= 32)
            model = (in.InstanceFlags & 0x200)                 ? si.pModel[SCENERY_DETAIL_LOW].get()
                    : (in.InstanceFlags & (0x1000000 | 0x100)) ? si.pModel[SCENERY_DETAIL_HIGH].get()
                                                               : si.pModel[SCENERY_DETAIL_REFLECTION].get();
    } else if (view_bits & 0x40) {
        if (size >= 32)
            model = si.pModel[SCENERY_DETAIL_LOW].get();
    } else if (ViewMode::GetCurrent() >= EVIEWMODE_TWOH) {
        if (size >= 23)
            model = si.pModel[SCENERY_DETAIL_LOW].get();
    } else if (size >= far_clip_size_MAIN) {
        model = si.pModel[SCENERY_DETAIL_HIGH].get();
        const eSolid *solid = model ? model->GetSolid() : nullptr;
        // Solids of 40 polygons or more fall back to low detail when they cover too few pixels for
        // their density. Density counts as at least 6, so at that floor 52 pixels give 8.67 and
        // low detail, while 53 give 8.83 and keep the high model.
        if (solid && solid->NumPolys >= 40) {
            const float density = solid->Density > 6.0f ? solid->Density : 6.0f;
            if (static_cast<float>(size) / density < 8.7f)
                model = si.pModel[SCENERY_DETAIL_LOW].get();
        }
    }
    // Flares at the low model's markers, whether or not a model is drawn.
    if (!(si.Flags & 1)) {
        // Flag 1 says the markers were looked up and flag 2 that there are some, so the lookup
        // runs once per SceneryInfo. A low model whose solid is not loaded yet leaves both flags
        // clear and is tried again later.
        eModel *low = si.pModel[SCENERY_DETAIL_LOW].get();
        if (!low) {
            si.Flags |= 1;
        } else if (low->GetSolid()) {
            si.Flags |= 1;
            if (low->GetPostionMarker(static_cast<ePositionMarker *>(nullptr)))
                si.Flags |= 2;
        }
    }
    if (si.Flags & 2)
        AddSceneryFlare(info, si, in);
    if (!model)
        return;
    if (info.pCurrentDrawInfo >= info.pTopDrawInfo)
        return;
    // An instance with 0x400 stores no matrix, and StuffScenery draws it with the identity. The
    // state is added into the low bits of the model pointer, which works only while eModel's
    // alignment leaves those bits zero.
    if (in.InstanceFlags & 0x400) {
        *info.pCurrentDrawInfo++ = {reinterpret_cast<uintptr_t>(model) + static_cast<uintptr_t>(state),
                                    nullptr, &in};
        return;
    }
    auto *m = static_cast<bMatrix4 *>(FrameMalloc(sizeof(bMatrix4)));
    if (!m)
        return;
    m->v0 = bVector4(in.Rotation0[0], in.Rotation0[1], in.Rotation0[2], 0.0f);
    m->v1 = bVector4(in.Rotation1[0], in.Rotation1[1], in.Rotation1[2], 0.0f);
    m->v2 = bVector4(in.Rotation2[0], in.Rotation2[1], in.Rotation2[2], 0.0f);
    m->v3 = bVector4(in.Position[0], in.Position[1], in.Position[2], 1.0f);
    if ((in.InstanceFlags & 0x100) && (view_bits & 0x100))
        m->v3.z +=
            info.pView->GetID() == EVIEW_ENVMAP0U ? Psx2EnvMapUpShadowHeight : Psx2EnvMapRestShadowHeight;
    if (view_bits & 0x1000)
        m->v2.z = -m->v2.z;
    *info.pCurrentDrawInfo++ = {reinterpret_cast<uintptr_t>(model) + static_cast<uintptr_t>(state), m, &in};
    // The entry already holds the pointer m, so changing the matrix now still affects what is
    // drawn.
    if ((in.InstanceFlags & 0x4000) && (view_bits & 0x8000))
        ApplyWindTransform(info, m, in.SwayMaxMultiplier, in.WSpeedMultiplier);
}

// Returns null for index -1, for a solid without weights or when frame memory runs out, and
// callers then draw without the data. The result lives for one frame and must not be kept.
ePcaBlendData *FramePcaBlendData(eModel *model, int index) {
    eSolid *solid = model ? model->GetSolid() : nullptr;
    if (index == -1 || !solid || !solid->PcaWeights.get())
        return nullptr;
    auto *data = static_cast<ePcaBlendData *>(FrameMalloc(sizeof(ePcaBlendData)));
    if (!data)
        return nullptr;
    data->CurrFrame = index;
    data->PcaWeights = solid->PcaWeights.get();
    return data;
}

namespace {

// The instance's vertex-colour set for a level of detail; -1 none.
int PcaIndexForLevel(const SceneryInstance &in, int level) {
    switch (level) {
    case 0:
        return in.PcaVertexColourIndexLOD0;
    case 1:
        return in.PcaVertexColourIndexLOD1;
    case 2:
        return in.PcaVertexColourIndexLOD2;
    case 3:
        return in.PcaVertexColourIndexLOD3;
    default:
        return -1;
    }
}

} // namespace

// Draws what DoCulling left for this view, so it must run after it. The bits of stuff choose which
// instances belong to the pass and which render flags they get; several passes can walk the same
// run with different bits.
void GrandSceneryCullInfo::StuffScenery(View *view, int stuff) {
    if (!view)
        return;
    uint32_t base = 0;
    if (stuff & 0x1)
        base |= 0x1000;
    if (stuff & 0x80)
        base |= 0x100;
    if (stuff & 0x4000)
        base |= 0x20000;
    // required is assigned, not merged, so the last matching test wins: 0x1000 beats 0x2300, then
    // comes 0x10, then 0x400. Because of the else, 0x8 has no effect when 0x10 is set.
    uint32_t required = 0, forbidden = 0;
    if (stuff & 0x400)
        required = 0x100000;
    if (stuff & 0x10)
        required = 0x2000;
    else if (stuff & 0x8)
        forbidden = 0x2000;
    if (stuff & 0x2300)
        required = 0x10000;
    if (stuff & 0x1000)
        required = 0x1000000;
    if (stuff & 0x800)
        forbidden |= 0x400000;
    const Camera *camera = view->GetCamera();
    const bVector3 eye = camera ? camera->GetCurrentKey().Position : bVector3(0, 0, 0);
    for (int r = 0; r < NumCullInfos; ++r) {
        SceneryCullInfo &info = SceneryCullInfos[r];
        if (info.pView != view)
            continue;
        for (SceneryDrawInfo *d = info.pFirstDrawInfo; d < info.pCurrentDrawInfo; ++d) {
            const uint32_t f = d->SceneryInst->InstanceFlags;
            if (view->GetID() == EVIEW_SHADOWMAP1 && (f & 0x4000000))
                continue;
            uint32_t flags = base;
            // From here instance flags are translated into render flags, and the filter below
            // tests the translated ones, not f. With stuff 0x10 only instances carrying 0x200
            // pass, since that bit becomes 0x2000.
            if (f & 0x200)
                flags |= 0x2000;
            if (f & 0x1000000)
                flags |= 0x100000;
            if (f & 0x100)
                flags |= 0x1000000;
            if (f & 0x400000)
                flags |= 0x40000;
            if (f & 0x20000)
                flags |= 0x800000;
            if (f & 0x80000)
                flags |= 0x400000;
            if ((stuff & 0x200) && (((f & 0x200000) && !(f & 0x4000000)) || (f & 0x40000000)))
                flags |= 0x10000;
            if ((stuff & 0x2000) && (f & 0x40000000))
                flags |= 0x10000;
            if ((stuff & 0x100) && (f & (0x200000 | 0x40000000)))
                flags |= 0x10000;
            if (d->GetState() == 2)
                flags |= 0x4;
            // An entry passes with no filter, with a required bit, or with a forbidden mask it
            // does not touch. When both are given, either one is enough.
            if (!((required == 0 && forbidden == 0) || (flags & required) ||
                  (forbidden && !(flags & forbidden))))
                continue;
            eModel *model = d->GetModel();
            bMatrix4 *m = d->pMatrix;
            ePcaBlendData *pca = FramePcaBlendData(model, PcaIndexForLevel(*d->SceneryInst, model->LodLevel));
            // The vectorised culler leaves the wind to this step.
            if (VectorizeCullingOn && m && (f & 0x4000) && (info.ExcludeFlags & 0x8000))
                ApplyWindTransform(info, m, d->SceneryInst->SwayMaxMultiplier,
                                   d->SceneryInst->WSpeedMultiplier);
            if (m && (f & 0x10000)) {
                // A facade turns about the vertical to face the camera.
                bVector3 dir(eye.x - m->v3.x, eye.y - m->v3.y, 0.0f);
                // With the camera straight above or below there is no heading, so the old
                // orientation stays.
                const float l = std::sqrt(dir.x * dir.x + dir.y * dir.y);
                if (l > 0.0f) {
                    dir = bVector3(dir.x / l, dir.y / l, 0.0f);
                    auto len = [](const bVector4 &v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); };
                    // Axis lengths are measured before the axes are replaced, so the instance
                    // keeps its scale. With dir (1, 0), v1 becomes (l1, 0, 0), toward the camera,
                    // and v0 becomes (0, -l0, 0).
                    const float l0 = len(m->v0), l1 = len(m->v1), l2 = len(m->v2);
                    m->v0 = bVector4(dir.y * l0, -dir.x * l0, 0.0f, 0.0f);
                    m->v1 = bVector4(dir.x * l1, dir.y * l1, 0.0f, 0.0f);
                    m->v2 = bVector4(0.0f, 0.0f, l2, 0.0f);
                }
            }
            if (!m) {
                view->Render(model, eMathIdentityMatrix, nullptr, flags, nullptr, pca, nullptr);
            } else if (model->IsLit()) {
                const float dx = m->v3.x - eye.x, dy = m->v3.y - eye.y, dz = m->v3.z - eye.z;
                eLightContext *context = view->WorldLightContext;
                // 10000 is 100 units squared. Nearer instances get a light context of their own;
                // farther ones share the view's world context. If frame memory for the context
                // runs out, the instance is not drawn.
                if (dx * dx + dy * dy + dz * dz < 10000.0f) {
                    auto *ctx =
                        static_cast<eDynamicLightContext *>(FrameMalloc(sizeof(eDynamicLightContext)));
                    if (!ctx)
                        continue;
                    bVector4 at(eye.x, eye.y, eye.z, 1.0f);
                    elSetupLightContext(ctx, &ShaperLightsScenery, m,
                                        camera ? const_cast<bMatrix4 *>(&camera->GetCurrentKey().Matrix)
                                               : nullptr,
                                        &at, view, 0);
                    context = ctx;
                    flags &= ~0x200u;
                }
                view->Render(model, m, context, flags, nullptr, pca, nullptr);
            } else {
                view->Render(model, m, nullptr, flags, nullptr, pca, nullptr);
            }
            ++info.DebugDrawCalls;
            const int id = view->GetID();
            AddPolyCount(id == 1 || id == 2     ? POLY_COUNT_MAIN_SCENERY
                         : id == 5 || id == 6   ? POLY_COUNT_REFLECTION_SCENERY
                         : id >= 41             ? POLY_COUNT_ENVMAP_SCENERY
                         : id == 3              ? POLY_COUNT_RVM_SCENERY
                         : id == 27 || id == 28 ? POLY_COUNT_SHADOW_SCENERY
                                                : POLY_COUNT_OTHER,
                         model);
        }
    }
}

// The reset comes before the file check, so a missing file still leaves the table empty. Commands
// apply in file order, and a later CLR undoes an earlier SET of the same cell.
bool LoadPrecullerBooBooScript(const char *file, bool reset) {
    if (reset)
        gPrecullerBooBooManager.Reset();
    if (!bFileExists(file))
        return false;
    KavoScript script(file, false);
    if (script.IncludeRefused()) {
        bPrintf("Scenery: \"%s\" refused: %s", file, script.GetError());
        return false;
    }
    const TrackInfo *track = TrackInfo::LoadedTrackInfo;
    script.Rewind();
    while (script.GetNextCommand("BOOBOO:")) {
        // Arguments are read in fixed order before any test: region, one unused, operation, one
        // unused, then the position. Removing an unused read would shift the rest.
        const char *region = script.GetNextArgument();
        script.GetNextArgument();
        const char *op = script.GetNextArgument();
        script.GetNextArgument();
        const bVector3 at = script.GetNextArgumentVector3();
        if (!region || !op || !track || bStrICmp(region, track->RegionName) != 0)
            continue;
        const int cell = PrecullerBooBooManager::GetSectionNumber(at);
        if (bStrICmp(op, "SET") == 0)
            *gPrecullerBooBooManager.GetByte(cell) |= PrecullerBooBooManager::GetBit(cell);
        else if (bStrICmp(op, "CLR") == 0)
            *gPrecullerBooBooManager.GetByte(cell) &=
                static_cast<uint8_t>(~PrecullerBooBooManager::GetBit(cell));
    }
    return true;
}

void LoadPrecullerBooBooScripts() {
    LoadPrecullerBooBooScript("TRACKS\\PrecullerBooBooScript.hoo", true);
}

// The hook goes with the non-car group, so one call for cars and one for the others run it once.
void RenderWorldModels(View *view, int exclude_flags, bool render_cars, bool render_scenery) {
    FrameTraceNote(render_cars ? "RenderWorldModels(cars)" : "RenderWorldModels", IdOf(view), exclude_flags);
    DrawWorldModels(view, exclude_flags, render_cars, render_scenery);
    if (render_scenery && WorldModelsHook)
        WorldModelsHook(view);
}

void RenderVisibleZones(eView *) {}
void RenderTrackRoutes(eView *) {}
void RenderTrackMarkers(eView *) {}

BestLineNormal *gbest_line_normal = nullptr;
int bBestLineOn = 0;
// Point count of the line accepted last; RenderBestLine draws nothing while the current count
// differs.
int normal_size = 0;

namespace {

TextureInfo *sBestLineArrows2 = nullptr;
TextureInfo *sBestLineArrows = nullptr;
// Arrows drawn with some opacity since the last report, and the most opaque.
int sArrowsSeen = 0;
int sArrowsMostAlpha = 0;

bVector3 RenderAxes(const UMath::Vector3 &sim) {
    // Simulation space has y up and render space z up: sim (0, 1, 0) becomes (0, 0, 1).
    return bVector3(sim.z, -sim.x, sim.y);
}

float Length(const bVector3 &v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

bVector3 Sub(const bVector3 &a, const bVector3 &b) {
    return bVector3(a.x - b.x, a.y - b.y, a.z - b.z);
}

bVector3 CrossOf(const bVector3 &a, const bVector3 &b) {
    return bVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// The road's normal under a line point (simulation axes), and its height; false
// when no face is found there.
bool GroundUnder(float a, float h, float b, UMath::Vector3 *normal, float *height) {
    WWorldPos pos(0.025f);
    // The probe starts 3 above the point, so it begins over the road. If no face is found, a
    // second probe shifted by 0.2 on both level axes is tried.
    UMath::Vector3 at = UMath::Vector3(a, h + 3.0f, b);
    if (!pos.FindClosestFace(at, false)) {
        at = UMath::Vector3(a + 0.2f, h + 3.0f, b + 0.2f);
        if (!pos.FindClosestFace(at, false))
            return false;
    }
    *height = pos.HeightAtPoint(at);
    *normal = UMath::Vector3(0.0f, 1.0f, 0.0f);
    // A height found without a valid face still succeeds, with a straight-up normal; so does a
    // triangle of zero area below.
    if (!pos.OnValidFace())
        return true;
    const WCollisionTri &f = pos.GetFace();
    const UMath::Vector3 e1(f.fPt1.x - f.fPt0.x, f.fPt1.y - f.fPt0.y, f.fPt1.z - f.fPt0.z);
    const UMath::Vector3 e2(f.fPt0.x - f.fPt2.x, f.fPt0.y - f.fPt2.y, f.fPt0.z - f.fPt2.z);
    UMath::Vector3 n(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
    const float l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (l == 0.0f)
        return true;
    n = UMath::Vector3(n.x / l, n.y / l, n.z / l);
    // The cross product's sign depends on the order of the triangle's points, so a downward normal
    // is flipped.
    if (n.y < 0.0f)
        n = UMath::Vector3(-n.x, -n.y, -n.z);
    n.y = std::min(n.y, 0.9999f);
    *normal = n;
    return true;
}

bool SplitScreenEvent() {
    int split = 0;
    gTheDALManager.GetInt(INT_EVENT_IS_SPLITSCREEN, split, -1, -1, -1);
    return split != 0;
}

} // namespace

void InitBestLine() {
    if (!gbest_line_normal)
        gbest_line_normal = static_cast<BestLineNormal *>(
            bMalloc(kBestLineNormals * static_cast<int>(sizeof(BestLineNormal)), bMemoryAlignmentFlags(16)));
    ResetBestLine();
}

// Needed when the line changes, since cached entries are looked up by point index alone. Dropping
// the texture pointers makes RenderBestLine fetch them again.
void ResetBestLine() {
    if (gbest_line_normal)
        for (int i = 0; i < kBestLineNormals; ++i) {
            gbest_line_normal[i].SetNormal(bVector3(0.0f, 0.0f, 1.0f));
            gbest_line_normal[i].SetNotCached();
        }
    sBestLineArrows2 = sBestLineArrows = nullptr;
}

void ReportBestLine() {
    if (sArrowsSeen > 0)
        bPrintf("BestLine: %d arrow(s) seen, alpha up to %d\n", sArrowsSeen, sArrowsMostAlpha);
    sArrowsSeen = sArrowsMostAlpha = 0;
}

void GetDistanceOffRoad(float *distance, bVector3 *position) {
    *distance = 0.0f;
    IPlayer *player = FirstLocalPlayer();
    ISimable *simable = player ? player->GetSimable() : nullptr;
    IVehicleAI *ai = simable ? simable->QueryInterface<IVehicleAI>() : nullptr;
    if (!ai)
        return;
    *position = RenderAxes(player->GetPosition());
    *distance = std::max(std::fabs(ai->GetRoadOffset()) - 1.2f, 0.0f);
}

void GetEndPoints(const bVector3 &centre, const bVector3 &offset, bVector3 *plus, bVector3 *minus) {
    *plus = bVector3(centre.x + offset.x, centre.y + offset.y, centre.z + offset.z);
    *minus = bVector3(centre.x - offset.x, centre.y - offset.y, centre.z - offset.z);
}

// Tests only the distance from point to the box centre; neither the box's size nor the view
// direction counts.
bool IsVisible(const bVector3 &point, const bVector3 &box_min, const bVector3 &box_max,
               float max_distance_squared) {
    const bVector3 c((box_min.x + box_max.x) * 0.5f, (box_min.y + box_max.y) * 0.5f,
                     (box_min.z + box_max.z) * 0.5f);
    const bVector3 d = Sub(c, point);
    return d.x * d.x + d.y * d.y + d.z * d.z <= max_distance_squared;
}

// Fades the line out as the car leaves the road: 72 on it, 36 at half a unit off, 0 from one unit
// on.
int BestLineAlphaCeiling(float distance_off_road) {
    const float off = std::min(distance_off_road, 1.0f);
    return static_cast<int>(72.0f * (1.0f - off));
}

// Maps 0 to 75 units onto 0 to 180 degrees and squares the sine, so the line fades out at the car
// and at 75. At 12.5 the angle is 30 degrees, giving about 63; at 37.5 the curve peaks near 255
// and the ceiling cuts it.
int BestLineAlpha(float distance, int ceiling) {
    const float d = std::min(distance, 75.0f);
    const bAngle angle = static_cast<bAngle>(static_cast<int>(d * 2.4f * 65536.0f / 360.0f));
    const float s = bSin(angle);
    return std::min(static_cast<int>(255.0f * s * s), ceiling);
}

// The corners run around the quad, from the previous point to the current one and back, and the
// texture coordinates follow. Redness 0 gives the colour (32, 192, 32) and 1 gives (192, 32, 32).
void MakeBestlinePoly(ePoly *poly, const bVector3 &cur, const bVector3 &prev, const bVector3 &side, int alpha,
                      float redness, int flags) {
    GetEndPoints(prev, side, &poly->Vertices[0], &poly->Vertices[3]);
    GetEndPoints(cur, side, &poly->Vertices[1], &poly->Vertices[2]);
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        poly->UVs[i][0] = uv[i][0];
        poly->UVs[i][1] = uv[i][1];
        poly->Colours[i][0] = static_cast<uint8_t>(static_cast<int>(redness * 160.0f + 32.0f));
        poly->Colours[i][1] = static_cast<uint8_t>(static_cast<int>(192.0f - redness * 160.0f));
        poly->Colours[i][2] = 32;
        poly->Colours[i][3] = static_cast<uint8_t>(alpha);
    }
    poly->SetFlags(static_cast<uint8_t>(flags));
}

// Draws only in a player's view while racing, with the option on and no split-screen event or INIS
// instance. It walks the corner ranges near the car and joins neighbouring points into quads.
void RenderBestLine(View *view) {
    if (!view || INIS::mInstance || SplitScreenEvent() || !gbest_line_normal)
        return;
    const int id = view->GetID();
    if (id != EVIEW_PLAYER1 && id != EVIEW_PLAYER2)
        return;
    int on = 0;
    gTheDALManager.GetInt(DAL_OPTIONS_BESTLINE, on, id == EVIEW_PLAYER1 ? 0 : 1, -1, -1);
    bBestLineOn = on;
    if (on <= 0 || TheGameFlowManager.CurrentGameFlowState != GAMEFLOW_STATE_RACING)
        return;
    WRaceLine *line = WRaceLine::s_instance;
    if (!line)
        return;
    float off = 0.0f;
    bVector3 car(0.0f, 0.0f, 0.0f);
    GetDistanceOffRoad(&off, &car);
    const int ceiling = BestLineAlphaCeiling(off);
    std::vector<bVector2> &points = line->m_racing_line_best;
    std::vector<float> &heights = line->m_height_best;
    const int n = static_cast<int>(points.size());
    // A newly loaded line has its point count accepted here and is marked as in use. A line whose
    // count changes without passing through the loaded state is not drawn, because of the test
    // below.
    if (line->GetRaceLineStatus() == RACE_LINE_LOADED) {
        normal_size = n;
        line->SetRaceLineStatus(RACE_LINE_IN_USE);
    } else if (n == 0 && line->GetRaceLineStatus() == RACE_LINE_EMPTY) {
        normal_size = 0;
    }
    if (n != normal_size || n == 0 || static_cast<int>(heights.size()) < n)
        return;

    // View 1 follows the first player, view 2 the next one.
    IPlayer *player = nullptr;
    const auto &players = IPlayer::GetList(PLAYER_LOCAL);
    if (players.size() > (id == EVIEW_PLAYER2 ? 1u : 0u))
        player = players[id == EVIEW_PLAYER2 ? 1 : 0];
    ISimable *simable = player ? player->GetSimable() : nullptr;
    const IHumanAI *driver = simable ? simable->QueryInterface<IHumanAI>() : nullptr;
    const std::vector<float> *speeds = driver ? &driver->GetBestLineSpeeds() : nullptr;
    const IVehicle *vehicle = simable ? simable->QueryInterface<IVehicle>() : nullptr;
    const float car_speed = vehicle ? vehicle->GetSpeed() : 0.0f;
    if (!sBestLineArrows2) {
        sBestLineArrows2 = GetTextureInfo(bStringHash("BEST_LINE_ARROWS2"), 1, 0);
        sBestLineArrows = GetTextureInfo(bStringHash("BEST_LINE_ARROWS"), 1, 0);
    }
    // The drawing reads the matrix when the frame is sent: it lives in frame memory.
    auto *identity = static_cast<bMatrix4 *>(FrameMalloc(sizeof(bMatrix4)));
    if (!identity)
        return;
    *identity =
        bMatrix4{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)};
    // Range boxes use the line's axes, so the car is turned back: render (30, -20) becomes (20,
    // 30), the inverse of how cur is built below.
    const bVector3 car_line(-car.y, car.x, 0.0f);
    for (const corner_line_range &range : line->GetCornerLineRanges()) {
        const bVector3 lo(range.boundbox.mMin.x, range.boundbox.mMin.y, 0.0f);
        const bVector3 hi(range.boundbox.mMax.x, range.boundbox.mMax.y, 0.0f);
        // 75625 is 275 squared, so a range counts while its box centre is within 275 units.
        if (range.count <= 0 || !IsVisible(car_line, lo, hi, 75625.0f))
            continue;
        bVector3 prev(0.0f, 0.0f, 0.0f);
        for (int j = 0; j < range.count; ++j) {
            // The remainder lets a range run past the end of the line: start 98, count 5 and 100
            // points give 98, 99, 0, 1, 2.
            const int i = (range.start + j) % n;
            // The cache holds the first 2000 points of a line.
            if (i < 0 || i >= kBestLineNormals)
                continue;
            bVector2 &p = points[static_cast<size_t>(i)];
            bVector3 cur(p.y, -p.x, heights[static_cast<size_t>(i)]);
            if (Length(Sub(cur, car)) > 75.0f)
                continue;
            BestLineNormal &entry = gbest_line_normal[i];
            // The ground lookup runs once per point and also corrects the height stored in the
            // line itself. If no ground is found the entry stays uncached and is tried again on
            // the next draw.
            if (!entry.Cached()) {
                UMath::Vector3 normal;
                float height = 0.0f;
                if (GroundUnder(p.x, heights[static_cast<size_t>(i)], p.y, &normal, &height)) {
                    heights[static_cast<size_t>(i)] = height;
                    entry.SetNormal(RenderAxes(normal));
                    entry.SetCached();
                    cur.z = height;
                }
            }
            if (j == 0) {
                prev = cur;
                continue;
            }
            const bVector3 normal = entry.Normal();
            // Square to both the road normal and the direction of travel, then cut to 0.4, which
            // makes the arrow 0.8 wide. A zero length is left alone to avoid dividing by zero.
            bVector3 side = CrossOf(normal, Sub(cur, prev));
            const float sl = Length(side);
            side = sl > 0.0f ? bVector3(side.x / sl * 0.4f, side.y / sl * 0.4f, side.z / sl * 0.4f) : side;
            cur = bVector3(cur.x + normal.x * 0.1f, cur.y + normal.y * 0.1f, cur.z + normal.z * 0.1f);
            const float d = Length(Sub(cur, car));
            if (d <= 75.0f && sBestLineArrows2) {
                const float point_speed = speeds && static_cast<size_t>(i) < speeds->size()
                                              ? (*speeds)[static_cast<size_t>(i)]
                                              : 0.0f;
                // Red grows with the speed above the line's: 5 over gives 0.45, and 11.11 or more
                // gives 1. Without stored speeds the line's speed counts as 0.
                const float redness = std::clamp((car_speed - point_speed) / 11.111112f, 0.0f, 1.0f);
                ePoly poly;
                const int alpha = BestLineAlpha(d, ceiling);
                MakeBestlinePoly(&poly, cur, prev, side, alpha, redness, 0);
                view->Render(&poly, sBestLineArrows2, identity, 0, 0.0f);
                if (alpha > 0) {
                    ++sArrowsSeen;
                    sArrowsMostAlpha = std::max(sArrowsMostAlpha, alpha);
                }
            }
            prev = cur;
        }
    }
}

// The request stays raised until AccumulationBufferFlushed clears it, so repeated requests before
// that count as one.
void FlushAccumulationBuffer() {
    FACflush = 1;
}

int QueryFlushAccumulationBuffer() {
    return FACflush;
}

void AccumulationBufferFlushed() {
    FACflush = 0;
}
