/*
 * Checks how simulation objects attach to each other, how activities and entities are released and
 * deleted, and how they count their tasks and services. Small test objects write what they are
 * told, and their deletion, to one shared log, so the order of calls across several objects can be
 * compared as a list. Releasing an object only queues it; a later Frame or Sim::Shutdown performs
 * the deletion, and the tests step frames to separate the two moments. Attachments are judged by
 * the owning object, so one object reached through different interfaces counts as the same.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Sim/SimTestSupport.hpp"
#include "Sim/common/SimEntity.hpp"
#include "Support/GameFakes.hpp"

namespace {

using namespace SimTest;
using Fakes::Log;

Log gLog;
// Names of the objects, by the object that owns their interfaces: an object
// whose derived part is gone already is still named.
std::map<const UCOM::Object *, std::string> gNames;

// The owner's address is only a key here and is not followed. A null or unregistered object gives
// "?".
std::string NameOf(const IAttachable *o) {
    auto it = gNames.find(o ? o->_mCOMObject : nullptr);
    return it == gNames.end() ? "?" : it->second;
}

// An object that can be attached to: its own attachment list, and a log of
// what its owner is told.
class Linkable : public IAttachable {
public:
    Linkable(UCOM::Object *owner, const char *name) : IAttachable(owner), mName(name), mList(this) {
        gNames[owner] = name;
    }
    bool Attach(UCOM::IUnknown *o) override { return mList.Attach(o); }
    bool Detach(UCOM::IUnknown *o) override { return mList.Detach(o); }
    bool IsAttached(const UCOM::IUnknown *o) const override { return mList.IsAttached(o); }
    void OnAttached(IAttachable *o) override { gLog.push_back(mName + ".OnAttached(" + NameOf(o) + ")"); }
    void OnDetached(IAttachable *o) override { gLog.push_back(mName + ".OnDetached(" + NameOf(o) + ")"); }
    const Sim::Attachments *GetAttachments() const override { return &mList; }
    std::string mName;
    Sim::Attachments mList;
};

// A physical object: attachable, with a simable and a rigid body.
struct Thing : UCOM::Object {
    // The members register their interfaces with this object as they are built. The body is linked
    // to the simable afterwards, once both exist.
    explicit Thing(const char *name) : mLink(this, name), mSimable(this, gLog), mBody(this, gLog) {
        mSimable.mBody = &mBody;
        mSimable.mPosition = UMath::Vector3(1, 2, 3);
    }
    Linkable mLink;
    Fakes::Simable mSimable;
    Fakes::Body mBody;
};

// An activity that notes what it is told and when it goes.
class Watcher : public Sim::Activity {
public:
    explicit Watcher(const char *name) : Sim::Activity(0), mName(name) { gNames[this] = name; }
    // Runs before the base destructor dissolves the attachments. By then the OnDetached below no
    // longer applies, so the log shows "w deleted" and no "w.OnDetached".
    ~Watcher() override { gLog.push_back(mName + " deleted"); }
    void OnAttached(IAttachable *o) override { gLog.push_back(mName + ".OnAttached(" + NameOf(o) + ")"); }
    void OnDetached(IAttachable *o) override { gLog.push_back(mName + ".OnDetached(" + NameOf(o) + ")"); }
    std::string mName;
};

class Player : public Sim::Entity {
public:
    explicit Player(const char *name) : mName(name) { gNames[this] = name; }
    ~Player() override { gLog.push_back(mName + " deleted"); }
    using Sim::Entity::SetPosition;
    // The cast to const picks the base's other overload, which moves the bound simable and returns
    // a bool. Without it the call would come back here and recurse without end.
    void SetPosition(const UMath::Vector3 &p) override {
        static_cast<const Sim::Entity &>(*this).SetPosition(p);
    }
    std::string mName;
};

class SimObjects : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        // The log is global and would otherwise still hold lines from an earlier test.
        gLog.clear();
    }
};

TEST_F(SimObjects, AttachingLinksBothSidesAndTellsEachOwnerOnce) {
    Thing a("A"), b("B");
    EXPECT_TRUE(a.mLink.Attach(&b.mLink));
    EXPECT_TRUE(b.mLink.IsAttached(&a.mLink));
    EXPECT_TRUE(a.mLink.IsAttached(&b.mSimable)); // the same object through another interface
    // The side passed to Attach is told first, then the one it was called on. Detaching keeps the
    // same order, seen from whichever side starts it.
    EXPECT_EQ(gLog, (Log{"B.OnAttached(A)", "A.OnAttached(B)"}));
    gLog.clear();
    struct Case {
        const char *name;
        UCOM::IUnknown *other;
    } const refused[] = {
        {"again", &b.mLink}, {"again by another interface", &b.mBody}, {"itself", &a.mSimable}};
    for (const Case &c : refused)
        EXPECT_FALSE(a.mLink.Attach(c.other)) << c.name;
    // This object has a body but no attachable interface, so there is no other side to link, and
    // both calls refuse without telling anyone.
    UCOM::Object bare;
    Fakes::Body unattachable(&bare, gLog);
    EXPECT_FALSE(a.mLink.Attach(&unattachable));
    EXPECT_FALSE(a.mLink.Detach(&unattachable));
    EXPECT_TRUE(gLog.empty());
    EXPECT_TRUE(b.mLink.Detach(&a.mSimable));
    EXPECT_EQ(gLog, (Log{"A.OnDetached(B)", "B.OnDetached(A)"}));
    EXPECT_FALSE(a.mLink.IsAttached(&b.mLink));
    EXPECT_FALSE(a.mLink.Detach(&b.mLink));
}

TEST_F(SimObjects, ReleasedActivitiesStayUntilTheNextTick) {
    Watcher *w = new Watcher("w");
    Thing t("T");
    EXPECT_TRUE(w->Attach(&t.mLink));
    Frame(1.0f / 60.0f);
    gLog.clear();
    w->Release();
    // A second entry in the queue would mean a second deletion of the same object.
    w->Release(); // queued once
    EXPECT_TRUE(w->IsDirty());
    EXPECT_TRUE(w->IsAttached(&t.mLink)); // still whole for the rest of the tick
    EXPECT_EQ(Sim::IActivity::FindInstance(w->GetInstanceHandle()), w);
    // Saved now because w cannot be asked after the frame has deleted it.
    HACTIVITY handle = w->GetInstanceHandle();
    Frame(1.0f / 60.0f);
    // Its deletion dissolves its attachments, each side told.
    // (By then only the activity's own part is left to be told.)
    EXPECT_EQ(gLog, (Log{"w deleted", "T.OnDetached(w)"}));
    // The survivor's list has let go of the deleted activity, so it holds no dangling entry.
    EXPECT_EQ(t.mLink.mList.Count(), 0u);
    EXPECT_EQ(Sim::IActivity::FindInstance(handle), nullptr);
}

TEST_F(SimObjects, ShutdownDeletesActivitiesBeforeEntities) {
    new Watcher("w1");
    new Player("p1");
    (new Watcher("w2"))->Release();
    // w2 goes first although it was made after w1, because it was already released. The entity
    // goes last.
    Sim::Shutdown();
    // The game activity goes unnoticed; the rest in collector order.
    EXPECT_EQ(gLog, (Log{"w2 deleted", "w1 deleted", "p1 deleted"}));
    EXPECT_EQ(Sim::Activity::GetGC().Size(), 0u);
    EXPECT_EQ(Sim::Entity::GetGC().Size(), 0u);
}

TEST_F(SimObjects, FullTablesRefuseNewObjects) {
    PrintCapture print;
    std::vector<Watcher *> made;
    // The game activity holds one of the forty.
    while (Sim::Activity::GetGC().Size() < Sim::Activity::kMaxActivities)
        made.push_back(new Watcher("w"));
    // A full table makes new itself yield null and the constructor does not run, so whoever
    // creates these objects must check the result.
    EXPECT_EQ(new Watcher("extra"), nullptr);
    EXPECT_TRUE(print.Has("activity table holds 40")) << print.sText;
    // A released activity holds its place until the next collection.
    made.back()->Release();
    EXPECT_EQ(new Watcher("extra"), nullptr);
    // The frame collects the released activity, taking the table from 40 to 39, and "late" fills
    // the free place.
    Frame(1.0f / 60.0f);
    Watcher *late = new Watcher("late");
    EXPECT_NE(late, nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(new Player("p"), nullptr);
    EXPECT_EQ(new Player("extra"), nullptr);
    EXPECT_TRUE(print.Has("entity table holds 4")) << print.sText;
}

TEST_F(SimObjects, EntityBindsOneSimableAtATime) {
    Player *p = new Player("P");
    Thing a("A"), b("B");
    EXPECT_EQ(p->GetSimable(), nullptr);
    // The address is compared: without a simable the entity hands out the shared zero vector, not
    // a copy.
    EXPECT_EQ(&p->GetPosition(), &UMath::Vector3::kZero);
    // False because there is nothing to move yet.
    EXPECT_FALSE(static_cast<const Sim::Entity *>(p)->SetPosition(UMath::Vector3(4, 5, 6)));
    EXPECT_EQ(Sim::IEntity::First(Sim::ENTITY_ALL), p);
    p->AttachPhysics(&a.mSimable);
    EXPECT_EQ(p->GetSimable(), &a.mSimable);
    EXPECT_TRUE(a.mLink.IsAttached(static_cast<Sim::IEntity *>(p)));
    // The y of the (1,2,3) that Thing gives its simable.
    EXPECT_EQ(p->GetPosition().y, 2.0f);
    EXPECT_FALSE(p->Attach(&a.mBody)); // already bound
    gLog.clear();
    p->SetPosition(UMath::Vector3(4, 5, 6));
    EXPECT_EQ(gLog, (Log{"SetPosition(4,5,6)"}));
    gLog.clear();
    // A second simable replaces the first, which is detached first.
    p->AttachPhysics(&b.mSimable);
    EXPECT_EQ(p->GetSimable(), &b.mSimable);
    // Only the things' sides appear, since Player does not log its own notices.
    EXPECT_EQ(gLog, (Log{"A.OnDetached(P)", "B.OnAttached(P)"}));
    EXPECT_FALSE(a.mLink.IsAttached(static_cast<Sim::IEntity *>(p)));
    // Detached from the other side, the entity lets go of it as well.
    EXPECT_TRUE(b.mLink.Detach(static_cast<Sim::IEntity *>(p)));
    EXPECT_EQ(p->GetSimable(), nullptr);
    p->Kill();
    Frame(1.0f / 60.0f);
    // Only the last line is checked, because the detachment above was logged too.
    EXPECT_EQ(gLog.back(), "P deleted");
    EXPECT_EQ(Sim::IEntity::Count(Sim::ENTITY_ALL), 0u);
}

TEST_F(SimObjects, ObjectsCountTheirTasksAndServices) {
    Watcher *w = new Watcher("w");
    HSIMTASK t = w->AddTask(Schedule::GamePlay, 1.0f, 0.0f, Sim::TASK_FRAME_FIXED);
    EXPECT_NE(t, HSIMTASK{});
    // Level 40 is out of range: the handle is empty and the count stays at 1.
    EXPECT_EQ(w->AddTask(static_cast<Schedule>(40), 1.0f, 0.0f, Sim::TASK_FRAME_FIXED), HSIMTASK{});
    EXPECT_EQ(w->GetTaskCount(), 1u);
    w->RemoveTask(HSIMTASK{});
    EXPECT_EQ(w->GetTaskCount(), 1u);
    w->RemoveTask(t);
    EXPECT_EQ(w->GetTaskCount(), 0u);

    // A packet that names a registered connection class opens a service.
    struct Conn : Sim::Connection {
        explicit Conn(const Sim::ConnectionData &d) : Sim::Connection(d) {}
        void OnClose() override { gLog.push_back("OnClose"); }
        int OnStatusCheck() override { return 7; }
    };
    // Static so that the lambda below can reach it without a capture, which it needs to convert to
    // a plain function pointer. The list owns the connections: OnClose does not delete them, so s
    // can still be checked after closing.
    static std::vector<std::unique_ptr<Conn>> conns;
    struct Pkt : Sim::Packet {
        UCrc32 ConnectionClass() override { return UCrc32(stringhash32("TestConn")); }
    } pkt;
    Sim::Packet none;
    // The packet is fine, but its class is not registered until the next statement.
    EXPECT_EQ(w->OpenService(UCrc32(stringhash32("WORLD")), &pkt), nullptr);
    Sim::ConnectionFactory::Prototype proto(UCrc32(stringhash32("TestConn")),
                                            [](const Sim::ConnectionData &d) -> Sim::Connection * {
                                                conns.push_back(std::make_unique<Conn>(d));
                                                return conns.back().get();
                                            });
    // Still refused with a class registered, since a plain packet does not name it.
    EXPECT_EQ(w->OpenService(UCrc32(stringhash32("WORLD")), &none), nullptr);
    HSIMSERVICE s = w->OpenService(UCrc32(stringhash32("WORLD")), &pkt);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(w->GetServiceCount(), 1u);
    EXPECT_EQ(w->CheckService(s), 7);
    EXPECT_EQ(w->CheckService(nullptr), -1);
    EXPECT_FALSE(s->Service(&pkt)); // the base object fills nothing
    w->CloseService(s);
    w->CloseService(nullptr);
    // One real close takes the count from 1 to 0; the null one is ignored and does not push it
    // below zero.
    EXPECT_EQ(w->GetServiceCount(), 0u);
    EXPECT_EQ(w->CheckService(s), -1);
    EXPECT_EQ(gLog, (Log{"OnClose"}));
    // Deletes the closed connection here instead of leaving it to the end of the program.
    conns.clear();
}

TEST_F(SimObjects, TheLastRegisteredPrototypeIsFoundFirst) {
    auto first = [](Sim::Param) -> Sim::IActivity * { return new Watcher("first"); };
    auto second = [](Sim::Param) -> Sim::IActivity * { return new Watcher("second"); };
    UCrc32 key(stringhash32("Twice"));
    // Both use the same key and b is registered last, so b's maker answers and the activity is
    // called "second".
    Sim::ActivityFactory::Prototype a(key, first), b(key, second);
    Sim::IActivity *made = Sim::IActivity::CreateInstance(key, Sim::Param());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<Watcher *>(static_cast<Sim::Activity *>(made))->mName, "second");
    EXPECT_EQ(Sim::IActivity::CreateInstance(UCrc32(stringhash32("Nobody")), Sim::Param()), nullptr);
    made->Release();
}

} // namespace
