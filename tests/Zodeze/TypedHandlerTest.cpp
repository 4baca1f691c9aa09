/*
 * Registers free functions and member functions as handlers of MNotifyLapFinished, sends messages
 * and looks at which handlers ran. The handlers write to gCalls, so a test compares that list,
 * order included, with the calls it expects. The handle that comes back from a registration is
 * what later switches the ID filter or removes the handler. The fixture compares the number of
 * registrations before and after a test, so a test has to destroy the handles it was given.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EventSys/EventTestSupport.hpp"
#include "Generated/Messages/MNotifyLapFinished.hpp"
#include "eventsys/Zodeze.hpp"

namespace {

using namespace Zodeze;
using EventSys::Hash32;

std::vector<std::string> gCalls;

class TypedHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Start runs before the count is read, so whatever is registered by then belongs to the
        // baseline and not to the test.
        EventTest::Start();
        gCalls.clear();
        mStartCount = Handler::Count();
    }
    void TearDown() override {
        EXPECT_EQ(Handler::Count(), mStartCount) << "a test left handlers registered";
    }
    unsigned mStartCount = 0;
};

MNotifyLapFinished Lap(int lap) {
    return MNotifyLapFinished(static_cast<HSIMABLE>(7), lap, 61.5f);
}

void OnLap(const MNotifyLapFinished &m) {
    gCalls.push_back("lap" + std::to_string(m.fLap));
}

TEST_F(TypedHandlerTest, TheRecordHoldsTheWrapperAndTheNextHandle) {
    // Read before Record is called: the record takes this value as its handle and the counter
    // moves on by one.
    uint32_t next = Handler::mKeyNext;
    Handler h = Handler::StaticHandler<MNotifyLapFinished>(&OnLap).Record(5);
    EXPECT_EQ(Handler::mKeyNext, next + 1);
    EXPECT_EQ(h.mKey, static_cast<HHANDLER>(next));
    EXPECT_EQ(h.mKind, MNotifyLapFinished::_GetKind());
    EXPECT_EQ(h.mID, 5u);
    EXPECT_FALSE(h.mNoFilter);
    EXPECT_EQ(h.CallFn, &Handler::StaticHandler<MNotifyLapFinished>::Call);
    EXPECT_EQ(h.Load<Handler::StaticHandler<MNotifyLapFinished>>().Handler, &OnLap);
    // The function takes the first two words; the others stay 0.
    for (int i = 2; i < 8; ++i)
        EXPECT_EQ(h.Buffer[i], 0u) << i;
    // The record may be dropped at once: the port keeps a copy.
    HHANDLER handle = h._AddToPort("Gameplay");
    h = Handler();
    MNotifyLapFinished m = Lap(1);
    // Matches the 5 given to Record. The ID filter is on here, so a message that kept ID 0 would
    // not run the handler.
    m.SetID(5);
    m.Send("Gameplay");
    EXPECT_EQ(gCalls, std::vector<std::string>{"lap1"});
    Handler::Destroy(handle);
}

TEST_F(TypedHandlerTest, TwoRegistrationsRunTwiceUntilOneIsDestroyed) {
    HHANDLER a = Handler::StaticHandler<MNotifyLapFinished>(&OnLap)._AddToPort("Gameplay");
    HHANDLER b = Handler::StaticHandler<MNotifyLapFinished>(&OnLap)._AddToPort("Gameplay");
    EXPECT_NE(a, b);
    EXPECT_NE(a, HHANDLER{});
    Lap(1).Send("Gameplay");
    EXPECT_EQ(gCalls, (std::vector<std::string>{"lap1", "lap1"}));
    // Handles tell two registrations of the same function apart: without a, lap 2 adds one entry
    // instead of two, and without b, lap 3 adds none.
    Handler::Destroy(a);
    Lap(2).Send("Gameplay");
    EXPECT_EQ(gCalls, (std::vector<std::string>{"lap1", "lap1", "lap2"}));
    Handler::Destroy(b);
    Lap(3).Send("Gameplay");
    EXPECT_EQ(gCalls.size(), 3u);
}

TEST_F(TypedHandlerTest, IdFilter) {
    HHANDLER h = Handler::StaticHandler<MNotifyLapFinished>(&OnLap)._AddToPort("Gameplay");
    // The rows run in order on one registration made without an ID. With the filter on, ID 0
    // passes and 7 does not; with it off both pass; the last row turns it on again and sees ID 1
    // refused.
    struct Case {
        bool filterOn;
        uint32_t id;
        bool runs;
    } cases[] = {{true, 0, true}, {true, 7, false}, {false, 7, true}, {false, 0, true}, {true, 1, false}};
    for (const Case &c : cases) {
        Handler::SetIDFilter(h, c.filterOn);
        gCalls.clear();
        MNotifyLapFinished m = Lap(1);
        m.SetID(c.id);
        m.Send("Gameplay");
        EXPECT_EQ(gCalls.size(), c.runs ? 1u : 0u) << "filter " << c.filterOn << " id " << c.id;
    }
    Handler::Destroy(h);
}

// The name tells objects apart in gCalls. OnLap is virtual and Count is not, which gives the
// member handlers both kinds of call to make.
struct Racer {
    std::string mName;
    explicit Racer(std::string name) : mName(std::move(name)) {}
    virtual ~Racer() {}
    virtual void OnLap(const MNotifyLapFinished &m) {
        gCalls.push_back(mName + " base " + std::to_string(m.fLap));
    }
    void Count(const MNotifyLapFinished &) { gCalls.push_back(mName + " counted"); }
};

struct Leader : Racer {
    using Racer::Racer;
    void OnLap(const MNotifyLapFinished &m) override {
        gCalls.push_back(mName + " leader " + std::to_string(m.fLap));
    }
};

TEST_F(TypedHandlerTest, MemberHandlersCallTheObjectsOwnFunctions) {
    Leader leader("a");
    Racer racer("b");
    // Through the base's virtual function: the override of the object's class runs.
    HHANDLER h1 =
        Handler::MemberHandler<MNotifyLapFinished, Racer>(&leader, &Racer::OnLap)._AddToPort("Gameplay");
    HHANDLER h2 =
        Handler::MemberHandler<MNotifyLapFinished, Racer>(&racer, &Racer::OnLap)._AddToPort("Gameplay");
    // A function of the base class registered for the derived object.
    HHANDLER h3 = Handler::MemberHandler<MNotifyLapFinished, Leader, Racer>(&leader, &Racer::Count)
                      ._AddToPort("Gameplay");
    // The calls come in order of registration. h1 names Racer::OnLap but ends in Leader's
    // override, h2 stays in the base, and h3 runs Racer::Count on the Leader object.
    Lap(4).Send("Gameplay");
    EXPECT_EQ(gCalls, (std::vector<std::string>{"a leader 4", "b base 4", "a counted"}));
    for (HHANDLER h : {h1, h2, h3})
        Handler::Destroy(h);
}

void OnAny(const Message &m) {
    gCalls.push_back("any " + std::to_string(m.GetSize()));
}

TEST_F(TypedHandlerTest, UntypedRegistrationTakesAnyKind) {
    ZodezeHandlerVector handles;
    handles.push_back(Handler::Create("Gameplay", &OnAny, MNotifyLapFinished::_GetKind(), 0));
    // A null function is not registered and gives the zero handle, which the closing loop also
    // passes to Destroy.
    handles.push_back(Handler::Create("Gameplay", nullptr, MNotifyLapFinished::_GetKind(), 0));
    EXPECT_NE(handles[0], HHANDLER{});
    EXPECT_EQ(handles[1], HHANDLER{});
    Lap(1).Send("Gameplay");
    // 28 is the 16-byte message header plus three fields of four bytes: the HSIMABLE, the lap and
    // the time.
    EXPECT_EQ(gCalls, std::vector<std::string>{"any 28"});
    for (HHANDLER h : handles)
        Handler::Destroy(h);
}

} // namespace
