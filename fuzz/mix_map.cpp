// Mix maps over arbitrary bytes: the check refuses what does not fit, and a
// map it passes is prepared with the copies per state the input's last
// bytes ask for, run for a few frames under every camera state and
// destroyed, without anything read or written outside the image or the
// mixer's own blocks.
#include "Nokra/bMemory.hpp"
#include "QivXSound/Dynamic_Mixer/DMixIO.hpp"
#include "QivXSound/Dynamic_Mixer/GameDMixImp.hpp"
#include "QivXSound/Dynamic_Mixer/JyxDMixAllocator.hpp"
#include "QivXSound/Dynamic_Mixer/JyxMixMap.hpp"
#include "QivXSound/Dynamic_Mixer/JyxMixMapFile.hpp"
#include "QivXSound/Dynamic_Mixer/JyxMixMaster.hpp"
#include "QivXSound/memory/AudioMemoryManager.hpp"
#include "tools/lib/MixMapWriter.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

class Mixer : public Tarvel::IDynamicMixer {
public:
    int ConnectDMixIO(Tarvel::DMixIO *io) override {
        // Write what a sound object would: every input, and read every output.
        for (int i = 0; i < 16; ++i)
            io->SetDMixInput(i, static_cast<int>(io->GetDMixID() * 2654435761u >> (i + 8)) - 20000);
        for (int n = 0; n < 30; ++n)
            io->GetDMixOutput(n, static_cast<Tarvel::DMixIO::DMX_PRESET_TYPE>(n % 5));
        return 1;
    }
    int GetStateCount(int s) override { return s >= 0 && s < 25 ? copies[s] : 0; }
    int DMixPrintf(const char *, ...) override { return 0; }
    int copies[25] = {};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (64u << 10))
        return 0;
    if (!gAudioMemoryManager.GetMemoryPoolStart())
        gAudioMemoryManager.InitMemoryPool(AUD_MAIN_MEM_POOL, 16 << 20);
    auto *image = static_cast<int *>(bMalloc(static_cast<int>(size) + 4, bMemoryAlignmentFlags(16)));
    if (size != 0)
        std::memcpy(image, data, size);
    char problem[200];
    if (JyxMixMapCheck(image, static_cast<int>(size), problem, sizeof(problem))) {
        Mixer mixer;
        Tarvel::IDynamicMixer::MAP_CREATE_PARAMS p;
        p.NumMixStates = 8;
        p.MixerAllocator = &g_DMixCoreAllocator;
        mixer.CreateMixer(p);
        for (int s = 0; s < 8; ++s)
            mixer.copies[s] = size > static_cast<size_t>(s) ? data[size - 1 - s] % 5 : 1;
        mixer.InitMap(image);
        for (int f = 0; f < 8; ++f) {
            mixer.SetCameraState(f - 1);
            mixer.ProcessMixMap(f == 3 ? 0.0f : 1.0f / 60.0f);
        }
        mixer.DestroyMap();
        mixer.DestroyMap();
    }
    bFree(image);
    return 0;
}

// The sample disc's kinds of element, compiled: one state with each, and
// a map whose states reference each other's copies.
extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    const char *maps[] = {
        R"(map 0
states 1
state main
control c input SFXObj_FEHUD.1 shape SHAPE_UP_LINEAR swing -300 scale SFXObj_FEHUD.2
3d pos source SFXCTL_3DCarPos
camera DMIX_DEFAULT_CAM distance player azimuth player doppler 340 front 0-100 SHAPE_DWN_LINEAR right 0-100 SHAPE_DWN_LINEAR rear 0-100 SHAPE_DWN_LINEAR left 0-100 SHAPE_DWN_LINEAR
camera DMIX_JYX_INCAR_CAM distance none azimuth camera front 0-10 SHAPE_UP_EQPWR right 0-10 SHAPE_DWN_EQPWR rear 0-10 SHAPE_DWN_EQPWR_SQ left 0-10 SHAPE_DWN_ONE_MIN_EQPWR
sub s limits -1000 0 inputs SFXObj_FEHUD.3
master m object SFXObj_FEHUD level -100 inputs pos c s presets VOL 1=-200 3@pos 4@pos:azimuth
master n object SFXObj_FEHUD level 0 presets PITCH 5 6
event e AR trigger SFXObj_FEHUD.4 attack 3 release 6
event f ADSR trigger SFXObj_FEHUD.5 attack 2 decay 4 SHAPE_UP_LINEAR sustain 2 release 4 level 16000 hold
event g LFO trigger SFXObj_FEHUD.6 attack 5 retrigger allpass
)",
        R"(map 0
states 4
state main
control scaled input SFX_Common.1 shape SHAPE_UP_LINEAR scale playercar:engine
master out object SFXObj_FEHUD level 0 inputs SFXObj_FEHUD.1 aicar:engines presets FREQ 1
state playercar
control engine input SFXCTL_Engine.0 shape SHAPE_UP_LINEAR
master a object SFXOBJ_Skids level 0 inputs engine presets DEPTH 4
state aicar
sub engines limits -10000 0 inputs SFXCTL_Engine.1
master b object SFXOBJ_Skids level -300 inputs engines presets AZIM 0
)",
    };
    for (const char *text : maps) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        std::vector<uint8_t> image;
        std::string error;
        if (!MixMap::Compile(lines, image, error)) {
            std::fprintf(stderr, "mix_map seeds: %s\n", error.c_str());
            std::abort();
        }
        char problem[200];
        if (!JyxMixMapCheck(image.data(), static_cast<int>(image.size()), problem, sizeof(problem))) {
            std::fprintf(stderr, "mix_map seeds: a seed is refused: %s\n", problem);
            std::abort();
        }
        image.push_back(3);
        image.push_back(2);
        add(image.data(), image.size() - 2);
        add(image.data(), image.size());
    }
}
