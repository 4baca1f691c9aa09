// Sound modules, the interface registry and streams. Goals: the interpreter
// at 100 M guest instructions/s or more on module-like code (with its ratio
// to the same loop built natively); a variable-timer tick of 32 module
// instances within 200 us; Ruri::Function::Call to four clients at 10 M/s;
// a stream service pass over 8 streams within 20 us; a menu one-shot
// (PlayUISoundFX: instance created, module started, handle released) within
// 20 us, with the interpreter's share.
#include "GameAudio/AudioTestSupport.hpp"
#include "Host/ee/Interpreter.hpp"
#include "Host/iop/snddrv.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bMemory.hpp"
#include "QivXSound/CARSFX/SFXObj_FEHUD.hpp"
#include "QivXSound/QivXCommon.hpp"
#include "QivXSound/memory/bRuriCoreAllocator.hpp"
#include "ruri/source/library/cmn/ruri.hpp"
#include "snd/source/library/cmn/sndaems.hpp"
#include "snd/source/library/cmn/sndstream.hpp"
#include "tools/lib/RuriImageWriter.hpp"
#include "tools/lib/SoundStreamWriter.hpp"
#include "tools/lib/SoundSynth.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Packs a MIPS register-type instruction; the opcode in the top six bits stays 0 and funct picks
// the operation. No field is masked, so each register number and sa must be below 32. R(0x21, 2,
// 8, 2) gives 0x00481021, which is addu v0, v0, t0.
uint32_t R(uint32_t funct, uint32_t rs, uint32_t rt, uint32_t rd, uint32_t sa = 0) {
    return (rs << 21) | (rt << 16) | (rd << 11) | (sa << 6) | funct;
}
// Packs an immediate-type instruction. The mask matters for negative immediates, whose sign bits
// would otherwise overwrite the register and opcode fields: I(0x09, 5, 5, -1) gives 0x24A5FFFF.
uint32_t I(uint32_t op, uint32_t rs, uint32_t rt, int32_t imm) {
    return (op << 26) | (rs << 21) | (rt << 16) | (static_cast<uint32_t>(imm) & 0xFFFF);
}

// sum = (sum + x) ^ (x << 1) over an array: loads, ALU, a branch and its delay slot.
int32_t NativeLoop(const int32_t *x, int n) {
    // The arithmetic stays unsigned so that it wraps at 32 bits as the guest's addu and sll do;
    // signed overflow would be undefined here.
    uint32_t sum = 0;
    for (int i = 0; i < n; ++i) {
        const uint32_t v = static_cast<uint32_t>(x[i]);
        sum = (sum + v) ^ (v << 1);
    }
    return static_cast<int32_t>(sum);
}

// Runs a small hand-assembled guest loop through the interpreter and compares result and time with
// NativeLoop over the same 4096 words. The two must compute the same formula, so a change to one
// needs the same change in the other.
void BM_EeInterpreter(benchmark::State &state) {
    // The branch offset counts words from the delay slot: the slot is word 6, and 6 - 6 leads back
    // to word 0. The slot also runs on the last pass, and the closing 0 is a nop in the delay slot
    // of jr. Nothing here clears v0, so the sum matches only when the call enters with v0 at zero.
    // One run is 7 * 4096 + 2 = 28674 instructions.
    const uint32_t words[] = {
        I(0x23, 4, 8, 0),    // loop: lw t0, 0(a0)
        I(0x09, 5, 5, -1),   // addiu a1, a1, -1
        R(0x21, 2, 8, 2),    // addu v0, v0, t0
        R(0x00, 0, 8, 9, 1), // sll t1, t0, 1
        R(0x26, 2, 9, 2),    // xor v0, v0, t1
        I(0x05, 5, 0, -6),   // bne a1, zero, loop
        I(0x09, 4, 4, 4),    // addiu a0, a0, 4 (delay slot)
        R(0x08, 31, 0, 0),   // jr ra
        0,
    };
    const int n = 4096;
    // One block holds everything the guest touches: 4096 bytes for code, 16384 for the array and
    // 8192 for the stack, 28672 in all. The windows and the stack top below are computed from
    // these same sizes and must change with them.
    auto *block = static_cast<uint8_t *>(bMalloc(4096 + 4 * n + 8192, bMemoryAlignmentFlags(64)));
    std::memcpy(block, words, sizeof(words));
    auto *data = reinterpret_cast<int32_t *>(block + 4096);
    // The product is unsigned and wraps, which spreads the values over the whole 32-bit range,
    // negatives included: data[1] becomes -1640531535.
    for (int i = 0; i < n; ++i)
        data[i] = i * 2654435761u;
    // Guest addresses are 32 bits wide, so the call is given arena offsets in place of host
    // pointers.
    const uint32_t at = bArenaOffset(block);
    Host::Ee::Call c;
    c.entry = at;
    c.args[0] = at + 4096;
    c.args[1] = n;
    c.code = Host::Ee::Window{at, at + 4096, false};
    // This window starts where the code window ends and covers both the array and the stack, so
    // stackTop equals its upper end.
    c.data[0] = Host::Ee::Window{at + 4096, at + 4096 + 4 * n + 8192, true};
    c.numData = 1;
    c.stackTop = at + 4096 + 4 * n + 8192;
    c.budget = 1u << 30;
    const int32_t expect = NativeLoop(data, n);
    // The native loop's time, for the ratio.
    const auto t0 = Clock::now();
    int32_t native = 0;
    for (int k = 0; k < 2000; ++k) {
        // Makes the compiler assume that the pointer and the memory may have changed, so it cannot
        // fold the 2000 equal calls into one.
        benchmark::DoNotOptimize(data);
        native += NativeLoop(data, n);
    }
    benchmark::DoNotOptimize(native);
    const double nativeSeconds = std::chrono::duration<double>(Clock::now() - t0).count() / 2000;
    uint64_t executed = 0;
    double seconds = 0;
    for (auto _ : state) {
        // Only Run is inside this clock pair, so checking the result does not count towards the
        // two counters.
        const auto s = Clock::now();
        const Host::Ee::Result r = Host::Ee::Run(c);
        seconds += std::chrono::duration<double>(Clock::now() - s).count();
        if (!r.ok || static_cast<int32_t>(r.v0) != expect)
            state.SkipWithError("the routine went wrong");
        executed += r.executed;
    }
    state.counters["guest_instr_per_s"] = static_cast<double>(executed) / seconds;
    // Both sides are seconds for one pass over the 4096 words: 300 us interpreted against 3 us
    // native would read 100.
    state.counters["times_native"] = seconds / static_cast<double>(state.iterations()) / nativeSeconds;
    bFree(block);
}
BENCHMARK(BM_EeInterpreter);

// Gives the directory of the running executable, so the sample disc is found whatever the working
// directory is. If the link cannot be read, "./x" is cut down to ".", the current directory.
std::string BuildDir() {
    char self[4096];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string dir = n > 0 ? std::string(self, static_cast<size_t>(n)) : "./x";
    return dir.substr(0, dir.rfind('/'));
}

// Brings the registry and the sound system up anew for one benchmark and returns false as soon as
// a checked step fails. The registry is shut down first, and its allocator is set before Init so
// that start-up already has it.
bool StartSound(int mainVoices) {
    Ruri::System::Shutdown();
    Ruri::System::SetAllocator(GetRuriCoreAllocator());
    if (Ruri::System::Init() != 0 || Snd::System::VectorToRuriMutex() != 0)
        return false;
    Host::Iop::StartSoundDriverModule();
    SNDSYSOPTS o;
    // Reads the current options first, so that just the fields assigned below differ from them.
    SNDSYS_getopts(&o);
    o.set.loadiopmodules = 0;
    o.set.voicesmaincpu = static_cast<uint8_t>(mainVoices);
    o.set.voicesspu = 48;
    o.set.maxstreams = 8;
    SNDSYS_setopts(&o);
    Snd::System::SetOutputMode(Snd::OUTPUTMODE_STEREO);
    // Static, because benchmark functions are entered more than once: the heap is allocated on the
    // first start and handed over again on later ones.
    static void *heap = bMalloc(0x80000, bMemoryAlignmentFlags(64));
    Snd::Memory::SetHeap(Snd::DEVICE_MAIN, heap, 0x80000);
    return Snd::System::Init(0x90A00) == 0;
}

// Callback for SNDAEMS_addmodulebank: it looks at the size alone and answers with a new 64-byte
// aligned block.
void *Relocate(void *, int size, int) {
    return bMalloc(size, bMemoryAlignmentFlags(64));
}

void BM_ModuleTick32Instances(benchmark::State &state) {
    if (!StartSound(8)) {
        state.SkipWithError("no sound");
        return;
    }
    std::ifstream in(BuildDir() + "/SOUND/FE/FE_MODULES.DMB", std::ios::binary);
    // A file that cannot be opened leaves this empty; the size test below then yields -1 and the
    // benchmark ends with an error instead of parsing nothing.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<uint8_t> iface =
        RuriImage::Build({"FrontEnd", {}, {"PlayCommonSample", "PlayFrontEndSample"}, {}, {}});
    auto *image = static_cast<uint8_t *>(bMalloc(static_cast<int>(iface.size()), 16));
    std::memcpy(image, iface.data(), iface.size());
    Ruri::System::Subscribe(image, static_cast<int>(iface.size()));
    auto *bank = static_cast<uint8_t *>(bMalloc(static_cast<int>(bytes.size()) + 4, 64));
    std::memcpy(bank, bytes.data(), bytes.size());
    const int h = bytes.size() > 92 ? SNDAEMS_addmodulebank(reinterpret_cast<DaruDef::ModuleBank *>(bank),
                                                            nullptr, 0, Relocate)
                                    : -1;
    if (h <= 0) {
        state.SkipWithError("the disc's module bank did not load (build the sample disc)");
        return;
    }
    // The id and its name share one block, with the text directly behind the struct. The 32 spare
    // bytes hold the 18 letters and the terminator.
    auto *id = static_cast<Ruri::InterfaceId *>(bMalloc(sizeof(Ruri::InterfaceId) + 32, 0));
    char *name = reinterpret_cast<char *>(id + 1);
    std::strcpy(name, "PlayFrontEndSample");
    id->pString.set(name);
    id->systemCrc = Ruri::NameCrc("FrontEnd");
    id->interfaceCrc = Ruri::NameCrc(name);
    Ruri::ClassHandle handle;
    handle.Set(id);
    Ruri::Parameter p[5] = {};
    p[0].intVal = 3; // the looping tone: every instance keeps playing
    p[1].intVal = 32767;
    p[2].intVal = 4096;
    for (int i = 0; i < 32; ++i) {
        // Reset on each pass, so a failed creation cannot lead to releasing the previous instance
        // again.
        Ruri::Class *instance = nullptr;
        if (Ruri::Class::CreateInstance(&handle, p, 5, &instance) == 0 && instance)
            instance->Release();
    }
    SNDSYS_entercritical();
    SNDAEMSI_timerupdate(nullptr); // the first tick starts the voices
    SNDSYS_leavecritical();
    int live = 0;
    // The clients are linked by 32-bit arena offsets, with 0 ending the list. Counting them after
    // the first tick shows how many are really left to be timed, should fewer than 32 have
    // started.
    for (uint32_t t = sndaems.timerclient; t; t = bPtr32<DaruDef::TIMERCLIENT>{t}.get()->ln.pnext)
        ++live;
    for (auto _ : state) {
        SNDSYS_entercritical();
        SNDAEMSI_timerupdate(nullptr);
        SNDSYS_leavecritical();
    }
    state.counters["instances"] = live;
    SNDAEMS_removemodulebank(h);
    SNDSYS_restore();
}
BENCHMARK(BM_ModuleTick32Instances)->Unit(benchmark::kMicrosecond);

// Client function that adds the call's first parameter to the int behind its data pointer. With
// four clients and a parameter of 1, each call raises the sum by 4.
void Count(Ruri::Parameter *p, void *data) {
    *static_cast<int *>(data) += p[0].intVal;
}

void BM_RuriCallFourClients(benchmark::State &state) {
    Ruri::System::Shutdown();
    Ruri::System::SetAllocator(GetRuriCoreAllocator());
    Ruri::System::Init();
    const std::vector<uint8_t> bytes = RuriImage::Build({"Game", {"Beep"}, {}, {}, {}});
    auto *image = static_cast<uint8_t *>(bMalloc(static_cast<int>(bytes.size()), 16));
    std::memcpy(image, bytes.data(), bytes.size());
    Ruri::System::Subscribe(image, static_cast<int>(bytes.size()));
    auto *id = static_cast<Ruri::InterfaceId *>(bMalloc(sizeof(Ruri::InterfaceId) + 8, 0));
    char *name = reinterpret_cast<char *>(id + 1);
    std::strcpy(name, "Beep");
    id->pString.set(name);
    id->systemCrc = Ruri::NameCrc("Game");
    id->interfaceCrc = Ruri::NameCrc(name);
    Ruri::FunctionHandle f;
    f.Set(id);
    // The four client records and the shared sum lie in one block, the sum right after the last
    // record, hence the 4 extra bytes.
    auto *clients = static_cast<Ruri::FunctionClient *>(bMalloc(4 * sizeof(Ruri::FunctionClient) + 4, 0));
    int *sum = reinterpret_cast<int *>(clients + 4);
    *sum = 0;
    for (int i = 0; i < 4; ++i) {
        clients[i].pClientFunc = Ruri::ClientFunctionId(Count);
        clients[i].pClientData.set(sum);
        Ruri::Function::Subscribe(&f, &clients[i]);
    }
    Ruri::Parameter p[1];
    p[0].intVal = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(Ruri::Function::Call(&f, p));
    state.SetItemsProcessed(state.iterations());
    // Three iterations must leave 12. The test is for equality, so a client called twice is caught
    // as well as one left out.
    if (*sum != 4 * static_cast<int>(state.iterations()))
        state.SkipWithError("a client missed a call");
}
BENCHMARK(BM_RuriCallFourClients);

void BM_StreamService8Streams(benchmark::State &state) {
    if (!StartSound(12)) {
        state.SkipWithError("no sound");
        return;
    }
    const std::vector<uint8_t> request = SoundStream::Request(
        SoundStream::Format{22050, 10, false}, {SoundSynth::Tone(440, 22050, 22050 * 4, 9000)}, 1400);
    // A single copy of the request is queued to all eight streams, so it has to stay allocated
    // while they play.
    auto *data = static_cast<uint8_t *>(bMalloc(static_cast<int>(request.size()), 64));
    std::memcpy(data, request.data(), request.size());
    SNDPLAYOPTS opts;
    SNDplaysetdef(&opts);
    std::vector<void *> blocks;
    for (int s = 0; s < 8; ++s) {
        // The overhead must be asked for with the same 4 and 16 that are passed to SNDSTRM_create;
        // the 32768 bytes come on top of it.
        const int size = SNDSTRM_overhead(4, 16) + 32768;
        blocks.push_back(bMalloc(size, 64));
        const int st = SNDSTRM_create(&opts, 4, 16, blocks.back(), size);
        SNDSTRM_queuemem(st, 0, data, 0);
    }
    // Four untimed passes take the work of starting the streams out of the measurement.
    for (int k = 0; k < 4; ++k)
        SNDSTRMI_service();
    for (auto _ : state)
        SNDSTRMI_service();
    SNDSYS_restore();
}
BENCHMARK(BM_StreamService8Streams)->Unit(benchmark::kMicrosecond);

// A menu sound through the common player on the disc's common module bank:
// its instance made and let go, then the tick that starts the module's
// voice (the interpreter's share, reported apart). Every 16 plays the bank
// is added again, untimed, so that instances never pile up.
void BM_PlayUISoundFX(benchmark::State &state) {
    if (!StartSound(8)) {
        state.SkipWithError("no sound");
        return;
    }
    std::ifstream in(BuildDir() + "/SOUND/GLOBAL/CMN_MODULES.ABK", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<uint8_t> iface =
        RuriImage::Build({"FrontEnd", {}, {"PlayCommonSample", "PlayFrontEndSample"}, {}, {}});
    auto *image = static_cast<uint8_t *>(bMalloc(static_cast<int>(iface.size()), 16));
    std::memcpy(image, iface.data(), iface.size());
    Ruri::System::Subscribe(image, static_cast<int>(iface.size()));
    auto *bank = static_cast<uint8_t *>(bMalloc(static_cast<int>(bytes.size()) + 4, 64));
    // Copies the file's bytes into the bank again before each add, so a reload does not depend on
    // what earlier use wrote there. Returns -1 without calling the library when the file was
    // missing or too short.
    auto add = [&] {
        std::memcpy(bank, bytes.data(), bytes.size());
        return bytes.size() > 92 ? SNDAEMS_addmodulebank(reinterpret_cast<DaruDef::ModuleBank *>(bank),
                                                         nullptr, 0, Relocate)
                                 : -1;
    };
    int h = add();
    if (h <= 0) {
        state.SkipWithError("the disc's common module bank did not load (build the sample disc)");
        return;
    }
    // The flag is global, so its old value is kept and put back for the benchmarks that run
    // afterwards.
    const int enabled = IsSoundEnabled;
    IsSoundEnabled = 1;
    {
        AudioTest::Rig rig;
        rig.mRoot.m_pCmnSnd = new QivXCommon();
        int outputs[16] = {0x7FFF0000, 0x7FFF};
        Tarvel::DMixIO io;
        io.SetDMixOutputPtr(outputs);
        std::unique_ptr<SndBase> hud(SndTypes::CreateSFXObj_FEHUD(0));
        hud->SetDMixIOPtr(&io);
        rig.mRoot.m_pCmnSnd->AttachSFXOBJ(static_cast<SFX_Base *>(hud.get()), SFXOBJ_FEHUD);
        double tickSeconds = 0;
        int n = 0;
        for (auto _ : state) {
            if (rig.mRoot.PlayUISoundFX(UISND_COMMON_UP) != 0)
                state.SkipWithError("the one-shot was refused");
            // This clock runs inside the benchmark's own timing, so tick_us is a part of the
            // reported time: 12 us reported with a tick of 9 leaves about 3 for the play call.
            const auto t = Clock::now();
            SNDSYS_entercritical();
            SNDAEMSI_timerupdate(nullptr);
            SNDSYS_leavecritical();
            tickSeconds += std::chrono::duration<double>(Clock::now() - t).count();
            if (++n % 16 == 0) {
                state.PauseTiming();
                SNDAEMS_removemodulebank(h);
                // The old handle ended with the removal; the new one is needed for the next
                // removal, here or after the loop.
                h = add();
                state.ResumeTiming();
            }
        }
        state.counters["tick_us"] = tickSeconds / static_cast<double>(state.iterations()) * 1e6;
        // Detached before the block ends, because hud is declared after rig and so is destroyed
        // before it.
        rig.mRoot.m_pCmnSnd->AttachSFXOBJ(nullptr, SFXOBJ_FEHUD);
    }
    IsSoundEnabled = enabled;
    SNDAEMS_removemodulebank(h);
    SNDSYS_restore();
}
BENCHMARK(BM_PlayUISoundFX)->Unit(benchmark::kMicrosecond);

} // namespace
