#pragma once
// Starting and stopping the sound library over the host's sound driver, and
// reading what the driver heard.

#include "Host/audio/Audio.hpp"
#include "Host/iop/snddrv.hpp"
#include "Nokra/bMemory.hpp"
#include "snd/source/library/cmn/sndi.hpp"
#include "snd/source/library/ps2/snddrv.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace SndTest {

struct Options {
    Snd::OutputMode mode = Snd::OUTPUTMODE_STEREO;
    int rate = 48000;
    int iopRate = 48000;
    int mainVoices = 8;
    int iopVoices = 0;
    int spuVoices = 48;
    int banks = 16;
    int heap = 0x29000;
    bool loadModules = false;
    bool driverLoaded = true;
    // Further changes to the settings before the start.
    std::function<void(SNDSYSSET &)> change;
};

// The library as the tests start it: every setting given, so that no test
// sees another's.
inline int Start(const Options &o = Options()) {
    if (o.driverLoaded)
        Host::Iop::StartSoundDriverModule();
    else
        Host::Iop::StopSoundDriverModule();
    SNDSYSOPTS opts;
    SNDSYS_getopts(&opts);
    SNDSYSSET &s = opts.set;
    s.outputrate = static_cast<uint16_t>(o.rate);
    s.outputrateiopcpu = static_cast<uint16_t>(o.iopRate);
    s.voicesmaincpu = static_cast<uint8_t>(o.mainVoices);
    s.voicesiopcpu = static_cast<uint8_t>(o.iopVoices);
    s.voicesspu = static_cast<uint8_t>(o.spuVoices);
    s.maxbanks = static_cast<uint16_t>(o.banks);
    s.loadiopmodules = o.loadModules ? 1 : 0;
    s.outputspdifmode = 1;
    s.routemaincpufxtoiopcpu = 0;
    s.stealequalpriorityvoices = 1;
    s.updateperiod = -1.0f;
    s.randomseed = 0;
    if (o.change)
        o.change(s);
    SNDSYS_setopts(&opts);
    EXPECT_EQ(Snd::System::SetOutputMode(o.mode), 0);
    static void *heap = nullptr;
    static int heapSize = 0;
    if (heapSize < o.heap) {
        if (heap)
            bFree(heap);
        heap = bMalloc(o.heap, bMemoryAlignmentFlags(64));
        heapSize = o.heap;
    }
    Snd::Memory::SetHeap(Snd::DEVICE_MAIN, heap, o.heap);
    return Snd::System::Init(0x90A00);
}

inline void Stop() {
    if (sndgs.installed)
        SNDSYS_restore();
    Snd::outputmode = Snd::OUTPUTMODE_PROLOGIC2;
    Snd::gMasterVol = 1.0f;
}

// Runs the sound driver for n ticks (512 frames each).
inline void Ticks(int n) {
    ASSERT_TRUE(Host::Audio::AdvanceTicks(n));
}

// A bank image copied into the arena, where the library can name it.
struct ArenaBank {
    BANKVER5 *bank = nullptr;
    int size = 0;
    explicit ArenaBank(const std::vector<uint8_t> &bytes) : size(static_cast<int>(bytes.size())) {
        bank = static_cast<BANKVER5 *>(bMalloc(size + 2068, bMemoryAlignmentFlags(64)));
        std::memset(bank, 0, static_cast<size_t>(size) + 2068);
        std::memcpy(bank, bytes.data(), bytes.size());
    }
    // A bank still loaded from this image goes with it: the library reads
    // the image while it holds the bank.
    ~ArenaBank() {
        for (int h = 0; sndgs.installed && sndgs.banklist && h < sndgs.sso.set.maxbanks; ++h)
            if (sndgs.banklist[h].phdr == bank)
                SNDbankremove(h);
        bFree(bank);
    }
    ArenaBank(const ArenaBank &) = delete;
    ArenaBank &operator=(const ArenaBank &) = delete;
};

// The stereo frames written while capturing (left, right interleaved).
struct Capture {
    std::string path;
    Capture() {
        path = ::testing::TempDir() + "snd-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".wav";
        char problem[256];
        EXPECT_TRUE(Host::Audio::StartCapture(path.c_str(), problem, sizeof(problem))) << problem;
    }
    // Stops the capture and returns its samples; *channels gets their layout.
    std::vector<int16_t> Finish(int *channels = nullptr, std::vector<uint8_t> *file = nullptr) {
        Host::Audio::StopCapture();
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::remove(path.c_str());
        if (file)
            *file = bytes;
        if (bytes.size() < 44)
            return {};
        if (channels)
            *channels = bytes[22];
        std::vector<int16_t> samples((bytes.size() - 44) / 2);
        if (!samples.empty())
            std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
        return samples;
    }
};

inline std::vector<double> Channel(const std::vector<int16_t> &stereo, int ch, size_t from = 0,
                                   size_t to = SIZE_MAX) {
    std::vector<double> out;
    for (size_t i = 2 * from + static_cast<size_t>(ch); i < stereo.size() && i / 2 < to; i += 2)
        out.push_back(stereo[i]);
    return out;
}

inline double Rms(const std::vector<double> &x) {
    double sum = 0;
    for (double v : x)
        sum += v * v;
    return x.empty() ? 0 : std::sqrt(sum / static_cast<double>(x.size()));
}

// Frequency from the upward zero crossings, interpolated between samples.
inline double Frequency(const std::vector<double> &x, int rate) {
    double first = -1, last = -1;
    int cycles = -1;
    for (size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            const double at = static_cast<double>(i - 1) + (-x[i - 1]) / (x[i] - x[i - 1]);
            if (first < 0)
                first = at;
            last = at;
            ++cycles;
        }
    }
    return cycles > 0 ? cycles * rate / (last - first) : 0;
}

// Compares a captured file with tests/Snd/data/NAME (writes it instead
// when TW_WRITE_SOUND_SCENE is set).
inline void CompareWithGolden(const std::vector<uint8_t> &file, const char *name) {
    const char *source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "TW_SOURCE_DIR is not set";
    const std::string golden = std::string(source) + "/tests/Snd/data/" + name;
    if (std::getenv("TW_WRITE_SOUND_SCENE")) {
        std::ofstream(golden, std::ios::binary)
            .write(reinterpret_cast<const char *>(file.data()), static_cast<std::streamsize>(file.size()));
        GTEST_SKIP() << "wrote " << golden;
    }
    std::ifstream in(golden, std::ios::binary);
    const std::vector<uint8_t> checked((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
    ASSERT_EQ(checked.size(), file.size()) << golden;
    size_t differ = 0;
    while (differ < file.size() && file[differ] == checked[differ])
        ++differ;
    EXPECT_EQ(differ, file.size()) << "the capture differs from " << golden << " at byte " << differ;
}

} // namespace SndTest
