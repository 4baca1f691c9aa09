/*
 * Calls are expected in the order create, init, process, destroy, with m_bMapReady guarding the
 * process step.
 */
#pragma once
// The owner of the loaded main mix map: one instance, made with the mixer.

#include "QivXSound/Dynamic_Mixer/JyxMixMapFile.hpp"
#include "QivXSound/Dynamic_Mixer/MixerMemBase.hpp"

class JyxMixMap;
namespace Tarvel {
class IDynamicMixer;
}

class JyxMixMaster : public MixerMemBase {
public:
    JyxMixMaster();
    ~JyxMixMaster();
    void CreateMainMainMap(int *mapImage, int *activeMasks);
    void AssignSFXCallbacks(Tarvel::IDynamicMixer *mixer);
    void InitMixMap();
    void ProcessMixMap(float dt, int camState);
    void DestroyMainMainMap();

    JyxMixMap *m_pMainMixMap = nullptr;
    // Borrowed image; destroying the map clears this pointer without freeing the memory.
    int *m_pMainMixMapData = nullptr;
    int mNumStates = 0;
    int m_StateRefCount[kMaxMixMapStates] = {};
    // True only from a finished InitMixMap until the next create or destroy.
    bool m_bMapReady = false;
    int *m_pSBActiveMasks = nullptr;
    int m_LoadMapID = 0;
    JyxMixMaster *m_pMixMaster = nullptr;

    static JyxMixMaster *pInstance;
};
