// Sound-module banks and their runtime: the disc's front-end bank loads,
// binds and plays like its patch; removal destroys live instances; damaged
// banks are refused; node functions; a routine that faults is stopped; and
// modbank refuses what a bank cannot carry.

#include "SndTestSupport.hpp"

#include "Frontend/FESound.hpp"
#include "Host/cdvd/HostFileIo.hpp"
#include "Support/SystemTestSupport.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "Misc/Startup.hpp"
#include "QivXSound/CARSFX/SFXObj_FEHUD.hpp"
#include "QivXSound/Dynamic_Mixer/JyxMixShape.hpp"
#include "QivXSound/QivXCommon.hpp"
#include "QivXSound/QivXFrontEnd.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SND_GEN/SoundModuleClasses.hpp"
#include "QivXSound/memory/bRuriCoreAllocator.hpp"
#include "ruri/source/library/cmn/ruri.hpp"
#include "snd/source/library/cmn/sndaems.hpp"
#include "tools/lib/ModuleBankWriter.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// The tests find the disc's files below TW_BUILD_DIR. Without that variable the current directory
// is used, so a test run by hand must start in the build directory.
std::string BuildDir() {
    const char *d = std::getenv("TW_BUILD_DIR");
    return d ? d : ".";
}

// A file that cannot be opened gives an empty vector and no error, so callers compare the size
// with a minimum before they use the bytes.
std::vector<uint8_t> ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The callback that gives a bank load the memory for its resident part. It looks at the size
// alone. The block belongs to the test, which frees it after the bank has been removed or the
// driver stopped.
void *Relocate(void *, int size, int) {
    return bMalloc(size, bMemoryAlignmentFlags(64));
}

// An image in the arena, freed with its scope. It is longer than the bytes by extra + 4, and that
// tail is zero. Copying is forbidden because two copies would free the same block.
struct Arena {
    uint8_t *p;
    explicit Arena(const std::vector<uint8_t> &bytes, int extra = 0) {
        p = static_cast<uint8_t *>(
            bMalloc(static_cast<int>(bytes.size()) + extra + 4, bMemoryAlignmentFlags(64)));
        std::memset(p, 0, bytes.size() + static_cast<size_t>(extra) + 4);
        std::memcpy(p, bytes.data(), bytes.size());
    }
    ~Arena() { bFree(p); }
    Arena(const Arena &) = delete;
    Arena &operator=(const Arena &) = delete;
};

// Puts the id and the text of its name into one block, the text straight after the struct, so a
// single bFree releases both and the string pointer stays good as long as the id does. The text
// has room for 63 characters, while the checksum is taken over the whole name.
Ruri::InterfaceId *Id(const char *system, const char *name) {
    auto *id = static_cast<Ruri::InterfaceId *>(bMalloc(sizeof(Ruri::InterfaceId) + 64, 0));
    char *text = reinterpret_cast<char *>(id + 1);
    std::snprintf(text, 64, "%s", name);
    id->pString.set(text);
    id->systemCrc = Ruri::NameCrc(system);
    id->interfaceCrc = Ruri::NameCrc(name);
    return id;
}

// Driver ticks, each with its variable-timer update (which a display's
// vertical blank paces in the game).
void ModuleTicks(int n) {
    for (int i = 0; i < n; ++i) {
        // The count goes up before the tick, so the driver's run already finds the new timer
        // value. Calling SndTest::Ticks alone would leave the variable timer standing still.
        std::atomic_ref<uint32_t>(Snd::gVariableTimerTick).fetch_add(1);
        SndTest::Ticks(1);
    }
}

class SndModule : public ::testing::Test {
protected:
    // The order matters. A Ruri system left from an earlier test is shut down first, the allocator
    // is set before Init, and the mutexes are in place before the driver starts. The interface is
    // subscribed last, once its image lies in the arena.
    void SetUp() override {
        Ruri::System::Shutdown();
        Ruri::System::SetAllocator(GetRuriCoreAllocator());
        ASSERT_EQ(Ruri::System::Init(), 0);
        ASSERT_EQ(Snd::System::VectorToRuriMutex(), 0);
        SndTest::Options o;
        o.heap = 0x40000;
        ASSERT_EQ(SndTest::Start(o), 0);
        mBankBytes = ReadFile(BuildDir() + "/SOUND/FE/FE_MODULES.DMB");
        mIface = ReadFile(BuildDir() + "/SOUND/FE/FE_AUDIO.RRI");
        // The first module record of this bank lies at byte 92, so a file of 92 bytes or fewer
        // holds no module. An empty vector from a missing file also stops here.
        ASSERT_GT(mBankBytes.size(), 92u) << "the sample disc's module bank";
        ASSERT_GT(mIface.size(), 40u);
        mIfaceCopy =
            static_cast<uint8_t *>(bMalloc(static_cast<int>(mIface.size()), bMemoryAlignmentFlags(16)));
        std::memcpy(mIfaceCopy, mIface.data(), mIface.size());
        ASSERT_EQ(Ruri::System::Subscribe(mIfaceCopy, static_cast<int>(mIface.size())), 0);
    }
    // Takes SetUp apart from the top: the driver stops, the lock hooks go back to their defaults
    // before the Ruri system shuts down, and memory goes last because the bank and interface
    // images are used in place until then.
    void TearDown() override {
        SndTest::Stop();
        Snd::gMutexLockFn = Snd::DefaultMutexLockFn;
        Snd::gMutexUnlockFn = Snd::DefaultMutexUnlockFn;
        Ruri::System::Shutdown();
        bFree(mIfaceCopy);
        for (void *b : mBlocks)
            bFree(b);
    }
    // The front end's bank, or another bank's bytes.
    DaruDef::ModuleBank *Loaded(int *handle, const std::vector<uint8_t> *bytes = nullptr) {
        // Loads a private copy of the bytes, so mBankBytes stays as read from disc for later
        // comparisons. Returns null after recording a failure if the load gave no handle, and
        // callers assert on that.
        const std::vector<uint8_t> &b = bytes ? *bytes : mBankBytes;
        auto *image = static_cast<uint8_t *>(bMalloc(static_cast<int>(b.size()), bMemoryAlignmentFlags(64)));
        std::memcpy(image, b.data(), b.size());
        mBlocks.push_back(image);
        *handle = SNDAEMS_addmodulebank(reinterpret_cast<DaruDef::ModuleBank *>(image), nullptr, 0, Relocate);
        EXPECT_GE(*handle, 1);
        if (*handle < 1 || !sndaems.modulebank)
            return nullptr;
        // A new bank is expected at the head of the driver's list, so this must be read straight
        // after the load. The list holds a 32-bit arena reference, which bPtr32 turns into a
        // pointer.
        auto *bank = bPtr32<DaruDef::ModuleBank>{sndaems.modulebank}.get();
        // The resident copy starts at the block Relocate returned, so its address can be given to
        // bFree. It is kept until TearDown, which also means the header can still be read after
        // the bank is removed.
        mBlocks.push_back(bank);
        return bank;
    }
    // The module of that id (PlayFrontEndSample is 1).
    DaruDef::Module *ModuleById(DaruDef::ModuleBank *bank, int id) {
        // Module records vary in length, so they cannot be indexed. The walk starts at
        // moduleoffset and steps by each record's own size. An id that is not there records a
        // failure and returns the first record, so the caller never holds a null pointer.
        uint8_t *at = reinterpret_cast<uint8_t *>(bank) + bank->moduleoffset;
        for (int i = 0; i < bank->nummodules; ++i) {
            auto *m = reinterpret_cast<DaruDef::Module *>(at);
            if (m->id == id)
                return m;
            at += DaruDef::ModuleRecordSize(*m);
        }
        ADD_FAILURE() << "no module " << id;
        return reinterpret_cast<DaruDef::Module *>(reinterpret_cast<uint8_t *>(bank) + bank->moduleoffset);
    }
    // Counts the voices whose status is not 0, over all of the driver's voices and not just those
    // of one bank. A test that expects an exact number must have nothing else playing.
    int Busy() {
        int n = 0;
        for (int v = 0; v < sndgs.voicestotal; ++v)
            n += sndgs.chan[v].status != 0;
        return n;
    }
    std::vector<uint8_t> mBankBytes, mIface;
    uint8_t *mIfaceCopy = nullptr;
    std::vector<void *> mBlocks;
};

// Records the patch twice, once through the module and once through a plain sample bank, and then
// looks for the same samples in both recordings. An exact match shows that the module changes
// neither level nor pitch.
TEST_F(SndModule, TheFrontEndBankPlaysAPatchAsTheBankDoes) {
    int handle = 0;
    DaruDef::ModuleBank *bank = Loaded(&handle);
    ASSERT_NE(bank, nullptr);
    ASSERT_GE(bank->sfxbhandle, 0);
    EXPECT_EQ(bank->nummodules, 1);
    auto *cls = static_cast<Ruri::ClassHandle *>(bMalloc(sizeof(Ruri::ClassHandle), 0));
    *cls = Ruri::ClassHandle();
    mBlocks.push_back(cls);
    Ruri::InterfaceId *id = Id("FrontEnd", "PlayFrontEndSample");
    mBlocks.push_back(id);
    ASSERT_EQ(cls->Set(id), 0);
    DaruDef::Module *module = ModuleById(bank, 1);
    // Valid and Set report success as 0, so this is a check for success and not for false.
    EXPECT_EQ(module->classHandle.Valid(), 0) << "the bank's interface reference bound its class";

    std::vector<int16_t> viaModule, direct;
    {
        SndTest::Capture capture;
        Ruri::Parameter params[5];
        // Patch 3, volume 32767 and pitch 4096. These must come out like the direct play below,
        // which uses patch 3 with vol 127 and pitchmult 4096. If one side changes, the other has
        // to follow.
        const int32_t values[5] = {3, 32767, 4096, 0, 0};
        for (int i = 0; i < 5; ++i)
            params[i].intVal = values[i];
        Ruri::Class *instance = nullptr;
        ASSERT_EQ(Ruri::Class::CreateInstance(cls, params, 5, &instance), 0);
        EXPECT_EQ(module->curinstances, 1);
        // Releasing the caller's reference does not end this module. The instance counted in
        // curinstances lives on by its own looping sound, and the checks after the ticks depend on
        // that.
        instance->Release(); // the game lets go at once; the module plays on
        ModuleTicks(40);
        EXPECT_EQ(module->curinstances, 1) << "a looping patch keeps its instance";
        EXPECT_EQ(SNDAEMS_removemodulebank(handle), 0);
        EXPECT_EQ(module->curinstances, 0) << "removal destroyed the live instance";
        EXPECT_EQ(Busy(), 0) << "and stopped its sound";
        // The handle no longer names a bank, so a second removal answers -8 and does nothing else.
        EXPECT_EQ(SNDAEMS_removemodulebank(handle), -8);
        viaModule = capture.Finish();
    }
    // The same patch played straight from a bank.
    int plain = -1;
    // The sample bank is cut out of the bytes as read from disc, not out of the loaded image,
    // which the load has rewritten. The offset and size come from the resident header, whose block
    // is still allocated although the bank has been removed.
    SndTest::ArenaBank sfx(
        std::vector<uint8_t>(mBankBytes.begin() + bank->sfxbankoffset,
                             mBankBytes.begin() + bank->sfxbankoffset + bank->sfxbanksizepadded));
    ASSERT_GE(SNDbankadd(&plain, sfx.bank), 0);
    {
        SndTest::Capture capture;
        SNDPLAYOPTS o;
        // The defaults go in first, as they would overwrite fields set earlier. The effect level
        // is then set to 0, so that the recording holds only the patch's own samples.
        SNDplaysetdef(&o);
        o.fxlevel0 = 0;
        o.vol = 127;
        o.pitchmult = 4096;
        ASSERT_GE(SNDBANK_play(plain, 3, &o), 0);
        ModuleTicks(40);
        direct = capture.Finish();
    }
    // The module starts its voice inside the tick that creates it, the
    // direct play before the first tick: the same samples, some frames apart.
    const size_t frames = 48000 / 8;
    int lag = -1;
    // Tries each start offset from 0 to 2047 frames and keeps the first that matches. The samples
    // are interleaved stereo and only the left ones are compared. The first 512 frames are left
    // out on both sides: with l = 100 the first pair is viaModule[1224] against direct[1024].
    for (size_t l = 0; l < 2048 && lag < 0; ++l) {
        // Offsets whose comparison would run past the module's recording are ruled out here. For l
        // = 0 this asks for 13024 samples, and the last index read is 13022.
        bool same = viaModule.size() >= 2 * (l + frames) + 2 * 512;
        for (size_t f = 0; same && f < frames; ++f)
            same = viaModule[2 * (l + 512 + f)] == direct[2 * (512 + f)];
        if (same)
            lag = static_cast<int>(l);
    }
    EXPECT_GE(lag, 0) << "the module's sound is not the patch's";
    // Two silent recordings would match at lag 0, so the module's recording must also be loud
    // enough to be a real sound.
    EXPECT_GT(SndTest::Rms(SndTest::Channel(viaModule, 0)), 1000.0);
}

TEST_F(SndModule, MenuSoundsPlayThroughTheModules) {
    // The common sounds are the common bank's, the front end's its own bank's.
    const std::vector<uint8_t> commonBytes = ReadFile(BuildDir() + "/SOUND/GLOBAL/CMN_MODULES.ABK");
    // Both banks stay loaded together, and each load reads its own bank from the head of the list.
    // The instance counts of the two modules then show which bank answered a trigger.
    int handle = 0, commonHandle = 0;
    DaruDef::ModuleBank *bank = Loaded(&handle), *commonBank = Loaded(&commonHandle, &commonBytes);
    ASSERT_NE(bank, nullptr);
    ASSERT_NE(commonBank, nullptr);
    EXPECT_EQ(commonBank->nummodules, 1);
    DaruDef::Module *common = ModuleById(commonBank, 2), *frontEnd = ModuleById(bank, 1);
    // The switch is global to the process. It is turned on for this test and put back afterwards,
    // so later tests find it as it was.
    const int enabled = IsSoundEnabled;
    IsSoundEnabled = 1;
    {
        QivXSound root;
        root.m_pCmnSnd = new QivXCommon();
        root.m_pFESnd = new QivXFrontEnd();
        // The front-end/HUD object's mixer outputs at full level.
        int outputs[16] = {};
        // Full level is 0x7FFF. It goes into the upper half of the first word and the lower half
        // of the second, since the outputs are packed two to a word.
        outputs[0] = 0x7FFF0000;
        outputs[1] = 0x7FFF;
        Tarvel::DMixIO io;
        // The mixer link points at the local array, and the object points at the link. Both must
        // outlive the object, which is why it is deleted by hand before this scope ends.
        io.SetDMixOutputPtr(outputs);
        SFXObj_FEHUD *hud = static_cast<SFXObj_FEHUD *>(SndTypes::CreateSFXObj_FEHUD(0));
        hud->SetDMixIOPtr(&io);
        hud->InitSFX();
        FESound::PlayTrigger(17);
        // The counts are read before any tick: the trigger makes its instance during the call.
        // Only the common module may have gained one, which shows that the trigger was not sent to
        // both banks.
        EXPECT_EQ(common->curinstances, 1);
        EXPECT_EQ(frontEnd->curinstances, 0);
        EXPECT_EQ(root.PlayUISoundFX(static_cast<eMenuSoundTriggers>(250)), 0);
        EXPECT_EQ(frontEnd->curinstances, 1);
        // The two end markers of the trigger ranges are not sounds, and each must be turned down
        // with -1.
        EXPECT_EQ(root.PlayUISoundFX(UISND_FRONTEND_MAX_NUM), -1);
        EXPECT_EQ(root.PlayUISoundFX(UISND_DRIFT_MAX_NUM), -1);
        ModuleTicks(2);
        EXPECT_GT(Busy(), 0);
        // The short select tone plays out and its instance goes.
        ModuleTicks(40);
        EXPECT_EQ(common->curinstances, 0);
        delete hud;
    }
    IsSoundEnabled = enabled;
    EXPECT_EQ(SNDAEMS_removemodulebank(handle), 0);
    EXPECT_EQ(SNDAEMS_removemodulebank(commonHandle), 0);
}

// The common bank's one-shot at a mixer level: its peak falls by that
// level (the sound-effects option at 0.5 gives the front-end/HUD object the
// output its map's curve makes of it) within 0.2 dB.
TEST_F(SndModule, ACommonOneShotsPeakFallsByItsMixerLevel) {
    const std::vector<uint8_t> commonBytes = ReadFile(BuildDir() + "/SOUND/GLOBAL/CMN_MODULES.ABK");
    int handle = 0;
    ASSERT_NE(Loaded(&handle, &commonBytes), nullptr);
    Ruri::ClassHandle *cls = new (bMalloc(sizeof(Ruri::ClassHandle), 0)) Ruri::ClassHandle();
    mBlocks.push_back(cls);
    ASSERT_EQ(cls->Set(Id("FrontEnd", "PlayCommonSample")), 0);
    // The factor is 1/32767, so m is the curve's output on a scale of 0 to 1. If the curve gives
    // its full 32767, m is about 1 and the input below becomes 16383, half of the range.
    const float m =
        static_cast<float>(JyxMixShape::GetCurveOutput(SHAPE_UP_EQPWR, 32767, false)) * 3.051851e-5f;
    const int input = static_cast<int>((1.0f - 0.5f * m) * 32767.0f);
    const int level = JyxMixShape::GetdBFromQ15(JyxMixShape::GetCurveOutput(SHAPE_DWN_LINEAR, input, false));
    // Plays the sound once at the given volume and returns the highest absolute sample of the left
    // channel. Each call has its own recording and instance, and its 40 ticks let the tone die
    // away, so the second measurement starts from silence.
    auto peak = [&](int volume) {
        SndTest::Capture capture;
        Ruri::Parameter p[5] = {};
        p[0].intVal = UISND_COMMON_SELECT;
        p[1].intVal = volume;
        p[2].intVal = 4096;
        Ruri::Class *instance = nullptr;
        EXPECT_EQ(Ruri::Class::CreateInstance(cls, p, 5, &instance), 0);
        // A fatal assertion cannot be used in a lambda that returns a value. The expectation above
        // lets the run go on after a failure, so the pointer is tested before use.
        if (instance)
            instance->Release();
        ModuleTicks(40);
        double most = 0;
        for (double v : SndTest::Channel(capture.Finish(), 0))
            most = std::max(most, std::fabs(v));
        return most;
    };
    const double full = peak(32767);
    const double option = peak(JyxMixShape::GetQ15FromHundredthsdB(level));
    // A silent reference would make the ratio below meaningless, so the full-level peak must be
    // clearly audible first.
    ASSERT_GT(full, 1000.0);
    // The level is in hundredths of a decibel, hence the division by 100. A peak that falls to
    // half gives 20 * log10(0.5), about -6.02 dB, and would fit a level of -602.
    EXPECT_NEAR(20.0 * std::log10(option / full), level / 100.0, 0.2) << "the map's level " << level;
    EXPECT_EQ(SNDAEMS_removemodulebank(handle), 0);
}

// The in-game common effects: the camera's shutter plays out and its
// instance goes; the UVES sweep rises in pitch until its stop; the
// pursuit breaker's start and end are their own sounds.
TEST_F(SndModule, TheCommonEffectsPlayAndEnd) {
    const std::vector<uint8_t> iface = ReadFile(BuildDir() + "/SOUND/EVT_SYS/MAIN.RRI");
    ASSERT_GT(iface.size(), 40u);
    auto *copy = static_cast<uint8_t *>(bMalloc(static_cast<int>(iface.size()), bMemoryAlignmentFlags(16)));
    mBlocks.push_back(copy);
    std::memcpy(copy, iface.data(), iface.size());
    // This interface is added to the one SetUp subscribed. Its image is kept in mBlocks, which are
    // freed only after the Ruri system has shut down.
    ASSERT_EQ(Ruri::System::Subscribe(copy, static_cast<int>(iface.size())), 0);
    const std::vector<uint8_t> bytes = ReadFile(BuildDir() + "/SOUND/IG_GLOBAL/MISC_MODULES.ABK");
    int handle = 0;
    DaruDef::ModuleBank *bank = Loaded(&handle, &bytes);
    ASSERT_NE(bank, nullptr);
    DaruDef::Module *camera = ModuleById(bank, 1), *uves = ModuleById(bank, 2);
    // Makes a bound class handle for a name in the Main interface. The handle is used by every
    // later CreateInstance, so it stays allocated until TearDown.
    auto handleOf = [&](const char *name) {
        auto *h = new (bMalloc(sizeof(Ruri::ClassHandle), 0)) Ruri::ClassHandle();
        mBlocks.push_back(h);
        EXPECT_EQ(h->Set(Id("Main", name)), 0) << name;
        return h;
    };
    Ruri::ClassHandle *cameraClass = handleOf("FX_Camera"), *uvesClass = handleOf("FX_UVES");
    // The shot: made and let go at once, it plays its shutter and goes.
    Ruri::Parameter shot[8] = {};
    shot[1].intVal = 32767;
    Ruri::Class *instance = nullptr;
    ASSERT_EQ(Ruri::Class::CreateInstance(cameraClass, shot, 8, &instance), 0);
    instance->Release();
    ModuleTicks(2);
    // The reference is already gone, yet the instance must still be there after two ticks: the
    // shutter sound keeps it alive. The 40 ticks below are enough for the sound to end and take
    // the instance with it.
    EXPECT_EQ(camera->curinstances, 1);
    EXPECT_EQ(Busy(), 1);
    ModuleTicks(40);
    EXPECT_EQ(camera->curinstances, 0);
    EXPECT_EQ(Busy(), 0);
    // The sweep, held as the common object holds it: its pitch climbs while it plays.
    Ruri::Parameter sweep[6] = {};
    sweep[1].intVal = 32767;
    ASSERT_EQ(Ruri::Class::CreateInstance(uvesClass, sweep, 6, &instance), 0);
    ModuleTicks(2);
    ASSERT_EQ(Busy(), 1);
    // Reads the pitch of the first busy voice, which is the sweep's because the camera's voice was
    // seen to end. With no voice it returns -1, so the comparison below fails if the sweep has
    // stopped too early.
    auto pitch = [&] {
        for (int v = 0; v < sndgs.voicestotal; ++v)
            if (sndgs.chan[v].status != 0)
                return static_cast<int>(sndgs.chan[v].progpitch);
        return -1;
    };
    const int early = pitch();
    ModuleTicks(10);
    EXPECT_GT(pitch(), early) << "the sweep rises";
    sweep[5].intVal = 1; // stop
    // Hands all six parameters to the live instance, the unchanged ones with the new stop value.
    // The module acts on them in its own code, so a few ticks must pass before the voices are
    // counted.
    ASSERT_EQ(instance->SetMemberData(sweep, 6), 0);
    ModuleTicks(3);
    EXPECT_EQ(Busy(), 0) << "stop ends it";
    // The module's instance is gone while the caller still holds its reference. The two lifetimes
    // are separate, and the reference must still be released below.
    EXPECT_EQ(uves->curinstances, 0);
    instance->Release();
    // The breaker's start and end: each plays and goes by itself.
    for (int id : {2, 1}) {
        // Parameter 0 picks the sound: it was 0 for the sweep and is 2 and then 1 here. The stop
        // parameter stays 0, so each sound has to reach its own end within the 80 ticks.
        Ruri::Parameter breaker[6] = {};
        breaker[0].intVal = id;
        breaker[1].intVal = 32767;
        ASSERT_EQ(Ruri::Class::CreateInstance(uvesClass, breaker, 6, &instance), 0);
        instance->Release();
        ModuleTicks(2);
        EXPECT_EQ(Busy(), 1) << id;
        ModuleTicks(80);
        EXPECT_EQ(uves->curinstances, 0) << id;
    }
    EXPECT_EQ(SNDAEMS_removemodulebank(handle), 0);
}

// The in-game wind bank's weather wind (a module with a class destructor and
// looping voices): it plays while its instance is held, and a release stops
// its voices and destroys the instance, so a released car effect is not
// heard on after its object.
TEST_F(SndModule, AReleasedWeatherWindStopsItsVoicesAndGoes) {
    const std::vector<uint8_t> image = ReadFile(BuildDir() + "/SOUND/EVT_SYS/ENVIRO.RRI");
    const std::vector<uint8_t> wind = ReadFile(BuildDir() + "/SOUND/IG_GLOBAL/WN_MODULES.ABK");
    ASSERT_GT(image.size(), 40u);
    ASSERT_GT(wind.size(), 92u);
    auto *copy = static_cast<uint8_t *>(bMalloc(static_cast<int>(image.size()), bMemoryAlignmentFlags(16)));
    std::memcpy(copy, image.data(), image.size());
    mBlocks.push_back(copy);
    ASSERT_EQ(Ruri::System::Subscribe(copy, static_cast<int>(image.size())), 0);
    int handle = 0;
    DaruDef::ModuleBank *bank = Loaded(&handle, &wind);
    ASSERT_NE(bank, nullptr);
    auto *cls = static_cast<Ruri::ClassHandle *>(bMalloc(sizeof(Ruri::ClassHandle), 0));
    *cls = Ruri::ClassHandle();
    mBlocks.push_back(cls);
    Ruri::InterfaceId *id = Id("Enviro", "FX_WIND_Weather");
    mBlocks.push_back(id);
    ASSERT_EQ(cls->Set(id), 0);
    DaruDef::Module *module = ModuleById(bank, 2);
    Ruri::Parameter params[2];
    params[0].intVal = 32767; // volume
    params[1].intVal = 0;     // pitch offset
    Ruri::Class *instance = nullptr;
    ASSERT_EQ(Ruri::Class::CreateInstance(cls, params, 2, &instance), 0);
    ModuleTicks(10);
    EXPECT_EQ(module->curinstances, 1);
    EXPECT_EQ(Busy(), 2) << "the rush and the whistle";
    // The front end's looping patch plays on after its release, but this module must not. The
    // ticks after the release give its own code time to stop both voices and end the instance.
    instance->Release();
    ModuleTicks(10);
    EXPECT_EQ(module->curinstances, 0) << "the released instance destroyed itself";
    EXPECT_EQ(Busy(), 0) << "and its voices stopped";
    EXPECT_EQ(SNDAEMS_removemodulebank(handle), 0);
}

// A main-processor voice's step stops at 2.0: the engine module's note is
// recorded where the engine's whole range, idle to 10000 rpm, stays under
// it on the game's 36 kHz mixer, so the note follows the engine (recorded at
// 1000 rpm it stuck at one note from 4500 rpm on).
TEST(SndModuleEngine, TheEngineNoteFollowsTheRpmWithinTheMixersStep) {
    // This test starts the systems itself, in the order SndModule uses, because the driver has to
    // run at 36000 Hz and not at the fixture's rate.
    Ruri::System::Shutdown();
    Ruri::System::SetAllocator(GetRuriCoreAllocator());
    ASSERT_EQ(Ruri::System::Init(), 0);
    ASSERT_EQ(Snd::System::VectorToRuriMutex(), 0);
    SndTest::Options o;
    o.heap = 0x40000;
    o.rate = 36000;
    ASSERT_EQ(SndTest::Start(o), 0);
    std::vector<void *> blocks;
    const std::vector<uint8_t> image = ReadFile(BuildDir() + "/SOUND/EVT_SYS/ENGINE.RRI");
    const std::vector<uint8_t> engine = ReadFile(BuildDir() + "/SOUND/ENGINE/ENG_DARU.ABK");
    ASSERT_GT(image.size(), 40u);
    ASSERT_GT(engine.size(), 92u);
    // Copies bytes into an aligned arena block and notes it for the clean-up at the end. The
    // interface and bank images have to stay where they are as long as the systems use them.
    auto keep = [&](const std::vector<uint8_t> &b, int align) {
        auto *p = static_cast<uint8_t *>(bMalloc(static_cast<int>(b.size()), bMemoryAlignmentFlags(align)));
        std::memcpy(p, b.data(), b.size());
        blocks.push_back(p);
        return p;
    };
    ASSERT_EQ(Ruri::System::Subscribe(keep(image, 16), static_cast<int>(image.size())), 0);
    const int handle = SNDAEMS_addmodulebank(reinterpret_cast<DaruDef::ModuleBank *>(keep(engine, 64)),
                                             nullptr, 0, Relocate);
    ASSERT_GE(handle, 1);
    // The load moved the bank's resident part into a block from Relocate. That block is separate
    // from the image kept above and has to be freed as well.
    blocks.push_back(bPtr32<DaruDef::ModuleBank>{sndaems.modulebank}.get());
    auto *cls = static_cast<Ruri::ClassHandle *>(bMalloc(sizeof(Ruri::ClassHandle), 0));
    *cls = Ruri::ClassHandle();
    blocks.push_back(cls);
    Ruri::InterfaceId *id = Id("Engine", "CAR");
    blocks.push_back(id);
    ASSERT_EQ(cls->Set(id), 0);
    const int rpms[] = {800, 2500, 5000, 7500, 10000};
    double steps[5] = {};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(rpms[i]);
        // The struct is passed where the other tests pass a parameter array, with its 26 values as
        // the count. Only the rpm is set here; the rest keep what the struct gives them.
        Ruri::CARStruct d;
        d.rPM = rpms[i];
        Ruri::Class *instance = nullptr;
        ASSERT_EQ(Ruri::Class::CreateInstance(cls, &d, 26, &instance), 0);
        ModuleTicks(4);
        int voice = -1;
        for (int v = 0; v < sndgs.voicestotal; ++v)
            if (sndgs.chan[v].status != 0 && voice < 0)
                voice = v;
        ASSERT_GE(voice, 0) << "the note plays";
        const CHANPUB &c = sndgs.chan[voice];
        // The step is how many recorded samples the mixer moves on per output sample, with a pitch
        // of 4096 standing for 1.0. A 36000 Hz sample at finalpitch 8192 gives 36000 * 2 / 36000,
        // which is 2.0, the highest step allowed.
        steps[i] = c.samplerate * (c.finalpitch / 4096.0) / o.rate;
        EXPECT_LE(steps[i], 2.0) << "within the mixer's step";
        // The note must be gone before the next speed is tried, as the search above takes the
        // first busy voice and would otherwise measure the old one.
        instance->Release();
        ModuleTicks(4);
    }
    // Each step is compared with the one at 800 rpm, so the recording's own pitch does not matter.
    // At 10000 rpm the ratio must be 12.5 within 0.125. A step held at a limit would fall short of
    // it.
    for (int i = 1; i < 5; ++i)
        EXPECT_NEAR(steps[i] / steps[0], rpms[i] / 800.0, 0.01 * rpms[i] / 800.0) << rpms[i] << " rpm";
    EXPECT_EQ(SNDAEMS_removemodulebank(handle), 0);
    // The same order as the fixture's TearDown: driver, lock hooks, Ruri system, and then the
    // memory they used.
    SndTest::Stop();
    Snd::gMutexLockFn = Snd::DefaultMutexLockFn;
    Snd::gMutexUnlockFn = Snd::DefaultMutexUnlockFn;
    Ruri::System::Shutdown();
    for (void *b : blocks)
        bFree(b);
}

TEST_F(SndModule, ABankSetUpFromMemoryInTheBackground) {
    Arena image(mBankBytes);
    std::vector<void *> kept;
    // The allocator is passed as a plain function pointer, so the lambda cannot capture anything.
    // A static pointer lets it reach the local list.
    static std::vector<void *> *sKept;
    sKept = &kept;
    char none[1] = {0};
    const int h = SNDAEMS_asyncloadmodulebankmem(reinterpret_cast<DaruDef::ModuleBank *>(image.p), none, 0,
                                                 [](int size) {
                                                     void *b = bMalloc(size, 64);
                                                     sKept->push_back(b);
                                                     return b;
                                                 });
    ASSERT_GE(h, 1);
    // The load moves on only when the service and the driver are run, so both are called in each
    // round. The bound of 500 turns a load that never ends into a failed check instead of a hang.
    for (int k = 0; k < 500 && !SNDAEMS_asyncloadmodulebankmemdone(); ++k) {
        SNDSYS_service();
        SndTest::Ticks(1);
    }
    EXPECT_EQ(SNDAEMS_asyncloadmodulebankmemdone(), 1);
    ASSERT_NE(sndaems.modulebank, 0u);
    auto *bank = bPtr32<DaruDef::ModuleBank>{sndaems.modulebank}.get();
    EXPECT_EQ(bank->modulebankhandle, h);
    // The bank must live in memory from the allocator and not in the image handed in.
    EXPECT_NE(reinterpret_cast<uint8_t *>(bank), image.p) << "the resident part was copied";
    EXPECT_GE(bank->sfxbhandle, 0);
    EXPECT_EQ(ModuleById(bank, 1)->classHandle.Valid(), 0);
    EXPECT_EQ(SNDAEMS_removemodulebank(h), 0);
    for (void *b : kept)
        bFree(b);
    // A damaged image is refused before anything starts.
    std::vector<uint8_t> bad = mBankBytes;
    // Byte 28 belongs to the offset of the module records, the same field that the first damage
    // case below changes.
    bad[28] = 0xFF;
    Arena damaged(bad);
    EXPECT_EQ(SNDAEMS_asyncloadmodulebankmem(reinterpret_cast<DaruDef::ModuleBank *>(damaged.p), none, 0,
                                             [](int size) { return bMalloc(size, 64); }),
              -7);
    // A refusal must leave no load marked as running, and it comes from the call itself, without
    // any service rounds.
    EXPECT_FALSE(sndaems.asyncloading);
}

TEST_F(SndModule, DamagedBanksAreRefusedNamingTheFault) {
    // The offsets are taken from the good bank, so every case can aim at a field by its meaning
    // and go on working if the bank is rebuilt with another size.
    const ModuleBank::Layout l = ModuleBank::LayoutOf(mBankBytes);
    uint32_t firstFixup = 0, firstReloc = 0;
    // The entries of each fix-up table start 4 bytes after the table's offset. The first entry is
    // itself an offset to the word that the load will patch, and cases use it to damage that word
    // instead of the table.
    std::memcpy(&firstFixup, mBankBytes.data() + l.funcfixupoffset + 4, 4);
    std::memcpy(&firstReloc, mBankBytes.data() + l.staticdatafixupoffset + 4, 4);
    struct Case {
        const char *what;
        std::function<void(std::vector<uint8_t> &)> damage;
        const char *message;
        bool fileOnly = false; // only a check that knows the file's size sees it
    };
    // Copies the value byte by byte, because the target need not be aligned for a 32-bit write.
    auto put = [](std::vector<uint8_t> &b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
    // Each case breaks one field and names a piece of the message it must cause, so a refusal for
    // some other reason does not pass. For example, a relocation moved to 92 + 40 must be reported
    // at 132, which lies inside the first module record.
    const Case cases[] = {
        {"module records past the resident part",
         [&](auto &b) { put(b, 28, static_cast<uint32_t>(l.residentsize)); }, "record"},
        {"runtime function 41", [&](auto &b) { put(b, firstFixup, 0x0C000000u | 41u); },
         "runtime function 41"},
        {"a relocation pointing outside", [&](auto &b) { put(b, firstReloc, 0x7FFFFF00u); },
         "outside the resident"},
        {"a fix-up outside",
         [&](auto &b) { put(b, static_cast<size_t>(l.funcfixupoffset) + 4, 0x10000000u); }, "fix-up 0"},
        {"a total size past the file", [&](auto &b) { put(b, 20, static_cast<uint32_t>(b.size() + 4)); },
         "total size", true},
        {"an interface name outside",
         [&](auto &b) { put(b, static_cast<size_t>(l.interfaceOffset) + 8, 0x7FFFFFF0u); }, "name"},
        // What the load rewrites after the check must stay out of the header
        // and the module records it reads again.
        {"a fix-up into the header", [&](auto &b) { put(b, static_cast<size_t>(l.funcfixupoffset) + 4, 8); },
         "fix-up 0 at 8 lands in the header"},
        {"a relocation into a module record",
         [&](auto &b) { put(b, static_cast<size_t>(l.staticdatafixupoffset) + 4, 92 + 40); },
         "relocation 0 at 132 lands in the header or a module record"},
        {"a handle over the list links",
         [&](auto &b) { put(b, static_cast<size_t>(l.interfaceOffset) + 4, 80); }, "handle at 80 lands"},
        {"a template over the module records", [&](auto &b) { put(b, 92 + 44, 92); },
         "covers a module record"},
        {"code past the resident part",
         [&](auto &b) { put(b, 92 + 40, static_cast<uint32_t>(l.residentsize) + 64); }, "code"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = mBankBytes;
        c.damage(bad);
        // Every case starts from a fresh copy of the good bytes, so damage does not add up from
        // one case to the next.
        Arena image(bad);
        char problem[200];
        EXPECT_EQ(SNDAEMSI_checkmodulebank(reinterpret_cast<DaruDef::ModuleBank *>(image.p),
                                           static_cast<int>(bad.size()), problem, sizeof(problem)),
                  -7);
        EXPECT_NE(std::string(problem).find(c.message), std::string::npos) << problem;
        // SNDAEMS_addmodulebank is not told the file's size, so a total size beyond the file is
        // not something it can notice. That case ends with the check above.
        if (c.fileOnly)
            continue;
        EXPECT_EQ(
            SNDAEMS_addmodulebank(reinterpret_cast<DaruDef::ModuleBank *>(image.p), nullptr, 0, Relocate),
            -7);
        // A refused bank must not be left in the driver's list, where later ticks would come upon
        // it.
        EXPECT_EQ(sndaems.modulebank, 0u);
    }
    // An undamaged bank whose allocator returns null is a different failure: it gives -6 for
    // memory and not -7 for a bad image.
    Arena good(mBankBytes);
    EXPECT_EQ(SNDAEMS_addmodulebank(reinterpret_cast<DaruDef::ModuleBank *>(good.p), nullptr, 0,
                                    [](void *, int, int) -> void * { return nullptr; }),
              -6);
}

TEST_F(SndModule, ARoutineThatFaultsIsStoppedAndItsInstanceDestroyed) {
    int handle = 0;
    DaruDef::ModuleBank *bank = Loaded(&handle);
    ASSERT_NE(bank, nullptr);
    DaruDef::Module *module = ModuleById(bank, 1);
    // Its first instruction becomes one the processor does not have.
    const uint32_t bad = 0xFC000000u;
    // The code is changed after the load, so the bank has already passed its checks and the fault
    // arises only when the routine runs. After loading, pcode is an offset from the arena's base.
    std::memcpy(bGetArenaBase() + module->pcode, &bad, 4);
    auto *cls = static_cast<Ruri::ClassHandle *>(bMalloc(sizeof(Ruri::ClassHandle), 0));
    *cls = Ruri::ClassHandle();
    mBlocks.push_back(cls);
    Ruri::InterfaceId *id = Id("FrontEnd", "PlayFrontEndSample");
    mBlocks.push_back(id);
    ASSERT_EQ(cls->Set(id), 0);
    Ruri::Parameter params[5] = {};
    Ruri::Class *instance = nullptr;
    ASSERT_EQ(Ruri::Class::CreateInstance(cls, params, 5, &instance), 0);
    ASSERT_EQ(module->curinstances, 1);
    // The fault is reported on standard output. Capturing starts just before the ticks, as
    // creating the instance does not yet run into the bad instruction.
    testing::internal::CaptureStdout();
    ModuleTicks(3);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(module->curinstances, 0);
    EXPECT_NE(said.find("an instruction the interpreter does not know"), std::string::npos) << said;
    // The message must give the bank's handle, so that a fault can be traced to its bank when
    // several are loaded.
    EXPECT_NE(said.find("module bank " + std::to_string(handle)), std::string::npos) << said;
    // The module's instance has been destroyed, but the caller's reference is still its own to
    // release.
    instance->Release();
    EXPECT_EQ(SNDAEMS_removemodulebank(handle), 0);
}

// Loads from files through the file system, in the background.
class SndModuleFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The file system's support is started before the sound side. No interface is subscribed
        // here, since these tests check loading and never create an instance.
        TestSupport::StartSystem();
        Ruri::System::Shutdown();
        Ruri::System::SetAllocator(GetRuriCoreAllocator());
        ASSERT_EQ(Ruri::System::Init(), 0);
        ASSERT_EQ(Snd::System::VectorToRuriMutex(), 0);
        SndTest::Options o;
        o.heap = 0x40000;
        ASSERT_EQ(SndTest::Start(o), 0);
    }
    void TearDown() override {
        // The file system is put back only if Files got as far as FILE_init succeeding. Its
        // default options are then restored for the tests that follow.
        if (mFiles) {
            FILE_restore();
            FILESYSOPTS o = TestSupport::DefaultFileSysOptions();
            FILE_setopts(&o);
        }
        SndTest::Stop();
        Snd::gMutexLockFn = Snd::DefaultMutexLockFn;
        Snd::gMutexUnlockFn = Snd::DefaultMutexUnlockFn;
        Ruri::System::Shutdown();
        for (void *b : mBlocks)
            bFree(b);
        for (void *b : sBlocks)
            bFree(b);
        // The list is static and outlives the fixture object. Left filled, it would make the next
        // test free the same blocks again.
        sBlocks.clear();
    }
    // Makes a host directory the disc's root, so names passed to Load are relative to it. It may
    // be called again within a test to change to another directory.
    void Files(const std::string &root) {
        ASSERT_TRUE(Host::HostFiles::SetRoot(root.c_str()));
        FILESYSOPTS o = TestSupport::DefaultFileSysOptions();
        o.DiscType = 0;
        FILE_setopts(&o);
        ASSERT_EQ(FILE_init(nullptr, 0), 1);
        mFiles = true;
    }
    // Runs the sound service and driver until the load ends (bounded).
    int Finish() {
        // The state is 0 while the load runs, 1 when it is done and a negative error when it
        // failed. The loop leaves on either end, and its bound keeps a stuck load from hanging the
        // test.
        for (int k = 0; k < 3000 && SNDAEMS_asyncloadmodulebankdone() == 0; ++k) {
            SNDSYS_service();
            EXPECT_TRUE(Host::Audio::AdvanceTicks(1));
        }
        return SNDAEMS_asyncloadmodulebankdone();
    }
    // Static because the load takes a plain function pointer. The blocks go into a static list for
    // the same reason, and TearDown frees them.
    static void *Alloc(int size) {
        void *b = bMalloc(size, 64);
        sBlocks.push_back(b);
        return b;
    }
    // Starts a load and returns at once with a handle or an error. The 32 KB read buffer is in use
    // until the load ends, so it is left to TearDown and not freed here.
    int Load(const char *name) {
        void *buffer = bMalloc(0x8000, 64);
        mBlocks.push_back(buffer);
        char none[1] = {0};
        return SNDAEMS_asyncloadmodulebank(const_cast<char *>(name), 0, none, 0, buffer, 0x8000, Alloc);
    }
    std::vector<void *> mBlocks;
    static inline std::vector<void *> sBlocks;
    bool mFiles = false;
};

TEST_F(SndModuleFile, TheDiscsBankLoadsInTheBackground) {
    Files(BuildDir());
    const int h = Load("SOUND/FE/FE_MODULES.DMB");
    ASSERT_GE(h, 1);
    EXPECT_EQ(Finish(), 1);
    ASSERT_NE(sndaems.modulebank, 0u);
    auto *bank = bPtr32<DaruDef::ModuleBank>{sndaems.modulebank}.get();
    EXPECT_EQ(bank->modulebankhandle, h);
    EXPECT_GE(bank->sfxbhandle, 0);
    EXPECT_GT(SNDbankheadersize(bank->sfxbhandle), 0);
    EXPECT_EQ(SNDAEMS_removemodulebank(h), 0);
    EXPECT_EQ(sndaems.modulebank, 0u);
}

TEST_F(SndModuleFile, FailedLoadsEndWithTheirError) {
    TestSupport::TempDir dir("tw_sndmodule");
    const std::vector<uint8_t> bank = ReadFile(BuildDir() + "/SOUND/FE/FE_MODULES.DMB");
    ASSERT_GT(bank.size(), 92u);
    const ModuleBank::Layout l = ModuleBank::LayoutOf(bank);
    auto write = [&](const char *name, const std::vector<uint8_t> &bytes) {
        // The stream is a temporary, so the file is closed at the end of this statement and is
        // complete before the load opens it.
        std::ofstream(dir.path + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    // Eight bytes are missing at the end, so the total size in the header is larger than the file.
    write("CUT.DMB", std::vector<uint8_t>(bank.begin(), bank.end() - 8));
    std::vector<uint8_t> badSfx = bank;
    std::memset(badSfx.data() + l.sfxbankoffset + 8, 0xFF, 8); // its sample bank's part sizes
    write("BADSFX.DMB", badSfx);
    std::vector<uint8_t> badFn = bank;
    uint32_t fixup;
    // The first fix-up entry says where in the image a call's word lies. That word then gets
    // function number 41, which the checks refuse, while the table itself stays intact.
    std::memcpy(&fixup, bank.data() + l.funcfixupoffset + 4, 4);
    const uint32_t fn41 = 0x0C000000u | 41u;
    std::memcpy(badFn.data() + fixup, &fn41, 4);
    write("BADFN.DMB", badFn);
    Files(dir.path);
    struct Case {
        const char *name;
        int error;
    };
    for (const Case &c :
         {Case{"MISSING.DMB", -19}, Case{"CUT.DMB", -7}, Case{"BADSFX.DMB", -7}, Case{"BADFN.DMB", -7}}) {
        SCOPED_TRACE(c.name);
        const int h = Load(c.name);
        // An error may come back from the call itself or turn up later while the load runs, and
        // both are accepted. Finish must report the same error in either case.
        EXPECT_TRUE(h >= 1 || h == c.error) << h;
        EXPECT_EQ(Finish(), c.error);
        EXPECT_EQ(sndaems.modulebank, 0u);
        EXPECT_FALSE(sndaems.asyncloading);
    }
    // Without memory for its resident part the load ends at once (-6).
    char none[1] = {0};
    void *buffer = bMalloc(0x8000, 64);
    mBlocks.push_back(buffer);
    // The root still points at the damaged files, so it is moved back to the real disc before the
    // good bank is loaded.
    Files(BuildDir());
    SNDAEMS_asyncloadmodulebank(const_cast<char *>("SOUND/FE/FE_MODULES.DMB"), 0, none, 0, buffer, 0x8000,
                                [](int) -> void * { return nullptr; });
    EXPECT_EQ(Finish(), -6);
}

// Node functions on states built here.
struct Node {
    uint8_t *block;
    uint32_t at;
    Node() {
        block = static_cast<uint8_t *>(bMalloc(512, bMemoryAlignmentFlags(16)));
        std::memset(block, 0, 512);
        at = bArenaOffset(block);
    }
    ~Node() { bFree(block); }
    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;
    int32_t *W() { return reinterpret_cast<int32_t *>(block); }
    // Floats share the block with integers and bytes, so their bits are copied in and out instead
    // of being read through a cast pointer.
    void SetFloat(int k, float f) { std::memcpy(block + 4 * k, &f, 4); }
    float Float(int k) const {
        float f;
        std::memcpy(&f, block + 4 * k, 4);
        return f;
    }
    // Runs one function by number on the block, with the block's end as the limit. A refused call
    // fails the test and returns 0, so tests that expect a refusal call SNDAEMSI_callnode
    // directly.
    int32_t Run(uint32_t fn) {
        int32_t out = 0;
        EXPECT_TRUE(SNDAEMSI_callnode(fn, at, at, at + 512, 0, 0, &out));
        return out;
    }
};

TEST(SndModuleNodes, ArithmeticCountersAndRandomPicks) {
    struct Two {
        uint32_t fn;
        int32_t a, b;
        std::function<int32_t(int32_t, int32_t)> expect;
    };
    // The division rows cover the inputs that C++ leaves undefined. Dividing by 0 gives 0, and
    // INT32_MIN / -1 gives INT32_MIN back because 2147483648 does not fit. A remainder by 0 or -1
    // is 0, so those rows give the result directly instead of computing it.
    const Two twos[] = {
        {25, 7, 2, [](int32_t a, int32_t b) { return a / b; }},
        {25, 9, -1, [](int32_t a, int32_t) { return -a; }},
        {25, INT32_MIN, -1, [](int32_t a, int32_t) { return a; }},
        {25, 9, 0, [](int32_t, int32_t) { return 0; }},
        {26, -7, 3, [](int32_t a, int32_t b) { return a % b; }},
        {26, 7, -1, [](int32_t, int32_t) { return 0; }},
        {26, 7, 0, [](int32_t, int32_t) { return 0; }},
        {23, 5, 9, [](int32_t a, int32_t b) { return a - b; }},
        {24, -6, 7, [](int32_t a, int32_t b) { return a * b; }},
        {33, -6, 7, [](int32_t a, int32_t b) { return std::min(a, b); }},
        {34, -6, 7, [](int32_t a, int32_t b) { return std::max(a, b); }},
        {36, 40, 2, [](int32_t a, int32_t b) { return a + b; }},
    };
    for (const Two &t : twos) {
        SCOPED_TRACE(std::to_string(t.fn) + ": " + std::to_string(t.a) + ", " + std::to_string(t.b));
        Node n;
        n.W()[0] = t.a;
        n.W()[1] = t.b;
        EXPECT_EQ(n.Run(t.fn), t.expect(t.a, t.b));
    }
    // A counter at its top wraps to its bottom; an override in range is output as it is.
    Node c;
    // The range is 1 to 3 and the stored count, word 2, stands at 3, so the next step wraps to 1.
    // The last word is the override: 0 lies outside the range and is ignored.
    const int32_t counter[6] = {1, 3, 3, 1, 1, 0};
    std::memcpy(c.W(), counter, sizeof(counter));
    EXPECT_EQ(c.Run(6), 1);
    c.W()[5] = 2;
    EXPECT_EQ(c.Run(6), 2);
    // The override is only put out. The stored count stays at 1, so counting would go on from
    // there.
    EXPECT_EQ(c.W()[2], 1);
    // A random range of 0 keeps its value.
    Node r;
    r.W()[0] = 5;
    r.W()[1] = 0;
    r.W()[2] = 77;
    r.W()[3] = 1;
    EXPECT_EQ(r.Run(7), 77);
    r.W()[1] = 4;
    for (int i = 0; i < 20; ++i) {
        // Base 5 and range 4 allow 5, 6, 7 and 8: the upper end, 9, is never drawn.
        const int32_t v = r.Run(7);
        EXPECT_GE(v, 5);
        EXPECT_LT(v, 9);
    }
    // A shuffle of four draws each once a cycle and never repeats across a seam.
    Node s;
    s.block[0] = 40; // the trigger input lies at 40
    s.block[2] = 1;
    s.W()[1] = 10;
    const uint16_t range = 4;
    std::memcpy(s.block + 10, &range, 2);
    // The table of values still to be drawn starts at byte 16 and begins in order. With base 10
    // and a range of 4 the outputs are 10 to 13.
    for (int i = 0; i < 4; ++i)
        s.block[16 + i] = static_cast<uint8_t>(i);
    s.W()[10] = 1;
    int32_t last = -1;
    for (int cycle = 0; cycle < 6; ++cycle) {
        std::vector<int32_t> seen;
        for (int i = 0; i < 4; ++i)
            seen.push_back(s.Run(8));
        std::vector<int32_t> sorted = seen;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<int32_t>{10, 11, 12, 13}));
        // The first draw of a cycle must differ from the last one of the cycle before. In the
        // first cycle last is -1, which no draw can equal.
        EXPECT_NE(seen[0], last);
        last = seen[3];
    }
    // One value after its first cycle has no candidate left: the last value stays.
    Node one;
    one.block[0] = 40;
    one.block[2] = 1;
    const uint16_t single = 1;
    std::memcpy(one.block + 10, &single, 2);
    one.W()[10] = 1;
    EXPECT_EQ(one.Run(8), 0);
    EXPECT_EQ(one.Run(8), 0);
}

TEST(SndModuleNodes, EnvelopesDelaysAndRamps) {
    // Each Run now counts as 10 ms, so a 20 ms segment takes about two runs. The setting is global
    // and all the timed nodes below rely on it.
    Snd::gVariableTimerPeriod = 10.0f;
    // Envelope: control at 48; two segments {20 ms to 100}, {20 ms to 50}, release segment 1.
    Node e;
    const uint16_t inputoffset = 48;
    std::memcpy(e.block, &inputoffset, 2);
    e.block[16] = 2;
    const int16_t release = 1;
    std::memcpy(e.block + 18, &release, 2);
    e.SetFloat(5, 0.0f);
    e.SetFloat(6, 20.0f);
    e.SetFloat(7, 100.0f);
    e.SetFloat(8, 20.0f);
    e.SetFloat(9, 50.0f);
    e.W()[12] = 1;
    std::vector<int32_t> out;
    // Two segments of 20 ms need about four of the eight runs, which leaves enough for the
    // envelope to finish and fall to 0.
    for (int i = 0; i < 8; ++i)
        out.push_back(e.Run(14));
    EXPECT_EQ(out.back(), 0) << "ends at 0 after its last segment";
    EXPECT_GT(*std::max_element(out.begin(), out.end()), 40);
    // Control 2 freezes, control 3 jumps to the release segment once.
    e.W()[12] = 0;
    // The envelope above has finished. One run with control 0 followed by control 1 starts it
    // again, so that the freeze is tested on a moving value.
    e.Run(14);
    e.W()[12] = 1;
    e.Run(14);
    const int32_t frozen = e.Run(14);
    e.W()[12] = 2;
    EXPECT_EQ(e.Run(14), frozen);
    EXPECT_EQ(e.Run(14), frozen);
    e.W()[12] = 3;
    e.Run(14);
    EXPECT_EQ(e.block[3], 1) << "in the release segment";
    e.Run(14);
    // Control 3 is still held, yet the segment must not change again: the jump happens once, and
    // the release then plays on.
    EXPECT_EQ(e.block[3], 1);
    // A delay of 0 fires on the tick of its trigger; a held trigger restarts the delay.
    Node d;
    d.SetFloat(0, -1.0f);
    d.W()[2] = 1;
    d.W()[3] = 0;
    // Word 2 is the trigger and word 3 the delay. With a delay of 0 the same run that sees the
    // trigger already gives 1.
    EXPECT_EQ(d.Run(11), 1);
    d.W()[3] = 30;
    int fired = 0;
    for (int i = 0; i < 10; ++i)
        fired += d.Run(11);
    EXPECT_EQ(fired, 0);
    // While the trigger is held, the 30 ms start over with each run and nothing fires. Once it
    // drops, five runs make 50 ms, in which it must fire exactly once.
    d.W()[2] = 0;
    for (int i = 0; i < 5; ++i)
        fired += d.Run(11);
    EXPECT_EQ(fired, 1);
    // A ramp with duration 0 jumps to its target; a timed one never passes it.
    Node r;
    r.W()[4] = 0;
    r.W()[5] = 4096;
    r.W()[6] = 900;
    EXPECT_EQ(r.Run(29), 900);
    // From 900 down to 0 in 100 ms takes about ten runs. Twenty are made, so the later ones show
    // that the ramp stays at its target and does not go below it.
    r.W()[4] = 100;
    r.W()[6] = 0;
    int32_t prev = 900;
    for (int i = 0; i < 20; ++i) {
        const int32_t v = r.Run(29);
        EXPECT_LE(v, prev);
        EXPECT_GE(v, 0);
        prev = v;
    }
    EXPECT_EQ(prev, 0);
    // A state that runs past its block is refused.
    Node m;
    // At four bytes each, 200 inputs would take 800 bytes, and the block has 512. The call must
    // return false and not read beyond the end.
    m.block[0] = 200; // 200 inputs
    int32_t ignored = 0;
    EXPECT_FALSE(SNDAEMSI_callnode(22, m.at, m.at, m.at + 512, 0, 0, &ignored));
    EXPECT_FALSE(SNDAEMSI_callnode(40, m.at, m.at, m.at + 512, 0, 0, &ignored));
}

TEST(SndModuleWriter, RelocationsABankCannotCarryAreRefusedByName) {
    struct Case {
        const char *source;
        const char *message;
    };
    // The first source changes a global variable of its own, the second calls a function that is
    // only declared. Both compile, so the refusal has to come from building the bank, and it must
    // name the symbol.
    const Case cases[] = {
        {"int gCount; void M_update(int *n) { gCount += *n; }", "gCount"},
        {"void Helper(int *); void M_update(int *n) { Helper(n); }", "Helper"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        // The process id keeps test runs that go on at the same time from overwriting each other's
        // files.
        const std::string base = ::testing::TempDir() + "modbank-" + std::to_string(getpid());
        // Adds the template and info record that go with the module M, so the bad relocation is
        // the only thing wrong with the source.
        const std::string info =
            "\n#include \"" + std::string(std::getenv("TW_SOURCE_DIR") ? std::getenv("TW_SOURCE_DIR") : ".") +
            "/data/sound/modules/daru.h\"\nint M_template[8];\n"
            "const DaruModuleInfo M_info DARU_INFO = {1, 1, 0, 0, 0, 0, 0, 0, 0, {0}};\n";
        std::ofstream(base + ".c") << c.source << info;
        std::string error;
        ASSERT_TRUE(ModuleBank::Compile(base + ".c", base + ".o", error)) << error;
        std::vector<uint8_t> bank;
        EXPECT_FALSE(ModuleBank::Build(ReadFile(base + ".o"), base + ".c", "FrontEnd", {}, bank, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // The message must also name the source file, so the fault can be found when many modules
        // are built.
        EXPECT_NE(error.find(base + ".c"), std::string::npos) << error;
        std::remove((base + ".c").c_str());
        std::remove((base + ".o").c_str());
    }
}

} // namespace
