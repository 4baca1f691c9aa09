// What the physics units set up before main: the behaviour factory records
// of the rigid bodies, the "VehicleSystem" subsystem, the name keys, the
// driver table and the empty registries.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Generated/AttribSys/damagespecs.hpp"
#include "Generated/AttribSys/driver_assist.hpp"
#include "Generated/AttribSys/nos.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Generated/AttribSys/rigidbodyspecs.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IDisposable.hpp"
#include "Interfaces/Simables/IDrafter.hpp"
#include "Interfaces/Simables/IEffects.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/Behavior.hpp"
#include "Physics/PhysicsObject.hpp"
#include "Physics/Trajectory.hpp"
#include "Physics/VehicleSystem.hpp"
#include "Physics/behaviors/RigidBody.hpp"
#include "Physics/behaviors/SimpleRigidBody.hpp"
#include "Physics/behaviors/VehicleTables.hpp"
#include "Sim/common/SimSubSystem.hpp"
#include "SourceLists/BeforeMain.hpp"

namespace BeforeMain {

namespace {

// Holds addresses, so RecordPhysics reads the keys as they are when it runs. The order has to
// match the mechanics table in the NameKeys test, which pairs the entries by index.
const Attrib::StringKey *const kMechanics[11] = {
    &BEHAVIOR_MECHANIC_AI,         &BEHAVIOR_MECHANIC_RIGIDBODY,     &BEHAVIOR_MECHANIC_INPUT,
    &BEHAVIOR_MECHANIC_SUSPENSION, &BEHAVIOR_MECHANIC_ENGINE,        &BEHAVIOR_MECHANIC_DAMAGE,
    &BEHAVIOR_MECHANIC_DRAW,       &BEHAVIOR_MECHANIC_AUDIO,         &BEHAVIOR_MECHANIC_EFFECTS,
    &BEHAVIOR_MECHANIC_RESET,      &BEHAVIOR_MECHANIC_DAMAGEPHYSICS,
};

} // namespace

// Walks the behaviour list twice, once for the two rigid body constructors and once for all keys,
// then copies names, counts and capacities. It reads the registries without creating objects, so
// the counts stay as initialisation left them.
void RecordPhysics(State &s) {
    for (const Behavior::Prototype *p = Behavior::mHead; p; p = p->mTail) {
        if (p->mSignature == UCrc32("SimpleRigidBody") && !s.mSimpleRigidBodyConstruct)
            s.mSimpleRigidBodyConstruct = reinterpret_cast<const void *>(p->mConstructor);
        if (p->mSignature == UCrc32("RigidBody") && !s.mRigidBodyConstruct) {
            s.mRigidBodyConstruct = reinterpret_cast<const void *>(p->mConstructor);
            // The walk starts at the newest record. If the "SimpleRigidBody" constructor is
            // already known when "RigidBody" is reached, its record lies nearer the head and was
            // registered later. In the opposite order the pointer would still be null here and the
            // flag false.
            s.mSimpleRigidBodyFirst = s.mSimpleRigidBodyConstruct != nullptr;
        }
    }
    s.mVehicleSystem = Sim::SubSystem::FindInit(UCrc32(stringhash32("VehicleSystem")));
    s.mRigidBodySystem = Sim::SubSystem::FindInit(UCrc32(stringhash32("RigidBody")));
    // Keys are stored from head to tail, so index 0 is the record registered last. The vector is
    // not cleared first.
    for (const Behavior::Prototype *p = Behavior::mHead; p; p = p->mTail)
        s.mBehaviorKeys.push_back(p->mSignature.GetValue());
    for (int i = 0; i < 11; ++i) {
        s.mMechanics[i] = kMechanics[i]->GetHash32();
        // Building a std::string from a null pointer is undefined, so a key without text is
        // recorded as an empty string, which the name comparison in NameKeys then reports.
        s.mMechanicNames[i] = kMechanics[i]->GetString() ? kMechanics[i]->GetString() : "";
    }
    // This is the handle counter itself, read without taking a handle. It stays 0 until the first
    // simable is made.
    s.mSimableHandles = ISimable::_mHNext;
    s.mSimables = ISimable::InstanceCount();
    s.mSimableRoom = ISimable::_mList.capacity();
    s.mPhysicsObjects = PhysicsObject::GetGC().Size();
    // The capacity of the collector's list is read apart from its size, as the list is expected to
    // be empty but to have its room reserved.
    s.mCollectorRoom = PhysicsObject::GetGC()._mClean.capacity();
    s.mSimpleBodies = ISimpleBody::Count();
    s.mSimpleBodyRoom = ISimpleBody::GetList().capacity();
    s.mDrafters = IDrafter::Count(DRAFTABLE_ALL);
    s.mDrafterRoom = IDrafter::GetList(DRAFTABLE_ALL).capacity();
    // The state is kept as an int whose default is -1, so a recorded STOPPED can be told from a
    // field that was never filled.
    s.mTrajectoryState = theTrajectoryManager.mState;
}

namespace {

TEST(PhysicsUnit, RigidBodyBehavioursAndTheVehicleSystemAreRegistered) {
    const State &s = Get();
    EXPECT_EQ(s.mRigidBodyConstruct, reinterpret_cast<const void *>(&RigidBody::Construct));
    EXPECT_EQ(s.mSimpleRigidBodyConstruct, reinterpret_cast<const void *>(&SimpleRigidBody::Construct));
    EXPECT_TRUE(s.mSimpleRigidBodyFirst) << "registered after \"RigidBody\", so in front of it";
    // An assertion, not an expectation, since the pointer is dereferenced below.
    ASSERT_NE(s.mVehicleSystem, nullptr);
    const auto *vs = static_cast<const Sim::SubSystem *>(s.mVehicleSystem);
    EXPECT_EQ(vs->mInit, &VehicleSystem::Init);
    EXPECT_EQ(vs->mRestore, &VehicleSystem::Shutdown);
    EXPECT_STREQ(vs->mName, "VehicleSystem");
    EXPECT_EQ(vs->mSig, UCrc32(0x4E2B726Fu));
    // Searching by the restore side has to return the same record that the init search found, not
    // merely one with equal fields.
    EXPECT_EQ(Sim::SubSystem::FindRestore(UCrc32(0x4E2B726Fu)), vs);
}

TEST(PhysicsUnit, TheBehaviourListRunsFromSpikeStripToRigidBody) {
    const State &s = Get();
    // In registration order; the last one registered heads the list.
    const char *const names[28] = {
        "RigidBody",     "SimpleRigidBody", "RBVehicle",        "RBTractor",
        "RBTrailer",     "RBCop",           "RBGhost",          "EffectsVehicle",
        "EffectsCar",    "EffectsPlayer",   "EffectsSmackable", "EffectsFragment",
        "DamageVehicle", "DamageRacer",     "DamageCopCar",     "DamagePhysics",
        "ChassisSimple", "ChassisSpline",   "ChassisHuman",     "Engine",
        "DrawTraffic",   "DrawNISCar",      "DrawCopCar",       "DrawRaceCar",
        "SoundRacer",    "Dynometer",       "ResetCar",         "SpikeStrip",
    };
    // Guards the indexing below. More than 28 records are accepted, but any extra ones have to lie
    // behind these, towards the tail.
    ASSERT_GE(s.mBehaviorKeys.size(), 28u);
    // The table is in registration order and the keys run the other way, hence 27 - i: key 0 is
    // compared with names[27], "SpikeStrip", and key 27 with names[0], "RigidBody".
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(s.mBehaviorKeys[i], stringhash32(names[27 - i])) << names[27 - i];
    ASSERT_NE(s.mRigidBodySystem, nullptr);
    const auto *rb = static_cast<const Sim::SubSystem *>(s.mRigidBodySystem);
    EXPECT_STREQ(rb->mName, "RigidBody");
    EXPECT_EQ(rb->mInit, &RigidBody::InitRigidBodySystem);
    EXPECT_EQ(rb->mRestore, &RigidBody::ShutdownRigidBodySystem);
}

// Checks each curve by its number of points, by one stored point and by one value computed from
// it, so a curve attached to the wrong data fails even if the count happens to agree.
TEST(PhysicsUnit, TheVehicleCurvesPointAtTheirData) {
    struct Case {
        const char *name;
        const Graph &graph;
        int count;
        float x, y, at, value; // one point, and the curve's value at one place
    } const cases[] = {
        {"JumpStabilization", JumpStabilization, 3, 0.4f, 0.15f, 1.2f, 2.575f},
        {"SteeringErrorModelGraph", SteeringErrorModelGraph, 11, -6.0f, 3.0f, 4.5f, -1.75f},
        {"ClutchPlayTable", ClutchPlayTable, 5, -0.3f, 0.875f, -5.5f, 0.9425f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Stops before the scan if the count differs, because the loop reads Points up to c.count.
        ASSERT_EQ(c.graph.NumPoints, c.count);
        bool found = false;
        for (int i = 0; i < c.count; ++i)
            found |= c.graph.Points[i].x == c.x && c.graph.Points[i].y == c.y;
        // The point may sit at any index. Its coordinates are compared exactly because they are
        // stored constants, while the computed value below gets a tolerance of 1e-5.
        EXPECT_TRUE(found);
        EXPECT_NEAR(c.graph.GetValue(c.at), c.value, 1e-5f);
    }
    EXPECT_EQ(kOneMPH, 0.44703f);
    // The number is 30 times kOneMPH: 30 * 0.44703 = 13.4109.
    EXPECT_EQ(CounterSteerOn, 13.4109f);
}

// Golden keys: the lookup2 hashes of the names, worked out apart from the game.
TEST(PhysicsUnit, NameKeys) {
    const State &s = Get();
    struct Mechanic {
        const char *name;
        uint32_t key;
    } const mechanics[11] = {
        {"BEHAVIOR_MECHANIC_AI", 0x4F8F901Cu},
        {"BEHAVIOR_MECHANIC_RIGIDBODY", 0x8BA55001u},
        {"BEHAVIOR_MECHANIC_INPUT", 0xC3FA0CC4u},
        {"BEHAVIOR_MECHANIC_SUSPENSION", 0x511ABD7Bu},
        {"BEHAVIOR_MECHANIC_ENGINE", 0xA3E13328u},
        {"BEHAVIOR_MECHANIC_DAMAGE", 0x858ED6E3u},
        {"BEHAVIOR_MECHANIC_DRAW", 0xB230ADE1u},
        {"BEHAVIOR_MECHANIC_AUDIO", 0xFB0B5BE9u},
        {"BEHAVIOR_MECHANIC_EFFECTS", 0x59C2BEB1u},
        {"BEHAVIOR_MECHANIC_RESET", 0x8013456Fu},
        {"BEHAVIOR_MECHANIC_DAMAGEPHYSICS", 0xDEB761A8u},
    };
    for (int i = 0; i < 11; ++i) {
        // Hash and text are checked separately, since a key could carry the right hash and still
        // have lost its string. Both come from the record made by RecordPhysics, not from the keys
        // as they are now.
        EXPECT_EQ(s.mMechanics[i], mechanics[i].key) << mechanics[i].name;
        EXPECT_EQ(s.mMechanicNames[i], mechanics[i].name) << "the text, before main";
    }
    struct Class {
        const UCrc32 *key;
        uint32_t value;
    } const classes[14] = {
        {&VehicleClass::CAR, 0x336FCACFu},     {&VehicleClass::SUBMARINE, 0x0EB12F3Fu},
        {&VehicleClass::CHOPPER, 0xB80933AAu}, {&VehicleClass::BIKE, 0x99EE0CA5u},
        {&VehicleClass::BOAT, 0xE0E41EDBu},    {&VehicleClass::SNOWMOBILE, 0x407F90F0u},
        {&VehicleClass::HOVER, 0x21DF149Eu},   {&VehicleClass::PLANE, 0x01C8625Fu},
        {&VehicleClass::TANK, 0x05C49216u},    {&VehicleClass::TRAILER, 0x7EFE92EFu},
        {&VehicleClass::TRAIN, 0xEFD5FD69u},   {&VehicleClass::TRANSPORT, 0x9DC551EAu},
        {&VehicleClass::RC, 0x8CE7B673u},      {&VehicleClass::TRACTOR, 0x89E87652u},
    };
    // Unlike the mechanics, these keys and the type names below are read when the test runs and
    // are not part of State.
    for (const Class &c : classes)
        EXPECT_EQ(c.key->GetValue(), c.value);
    EXPECT_EQ(Attrib::Gen::driver_assist::ClassKey(), 0x4B5CF5C4u);
    EXPECT_EQ(EngineParams::TypeName(), UCrc32(0x957FA8B1u));
    EXPECT_EQ(AIParams::TypeName(), UCrc32(0x0C5A2D47u));
    EXPECT_EQ(RBComplexParams::TypeName(), UCrc32(0xA0778E99u));
    EXPECT_EQ(RBSimpleParams::TypeName(), UCrc32(0xC6219B11u));
    EXPECT_STREQ(IEffects::_IIDName(), "IEffects");
    EXPECT_STREQ(IDisposable::_IIDName(), "IDisposable");
}

// The first row of the driver's class whose vehicle class is null or matches.
UCrc32 Pick(DriverClass driver, UCrc32 vehicleClass) {
    // Row order decides. For DRIVER_COP the CHOPPER row comes before the row with a null vehicle
    // class: a CHOPPER stops at the first and gets 0x4F76621E, while a CAR passes it and gets
    // 0x9F128A92 from the second. Swapped, the general row would hide the special one.
    for (const AIBehaviors &row : ai_behaviors) {
        // A null signature ends the table. The driver class cannot serve as the end mark, because
        // DRIVER_NONE is also the class of the first, real row.
        if (row.signature == UCrc32())
            break;
        if (row.dclass == driver && (row.vclass == UCrc32() || row.vclass == vehicleClass))
            return row.signature;
    }
    // The null key tells the caller that no row fitted.
    return UCrc32();
}

TEST(PhysicsUnit, TheDriverTable) {
    struct Row {
        DriverClass driver;
        uint32_t vehicleClass, signature;
    } const rows[kNumAIBehaviors] = {
        {DRIVER_NONE, 0, 0x8ED4136Fu},         {DRIVER_HUB, 0, 0x8ED4136Fu},
        {DRIVER_NIS, 0, 0x8ED4136Fu},          {DRIVER_RACER, 0, 0x628F3716u},
        {DRIVER_TRAFFIC, 0, 0xEDE26480u},      {DRIVER_COP, 0xB80933AAu, 0x4F76621Eu},
        {DRIVER_COP, 0, 0x9F128A92u},          {DRIVER_HUMAN, 0, 0x73A9594Fu},
        {DRIVER_GHOST, 0, 0xDBAF8F00u},        {DRIVER_REMOTE, 0, 0x73A9594Fu},
        {DRIVER_REMOTE_RACER, 0, 0xDBAF8F00u}, {DRIVER_NONE, 0, 0},
    };
    // Covers the closing row too, whose null signature is what stops Pick.
    for (unsigned int i = 0; i < kNumAIBehaviors; ++i) {
        EXPECT_EQ(ai_behaviors[i].dclass, rows[i].driver) << i;
        EXPECT_EQ(ai_behaviors[i].vclass.GetValue(), rows[i].vehicleClass) << i;
        EXPECT_EQ(ai_behaviors[i].signature.GetValue(), rows[i].signature) << i;
    }
    EXPECT_EQ(Pick(DRIVER_COP, VehicleClass::CHOPPER), UCrc32("AIVehicleHelicopter"));
    EXPECT_EQ(Pick(DRIVER_COP, VehicleClass::CAR), UCrc32("AIVehicleCopCar"));
    EXPECT_EQ(Pick(DRIVER_REMOTE_RACER, VehicleClass::CAR), UCrc32("AIVehicleGhost"));
    // The human row has a null vehicle class, so even CHOPPER gets the ordinary human signature.
    EXPECT_EQ(Pick(DRIVER_HUMAN, VehicleClass::CHOPPER), UCrc32("AIVehicleHuman"));
}

// Compares counts with zero and capacities with the reserved sizes, all from the snapshot, so
// simables made by other tests do not disturb it.
TEST(PhysicsUnit, RegistriesStartEmptyWithTheirRoom) {
    const State &s = Get();
    EXPECT_EQ(s.mSimables, 0u);
    EXPECT_EQ(s.mSimableRoom, 160u);
    EXPECT_EQ(s.mSimableHandles, 0u);
    EXPECT_EQ(s.mPhysicsObjects, 0u);
    EXPECT_EQ(s.mCollectorRoom, 160u);
    EXPECT_EQ(s.mSimpleBodies, 0u);
    EXPECT_EQ(s.mSimpleBodyRoom, 96u);
    EXPECT_EQ(s.mDrafters, 0u);
    EXPECT_EQ(s.mDrafterRoom, 160u) << "one per simulated object: every chassis drafts";
    EXPECT_EQ(s.mTrajectoryState, TrajectoryManager::STOPPED);
    // This and the next check read the live manager, so they depend on no earlier test in the
    // process having changed it.
    EXPECT_EQ(theTrajectoryManager.mReplaySpeed, 1.0f);
    EXPECT_TRUE(theTrajectoryManager.mSimableToTrajectory.empty());
}

// The least that can be instantiated: simulating does nothing and both GetModel overloads return
// null, so the object exists just to be given a handle and then deleted.
class FirstObject : public PhysicsObject {
public:
    FirstObject() : PhysicsObject(Attrib::Instance(), SIMABLE_SMACKABLE, 0, 0) {}
    void OnTaskSimulate(float) override {}
    IModel *GetModel() override { return nullptr; }
    const IModel *GetModel() const override { return nullptr; }
};

// No simulation is needed to make one; it is deleted at once here. Handles
// only ever count up within a process, so the check runs in a fresh one: the
// other tests of this program may have made simables already, in any order.
TEST(PhysicsUnitDeathTest, TheFirstSimableHasHandleOne) {
    // With this style GoogleTest starts the program again for the child. A plain fork would
    // inherit the parent's handle counter, which other tests may have moved.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The counter is read before the object is made: 0 before, then handle 1. The list and
    // collector sizes are read after the delete, to show that the object left both. The child has
    // to exit with 0 and also print the expected line, whose three numbers show which part failed.
    EXPECT_EXIT(
        {
            const unsigned before = ISimable::_mHNext;
            FirstObject *first = new FirstObject;
            const bool made = first != nullptr && first->GetInstanceHandle() == HSIMABLE{1} &&
                              first->GetWorldID() == 0x1000001u &&
                              first->GetSimulateTask() == HSIMTASK{}; // no scheduler to take its task
            delete first;
            const bool gone = ISimable::InstanceCount() == 0u && PhysicsObject::GetGC().Size() == 0u;
            std::fprintf(stderr, "before %u made %d gone %d\n", before, made ? 1 : 0, gone ? 1 : 0);
            std::exit(before == 0u && made && gone ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "before 0 made 1 gone 1");
}

TEST(PhysicsUnit, TheSubCollectionKeysAreTheClassNames) {
    const struct {
        uint32_t key;
        const char *name;
    } cases[] = {
        {AttributeStructPtr<Attrib::Gen::pvehicle>::mAttributeClass, "pvehicle"},
        {AttributeStructPtr<Attrib::Gen::damagespecs>::mAttributeClass, "damagespecs"},
        {AttributeStructPtr<Attrib::Gen::vehicle>::mAttributeClass, "vehicle"},
        {AttributeStructPtr<Attrib::Gen::nos>::mAttributeClass, "nos"},
        {AttributeStructPtr<Attrib::Gen::rigidbodyspecs>::mAttributeClass, "rigidbodyspecs"},
    };
    for (const auto &c : cases) {
        // Checked on its own so that two zero keys could not pass as equal.
        EXPECT_NE(c.key, 0u) << c.name;
        EXPECT_EQ(c.key, Attrib::StringToKey(c.name)) << c.name;
    }
}

} // namespace
} // namespace BeforeMain
