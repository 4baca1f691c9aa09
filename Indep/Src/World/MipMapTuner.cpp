/*
 * Keeps one bias per texture class in an array that Update refills from the attributes and
 * GetMipMapValue reads by class.
 */
#include "World/MipMapTuner.hpp"

#include "AttribSys/AttribHash.hpp"
#include "Generated/AttribSys/mipmapbias.hpp"

MipMapTuner gMipMapTuner;

MipMapTuner::MipMapTuner() {
    // Starts each class at -2 so that a lookup before the first Update reads a set value.
    for (float &v : mMipMapBiasValues)
        v = -2.0f;
}

MipMapTuner *MipMapTuner::Get() {
    return &gMipMapTuner;
}

void MipMapTuner::Update() {
    const Attrib::Gen::mipmapbias bias(Attrib::StringToKey("default"));
    mMipMapBiasValues[TEXBIAS_DEFAULT] = bias.DEF();
    mMipMapBiasValues[TEXBIAS_ADS] = bias.ADS();
    mMipMapBiasValues[TEXBIAS_ARC] = bias.ARC();
    mMipMapBiasValues[TEXBIAS_OBJ] = bias.OBJ();
    mMipMapBiasValues[TEXBIAS_ORG] = bias.ORG();
    mMipMapBiasValues[TEXBIAS_SGN] = bias.SGN();
    mMipMapBiasValues[TEXBIAS_TRN] = bias.TRN();
    mMipMapBiasValues[TEXBIAS_PARTICLES] = bias.PARTICLES();
}
