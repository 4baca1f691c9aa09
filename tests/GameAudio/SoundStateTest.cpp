// Sound objects and controllers by type record, sound states, their
// managers, and the sound utilities.

#include "AudioTestSupport.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Nokra/bPrintf.hpp"
#include "QivXSound/SndCamera.hpp"
#include "QivXSound/SndUtilities.hpp"
#include "QivXSound/States/QivXCar.hpp"
#include "QivXSound/States/Managers/CSTATEMGR_AICar.hpp"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace {

// Size of the pools of fake type records that stand in for the real sound types. Types fills the
// records, a test registers those it needs, and the managers then create TObject and TController
// instances through them. What these are asked for and what they do passes through the globals
// below. An index must fit the seven bits from bit 4 of an object id, and the test of 65
// controllers needs indexes up to 64, so 72 satisfies both.
constexpr int kRecords = 72;
SndBase::TypeInfo gObjRec[kRecords], gCtlRec[kRecords];
std::vector<int> gWants[kRecords]; // controllers an object of that index asks for
std::vector<int> gCtlOrder;        // controller indexes in the order they ran
int gObjectUpdates = 0;
// Types does not reset this one, so read it only after an update has been counted. The start value
// of -1 cannot be mistaken for a paused step of 0.
float gLastObjectDt = -1.0f;

// An object whose behaviour is set from outside: it asks for the controllers listed in gWants
// under its index and keeps the pointers it is given, in order. It owns neither the record nor the
// controllers.
class TObject : public SFX_Base {
public:
    explicit TObject(const TypeInfo *r) : mRec(r) {}
    const TypeInfo *GetTypeInfo() const override { return mRec; }
    const char *GetTypeName() const override { return mRec->typeName; }
    int GetController(int i) override {
        const std::vector<int> &w = gWants[mRec->Index()];
        // The value -1 ends the list, so an object with an empty gWants entry asks for no
        // controller.
        return i < static_cast<int>(w.size()) ? w[static_cast<size_t>(i)] : -1;
    }
    void AttachController(SFXCTL *c) override { mAttached.push_back(c); }
    void UpdateParams(float dt) override {
        ++gObjectUpdates;
        gLastObjectDt = dt;
    }
    const TypeInfo *mRec;
    std::vector<SFXCTL *> mAttached;
};

class TController : public SFXCTL {
public:
    explicit TController(const TypeInfo *r) : mRec(r) {}
    const TypeInfo *GetTypeInfo() const override { return mRec; }
    const char *GetTypeName() const override { return mRec->typeName; }
    // Logs the index instead of doing work, so gCtlOrder shows the order in which a state ran its
    // controllers.
    void UpdateParams(float) override { gCtlOrder.push_back(mRec->Index()); }
    const TypeInfo *mRec;
};

// A type record's creator takes nothing but the memory flag, so it cannot be told which record it
// serves. The index is therefore a template argument, with one function for each record.
template <int N> SndBase *MakeObject(unsigned high) {
    return new ("TObject", high != 0) TObject(&gObjRec[N]);
}
template <int N> SndBase *MakeController(unsigned high) {
    return new ("TController", high != 0) TController(&gCtlRec[N]);
}
// Expands the index sequence into a table in which entry N creates from record N, for controllers
// or for objects.
template <size_t... N> constexpr auto Creators(std::index_sequence<N...>, bool controller) {
    using Fn = SndBase *(*)(unsigned);
    return std::array<Fn, sizeof...(N)>{(controller ? &MakeController<N> : &MakeObject<N>)...};
}

// Registers test records: objects and controllers of `slot`, by index.
struct Types {
    explicit Types(int slot) {
        static const auto objects = Creators(std::make_index_sequence<kRecords>(), false);
        static const auto controllers = Creators(std::make_index_sequence<kRecords>(), true);
        // Clearing also drops the state types, which CreateState needs, so RegisterStates follows
        // at the end. Objects and controllers stay unregistered until the test picks them.
        CSTATEMGR_Base::ClearClassLists();
        for (int i = 0; i < kRecords; ++i) {
            // The id holds the slot from bit 16 and the index from bit 4: slot 2 with index 5
            // gives 0x20050.
            gObjRec[i] = {slot << 16 | i << 4, "TObject", &SndBase::s_TypeInfo,
                          objects[static_cast<size_t>(i)]};
            gCtlRec[i] = {slot << 16 | i << 4, "TController", &SFXCTL::s_TypeInfo,
                          controllers[static_cast<size_t>(i)]};
            gWants[i].clear();
        }
        gCtlOrder.clear();
        gObjectUpdates = 0;
        RegisterStates();
    }
    void Register(int index) { CSTATEMGR_Base::RegisterSFX(&gObjRec[index]); }
    void RegisterController(int index) { CSTATEMGR_Base::RegisterSFXCTL(&gCtlRec[index]); }
    // Puts the game's own types back, so that later tests in the process do not find records of
    // this one.
    ~Types() {
        CSTATEMGR_Base::ClearClassLists();
        RegisterStates();
        RegisterSFX();
    }
};

// Integer options of the data layer, set by the test.
class Ints : public DALInterface {
public:
    // Remembers the interface it displaces, so the test can put it back. The caller reads it from
    // the manager before overwriting that entry.
    Ints(int slot, DALInterface *previous) : DALInterface(slot), mPrevious(previous) {}
    bool GetInt(int id, int &out, int, int, int) override {
        const auto it = mValues.find(id);
        // An id the test has not set is reported as missing and leaves out untouched.
        if (it == mValues.end())
            return false;
        out = it->second;
        return true;
    }
    DALInterface *mPrevious;
    std::map<int, int> mValues;
};

TEST(SoundObjects, MixerOutputsReadTheirHalfWordAndAzimuthFollowsTheAudioMode) {
    AudioTest::Rig rig;
    // The manager keeps its interfaces by blocks of ids, so dividing the id by the block size
    // finds the entry to replace.
    const int slot = 5066 / DALInterface::mDALEnumInterval;
    Ints ints(slot, gTheDALManager.mInterfaces[slot]);
    gTheDALManager.mInterfaces[slot] = &ints;
    // Sixteen words are needed, as the enable word checked at the end is word 15.
    int outputs[16] = {};
    outputs[2] = static_cast<int>(0xF234A567u); // outputs 4 (low) and 5 (high)
    outputs[3] = 0x0000C000;                    // output 6: 49152
    Tarvel::DMixIO io;
    io.SetDMixOutputPtr(outputs);
    AudioTest::Object o;
    EXPECT_EQ(o.GetDMixOutput(5, Tarvel::DMixIO::DMX_VOL), 0) << "no mixer block";
    o.SetDMixIOPtr(&io);
    struct Case {
        int mode, index;
        Tarvel::DMixIO::DMX_PRESET_TYPE kind;
        int expected;
    } const cases[] = {
        {0, 5, Tarvel::DMixIO::DMX_VOL, 0x7234},   {0, 4, Tarvel::DMixIO::DMX_VOL, 0x2567},
        {0, 4, Tarvel::DMixIO::DMX_DEPTH, 0x2567}, {0, 6, Tarvel::DMixIO::DMX_AZIM, 0},
        {1, 6, Tarvel::DMixIO::DMX_AZIM, 49152},   {2, 6, Tarvel::DMixIO::DMX_AZIM, 49152},
        {0, 7, Tarvel::DMixIO::DMX_PITCH, 4096},   {0, 4, static_cast<Tarvel::DMixIO::DMX_PRESET_TYPE>(5), 0},
    };
    for (const Case &c : cases) {
        ints.mValues[5066] = c.mode;
        EXPECT_EQ(o.GetDMixOutput(c.index, c.kind), c.expected) << c.mode << " " << c.index << " " << c.kind;
    }
    // Restored before ints goes out of scope, otherwise the manager would keep a pointer to a dead
    // object.
    gTheDALManager.mInterfaces[slot] = ints.mPrevious;
    // Switching the output on writes the enable word.
    o.SndBase::InitSFX();
    EXPECT_EQ(outputs[15], 1);
}

TEST(SoundObjects, LoadsWithoutACarWaitOnlyOutsideThePlayerCarAndGoWithTheirObject) {
    AudioTest::Rig rig;
    // The numbers are the slots of the managers: 2 is the player car's and 3 the computer cars'.
    AudioTest::Manager players(2), ai(3);
    AudioTest::State player, computer;
    players.AddState(0, &player);
    ai.AddState(0, &computer);
    AudioTest::Object a, b, c;
    player.AddObject(7, &a);
    computer.AddObject(0, &b);
    computer.AddObject(1, &c);
    a.LoadAsset(SndAssetKey("SKIDS.abk"), SNDPATH_SKIDS, SDT_DARU_ASYNCSPUMEM, eBANK_SLOT_NONE, true);
    b.LoadAsset(SndAssetKey("ENGINE.abk"), SNDPATH_ENGINE, SDT_DARU_ASYNCSPUMEM, eBANK_SLOT_NONE, false);
    c.LoadAsset(SndAssetKey("TURBO.abk"), SNDPATH_TURBO, SDT_DARU_ASYNCSPUMEM, eBANK_SLOT_NONE, false);
    c.LoadAsset(SndAssetKey(""), SNDPATH_TURBO, SDT_DARU_ASYNCSPUMEM, eBANK_SLOT_NONE, false);
    SndAssetQueue &q = gDARUMgr->mWaitForResolve;
    ASSERT_EQ(q.Count(), 3) << "an empty name queues nothing";
    // The player car's entry names no object, so nothing waits for it and its state counts as
    // loaded while the entry is still queued. The entry of b names b, which holds the computer
    // state back.
    EXPECT_EQ(q[0].pThis, nullptr);
    EXPECT_TRUE(q[0].Asset.bLoadToTop);
    EXPECT_EQ(q[1].pThis, &b);
    EXPECT_TRUE(player.IsDataLoaded());
    EXPECT_FALSE(computer.IsDataLoaded());
    // An object that goes takes exactly its own entries.
    {
        AudioTest::Object d;
        computer.AddObject(2, &d);
        // The same asset as b's on purpose: when d goes, the removal has to go by object, since a
        // match by name would take b's entry too.
        d.LoadAsset(SndAssetKey("ENGINE.abk"), SNDPATH_ENGINE, SDT_DARU_ASYNCSPUMEM, eBANK_SLOT_NONE, false);
        ASSERT_EQ(q.Count(), 4);
        // The list runs b, c, d through pointers inside the objects. This cuts d off before its
        // scope ends, so the state does not keep a link to a destroyed object.
        computer.m_pHeadSFXObj->m_pNextSFX->m_pNextSFX = nullptr;
    }
    ASSERT_EQ(q.Count(), 3);
    EXPECT_EQ(q[1].pThis, &b);
    EXPECT_EQ(q[2].pThis, &c);
    // A detach drops the state's loads.
    computer.Detach();
    // The entries of b and c are gone. The one left is a's, which belongs to the other state.
    EXPECT_EQ(q.Count(), 1);
    EXPECT_TRUE(computer.IsDataLoaded());
}

TEST(SoundObjects, RegistrationFollowsTheTablesAndTwiceStillFindsTheSameType) {
    AudioTest::Rig rig;
    CSTATEMGR_Base::ClearClassLists();
    RegisterStates();
    RegisterSFX();
    ASSERT_EQ(CSTATEMGR_Base::m_SFXClassList.CountElements(), 25);
    // The table's 26 and the computer cars' physics controller after them.
    ASSERT_EQ(CSTATEMGR_Base::m_SFXCTRLClassList.CountElements(), 27);
    ASSERT_EQ(CSTATEMGR_Base::m_STATEClassList.CountElements(), 7);
    const SndBase::TypeInfo *first = static_cast<SndBase::TypeInfo *>(
        static_cast<bPNode *>(CSTATEMGR_Base::m_SFXClassList.GetHead())->GetObject());
    EXPECT_STREQ(first->typeName, "CARSFX_PreColWoosh");
    // 0x200E0 is slot 2 with index 14, and 0x30000 below is slot 3 with index 0.
    EXPECT_EQ(first->ObjectID, 0x200E0);
    const SndBase::TypeInfo *lastCtl = static_cast<SndBase::TypeInfo *>(
        static_cast<bPNode *>(CSTATEMGR_Base::m_SFXCTRLClassList.GetTail())->GetObject());
    EXPECT_STREQ(lastCtl->typeName, "SFXCTL_AIPhysics");
    EXPECT_EQ(lastCtl->ObjectID, 0x30000);
    EXPECT_STREQ(g_SFXCTLTypeRecords[25]->typeName, "SFXCTL_GameFlow");
    EXPECT_EQ(SndTypes::SFXCTL_3DRearPos.baseTypeInfo, &SndTypes::SFXCTL_3DCarPos);
    EXPECT_EQ(SndTypes::SFXObj_Music.Allocator(), 1u);

    // From here the fake records replace the game's lists checked above.
    Types types(0);
    types.Register(3);
    types.Register(3);
    CSTATEMGR_Main main;
    main.Initialize(eMM_MAIN);
    SndBase *o = main.CreateSFX(0, 3);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->GetTypeInfo(), &gObjRec[3]);
    EXPECT_EQ(o->objectID, 0x30);
    // Made straight from the manager and not placed in a state, so the test deletes it itself.
    delete o;
    EXPECT_EQ(main.CreateSFX(0, 4), nullptr) << "no record of index 4";
}

TEST(SoundObjects, MakingAnObjectResetsTheClockWhichAttachAndDetachLeaveRunning) {
    AudioTest::Rig rig;
    Types types(0);
    types.Register(1);
    CSTATEMGR_Main main;
    main.Initialize(eMM_MAIN);
    SndBase::m_fRunningTime = 5.0f;
    SndBase::m_fDeltaTime = 0.5f;
    CSTATE_Base *s = main.CreateState(0, 0);
    // The argument is a mask of object indexes: 0x2 is bit 1, the one type registered here. Making
    // that object is what zeroes both clocks.
    s->Setup(0x2);
    EXPECT_EQ(SndBase::m_fRunningTime, 0.0f);
    EXPECT_EQ(SndBase::m_fDeltaTime, 0.0f);
    // A value other than 0, so that a reset by Attach or Detach would show.
    SndBase::m_fRunningTime = 2.0f;
    s->Attach(nullptr);
    s->Detach();
    s->Attach(nullptr);
    EXPECT_EQ(SndBase::m_fRunningTime, 2.0f);
    main.ExitWorld();
}

TEST(SoundUtilities, LinesAndSlopes) {
    cInterpLine fresh;
    EXPECT_TRUE(fresh.IsFinished());
    cInterpLine zero;
    // With a length of 0 the first update, however short, ends the line at its final value.
    zero.Initialize(3.0f, 8.0f, 0.0f, LINEAR);
    zero.Update(0.016f);
    EXPECT_TRUE(zero.IsFinished());
    EXPECT_EQ(zero.GetValue(), 8.0f);
    // Lengths are in milliseconds and updates in seconds, so two steps of 0.25 reach the middle of
    // 1000. There the parabola gives 10 * 0.5 * 0.5 = 2.5 and its inverse 10 * (1 - 0.25) = 7.5,
    // while the other three pass through 5.
    struct Line {
        eCURVETYPE curve;
        float expected;
    } const lines[] = {
        {PARABOLIC, 2.5f}, {INV_PARABOLIC, 7.5f}, {LINEAR, 5.0f}, {SINUSOID, 5.0f}, {POWER, 5.0f}};
    for (const Line &l : lines) {
        cInterpLine line;
        line.Initialize(0.0f, 10.0f, 1000.0f, l.curve);
        line.Update(0.25f);
        line.Update(0.25f);
        EXPECT_NEAR(line.GetValue(), l.expected, 1e-4f) << l.curve;
        EXPECT_FALSE(line.IsFinished());
    }
    // Input between start and finish is interpolated: 25 of 100 from 1 down to 0 gives 0.75.
    // Outside it is clamped, so -5 gives 1 and 150 gives 0. When start equals finish there is no
    // range to divide by, and input above 20 gives max while 20 or less gives min.
    struct SlopeCase {
        float min, max, start, finish, input, expected;
    } const slopes[] = {
        {0, 1, 20, 20, 20, 0}, {0, 1, 20, 20, 19, 0},  {0, 1, 20, 20, 21, 1},  {1, 0, 0, 100, 25, 0.75f},
        {1, 0, 0, 100, -5, 1}, {1, 0, 0, 100, 150, 0}, {10, 20, 0, 10, 5, 15},
    };
    for (const SlopeCase &c : slopes) {
        Slope slope(c.min, c.max, c.start, c.finish);
        EXPECT_EQ(slope.GetValue(), c.min) << "before any input";
        EXPECT_NEAR(slope.GetValue(c.input), c.expected, 1e-5f) << c.start << " " << c.input;
    }
}

TEST(SoundUtilities, TheClosestPlayerCarPrefersPlayerZeroOnATie) {
    QivXTunerCar cars[2];
    QivX_CarState a(nullptr, Sound::CONTEXT_PLAYER, 1, false, HSIMABLE{}),
        b(nullptr, Sound::CONTEXT_PLAYER, 2, false, HSIMABLE{});
    cars[0].m_pCar = &a;
    cars[1].m_pCar = &b;
    SndCamera::m_PLayerCars[0] = &cars[0];
    SndCamera::m_PLayerCars[1] = &cars[1];
    // Cars and cameras are placed the opposite way round, so a mix-up of the two shows in the
    // result.
    SndCamera::m_v3WorldCarPos[0] = bVector3(0, 0, 0);
    SndCamera::m_v3WorldCarPos[1] = bVector3(10, 0, 0);
    SndCamera::m_CurCamPos[0] = bVector3(100, 0, 0);
    SndCamera::m_CurCamPos[1] = bVector3(0, 0, 0);
    struct Case {
        int players;
        bVector3 at;
        bool fromCamera;
        QivX_CarState *car;
        int player;
    } const cases[] = {
        {0, bVector3(0, 0, 0), false, nullptr, -1}, {1, bVector3(10, 0, 0), false, &a, 0},
        {2, bVector3(5, 0, 0), false, &a, 0},       {2, bVector3(6, 0, 0), false, &b, 1},
        {2, bVector3(6, 0, 0), true, &b, 1},        {2, bVector3(90, 0, 0), true, &a, 0},
    };
    for (const Case &c : cases) {
        SndCamera::NumPlayers = c.players;
        int player = -1;
        EXPECT_EQ(GetClosestPlayerCar(c.at, c.fromCamera, player), c.car) << c.players << " " << c.at.x;
        EXPECT_EQ(player, c.player);
    }
    // These statics point at locals of this test and would dangle once it returns.
    SndCamera::NumPlayers = 0;
    SndCamera::m_PLayerCars[0] = SndCamera::m_PLayerCars[1] = nullptr;
}

// The order the controllers of the main state run in.
std::vector<int> Order(CSTATE_Base *s) {
    std::vector<int> order;
    for (SndBase *c = s->m_pHeadSFXCTL; c; c = c->m_pNextSFX)
        order.push_back((c->objectID >> 4) & 127);
    return order;
}

TEST(SoundStates, ControllersAreSharedSortedAndForcedOnesRunLast) {
    AudioTest::Rig rig;
    Types types(0);
    for (int i : {0, 1})
        types.Register(i);
    for (int i : {1, 2, 5, 18})
        types.RegisterController(i);
    // Set after Types is built, because its constructor empties every list in gWants.
    gWants[0] = {5, 1, 18};
    gWants[1] = {18, 7}; // 7: no registered type, the object runs without it
    CSTATEMGR_Main main;
    main.Initialize(eMM_MAIN);
    CSTATE_Base *s = main.CreateState(0, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->GetStateName(), "CSTATE_Main");
    s->Setup(0x3);
    EXPECT_EQ(s->m_NumLoadedSFXObj, 2);
    // Three and not four: 18 is asked for twice but made once, and 7 has no registered type. The
    // state sorts them by index, whatever order the objects ask in.
    EXPECT_EQ(s->m_NumLoadedSFXCTL, 3);
    EXPECT_EQ(Order(s), (std::vector<int>{1, 5, 18}));
    auto *first = static_cast<TObject *>(s->GetSFXObject(0));
    auto *second = static_cast<TObject *>(s->GetSFXObject(1));
    ASSERT_TRUE(first && second);
    ASSERT_EQ(second->mAttached.size(), 1u);
    // Controllers are attached in the order asked for, 5, 1, 18, so entry 2 of the first object is
    // controller 18.
    EXPECT_EQ(second->mAttached[0], first->mAttached[2]) << "one controller 18 for both";
    // Another mask of indexes. Controller 1 exists already and is not made again, so just 2 is
    // added, at the tail and not in its sorted place.
    s->ForceCreateSFXCtrls(1 << 2 | 1 << 1);
    EXPECT_EQ(Order(s), (std::vector<int>{1, 5, 18, 2}));
    // A detached state does not run its controllers, so without this gCtlOrder would stay empty.
    s->Attach(nullptr);
    s->UpdateParams(0.1f);
    EXPECT_EQ(gCtlOrder, (std::vector<int>{1, 5, 18, 2}));
    EXPECT_EQ(s->GetSFXObject(3), nullptr);
    EXPECT_EQ(s->GetSFXCTLObject(5)->objectID, 0x50);
    main.ExitWorld();
}

TEST(SoundStates, SixtyFiveControllersMakeSixtyFourAndRefuseOne) {
    AudioTest::Rig rig;
    Types types(0);
    types.Register(0);
    for (int i = 0; i <= 64; ++i) {
        types.RegisterController(i);
        // Asked for from 64 down to 0. Controller 64 is refused although it comes first, so the
        // limit of 64 acts on the sorted order and not on the order of asking.
        gWants[0].push_back(64 - i);
    }
    CSTATEMGR_Main main;
    main.Initialize(eMM_MAIN);
    CSTATE_Base *s = main.CreateState(0, 0);
    // Static because the callback is a plain function pointer and its lambda cannot capture. It is
    // cleared since it outlives a run of the test.
    static std::string out;
    out.clear();
    const int enabled = EnableReleasePrintf;
    EnableReleasePrintf = 1;
    bUserPutStringFunction previous = bGetUserPutStringFunction();
    bSetUserPutStringFunction([](int, const char *text) {
        out += text;
        return 1;
    });
    s->Setup(0x1);
    // The previous output function and print switch go back before the expectations, so messages
    // from then on take their usual way.
    bSetUserPutStringFunction(previous);
    EnableReleasePrintf = enabled;
    EXPECT_EQ(s->m_NumLoadedSFXCTL, 64);
    EXPECT_NE(out.find("CSTATE_Main 0 (slot 0): controller 64 refused"), std::string::npos) << out;
    const std::vector<int> order = Order(s);
    ASSERT_EQ(order.size(), 64u);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
    main.ExitWorld();
}

TEST(SoundStates, DetachedOrPausedStatesKeepTime) {
    AudioTest::Rig rig;
    Types types(0);
    types.Register(0);
    CSTATEMGR_Main main;
    main.Initialize(eMM_MAIN);
    CSTATE_Base *s = main.CreateState(0, 0);
    s->Setup(0x1);
    s->UpdateParams(0.5f);
    EXPECT_EQ(gObjectUpdates, 0) << "detached";
    // The state's own clock advances while it is detached; just the objects are left out.
    EXPECT_FLOAT_EQ(s->GetCurTime(), 0.5f);
    s->Attach(nullptr);
    g_pQivXSound = &rig.mRoot;
    SetSoundControlState(true, SNDSTATE_PAUSE, "test");
    s->UpdateParams(0.25f);
    SetSoundControlState(false, SNDSTATE_PAUSE, "test");
    // A pause stops the state's clock but not its objects: they are still updated, with the full
    // step of 0.25, while the state reports a step of 0.
    EXPECT_EQ(s->GetDeltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(s->GetCurTime(), 0.5f);
    EXPECT_EQ(gObjectUpdates, 1);
    EXPECT_EQ(gLastObjectDt, 0.25f);
    main.ExitWorld();
}

TEST(SoundStates, ADriveByKeepsItsOwnCopyAndAWorldObjectItsEntity) {
    AudioTest::Rig rig;
    CSTATE_DriveBy driveBy;
    EXPECT_EQ(driveBy.m_DriveByInfo.eDriveByType, DRIVE_BY_LAMPPOST);
    stDriveByInfo info;
    info.eDriveByType = DRIVE_BY_TREE;
    info.ClosingVelocity = 30.0f;
    info.vLocation = bVector3(1, 2, 3);
    info.UniqueID = 77;
    driveBy.Attach(&info);
    // Changed after Attach, so the expectations tell a copy from a reference. The attachment
    // pointer itself is still the caller's address.
    info.eDriveByType = DRIVE_BY_BRIDGE;
    info.UniqueID = 9;
    EXPECT_EQ(driveBy.m_DriveByInfo.eDriveByType, DRIVE_BY_TREE);
    EXPECT_EQ(driveBy.m_DriveByInfo.UniqueID, 77u);
    EXPECT_EQ(driveBy.m_DriveByInfo.vLocation.y, 2.0f);
    EXPECT_EQ(driveBy.m_pAttachment, &info);
    // Just an address to attach; its value plays no part.
    int fountain = 0;
    CSTATE_WorldObject world;
    world.Attach(&fountain);
    EXPECT_EQ(world.mSndAttachment, &fountain);
    world.Detach();
    EXPECT_EQ(world.mSndAttachment, nullptr);
    EXPECT_FALSE(world.IsAttached());
}

TEST(SoundStateManagers, NoUpdateOutsideTheWorldAndThePausedClockStands) {
    AudioTest::Rig rig;
    Types types(0);
    types.Register(3); // the common one-shot object's index
    types.Register(0);
    CSTATEMGR_Main main;
    main.Initialize(eMM_MAIN);
    // EnterWorld has not run yet, so this second must not be counted.
    main.UpdateParams(1.0f);
    EXPECT_EQ(main.m_CurTime, 0.0f);
    main.EnterWorld(SND_FRONTEND);
    ASSERT_EQ(main.GetStateObjCount(), 1);
    CSTATE_Base *s = main.GetStateObj(0);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->IsAttached());
    EXPECT_EQ(s->GetSFXObject(3)->GetTypeInfo(), &gObjRec[3]);
    EXPECT_EQ(s->GetSFXObject(5), nullptr);
    // The only state is attached, so none is free.
    EXPECT_EQ(main.GetFreeState(nullptr), nullptr);
    main.UpdateParams(0.5f);
    EXPECT_FLOAT_EQ(main.m_CurTime, 0.5f);
    g_pQivXSound = &rig.mRoot;
    SetSoundControlState(true, SNDSTATE_PAUSE, "test");
    gObjectUpdates = 0;
    main.UpdateParams(0.5f);
    SetSoundControlState(false, SNDSTATE_PAUSE, "test");
    EXPECT_FLOAT_EQ(main.m_CurTime, 0.5f);
    EXPECT_EQ(main.m_DeltaTime, 0.0f);
    // Both registered objects, 0 and 3, are updated during the pause and get the real step of 0.5,
    // although the manager's clock stands.
    EXPECT_EQ(gObjectUpdates, 2);
    EXPECT_EQ(gLastObjectDt, 0.5f);
    main.ExitWorld();
    EXPECT_EQ(main.GetStateObj(0), nullptr);
    EXPECT_EQ(main.GetStateObjCount(), 0);
    // With no states left there is nothing to wait for, so the manager counts as loaded.
    EXPECT_TRUE(main.IsDataLoaded());
    main.UpdateParams(1.0f);
    EXPECT_FLOAT_EQ(main.m_CurTime, 0.5f);
}

TEST(SoundStateManagers, AnAICarStateBorrowsThePlayerCarsControllers) {
    AudioTest::Rig rig;
    // The records go to slot 2, the player car's, so controller 5 has no record in the computer
    // cars' slot 3. The one record made by hand below is in slot 3, with index 6.
    Types types(2);
    types.RegisterController(5);
    SndBase::TypeInfo own = {3 << 16 | 6 << 4, "Own", &SFXCTL::s_TypeInfo, &MakeController<6>};
    CSTATEMGR_Base::RegisterSFXCTL(&own);
    CSTATEMGR_AICar ai;
    ai.Initialize(eMM_AIRACECAR);
    SndBase *borrowed = ai.CreateSFXCTL(1, 5);
    ASSERT_NE(borrowed, nullptr);
    EXPECT_EQ(borrowed->GetTypeInfo(), &gCtlRec[5]);
    // The type comes from slot 2 but the id carries the borrower's slot: 0x30000 for slot 3, 0x800
    // for state 1 and 0x50 for index 5, together 0x30850.
    EXPECT_EQ(borrowed->objectID, 3 << 16 | 1 << 11 | 5 << 4);
    delete borrowed;
    ai.EnterWorld(SND_STREETRACE);
    EXPECT_EQ(ai.GetStateObjCount(), 3);
    EXPECT_TRUE(ai.IsDataLoaded());
    CSTATEMGR_Main player;
    player.Initialize(eMM_PLAYERCAR);
    // Index 6 is registered in slot 3 alone, so the player car finds nothing: the lookup falls
    // back from slot 3 to slot 2, not the other way.
    EXPECT_EQ(player.CreateSFXCTL(0, 6), nullptr) << "the player car borrows nothing";
    ai.ExitWorld();
}

} // namespace
