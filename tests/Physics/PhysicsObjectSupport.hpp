#pragma once
// Physics objects under test: an object class of the test's own, behaviours
// that note every call they receive in one log, and a small vault whose
// collections give the objects their behaviour order.

#include <map>
#include <string>
#include <vector>

#include "AttribSys/VaultFixture.hpp"
#include "Physics/Behavior.hpp"
#include "Physics/PhysicsObject.hpp"
#include "Sim/SimTestSupport.hpp"
#include "Sim/common/SimEntity.hpp"
#include "Support/GameFakes.hpp"
#include "UCOM/UCrc32.hpp"

namespace PhysicsTest {

using Log = std::vector<std::string>;
inline Log gLog;

// The name of a mechanic or signature key, for the log.
inline std::string KeyName(const UCrc32 &key) {
    static const std::map<uint32_t, std::string> names = [] {
        std::map<uint32_t, std::string> n;
        for (const char *name : {"AI", "RIGIDBODY", "INPUT", "SUSPENSION", "ENGINE", "DAMAGE", "DRAW",
                                 "AUDIO", "EFFECTS", "RESET", "DAMAGEPHYSICS"})
            n[stringhash32((std::string("BEHAVIOR_MECHANIC_") + name).c_str())] = name;
        for (const char *name : {"ProbeA", "ProbeB", "ProbeC"})
            n[stringhash32(name)] = name;
        return n;
    }();
    auto it = names.find(key.GetValue());
    return it == names.end() ? std::to_string(key.GetValue()) : it->second;
}

inline UCrc32 Mechanic(const Attrib::StringKey &key) {
    return UCrc32(key);
}

// A behaviour that notes what it is told, named by its signature.
class Probe : public Behavior {
public:
    explicit Probe(const BehaviorParams &bp) : Behavior(bp, 0), mName(KeyName(bp.fSig)) {}
    ~Probe() override { gLog.push_back(mName + " deleted"); }
    static Behavior *Construct(const BehaviorParams &bp) { return new Probe(bp); }

    void Reset() override { gLog.push_back(mName + ".Reset"); }
    void OnTaskSimulate(float) override { gLog.push_back(mName + ".Tick"); }
    void OnBehaviorChange(const UCrc32 &mechanic) override {
        gLog.push_back(mName + ".Change(" + KeyName(mechanic) + ")");
    }
    void OnPause() override { gLog.push_back(mName + ".OnPause"); }
    void OnUnPause() override { gLog.push_back(mName + ".OnUnPause"); }
    void OnOwnerAttached(IAttachable *) override { gLog.push_back(mName + ".OnOwnerAttached"); }
    void OnOwnerDetached(IAttachable *) override { gLog.push_back(mName + ".OnOwnerDetached"); }

    std::string mName;
};

// The object class of the tests: it notes its own tick.
class Thing : public PhysicsObject {
public:
    Thing(const char *collection, SimableType type = SIMABLE_SMACKABLE, HSIMABLE owner = HSIMABLE{})
        : PhysicsObject("pobject", collection, type, owner, 0) {}
    Thing(const Attrib::Instance &attributes, unsigned int wuid)
        : PhysicsObject(attributes, SIMABLE_VEHICLE, wuid, 0) {}
    ~Thing() override { gLog.push_back("Thing deleted"); }

    void OnTaskSimulate(float) override { gLog.push_back("Thing.Tick"); }
    IModel *GetModel() override { return nullptr; }
    const IModel *GetModel() const override { return nullptr; }
    EventSequencer::IEngine *GetEventSequencer() override { return mEventSequencer; }
    // The sequencer a test gives the object; none by default.
    EventSequencer::IEngine *mEventSequencer = nullptr;
};

// A player's entity: attachable, with a player interface.
class Driver : public Sim::Entity {
public:
    Driver() : mPlayer(this, mFakeLog, true, 0) {}
    using Sim::Entity::SetPosition;
    void SetPosition(const UMath::Vector3 &) override {}
    Fakes::Log mFakeLog;
    Fakes::Player mPlayer;
};

// Object collections: one without an order, one that orders the rigid body
// before the engine, one that lists the engine twice, one for a pile of
// bodies with specs of their own and one for a body in no gravity. It is the
// tests' database vault, so it also declares the reference type that later
// vaults' values use.
inline const char *kObjectVault = R"(
vault pobjects
type UCrc32 4 hash
type Attrib::RefSpec 12
class pobject
field BEHAVIOR_ORDER UCrc32 array
collection pobject default
collection pobject unordered
collection pobject ordered
BEHAVIOR_ORDER BEHAVIOR_MECHANIC_RIGIDBODY BEHAVIOR_MECHANIC_ENGINE
collection pobject twice
BEHAVIOR_ORDER BEHAVIOR_MECHANIC_ENGINE BEHAVIOR_MECHANIC_AUDIO BEHAVIOR_MECHANIC_ENGINE
collection pobject pinned
collection pobject floating
)";

// A running simulation with the vault loaded and the probes registered.
class ObjectFixture : public SimTest::SimFixture {
protected:
    void SetUp() override {
        SimTest::SimFixture::SetUp();
        mVault = Load(kObjectVault, mGC);
        ASSERT_TRUE(mVault.mOk);
        gLog.clear();
    }
    void TearDown() override {
        SimTest::SimFixture::TearDown();
        Unload(mVault);
    }
    // Runs whole ticks.
    void Ticks(int n) {
        for (int i = 0; i < n; ++i)
            Frame(Sim::kTickDuration);
    }

    CountingGC mGC;
    LoadedVault mVault;
    Behavior::Prototype mProbeA{UCrc32("ProbeA"), &Probe::Construct};
    Behavior::Prototype mProbeB{UCrc32("ProbeB"), &Probe::Construct};
    Behavior::Prototype mProbeC{UCrc32("ProbeC"), &Probe::Construct};
};

} // namespace PhysicsTest
