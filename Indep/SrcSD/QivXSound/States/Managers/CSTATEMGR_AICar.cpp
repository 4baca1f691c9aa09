#include "QivXSound/States/Managers/CSTATEMGR_AICar.hpp"

#include "QivXSound/DARUMgr.hpp"
#include "QivXSound/SoundConn.hpp"
#include "QivXSound/SndLog.hpp"
#include "Sim/common/Sim.hpp"

bool CSTATEMGR_AICar::bUsingSlivra = false;

CSTATEMGR_AICar::CSTATEMGR_AICar() {
    m_CarContext = Sound::CONTEXT_AIRACER;
    m_fConnectDistanceSqrd = kConnectDistanceSqrd;
}

void CSTATEMGR_AICar::QueueSlots() {
    bUsingSlivra = false;
    if (Sim::GetNumUsers() < 2)
        QivXDaruManager::m_RequiredSlots[eBANK_SLOT_AI_DARU_ENGINE] += 3;
}

void CSTATEMGR_AICar::EnterWorld(eSndGameMode mode) {
    // The DARU engine (or single granular engine) and the skids; the tunnel
    // and 3D car position controllers.
    CreateStates(3, bUsingSlivra ? 0x42 : 0x41, 0x30);
    CSTATEMGR_CarState::EnterWorld(mode);
    LogEnter("enters the world");
}
