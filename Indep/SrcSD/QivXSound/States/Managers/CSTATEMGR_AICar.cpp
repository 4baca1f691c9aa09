#include "QivXSound/States/Managers/CSTATEMGR_AICar.hpp"

#include "QivXSound/DARUMgr.hpp"
#include "Sim/common/Sim.hpp"

bool CSTATEMGR_AICar::bUsingSlivra = false;

void CSTATEMGR_AICar::QueueSlots() {
    bUsingSlivra = false;
    if (Sim::GetNumUsers() < 2)
        QivXDaruManager::m_RequiredSlots[eBANK_SLOT_AI_DARU_ENGINE] += 3;
}
