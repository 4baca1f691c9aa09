#pragma once
// The manager whose states follow the race's other cars. Every frame only
// the three cars nearest the first player's camera, and only while within
// its connect distance of the nearest player's camera, hold one of its
// states. Its static part is the race's engine-bank bookkeeping: which
// engine sounds are loaded and which engine each car is played with.

#include "QivXSound/QivX_CarState.hpp"
#include "QivXSound/States/Managers/CSTATEMGR_Base.hpp"
#include "UTL/UTLVector.hpp"

#include <cstdint>

struct EngineMappingPair {
    uint32_t Start;  // the engine a car asks for
    uint32_t Finish; // the engine it is played with
};

struct EngToCarStruct {
    uint32_t EngineKey;
    QivX_CarState *pCar;
};

class CSTATEMGR_CarState : public CSTATEMGR_Base {
public:
    static constexpr int kMaxMappings = 24;
    static constexpr int kMaxEngines = 8;
    static constexpr float kConnectDistanceSqrd = 18225.0f; // 135 m

    struct CarStateObjPair {
        QivX_CarState *carState;
        CSTATE_Base *carObj;
        // a's car is farther than b's from the first player's camera.
        static bool sort_by_dist(const CarStateObjPair &a, const CarStateObjPair &b);
    };

    CSTATEMGR_CarState();
    ~CSTATEMGR_CarState() override {}
    void UpdateParams(float dt) override;

    static void ResetCarBanks();
    static void ResolveCarBanks();
    static void DestroyCar(QivX_CarState *car);
    static void AddMapping(unsigned int start, unsigned int finish);

    Sound::Context m_CarContext = Sound::CONTEXT_AIRACER;
    float m_fConnectDistanceSqrd = kConnectDistanceSqrd;

    static bool CopsCanBeInGame;
    static UTL::FixedVector<EngineMappingPair, kMaxMappings> FinalMapping;
    static UTL::FixedVector<uint32_t, kMaxEngines> FinalEngines;
    static UTL::FixedVector<uint32_t, kMaxEngines> FinalCopV8Engines;
    static UTL::FixedVector<EngToCarStruct, kMaxMappings> EngineToCarMapping;
    // The police V8 engines one of which a race with police keeps loaded.
    static const uint32_t V8CopEngines[4];
};

// The higher Priority first.
bool sort_engine_priority(unsigned int a, unsigned int b);
