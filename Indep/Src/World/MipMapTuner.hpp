#pragma once
// Tunes the textures' mip-map distances to the frame; the tuning itself is
// not built yet, so it keeps no state.

class MipMapTuner {
public:
    static MipMapTuner *Get() {
        static MipMapTuner tuner;
        return &tuner;
    }
    void Init() {}
    void Update() {}
};
