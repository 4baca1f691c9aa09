#pragma once
// The dynamic mixer under test: maps compiled from text into the arena, a
// mixer whose sound states per manager the test sets, and the connection
// record of an object or controller type.

#include "AudioTestSupport.hpp"

#include "Nokra/bMemory.hpp"
#include "QivXSound/Dynamic_Mixer/GameDMixImp.hpp"
#include "QivXSound/Dynamic_Mixer/JyxDMixAllocator.hpp"
#include "QivXSound/Dynamic_Mixer/JyxMixMap.hpp"
#include "QivXSound/Dynamic_Mixer/JyxMixMaster.hpp"
#include "tools/lib/MixMapWriter.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace MixerTest {

inline std::vector<uint8_t> Compiled(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(MixMap::Compile(lines, bytes, error)) << error;
    return bytes;
}

// A copy of an image in the arena (preparation writes arena offsets into it).
struct Image {
    explicit Image(const std::vector<uint8_t> &b) : size(static_cast<int>(b.size())) {
        words = static_cast<int *>(bMalloc(size + 4, bMemoryAlignmentFlags(16)));
        std::memcpy(words, b.data(), b.size());
    }
    ~Image() { bFree(words); }
    Image(const Image &) = delete;
    Image &operator=(const Image &) = delete;
    int *words;
    int size;
};

class Mixer : public Tarvel::IDynamicMixer {
public:
    Mixer() {
        MAP_CREATE_PARAMS p;
        p.NumMixStates = 8;
        p.MixerAllocator = &g_DMixCoreAllocator;
        CreateMixer(p);
    }
    ~Mixer() override { DestroyMap(); }
    int ConnectDMixIO(Tarvel::DMixIO *io) override {
        connected.push_back(io->GetDMixID());
        return 1;
    }
    int GetStateCount(int s) override { return s >= 0 && s < 25 ? copies[s] : 0; }
    int DMixPrintf(const char *, ...) override { return 0; }

    JyxMixMap *Map() { return mMixMaster ? mMixMaster->m_pMainMixMap : nullptr; }
    // The record of a type's object or controller in copy `copy` (null when none).
    Tarvel::DMixIO *Record(const char *type, int copy = 0) {
        bool controller = false;
        int slot = 0, index = 0;
        if (!MixMap::FindType(type, &controller, &slot, &index) || !Map())
            return nullptr;
        const uint32_t id = (controller ? 0x60000000u : 0x40000000u) | static_cast<uint32_t>(slot) << 16 |
                            static_cast<uint32_t>(copy) << 11 | static_cast<uint32_t>(index) << 4;
        for (int k = 0; k < Map()->AssignedDMixIO(); ++k)
            if (Map()->GetDMixIO(k)->GetDMixID() == id)
                return Map()->GetDMixIO(k);
        return nullptr;
    }
    // Output n of a record as its raw 16 bits.
    static int Raw(Tarvel::DMixIO *io, int n) { return io ? io->GetRawOutput(n) : -1; }
    void Frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i)
            ProcessMixMap(dt);
    }

    int copies[25] = {1, 1, 1, 1, 1, 1, 1, 1};
    std::vector<uint32_t> connected;
};

// The audio pool and a mixer for one map.
struct Rig {
    explicit Rig(const std::string &text) : bytes(Compiled(text)), image(bytes) {}
    void Install() { mixer.InitMap(image.words); }
    AudioTest::Rig audio;
    std::vector<uint8_t> bytes;
    Image image;
    Mixer mixer;
};

} // namespace MixerTest
