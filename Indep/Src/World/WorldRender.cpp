#include "World/WorldRender.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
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
    return static_cast<unsigned short>(static_cast<int>(degrees * 65536.0f) / 360);
}
} // namespace

eModel SkydomeModel;
eModel SkydomeEnvmapModel;
eModel SkySpecularModel;
bMatrix4 SkydomeLocalWorld = kSkyIdentity;
bMatrix4 SkydomeLocalReflectedWorld = kSkyIdentity;
bMatrix4 SkySpecularLocalWorld = kSkyIdentity;
int DrawSky = 1;
int DrawSkyEnvMap = 1;
float MainSkyScale = 1.0f;
int layerEnum = -1;
int deblayer[SKY_NUM_LAYERS] = {1, 1, 1, 1, 1};
unsigned short SkyReflectionSpin = 0;

bool SkyInitModel(eModel *model, bMatrix4 *matrix, unsigned int name_hash) {
    if (!EnableSky)
        return false;
    if (model->GetNameHash())
        return true;
    if (!eFindSolid(name_hash))
        return false;
    model->Init(name_hash);
    *matrix = kSkyIdentity;
    // A dome placed as scenery draws only as the sky.
    ScenerySectionHeader *section = nullptr;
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
    SkyInitModel(&SkydomeModel, &SkydomeLocalWorld, kSkydomeNameHash);
    SkyInitModel(&SkydomeEnvmapModel, &SkydomeLocalWorld, bStringHash("SKYDOME_ENVMAP_XENON"));
    SkyInitModel(&SkySpecularModel, &SkySpecularLocalWorld, kSkySpecularNameHash);
    SkySpecularLocalWorld.v2.z = -1.0f;
    SkydomeLocalReflectedWorld = SkydomeLocalWorld;
    SkydomeLocalReflectedWorld.v2.z = -1.0f;
}

void NotifySkyUnloader() {
    SkydomeModel.UnInit();
    SkydomeEnvmapModel.UnInit();
    SkySpecularModel.UnInit();
    SkydomeLocalWorld = kSkyIdentity;
    SkySpecularLocalWorld = kSkyIdentity;
}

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
        SkyReflectionSpin =
            static_cast<unsigned short>(SkyReflectionSpin + static_cast<int>(WorldTimeElapsed * 300.0f));
        bMatrix4 spin;
        eCreateRotationZ(&spin, SkyReflectionSpin);
        eMulMatrix(matrix, &spin, matrix);
    }
    eMulMatrix(matrix, &rotation, matrix);
    eModel *model = main_dome ? &SkydomeModel : &SkydomeEnvmapModel;
    if (model->GetSolid())
        view->Render(model, matrix, nullptr, 0, nullptr, nullptr, nullptr);
}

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
    if (!SkySpecularModel.GetSolid())
        return;
    view->Render(&SkySpecularModel, &m[0], nullptr, 0, nullptr, nullptr, nullptr);
    view->Render(&SkySpecularModel, &m[1], nullptr, 0, nullptr, nullptr, nullptr);
}

void GrandSceneryCullInfo::SetupSceneryCullInfo(View *view, int flags) {
    FrameTraceNote("SetupSceneryCullInfo", IdOf(view), flags);
    for (int i = 0; i < NumCullInfos; ++i)
        if (CullInfos[i].pView == view)
            return;
    if (NumCullInfos < kMaxCullInfos)
        CullInfos[NumCullInfos++] = {view, flags};
}

void GrandSceneryCullInfo::DoCulling() {
    FrameTraceNote("DoCulling", -1, NumCullInfos);
}

void GrandSceneryCullInfo::StuffScenery(View *view, int flags) {
    FrameTraceNote("StuffScenery", IdOf(view), flags);
}

int GrandSceneryCullInfo::GetExcludeFlags(View *view) const {
    for (int i = 0; i < NumCullInfos; ++i)
        if (CullInfos[i].pView == view)
            return CullInfos[i].ExcludeFlags;
    return 0;
}

void RenderWorldModels(View *view, int exclude_flags, bool render_cars, bool render_scenery) {
    FrameTraceNote(render_cars ? "RenderWorldModels(cars)" : "RenderWorldModels", IdOf(view), exclude_flags);
    if (render_scenery && WorldModelsHook)
        WorldModelsHook(view);
}

void RenderClans(eView *view) {
    FrameTraceNote("RenderClans", IdOf(view));
}
void RenderVisibleZones(eView *) {}
void RenderTrackRoutes(eView *) {}
void RenderTrackMarkers(eView *) {}

void RenderBestLine(View *view) {
    int on = 0;
    gTheDALManager.GetInt(DAL_OPTIONS_BESTLINE, on, -1, -1, -1);
    if (on)
        FrameTraceNote("RenderBestLine", IdOf(view));
}

void FlushAccumulationBuffer() {
    FACflush = 1;
}

int QueryFlushAccumulationBuffer() {
    return FACflush;
}

void AccumulationBufferFlushed() {
    FACflush = 0;
}
