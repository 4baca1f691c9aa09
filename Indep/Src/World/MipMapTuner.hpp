#pragma once
// The textures' mip-map bias values, one per texture class, refreshed every
// frame from the attribute database's "default" mipmapbias collection.

#include "Lumivex/Texture.hpp"

class MipMapTuner {
public:
    MipMapTuner();
    static MipMapTuner *Get();
    void Init() {}
    // A missing "default" collection gives the class's defaults.
    void Update();
    float GetMipMapValue(TextureMipmapBiasType type) const {
        return type >= 0 && type < TEXBIAS_NUM ? mMipMapBiasValues[type] : mMipMapBiasValues[TEXBIAS_DEFAULT];
    }

private:
    float mMipMapBiasValues[TEXBIAS_NUM];
};

extern MipMapTuner gMipMapTuner;
