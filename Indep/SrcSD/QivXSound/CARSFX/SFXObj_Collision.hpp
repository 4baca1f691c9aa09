/*
 * Carries what one collision sound needs between its calls: the state and event it belongs to, the
 * impact player, the scrape module and the controllers that place them. The object pointers start
 * null and the vectors start at zero, so nothing is bound until later calls fill them in. The enum
 * numbers the mixer outputs, and the four slot fields remember which of them this collision uses.
 */
#pragma once
// The collision state's sound object: plays its event's impact as a stitched
// sample, or its scrape through the scrape module for as long as the world
// holds it and a quarter second after, positioned by two controllers.

#include "Nokra/bVector.hpp"
#include "QivXSound/CARSFX/CARSFX.hpp"

class CSTATE_Collision;
class cStichWrapper;
class SFXCTL_3DObjPos;
namespace Sound {
class CollisionEvent;
}
namespace Ruri {
class FX_SCRAPE;
}

// Its mixer outputs.
enum eVOL_COLLISION {
    eAZI_COLLISION_COLLISION_AZI = 0,
    eAZI_COLLISION_SCRAPE_AZI = 1,
    eVOL_COLLISION_SMACKABLE_AZI = 2,
    eVOL_COLLISION_CAR_FRONT = 3,
    eVOL_COLLISION_CAR_SIDE = 4,
    eVOL_COLLISION_WORLD_ROLLOVER = 5,
    eVOL_COLLISION_WORLD_BOTTEMOUT = 6,
    eVOL_COLLISION_WORLD_WALL_FRONT = 7,
    eVOL_COLLISION_WORLD_WALL_SIDE = 8,
    eVOL_COLLISION_WORLD_CHAINFENCE = 9,
    eVOL_COLLISION_SMOKABLE_CAR = 10,
    eVOL_COLLISION_SMOKABLE_WORLD = 11,
    eVOL_COLLISION_SCRAPE = 12,
    eVRB_COLLISION_RVRB_COL = 13,
    eVRB_COLLISION_RVRB_SMAK = 14,
    eVRB_COLLISION_RVRB_SCRP = 15,
    ePCH_COLLISION_COL_PITCH = 16,
    ePCH_COLLISION_SMAK_PITCH = 17,
    ePCH_COLLISION_SCRAPE_PITCH = 18,
};

class SFXObj_Collision : public CARSFX {
public:
    ~SFXObj_Collision() override;
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFXObj_Collision; }
    const char *GetTypeName() const override { return SndTypes::SFXObj_Collision.typeName; }
    int GetController(int i) override;
    void AttachController(SFXCTL *ctl) override;
    void SetupSFX(CSTATE_Base *state) override;
    void InitSFX() override;
    void UpdateParams(float dt) override;
    void ProcessUpdate() override;
    void Detach() override;
    void Destroy() override;

    CSTATE_Collision *m_pCollisionState = nullptr;
    Sound::CollisionEvent *m_pCollisionEvent = nullptr;
    cStichWrapper *m_pCollisionStich = nullptr;
    float m_fScrapeFade = 1.0f;
    Ruri::FX_SCRAPE *mScrape = nullptr;
    // Both controllers are of one class, so a type check alone cannot tell which of the two
    // pointers an attached controller belongs in.
    SFXCTL_3DObjPos *m_p3DColPos = nullptr;
    SFXCTL_3DObjPos *m_p3DScrapePos = nullptr;
    // The four slots share one enum type, so the compiler accepts a pitch output in the volume
    // slot. The defaults keep to their groups: 7 for volume, 0 for azimuth, 16 for pitch and 13
    // for reverb.
    eVOL_COLLISION VolSlot = eVOL_COLLISION_WORLD_WALL_FRONT;
    eVOL_COLLISION AzimSlot = eAZI_COLLISION_COLLISION_AZI;
    eVOL_COLLISION PitchSlot = ePCH_COLLISION_COL_PITCH;
    eVOL_COLLISION ReverbSlot = eVRB_COLLISION_RVRB_COL;
    bool FirstUpdate = true;
    int InitialAz = 0;
    bVector3 vCollisionPos{0.0f, 0.0f, 0.0f};
    bVector3 vScrapePos{0.0f, 0.0f, 0.0f};
    bVector3 vVelocity{0.0f, 0.0f, 0.0f};

private:
    void SendBarrierHit();
};
