// Plays one patch of a sample bank through the sound library and the host's
// sound processor, into a WAV file or on the audio device.
//
//   sndplay BANK [--patch N] [--seconds S] [--pitch P] [--azimuth A]
//                [--reverb PRESET] [--fx FILE] [--timemult M] [--wav FILE]
//   sndplay --stream FILE [--seconds S] [--wav FILE]
//   sndplay --module BANK --interface IMAGE [--class NAME] [--patch N] [--seconds S] [--wav FILE]
//
// --module adds a sound-module bank (such as <build>/SOUND/FE/FE_MODULES.DMB)
// over its interface image (FE_AUDIO.RRI) and creates one instance of class
// NAME (default "PlayFrontEndSample") with Id N: its compiled module plays.
// --stream plays a sound stream file (such as <build>/SOUND/FE/FE_JINGLE.STR)
// from memory, each of its requests queued on one stream.
// --fx applies an effect description (".fx") to the software mixer's bus
// 0 and sends the voice to it; --timemult stretches a voice that carries
// time-stretch data (1.5 lasts half as long again, at the same pitch).
// BANK is a bank file such as <build>/SOUND/FE/FE_SOUNDS.BNK. Without --wav
// the sound is played on the audio device.

#include "Host/audio/Audio.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Nokra/bMemory.hpp"
#include "snd/source/library/cmn/sndglobalfx.hpp"
#include "snd/source/library/cmn/sndi.hpp"
#include "snd/source/library/cmn/sndstream.hpp"
#include "snd/source/library/cmn/sndaems.hpp"
#include "QivXSound/memory/bRuriCoreAllocator.hpp"
#include "ruri/source/library/cmn/ruri.hpp"

#include <atomic>
#include "snd/source/library/mix/mixfx.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string &what) {
    std::fprintf(stderr, "sndplay: %s\n", what.c_str());
    std::exit(1);
}

bool Number(const char *text, double min, double max, double *value) {
    char *end = nullptr;
    *value = std::strtod(text, &end);
    return end != text && !*end && *value >= min && *value <= max;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2 || !std::strcmp(argv[1], "--help")) {
        std::printf(
            "usage: sndplay BANK [--patch N] [--seconds S] [--pitch P] [--azimuth A] [--reverb PRESET] "
            "[--fx FILE] [--timemult M] [--wav FILE]\n"
            "       sndplay --stream FILE [--seconds S] [--wav FILE]\n"
            "       sndplay --module BANK --interface IMAGE [--class NAME] [--patch N] [--seconds S] [--wav "
            "FILE]\n");
        return argc < 2 ? 1 : 0;
    }
    const bool streamed = !std::strcmp(argv[1], "--stream");
    const bool moduled = !std::strcmp(argv[1], "--module");
    if ((streamed || moduled) && argc < 3)
        Fail(std::string(argv[1]) + " needs a file");
    const char *bankFile = argv[streamed || moduled ? 2 : 1];
    const char *interfaceFile = nullptr;
    std::string className = "PlayFrontEndSample";
    double patch = 0, seconds = 2, pitch = 1, azimuth = 0, reverb = 0, timemult = 1;
    const char *wav = nullptr;
    const char *fxFile = nullptr;
    for (int i = streamed || moduled ? 3 : 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            Fail("missing value for " + a);
        const char *v = argv[++i];
        bool ok = true;
        if (a == "--patch")
            ok = Number(v, 0, 511, &patch);
        else if (a == "--seconds")
            ok = Number(v, 0.01, 600, &seconds);
        else if (a == "--pitch")
            ok = Number(v, 0.0, 8.0, &pitch);
        else if (a == "--azimuth")
            ok = Number(v, 0, 65535, &azimuth);
        else if (a == "--reverb")
            ok = Number(v, 0, 1000, &reverb);
        else if (a == "--wav")
            wav = v;
        else if (a == "--fx")
            fxFile = v;
        else if (a == "--interface")
            interfaceFile = v;
        else if (a == "--class")
            className = v;
        else if (a == "--timemult")
            ok = Number(v, 0.5, 2.0, &timemult);
        else
            Fail("unknown argument " + a);
        if (!ok)
            Fail("\"" + std::string(v) + "\" is not a value for " + a);
    }
    std::ifstream in(bankFile, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof())
        Fail(std::string("\"") + bankFile + "\" cannot be read");
    // The bank stays where the library can name it by 32-bit addresses.
    BANKVER5 *bank =
        static_cast<BANKVER5 *>(bMalloc(static_cast<int>(file.size()) + 2068, bMemoryAlignmentFlags(64)));
    std::memset(bank, 0, file.size() + 2068);
    std::memcpy(bank, file.data(), file.size());
    char problem[200];
    std::vector<int> requestStarts;
    if (streamed) {
        // Each request runs from a header to its end chunk; every chunk must
        // lie inside the file.
        bool open = false;
        for (size_t at = 0; at < file.size();) {
            uint32_t type, size;
            if (file.size() - at < 8)
                Fail(std::string("\"") + bankFile + "\" refused: a chunk header is cut off at byte " +
                     std::to_string(at));
            std::memcpy(&type, file.data() + at, 4);
            std::memcpy(&size, file.data() + at + 4, 4);
            if (size < 8 || size % 4 != 0 || size > file.size() - at)
                Fail(std::string("\"") + bankFile + "\" refused: the chunk at byte " + std::to_string(at) +
                     " has a size of " + std::to_string(size));
            if (type == 0x6C484353u && !open) {
                requestStarts.push_back(static_cast<int>(at));
                open = true;
            } else if (type == 0x6C454353u) {
                open = false;
            }
            at += size;
        }
        if (requestStarts.empty() || open)
            Fail(std::string("\"") + bankFile + "\" refused: no complete request");
    } else if (moduled) {
        if (SNDAEMSI_checkmodulebank(reinterpret_cast<DaruDef::ModuleBank *>(bank),
                                     static_cast<int>(file.size()), problem, sizeof(problem)) < 0)
            Fail(std::string("\"") + bankFile + "\" refused: " + problem);
        if (!interfaceFile)
            Fail("--module needs --interface IMAGE");
    } else if (SNDBANKI_check(bank, static_cast<int>(file.size()), problem, sizeof(problem)) < 0)
        Fail(std::string("\"") + bankFile + "\" refused: " + problem);
    std::vector<uint8_t> fxBytes;
    void *fxDescription = nullptr;
    if (fxFile) {
        std::ifstream fin(fxFile, std::ios::binary);
        fxBytes.assign(std::istreambuf_iterator<char>(fin), std::istreambuf_iterator<char>());
        if (fxBytes.empty())
            Fail(std::string("\"") + fxFile + "\" cannot be read");
        if (MIX_checkfx(fxBytes.data(), static_cast<int>(fxBytes.size()), problem, sizeof(problem)) < 0)
            Fail(std::string("\"") + fxFile + "\" refused: " + problem);
        fxDescription = bMalloc(static_cast<int>(fxBytes.size()), 0);
        std::memcpy(fxDescription, fxBytes.data(), fxBytes.size());
    }
    if (wav && !Host::Audio::StartCapture(wav, problem, sizeof(problem)))
        Fail(problem);
    if (!wav && !Host::Audio::OpenDevice(problem, sizeof(problem)))
        Fail(std::string("no audio device: ") + problem + " (use --wav)");

    const int heapSize = 0x29000;
    void *heap = bMalloc(heapSize, bMemoryAlignmentFlags(64));
    Snd::System::SetOutputMode(Snd::OUTPUTMODE_STEREO);
    Snd::System::SetOutputSampleRate(Snd::DEVICE_MAIN, 48000);
    Snd::Memory::SetHeap(Snd::DEVICE_MAIN, heap, heapSize);
    Snd::System::SetVoices(Snd::DEVICE_MAIN, 12);
    uint8_t *image = nullptr;
    int16_t systemCrc = 0;
    if (moduled) {
        // The registry first: the library's critical section is its lock.
        Ruri::System::SetAllocator(GetRuriCoreAllocator());
        if (Ruri::System::Init() != 0 || Snd::System::VectorToRuriMutex() != 0)
            Fail("the interface registry did not start");
        std::ifstream iin(interfaceFile, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(iin)),
                                         std::istreambuf_iterator<char>());
        image =
            static_cast<uint8_t *>(bMalloc(static_cast<int>(bytes.size()) + 4, bMemoryAlignmentFlags(16)));
        std::memcpy(image, bytes.data(), bytes.size());
        if (Ruri::System::Subscribe(image, static_cast<int>(bytes.size())) != 0)
            Fail(std::string("\"") + interfaceFile + "\" refused");
        std::memcpy(&systemCrc, image + 16, 2);
    }
    // The library loads the I/O processor's sound driver itself.
    if (Snd::System::Init(0x90A00) != 0)
        Fail("the sound library did not start");
    int handle = -1;
    if (moduled) {
        handle = SNDAEMS_addmodulebank(reinterpret_cast<DaruDef::ModuleBank *>(bank), nullptr, 0,
                                       [](void *image, int, int) { return image; });
        if (handle <= 0)
            Fail("the module bank was not added (" + std::to_string(handle) + ")");
    } else if (!streamed && SNDbankadd(&handle, bank) < 0)
        Fail("the bank was not added");
    if (reverb > 0) {
        Snd::GlobalFxProcessorData fx{};
        fx.fxBusTag = Snd::GLOBALFX_TAG;
        fx.device = Snd::DEVICE_HARDWARE;
        for (float &level : fx.fxBusOutputLevel)
            level = 0.5f;
        Snd::Hal::SetPresetFx(&fx, static_cast<int>(reverb));
    }
    Snd::GlobalFxProcessorData *mixerFx = nullptr;
    if (fxDescription) {
        if (Snd::GlobalFxProcessor::CreateInstance(Snd::DEVICE_MAIN, 0, &mixerFx) != 0)
            Fail("no memory for the effect");
        Snd::GlobalFxProcessor::SetCustom(mixerFx, fxDescription);
        if (mixerFx->instanceHandle == 0)
            Fail(std::string("\"") + fxFile + "\" could not be applied");
    }
    SNDPLAYOPTS opts;
    SNDplaysetdef(&opts);
    opts.timemult = static_cast<uint16_t>(timemult * 4096 + 0.5);
    opts.pitchmult = static_cast<uint16_t>(pitch * 4096 + 0.5);
    opts.azimuth = static_cast<uint16_t>(azimuth);
    opts.fxlevel0 = reverb > 0 || fxDescription ? 127 : 0;
    int stream = -1;
    if (streamed) {
        const int requests = static_cast<int>(requestStarts.size());
        const int size = SNDSTRM_overhead(requests, 32) + 65536;
        void *memory = bMalloc(size, bMemoryAlignmentFlags(64));
        stream = SNDSTRM_create(&opts, requests, 32, memory, size);
        if (stream < 0)
            Fail("no stream (" + std::to_string(stream) + ")");
        for (int start : requestStarts)
            if (SNDSTRM_queuemem(stream, 0, bank, start) < 0)
                Fail("a request was not queued");
        std::printf("sndplay: %d request(s) of \"%s\" streaming for %.2f s\n", requests, bankFile, seconds);
    } else if (moduled) {
        auto *id = static_cast<Ruri::InterfaceId *>(bMalloc(sizeof(Ruri::InterfaceId) + 128, 0));
        char *name = reinterpret_cast<char *>(id + 1);
        std::snprintf(name, 128, "%s", className.c_str());
        id->pString.set(name);
        id->systemCrc = systemCrc;
        id->interfaceCrc = Ruri::NameCrc(name);
        Ruri::ClassHandle cls;
        if (cls.Set(id) != 0)
            Fail("the interface has no class \"" + className + "\"");
        Ruri::Parameter data[5];
        const int32_t values[5] = {static_cast<int32_t>(patch), 32767,
                                   static_cast<int32_t>(pitch * 4096 + 0.5), 0, 0};
        for (int k = 0; k < 5; ++k)
            data[k].intVal = values[k];
        Ruri::Class *instance = nullptr;
        if (Ruri::Class::CreateInstance(&cls, data, 5, &instance) != 0 || !instance)
            Fail("no instance of \"" + className + "\"");
        instance->Release();
        std::printf("sndplay: %s %d of \"%s\" playing for %.2f s\n", className.c_str(),
                    static_cast<int>(patch), bankFile, seconds);
    } else {
        const int voice = SNDBANK_play(handle, static_cast<int>(patch), &opts);
        if (voice < 0)
            Fail("patch " + std::to_string(static_cast<int>(patch)) + " did not play (" +
                 std::to_string(voice) + ")");
        std::printf("sndplay: patch %d of \"%s\" playing for %.2f s\n", static_cast<int>(patch), bankFile,
                    seconds);
    }
    const int ticks = static_cast<int>(seconds * 93.75 + 0.5);
    const auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < ticks; ++t) {
        SNDSYS_service();
        // The modules run on the variable timer, which a display's vertical
        // blank would pace: here each driver tick is one.
        if (moduled)
            std::atomic_ref<uint32_t>(Snd::gVariableTimerTick).fetch_add(1);
        if (!Host::Audio::AdvanceTicks(1))
            Fail("the sound driver stopped ticking");
        // On the device, in time: a tick is 512 frames at 48 kHz.
        if (!wav)
            std::this_thread::sleep_until(start +
                                          std::chrono::microseconds(int64_t(t + 1) * 512 * 1000000 / 48000));
    }
    if (mixerFx)
        Snd::GlobalFxProcessor::Release(mixerFx);
    if (stream >= 0) {
        SNDSTREAMSTATUS status;
        SNDSTRM_status(stream, &status);
        std::printf("sndplay: %d request(s) left unplayed\n", status.outstandingrequests);
    }
    SNDSYS_restore();
    if (wav) {
        Host::Audio::StopCapture();
        std::printf("sndplay: %llu frames written to \"%s\"\n",
                    static_cast<unsigned long long>(Host::Audio::CapturedFrames()), wav);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::printf("sndplay: %llu underrun(s)\n", static_cast<unsigned long long>(Host::Audio::Underruns()));
        Host::Audio::CloseDevice();
    }
    // The kernel's threads still run: end without static destructors.
    KernelExitProgram(0);
}
