/*
 * Starts the renderer's subsystems and does the work on either side of a drawn frame. PreDisplay
 * publishes each player's car and the police counts in static members, then updates flares, sky
 * and mip map tuning; PostDisplay advances texture animations and screen effects and resets the
 * flare pool. The police counters live in player 1's view and are taken over and zeroed once per
 * PreDisplay, so it has to run once a frame. AddPolyCount keeps separate running totals.
 */
#include "Render/Render.hpp"

#include "Animation/AnimEngineManager.hpp"
#include "Animation/AnimScene.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eSolid.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Timer.hpp"
#include "PSX2Platform.hpp"
#include "Render/Flares.hpp"
#include "Render/LightMaterial.hpp"
#include "Render/View.hpp"
#include "World/MipMapTuner.hpp"
#include "World/ScreenEffects.hpp"
#include "World/SunAndSky.hpp"
#include "World/VehicleRenderConn.hpp"
#include "World/VisualTreatment.hpp"
#include "World/WorldRender.hpp"
#include "World/Sun/Sun.hpp"

unsigned int Render::NumCopsActiveView = 0;
unsigned int Render::NumCopsActiveTotal = 0;
unsigned int Render::NumCopsActiveCherry = 0;
float Render::RenderModifier = 1.0f;
unsigned int Render::WindowReflectionID[2] = {};
bVector3 Render::Pdir[2];
bVector3 Render::Ppos[2];
void *Render::Pcar[2] = {};

int PolyCounts[NUM_POLY_COUNT_TYPES];
int ModelCounts[NUM_POLY_COUNT_TYPES];
PhotoMode gPhotoMode = {0, nullptr, 0, nullptr};

void Render::Init() {
    eInitEngine();
    eInitLightFlarePool();
    InitDisplaySystem();
    InitJyxAnimEngine();
}

void Render::PostGlobalChunkInit() {
    OpenVisualTreatment();
    eRebuildLightMaterials(false);
    SunAndSky::Get()->Init();
    MipMapTuner::Get()->Init();
    InitBestLine();
}

void Render_EnableCrashVisualTreatment(bool on) {
    // Without a treatment object the request is dropped, not remembered for later.
    if (IVisualTreatment *treatment = IVisualTreatment::Get())
        treatment->UVESOverCliffOnOff(on);
}

void GetGlobalRenderCarInfo(View *view, bVector3 *dir, bVector3 *pos, void **car) {
    ISimable *simable = nullptr;
    for (IPlayer *player : IPlayer::GetList(PLAYER_LOCAL)) {
        // A view is tied to a player by its render port, and the first local player on that port
        // is taken.
        if (player->GetRenderPort() == view->GetID()) {
            simable = player->GetSimable();
            break;
        }
    }
    // Covers both a view with no local player and a player who has no simable at present.
    if (!simable)
        return;
    for (VehicleRenderConn *conn : VehicleRenderConn::GetList()) {
        // The connection must be loaded, visible, of player usage and share the simable's world
        // ID. The body matrix is tested last and must be non-null, as it is dereferenced just
        // below.
        if (conn->mState < VehicleRenderConn::S_Loaded || conn->mHide ||
            conn->GetUsage() != CarRenderUsage_Player || conn->GetWorldID() != simable->GetWorldID() ||
            !conn->GetBodyMatrix())
            continue;
        // Row v3 holds the position and row v0 the forward direction. The loop does not stop at a
        // match, so the last matching connection wins.
        const bMatrix4 &m = *conn->GetBodyMatrix();
        *car = conn;
        *pos = bVector3(m.v3.x, m.v3.y, m.v3.z);
        *dir = bVector3(m.v0.x, m.v0.y, m.v0.z);
    }
}

void Render::PreDisplay() {
    static const int kPlayerViews[2] = {EVIEW_PLAYER1, EVIEW_PLAYER2};
    for (int player = 0; player < 2; ++player)
        GetGlobalRenderCarInfo(View::GetView(kPlayerViews[player]), &Pdir[player], &Ppos[player],
                               &Pcar[player]);
    for (int player = 0; player < 2; ++player)
        SetWindowReflectionID(View::GetView(kPlayerViews[player]), 0);
    TickSFX();
    RenderSunAsFlare();
    UpdateLightFlareParameters();

    View *view = View::GetView(EVIEW_PLAYER1);
    // The counts gathered since the previous call are copied out before the view's counters are
    // zeroed for the next frame; swapping the two steps would publish zeros.
    NumCopsActiveView = view->NumCopsInView;
    NumCopsActiveTotal = view->NumCopsTotal;
    NumCopsActiveCherry = view->NumCopsCherry;
    view->NumCopsInView = view->NumCopsTotal = view->NumCopsCherry = 0;

    // Each counted car takes off 0.2: one gives 0.8, three give 0.4, and four would give 0.2, so
    // the floor of 0.25 holds from four on.
    RenderModifier = 1.0f - 0.2f * static_cast<float>(NumCopsActiveCherry);
    if (RenderModifier < 0.25f)
        RenderModifier = 0.25f;

    SunAndSky::Get()->Update();
    MipMapTuner::Get()->Update();
}

void Render::PostDisplay() {
    UpdateTextureAnimations();
    UpdateAllScreenEFX();
    eResestLightFlarePool();
    if (QueryFlushAccumulationBuffer())
        AccumulationBufferFlushed();
}

void Render::RenderDebug(eView *view) {
    // The cast selects the View overload; without it the call would resolve to this same function
    // and recurse without end. The object must really be a View, since static_cast does not check.
    RenderDebug(static_cast<View *>(view));
}

void Render::RenderDebugTopology(eView *view) {
    RenderDebugTopology(static_cast<View *>(view));
}

float Render::GetScrollTime() {
    const Timer &clock = TheGameFlowManager.IsInFrontend() ? RealTimer : WorldTimer;
    // Packed time counts 4000 units a second, so 8000 units give 2.0.
    return static_cast<float>(clock.PackedTime) * 0.00025f;
}

void AddPolyCount(polyCountEnum category, eModel *model) {
    // The category indexes both arrays, so it is checked at both ends. A model without a solid
    // adds to neither total.
    if (category < 0 || category >= NUM_POLY_COUNT_TYPES || !model || !model->GetSolid())
        return;
    PolyCounts[category] += model->GetSolid()->NumPolys;
    ModelCounts[category] += 1;
}
