/*
 * Keeps a view's screen effects in one slot per type, where a new effect overwrites the old one
 * and Update ages whatever is active. A one-frame effect therefore lasts until the next Update and
 * has to be added again to stay up. UpdateAllScreenEFX runs that step for the player views, and
 * TickSFX runs it once more when the frame counter has jumped.
 */
#include "World/ScreenEffects.hpp"

#include "Lumivex/eRenderStageQueueE.hpp"
#include "Misc/GameFlow.hpp"
#include "Render/View.hpp"

#include <cstring>

ScreenEffectPaletteDef SE_PaletteFile[EFX_NUMBER] = {};
int debugflash = 0;

namespace {
int LastTickFrame = 0;
} // namespace

ScreenEffectDB::ScreenEffectDB() : MyView(nullptr), SE_time(0.0f) {
    std::memset(SE_inf, 0, sizeof(SE_inf));
    std::memset(static_cast<void *>(SE_data), 0, sizeof(SE_data));
    std::memset(numType, 0, sizeof(numType));
}

void ScreenEffectDB::AddScreenEffect(ScreenEffectType type, float intensity, float r, float g, float b) {
    ScreenEffectDef def;
    std::memset(static_cast<void *>(&def), 0, sizeof(def));
    def.r = r, def.g = g, def.b = b, def.intensity = intensity;
    AddScreenEffect(type, def, 1, SEC_FRAME);
}

void ScreenEffectDB::AddScreenEffect(ScreenEffectType type, const ScreenEffectDef &def, unsigned int replace,
                                     ScreenEffectControl control) {
    if (type < 0 || type >= SE_NUM_TYPES || !replace)
        return; // blending into a slot has no caller
    SE_data[type] = def;
    numType[type] = 1;
    SE_inf[type].active = 1;
    SE_inf[type].Controller = control;
    // Too faint an effect still overwrites the slot but leaves it off, so adding one at intensity
    // 0 ends a running effect of that type.
    if (SE_data[type].intensity < 0.01f)
        SE_inf[type].active = 0;
}

void ScreenEffectDB::AddPaletteEffect(ScreenEffectPalette palette) {
    if (palette >= 0 && palette < EFX_NUMBER)
        AddPaletteEffect(SE_PaletteFile[palette]);
}

void ScreenEffectDB::AddPaletteEffect(const ScreenEffectPaletteDef &def) {
    for (int i = 0; i < def.NumEffects && i < 3; ++i)
        AddScreenEffect(def.SE_type[i], def.SE_Def[i], 1, def.SE_Controller[i]);
}

void ScreenEffectDB::Update(float dt) {
    SE_time += dt;
    for (int type = 0; type < SE_NUM_TYPES; ++type) {
        ScreenEffectInf &inf = SE_inf[type];
        if (!inf.active)
            continue;
        ++inf.frameNum;
        // SEC_BOOLEAN effects are left active and go on until their slot is overwritten.
        if (inf.Controller == SEC_FRAME || inf.Controller == SEC_FUNCTION) {
            inf.active = 0;
            numType[type] = 0;
        }
    }
}

void UpdateAllScreenEFX() {
    for (int id : {EVIEW_PLAYER1, EVIEW_PLAYER2}) {
        View *view = View::GetView(id);
        if (!view || !view->IsActive() || !view->ScreenEffects)
            continue;
        view->ScreenEffects->Update(1.0f / 30.0f);
        // Comes after Update, which would otherwise end a one-frame effect at once. The first view
        // reached clears the request, so a second view gets none.
        if (debugflash) {
            debugflash = 0;
            view->ScreenEffects->AddPaletteEffect(EFX_CAMERA_FLASH);
        }
    }
}

void TickSFX() {
    if (TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING)
        return;
    // From 10 to 11 the difference is 1 and nothing is made up; from 10 to 13 it is 3, yet still
    // one step is run.
    if (eFrameCounter - LastTickFrame > 1)
        UpdateAllScreenEFX();
    LastTickFrame = eFrameCounter;
}
