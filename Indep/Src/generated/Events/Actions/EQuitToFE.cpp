/*
 * Leaves gameplay for the front end in two steps: construction queues a package pop and turns
 * sound control off, then processing waits for HUD loads, prepares the gameplay manager and hands
 * fEntryPoint to the FEManager.
 */
#include "generated/Events/EQuitToFE.hpp"

#include "Animation/AnimPlayer.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Gameplay/Core/GManagerBase.hpp"
#include "Gameplay/GManager.hpp"
#include "Frontend/Hud/IHud.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Misc/MainLoop.hpp"
#include "QivXSound/SndControlState.hpp"

namespace {
// A display still loading after this many passes (10 s) is not waited for.
constexpr int kMaxHudLoadPasses = 600;
} // namespace

void EQuitToFE::OnConstruct() {
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackagePop(0);
    SetSoundControlState(true, SNDSTATE_OFF, "EQuitToFE");
}

void EQuitToFE::OnProcess() {
    // MiniMainLoop runs on each pass so that loading can go on. The counter restarts for each
    // player, so the limit holds per HUD, not for the whole wait.
    for (IPlayer *player : IPlayer::GetList(PLAYER_LOCAL))
        if (IHud *hud = player->GetHud())
            for (int pass = 0; pass < kMaxHudLoadPasses && hud->IsLoading(); ++pass)
                MiniMainLoop();
    SetSoundControlState(true, SNDSTATE_OFF, "LoadFrontEndSoundBanks()");
    GManager *gameplay = GManager::Get();
    if (gameplay)
        gameplay->mStartFreeRoamFromSafeHouse = true;
    TheAnimPlayer.ResetGlobalAnims();
    if (gameplay)
        gameplay->BeforeQuitToFE();
    if (FEManager::mInstance)
        FEManager::mInstance->OnQuitToFE(fEntryPoint);
}
