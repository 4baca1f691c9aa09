#pragma once
// A simulation under test: a game activity whose state and speed the test
// sets, task handlers that note what ran, and a pass of the main loop's
// flush that notes every record it processes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribSys.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "generated/Events/EAnimUpdate.hpp"
#include "generated/Events/ECameraUpdate.hpp"
#include "generated/Events/ECrowdUpdate.hpp"
#include "generated/Events/ERenderUpdate.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/behaviors/RigidBody.hpp"
#include "Physics/behaviors/SimpleRigidBody.hpp"
#include "Sim/common/Sim.hpp"
#include "Sim/common/SimActivity.hpp"
#include "Sim/common/SimKernel.hpp"
#include "Sim/common/SimSystem.hpp"
#include "UCOM/UCrc32.hpp"

namespace SimTest {

inline uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// The game activity under the name "SimTestKernel": it answers the state
// and speed the test puts in its knobs.
struct Knobs {
    Sim::State state = Sim::STATE_ACTIVE;
    float speed = 1.0f;
    bool pauseInput = false;
    int stateCalls = 0;
};
inline Knobs gKnobs;

class TestKernel : public Sim::Activity, public Sim::ITimeManager, public Sim::IStateManager {
public:
    TestKernel() : Sim::Activity(2), Sim::ITimeManager(this), Sim::IStateManager(this) {}
    float OnManageTime(float, float) override { return gKnobs.speed; }
    Sim::State OnManageState(Sim::State) override {
        ++gKnobs.stateCalls;
        return gKnobs.state;
    }
    bool ShouldPauseInput() override { return gKnobs.pauseInput; }
    static Sim::IActivity *Construct(Sim::Param) { return new TestKernel; }
};

inline UCrc32 KernelName() {
    return UCrc32(stringhash32("SimTestKernel"));
}

// A handler that notes every run: the level it belongs to and its step.
struct TaskRun {
    int tag;
    float dT;
    bool operator==(const TaskRun &o) const { return tag == o.tag && Bits(dT) == Bits(o.dT); }
};

class TaskLog : public Sim::ITaskable {
public:
    bool OnTask(HSIMTASK task, float dT) override {
        for (const Entry &e : mTasks)
            if (e.handle == task)
                mRuns.push_back(TaskRun{e.tag, dT});
        return true;
    }
    HSIMTASK Add(int tag, Schedule level, float rate, float offset = 0.0f,
                 Sim::TaskMode mode = Sim::TASK_FRAME_FIXED) {
        HSIMTASK h = Sim::AddTask(level, rate, this, offset, mode);
        mTasks.push_back(Entry{h, tag});
        return h;
    }
    std::vector<int> Tags() const {
        std::vector<int> t;
        for (const TaskRun &r : mRuns)
            t.push_back(r.tag);
        return t;
    }
    struct Entry {
        HSIMTASK handle;
        int tag;
    };
    std::vector<Entry> mTasks;
    std::vector<TaskRun> mRuns;
};

// Flushes queue 1 as the main loop does, noting each record and the steps
// of the camera, crowd and animation updates.
struct Pass {
    std::vector<std::string> names;
    std::vector<float> cameraSteps, crowdSteps, animSteps, renderSteps;

    void Run() {
        for (;;) {
            std::string next = EventTest::PeekNext(1);
            auto &q0 = EventTest::Q(0);
            auto &q1 = EventTest::Q(1);
            EventSys::Event *e = reinterpret_cast<EventSys::Event *>(
                q0.mDeletionPoint < q0.mCreationPoint ? q0.mDeletionPoint : q1.mDeletionPoint);
            if (next == "ECameraUpdate")
                cameraSteps.push_back(static_cast<ECameraUpdate *>(e)->fRealTimeDelta);
            if (next == "ECrowdUpdate")
                crowdSteps.push_back(static_cast<ECrowdUpdate *>(e)->fTimeDelta);
            if (next == "EAnimUpdate")
                animSteps.push_back(static_cast<EAnimUpdate *>(e)->fTimeDelta);
            if (next == "ERenderUpdate")
                renderSteps.push_back(static_cast<ERenderUpdate *>(e)->fTimeDelta);
            if (!EventSys::Pop(1))
                break;
            names.push_back(next);
        }
    }
};

// Collects what the game prints while it lives.
struct PrintCapture {
    static inline std::string sText;
    static int Put(int, const char *text) {
        sText += text;
        return 1;
    }
    PrintCapture() {
        sText.clear();
        EnableReleasePrintf = 1;
        bSetUserPutStringFunction(Put);
    }
    ~PrintCapture() { bSetUserPutStringFunction(nullptr); }
    bool Has(const std::string &what) const { return sText.find(what) != std::string::npos; }
};

// The attribute database, made once without a vault.
inline Attrib::Database &Database() {
    if (!Attrib::Database::sThis) {
        // Kept for the whole program in memory the leak checker scans.
        void *block = std::malloc(sizeof(Attrib::DatabasePrivate));
        auto *db = ::new (block) Attrib::DatabasePrivate(4);
        // The text type, as the disc's database declares it: a race's texts
        // are read only from attributes of that type, whichever test loads
        // races into this database.
        const Attrib::Type text = Attrib::TypeDesc::NameToType("char*");
        const uint32_t index = static_cast<uint32_t>(db->mCompiledTypes.size());
        auto it = db->mTypes.emplace(text, Attrib::TypeDesc{text, "char*", 4, index, Attrib::TypeDesc::Lookup(text)})
                      .first;
        db->mCompiledTypes.push_back(&it->second);
        db->mNumCompiledTypes = static_cast<uint32_t>(db->mCompiledTypes.size());
        Attrib::Database::sThis = db;
    }
    return *Attrib::Database::sThis;
}

// Bodies of the rigid-body pools without an owner: they hold a slot and
// nothing else.
inline const UMath::Vector3 kAtRest(0, 0, 0);
inline const Sim::Param kNoParams;
inline const UCrc32 kNoKey;
inline const BehaviorParams kUnowned{kNoParams, nullptr, kNoKey, kNoKey};
struct FullBody : RigidBody {
    explicit FullBody(UCOM::Object *)
        : RigidBody(kUnowned, RBComplexParams(kAtRest, kAtRest, kAtRest, UMath::Matrix4::kIdentity, 1.0f,
                                              kAtRest, kAtRest, true, nullptr, 0)) {}
};
struct LightBody : SimpleRigidBody {
    explicit LightBody(UCOM::Object *)
        : SimpleRigidBody(kUnowned,
                          RBSimpleParams(kAtRest, kAtRest, kAtRest, UMath::Matrix4::kIdentity, 1.0f, 1.0f)) {}
};

// A running simulation with the test kernel, ended with the test.
class SimFixture : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        gKnobs = Knobs{};
        Sim::Shutdown();
        Sim::Init(KernelName(), false);
    }
    void TearDown() override {
        Sim::Shutdown();
        EventSys::ClearQueues(-1);
    }
    // Runs a frame of the given wall-clock time through the queues.
    Pass Frame(float seconds) {
        Sim::QueueEvents(seconds);
        Pass p;
        p.Run();
        return p;
    }

    UCOM::Factory<Sim::Param, Sim::IActivity, UCrc32>::Prototype mKernelProto{KernelName(),
                                                                              &TestKernel::Construct};
};

} // namespace SimTest
