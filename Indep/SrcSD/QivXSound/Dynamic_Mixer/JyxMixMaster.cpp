/*
 * Holds one JyxMixMap and takes it from creation to teardown. CreateMainMainMap makes the map
 * object and stores the image and mask pointers, InitMixMap hands over the image and raises
 * m_bMapReady, and ProcessMixMap does nothing until that flag is up. The image and masks are
 * borrowed, so neither is freed here.
 */
#include "QivXSound/Dynamic_Mixer/JyxMixMaster.hpp"

#include "QivXSound/Dynamic_Mixer/JyxMixMap.hpp"

#include <new>

JyxMixMaster *JyxMixMaster::pInstance = nullptr;
Qiv::Allocator::ICoreAllocator *MixerMemBase::pAllocator = nullptr;

JyxMixMaster::JyxMixMaster() {
    pInstance = this;
    m_pMixMaster = this;
}

JyxMixMaster::~JyxMixMaster() {
    DestroyMainMainMap();
    // A later master may have taken over pInstance, so only the current one clears it.
    if (pInstance == this)
        pInstance = nullptr;
}

void JyxMixMaster::CreateMainMainMap(int *mapImage, int *activeMasks) {
    // A map already in place goes first: its records point into its own image.
    DestroyMainMainMap();
    m_bMapReady = false;
    // The named operator new is noexcept: when allocation fails it yields null, skips the
    // constructor and leaves the later calls as no-ops.
    m_pMainMixMap = new ("JyxMixMap") JyxMixMap();
    if (m_pMainMixMap)
        m_pMainMixMap->Init(this);
    m_pMainMixMapData = mapImage;
    m_pSBActiveMasks = activeMasks;
}

void JyxMixMaster::AssignSFXCallbacks(Tarvel::IDynamicMixer *mixer) {
    if (m_pMainMixMap)
        m_pMainMixMap->AssignSFXCallbacks(mixer);
}

void JyxMixMaster::InitMixMap() {
    if (!m_pMainMixMap || !m_pMainMixMapData)
        return;
    m_pMainMixMap->InitMixMap(m_pMainMixMapData, m_pMainMixMap);
    m_pMainMixMap->PrepareMixMap();
    for (int s = 0; s < kMaxMixMapStates; ++s)
        m_StateRefCount[s] = m_pMainMixMap->GetCopies(s);
    m_bMapReady = true;
}

void JyxMixMaster::ProcessMixMap(float dt, int camState) {
    if (m_bMapReady && m_pMainMixMap)
        m_pMainMixMap->ProcessMixMap(dt, camState);
}

void JyxMixMaster::DestroyMainMainMap() {
    if (m_pMainMixMap) {
        m_pMainMixMap->DestroyMainMixMap();
        delete m_pMainMixMap;
        m_pMainMixMap = nullptr;
    }
    m_pMainMixMapData = nullptr;
    m_bMapReady = false;
}
