// Table Game and the race's objects as scripts see them, with test cars:
// every listed name bound, racer numbers and receivers checked, the race
// events posted with their fields, and the race status and racers changed.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Animation/NIS.hpp"
#include "Camera/Camera.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/GEvent.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "AI/common/AITarget.hpp"
#include "Gameplay/GCharacter.hpp"
#include "Gameplay/GIcon.hpp"
#include "Gameplay/GStartGrid.hpp"
#include "Gameplay/GMarker.hpp"
#include "Generated/Messages/MEnterPostRaceFlow.hpp"
#include "Generated/Messages/MJackKnife.hpp"
#include "Generated/Messages/MNotifyKnockedOut.hpp"
#include "Generated/Messages/MNotifyLapFinished.hpp"
#include "Generated/Messages/MNotifyPlayerRep.hpp"
#include "Generated/Messages/MNotifyRacerFinished.hpp"
#include "Generated/Messages/MNotifySpeedTrap.hpp"
#include "Generated/Messages/MSetTrafficSpeed.hpp"
#include "generated/Events/EEnterEngagableTrigger.hpp"
#include "generated/Events/EFlasherGeneric.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IArticulatedVehicle.hpp"
#include "Lua/Core/LuaBindery.hpp"
#include "Lua/Core/LuaRuntime.hpp"
#include "Lua/Torqueway/LuaGameBindingData.hpp"
#include "Lua/Torqueway/LuaGameObjects.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/VehicleDB.hpp"
#include "Misc/Startup.hpp"
#include "Physics/PVehicle.hpp"
#include "Nokra/bPrintf.hpp"
#include "Support/DALSupport.hpp"
#include "Support/GameFakes.hpp"
#include "Support/LanguageSupport.hpp"
#include "Support/GameplaySupport.hpp"
#include "Support/MessageCatch.hpp"
#include "Support/RaceSupport.hpp"
#include "UCOM/UCOMFactory.hpp"
#include "World/WorldScenery.hpp"
#include "eventsys/EventSys.hpp"

// The rounding step of the sector points. It is a global shared with the game code, so the test
// that changes it puts the old value back.
extern float Twk_SectorPointsAtStakeGranularity;

namespace {

using Fakes::Log;

// A car and, for a human, the player entity that drives it. mCar is declared before mPlayer, so
// the player is destroyed first, while its car still exists. A racer that is no human has a null
// mPlayer and leaves settings unused.
struct TestRacer {
    explicit TestRacer(Log &log, bool human, int settings) : mCar(log) {
        if (human) {
            mPlayer = std::make_unique<Fakes::PlayerEntity>(log, true, settings);
            Fakes::Drive(*mPlayer, mCar);
        }
    }
    Fakes::TraceCar mCar;
    std::unique_ptr<Fakes::PlayerEntity> mPlayer;
};

class GameBindings : public ::testing::Test {
protected:
    // The old GRaceStatus::fObj is saved before the fixture makes its own race status, and
    // opponents left by an earlier test are removed so that ids and counts start from nothing. L
    // is borrowed from the runtime and is good until LuaRuntime::Shutdown.
    void SetUp() override {
        EventTest::Start();
        GOpponentManager::sOpponentManager->RemoveAllOpponents();
        mSaved = GRaceStatus::fObj;
        mRace = std::make_unique<GRaceStatus>();
        LuaRuntime::Init(0x40000);
        L = LuaRuntimeBase::mObj->GetState();
    }
    // The order matters: the bindings go before the runtime whose state they are bound in, and the
    // saved race status is put back last, once the fixture's own is gone. The queues are cleared
    // so that no event of this test reaches the next one.
    void TearDown() override {
        LuaBindery::Shutdown();
        LuaRuntime::Shutdown();
        GEvent::Shutdown();
        mRacers.clear();
        mRace.reset();
        GOpponentManager::sOpponentManager->RemoveAllOpponents();
        EventSys::ClearQueues(-1);
        GRaceStatus::fObj = mSaved;
    }
    // Not part of SetUp: a test that scripts the GEvent object calls GEvent::Init first, so that
    // the event exists when the names are bound.
    void Bind() {
        LuaBindery::Init();
        LuaBindery::fObj->BindToGameCode(L);
    }
    // The settings number is the count of racers before this one, so the first racer gets 0 and
    // the second 1. Since racers join both lists here, a racer's place in mRacers is also its
    // index in the race status, which Car(i) and the index checks rely on.
    GRacerInfo &Add(bool human) {
        mRacers.push_back(std::make_unique<TestRacer>(mLog, human, static_cast<int>(mRacers.size())));
        GRacerInfo *r = mRace->AddSimablePlayer(&mRacers.back()->mCar.mSimable);
        EXPECT_NE(r, nullptr);
        return *r;
    }
    Fakes::TraceCar &Car(int i) { return mRacers[static_cast<size_t>(i)]->mCar; }

    // Pushes Game.name (or global.name).
    void Push(const char *scope, const char *name) {
        // The scope must already be a global that can be indexed, since these lookups run outside
        // any protected call.
        lua_pushstring(L, scope);
        lua_gettable(L, LUA_GLOBALSINDEX);
        lua_pushstring(L, name);
        lua_gettable(L, -2);
        // The stack holds the scope and the value found. Moving the value below the scope and
        // popping once leaves the value alone on top.
        lua_insert(L, -2);
        lua_pop(L, 1);
    }
    // Pushes the method of a class metatable.
    void PushMethod(const char *className, const char *name) {
        // Class metatables are kept in the registry under the class name. Taking the method from
        // there needs no object, so a test can call it with a receiver of its choice, such as a
        // handle whose car is gone.
        lua_pushstring(L, className);
        lua_gettable(L, LUA_REGISTRYINDEX);
        lua_pushstring(L, name);
        lua_gettable(L, -2);
        lua_insert(L, -2);
        lua_pop(L, 1);
    }
    // Calls scope.name with the pushed arguments; the results stay pushed.
    template <class... P> void Call(const char *scope, const char *name, int results, P... args) {
        // The function has to be on the stack before its arguments, so the arguments come as
        // callables and are run here, left to right. The count given to lua_pcall is the number of
        // callables, so each must push exactly one value.
        Push(scope, name);
        (args(), ...);
        ASSERT_EQ(lua_pcall(L, static_cast<int>(sizeof...(P)), results, 0), 0) << scope << "." << name;
    }
    // RaceStatus:name(...) or, with `dot`, RaceStatus.name(...).
    template <class... P>
    void CallOn(const char *global, const char *name, bool dot, int results, P... args) {
        // A colon call passes the object as a hidden first argument. Here it is pushed by hand and
        // counted: with one Num the call has 2 arguments, and with dot set it has 1, the number
        // standing where the object should be.
        Push(global, name);
        if (!dot) {
            lua_pushstring(L, global);
            lua_gettable(L, LUA_GLOBALSINDEX);
        }
        (args(), ...);
        ASSERT_EQ(lua_pcall(L, static_cast<int>(sizeof...(P)) + (dot ? 0 : 1), results, 0), 0) << name;
    }
    // Nothing is pushed yet: the closure runs inside Call or CallOn, after the function has been
    // pushed. The other helpers of this kind work the same way.
    auto Num(float n) {
        return [this, n] { lua_pushnumber(L, n); };
    }
    // Keeps the pointer and not the text, so the string must live until the call is made.
    auto Str(const char *s) {
        return [this, s] { lua_pushstring(L, s); };
    }
    auto Nil() {
        return [this] { lua_pushnil(L); };
    }
    // The car is looked up when the closure runs, so racer i must have been added by then.
    auto Simable(int i) {
        return [this, i] { LuaPushMessageHandle(L, Car(i).Handle()); };
    }
    // lua_tonumber gives 0 for a value that is no number, so an expected 0 does not tell a nil
    // result from a real zero; PopType does.
    float PopNumber() {
        const float n = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return n;
    }
    // In Lua nil and false count as false and a number 0 counts as true, so a false here may also
    // be a nil result.
    bool PopBool() {
        const bool b = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        return b;
    }
    int PopType() {
        const int t = lua_type(L, -1);
        lua_pop(L, 1);
        return t;
    }
    // The names a table (or a class metatable) holds, "__index" left out.
    std::vector<std::string> Names(bool metatable, const char *name) {
        // A scope that is no table gives an empty list, which then fails the comparison of counts.
        lua_pushstring(L, name);
        lua_gettable(L, metatable ? LUA_REGISTRYINDEX : LUA_GLOBALSINDEX);
        std::vector<std::string> out;
        if (lua_type(L, -1) == LUA_TTABLE) {
            lua_pushnil(L);
            while (lua_next(L, -2)) {
                // The key's type is tested before lua_tostring, because that call turns a number
                // key into a string in place and would confuse the next lua_next.
                if (lua_type(L, -2) == LUA_TSTRING && std::string(lua_tostring(L, -2)) != "__index")
                    out.emplace_back(lua_tostring(L, -2));
                // Takes off the value and leaves the key, which lua_next needs to find the
                // following entry.
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
        return out;
    }

    lua_State *L = nullptr;
    // Declared before mRacers, so the log outlives the cars that were given a reference to it.
    Log mLog;
    // Racers are held by pointer so that a car keeps its address when the vector grows; the race
    // status is handed pointers to the cars' simables, and tests keep references into them.
    std::vector<std::unique_ptr<TestRacer>> mRacers;
    std::unique_ptr<GRaceStatus> mRace;
    GRaceStatus *mSaved = nullptr;
};

bool Has(const std::vector<std::string> &names, const char *name) {
    for (const std::string &n : names)
        if (n == name)
            return true;
    return false;
}

TEST_F(GameBindings, EveryListedNameIsBoundAndNoOther) {
    // The event has to exist before Bind, since the GEvent names are among those checked.
    GEvent::Init();
    Bind();
    const struct {
        bool metatable;
        const char *scope;
        const LuaGameBindingData::Entry *entries;
        int count;
        int extra; // names bound by others
    } lists[] = {
        {false, "Game", LuaGameBindingData::kGame, LuaGameBindingData::kGameCount, 0},
        {true, "GRaceStatus", LuaGameBindingData::kRaceStatus, LuaGameBindingData::kRaceStatusCount, 0},
        {true, "GRacerInfo", LuaGameBindingData::kRacer, LuaGameBindingData::kRacerCount, 0},
        {true, "GEvent", LuaGameBindingData::kEvent, LuaGameBindingData::kEventCount, 0},
        {true, "ISimable", LuaGameBindingData::kSimable, LuaGameBindingData::kSimableCount, 0},
        {true, "GMoviePlayer", LuaGameBindingData::kMoviePlayer, LuaGameBindingData::kMoviePlayerCount, 0},
    };
    for (const auto &list : lists) {
        const std::vector<std::string> names = Names(list.metatable, list.scope);
        for (int i = 0; i < list.count; ++i)
            EXPECT_TRUE(Has(names, list.entries[i].mName)) << list.scope << "." << list.entries[i].mName;
        // With each listed name found above, an equal count leaves no room for a name that is not
        // listed. A name listed twice would fail too, because the table holds it once.
        EXPECT_EQ(static_cast<int>(names.size()), list.count + list.extra) << list.scope;
    }
    EXPECT_TRUE(Has(Names(false, "Game"), "SetTimer"));
    EXPECT_TRUE(Has(Names(false, "Game"), "NotifyActivityFinsihed")) << "the name keeps its spelling";
    // Singletons are objects and not tables of functions, so they appear as global userdata.
    for (int i = 0; i < LuaGameBindingData::kSingletonsCount; ++i) {
        lua_pushstring(L, LuaGameBindingData::kSingletons[i].mName);
        lua_gettable(L, LUA_GLOBALSINDEX);
        EXPECT_EQ(PopType(), LUA_TUSERDATA) << LuaGameBindingData::kSingletons[i].mName;
    }
}

TEST_F(GameBindings, RacerNumbersWithoutARacerGiveNeutralResults) {
    Add(true);
    Add(false);
    Bind();
    // Game counts racers from 1, so with two racers 1 and 2 are good. 0 and -1 lie below the
    // range, 3 is the first number past it and 99 is far outside.
    for (float n : {0.0f, -1.0f, 3.0f, 99.0f}) {
        Call("Game", "GetRacerElement", 1, Num(n));
        EXPECT_EQ(PopType(), LUA_TNIL) << n;
        Call("Game", "GetRacerPctComplete", 1, Num(n));
        EXPECT_EQ(PopNumber(), 0.0f) << n;
        Call("Game", "RacerIsHuman", 1, Num(n));
        EXPECT_FALSE(PopBool()) << n;
        // Has no result to check; the call must simply not raise an error.
        Call("Game", "NotifySectorDomination", 0, Num(n));
        Call("Game", "GetRacerCharacter", 1, Num(n));
        EXPECT_EQ(PopType(), LUA_TNIL) << n;
    }
    // The race status counts from 0, so here 2 is already the first index without a racer,
    // although it is a good number for Game.
    for (float i : {-1.0f, 2.0f, 4.0f, 99.0f}) {
        CallOn("RaceStatus", "GetRacerInfoByIndex", false, 1, Num(i));
        EXPECT_EQ(PopType(), LUA_TNIL) << i;
    }
    CallOn("RaceStatus", "GetRacerInfoByOpponentId", false, 1, Num(12345));
    EXPECT_EQ(PopType(), LUA_TNIL) << "no racer has that opponent";
    // Racer 2 (from 1 in Game) is racer index 1 (from 0 in the race status).
    Call("Game", "GetRacerElement", 1, Num(2));
    EXPECT_EQ(LuaMessageHandleArg(L, -1), Car(1).Handle());
    lua_pop(L, 1);
    // The way back gives the script's number, from 1: car 1 is racer 2. A value that is no racer
    // gives -1, which no racer can have.
    Call("Game", "GetRacerIndex", 1, Simable(1));
    EXPECT_EQ(PopNumber(), 2.0f);
    Call("Game", "GetRacerIndex", 1, Nil());
    EXPECT_EQ(PopNumber(), -1.0f);
}

TEST_F(GameBindings, ADotForAColonOrAValueOfAnotherClassReachesNothing) {
    Add(true);
    Add(false);
    Bind();
    CallOn("RaceStatus", "GetNumRacers", false, 1);
    EXPECT_EQ(PopNumber(), 2.0f);
    CallOn("RaceStatus", "GetNumRacers", true, 1);
    EXPECT_EQ(PopNumber(), 0.0f) << "called with a dot";
    // The 8 stands in the object's place, so the method finds no race status and the racer keeps
    // its first state.
    CallOn("RaceStatus", "StateOverrideAll", true, 0, Num(8));
    EXPECT_EQ(mRace->GetRacerInfo(0)->GetState(), GRacerInfo::kState_Initial);
    // A racer value is no race status.
    CallOn("RaceStatus", "GetRacerInfoByIndex", false, 1, Num(0));
    Push("RaceStatus", "GetNumRacers");
    // The racer value from the call before is still on the stack with the method above it.
    // Swapping them makes the racer the method's first argument, as if it were the race status.
    lua_insert(L, -2);
    ASSERT_EQ(lua_pcall(L, 1, 1, 0), 0);
    EXPECT_EQ(PopNumber(), 0.0f);
    // Wrong argument types: a table for the object, a string for the lap.
    Catch<MNotifyLapFinished> laps("Gameplay");
    Call(
        "Game", "NotifyLapFinished", 0, [this] { lua_newtable(L); }, Str("one"));
    Call("Game", "NotifyRacerFinished", 0, Num(1));
    // Delivers what was queued. Without it an empty catch would prove nothing, since a posted
    // message could still be waiting.
    EventSys::Flush(0);
    EXPECT_TRUE(laps.mGot.empty());
}

TEST_F(GameBindings, TheOneArgumentStateChecksAreTheOnesScriptsReach) {
    GRacerInfo &a = Add(true);
    Add(false);
    Bind();
    a.SetState(GRacerInfo::kState_Racing);
    // The second argument changes nothing: for a good racer number and for 99 alike the result is
    // that of the one-argument check of the race status.
    for (float who : {0.0f, 1.0f, 2.0f, 99.0f}) {
        CallOn("RaceStatus", "StateCheckFirst", false, 1, Num(8), Num(who));
        EXPECT_EQ(PopBool(), mRace->StateCheckFirst(8)) << who;
        CallOn("RaceStatus", "StateCheckAny", false, 1, Num(8), Num(who));
        EXPECT_EQ(PopBool(), mRace->StateCheckAny(8)) << who;
    }
    CallOn("RaceStatus", "StateCheckAll", false, 1, Num(8));
    // One racer was set to racing and the other was not, so the check over the whole field fails
    // until StateOverrideAll has changed both.
    EXPECT_FALSE(PopBool());
    CallOn("RaceStatus", "StateOverrideAll", false, 0, Num(8));
    CallOn("RaceStatus", "StateCheckAll", false, 1, Num(8));
    EXPECT_TRUE(PopBool());
}

TEST_F(GameBindings, SectorPointsRoundUpToTheGranularity) {
    Bind();
    const float saved = Twk_SectorPointsAtStakeGranularity;
    const struct {
        // Points are seconds times points per second, rounded up to a multiple of the granularity.
        // 2.5 s at 3 is 7.5, which gives 8 in steps of 1 and 10 in steps of 5; 2 s at 3 is exactly
        // 6 and stays. Zero or negative time gives 0.
        float granularity, seconds, perSecond, points;
    } cases[] = {
        {1.0f, 2.5f, 3, 8}, {1.0f, 2.0f, 3, 6}, {5.0f, 2.5f, 3, 10}, {1.0f, 0.0f, 3, 0}, {1.0f, -2.0f, 3, 0}};
    for (const auto &c : cases) {
        Twk_SectorPointsAtStakeGranularity = c.granularity;
        Call("Game", "CalculateSectorPoints", 1, Nil(), Num(c.seconds), Num(c.perSecond));
        EXPECT_EQ(PopNumber(), c.points) << c.seconds << " s at " << c.perSecond << " by " << c.granularity;
    }
    Twk_SectorPointsAtStakeGranularity = saved;
}

TEST_F(GameBindings, AChanceOfRainBelowOnePercentTurnsRainOff) {
    Bind();
    const float saved = GetOverRideRainIntensity();
    for (const auto &c :
         {std::pair{0.005f, -1.0f}, {-3.0f, -1.0f}, {0.01f, 0.0f}, {0.5f, 0.0f}, {7.0f, 0.0f}}) {
        // 99 is neither of the two expected results, so the call itself must have written the
        // value that is read back. The limit belongs to the upper side: 0.01 gives 0 and 0.005
        // gives -1.
        SetOverRideRainIntensity(99.0f);
        Call("Game", "SetChanceOfRain", 0, Num(c.first));
        EXPECT_EQ(GetOverRideRainIntensity(), c.second) << c.first;
    }
    SetOverRideRainIntensity(saved);
}

TEST_F(GameBindings, AFinishIsToldOnceWithItsReasonAndAKnockoutOnce) {
    GRacerInfo &a = Add(true);
    GRacerInfo &b = Add(true);
    Bind();
    Catch<MNotifyRacerFinished> finished("Gameplay");
    Catch<MNotifyKnockedOut> knocked("Gameplay");
    // The reason of a finish follows from the racer's state at the call: a racer still in the
    // countdown has made a false start, one that is racing has crossed the line.
    a.SetState(GRacerInfo::kState_Countdown);
    b.SetState(GRacerInfo::kState_Racing);
    Call("Game", "NotifyRacerFinished", 0, Simable(0));
    Call("Game", "NotifyRacerFinished", 0, Simable(1));
    EventSys::Flush(0);
    ASSERT_EQ(finished.mGot.size(), 2u);
    EXPECT_EQ(finished.mGot[0].fRacer, Car(0).Handle());
    EXPECT_EQ(finished.mGot[0].fReason, static_cast<int>(GRacerInfo::kReason_FalseStart))
        << "in the countdown";
    EXPECT_EQ(finished.mGot[1].fReason, static_cast<int>(GRacerInfo::kReason_CrossedFinish));
    // A racer that has finished is not told again; nor is a crashing one.
    b.FinishRace(GRacerInfo::kReason_CrossedFinish);
    a.SetFlag(GRacerInfo::kFlag_Crashing);
    Call("Game", "NotifyRacerFinished", 0, Simable(1));
    Call("Game", "NotifyRacerFinished", 0, Simable(0));
    EventSys::Flush(0);
    EXPECT_EQ(finished.mGot.size(), 2u);
    // The flag is taken off again so that the knockout below is judged without it.
    a.ClearFlag(GRacerInfo::kFlag_Crashing);
    Call("Game", "KnockoutRacer", 0, Simable(0));
    EventSys::Flush(0);
    ASSERT_EQ(knocked.mGot.size(), 1u);
    EXPECT_EQ(knocked.mGot[0].fRacer, Car(0).Handle());
    // The message adapter gives the knocked-out racer its reason; after
    // that neither name knocks it out again.
    a.SetFinishReason(GRacerInfo::kReason_KnockedOut);
    Call("Game", "KnockoutRacer", 0, Simable(0));
    Call("Game", "TotalRacer", 0, Simable(0));
    EventSys::Flush(0);
    EXPECT_EQ(knocked.mGot.size(), 1u);
}

TEST_F(GameBindings, ALapIsPostedWithItsTimeAndTheNextLapStarts) {
    GRacerInfo &a = Add(true);
    Bind();
    Catch<MNotifyLapFinished> laps("Gameplay");
    // Gives the lap timer a known time, which must appear both in the message and in the race
    // status.
    a.mLapTimer.Reset(12.5f);
    Call("Game", "NotifyLapFinished", 0, Simable(0), Num(1));
    EventSys::Flush(0);
    ASSERT_EQ(laps.mGot.size(), 1u);
    EXPECT_EQ(laps.mGot[0].fRacer, Car(0).Handle());
    EXPECT_EQ(laps.mGot[0].fLap, 1);
    EXPECT_EQ(laps.mGot[0].fLapTime, 12.5f);
    // The script's lap 1 is read back with 0, since the race status counts laps and racers from 0.
    EXPECT_EQ(mRace->GetLapTime(0, 0, false), 12.5f);
}

TEST_F(GameBindings, HiddenRacersShareTheVisibleRacersSlots) {
    for (int i = 0; i < 4; ++i) {
        GRacerInfo &r = Add(false);
        // The opponents get ids 10 to 13, and racer i stands at x = i, so the x a car is moved to
        // tells whose place it was given.
        GIOpponent *o =
            GOpponentManager::sOpponentManager->CreateLocalAI(0, 10u + static_cast<unsigned>(i), i);
        r.SetOpponent(o);
        Car(i).mBody.mPosition = UMath::Vector3(static_cast<float>(i), 0, 0);
    }
    // Racers 1 and 3 hidden: racer 1 takes slot 1 mod 2, racer 3 slot 3 mod 2.
    mRace->GetRacerInfo(1)->GetOpponent()->SetHidden(true);
    mRace->GetRacerInfo(3)->GetOpponent()->SetHidden(true);
    Bind();
    Call("Game", "ForceGridPlacement", 0);
    // The visible racers hold the slots and are not moved themselves.
    EXPECT_TRUE(Car(0).mVehicle.mGroundedAt.empty());
    ASSERT_EQ(Car(1).mVehicle.mGroundedAt.size(), 1u);
    ASSERT_EQ(Car(3).mVehicle.mGroundedAt.size(), 1u);
    // Racers 0 and 2 are visible and fill slots 0 and 1. Racer 1 takes slot 1 mod 2 = 1, racer 3
    // takes 3 mod 2 = 1, so both go to racer 2's place at x = 2.
    EXPECT_EQ(Car(1).mVehicle.mGroundedAt[0].x, 2.0f) << "slot 1: the second visible racer";
    EXPECT_EQ(Car(3).mVehicle.mGroundedAt[0].x, 2.0f);
    // With every racer hidden no slot is filled and nothing moves.
    for (int i = 0; i < 4; ++i)
        mRace->GetRacerInfo(i)->GetOpponent()->SetHidden(true);
    // With no visible racer the slot count is 0 and there is nothing to take a remainder by, so
    // the call must stop before that. The sizes are unchanged from the first placement.
    Call("Game", "ForceGridPlacement", 0);
    EXPECT_EQ(Car(1).mVehicle.mGroundedAt.size(), 1u);
    EXPECT_TRUE(Car(0).mVehicle.mGroundedAt.empty());
    // The opponent's id finds its racer.
    CallOn("RaceStatus", "GetRacerInfoByOpponentId", false, 1, Num(12));
    EXPECT_EQ(PopType(), LUA_TUSERDATA);
}

TEST_F(GameBindings, SectorsOfARaceWithoutSectorsStartNoTimer) {
    GRacerInfo &a = Add(true);
    Bind();
    mRace->SetNumSectors(0);
    // The race has 0 sectors while the script names sector 3, so there is no next sector to time.
    Call("Game", "NotifySectorCompleted", 0, Simable(0), Num(3));
    EXPECT_FALSE(a.mSectorTimer.IsRunning());
}

TEST_F(GameBindings, AOneHeatEventIsBothFirstAndLastHeat) {
    // The direct race start's event runs one heat.
    const int skip = SkipFE;
    // Set just for GEvent::Init, which reads it, and put back at once so that neither the rest of
    // the test nor later tests see it.
    SkipFE = 1;
    GEvent::Init();
    SkipFE = skip;
    ASSERT_EQ(GEvent::Get()->GetNumHeats(), 1);
    Bind();
    // With one heat the first is also the last, so both are true while the event does not count as
    // multi-heat.
    for (const char *m : {"IsFirstHeat", "IsLastHeat"}) {
        CallOn("GEvent", m, false, 1);
        EXPECT_TRUE(PopBool()) << m;
    }
    CallOn("GEvent", "IsMultiHeat", false, 1);
    EXPECT_FALSE(PopBool());
}

// Scripts run a three-heat event through the event's methods: Prepare takes
// the opponents that race, the heat queries follow the heats the adapters
// move on, Tally totals each heat and ranks by the best time, Reset starts
// the heats again with the field kept, and Cleanup ends the event.
TEST_F(GameBindings, AScriptRunsAThreeHeatEventThroughItsMethods) {
    const int skip = SkipFE;
    SkipFE = 0;
    GEvent::Init();
    SkipFE = skip;
    GEvent &event = *GEvent::Get();
    event.SetHeats(3, true);
    GOpponentManager &manager = *GOpponentManager::sOpponentManager;
    GIOpponent *a = manager.CreateLocalHuman("a", 1), *b = manager.CreateLocalHuman("b", 2);
    // Known to the manager but never entered in the race, so Prepare must pass it over and take 2
    // of the 3 opponents.
    manager.CreateLocalHuman("watching", 3);
    a->EnterRace();
    b->EnterRace();
    Bind();
    // Asks one of the event's yes-or-no methods through the script, so the loop below tests the
    // bound methods and not the C++ ones.
    auto ask = [&](const char *m) {
        CallOn("GEvent", m, false, 1);
        return PopBool();
    };
    CallOn("GEvent", "Prepare", false, 0);
    ASSERT_EQ(event.GetOpponentCount(), 2) << "only the racing opponents";
    EXPECT_TRUE(ask("IsMultiHeat"));
    // Each heat's times of a and b; b is faster in the second heat.
    const float times[3][2] = {{10.0f, 12.0f}, {11.0f, 9.0f}, {13.0f, 14.0f}};
    for (int heat = 0; heat < 3; ++heat) {
        ASSERT_TRUE(event.IsValidHeat());
        EXPECT_EQ(ask("IsFirstHeat"), heat == 0) << heat;
        EXPECT_EQ(ask("IsLastHeat"), heat == 2) << heat;
        GIOpponent *who[2] = {a, b};
        for (int i = 0; i < 2; ++i) {
            GEvent::HeatStats s;
            // Ranks the two within the heat: a wins the first with 10 against 12, b the second
            // with 9 against 11, a the third with 13 against 14.
            s.mRanking = (times[heat][i] < times[heat][1 - i]) ? 1 : 2;
            s.mResult = s.mRaceTime = times[heat][i];
            s.mReason = GRacerInfo::kReason_Completed;
            event.Store(who[i], &s);
        }
        // One pass moves the event on by a heat, so the heat is valid at the top of each of the
        // three passes and no longer valid after the last.
        CallOn("GEvent", "Tally", false, 0);
    }
    EXPECT_FALSE(event.IsValidHeat());
    // The total is the best heat and not the sum. Summed, a would lead with 34 s against 35 s; by
    // best time b leads with 9 s against 10 s, and the rankings below follow that.
    EXPECT_FLOAT_EQ(event.GetStat(a, GEvent::kTotalColumn)->mRaceTime, 10.0f);
    EXPECT_FLOAT_EQ(event.GetStat(b, GEvent::kTotalColumn)->mRaceTime, 9.0f);
    EXPECT_EQ(event.GetStat(b, GEvent::kTotalColumn)->mRanking, 1);
    EXPECT_EQ(event.GetStat(a, GEvent::kTotalColumn)->mRanking, 2);
    CallOn("GEvent", "Reset", false, 0);
    // After a reset the current heat is -1, and the event still counts as having a valid heat,
    // because the heats are about to start and not over.
    EXPECT_EQ(event.GetCurrentHeat(), -1);
    EXPECT_EQ(event.GetStat(b, GEvent::kTotalColumn)->mRaceTime, 0.0f);
    EXPECT_EQ(event.GetOpponentCount(), 2);
    EXPECT_TRUE(event.IsValidHeat()) << "the heats start again";
    CallOn("GEvent", "Cleanup", false, 0);
    // Cleanup empties the event's own list; the opponents themselves belong to the manager, which
    // still finds human 1.
    EXPECT_EQ(event.GetOpponentCount(), 0);
    EXPECT_FALSE(ask("IsMultiHeat"));
    EXPECT_FALSE(event.IsValidHeat());
    EXPECT_NE(manager.Find(1), nullptr) << "a human stays";
}

TEST_F(GameBindings, ASimulatedObjectValueOutlivesItsObject) {
    Add(true);
    Bind();
    Call("Game", "GetRacerElement", 1, Num(1));
    PushMethod("ISimable", "IsPlayer");
    // Passes a copy of the value, so the original stays on the stack for the second call.
    lua_pushvalue(L, -2);
    ASSERT_EQ(lua_pcall(L, 1, 1, 0), 0);
    EXPECT_TRUE(PopBool());
    // The result has been popped, so the top is the value itself. Its index is kept because the
    // position counted from the top changes once the method is pushed.
    const int value = lua_gettop(L);
    // Destroys the car while the script's value still exists. The value holds a handle and no
    // pointer, so the method looks the object up, finds none and answers false.
    mRacers.clear(); // the car is gone
    PushMethod("ISimable", "IsPlayer");
    lua_pushvalue(L, value);
    ASSERT_EQ(lua_pcall(L, 1, 1, 0), 0);
    EXPECT_FALSE(PopBool()) << "a stale handle reaches no object";
    lua_settop(L, value - 1);
}

TEST_F(GameBindings, ThePostRaceFlowPrintsEachRacersResultBestFirst) {
    RaceTest::SummaryRace circuit;
    circuit.mIndex.mRaceType = 6;
    circuit.mIndex.mNumLaps = 1;
    mRace->SetRaceParameters(&circuit.mRace);
    GRacerInfo &a = Add(true);
    GRacerInfo &b = Add(true);
    a.SetName("slow");
    b.SetName("fast");
    // The slower racer is added first, so an output in the order of joining would fail the test.
    a.SetRaceTime(20.0f);
    b.SetRaceTime(12.5f);
    a.FinishRace(GRacerInfo::kReason_CrossedFinish);
    b.FinishRace(GRacerInfo::kReason_CrossedFinish);
    // Set again after FinishRace, so the printed times are these two whatever FinishRace stored.
    a.SetRaceTime(20.0f);
    b.SetRaceTime(12.5f);
    Bind();
    // Static because the print hook below is a plain function pointer: its lambda can capture
    // nothing and must reach the text without that. It is cleared first, as a static keeps its
    // text if the test is repeated.
    static std::string out;
    out.clear();
    const bUserPutStringFunction saved = bGetUserPutStringFunction();
    const int enabled = EnableReleasePrintf;
    EnableReleasePrintf = 1;
    bSetUserPutStringFunction([](int, const char *text) {
        out += text;
        return 1;
    });
    Call("Game", "EnterPostRaceFlow", 0);
    // The hook and the switch are put back before the first ASSERT, which could otherwise leave
    // the test with the output still redirected.
    bSetUserPutStringFunction(saved);
    EnableReleasePrintf = enabled;
    const size_t fast = out.find("GRaceStatus: result 1: \"fast\", crossed the finish, 12.50 s");
    const size_t slow = out.find("GRaceStatus: result 2: \"slow\", crossed the finish, 20.00 s");
    ASSERT_NE(fast, std::string::npos) << out;
    ASSERT_NE(slow, std::string::npos) << out;
    // Both lines were found; this checks that the winner's stands earlier in the output.
    EXPECT_LT(fast, slow);
}

TEST_F(GameBindings, ThePostRaceFlowOfAQuickRaceIsToldAtOnce) {
    Add(true);
    Bind();
    Catch<MEnterPostRaceFlow> flow("Gameplay");
    // No race parameters were set, and EventSys::Flush is not called, so the message must have
    // arrived during the call.
    Call("Game", "EnterPostRaceFlow", 0);
    EXPECT_EQ(flow.mGot.size(), 1u) << "sent, not queued";
}

// A car's driver with a pursuit target and offset of its own.
class PursuingDriver : public IVehicleAI {
public:
    // Attaches the driver interface to the given object, which is how the bindings find a driver
    // by starting from the car.
    PursuingDriver(UCOM::Object *o, ISimable *self) : IVehicleAI(o), mTarget(self) {}
    void SetDriverStyle(DriverStyle) override {}
    bool GetForceBrakeLightsOn() const override { return false; }
    AITarget *GetPursuitTarget() const override { return &mTarget; }
    UMath::Vector3 *GetPursuitOffset() override { return &mOffset; }
    // Mutable because GetPursuitTarget is const and yet hands out a target that can be changed.
    mutable AITarget mTarget;
    UMath::Vector3 mOffset{1, 2, 3};
};

TEST_F(GameBindings, APursuitTargetAndOffsetGoToTheCarsDriver) {
    Add(false);
    Add(false);
    Bind();
    PursuingDriver driver(&Car(0), &Car(0).mSimable);
    // The second car must be registered as a target before the script names it, and it is
    // unregistered at the end while it still exists.
    ASSERT_TRUE(AITarget::Register(&Car(1).mSimable));
    Call("Game", "SetPursuitTarget", 0, Simable(0), Simable(1));
    EXPECT_TRUE(driver.mTarget.IsTarget(&Car(1).mSimable));
    // The offset's x and z; its height stays.
    Call("Game", "SetPursuitOffset", 0, Simable(0), Num(4), Num(-5));
    EXPECT_EQ(driver.mOffset.x, 4.0f);
    EXPECT_EQ(driver.mOffset.y, 2.0f);
    EXPECT_EQ(driver.mOffset.z, -5.0f);
    // A car without a driver, or no target, changes nothing.
    Call("Game", "SetPursuitTarget", 0, Simable(1), Simable(0));
    Call("Game", "SetPursuitOffset", 0, Simable(1), Num(9), Num(9));
    Call("Game", "SetPursuitTarget", 0, Simable(0), Nil());
    EXPECT_TRUE(driver.mTarget.IsTarget(&Car(1).mSimable));
    EXPECT_EQ(driver.mOffset.x, 4.0f);
    AITarget::UnRegister(&Car(1).mSimable);
}

// A character's spawned car, and the trailer it may tow.
struct TowingCar : Fakes::Car {
    class Hitch : public IArticulatedVehicle {
    public:
        explicit Hitch(UCOM::Object *o) : IArticulatedVehicle(o) {}
        IVehicle *GetTrailer() const override { return mTrailer; }
        void SetHitch(bool) override {}
        bool Pose() override { return false; }
        bool IsHitched() const override { return mTrailer != nullptr; }
        // Null means that nothing is towed. The test sets it directly, and IsHitched and
        // GetTrailer both follow it.
        IVehicle *mTrailer = nullptr;
    };
    // The hitch attaches itself to the car, whose base has been built by then, so the interface
    // can be found from the car object.
    TowingCar(Fakes::Log &log, uint32_t worldID) : Car(log, worldID), mHitch(this) {}
    Hitch mHitch;
};

// A global, like the list of cars, because the factory calls a plain function that takes nothing
// but the parameters and so cannot be handed a log.
Fakes::Log gCharacterLog;
std::vector<std::unique_ptr<TowingCar>> gCharacterCars;

// Stands in for the vehicle factory. Parameters that hold no VehicleParams give null. The list
// keeps ownership and the caller gets a bare pointer, so the cars must stay in the list until
// gameplay has ended. World ids run from 900, so the first car is 900.
ISimable *MakeCharacterCar(Sim::Param p) {
    if (!p.Fetch<VehicleParams>())
        return nullptr;
    gCharacterCars.push_back(
        std::make_unique<TowingCar>(gCharacterLog, 900u + static_cast<uint32_t>(gCharacterCars.size())));
    return &gCharacterCars.back()->mSimable;
}

// The character functions reach the car a character has spawned: a jack
// knife and a traffic speed addressed to its world id on the AI's port, a
// stimulus to its trailer when it tows one, else to itself. A character
// with no car, or a value that is no character, reaches nothing.
TEST_F(GameBindings, ACharactersFunctionsReachItsSpawnedCar) {
    GameplayTest::GameplayData data(
        "collection gameplay driver parent character\nTemplate 0\nTemplateBinding "
        "4\nCarType vantor\ncollection gameplay idle parent character\nTemplate "
        "0\nTemplateBinding 4\nCarType vantor\n");
    // Registers the function above under the name PVehicle for as long as proto exists, so it must
    // be in place before a character spawns.
    UCOM::Factory<Sim::Param, ISimable, UCrc32>::Prototype proto{UCrc32(stringhash32("PVehicle")),
                                                                 &MakeCharacterCar};
    data.Manager().BeginGameplay();
    Bind();
    GCharacter *driver = data.Get<GCharacter>("driver");
    GCharacter *idle = data.Get<GCharacter>("idle");
    ASSERT_TRUE(driver && idle);
    // Spawns one of the two. The idle character shares the same data and gets no car, which makes
    // it the case without one below.
    driver->Spawn(UMath::Vector3(1, 2, 3), UMath::Vector3(0, 0, 1), nullptr, 0.0f);
    ASSERT_EQ(gCharacterCars.size(), 1u);
    TowingCar &car = *gCharacterCars[0];
    auto Character = [this](GCharacter *c) {
        // Pushed as the base type GRuntimeInstance, so the bound function has to find out by
        // itself whether the instance is a character.
        return [this, c] { LuaBind::PushObject<GRuntimeInstance>(L, c); };
    };
    Catch<MJackKnife> knives("AIAction");
    Catch<MSetTrafficSpeed> speeds("AIAction");
    // The messages are addressed to a car's world id. The catches take them with the id filter
    // off, and the id is checked afterwards.
    Zodeze::Handler::SetIDFilter(knives.mHandle, false);
    Zodeze::Handler::SetIDFilter(speeds.mHandle, false);
    EventSys::ClearQueues(-1);
    // Spawning may have logged and queued things of its own. Clearing both here leaves just what
    // the script calls cause.
    gCharacterLog.clear();
    // Both characters get the same calls, so a count of one for each message shows that the idle
    // one caused nothing.
    for (GCharacter *c : {driver, idle}) {
        Call("Game", "JackKnife", 0, Character(c));
        Call("Game", "SetTrafficSpeed", 0, Character(c), Num(30), Num(55));
        Call("Game", "SendCharacterStimulus", 0, Character(c), Str("horn"));
    }
    Call("Game", "JackKnife", 0, Nil());
    Call("Game", "SetTrafficSpeed", 0, Str("driver"), Num(1), Num(1));
    EventSys::Flush(0);
    ASSERT_EQ(knives.mGot.size(), 1u);
    EXPECT_EQ(knives.mGot[0].GetID(), 900u);
    ASSERT_EQ(speeds.mGot.size(), 1u);
    EXPECT_EQ(speeds.mGot[0].GetID(), 900u);
    EXPECT_EQ(speeds.mGot[0].fSpeedDefault, 30.0f);
    EXPECT_EQ(speeds.mGot[0].fSpeedHighway, 55.0f);
    EXPECT_EQ(speeds.mGot[0].fFixSpeed, 1u);
    const std::string horn = "ProcessStimulus(" + std::to_string(EventSys::Hash32("horn").Value) + ")";
    // The whole log is compared, so a second stimulus or any other call on the car would fail as
    // well.
    EXPECT_EQ(gCharacterLog, (Fakes::Log{horn}));
    // Towing a trailer, the trailer hears it.
    Fakes::Log trailerLog;
    Fakes::Car trailer(trailerLog, 950);
    car.mHitch.mTrailer = &trailer.mVehicle;
    gCharacterLog.clear();
    Call("Game", "SendCharacterStimulus", 0, Character(driver), Str("horn"));
    EXPECT_TRUE(gCharacterLog.empty());
    EXPECT_EQ(trailerLog, (Fakes::Log{horn}));
    // The trailer is a local of this test while the car lives in a global list, so the link is cut
    // before gameplay ends.
    car.mHitch.mTrailer = nullptr;
    EventSys::ClearQueues(-1);
    data.Manager().EndGameplay();
    gCharacterCars.clear();
}

// An engagable trigger queues the event of the race its TargetActivity
// names; a trigger naming no race queues nothing. A gate is an active menu
// gate while its icon is shown; any other trigger never is.
TEST_F(GameBindings, AnEngagableTriggerQueuesItsRaceAndAShownGateIsAnActiveMenuGate) {
    RaceTest::RaceData data("collection gameplay sprint parent race\nTemplate 0\nEventID sprint\n"
                            "collection gameplay sprint_gate parent trigger\nTemplate 0\nTemplateBinding 6\n"
                            "TargetActivity sprint\n"
                            "collection gameplay lost_gate parent trigger\nTemplate 0\nTemplateBinding 6\n"
                            "TargetActivity nowhere\n"
                            "collection gameplay 0x73049919 parent trigger\nTemplate 1\n"
                            "collection gameplay lot_gate parent 0x73049919\nTemplate 0\nTemplateBinding 6\n"
                            "Position 5 6 0\n");
    GManager &m = data.Manager();
    // Set before BeginGameplay, so the triggers and their icons start up in a roaming game.
    mRace->mPlayMode = GRaceStatus::kPlayMode_Roaming;
    m.BeginGameplay();
    Bind();
    const GRaceParameters *sprint = data.Race("sprint");
    GTrigger *gate = data.Data().Get<GTrigger>("sprint_gate");
    GTrigger *lost = data.Data().Get<GTrigger>("lost_gate");
    GTrigger *lot = data.Data().Get<GTrigger>("lot_gate");
    ASSERT_TRUE(sprint && gate && lost && lot);
    ASSERT_NE(lot->mIcon, nullptr);
    auto Trigger = [this](GTrigger *t) { return [this, t] { LuaBind::PushObject<GRuntimeInstance>(L, t); }; };
    EventSys::ClearQueues(-1);
    Call("Game", "EnterEngagableTrigger", 0, Trigger(gate));
    Call("Game", "EnterEngagableTrigger", 0, Trigger(lost));
    Call("Game", "EnterEngagableTrigger", 0, Nil());
    std::vector<int> entered;
    // Reads the queue without delivering it. The name is checked before the cast, since the
    // event's type is known by nothing else, and the limit of 16 ends the loop even if popping
    // brought new events.
    for (int i = 0; i < 16 && !EventTest::PeekNext(0).empty(); ++i) {
        if (EventTest::PeekNext(0) == "EEnterEngagableTrigger")
            entered.push_back(reinterpret_cast<const EEnterEngagableTrigger *>(EventTest::Q(0).mDeletionPoint)
                                  ->fEngagableActivityHash);
        EventSys::Pop(0);
    }
    // One entry for three calls: the gate whose race does not exist and the nil queue nothing.
    EXPECT_EQ(entered, (std::vector<int>{static_cast<int>(sprint->GetEventHash())}));
    auto Active = [&](GTrigger *t) {
        Call("Game", "IsActiveMenuGate", 1, Trigger(t));
        return PopBool();
    };
    // No cinematic plays here (a cinematic shows no icons), whatever an
    // earlier test left.
    INIS *const nis = INIS::mInstance;
    INIS::mInstance = nullptr;
    lot->mIcon->Hide();
    // Showing or hiding the icon is just the request; these two updates, availability first, work
    // out whether it is visible, so both are repeated after Show.
    m.UpdateTriggerAvailability();
    m.UpdateIconVisibility();
    EXPECT_FALSE(Active(lot)) << "its icon hidden";
    lot->mIcon->Show();
    m.UpdateTriggerAvailability();
    m.UpdateIconVisibility();
    // Read while the cinematic pointer is null and kept, so that the pointer can be put back
    // before an ASSERT could leave the test.
    const bool visible = m.GetIsIconVisible(lot->mIcon);
    INIS::mInstance = nis;
    ASSERT_TRUE(visible);
    EXPECT_TRUE(Active(lot));
    EXPECT_FALSE(Active(gate)) << "no gate";
    Call("Game", "IsActiveMenuGate", 1, Nil());
    EXPECT_FALSE(PopBool());
    EventSys::ClearQueues(-1);
    m.EndGameplay();
}

// A zone's menu action: free roam starts at the zone's respawn marker; the
// safehouse's start too when the player stands in the safehouse's zone, and
// the zone's menu is selected. With no menu zone on the display only the
// safehouse's gate gives the safehouse's start; with no player nothing
// changes.
TEST_F(GameBindings, AZonesMenuActionSetsWhereFreeRoamStarts) {
    GameplayTest::GameplayData data("collection gameplay home parent marker\nTemplate 0\nTemplateBinding 5\n"
                                    "collection gameplay lot parent marker\nTemplate 0\nTemplateBinding 5\n"
                                    "collection gameplay zone parent trigger\nTemplate 0\nTemplateBinding 6\n"
                                    "RespawnMarker lot\n"
                                    "collection gameplay 0x326427BB parent trigger\nTemplate 1\n"
                                    "collection gameplay home_gate parent 0x326427BB\nTemplate 0\n"
                                    "TemplateBinding 6\nRespawnMarker home\n");
    GManager &m = data.Manager();
    m.BeginGameplay();
    Bind();
    GTrigger *zone = data.Get<GTrigger>("zone");
    GTrigger *gate = data.Get<GTrigger>("home_gate");
    ASSERT_TRUE(zone && gate && gate->mIcon);
    const uint32_t home = Attrib::StringToKey("home"), lot = Attrib::StringToKey("lot");
    auto Act = [this](GTrigger *t) {
        Call("Game", "DoZoneMenuAction", 0, [this, t] { LuaBind::PushObject<GRuntimeInstance>(L, t); });
    };
    // Counts the selection events and empties the queue as it goes, so each count covers what came
    // since the last one. Its first result of 1 also shows that the call without a player selected
    // nothing.
    auto Selected = [] {
        int n = 0;
        for (int i = 0; i < 16 && !EventTest::PeekNext(0).empty(); ++i) {
            n += EventTest::PeekNext(0) == "ESelectEngagableTrigger";
            EventSys::Pop(0);
        }
        return n;
    };
    EventSys::ClearQueues(-1);
    m.mFreeRoamStartMarker = m.mFreeRoamFromSafeHouseStartMarker = 0;
    Act(zone);
    EXPECT_EQ(m.mFreeRoamStartMarker, 0u) << "no player";
    // A display with a menu zone.
    Fakes::PlayerEntity player(mLog, true, 0);
    Fakes::Display display(mLog);
    player.mPlayer.mHud = &display.mHud;
    // The player counts as inside the safehouse's zone with 2 here, and as outside with 0 below.
    display.mZone.mInside = 2;
    Act(zone);
    EXPECT_EQ(m.mFreeRoamStartMarker, lot);
    EXPECT_EQ(m.mFreeRoamFromSafeHouseStartMarker, lot) << "inside the safehouse's zone";
    EXPECT_EQ(Selected(), 1);
    display.mZone.mInside = 0;
    // Even the safehouse's own gate leaves the safehouse's start alone here: with a menu zone on
    // the display, where the player stands decides, and not which gate was used.
    Act(gate);
    EXPECT_EQ(m.mFreeRoamStartMarker, home);
    EXPECT_EQ(m.mFreeRoamFromSafeHouseStartMarker, lot) << "outside it";
    EXPECT_EQ(Selected(), 1);
    // A display without one: the safehouse's gate alone.
    struct BareDisplay : UCOM::Object {
        explicit BareDisplay(Fakes::Log &log) : mHud(this, log) {}
        Fakes::Hud mHud;
    } bare(mLog);
    player.mPlayer.mHud = &bare.mHud;
    // Back to 0, so that the lot left from before is not taken for a new result.
    m.mFreeRoamFromSafeHouseStartMarker = 0;
    Act(zone);
    EXPECT_EQ(m.mFreeRoamStartMarker, lot);
    EXPECT_EQ(m.mFreeRoamFromSafeHouseStartMarker, 0u);
    Act(gate);
    EXPECT_EQ(m.mFreeRoamFromSafeHouseStartMarker, home);
    EXPECT_EQ(Selected(), 0);
    EventSys::ClearQueues(-1);
    m.EndGameplay();
}

// A bounty goes on the career record of the player's current car, and the
// stable's new total is posted for the player's car; the total is what the
// script reads. Without a player, or without a current car with a record,
// nothing changes.
TEST_F(GameBindings, ABountyGoesOnTheCurrentCarsRecordAndItsTotalIsPosted) {
    DALTest::EnsureOptions();
    FE::Career::FECareer::CreateInstance();
    FEPlayerCarDB &stable = UserProfile::Get(0)->GetCarStable();
    FECarRecord *car = stable.CreateNewCarRecord();
    FECareerRecord *record = stable.CreateNewCareerRecord();
    ASSERT_TRUE(car && record);
    // The car refers to its career record by handle, and the bounty is found through this link.
    car->CareerHandle = record->Handle;
    // A customisable car of the career's region (0xF0002), as the stable counts them.
    car->FilterBits = 0xF0002;
    int current = 0;
    gTheDALManager.GetInt(DAL_CAREER_CAR, current);
    ASSERT_TRUE(gTheDALManager.SetInt(DAL_CAREER_CAR, static_cast<int>(car->Handle)));
    // The stable may already hold other cars with bounty, so the checks compare against this
    // starting total and not against 0.
    const int before = static_cast<int>(stable.GetTotalBounty());
    Bind();
    Catch<MNotifyPlayerRep> rep("Gameplay");
    auto Bounty = [this] {
        Call("Game", "GetPlayerBounty", 1);
        return static_cast<int>(PopNumber());
    };
    EXPECT_EQ(Bounty(), 0) << "no player";
    Call("Game", "AwardPlayerBounty", 0, Num(100));
    // Joins after the names are bound: the bindings look for the player at each call.
    Add(true);
    EXPECT_EQ(Bounty(), before);
    Call("Game", "AwardPlayerBounty", 0, Num(250));
    EventSys::Flush(0);
    // 250 and not 350, so the award of 100 made without a player was dropped and not saved up.
    EXPECT_EQ(record->Bounty, 250u);
    ASSERT_EQ(rep.mGot.size(), 1u);
    EXPECT_EQ(rep.mGot[0].fRacer, Car(0).Handle());
    EXPECT_EQ(rep.mGot[0].fRepPoints, before + 250);
    EXPECT_EQ(Bounty(), before + 250);
    // A current car without a career record.
    car->CareerHandle = 255;
    Call("Game", "AwardPlayerBounty", 0, Num(5));
    EventSys::Flush(0);
    EXPECT_EQ(rep.mGot.size(), 1u);
    EXPECT_EQ(record->Bounty, 250u);
    gTheDALManager.SetInt(DAL_CAREER_CAR, current);
    // The stable belongs to the user profile and outlives the test, so both entries are marked
    // free again.
    record->Handle = 255;
    car->Handle = FECarRecord::kFree;
}

// A script's default view: the driving camera before it is kept and comes
// back when the override ends, unless the player chose a camera in between;
// a view name the table does not know is only remembered.
TEST_F(GameBindings, ADefaultCameraOverrideKeepsThePlayersCameraToComeBack) {
    DALTest::EnsureOptions();
    Bind();
    auto Camera = [] {
        // Starts at a value that is no camera, so a failed read cannot pass for a good one.
        int c = -1;
        EXPECT_TRUE(gTheDALManager.GetInt(DAL_OPTIONS_CAMERA, c, 0));
        return c;
    };
    int saved = Camera();
    ASSERT_TRUE(gTheDALManager.SetInt(DAL_OPTIONS_CAMERA, PSC_FAR, 0));
    Call("Game", "ActivateDefaultCameraOverride", 0, Str("POV_NO_SUCH_VIEW"));
    EXPECT_EQ(Camera(), PSC_FAR) << "only remembered";
    // Changes the setting without raising the flag for a player's choice. The far camera coming
    // back therefore shows that the override restores what it kept at its start.
    gTheDALManager.SetInt(DAL_OPTIONS_CAMERA, PSC_HOOD, 0);
    Call("Game", "DeactivateDefaultCameraOverride", 0);
    EXPECT_EQ(Camera(), PSC_FAR) << "back as it was";
    // A known view the car offers becomes the camera; a player's choice since
    // is kept when the override ends.
    struct Case {
        const char *view;
        POVTypes pov;
    } cases[] = {
        {"POV_BUMPER", POV_BUMPER}, {"POV_HOOD", POV_HOOD}, {"POV_OUTSIDE_CLOSE", POV_OUTSIDE_CLOSE}};
    int overridden = 0;
    for (const Case &c : cases) {
        gTheDALManager.SetInt(DAL_OPTIONS_CAMERA, PSC_FAR, 0);
        Call("Game", "ActivateDefaultCameraOverride", 0, Str(c.view));
        // Whether a view can be chosen is the game's decision, so the test asks and expects the
        // camera to change just where the view is offered.
        const bool offered = IsPlayerCameraSelectable(c.pov);
        overridden += offered;
        EXPECT_EQ(Camera(), offered ? GetPlayerCameraFromPOVType(c.pov) : PSC_FAR) << c.view;
        // Stands for a player choosing a camera during the override, after which the end of the
        // override must leave the setting alone.
        gCameraChangedAfterDefaultCameraOverride = true;
        Call("Game", "DeactivateDefaultCameraOverride", 0);
        EXPECT_EQ(Camera(), offered ? GetPlayerCameraFromPOVType(c.pov) : PSC_FAR) << c.view;
    }
    // If no view were offered the loop would compare the far camera with itself and prove nothing.
    EXPECT_GT(overridden, 0) << "some view is offered";
    gCameraChangedAfterDefaultCameraOverride = false;
    gTheDALManager.SetInt(DAL_OPTIONS_CAMERA, saved, 0);
}

// The drift camera is asked for only in a drift race, and stays asked for.
TEST_F(GameBindings, TheDriftCameraIsAskedForInADriftRaceOnly) {
    gUsingDriftCam = false;
    RaceTest::SummaryRace race;
    // The race status is given the address of these parameters, so changing the type in race below
    // changes the race it sees.
    mRace->SetRaceParameters(&race.mRace);
    Bind();
    // A circuit, the drag races' first and last, the first type past the
    // drift races, then the drift races' first and last.
    const struct {
        int type;
        bool asked;
    } cases[] = {{6, false}, {16, false}, {22, false}, {32, false}, {23, true}, {31, true}};
    // The flag is not cleared between the cases, so the types that must not ask have to come
    // first. Once 23 has set it, 31 would pass without doing anything, which is why 31 is tried
    // again below from a cleared flag.
    for (const auto &c : cases) {
        race.mIndex.mRaceType = c.type;
        Call("Game", "ActivateDriftCamera", 0);
        EXPECT_EQ(gUsingDriftCam, c.asked) << "race type " << c.type;
    }
    gUsingDriftCam = false;
    race.mIndex.mRaceType = 31;
    Call("Game", "ActivateDriftCamera", 0);
    race.mIndex.mRaceType = 6;
    Call("Game", "ActivateDriftCamera", 0);
    EXPECT_TRUE(gUsingDriftCam) << "a later call outside a drift race keeps it";
    gUsingDriftCam = false;
}

// A display that shows generic messages.
struct MessageDisplay : UCOM::Object {
    class Generic : public IGenericMessage {
    public:
        // Having this interface on the display is what matters: the message itself is looked for
        // as a queued event, and the request just reports success.
        explicit Generic(UCOM::Object *o) : IGenericMessage(o) {}
        bool RequestGenericMessage(const char *, unsigned int, unsigned int, int, int, int) override {
            return true;
        }
        void HideLoopingGenericMessage(int, int) override {}
    };
    explicit MessageDisplay(Fakes::Log &log) : mHud(this, log), mGeneric(this) {}
    Fakes::Hud mHud;
    Generic mGeneric;
};

// A speed trap crossed is posted with its activity, the racer and the speed;
// a player whose display shows generic messages sees the speed in the
// chosen units. In a top-speed race a trap is hidden once every local human
// racer has crossed it.
TEST_F(GameBindings, ASpeedTrapIsPostedFlashedAndHiddenOnceTheLocalHumansCrossedIt) {
    GameplayTest::GameplayData data(
        "collection gameplay trap parent activity\nTemplate 0\nTemplateBinding 1\n"
        "collection gameplay trap_line parent trigger\nTemplate 0\n"
        "TemplateBinding 6\n");
    data.Manager().BeginGameplay();
    DALTest::EnsureOptions();
    // The unit names come from the language table, so it must exist while the speeds are shown.
    TestSupport::LanguageTable texts({{0x6127965Bu, "KPH"}, {0x61279EDDu, "MPH"}});
    GRacerInfo &racer = Add(true);
    MessageDisplay display(mLog);
    mRacers[0]->mPlayer->mPlayer.mHud = &display.mHud;
    RaceTest::SummaryRace topSpeed;
    topSpeed.mIndex.mRaceType = 3;
    mRace->SetRaceParameters(&topSpeed.mRace);
    Bind();
    GRuntimeInstance *trap = data.Get<GActivity>("trap");
    GRuntimeInstance *line = data.Get<GTrigger>("trap_line");
    ASSERT_TRUE(trap && line);
    auto Instance = [this](GRuntimeInstance *i) {
        return [this, i] { LuaBind::PushObject<GRuntimeInstance>(L, i); };
    };
    Catch<MNotifySpeedTrap> posted("Gameplay");
    const int units = DALInt(INT_DISTANCE_UNITS);
    int checked = 0;
    // 180 km/h is shown as it is in metric units, and as 180 * 0.6214 = 111.9, rounded to 112, in
    // miles.
    for (int metric : {1, 0}) {
        gTheDALManager.SetInt(INT_DISTANCE_UNITS, metric);
        // A setting that did not take is passed over here and then caught by the count of checked
        // units after the loop.
        if (DALInt(INT_DISTANCE_UNITS) != metric)
            continue;
        EventSys::ClearQueues(-1);
        posted.mGot.clear();
        Call("Game", "NotifySpeedTrapTriggered", 0, Instance(trap), Instance(line), Simable(0), Num(180));
        // The second call has no activity. One message and one flash for two calls show that it
        // was dropped from both.
        Call("Game", "NotifySpeedTrapTriggered", 0, Nil(), Instance(line), Simable(0), Num(90));
        std::vector<std::string> shown;
        for (int i = 0; i < 16 && !EventTest::PeekNext(0).empty(); ++i) {
            if (EventTest::PeekNext(0) == "EFlasherGeneric") {
                const auto *e = reinterpret_cast<const EFlasherGeneric *>(EventTest::Q(0).mDeletionPoint);
                shown.push_back(e->fString);
                EXPECT_EQ(static_cast<unsigned>(e->fIconHash), bStringHash("SPEEDTRAP_FLASHER_ICON"));
                EXPECT_EQ(static_cast<unsigned>(e->fScript), bStringHash("ZOOMIN"));
                EXPECT_EQ(e->fMessagePriority, 3);
            }
            EventSys::Pop(0);
        }
        // Delivers the posted messages; the flashes were already read off the event queue by the
        // loop above.
        EventSys::Flush(0);
        ASSERT_EQ(posted.mGot.size(), 1u) << "a trap without its activity is not posted";
        EXPECT_EQ(posted.mGot[0].fTrapActivity.GetCollectionKey(), trap->GetCollectionKey());
        EXPECT_EQ(posted.mGot[0].fRacer, Car(0).Handle());
        EXPECT_EQ(posted.mGot[0].fSpeedKmh, 180.0f);
        EXPECT_EQ(shown, (std::vector<std::string>{metric ? "180 KPH" : "112 MPH"}));
        ++checked;
    }
    EXPECT_EQ(checked, 2) << "both units";
    gTheDALManager.SetInt(INT_DISTANCE_UNITS, units);
    auto Hidden = [&] {
        Call("Game", "ShouldHideSpeedTrap", 1, Instance(line));
        return PopBool();
    };
    // With one local human in the race, this racer's crossing alone decides whether the trap is
    // hidden.
    racer.mStats.mLocal.mSpeedTrapsCrossed = 0;
    EXPECT_FALSE(Hidden());
    racer.mStats.mLocal.mSpeedTrapsCrossed = 1;
    EXPECT_TRUE(Hidden());
    topSpeed.mIndex.mRaceType = 1;
    EXPECT_FALSE(Hidden()) << "not a top-speed race";
    // The parameters are a local of this test and the race status lives on into TearDown, so the
    // pointer is taken back first.
    mRace->SetRaceParameters(nullptr);
    EventSys::ClearQueues(-1);
    data.Manager().EndGameplay();
}

// Compares each axis with a tolerance of 0.0001, since positions worked out from a rotation may
// differ in the last digits.
bool Near(const UMath::Vector3 &a, const UMath::Vector3 &b) {
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}

// A start placed at a marker is the player's racer's start; a warp puts the
// player's car at the marker; a reset while racing puts each local player's
// car back at its own start, then lifts the loading screen. With two
// players each racer gets its own place on the grid at the marker.
TEST_F(GameBindings, StartsWarpsAndResetsPlaceThePlayersCars) {
    GameplayTest::GameplayData data("collection gameplay spot parent marker\nTemplate 0\nTemplateBinding 5\n"
                                    "Position 10 0 5\nRotation 90\n");
    data.Manager().BeginGameplay();
    GRacerInfo &first = Add(true);
    Bind();
    GMarker *spot = data.Get<GMarker>("spot");
    ASSERT_NE(spot, nullptr);
    UMath::Vector3 where, facing;
    // The marker is asked for its place and direction, so the checks do not depend on how the
    // numbers in the text map to the game's axes.
    ASSERT_TRUE(spot->GetPosition(where) && spot->GetDirection(facing));
    auto Marker = [this](GMarker *m) { return [this, m] { LuaBind::PushObject<GRuntimeInstance>(L, m); }; };
    // Stays valid when a second racer joins, because the cars are held by pointer and do not move.
    std::vector<UMath::Vector3> &grounded = Car(0).mVehicle.mGroundedAt;
    Call("Game", "SetPlayerStartPosition", 0, Marker(spot));
    EXPECT_TRUE(Near(first.mSavedPosition, where));
    EXPECT_TRUE(Near(first.mSavedDirection, facing));
    EXPECT_TRUE(grounded.empty()) << "a start moves no car";
    Call("Game", "WarpPlayerToTrigger", 0, Marker(spot));
    ASSERT_EQ(grounded.size(), 1u);
    EXPECT_TRUE(Near(grounded[0], where));
    Call("Game", "WarpPlayerAndWingmanToMarker", 0, Nil(), Num(1));
    EXPECT_EQ(grounded.size(), 1u) << "no marker";
    // A reset comes only while the racer counts down or races.
    const UMath::Vector3 start(1, 2, 3);
    first.ForceStartPosition(start, facing);
    grounded.clear();
    EventSys::ClearQueues(-1);
    Call("Game", "ResetPlayerTriggerEntered", 0, Marker(spot), Simable(0));
    EXPECT_TRUE(grounded.empty()) << "not racing";
    first.SetState(GRacerInfo::kState_Racing);
    // Emptied just before the call, so the list read below holds what the reset queued and must be
    // the loading screen event alone.
    EventSys::ClearQueues(-1);
    Call("Game", "ResetPlayerTriggerEntered", 0, Marker(spot), Simable(0));
    ASSERT_EQ(grounded.size(), 1u);
    EXPECT_TRUE(Near(grounded[0], start));
    std::vector<std::string> queued;
    for (int i = 0; i < 16 && !EventTest::PeekNext(0).empty(); ++i) {
        queued.push_back(EventTest::PeekNext(0));
        EventSys::Pop(0);
    }
    EXPECT_EQ(queued, std::vector<std::string>{"ELoadingScreenOff"});
    // Two players: each its own grid place at the marker.
    GRacerInfo &second = Add(true);
    grounded.clear();
    Call("Game", "SetPlayerStartPosition", 0, Marker(spot));
    // Unlike the start with one player, which moved no car, this one puts both cars on the grid at
    // once.
    ASSERT_EQ(grounded.size(), 1u);
    ASSERT_EQ(Car(1).mVehicle.mGroundedAt.size(), 1u);
    EXPECT_TRUE(Near(first.mSavedPosition, grounded[0]));
    EXPECT_TRUE(Near(second.mSavedPosition, Car(1).mVehicle.mGroundedAt[0]));
    EXPECT_FALSE(Near(first.mSavedPosition, second.mSavedPosition));
    UMath::Vector3 place, heading;
    // Works out the second grid place at the marker independently, with the racer's index 1, and
    // compares it with the start the script call stored.
    ASSERT_TRUE(GStartGrid::GetDefault(1, place, heading, spot));
    EXPECT_TRUE(Near(second.mSavedPosition, place)) << "no road here to snap to";
    data.Manager().EndGameplay();
}

} // namespace
