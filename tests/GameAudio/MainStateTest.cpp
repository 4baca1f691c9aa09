// The main sound state's own objects and controllers: the common one-shot
// object's effects against module classes of the registry, the
// master-volume, game-state and game-flow controllers' mixer inputs, and
// the speech and world objects.

#include "AudioTestSupport.hpp"

#include "Database/DAL/DALOptions.hpp"
#include "Database/FEUserProfile.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Generated/Messages/MMiscSound.hpp"
#include "Generated/Messages/MNotifyMusicFlow.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "PSX2Platform.hpp"
#include "QivXSound/CARSFX/SFXObj_Ambience.hpp"
#include "QivXSound/CARSFX/SFXObj_Speech.hpp"
#include "QivXSound/CARSFX/SFXObj_WorldObject.hpp"
#include "QivXSound/Dynamic_Mixer/JyxMixShape.hpp"
#include "QivXSound/GameFlowSndState.hpp"
#include "QivXSound/SFXCTL/SFXCTL_3DObjPos.hpp"
#include "QivXSound/SFXCTL/SFXCTL_MasterVol.hpp"
#include "QivXSound/States/CSTATE_Base.hpp"
#include "QivXSound/SFX_Common.hpp"
#include "QivXSound/SND_GEN/SoundModuleClasses.hpp"
#include "QivXSound/SndCamera.hpp"
#include "QivXSound/SndControlStateTables.hpp"
#include "QivXSound/SndLog.hpp"
#include "Sim/SimTestSupport.hpp"
#include "Sim/common/Sim.hpp"
#include "Support/DALSupport.hpp"
#include "Support/RaceSupport.hpp"
#include "ruri/source/library/cmn/ruri.hpp"
#include "tools/lib/RuriImageWriter.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace AudioTest;

namespace {

// The instances the module side saw made, held as the module holds them.
struct Made {
    std::string cls;
    // Valid while the module's reference is held. LetGo nulls it after the release, so a second
    // LetGo on the same entry, as in TearDown, does nothing.
    Ruri::Class *instance;
    // Sized for the larger class. An FX_UVES fills the first six and leaves the last two at 0.
    int32_t values[8];
};
// A global because the construct callback is a plain function with no fixture to reach. Entries
// stand in the order the instances were made, which the tests use to tell the first from its
// replacement.
std::vector<Made> gMade;

// Sends the module system's memory through the arena's bMalloc and bFree. The name, the flags and
// the two further arguments of the longer Alloc have no effect on the block.
struct Blocks : Qiv::Allocator::ICoreAllocator {
    void *Alloc(size_t size, const char *, unsigned int) override {
        return bMalloc(static_cast<int>(size), 0);
    }
    void *Alloc(size_t size, const char *n, unsigned int f, unsigned int, unsigned int) override {
        return Alloc(size, n, f);
    }
    void Free(void *p, size_t) override { bFree(p); }
};

// Runs when an instance of a subscribed class is made. The client data is the class name that
// SetUp stored, which is how one callback serves both classes.
void OnConstruct(Ruri::Class *c, Ruri::Parameter *p, void *data) {
    Made m{static_cast<const char *>(data), c, {}};
    // The class's own member count: FX_Camera has eight, FX_UVES six.
    const int members = m.cls == "FX_Camera" ? 8 : 6;
    // Without a parameter block each value reads -1, so a missing block cannot pass for one filled
    // with zeros.
    for (int i = 0; i < members; ++i)
        m.values[i] = p ? p[i].intVal : -1;
    // This reference keeps the instance alive after the sound object drops its own, so an effect
    // counts as playing until LetGo gives the reference back.
    ++c->mRefCount; // the module's own reference
    gMade.push_back(m);
}

// Stands in for the module side of the sound system: it subscribes a built image with two classes,
// records each instance made, and gives one SFX_Common its own mixer inputs and outputs.
class CommonEffects : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        // The system is taken down before the allocator changes, because memory still held from an
        // earlier start has to go back to the allocator it came from.
        Ruri::System::Shutdown();
        ASSERT_EQ(Ruri::System::SetAllocator(&mAlloc), 0);
        ASSERT_EQ(Ruri::System::Init(), 0);
        const std::vector<uint8_t> bytes = RuriImage::Build({"Main", {}, {"FX_Camera", "FX_UVES"}, {}, {}});
        // The built bytes are a local vector, so the image is copied into a kept block that is
        // still there when the tests make their classes.
        mImage = static_cast<uint8_t *>(Keep(bytes.size()));
        std::memcpy(mImage, bytes.data(), bytes.size());
        ASSERT_EQ(Ruri::System::Subscribe(mImage, static_cast<int>(bytes.size())), 0);
        for (const char *name : {"FX_Camera", "FX_UVES"}) {
            // The handle, the client and the name text all go into kept blocks. The callback reads
            // the name long after SetUp has returned, when a local would be gone.
            auto *handle = new (Keep(sizeof(Ruri::ClassHandle))) Ruri::ClassHandle();
            ASSERT_EQ(handle->Set(DaruClassId(name)), 0) << name;
            auto *client = new (Keep(sizeof(Ruri::ClassConstructorClient))) Ruri::ClassConstructorClient();
            client->pClientFunc = Ruri::ClientFunctionId(OnConstruct);
            char *text = static_cast<char *>(Keep(std::strlen(name) + 1));
            std::strcpy(text, name);
            client->pClientData.set(text);
            ASSERT_EQ(Ruri::Class::SubscribeConstructorFast(handle, client), 0);
        }
        *DaruClassHandle("FX_Camera") = Ruri::ClassHandle();
        *DaruClassHandle("FX_UVES") = Ruri::ClassHandle();
        // The blocks are set on the IO before the object receives it, so that the object's first
        // access finds real memory.
        mIO.SetDMixInputPtr(mInputs);
        mIO.SetDMixOutputPtr(mOutputs);
        mCommon = static_cast<SFX_Common *>(SndTypes::CreateSFX_Common(0));
        mCommon->SetDMixIOPtr(&mIO);
        gMade.clear();
    }
    // The order matters: the sound object goes first and drops its references, then the module's
    // are released, then the system shuts down, and last the blocks are freed, since the image and
    // the subscriptions live in them.
    void TearDown() override {
        delete mCommon;
        for (Made &m : gMade)
            LetGo(m);
        gMade.clear();
        Ruri::System::Shutdown();
        for (void *b : mBlocks)
            bFree(b);
    }
    // Gives a zeroed block aligned to 16 bytes that belongs to the fixture and is freed at the end
    // of TearDown.
    void *Keep(size_t size) {
        void *b = bMalloc(static_cast<int>(size), bMemoryAlignmentFlags(16));
        std::memset(b, 0, size);
        mBlocks.push_back(b);
        return b;
    }
    // Two 16-bit outputs share a word, even numbers in the low half and odd ones in the high half.
    // SetOutput(3, 9000) writes 9000 << 16 into word 1 and keeps output 2. The value must lie in 0
    // to 65535, or an even output would spill into its neighbour.
    void SetOutput(int n, int v) {
        uint32_t &w = reinterpret_cast<uint32_t &>(mOutputs[n / 2]);
        w = n & 1 ? (w & 0xFFFFu) | static_cast<uint32_t>(v) << 16
                  : (w & 0xFFFF0000u) | static_cast<uint32_t>(v);
    }
    // The module has finished with an instance.
    static void LetGo(Made &m) {
        if (m.instance) {
            m.instance->Release();
            m.instance = nullptr;
        }
    }
    // The tests look at gMade and the inputs straight after this call, so they rely on the message
    // being delivered before Send returns.
    static void Send(int id) { MMiscSound(id).Send(EventSys::Hash32("Snd")); }

    Blocks mAlloc;
    std::vector<void *> mBlocks;
    uint8_t *mImage = nullptr;
    int mInputs[16] = {};
    int mOutputs[16] = {};
    Tarvel::DMixIO mIO;
    SFX_Common *mCommon = nullptr;
};

TEST_F(CommonEffects, EachRequestMakesItsEffectAndIsATriggerOfOneFrame) {
    SetOutput(0, 12000);
    struct Case {
        int id;
        const char *cls; // null: nothing made
        // The volume comes from the mixer output of the effect: the camera shot reads output 0,
        // set to 12000 above, while the breaker start reads output 3, which is still 0 in this
        // test.
        int32_t iD, volume;
    } const cases[] = {
        {eMISC_SND_UVES, "FX_UVES", 0, 0},
        {eMISC_SND_CAMERA_SHOT, "FX_Camera", 0, 12000},
        {eMISC_SND_PURSUIT_BREAK_START, "FX_UVES", 2, 0},
        {eMISC_SND_PURSUIT_BREAK_END, "FX_UVES", 1, 0},
        {0, nullptr, 0, 0},
        {7, nullptr, 0, 0},
    };
    for (const Case &c : cases) {
        gMade.clear();
        Send(c.id);
        // The id is also the number of the trigger input. Id 0 raises its input although it makes
        // no effect, and id 7 has no trigger among the five.
        if (c.id >= 0 && c.id < 5) {
            EXPECT_EQ(mInputs[c.id], 32767) << c.id;
        }
        if (!c.cls) {
            EXPECT_TRUE(gMade.empty()) << c.id;
        } else {
            ASSERT_EQ(gMade.size(), 1u) << c.id;
            EXPECT_EQ(gMade[0].cls, c.cls);
            EXPECT_EQ(gMade[0].values[0], c.iD) << c.id;
            EXPECT_EQ(gMade[0].values[1], c.volume) << c.id;
            for (int i = 2; i < (gMade[0].cls == std::string("FX_Camera") ? 8 : 6); ++i)
                EXPECT_EQ(gMade[0].values[i], 0) << c.id << " member " << i;
        }
        mCommon->ProcessUpdate();
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(mInputs[i], 0) << "after a frame, trigger " << i;
        for (Made &m : gMade)
            LetGo(m);
        // The module has let go by now, so this second update makes the object drop its pointers.
        // Without it the next request for the same effect could find the old one still in place.
        mCommon->ProcessUpdate();
    }
    EXPECT_EQ(mCommon->m_pcsisCameraShot, nullptr);
    EXPECT_EQ(mCommon->m_pUves, nullptr);
    // The sound log names each request with its frame.
    const int logging = gLogSound, printing = EnableReleasePrintf, sound = IsSoundEnabled;
    gLogSound = EnableReleasePrintf = IsSoundEnabled = 1;
    testing::internal::CaptureStdout();
    Send(eMISC_SND_PURSUIT_BREAK_END);
    Send(9);
    // Text still in the stdio buffer has to reach the captured stream before it is read.
    std::fflush(stdout);
    const std::string log = testing::internal::GetCapturedStdout();
    gLogSound = logging;
    EnableReleasePrintf = printing;
    IsSoundEnabled = sound;
    // No frame passes between the two requests and this read, so both log lines carry the same
    // number.
    const std::string field = std::to_string(static_cast<unsigned>(FrameCounter));
    EXPECT_NE(log.find("Sound: misc sound 4, field " + field + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Sound: misc sound 9, field " + field + "\n"), std::string::npos) << log;
}

TEST_F(CommonEffects, ACameraShotIsMadeOnceWhileItPlaysAndABreakerStartReplacesTheLast) {
    SetOutput(0, 20000);
    SetOutput(3, 9000);
    Send(eMISC_SND_CAMERA_SHOT);
    Send(eMISC_SND_CAMERA_SHOT);
    ASSERT_EQ(gMade.size(), 1u) << "the second shot finds the first still playing";
    Ruri::FX_Camera *shot = mCommon->m_pcsisCameraShot;
    ASSERT_NE(shot, nullptr);
    Send(eMISC_SND_PURSUIT_BREAK_START);
    Send(eMISC_SND_PURSUIT_BREAK_START);
    ASSERT_EQ(gMade.size(), 3u);
    ASSERT_NE(mCommon->m_pPursuitBreakStart, nullptr);
    EXPECT_EQ(mCommon->m_pPursuitBreakStart->mpClass, gMade[2].instance)
        << "the second start replaced the first";
    // The instance had two holds, the object's and the module's. A count of 1 shows that the
    // object released its own when the second start took its place.
    EXPECT_EQ(gMade[1].instance->mRefCount, 1) << "the replaced instance keeps only the module's hold";
    // While the module holds them their volume follows the object's outputs 0 and 3.
    SetOutput(0, 5000);
    // Output 0 was lowered to 5000 and output 3 left at 9000, so different volumes afterwards show
    // that each effect follows its own output.
    mCommon->ProcessUpdate();
    EXPECT_EQ(mCommon->m_pcsisCameraShot, shot);
    EXPECT_EQ(shot->GetVolume(), 5000);
    EXPECT_EQ(mCommon->m_pPursuitBreakStart->GetVolume(), 9000);
    // The module lets the shot go: the object releases it, and a new shot is made.
    LetGo(gMade[0]);
    mCommon->ProcessUpdate();
    EXPECT_EQ(mCommon->m_pcsisCameraShot, nullptr);
    EXPECT_NE(mCommon->m_pPursuitBreakStart, nullptr);
    Send(eMISC_SND_CAMERA_SHOT);
    // One shot, two breaker starts and the new shot make four; the refused second shot left no
    // entry.
    EXPECT_EQ(gMade.size(), 4u);
}

// The controllers of the main state, each with its own input block.
class Controllers : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        mProfile = &DALTest::EnsureOptions();
        mProfile->mOptionsSettings.Default();
        for (SndBase *c : {static_cast<SndBase *>(&mMaster), static_cast<SndBase *>(&mState),
                           static_cast<SndBase *>(&mFlow)}) {
            // Each controller gets a separate block because their input numbers overlap: all three
            // write from index 0 up.
            Tarvel::DMixIO *io = c == &mMaster ? &mMasterIO : c == &mState ? &mStateIO : &mFlowIO;
            int *block = c == &mMaster ? mMasterIn : c == &mState ? mStateIn : mFlowIn;
            io->SetDMixInputPtr(block);
            c->SetDMixIOPtr(io);
        }
        // The camera state and both masks are statics that outlive the fixture, so they are
        // cleared before and after each test.
        SndCamera::m_CurCamState[0] = 0;
        g_ActiveSFXStates = g_ActiveCtlStates = 0;
    }
    void TearDown() override {
        mProfile->mOptionsSettings.Default();
        DALTest::ClearInt(INT_EVENT_IS_SPLITSCREEN);
        SndCamera::m_CurCamState[0] = 0;
        g_ActiveSFXStates = g_ActiveCtlStates = 0;
    }
    // A reference into the profile itself, so a changed option counts from the next UpdateParams
    // without being passed on.
    AudioSettings &Audio() { return mProfile->mOptionsSettings.TheAudioSettings; }

    UserProfile *mProfile = nullptr;
    // The controllers subscribe to their messages as they are made: the
    // event runtime comes first.
    bool mEventsStarted = (EventTest::Start(), true);
    // Members are made in the order they are declared, so the three controllers must stay below
    // mEventsStarted. The Start call in SetUp would come too late, as it runs after the
    // constructors.
    SFXCTL_MasterVol mMaster;
    SFXCTL_GameState mState;
    SFXCTL_GameFlow mFlow;
    Tarvel::DMixIO mMasterIO, mStateIO, mFlowIO;
    int mMasterIn[16] = {}, mStateIn[16] = {}, mFlowIn[16] = {};
};

TEST_F(Controllers, TheVolumeOptionsAreSilenceAboveTheirLevel) {
    struct Case {
        const char *what;
        float master, fe, ig, speech, sfx, car;
        // The inputs are attenuation: 0 leaves a volume at its full level and 32767 silences it.
        // The car option drives two inputs, 4 and 5, and a master of 0 silences all six whatever
        // the other options say.
        int want[6];
    } const cases[] = {
        {"all full", 1, 1, 1, 1, 1, 1, {0, 0, 0, 0, 0, 0}},
        {"sound effects off", 1, 1, 1, 1, 0, 1, {0, 0, 0, 32767, 0, 0}},
        {"car off", 1, 1, 1, 1, 1, 0, {0, 0, 0, 0, 32767, 32767}},
        {"front-end music off", 1, 0, 1, 1, 1, 1, {32767, 0, 0, 0, 0, 0}},
        {"master off", 0, 1, 1, 1, 1, 1, {32767, 32767, 32767, 32767, 32767, 32767}},
    };
    for (const Case &c : cases) {
        AudioSettings &a = Audio();
        a.MasterVol = c.master;
        a.FEMusicVol = c.fe;
        a.IGMusicVol = c.ig;
        a.SpeechVol = c.speech;
        a.SoundEffectsVol = c.sfx;
        a.CarVol = c.car;
        mMaster.UpdateParams(0.0f);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(mMasterIn[i], c.want[i]) << c.what << ", input " << i;
    }
    // Half the effects at full master: the input is what is missing of the option.
    Audio().MasterVol = 1.0f;
    Audio().SoundEffectsVol = 0.5f;
    mMaster.UpdateParams(0.0f);
    // The full master option passes through the curve and is scaled back to about 0 to 1. If the
    // curve gives 32767, m is about 1 and the input expected below is about half of 32767, near
    // 16383.
    const float m =
        static_cast<float>(JyxMixShape::GetCurveOutput(SHAPE_UP_EQPWR, 32767, false)) * 3.051851e-5f;
    EXPECT_EQ(mMasterIn[eCTLOUT_SFX_VOL], static_cast<int>((1.0f - 0.5f * m) * 32767.0f));
}

TEST_F(Controllers, TheGameWideInputsFollowPauseCameraSpeedAndSplitScreen) {
    // The simulation's speed as the jump camera's inputs carry it.
    const float s = Sim::GetSpeed();
    // The clamp comes before the conversion to int, so a speed of 1 or more gives exactly 32767.
    const int speed = s * 32767.0f >= 32767.0f ? 32767 : static_cast<int>(s * 32767.0f);
    struct Case {
        const char *what;
        // The paused row isolates the lowest set bit of the pausing mask with x & (0 - x); a mask
        // of 0x802 would give 0x2. A single pausing state has to be enough.
        uint32_t ctlStates;
        int cam;
        int split;
        // Speed and slow motion depend on the simulation in the jump camera row alone. The other
        // rows expect full speed and no slow motion.
        int pause, jump, simSpeed, slow, splitIn;
    } const cases[] = {
        {"playing", 0, 0, 0, 0, 0, 32767, 0, 0},
        {"paused", kPausingCtlStates & (0u - kPausingCtlStates), 0, 0, 32767, 0, 32767, 0, 0},
        {"jump camera", 0, SndCamera::kJumpCam, 0, 0, 32767, speed, s < 0.99f ? 32767 : 0, 0},
        {"split screen", 0, 0, 1, 0, 0, 32767, 0, 32767},
    };
    for (const Case &c : cases) {
        g_ActiveCtlStates = c.ctlStates;
        SndCamera::m_CurCamState[0] = c.cam;
        // Set on each pass, also to 0, so that no row inherits the split screen of another.
        DALTest::SetInt(INT_EVENT_IS_SPLITSCREEN, c.split);
        mMaster.UpdateParams(0.0f);
        EXPECT_EQ(mMasterIn[eCTLOUT_PAUSE], c.pause) << c.what;
        EXPECT_EQ(mMasterIn[eCTLOUT_MOVIE_TRIG], 0) << c.what;
        EXPECT_EQ(mMasterIn[eCTLOUT_JUMPCAM_TRIGGER], c.jump) << c.what;
        EXPECT_EQ(mMasterIn[eCTLOUT_SIM_SPEED], c.simSpeed) << c.what;
        EXPECT_EQ(mMasterIn[eCTLOUT_SLOW_MOTION_TRIGGER], c.slow) << c.what;
        EXPECT_EQ(mMasterIn[eCTLOUT_SPLITSCREEN_MODE], c.splitIn) << c.what;
        EXPECT_EQ(mMasterIn[eCTLOUT_IN_HUB], 0) << c.what;
        EXPECT_EQ(mMasterIn[eCTLOUT_IS_BOSS_RACE], 0) << c.what << ": no race";
    }
    g_ActiveCtlStates = 0;
    // The post-race music flow: its part, never below 0.
    for (int part : {3, 0, -1}) {
        // 77 is none of the expected results, so a message that wrote nothing would show.
        // UpdateParams is not called here: the message handler itself has to write the input.
        mMasterIn[eCTLOUT_POSTRACE_STATE] = 77;
        MNotifyMusicFlow(part, 0).Send(EventSys::Hash32("PostRaceFlow"));
        EXPECT_EQ(mMasterIn[eCTLOUT_POSTRACE_STATE], part > 0 ? part : 0) << part;
    }
}

// Under the jump camera the simulation's own speed is the input, never past
// full, and anything much under full is slow motion.
TEST_F(Controllers, TheJumpCameraCarriesTheSimulationsSpeedClampedAtFull) {
    // Puts the test kernel into the factory under its name, which is how Sim::Init finds it below.
    const UCOM::Factory<Sim::Param, Sim::IActivity, UCrc32>::Prototype kernel{
        SimTest::KernelName(), &SimTest::TestKernel::Construct};
    SndCamera::m_CurCamState[0] = SndCamera::kJumpCam;
    struct Case {
        float speed;
        // The product is cut, not rounded: 0.25 gives 8191.75 and so 8191. The rows 0.98 and 0.995
        // stand on either side of the 0.99 limit, and both carry their own speed while just the
        // first counts as slow.
        int simSpeed, slow;
    } const cases[] = {{0.25f, static_cast<int>(0.25f * 32767.0f), 32767},
                       {0.98f, static_cast<int>(0.98f * 32767.0f), 32767},
                       {0.995f, static_cast<int>(0.995f * 32767.0f), 0},
                       {1.0f, 32767, 0},
                       {1.5f, 32767, 0},
                       {4.0f, 32767, 0}};
    for (const Case &c : cases) {
        // The simulation is made anew for each speed, with the knobs set before Init, and one tick
        // runs before the speed is read.
        Sim::Shutdown();
        SimTest::gKnobs = SimTest::Knobs{};
        SimTest::gKnobs.speed = c.speed;
        Sim::Init(SimTest::KernelName(), false);
        Sim::Internal::Tick(Sim::Internal::Frame{0, 1, 0.0f, 0.0f, 0.0f});
        // Stops the test if the knob did not take effect, since the inputs compared below would
        // then say nothing about this speed.
        ASSERT_EQ(Sim::GetSpeed(), c.speed);
        mMaster.UpdateParams(0.0f);
        EXPECT_EQ(mMasterIn[eCTLOUT_JUMPCAM_TRIGGER], 32767) << c.speed;
        EXPECT_EQ(mMasterIn[eCTLOUT_SIM_SPEED], c.simSpeed) << c.speed;
        EXPECT_EQ(mMasterIn[eCTLOUT_SLOW_MOTION_TRIGGER], c.slow) << c.speed;
    }
    Sim::Shutdown();
    // Drops events the simulation may have left in the queues, so they do not reach a later test.
    EventSys::ClearQueues(-1);
    // Off the jump camera the speed is full whatever the simulation runs at.
    SndCamera::m_CurCamState[0] = 0;
    mMaster.UpdateParams(0.0f);
    EXPECT_EQ(mMasterIn[eCTLOUT_JUMPCAM_TRIGGER], 0);
    EXPECT_EQ(mMasterIn[eCTLOUT_SIM_SPEED], 32767);
    EXPECT_EQ(mMasterIn[eCTLOUT_SLOW_MOTION_TRIGGER], 0);
}

TEST_F(Controllers, TheGameStateInputsAreTheActiveSoundStatesBits) {
    // 0x4001 raises inputs 0 and 14, the two ends of the range, while 0xFFFF8000 has bits from 15
    // up and so raises none.
    for (uint32_t bits : {0u, 1u, 0x4001u, 0x7FFFu, 0xFFFF8000u, 0x2AAAu}) {
        g_ActiveSFXStates = bits;
        // -3 is neither 0 nor 32767, so each of the fifteen inputs has to be written on every
        // pass, also when its bit is clear.
        for (int &v : mStateIn)
            v = -3;
        mState.UpdateMixerOutputs();
        for (int i = 0; i < 15; ++i)
            EXPECT_EQ(mStateIn[i], bits & (1u << i) ? 32767 : 0) << std::hex << bits << " bit " << i;
        EXPECT_EQ(mStateIn[15], -3) << "bit 15 and above are not inputs";
    }
}

TEST_F(Controllers, TheRaceModeRaisesItsOwnInputAndNoRaceNone) {
    // The 5 makes sure that inputs are cleared to 0 and not just left alone when there is no race.
    for (int &v : mFlowIn)
        v = 5;
    mFlow.UpdateMixerOutputs();
    for (int i = 0; i <= eCTLOUT_PRERACESCREEN; ++i)
        EXPECT_EQ(mFlowIn[i], 0) << "no race status, input " << i;
    // Declared before the race status starts, so it outlives the pointer handed to
    // SetRaceParameters.
    RaceTest::SummaryRace race(GRaceIndexData::kFlag_BossRace);
    GRaceStatus::Init();
    struct Case {
        int type; // -2: a race status without parameters
        int input;
    } const cases[] = {{-2, -1},
                       {0, eCTLOUT_MODE_SPEED},
                       {6, eCTLOUT_MODE_GRIP},
                       {16, eCTLOUT_MODE_DRAG},
                       {23, eCTLOUT_MODE_DRIFT},
                       {40, -1}};
    for (const Case &c : cases) {
        race.mIndex.mRaceType = static_cast<int8_t>(c.type);
        GRaceStatus::Get().SetRaceParameters(c.type == -2 ? nullptr : &race.mRace);
        mFlow.UpdateMixerOutputs();
        // Walks the mode inputs from grip to speed and allows one of them at most. An input of -1,
        // as for type 40, matches no index and so expects zeros throughout.
        for (int i = eCTLOUT_MODE_GRIP; i <= eCTLOUT_MODE_SPEED; ++i)
            EXPECT_EQ(mFlowIn[i], i == c.input ? 32767 : 0) << "race type " << c.type << ", input " << i;
        EXPECT_EQ(mFlowIn[eCTLOUT_DRAGSTAGING], 0);
        mMaster.UpdateParams(0.0f);
        // The boss input follows the flag in the race's index data and not its type, so even type
        // 40, which raises no mode, gives 32767.
        EXPECT_EQ(mMasterIn[eCTLOUT_IS_BOSS_RACE], c.type == -2 ? 0 : 32767) << c.type;
    }
    // The parameters point into the local race, so they are taken away before the status shuts
    // down and the race goes out of scope.
    GRaceStatus::Get().SetRaceParameters(nullptr);
    GRaceStatus::Shutdown();
}

TEST(MainStateObjects, TheSpeechEmitterStaysPutUnlessTheCrowdEmitterIsOn) {
    std::unique_ptr<SndBase> speech(SndTypes::CreateSFXObj_Speech(0));
    auto *s = static_cast<SFXObj_Speech *>(speech.get());
    // The object lists the controller types it needs by position, and -1 ends the list.
    EXPECT_EQ(s->GetController(0), SFXCTL_3DACTORPOS);
    EXPECT_EQ(s->GetController(1), -1);
    EXPECT_GE(s->mPositions.capacity(), 32u);
    s->fPosition = bVector3(4.0f, 5.0f, 6.0f);
    s->UpdateParams(0.1f);
    EXPECT_EQ(s->fPosition.x, 4.0f);
    EXPECT_EQ(s->fPosition.z, 6.0f);
    // A global switch, on for a single update and off again before the checks.
    PROTOTYPE_CROWD_EMITTER = 1;
    s->UpdateParams(0.1f);
    PROTOTYPE_CROWD_EMITTER = 0;
    EXPECT_EQ(s->fPosition.x, 18.0f);
    EXPECT_EQ(s->fPosition.y, 28.0f);
    EXPECT_EQ(s->fPosition.z, 16.0f);
    // Its voice-actor position controller places voices at the emitter.
    std::unique_ptr<SndBase> wind(SndTypes::CreateSFXCTL_3DLeftWindPos(0));
    std::unique_ptr<SndBase> actor(SndTypes::CreateSFXCTL_3DVoiceActorPos(0));
    // The wrong kind is offered first, while the pointer is still null, so a controller taken
    // without a check of its type would show.
    s->AttachController(static_cast<SFXCTL *>(wind.get()));
    EXPECT_EQ(s->m_pActorPos, nullptr) << "another kind of position is not its own";
    s->AttachController(static_cast<SFXCTL *>(actor.get()));
    s->InitSFX();
    // The controller holds the address of the emitter's position, not a copy, so voices follow
    // when the emitter moves.
    EXPECT_EQ(static_cast<SFXCTL_3DObjPos *>(actor.get())->m_pV3ObjPos, &s->fPosition);
    // The world object needs the fountain position controller and nothing else.
    std::unique_ptr<SndBase> world(SndTypes::CreateSFXObj_WorldObject(0));
    EXPECT_EQ(world->GetController(0), SFXCTL_3DENVIROOBJPOS);
    EXPECT_EQ(world->GetController(1), -1);
    EXPECT_EQ(static_cast<SFXObj_WorldObject *>(world.get())->m_p3DObjPos, nullptr);
    // The movie object is never registered: the main state's index 2 makes nothing.
    bool movies = false;
    // Searches the registered types themselves, since an absent type leaves nothing to create and
    // inspect.
    for (SndBase::TypeInfo *r : g_SFXTypeRecords)
        movies |= r->Slot() == 0 && r->Index() == SFXOBJ_MOVIES;
    EXPECT_FALSE(movies);
}

// The fountain stands at what its environment state is attached to, with
// no velocity, until the state lets it go.
TEST(MainStateObjects, TheFountainStandsAtItsStatesAttachmentUntilDetached) {
    std::unique_ptr<SndBase> world(SndTypes::CreateSFXObj_WorldObject(0));
    std::unique_ptr<SndBase> fountain(SndTypes::CreateSFXCTL_3DFountainPos(0));
    auto *pos = static_cast<SFXCTL_3DObjPos *>(fountain.get());
    bVector3 at(7.0f, -2.0f, 3.0f), moving(1.0f, 0.0f, 0.0f);
    // A velocity is assigned beforehand so that InitSFX has something to remove; otherwise the
    // null check below would pass by default.
    pos->AssignVelocityVector(&moving);
    CSTATE_WorldObject state;
    state.mSndAttachment = &at;
    // The state and the controller both have to be in place before InitSFX, which joins them by
    // handing the state's attachment to the controller.
    world->SetupSFX(&state);
    world->AttachController(static_cast<SFXCTL *>(fountain.get()));
    ASSERT_EQ(static_cast<SFXObj_WorldObject *>(world.get())->m_p3DObjPos, fountain.get());
    world->InitSFX();
    EXPECT_EQ(pos->m_pV3ObjPos, &at);
    EXPECT_EQ(pos->m_pV3ObjVel, nullptr);
    world->Detach();
    EXPECT_EQ(pos->m_pV3ObjPos, nullptr);
    EXPECT_EQ(pos->m_pV3ObjVel, nullptr);
    // Without a position the controller gives none to the mixer.
    Tarvel::DMixIO io;
    int inputs[16];
    for (int &v : inputs)
        v = -1;
    io.SetDMixInputPtr(inputs);
    fountain->SetDMixIOPtr(&io);
    fountain->UpdateParams(0.1f);
    // With the inputs filled with -1 every bit starts set, so a clear position bit proves that
    // this input was written. The distance still reading -1 proves that the other one was not.
    EXPECT_EQ(inputs[RELATIVE_PARMS] & static_cast<int>(SFXCTL_3DObjPos::kHasPosition), 0);
    EXPECT_EQ(inputs[DIST_TO_PLAYER], -1);
    // A state attached to nothing places it nowhere.
    state.mSndAttachment = nullptr;
    world->InitSFX();
    EXPECT_EQ(pos->m_pV3ObjPos, nullptr);
}

} // namespace
