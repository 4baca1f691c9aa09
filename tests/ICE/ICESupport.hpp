#pragma once
// Fixtures for the shot engine: camera chunks from the take writer, loaded
// into the arena as the game loads them, and unloaded again.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ICE/runtime/common/ICEManager.hpp"
#include "tools/lib/IceTakeWriter.hpp"

namespace icetest {

inline void InitEngine() {
    TheICEManager.Init();
}

// A camera chunk's payload that stays loaded while the object lives.
class LoadedCameras {
public:
    LoadedCameras() = default;
    explicit LoadedCameras(const std::vector<icetake::CameraSet> &sets) { Load(sets); }
    ~LoadedCameras() { Unload(); }
    LoadedCameras(const LoadedCameras &) = delete;
    LoadedCameras &operator=(const LoadedCameras &) = delete;

    void Load(const std::vector<icetake::CameraSet> &sets) {
        std::string error;
        ASSERT_TRUE(icetake::WriteCameraPayload(sets, mBytes, error)) << error;
        LoadBytes();
    }
    void LoadBytes() {
        InitEngine();
        TheICEManager.LoadICECameras(Wrapper(), static_cast<uint32_t>(mBytes.size()));
        mLoaded = true;
    }
    void Unload() {
        if (mLoaded)
            TheICEManager.UnloadICECameras(Wrapper(), static_cast<uint32_t>(mBytes.size()));
        mLoaded = false;
    }
    ICEChunk *Wrapper() { return reinterpret_cast<ICEChunk *>(mBytes.data()); }
    std::vector<uint8_t> &Bytes() { return mBytes; }

private:
    std::vector<uint8_t> mBytes;
    bool mLoaded = false;
};

// A take with one interval in MAIN from (eye0, look0) to (eye1, look1).
inline icetake::Take MainTake(float length, std::vector<double> eyeX = {0, 10}) {
    icetake::Take t;
    t.Length = length;
    t.Span(eICE_CHANNEL_MAIN);
    t.Set("EYE_X", eyeX);
    return t;
}

inline icetake::CameraSet Set(uint32_t id, const char *group, std::vector<icetake::Take> takes) {
    icetake::CameraSet s;
    s.ID = id;
    s.Groups.push_back(icetake::Group{ICE::StringHash(group), std::move(takes)});
    return s;
}

inline constexpr uint32_t kGenericSet = 0x80000010u;
inline constexpr uint32_t kShakeSet = 0x80000002u;
inline constexpr uint32_t kProtoSet = 0x80000003u;

} // namespace icetest
