/*
 * Switches the pursuit breaker on or off at construction: it swaps or restores the sound mode,
 * fades the first local player's HUD and changes the car's collision mass. The file-level flag
 * lets only a change of state through.
 */
#include "generated/Events/EPursuitBreaker.hpp"

#include "Frontend/Hud/IHud.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "QivXSound/QivXSound.hpp"
#include "Sim/Entities/LocalPlayer.hpp"

namespace {
bool gPursuitBreakerOn = false;
// Sound mode from before the begin, put back by the matching end.
int gSavedSndGameMode = 0;
} // namespace

void EPursuitBreaker::OnConstruct() {
    bool begin = fBegin != 0;
    // A repeat must not overwrite the remembered sound mode.
    if (begin == gPursuitBreakerOn)
        return;
    // Set before the sound and player checks, so the state flips even when there is no player or
    // HUD to act on.
    gPursuitBreakerOn = begin;
    if (g_pQivXSound) {
        if (begin) {
            gSavedSndGameMode = g_pQivXSound->m_eSndGameMode;
            g_pQivXSound->m_eSndGameMode = SND_PURSUITBREAKER;
            g_pQivXSound->m_prevSndGameMode = gSavedSndGameMode;
        } else {
            g_pQivXSound->m_prevSndGameMode = g_pQivXSound->m_eSndGameMode;
            g_pQivXSound->m_eSndGameMode = gSavedSndGameMode;
        }
    }
    IPlayer *player = FirstLocalPlayer();
    if (!player)
        return;
    if (IHud *hud = player->GetHud())
        hud->FadeAllForSpeedBreaker(!begin);
    ISimable *simable = player->GetSimable();
    IRBVehicle *rb = simable ? simable->QueryInterface<IRBVehicle>() : nullptr;
    if (!rb)
        return;
    if (!begin) {
        rb->SetCollisionMass(0.0f);
    } else if (IRigidBody *body = simable->GetRigidBody()) {
        rb->SetCollisionMass(body->GetMass() * Tweak_GameBreakerCollisionMass);
    }
}
