/*
 * Probes ahead of each player's car for a barrier and reports the distance of a hit to the audio
 * side, while racing with sound enabled.
 */
#include "generated/Events/EAudioWorldTest.hpp"

#include <cmath>

#include "Generated/Messages/MAudioReflection.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Startup.hpp"
#include "QivXSound/SndCamera.hpp"
#include "World/common/WCollisionMgr.hpp"
#include "World/WorldConnFrame.hpp"

void EAudioWorldTest::OnProcess() {
    if (TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING || !IsSoundEnabled)
        return;
    // Clamped so that the loop stays inside the per-player arrays.
    int players =
        SndCamera::NumPlayers < SndCamera::kMaxPlayers ? SndCamera::NumPlayers : SndCamera::kMaxPlayers;
    for (int i = 0; i < players; ++i) {
        const bVector3 &rp = SndCamera::m_v3WorldCarPos[i];
        const bVector3 &rd = SndCamera::m_v3WorldCarDir[i];
        const UMath::Vector3 p = WorldConn::ToSimulation(rp);
        const UMath::Vector3 d = WorldConn::ToSimulation(rd);
        // The probe grows with speed, whatever its sign: 30 gives 12, and from 50 on it stays at
        // 20. Below a speed of 10 it would be shorter than 4, and the player is skipped.
        float length = std::fabs(SndCamera::m_WorldCarVel[i]) * 0.4f;
        if (length > 20.0f)
            length = 20.0f;
        if (length < 4.0f)
            continue;
        UMath::Vector4 segment[2] = {
            UMath::Vector4(p.x, p.y, p.z, 1.0f),
            UMath::Vector4(p.x + d.x * length, p.y + d.y * length, p.z + d.z * length, 1.0f),
        };
        WCollisionMgr mgr(0);
        WCollisionMgr::WorldCollisionInfo info;
        if (!mgr.CheckHitWorld(segment, info, 2))
            continue;
        // A barrier along the car's path reflects nothing towards it.
        if (std::fabs(d.x * info.fNormal.x + d.y * info.fNormal.y + d.z * info.fNormal.z) < 0.2f)
            continue;
        // Carries the player's index, so at most one message goes out for each player per run.
        MAudioReflection(i, info.fDist, false).Send(EventSys::Hash32("FRONT_BARRIER"));
    }
}
