// World models and the small render connections: the pool of 128 models,
// the detail levels of the fixed views, hiding by matrix, the scenery
// lookup; a prop's connection making, placing and dropping its model; the
// helicopter placed at its body; fragments that cannot find their part.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lumivex/RenderDataSupport.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/View.hpp"
#include "Support/ArenaChunk.hpp"
#include "Support/CarInfoSupport.hpp"
#include "World/CarRender.hpp"
#include "World/CarRenderConn.hpp"
#include "World/CarRenderInfo.hpp"
#include "Render/LightMaterial.hpp"
#include "World/HeliRenderConn.hpp"
#include "World/RenderConn.hpp"
#include "World/Scenery.hpp"
#include "World/SmackableRenderConn.hpp"
#include "World/SpaceNode.hpp"
#include "World/WorldConn.hpp"
#include "World/WorldModel.hpp"
#include "Physics/CollisionGeometry.hpp"

extern int eFrameCounter;

namespace {

const bMatrix4 kIdentity = {bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                            bVector4(0, 0, 0, 1)};

// Serves every packet of one kind and remembers the last one.
template <class Packet> class Client : public Sim::IServiceable {
public:
    // Returning false tells the connection that its object is not served, which the tests use to
    // see models dropped and cars hidden. The type is compared before the cast, since the packet
    // arrives as its base class.
    bool OnService(HSIMSERVICE, Sim::Packet *packet) override {
        if (!mServes || packet->Type() != Packet::SType())
            return false;
        Packet &p = *static_cast<Packet *>(packet);
        // Copied before the child mask is changed, so mLast shows what the connection sent and not
        // this client's answer.
        mLast = p;
        // Resolved at compile time, so packet types without a child mask can use the same
        // template. Bits set in mClearChildren are taken out of the mask: 0x00FFFFFF with 0x4
        // cleared goes back as 0x00FFFFFB.
        if constexpr (requires { p.mChildVisibility; })
            p.mChildVisibility &= ~mClearChildren;
        return true;
    }
    bool mServes = true;
    uint32_t mClearChildren = 0;
    Packet mLast;
};

// Answers a helicopter's service packet with a fixed shadow scale of 0.4, a value apart from the
// 1.0 that the connection holds before its first service, so the test can tell that the answer
// arrived.
class Heli : public Sim::IServiceable {
public:
    bool OnService(HSIMSERVICE, Sim::Packet *packet) override {
        if (!mServes || packet->Type() != RenderConn::Pkt_Heli_Service::SType())
            return false;
        static_cast<RenderConn::Pkt_Heli_Service *>(packet)->mShadowScale = 0.4f;
        return true;
    }
    bool mServes = true;
};

class RenderConns : public ::testing::Test {
protected:
    void SetUp() override {
        WorldConn::InitServices();
        InitWorldModels();
        InitSpaceNodes();
    }
    // The services are closed first, while the body server they were opened against still stands;
    // the model check and the space node service then run on what closing has left.
    // RestoreServices comes last because it ends what InitServices began.
    void TearDown() override {
        for (HSIMSERVICE s : mServices)
            Sim::CloseService(s);
        mServices.clear();
        VerifyWorldModels();
        ServiceSpaceNodes();
        WorldConn::RestoreServices();
    }
    // Returns null when the render server refuses the packet. A refused handle is not stored, so
    // TearDown closes just the services that did open.
    HSIMSERVICE Open(Sim::IServiceable *client, Sim::Packet *open) {
        HSIMSERVICE s = Sim::OpenService(UCrc32(RenderConn::kRenderServer), client, open);
        if (s)
            mServices.push_back(s);
        return s;
    }
    // The body whose matrix a connection follows, found by the world id given in the open packet.
    // Tests write to it to move an object, so a service must have been opened for that id first.
    static WorldConn::Server::Body *Body(WUID id) { return WorldConn::_Server->Find(id); }
    std::vector<HSIMSERVICE> mServices;
};

TEST_F(RenderConns, TheWorldModelPoolRefusesThe129thWithAMessage) {
    std::vector<WorldModel *> models;
    // The count is taken first and the loop fills just the slots left, so the test does not depend
    // on the pool being empty at the start.
    const int before = CountWorldModels();
    for (int i = before; i < WorldModel::kMaxWorldModels; ++i) {
        models.push_back(new WorldModel(bStringHash("NO_SUCH_ART"), nullptr, false, false));
        ASSERT_NE(models.back(), nullptr) << i;
    }
    WorldModel *extra = nullptr;
    // With the pool full, the new expression gives null instead of throwing, so callers have to
    // test the result. The message is caught so that its exact text can be compared.
    const std::string out =
        CaughtPrints([&] { extra = new WorldModel(bStringHash("NO_SUCH_ART"), nullptr, false, false); });
    EXPECT_EQ(extra, nullptr);
    EXPECT_EQ(out, "WorldModel: refused: the pool holds 128 world models\n");
    EXPECT_EQ(CountWorldModels(), WorldModel::kMaxWorldModels);
    // One freed slot is enough for the next model to be made, which shows that the refusal left
    // the pool usable.
    delete models.back();
    models.pop_back();
    WorldModel *again = new WorldModel(bStringHash("NO_SUCH_ART"), nullptr, false, false);
    EXPECT_NE(again, nullptr);
    delete again;
    for (WorldModel *m : models)
        delete m;
    EXPECT_EQ(CountWorldModels(), before);
}

TEST_F(RenderConns, AWorldModelHidesWithoutAMatrixAndIsFoundByItsScenery) {
    // Row v3 of the matrix is the translation, so the model's position reads back as (5, 6, 7).
    bMatrix4 at = kIdentity;
    at.v3 = bVector4(5, 6, 7, 1);
    WorldModel *m = new WorldModel(bStringHash("NO_SUCH_ART"), &at, false, false);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->IsEnabled());
    EXPECT_EQ(m->GetPosition()->y, 6.0f);
    // A null matrix disables the model but does not delete it; giving it a matrix again brings it
    // back.
    m->SetMatrix(nullptr);
    EXPECT_FALSE(m->IsEnabled());
    m->SetMatrix(&at);
    EXPECT_TRUE(m->IsEnabled());
    EXPECT_EQ(FindWorldModel(0x1234u), nullptr);
    m->SetSeneryGUID(0x1234u);
    EXPECT_EQ(FindWorldModel(0x1234u), m);
    // No art: the model is listed and draws nothing.
    EXPECT_EQ(m->GetModel(View::GetView(EVIEW_PLAYER1)), nullptr);
    // Deleting the model must also take it out of the scenery lookup, or the next search would
    // return a dangling pointer.
    delete m;
    EXPECT_EQ(FindWorldModel(0x1234u), nullptr);
}

TEST_F(RenderConns, FourDetailModelsHangOnASpaceNodeAndTheMirrorsTakeTheThird) {
    RenderData::StartRenderer();
    SolidListSource list;
    // Three solids for four levels: level 0 will name art that is not in the bundle.
    for (const char *name : {"PROP_A", "PROP_C", "PROP_D"})
        list.Solids.push_back(RenderData::Solid(name, {}));
    RenderData::Bundle bundle(RenderData::SolidBytes(list));
    ASSERT_TRUE(bundle.Load());
    SpaceNode *node = CreateSpaceNode(nullptr);
    // The first has no art: the default level is the first that has.
    unsigned int hashes[4] = {bStringHash("NO_SUCH_ART"), bStringHash("PROP_A"), bStringHash("PROP_C"),
                              bStringHash("PROP_D")};
    WorldModel *m = new WorldModel(node, hashes, false, false);
    ASSERT_NE(m, nullptr);
    // Levels with art are counted, not slots, so four hashes give 3. Slot 0 stays null and the
    // default level moves on to 1, which is what GetModel returns when no view is given.
    EXPECT_EQ(m->GetNumLods(), 3u);
    EXPECT_EQ(m->m_pModel[0], nullptr);
    EXPECT_EQ(m->GetDefaultLod(), 1);
    EXPECT_EQ(m->GetModel(), m->m_pModel[1]);
    ASSERT_NE(m->m_pModel[2], nullptr);
    // One reference belongs to the creator of the node and the other to the model hanging on it.
    EXPECT_EQ(node->GetReferenceCount(), 2);
    // These views take slot 2 whatever the default level is. The slot is asserted non-null above,
    // so the comparison cannot pass by matching null with null.
    for (int id : {EVIEW_PLAYER1_RVM, EVIEW_PLAYER1_REFLECTION, EVIEW_PLAYER2_REFLECTION, EVIEW_ENVMAP0F,
                   EVIEW_ENVMAP0D})
        EXPECT_EQ(m->GetModel(View::GetView(id)), m->m_pModel[2]) << id;
    bMatrix4 at = kIdentity;
    at.v3 = bVector4(1, 2, 3, 1);
    // For a model on a space node the matrix is passed on to the node, so its world matrix changes
    // too.
    m->SetMatrix(&at);
    EXPECT_EQ(node->GetWorldMatrix().v3.z, 3.0f);
    delete m;
    // The model gives back its own reference and leaves the node alive, so the test still has to
    // delete it.
    EXPECT_EQ(node->GetReferenceCount(), 1);
    DeleteSpaceNode(node);
}

TEST_F(RenderConns, APropsModelIsMadeWhileServedPlacedAtItsBodyAndDroppedWhenNot) {
    Client<RenderConn::Pkt_Smackable_Service> prop;
    // Takes child bit 2 out of the mask, to be seen in the model's child visibility after the
    // service.
    prop.mClearChildren = 0x4;
    CollisionGeometry::Bounds root{};
    root.fPivot[0] = 100, root.fPivot[1] = 200, root.fPivot[2] = 300;
    ModelHeirarchy h{};
    RenderConn::Pkt_Smackable_Open open;
    open.mModelHash = bStringHash("NO_SUCH_ART");
    open.mObjectWUID = 90;
    open.mCollisionNode = &root;
    open.mHeirarchy = &h; // node 0: built from the model hash
    open.mRenderNode = 0;
    open.mExcludeFlags = 0xC8;
    ASSERT_NE(Open(&prop, &open), nullptr);
    // Opening makes the connection but no model; that waits for the first service that the client
    // answers.
    ASSERT_EQ(SmackableRenderConn::GetList().GetHead()->GetModel(), nullptr);
    Body(90)->matrix.v3 = bVector4(10, 20, 30, 1);
    SmackableRender_Service(1.0f / 60.0f);
    SmackableRenderConn *conn = SmackableRenderConn::GetList().GetHead();
    WorldModel *model = conn->GetModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetHeirarchy(), nullptr);
    // 0xC8 was given in the open packet and 0xC0 arrives: bit 0x08 is not handed to the model.
    EXPECT_EQ(model->GetExcludeFlags(), 0xC0u);
    EXPECT_EQ(model->GetChildVisibility(), 0x00FFFFFBu);
    EXPECT_FALSE(prop.mLast.mVisible);
    // The offset (-pivot.z, pivot.x, -pivot.y) in millimetres, turned by the body.
    EXPECT_FLOAT_EQ(model->GetPosition()->x, 10.0f - 0.3f);
    EXPECT_FLOAT_EQ(model->GetPosition()->y, 20.0f + 0.1f);
    EXPECT_FLOAT_EQ(model->GetPosition()->z, 30.0f - 0.2f);
    // An unserved prop loses its model but keeps its connection, so the same conn pointer is good
    // for the checks below and gets a model again once served.
    prop.mServes = false;
    SmackableRender_Service(1.0f / 60.0f);
    EXPECT_EQ(conn->GetModel(), nullptr);
    prop.mServes = true;
    SmackableRender_Service(1.0f / 60.0f);
    EXPECT_NE(conn->GetModel(), nullptr);
}

TEST_F(RenderConns, TheHelicopterNeedsAKnownTypeAndStandsAtItsBody) {
    LoadedCarInfo types(
        std::vector<CarTypeInfo>{CarInfoWriter::MakeCarType("chopper", CAR_USAGE_TYPE_COP, "")});
    Heli heli;
    RenderConn::Pkt_Heli_Open open;
    // No loaded car type has this name, so the open is refused and no handle comes back. The same
    // packet succeeds once the hash names the loaded type.
    open.mModelHash = bStringHash("unknown");
    open.mWorldID = 70;
    EXPECT_EQ(Open(&heli, &open), nullptr);
    open.mModelHash = bStringHash("chopper");
    ASSERT_NE(Open(&heli, &open), nullptr);
    // The downcast relies on id 70 having been opened with a helicopter packet, as Find returns
    // the base connection.
    auto *conn = static_cast<HeliRenderConn *>(VehicleRenderConn::Find(70));
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(conn->GetUsage(), CarRenderUsage_AIHeli);
    // Before the first service the scale is full; the client's 0.4 replaces it during
    // CarRender_Service.
    EXPECT_EQ(conn->GetShadowScale(), 1.0f);
    Body(70)->matrix.v3 = bVector4(3, 4, 50, 1);
    CarRender_Service(1.0f / 60.0f);
    EXPECT_TRUE(conn->CanRender());
    EXPECT_EQ(conn->GetShadowScale(), 0.4f);
    EXPECT_EQ(conn->GetGeomMatrix().v3.z, 50.0f);
    heli.mServes = false;
    CarRender_Service(1.0f / 60.0f);
    EXPECT_FALSE(conn->CanRender());
    // Hidden, its distance is reset at each frame's first render call.
    ++eFrameCounter;
    RenderCars(View::GetView(EVIEW_PLAYER1), 0, 0);
    EXPECT_EQ(conn->GetDistanceToView(), 999999.0f);
}

TEST_F(RenderConns, AFragmentWaitsForItsCarAndGoesInertWhenTheSlotHoldsNoModel) {
    LoadedCarInfo types(
        std::vector<CarTypeInfo>{CarInfoWriter::MakeCarType("donor", CAR_USAGE_TYPE_RACING, "")});
    // Fills the names that GetCarSlotIDFromName searches, so it has to run before the fragment
    // turns its part name into a slot.
    InitializeCarSlotIDNamesTable();
    Client<RenderConn::Pkt_VehicleFragment_Service> piece;
    RenderConn::Pkt_VehicleFragment_Open open;
    open.mVehicleWorldID = 80;
    open.mWorldID = 81;
    open.mPartName = UCrc32(stringhash32("HOOD"));
    ASSERT_NE(Open(&piece, &open), nullptr);
    ASSERT_EQ(VehicleFragmentConn::GetList().size(), 1u);
    VehicleFragmentConn *fragment = VehicleFragmentConn::GetList()[0];
    EXPECT_EQ(fragment->GetWorldID(), 81u);
    EXPECT_EQ(fragment->GetPartSlot(), GetCarSlotIDFromName("HOOD"));
    // The car it came from has no connection: it keeps trying.
    CarRender_Service(1.0f / 60.0f);
    EXPECT_FALSE(fragment->IsHidden());
    EXPECT_EQ(fragment->GetPartSlot(), GetCarSlotIDFromName("HOOD"));
    EXPECT_EQ(fragment->GetModel(), nullptr);
    // The car is there, but its ride holds no hood model: never drawn.
    Client<RenderConn::Pkt_Car_Service> car;
    RenderConn::Pkt_Car_Open carOpen;
    carOpen.mModelHash = bStringHash("donor");
    carOpen.mWorldID = 80;
    ASSERT_NE(Open(&car, &carOpen), nullptr);
    // The car loads while the fragment is not served; its skin named then
    // is what the fragment copies.
    piece.mServes = false;
    // The car gets its render info in this service, while the fragment, being unserved, does not
    // look for its part yet. That leaves room to fill the car's tables before the copy is taken.
    CarRender_Service(1.0f / 60.0f);
    auto *carConn = VehicleRenderConn::Find(80);
    ASSERT_NE(carConn, nullptr);
    CarRenderInfo *r = carConn->GetRenderInfo();
    ASSERT_NE(r, nullptr);
    r->BodyReplacementTextureTable.SetOldNameHash(0, 0x1111u);
    r->BodyReplacementTextureTable.SetNewNameHash(0, 0x2222u);
    r->BodyReplacementTextureTable.SetNewNameHash(1, 0x3333u);
    eLightMaterial skin(0x4444u);
    r->LightMaterial_CarSkin = &skin;
    piece.mServes = true;
    CarRender_Service(1.0f / 60.0f);
    // Slot -1 marks a fragment that found its car but no model in the slot. Unlike the missing car
    // before, this is final: the service further down still gives no model.
    EXPECT_EQ(fragment->GetPartSlot(), -1);
    const eReplacementTextures *table = fragment->GetReplacementTextureTable();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->GetNumEntries(), 2);
    EXPECT_EQ(table->GetOldNameHash(0), 0x1111u);
    EXPECT_EQ(table->GetNewNameHash(0), 0x2222u);
    EXPECT_EQ(table->GetNewNameHash(1), 0x3333u);
    EXPECT_EQ(fragment->GetLightMaterial(), &skin);
    // The copy is the fragment's own.
    r->BodyReplacementTextureTable.SetNewNameHash(0, 0x5555u);
    EXPECT_EQ(table->GetNewNameHash(0), 0x2222u);
    CarRender_Service(1.0f / 60.0f);
    EXPECT_EQ(fragment->GetModel(), nullptr);
    // The material is a local of this test, while the car's render info lives until TearDown
    // closes its service, so the car must not keep pointing at it.
    r->LightMaterial_CarSkin = nullptr;
}

// Each drawn car's head light shines ahead of it and its tail light behind,
// in the car's light colours; a car not drawn keeps its lights where they were.
TEST_F(RenderConns, ACarsDynamicLightsFollowItsBody) {
    LoadedCarInfo types(
        std::vector<CarTypeInfo>{CarInfoWriter::MakeCarType("donor", CAR_USAGE_TYPE_RACING, "")});
    Client<RenderConn::Pkt_Car_Service> car;
    RenderConn::Pkt_Car_Open open;
    open.mModelHash = bStringHash("donor");
    open.mWorldID = 90;
    ASSERT_NE(Open(&car, &open), nullptr);
    CarRender_Service(1.0f / 60.0f);
    CarRender_Service(1.0f / 60.0f);
    auto *conn = VehicleRenderConn::Find(90);
    ASSERT_NE(conn, nullptr);
    ASSERT_TRUE(conn->CanRender());
    // Facing +y from (10, 20, 3).
    Body(90)->matrix =
        bMatrix4{bVector4(0, 1, 0, 0), bVector4(-1, 0, 0, 0), bVector4(0, 0, 1, 0), bVector4(10, 20, 3, 1)};
    // Reads the body's matrix as it is now, so the move made just above counts without another
    // service.
    VehicleRenderConn::UpdateDynamicLights();
    CarRenderInfo *r = conn->GetRenderInfo();
    ASSERT_NE(r, nullptr);
    struct Want {
        float y, dy, size, farEnd;
        // The lights sit 2.2 m from the body along its forward axis, here +y: 20 + 2.2 = 22.2 for
        // the head light at index 0, and 20 - 2.2 = 17.8 for the tail light at index 1, which
        // shines the other way.
        uint32_t colour;
    } want[kNumCarDynamicLights] = {{22.2f, 1.0f, 90.0f, 12288.0f, r->HeadlightColour},
                                    {17.8f, -1.0f, 10.0f, 16384.0f, 0x00000090u}};
    for (int i = 0; i < kNumCarDynamicLights; ++i) {
        const eLight &l = r->DynamicLightsTable[i].Light;
        EXPECT_FLOAT_EQ(l.PositionX, 10.0f) << i;
        EXPECT_FLOAT_EQ(l.PositionY, want[i].y) << i;
        EXPECT_FLOAT_EQ(l.PositionZ, 3.0f) << i;
        EXPECT_FLOAT_EQ(l.DirectionY, want[i].dy) << i;
        EXPECT_FLOAT_EQ(l.DirectionX, 0.0f) << i;
        EXPECT_EQ(l.Colour, want[i].colour) << i;
        EXPECT_EQ(l.Size, want[i].size) << i;
        EXPECT_EQ(l.FarEnd, want[i].farEnd) << i;
        EXPECT_EQ(l.Falloff, 10.0f) << i;
    }
    EXPECT_EQ(r->HeadlightColour, 0x80605050u);
    car.mServes = false;
    CarRender_Service(1.0f / 60.0f);
    ASSERT_FALSE(conn->CanRender());
    // The body still faces +y, so an update that did not skip the hidden car would move the head
    // light to y = 2.2 instead of leaving it at 22.2.
    Body(90)->matrix.v3 = bVector4(0, 0, 0, 1);
    VehicleRenderConn::UpdateDynamicLights();
    EXPECT_FLOAT_EQ(r->DynamicLightsTable[0].Light.PositionY, 22.2f);
    // No object, no part model.
    EXPECT_EQ(GetCarPartEModel(nullptr, CARSLOTID_BASE), nullptr);
    EXPECT_EQ(conn->GetBasePaintColor(), r->GetBodyPaint());
}

} // namespace
