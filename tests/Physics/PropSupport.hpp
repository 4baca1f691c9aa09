/*
 * Gives the prop and explosion tests their data, their objects and a way to fake a contact.
 * PropFixture starts the simulation and then loads the vault text, so the collections named there
 * can be looked up. A Scenery resolves its attributes by name while it is constructed, which means
 * it has to be made after the vault is loaded; MakeProp then hands its model to the simable
 * factory. MakeExplosion goes through the same factory under another key, and Overlap writes a
 * body straight into the explosion's collision map. Scenery and Cause append to a log held by
 * reference, so that log must outlive them.
 */
#pragma once
// Explosions and breakable props under test: a vault of their classes, a
// scenery model with attributes and bounds, and an explodeable target.

#include <string>
#include <vector>

#include "AttribSys/VaultFixture.hpp"
#include "Interfaces/SimModels/ISceneryModel.hpp"
#include "Interfaces/Simables/ICause.hpp"
#include "Interfaces/Simables/IExplosion.hpp"
#include "Interfaces/Simables/IRenderable.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/CollisionGeometry.hpp"
#include "Physics/Explosion.hpp"
#include "Physics/behaviors/RigidBody.hpp"
#include "Physics/behaviors/SimpleRigidBody.hpp"
#include "Sim/SimTestSupport.hpp"
#include "Support/GameFakes.hpp"
#include "UCOM/UCOMFactory.hpp"

namespace PropTest {

using Fakes::Log;

// The crate refers to the heavy specs, so a body that takes its gravity from there shows -20, not
// the default -9.81. The weightless collection covers a mass of 0.
inline const char *kPropVault = R"(
vault props
type float 4 f32
type bool 1 u8
type int 4 i32
type Attrib::RefSpec 12
type Attrib::StringKey 8 stringkey
type UMath::Vector3 12 f32 f32 f32
class explosion
class rigidbodyspecs
field GRAVITY float
class smackable
field MASS float
field DETACH_FORCE float
field EventSequencer Attrib::StringKey
field SimplePhysics bool
field AUTO_SIMPLIFY float
field CAN_SIMPLIFY int
field DROPOUT float array
field ALLOW_OFF_WORLD bool
field MOMENT UMath::Vector3
field BEHAVIORS Attrib::StringKey array
field rigidbodyspecs Attrib::RefSpec
field ExplosionEffect float
collection explosion default
collection rigidbodyspecs default
GRAVITY -9.81
collection rigidbodyspecs heavy
GRAVITY -20
collection smackable default
MASS 10
DETACH_FORCE 100
collection smackable crate
MASS 10
ExplosionEffect 1
DROPOUT 2 1
CAN_SIMPLIFY 5
rigidbodyspecs rigidbodyspecs heavy
collection smackable sequenced
MASS 10
EventSequencer props
ExplosionEffect 0.5
collection smackable simple
MASS 10
SimplePhysics 1
collection smackable offworld
MASS 10
ALLOW_OFF_WORLD 1
collection smackable weightless
MASS 0
)";

inline float Gravity(const Attrib::Collection *specs) {
    return Attrib::Gen::rigidbodyspecs(specs).GRAVITY();
}

// A scenery model on an object of its own; the extra interfaces are on
// only when asked.
struct Scenery : UCOM::Object, ISceneryModel, ITriggerableModel, IPlaceableScenery {
    struct Model : Fakes::Model {
        Model(UCOM::Object *o, Log &log) : Fakes::Model(o, log) {}
        const Attrib::Collection *GetAttributes() const override { return mAttributes; }
        const Attrib::Collection *mAttributes = nullptr;
    };
    // The interface bases are given nullptr, not this, so that the object does not answer for them
    // until Offer is called.
    Scenery(Log &log, const char *collection, const CollisionGeometry::Bounds *bounds)
        : UCOM::Object(4), ISceneryModel(nullptr), ITriggerableModel(nullptr), IPlaceableScenery(nullptr),
          mLog(log), mModel(this, log) {
        // The name is looked up among the smackable collections only. A null name leaves the
        // attributes null, which gives a model that has none.
        mModel.mAttributes = collection ? Attrib::FindCollection(Attrib::Gen::smackable::ClassKey(),
                                                                 Attrib::StringToKey(collection))
                                        : nullptr;
        // The pointer is kept, not the bounds, so the result of BoxBounds has to be held in a
        // variable that lives as long as this object.
        mModel.mBounds = bounds;
    }
    // The cast comes before the pointer is stored because each base has its own address inside the
    // object; a plain this would be wrong for all but one of them.
    template <class I> void Offer() { _mInterfaces.Add(I::_IID, static_cast<I *>(this)); }
    void WakeUp() override {}
    int GetWakeCount() const override { return 0; }
    void RestoreScene() override { mLog.push_back("RestoreScene"); }
    bool GetSceneryTransform(UMath::Matrix4 &) const override { return false; }
    uint32_t GetSpawnerID() const override { return 0; }
    void PickUp() override {}
    bool Place(const UMath::Matrix4 &, bool) override { return false; }
    void Destroy() override {}
    // The matrix is dropped and only the switch is logged, as "PlaceTrigger(on)" or
    // "PlaceTrigger(off)".
    void PlaceTrigger(const UMath::Matrix4 &, bool enable) override {
        mLog.push_back(std::string("PlaceTrigger(") + (enable ? "on" : "off") + ")");
    }
    HMODEL Handle() const { return mModel.GetInstanceHandle(); }
    Log &mLog;
    Model mModel;
};

// A box of 1 x 2 x 4 m.
inline CollisionGeometry::Bounds BoxBounds() {
    CollisionGeometry::Bounds b{};
    b.fOrientation[3] = 32767;
    // Half sizes in millimetres: 500 is 0.5 m, half of the 1 m width.
    b.fHalfDimensions[0] = 500;
    b.fHalfDimensions[1] = 1000;
    b.fHalfDimensions[2] = 2000;
    b.fPCloudIndex = -1;
    b.fChildIndex = -1;
    return b;
}

inline UMath::Matrix4 At(float x, float y, float z) {
    UMath::Matrix4 m = UMath::Matrix4::kIdentity;
    m.v3 = UMath::Vector4(x, y, z, 1.0f);
    return m;
}

inline ISimable *MakeProp(Scenery &s, const UMath::Matrix4 &m, bool virgin = false, bool simple = false,
                          bool awake = false) {
    SmackableParams p(m, virgin, &s.mModel, simple, awake);
    return UCOM::Factory<Sim::Param, ISimable, UCrc32>::CreateInstance(UCrc32(stringhash32("Smackable")), p);
}

inline ISimable *MakeExplosion(const UMath::Vector3 &at, float speed, float radius, float start,
                               HMODEL source = HMODEL{}, bool effectSource = false, unsigned int targets = 7,
                               bool damage = false) {
    // The order differs from this function's own parameters: damage comes before targets here.
    // Both flags are bools, so swapping them would still compile.
    ExplosionParams p(&at, speed, radius, start, source, effectSource, damage, targets);
    return UCOM::Factory<Sim::Param, ISimable, UCrc32>::CreateInstance(UCrc32(stringhash32("Explosion")), p);
}

// Marks a body in a light body's collision map.
inline void Overlap(ISimable *explosion, const IRigidBody *body) {
    // The result is used unchecked, so the explosion must have a body that offers ISimpleBody.
    auto *simple = explosion->GetRigidBody()->QueryInterface<ISimpleBody>();
    SimCollisionMap *map = simple->GetCollisionMap();
    // Full rigid bodies take the first kNumRigidBodies bits and simple bodies follow them.
    // IsSimple decides which static cast is valid.
    int index = body->IsSimple()
                    ? SimCollisionMap::kNumRigidBodies +
                          static_cast<int>(static_cast<const SimpleRigidBody *>(body)->GetIndex())
                    : static_cast<int>(static_cast<const RigidBody *>(body)->GetIndex());
    // Index 70 lands in word 1 (70 >> 6) at bit 6 (70 & 63). The 64-bit one is needed because an
    // int cannot be shifted that far.
    map->fBitMap[index >> 6] |= uint64_t{1} << (index & 63);
}

// A cause that notes what it is credited with.
struct Cause : UCOM::Object, ICause {
    explicit Cause(Log &log) : UCOM::Object(1), ICause(this), mLog(log) {}
    void OnCausedCollision(const Sim::Collision::Info &, ISimable *, ISimable *) override {}
    void OnCausedExplosion(IExplosion *, ISimable *) override { mLog.push_back("OnCausedExplosion"); }
    Log &mLog;
};

// Sim running with the prop vault loaded.
class PropFixture : public SimTest::SimFixture {
protected:
    void SetUp() override {
        SimTest::SimFixture::SetUp();
        mVault = Load(kPropVault, mGC);
        ASSERT_TRUE(mVault.mOk);
    }
    // The simulation ends before the vault is unloaded, since its bodies may refer to the
    // collections until then.
    void TearDown() override {
        SimTest::SimFixture::TearDown();
        Unload(mVault);
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i)
            Frame(Sim::kTickDuration);
    }
    CountingGC mGC;
    LoadedVault mVault;
    Log mLog;
};

} // namespace PropTest
