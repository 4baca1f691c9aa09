// The menu and common one-shot players against classes of the registry
// whose constructor client records every instance made, with the
// front-end/HUD object they read their loudness from.

#include "AudioTestSupport.hpp"

#include "Misc/Startup.hpp"
#include "Nokra/bMemory.hpp"
#include "QivXSound/CARSFX/SFXObj_FEHUD.hpp"
#include "QivXSound/DARUMgr.hpp"
#include "QivXSound/GameFlowSndState.hpp"
#include "QivXSound/QivXCommon.hpp"
#include "QivXSound/QivXFrontEnd.hpp"
#include "ruri/source/library/cmn/ruri.hpp"
#include "tools/lib/RuriImageWriter.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace AudioTest;

namespace {

// Drives the UI sound players through a live registry and checks what reaches the classes they
// create. The fixture subscribes OnConstruct to both sample classes, so each instance made appends
// its class name and five parameter values to the file-wide gMade. Loudness comes from mHud, which
// reads the fixture's mOutputs through mIO, and the players see that object only after a test
// calls Register. Because gMade accumulates, tests clear it between the plays they count.
struct Made {
    std::string cls;
    int32_t values[5];
};
std::vector<Made> gMade;

// The registry's own allocations, from the main pool.
struct Blocks : Qiv::Allocator::ICoreAllocator {
    void *Alloc(size_t size, const char *, unsigned int) override {
        return bMalloc(static_cast<int>(size), 0);
    }
    void *Alloc(size_t size, const char *n, unsigned int f, unsigned int, unsigned int) override {
        return Alloc(size, n, f);
    }
    void Free(void *p, size_t) override { bFree(p); }
};

// The data pointer is the class name given at subscription, copied here into a string that does
// not depend on the pool block. Five parameters are read whenever p is set, so a creation must
// supply at least five; without parameters every value is recorded as -1.
void OnConstruct(Ruri::Class *, Ruri::Parameter *p, void *data) {
    Made m{static_cast<const char *>(data), {}};
    for (int i = 0; i < 5; ++i)
        m.values[i] = p ? p[i].intVal : -1;
    gMade.push_back(m);
}

class OneShots : public ::testing::Test {
protected:
    void SetUp() override {
        mSound = IsSoundEnabled;
        IsSoundEnabled = 1;
        // The registry is taken down first so that the allocator is in place before Init runs.
        Ruri::System::Shutdown();
        ASSERT_EQ(Ruri::System::SetAllocator(&mAlloc), 0);
        ASSERT_EQ(Ruri::System::Init(), 0);
        const std::vector<uint8_t> bytes =
            RuriImage::Build({"FrontEnd", {}, {"PlayCommonSample", "PlayFrontEndSample"}, {}, {}});
        // The vector dies at the end of SetUp, so the registry is given a copy that stays
        // allocated until after TearDown's Shutdown.
        mImage = static_cast<uint8_t *>(Keep(bytes.size()));
        std::memcpy(mImage, bytes.data(), bytes.size());
        ASSERT_EQ(Ruri::System::Subscribe(mImage, static_cast<int>(bytes.size())), 0);
        // The module side: a constructor client on each class.
        for (const char *name : {"PlayCommonSample", "PlayFrontEndSample"}) {
            auto *handle = new (Keep(sizeof(Ruri::ClassHandle))) Ruri::ClassHandle();
            ASSERT_EQ(handle->Set(DaruClassId(name)), 0) << name;
            auto *client = new (Keep(sizeof(Ruri::ClassConstructorClient))) Ruri::ClassConstructorClient();
            client->pClientFunc = Ruri::ClientFunctionId(OnConstruct);
            // OnConstruct gets this text back as its data argument, so it must live as long as the
            // subscription.
            char *text = static_cast<char *>(Keep(std::strlen(name) + 1));
            std::strcpy(text, name);
            client->pClientData.set(text);
            ASSERT_EQ(Ruri::Class::SubscribeConstructorFast(handle, client), 0);
        }
        // The players' handles start unbound: the first creation binds them.
        *DaruClassHandle("PlayCommonSample") = Ruri::ClassHandle();
        *DaruClassHandle("PlayFrontEndSample") = Ruri::ClassHandle();
        mRig.mRoot.m_pCmnSnd = new QivXCommon();
        mRig.mRoot.m_pFESnd = new QivXFrontEnd();
        mIO.SetDMixInputPtr(mInputs);
        mIO.SetDMixOutputPtr(mOutputs);
        mHud = static_cast<SFXObj_FEHUD *>(SndTypes::CreateSFXObj_FEHUD(0));
        mHud->SetDMixIOPtr(&mIO);
        gMade.clear();
    }
    void TearDown() override {
        // The order matters: the registry goes down while the image, handles and clients it was
        // given are still allocated, and only then are their blocks freed. mHud may be null here,
        // after a test deleted it or when SetUp stopped early, and deleting null does nothing.
        delete mHud;
        Ruri::System::Shutdown();
        for (void *b : mBlocks)
            bFree(b);
        IsSoundEnabled = mSound;
    }
    // Blocks are zeroed and owned by mBlocks. TearDown frees them without running destructors, so
    // objects placed in them must not rely on one.
    void *Keep(size_t size) {
        void *b = bMalloc(static_cast<int>(size), bMemoryAlignmentFlags(16));
        std::memset(b, 0, size);
        mBlocks.push_back(b);
        return b;
    }
    // Mixer output n of the object (two a word).
    void SetOutput(int n, int v) {
        // Even outputs take the low half of a word and odd ones the high half, leaving the
        // neighbour intact. SetOutput(1, 20000) turns word 0 into 0x4E20 followed by output 0's
        // old 16 bits. The value must lie in 0 to 65535, or an even output would spill into the
        // odd one.
        uint32_t &w = reinterpret_cast<uint32_t &>(mOutputs[n / 2]);
        w = n & 1 ? (w & 0xFFFFu) | static_cast<uint32_t>(v) << 16
                  : (w & 0xFFFF0000u) | static_cast<uint32_t>(v);
    }
    // Kept apart from SetUp so that tests can also play before the players know the object.
    void Register() { mHud->InitSFX(); }

    Rig mRig;
    Blocks mAlloc;
    std::vector<void *> mBlocks;
    uint8_t *mImage = nullptr;
    int mInputs[16] = {};
    int mOutputs[16] = {};
    Tarvel::DMixIO mIO;
    SFXObj_FEHUD *mHud = nullptr;
    int mSound = 1;
};

TEST_F(OneShots, TriggersGoToTheirPlayerByRangeAtTheObjectsOutput) {
    Register();
    // The two outputs differ, so a player reading the other's output fails on volume.
    SetOutput(1, 20000); // common
    SetOutput(2, 12000); // front end
    struct Case {
        int trigger;
        int answer;
        const char *cls; // null: nothing made
        int id, volume;
    } const cases[] = {
        {UISND_COMMON_UP, 0, "PlayCommonSample", 0, 20000},
        {UISND_COMMON_SWIRLING_INTRO, 0, "PlayCommonSample", 112, 20000},
        {198, 0, "PlayCommonSample", 198, 20000},
        {UISND_COMMON_MAX_NUM, -1, nullptr, 0, 0},
        {UISND_MAIN_UP_AND_DOWN, 0, "PlayFrontEndSample", 200, 12000},
        {UISND_MAIN_FEICECAM_CAM10BCK, 0, "PlayFrontEndSample", 387, 12000},
        {UISND_FRONTEND_MAX_NUM, -1, nullptr, 0, 0},
        {UISND_COMMON_DRIFT_GOOD, 0, "PlayCommonSample", 400, 20000},
        {UISND_COMMON_DRIFT_PERFECT_ENTRY, 0, "PlayCommonSample", 405, 20000},
        {419, 0, "PlayCommonSample", 419, 20000},
        {UISND_DRIFT_MAX_NUM, -1, nullptr, 0, 0},
        {UISND_NONE, -1, nullptr, 0, 0},
    };
    for (const Case &c : cases) {
        gMade.clear();
        EXPECT_EQ(mRig.mRoot.PlayUISoundFX(static_cast<eMenuSoundTriggers>(c.trigger)), c.answer)
            << c.trigger;
        if (!c.cls) {
            EXPECT_TRUE(gMade.empty()) << c.trigger;
            continue;
        }
        ASSERT_EQ(gMade.size(), 1u) << c.trigger;
        EXPECT_EQ(gMade[0].cls, c.cls) << c.trigger;
        // The trigger number arrives as the id and the mixer output arrives unscaled as the
        // volume.
        const int32_t want[5] = {c.id, c.volume, 4096, 0, 0};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(gMade[0].values[i], want[i]) << c.trigger << " value " << i;
    }
    // An output of 0 plays at volume 0; the instance was bound once and released at once.
    SetOutput(1, 0);
    gMade.clear();
    EXPECT_EQ(mRig.mRoot.PlayUISoundFX(UISND_COMMON_SELECT), 0);
    ASSERT_EQ(gMade.size(), 1u);
    EXPECT_EQ(gMade[0].values[1], 0);
    EXPECT_EQ(DaruClassHandle("PlayCommonSample")->Valid(), 0);
    EXPECT_EQ(mRig.mRoot.m_pCmnSnd->m_pPlayCommonSampleHandle, nullptr);
}

TEST_F(OneShots, WithoutARegisteredObjectTheCommonPlayerRefusesAndTheFrontEndPlaysNothing) {
    EXPECT_EQ(mRig.mRoot.PlayUISoundFX(UISND_COMMON_UP), -1);
    EXPECT_EQ(mRig.mRoot.PlayUISoundFX(UISND_MAIN_SELECT), 0);
    // The values are ordinary ones, so the refusals below come from the absent object and not from
    // the parameters.
    int32_t params[5] = {0, 3, 32767, 4096, 0};
    EXPECT_EQ(mRig.mRoot.m_pCmnSnd->Play(static_cast<void *>(params)), -1);
    EXPECT_EQ(mRig.mRoot.m_pFESnd->Play(static_cast<void *>(params)), -1);
    EXPECT_TRUE(gMade.empty());
    // Registered, then gone with its object: nothing is read from it.
    Register();
    EXPECT_EQ(mRig.mRoot.m_pCmnSnd->m_pSFXOBJ_FEHUD, mHud);
    EXPECT_EQ(mRig.mRoot.m_pFESnd->m_pSFXOBJ_FEHUD, mHud);
    delete mHud;
    // Cleared so that TearDown does not delete the object a second time.
    mHud = nullptr;
    EXPECT_EQ(mRig.mRoot.m_pCmnSnd->m_pSFXOBJ_FEHUD, nullptr);
    EXPECT_EQ(mRig.mRoot.PlayUISoundFX(UISND_COMMON_UP), -1);
    // Sound off: both refuse.
    IsSoundEnabled = 0;
    // With no object this same trigger answered 0 above, so -1 here comes from the sound switch.
    EXPECT_EQ(mRig.mRoot.m_pFESnd->Play(UISND_MAIN_SELECT), -1);
    EXPECT_TRUE(gMade.empty());
}

TEST_F(OneShots, TheEnterTriggerRaisesItsInputForOneFrame) {
    Register();
    EXPECT_EQ(mRig.mRoot.PlayUISoundFX(UISND_ENTER_TRIGGER), 0);
    EXPECT_EQ(mInputs[5], 32767);
    // The raised input stays up until this update lowers it.
    mRig.mRoot.m_pCmnSnd->Update(nullptr);
    EXPECT_EQ(mInputs[5], 0);
    mRig.mRoot.PlayUISoundFX(UISND_COMMON_UP);
    EXPECT_EQ(mInputs[5], 0) << "only the enter trigger raises it";
}

TEST_F(OneShots, AParameterisedPlayScalesByTheOutputAndClampsEveryValue) {
    Register();
    // 16384 is half of 32768, so a volume of 20000 becomes 20000 * 16384 >> 15 = 10000.
    SetOutput(1, 16384);
    SetOutput(2, 32767);
    struct Case {
        int32_t id, volume, pitch, azimuth;
        int32_t want[4];
    } const cases[] = {
        {5, 20000, 4096, 100, {5, 10000, 4096, 100}},
        {-3, -5, -1, -9, {0, 0, 0, 0}},
        {2500, 0x7FFFFFFF, 9000, 70000, {2000, 32767, 8191, 65535}},
    };
    // The third case fixes the order: clamping 0x7FFFFFFF to 32767 before scaling would give
    // 16383, while the expected 32767 needs scaling first, with a product that does not wrap at 32
    // bits.
    for (const Case &c : cases) {
        // Slot 0 holds a number no case expects, so a player that read its values one slot early
        // would be caught.
        int32_t params[5] = {0x7A7A, c.id, c.volume, c.pitch, c.azimuth};
        gMade.clear();
        EXPECT_EQ(mRig.mRoot.m_pCmnSnd->Play(static_cast<void *>(params)), 0) << "a play answers 0";
        ASSERT_EQ(gMade.size(), 1u);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(gMade[0].values[i], c.want[i]) << c.id << " value " << i;
        EXPECT_EQ(gMade[0].values[4], 0);
    }
    int32_t params[5] = {0, 7, 20000, 4096, 0};
    gMade.clear();
    EXPECT_EQ(mRig.mRoot.m_pFESnd->Play(static_cast<void *>(params)), 0);
    ASSERT_EQ(gMade.size(), 1u);
    EXPECT_EQ(gMade[0].cls, "PlayFrontEndSample");
    // The full output of 32767 is just under unity: 20000 comes out as 19999.
    EXPECT_EQ(gMade[0].values[1], (20000 * 32767) >> 15);
    EXPECT_EQ(mRig.mRoot.m_pCmnSnd->Play(nullptr), -1);
    // No instance can be made (the registry is down): the play answers -1.
    Ruri::System::Shutdown();
    gMade.clear();
    EXPECT_EQ(mRig.mRoot.m_pCmnSnd->Play(static_cast<void *>(params)), -1);
    EXPECT_EQ(mRig.mRoot.m_pFESnd->Play(static_cast<void *>(params)), -1);
    EXPECT_TRUE(gMade.empty());
    // No input block: nothing plays, and that is no failure.
    mIO.SetDMixInputPtr(nullptr);
    // The registry is still down, so 0 instead of -1 shows that the input block is checked before
    // an instance is attempted.
    EXPECT_EQ(mRig.mRoot.m_pCmnSnd->Play(static_cast<void *>(params)), 0);
    EXPECT_TRUE(gMade.empty());
}

TEST_F(OneShots, TheFrontEndObjectFeedsTheGameFlowStatesAndKeepsItsLastInput) {
    int saved[eMAX_GAMEFLOW_SND_STATES];
    // The state table is global, so it is put back at the end for later tests.
    std::memcpy(saved, GameFlowSndState, sizeof(saved));
    for (int i = 0; i < eMAX_GAMEFLOW_SND_STATES; ++i)
        GameFlowSndState[i] = i % 2 ? 0x7FFF : 0;
    // -7 is neither of the two state values, so an input that was not written can be told from one
    // set to 0.
    for (int &v : mInputs)
        v = -7;
    mHud->UpdateMixerOutputs();
    for (int i = 0; i < eMAX_GAMEFLOW_SND_STATES; ++i)
        EXPECT_EQ(mInputs[i], i % 2 ? 0x7FFF : 0) << i;
    // Slot 15 lies past the states, which holds only while eMAX_GAMEFLOW_SND_STATES is at most 15.
    EXPECT_EQ(mInputs[15], -7);
    std::memcpy(GameFlowSndState, saved, sizeof(saved));
}

} // namespace
