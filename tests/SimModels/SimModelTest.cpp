// Models: the tree of parents, roots and children, release of a subtree and
// its deletion at the next tick, the physical object a model follows, the
// render service it serves, its named effects and its sequencer context.
// Its own program, so that the first model made here is the first at all.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Sim/SimTestSupport.hpp"
#include "Sim/common/SimModel.hpp"
#include "Support/BoundsSupport.hpp"
#include "Support/GameFakes.hpp"
#include "World/WorldConn.hpp"
#include "eventsys/EventSequencer.hpp"
#include "tools/lib/SequencerWriter.hpp"

namespace {

using namespace SimTest;
using Fakes::Log;

Log gLog;

class TestModel : public Sim::Model {
public:
    explicit TestModel(const char *name, IModel *parent = nullptr,
                       const CollisionGeometry::Bounds *bounds = nullptr)
        : Sim::Model(parent, bounds, UCrc32(stringhash32(name)), 0), mName(name) {}
    ~TestModel() override { gLog.push_back(mName + " deleted"); }

    void OnProcessFrame(float) override {}
    void GetTransform(UMath::Matrix4 &m) const override { m = mTransform; }
    const Attrib::Collection *GetAttributes() const override { return mAttributes; }
    void Draw(bool inView, float distance) { SetViewState(inView, distance); }

    std::string mName;
    UMath::Matrix4 mTransform = UMath::Matrix4::kIdentity;
    const Attrib::Collection *mAttributes = nullptr;

protected:
    void OnBeginSimulation() override { gLog.push_back(mName + ".OnBeginSimulation"); }
    void OnEndSimulation() override { gLog.push_back(mName + ".OnEndSimulation"); }
    void OnBeginDraw() override { gLog.push_back(mName + ".OnBeginDraw"); }
    bool OnDraw(Sim::Packet *) override {
        gLog.push_back(mName + ".OnDraw");
        return true;
    }
    void OnEndDraw() override { gLog.push_back(mName + ".OnEndDraw"); }
};

// A physical object that can be attached to.
class Link : public IAttachable {
public:
    explicit Link(UCOM::Object *owner) : IAttachable(owner), mList(this) {}
    bool Attach(UCOM::IUnknown *o) override { return mList.Attach(o); }
    bool Detach(UCOM::IUnknown *o) override { return mList.Detach(o); }
    bool IsAttached(const UCOM::IUnknown *o) const override { return mList.IsAttached(o); }
    void OnAttached(IAttachable *) override {}
    void OnDetached(IAttachable *) override {}
    const Sim::Attachments *GetAttachments() const override { return &mList; }
    Sim::Attachments mList;
};

struct Physical : UCOM::Object {
    explicit Physical(Log &log) : mSimable(this, log), mLink(this) {}
    Fakes::Simable mSimable;
    Link mLink;
};

// The render connection: pulls packets from its client on request.
class RenderConn : public Sim::Connection {
public:
    explicit RenderConn(const Sim::ConnectionData &d) : Sim::Connection(d) { sLive.push_back(this); }
    ~RenderConn() override { std::erase(sLive, this); }
    static Sim::Connection *Make(const Sim::ConnectionData &d) { return new RenderConn(d); }
    static inline std::vector<RenderConn *> sLive;

protected:
    void OnClose() override { delete this; }
    int OnStatusCheck() override { return 1; }
};

// The world's effect connection: counts what opens and closes.
struct EffectConn : Sim::Connection {
    explicit EffectConn(const Sim::ConnectionData &d) : Sim::Connection(d) { ++sOpened; }
    static Sim::Connection *Make(const Sim::ConnectionData &d) { return new EffectConn(d); }
    void OnClose() override {
        ++sClosed;
        delete this;
    }
    int OnStatusCheck() override { return 0; }
    static inline int sOpened = 0, sClosed = 0;
};

struct RenderOpen : Sim::Packet {
    UCrc32 ConnectionClass() override { return UCrc32(stringhash32("TestRenderConn")); }
};

class Models : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        gLog.clear();
    }
    void TearDown() override {
        SimFixture::TearDown();
        EXPECT_EQ(IModel::InstanceCount(), 0u);
        EXPECT_EQ(Sim::Model::GetGC().Size(), 0u);
    }
    // Runs one tick: released objects go at its start.
    void Tick() { Frame(1.0f / 60.0f); }
    Sim::ConnectionFactory::Prototype mRender{UCrc32(stringhash32("TestRenderConn")), &RenderConn::Make};
};

TEST_F(Models, TheFirstModelsWorldIdIsItsHandleWithTheModelBit) {
    // Handles count up over the whole run: models made by earlier tests
    // have taken the first ones.
    TestModel *first = new TestModel("first");
    const uint32_t handle = static_cast<uint32_t>(first->GetInstanceHandle());
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(first->GetWorldID(), handle | 0x4000000u);
    TestModel *second = new TestModel("second");
    EXPECT_EQ(second->GetWorldID(), (handle + 1) | 0x4000000u);
    EXPECT_EQ(FindModel(second->GetInstanceHandle()), static_cast<IModel *>(second));
    first->ReleaseModel();
    second->ReleaseModel();
    Tick();
    // Handles are not reused.
    TestModel *third = new TestModel("third");
    EXPECT_EQ(third->GetWorldID(), (handle + 2) | 0x4000000u);
    third->ReleaseModel();
}

TEST_F(Models, ParentRootAndChildren) {
    TestModel *car = new TestModel("car");
    car->SetCausality(HCAUSE{5}, 2.5f);
    TestModel *door = new TestModel("door", car);
    TestModel *handle = new TestModel("handle", door);
    TestModel *hood = new TestModel("hood", car);
    EXPECT_TRUE(car->IsRootModel());
    EXPECT_EQ(car->GetRootModel(), static_cast<IModel *>(car));
    EXPECT_EQ(car->GetParentModel(), nullptr);
    EXPECT_FALSE(door->IsRootModel());
    EXPECT_EQ(door->GetParentModel(), static_cast<IModel *>(car));
    EXPECT_EQ(handle->GetParentModel(), static_cast<IModel *>(door));
    EXPECT_EQ(handle->GetRootModel(), static_cast<IModel *>(car));
    // Children in the order they were made; found by part name.
    ASSERT_EQ(car->GetChildren().size(), 2u);
    EXPECT_EQ(car->GetChildren()[0], static_cast<IModel *>(door));
    EXPECT_EQ(car->GetChildren()[1], static_cast<IModel *>(hood));
    EXPECT_EQ(car->GetChildModel(UCrc32(stringhash32("hood"))), static_cast<IModel *>(hood));
    EXPECT_EQ(car->GetChildModel(UCrc32(stringhash32("handle"))), nullptr);
    EXPECT_EQ(car->GetChildModel(UCrc32::kNull), nullptr);
    // A child takes its parent's cause.
    EXPECT_EQ(handle->GetCausality(), HCAUSE{5});
    EXPECT_EQ(handle->GetCausalityTime(), 2.5f);

    struct Names : IModel::Enumerator {
        std::vector<UCrc32> names;
        size_t stopAfter = 99;
        bool OnModel(IModel *m) override {
            names.push_back(m->GetPartName());
            return names.size() < stopAfter;
        }
    } all, one;
    car->EnumerateChildren(&all);
    EXPECT_EQ(all.names, (std::vector<UCrc32>{UCrc32(stringhash32("door")), UCrc32(stringhash32("hood"))}));
    one.stopAfter = 1;
    car->EnumerateChildren(&one);
    EXPECT_EQ(one.names.size(), 1u);

    // Releasing a parent releases the subtree at once; all go at the next tick.
    car->ReleaseModel();
    EXPECT_TRUE(handle->IsDirty());
    EXPECT_TRUE(hood->IsDirty());
    EXPECT_TRUE(gLog.empty());
    EXPECT_EQ(Sim::Model::GetGC().NumReleased(), 4u);
    Tick();
    // In release order: a model's children before it.
    EXPECT_EQ(gLog, (Log{"handle deleted", "door deleted", "hood deleted", "car deleted"}));
}

TEST_F(Models, DetachingFromTheParentReleasesTheModel) {
    TestModel *car = new TestModel("car");
    TestModel *door = new TestModel("door", car);
    TestModel *hood = new TestModel("hood", car);
    ASSERT_TRUE(door->Detach(static_cast<IModel *>(car)));
    EXPECT_TRUE(door->IsDirty());
    EXPECT_FALSE(car->IsDirty());
    EXPECT_EQ(door->GetParentModel(), nullptr);
    ASSERT_EQ(car->GetChildren().size(), 1u);
    EXPECT_EQ(car->GetChildren()[0], static_cast<IModel *>(hood));
    Tick();
    EXPECT_EQ(gLog, (Log{"door deleted"}));
    car->ReleaseModel();
    car->ReleaseModel(); // twice changes nothing
    Tick();
    EXPECT_EQ(gLog, (Log{"door deleted", "hood deleted", "car deleted"}));
}

TEST_F(Models, APhysicalObjectIsFollowedOnce) {
    Log log;
    Physical body(log), other(log);
    body.mSimable.mVelocity = UMath::Vector3(1, 2, 3);
    TestModel *car = new TestModel("car");
    UMath::Vector3 v(9, 9, 9);
    car->GetLinearVelocity(v);
    EXPECT_EQ(Fakes::V(v), "(0,0,0)");
    ASSERT_TRUE(car->Attach(&body.mSimable));
    EXPECT_EQ(car->GetSimable(), &body.mSimable);
    EXPECT_TRUE(body.mLink.IsAttached(static_cast<IModel *>(car)));
    // A second one while the first is attached does not replace it.
    ASSERT_TRUE(car->Attach(&other.mSimable));
    EXPECT_EQ(car->GetSimable(), &body.mSimable);
    car->GetLinearVelocity(v);
    EXPECT_EQ(Fakes::V(v), "(1,2,3)");
    EXPECT_EQ(gLog, (Log{"car.OnBeginSimulation"}));
    // Hiding lets go of it, both sides told.
    car->HideModel();
    EXPECT_EQ(car->GetSimable(), nullptr);
    EXPECT_FALSE(body.mLink.IsAttached(static_cast<IModel *>(car)));
    EXPECT_EQ(gLog, (Log{"car.OnBeginSimulation", "car.OnEndSimulation"}));
    car->Detach(&other.mSimable);
    car->ReleaseModel();
    Tick();
}

// A car's model lives on the car itself. A piece made as its child is not
// moved by the car: it waits for the body that takes it (the prop it
// becomes when it breaks off) and follows that one.
TEST_F(Models, AChildOfAModelOnAPhysicalObjectFollowsTheBodyThatTakesIt) {
    Log log;
    struct Car : UCOM::Object {
        explicit Car(Log &log) : mSimable(this, log), mLink(this), mModel(this, log) {}
        Fakes::Simable mSimable;
        Link mLink;
        Fakes::Model mModel;
    } car(log);
    Physical prop(log);
    TestModel *piece = new TestModel("hood", &car.mModel);
    EXPECT_EQ(piece->GetParentModel(), &car.mModel);
    EXPECT_TRUE(car.mLink.IsAttached(static_cast<IModel *>(piece)));
    EXPECT_EQ(piece->GetSimable(), nullptr) << "the parent's object is no body to follow";
    EXPECT_TRUE(gLog.empty());
    ASSERT_TRUE(piece->Attach(&prop.mSimable));
    EXPECT_EQ(piece->GetSimable(), &prop.mSimable);
    EXPECT_EQ(gLog, (Log{"hood.OnBeginSimulation"}));
    piece->ReleaseModel();
    Tick();
}

TEST_F(Models, AReleasedModelServesNoPacket) {
    TestModel *car = new TestModel("car");
    EXPECT_TRUE(car->IsHidden());
    RenderOpen open;
    car->BeginDraw(UCrc32(stringhash32("RENDER")), &open);
    EXPECT_FALSE(car->IsHidden());
    ASSERT_EQ(RenderConn::sLive.size(), 1u);
    RenderConn *conn = RenderConn::sLive[0];
    car->BeginDraw(UCrc32(stringhash32("RENDER")), &open); // open already
    EXPECT_EQ(RenderConn::sLive.size(), 1u);
    Sim::Packet frame;
    EXPECT_TRUE(conn->Service(&frame));
    EXPECT_FALSE(car->OnService(nullptr, &frame));
    car->Draw(true, 12.0f);
    EXPECT_TRUE(car->InView());
    car->EndDraw();
    EXPECT_TRUE(car->IsHidden());
    EXPECT_FALSE(car->InView());
    EXPECT_EQ(car->DistanceToView(), 0.0f);
    EXPECT_TRUE(RenderConn::sLive.empty());

    // Without a render class the model stays hidden, but is told it begins.
    struct Unknown : Sim::Packet {
        UCrc32 ConnectionClass() override { return UCrc32(stringhash32("NoRenderConn")); }
    } unknown;
    car->BeginDraw(UCrc32(stringhash32("RENDER")), &unknown);
    EXPECT_TRUE(car->IsHidden());
    EXPECT_EQ(gLog, (Log{"car.OnBeginDraw", "car.OnDraw", "car.OnEndDraw", "car.OnBeginDraw"}));

    // Released while drawn: no more packets, and the service is closed.
    car->BeginDraw(UCrc32(stringhash32("RENDER")), &open);
    ASSERT_EQ(RenderConn::sLive.size(), 1u);
    conn = RenderConn::sLive[0];
    Sim::Model *raw = car;
    raw->ReleaseModel();
    EXPECT_TRUE(RenderConn::sLive.empty());
    EXPECT_TRUE(car->IsHidden());
    gLog.clear();
    Tick();
    EXPECT_EQ(gLog, (Log{"car deleted"}));
}

TEST_F(Models, NamedEffectsAndTheSequencerContext) {
    Sim::ConnectionFactory::Prototype effects(UCrc32(stringhash32("WorldEffectConn")), &EffectConn::Make);
    TestModel *car = new TestModel("car");
    const auto *group = reinterpret_cast<const Attrib::Collection *>(&gLog);
    const UMath::Vector3 at(1, 0, 0), up(0, 1, 0);
    car->PlayEffect(UCrc32(7u), group, at, up, true);
    car->PlayEffect(UCrc32(7u), group, UMath::Vector3(2, 0, 0), up, true); // the same one, moved
    car->PlayEffect(UCrc32(8u), group, at, up, false);
    car->PlayEffect(UCrc32::kNull, group, at, up, false);
    EXPECT_EQ(car->NumEffects(), 2u);
    EXPECT_EQ(EffectConn::sOpened, 2);
    car->StopEffect(UCrc32(99u));
    EXPECT_EQ(car->NumEffects(), 2u);
    car->StopEffect(UCrc32(7u));
    EXPECT_EQ(car->NumEffects(), 1u);
    EXPECT_EQ(EffectConn::sClosed, 1);
    car->PlayEffect(UCrc32(9u), group, at, up, false);
    car->StopEffects();
    EXPECT_EQ(car->NumEffects(), 0u);
    EXPECT_EQ(EffectConn::sClosed, 3);
    EXPECT_EQ(Sim::Effect::Count(), 0u);

    // The context a sequencer of the model fires its events with.
    Log log;
    Physical body(log);
    body.mSimable.mVelocity = UMath::Vector3(4, 5, 6);
    car->Attach(&body.mSimable);
    car->mTransform.v2 = UMath::Vector4(0, 0, 1, 0);
    car->mTransform.v3 = UMath::Vector4(10, 20, 30, 1);
    EventSys::DynamicData d{};
    EventSequencer::IContext *context = car;
    ASSERT_TRUE(context->GetDynamicData(nullptr, &d));
    EXPECT_EQ(d.fWorldID, car->GetWorldID());
    EXPECT_EQ(d.fhModel, car->GetInstanceHandle());
    EXPECT_EQ(d.fhSimable, body.mSimable.GetInstanceHandle());
    EXPECT_EQ(d.fPosition.z, 30.0f);
    EXPECT_EQ(d.fVector.z, 1.0f);
    EXPECT_EQ(d.fVelocity.y, 5.0f);
    EXPECT_EQ(context->GetContextOwner(), static_cast<UCOM::IUnknown *>(static_cast<IModel *>(car)));
    char name[8] = "x";
    EXPECT_FALSE(context->GetContextDebugName(name, sizeof(name)));
    car->StartSequencer(UCrc32::kNull);
    EXPECT_EQ(car->GetEventSequencer(), nullptr);
    car->EndSimulation();
    car->ReleaseModel();
    Tick();
}

// A model runs at most one sequencer, started by a key the loaded images
// name and released with the model.
TEST_F(Models, OneSequencerFromItsKeyReleasedWithTheModel) {
    SequencerWriter w;
    const uint32_t idle = EventSys::Hash32("idle").Value;
    const uint32_t state = w.AddState(w.AddAction(-1.0f, {}, {}), 0, {});
    w.AddEngine("carfx", {{EventSys::Hash32("main").Value, w.AddSystem(idle, idle, {{idle, state}})}});
    ArenaImage image(w.Bytes());
    ASSERT_TRUE(EventSequencer::RegisterEngines(image.Data(), image.Size()));
    const UCrc32 key(EventSys::Hash32("carfx").Value);
    const int before = EventSequencer::GetInstanceCount();

    TestModel *car = new TestModel("car");
    car->StartSequencer(UCrc32(EventSys::Hash32("no such engine").Value));
    EXPECT_EQ(car->GetEventSequencer(), nullptr);
    car->StartSequencer(key);
    EventSequencer::IEngine *engine = car->GetEventSequencer();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(EventSequencer::GetInstanceCount(), before + 1);
    car->StartSequencer(key);
    EXPECT_EQ(car->GetEventSequencer(), engine);
    EXPECT_EQ(EventSequencer::GetInstanceCount(), before + 1);
    car->ReleaseSequencer();
    EXPECT_EQ(car->GetEventSequencer(), nullptr);
    EXPECT_EQ(EventSequencer::GetInstanceCount(), before);

    car->StartSequencer(key);
    EXPECT_EQ(EventSequencer::GetInstanceCount(), before + 1);
    car->ReleaseModel();
    Tick();
    EXPECT_EQ(EventSequencer::GetInstanceCount(), before);
    EventSequencer::UnregisterEngines(image.Data(), image.Size());
}

TEST_F(Models, ChildrenRoomFollowsTheBounds) {
    std::vector<BoundsNode> nodes = {MakeNode("", -1, 0)};
    for (int i = 0; i < 12; ++i)
        nodes.push_back(MakeNode("", 0, 0));
    LoadedBounds bounds({MakeCollection("parts", nodes)});
    TestModel *car = new TestModel("car", nullptr, bounds.Record(0, 0));
    EXPECT_EQ(car->GetCollisionGeometry(), bounds.Record(0, 0));
    TestModel *door = new TestModel("door", car);
    EXPECT_GE(car->GetChildren().capacity(), 12u);
    EXPECT_EQ(car->GetChildren().size(), 1u);
    (void)door;
    car->ReleaseModel();
    Tick();
}

// The tables hold 416 models (live, or released since the last tick): one
// more is refused, named, rather than made unlisted.
TEST_F(Models, TheFourHundredSeventeenthModelIsRefused) {
    std::vector<TestModel *> made;
    while (IModel::InstanceCount() < Sim::Model::kMaxModels)
        made.push_back(new TestModel("many"));
    PrintCapture print;
    EXPECT_EQ(new TestModel("one too many"), nullptr);
    EXPECT_TRUE(print.Has("Sim: model refused: the model table holds 416")) << print.sText;
    // Released ones keep their places until the tick collects them.
    made.back()->ReleaseModel();
    EXPECT_EQ(new TestModel("one too many"), nullptr);
    Tick();
    made.pop_back();
    TestModel *again = new TestModel("room again");
    ASSERT_NE(again, nullptr);
    again->ReleaseModel();
    for (TestModel *m : made)
        m->ReleaseModel();
    Tick();
}

TEST_F(Models, TheEndOfTheSimulationDeletesLiveModels) {
    TestModel *car = new TestModel("car");
    new TestModel("door", car);
    Sim::Shutdown();
    EXPECT_EQ(gLog, (Log{"car deleted", "door deleted"}));
}

} // namespace
