// The audio root: ids, master volumes, the skipped updates and the order of
// the per-frame steps.

#include "AudioTestSupport.hpp"

#include "Database/DAL/DALManager.hpp"
#include "QivXSound/Dynamic_Mixer/GameDMixImp.hpp"
#include "QivXSound/SndIdFields.hpp"
#include "QivXSound/memory/bRuriCoreAllocator.hpp"

#include <gtest/gtest.h>

#include <map>

using namespace AudioTest;

namespace {

// Puts test managers, states and objects into the root's static slots and checks how the root
// finds them by id, scales volumes and drives them through an update. The test managers write
// their calls to one shared log, which is how the order of the steps is read. Rig empties that log
// and the update flags when it is built and clears the slots when it goes, while the volume test
// puts the data layer's entry back itself.
TEST(AudioRoot, IdsResolveByKindSlotStateAndIndex) {
    Rig rig;
    Manager main(0), cars(2);
    State state0, state3;
    Object nis, engine;
    SFXCTL controller;
    // States join their manager before objects join the state, because an object's id is built
    // from the slot and state number that the state holds at that moment.
    main.AddState(0, &state0);
    cars.AddState(3, &state3);
    state0.AddObject(4, &nis);
    state0.AddController(4, &controller);
    state3.AddObject(9, &engine);
    QivXSound::m_pStateMgr[eMM_MAIN] = &main;
    QivXSound::m_pStateMgr[eMM_PLAYERCAR] = &cars;
    struct Case {
        uint32_t id;
        SFX_Base *object;
        SndBase *base;
    };
    // The top three bits give the kind, the slot starts at bit 16, the state at bit 11 and the
    // index at bit 4. In 0x40000040 that is kind 010, slot 0, state 0 and index 4, since 4 << 4 is
    // 0x40. The object and the controller share index 4, so the kind alone decides which one is
    // found.
    const Case cases[] = {
        {0x40000040u, &nis, &nis},                      // the cut-scene stream object
        {0x40010000u, nullptr, nullptr},                // the music object: no music manager
        {0x60000040u, nullptr, &controller},            // kind 011: a controller
        {0x80000040u, nullptr, &controller},            // kind 100: a controller too
        {0x20000040u, nullptr, nullptr},                // kind 001: nothing
        {SndId::MakeObject(2, 3, 9), &engine, &engine}, // slot 2, state 3, object 9
        {SndId::MakeObject(2, 4, 9), nullptr, nullptr}, // no state 4
        {0x40080040u, nullptr, nullptr},                // slot field 8
        {0x40FF0040u, nullptr, nullptr},                // slot field 255
    };
    for (const Case &c : cases) {
        EXPECT_EQ(rig.mRoot.GetSFXBase_Object(c.id), c.object) << std::hex << c.id;
        EXPECT_EQ(rig.mRoot.GetSndBase_Object(c.id), c.base) << std::hex << c.id;
    }
}

// Float options of the data layer, set by the test.
class Floats : public DALInterface {
public:
    Floats(int slot, DALInterface *previous) : DALInterface(slot), mPrevious(previous) {}
    // An id without a value returns false and leaves out untouched; the last check of the volume
    // test relies on this for its unset options.
    bool GetFloat(int id, float &out, int, int, int) override {
        const auto it = mValues.find(id);
        if (it == mValues.end())
            return false;
        out = it->second;
        return true;
    }
    DALInterface *mPrevious;
    std::map<int, float> mValues;
};

TEST(AudioRoot, MasterVolumesMultiplyTheMasterAndTheChannelInQ15) {
    Rig rig;
    const int slot = 5007 / DALInterface::mDALEnumInterval;
    Floats floats(slot, gTheDALManager.mInterfaces[slot]);
    gTheDALManager.mInterfaces[slot] = &floats;
    // Products are cut, not rounded: 0.5 x 0.5 x 32767 is 8191.75 and reads 8191.
    struct Case {
        float master, channel;
        eMasterMixChannel which;
        int expected;
    } const cases[] = {
        {0.5f, 0.5f, eSPEECH_VOL, 8191},     {1.0f, 0.0f, eMASTER_VOL, 32767},
        {0.5f, 0.0f, eCOLLISION_VOL, 16383}, {1.0f, 0.25f, eSPEED_VOL, 8191},
        {0.0f, 1.0f, eSFX_VOL, 0},
    };
    const int ids[10] = {0, 5010, 5014, 5012, 5016, 5018, 5020, 5022, 5024, 0};
    for (const Case &c : cases) {
        floats.mValues = {{5007, c.master}};
        if (ids[c.which])
            floats.mValues[ids[c.which]] = c.channel;
        EXPECT_EQ(rig.mRoot.GetMasterVolume(c.which), c.expected) << c.which;
    }
    // Unset values read as 0.
    floats.mValues.clear();
    EXPECT_EQ(rig.mRoot.GetMasterVolume(eMASTER_VOL), 0);
    // floats is a local, so the table must stop pointing at it before the test returns.
    gTheDALManager.mInterfaces[slot] = floats.mPrevious;
}

TEST(AudioRoot, TheThirdUpdateAfterAFrontEndLoadIsTheFirstToRun) {
    Rig rig;
    Manager main(0);
    QivXSound::m_pStateMgr[eMM_MAIN] = &main;
    gnHasStartLoadFEBeenProcessed = 2;
    rig.mRoot.Update(0.016f);
    rig.mRoot.Update(0.016f);
    EXPECT_TRUE(Calls().empty());
    rig.mRoot.Update(0.016f);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"params 0 dt", "process 0"}));
    // A race start skips one.
    Calls().clear();
    gbHasStartNewGamePlayBeenProcessed = true;
    rig.mRoot.Update(0.016f);
    EXPECT_TRUE(Calls().empty());
    rig.mRoot.Update(0.016f);
    EXPECT_EQ(Calls().size(), 2u);
    // A negative step does nothing.
    Calls().clear();
    rig.mRoot.Update(-1.0f);
    EXPECT_TRUE(Calls().empty());
}

TEST(AudioRoot, AnUpdateRunsItsStepsInOrder) {
    Rig rig;
    // The police car slot stays empty, so the expected list has no entry for 4 and the root has to
    // step over a null manager.
    Manager managers[8] = {Manager(0), Manager(1), Manager(2), Manager(3),
                           Manager(4), Manager(5), Manager(6), Manager(7)};
    for (int i = 0; i < 8; ++i)
        if (i != eMM_COPCAR)
            QivXSound::m_pStateMgr[i] = &managers[i];
    Tarvel::IDynamicMixer::MAP_CREATE_PARAMS params;
    rig.mRoot.mGameDMixImp.CreateMixer(params);
    // The mixer runs after every manager's parameters and before any processing.
    int framesAtParams = -1;
    // Slot 7 is the last to get its parameters, so a frame count still at 0 there and at 1
    // afterwards shows that the mixer ran once, later than the managers' parameters.
    managers[7].mOnParams = [&] { framesAtParams = rig.mRoot.mGameDMixImp.mFramesProcessed; };
    SndBase::m_fRunningTime = 1.0f;
    rig.mRoot.m_eSndGameMode = SND_STREETRACE;
    rig.mRoot.m_prevSndGameMode = SND_FRONTEND;
    rig.mRoot.Update(0.25f);
    const std::vector<std::string> expected = {"params 0 dt", "params 1 dt", "params 2 dt", "params 3 dt",
                                               "params 5 dt", "params 6 dt", "params 7 dt", "process 0",
                                               "process 1",   "process 2",   "process 3",   "process 5",
                                               "process 6",   "process 7"};
    EXPECT_EQ(Calls(), expected);
    EXPECT_EQ(framesAtParams, 0);
    EXPECT_EQ(rig.mRoot.mGameDMixImp.mFramesProcessed, 1);
    EXPECT_FLOAT_EQ(SndBase::m_fDeltaTime, 0.25f);
    EXPECT_FLOAT_EQ(SndBase::m_fRunningTime, 1.25f);
    EXPECT_EQ(rig.mRoot.m_prevSndGameMode, SND_STREETRACE);
    // Paused, the managers get a step of 0.
    Calls().clear();
    g_pQivXSound = &rig.mRoot;
    SetSoundControlState(true, SNDSTATE_PAUSE, "test");
    rig.mRoot.Update(0.25f);
    // The log writes 0 for a step of exactly 0.0 and dt for another, so this shows the pause
    // reaching the managers as a zero step.
    EXPECT_EQ(Calls().front(), "params 0 0");
    SetSoundControlState(false, SNDSTATE_PAUSE, "test");
}

TEST(AudioRoot, RandomNumbersRunOnAudiosOwnSeed) {
    SoundRandomSeed = 1234;
    const int a = QivXSound::Random(1000);
    const float b = QivXSound::Random(1.0f);
    SoundRandomSeed = 1234;
    EXPECT_EQ(QivXSound::Random(1000), a);
    EXPECT_FLOAT_EQ(QivXSound::Random(1.0f), b);
    EXPECT_NE(SoundRandomSeed, 1234u);
}

TEST(AudioRoot, RuriNamesNameTheObject) {
    Object o;
    o.objectID = 0x20180;
    QivXSound::SetRuriName(&o);
    EXPECT_STREQ(g_pcsRURIAllocString, " SndBase, 0x20180 ");
    char name[] = "CSISSOUND";
    QivXSound::SetRuriName(name);
    EXPECT_STREQ(g_pcsRURIAllocString, "CSISSOUND");
}

} // namespace
