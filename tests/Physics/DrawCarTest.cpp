// The car draw behaviours: the render connection they open, and the render
// packet each simulated frame pulls through it.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Damage/DamagePublic.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Physics/CollisionGeometry.hpp"
#include "Physics/PresentationSupport.hpp"
#include "Support/BoundsSupport.hpp"
#include "Support/RaceSupport.hpp"
#include "Physics/behaviors/DrawVehicle.hpp"
#include "World/CarSlotID.hpp"

namespace {

using namespace PresentationTest;

// Each test builds a fake car, sets the state of its fake parts, loads a draw behaviour with Draw,
// runs simulated frames and compares the packet from Served with that state. The chassis has to be
// added before Draw, because a draw behaviour loaded without one has no render service. The state
// has to be set before Frames, because the packet is filled while a frame runs. Some tests look
// past the packet at the served count, the child models that come off the car, the named effects
// and the global count of pieces.
class DrawCars : public Fixture {
protected:
    // Parts are named by slot keys, which start-up fills.
    void SetUp() override {
        Fixture::SetUp();
        InitializeCarSlotIDNamesTable();
    }
    // The name picks the behaviour class. The cast is unchecked, so the name must belong to a
    // behaviour that derives from DrawCar. A refused load stays null through the cast, and the
    // tests check for that before they use the result.
    DrawCar *Draw(Car &car, const char *name = "DrawRaceCar") {
        return static_cast<DrawCar *>(car.Load(BEHAVIOR_MECHANIC_DRAW, name));
    }
    // The packet the car served in the last frame.
    const RenderConn::Pkt_Car_Service &Served(const Car &car) {
        const CarRenderConn *c = car.RenderConnection();
        // An ASSERT can't be used in a function that returns a value, so a missing connection is
        // recorded as a failure here and an empty packet is returned instead of following a null
        // pointer.
        EXPECT_NE(c, nullptr);
        // Static because the function returns a reference, which must outlive the call.
        static const RenderConn::Pkt_Car_Service kNone;
        return c ? c->GetLastService() : kNone;
    }
};

TEST_F(DrawCars, WithoutAChassisNoRenderConnectionOpensAndNothingIsDrawn) {
    Car car;
    DrawCar *draw = Draw(car);
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->GetRenderService(), nullptr);
    EXPECT_FALSE(draw->IsRenderable());
    // The frames give a connection the chance to open late; it must still be missing after them.
    Frames(2);
    EXPECT_EQ(car.RenderConnection(), nullptr);

    // The same steps with a chassis added, so the chassis alone accounts for the different result.
    Car other;
    other.AddChassis();
    DrawCar *drawn = Draw(other);
    ASSERT_NE(drawn, nullptr);
    EXPECT_NE(drawn->GetRenderService(), nullptr);
    EXPECT_TRUE(drawn->IsRenderable());
    Frames(3);
    ASSERT_NE(other.RenderConnection(), nullptr);
    // One packet is served per frame: three frames, three packets.
    EXPECT_EQ(other.RenderConnection()->GetServedCount(), 3u);
    EXPECT_EQ(other.RenderConnection()->GetUsage(), CarRenderUsage_Player);
}

TEST_F(DrawCars, AnUnknownModelOpensNoConnection) {
    // The chassis is present here, so it is the model name that keeps the connection from opening.
    // The behaviour itself still loads, unlike when the model table is full.
    Car car("nomodel");
    car.AddChassis();
    DrawCar *draw = Draw(car);
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->GetRenderService(), nullptr);
    EXPECT_FALSE(draw->IsRenderable());
}

// The packet runs its rear tyres right then left; a tyre in the air has no
// skid, slip or ground bit but keeps its suspension, speed and load.
TEST_F(DrawCars, RearWheelsSwapPlacesAndAWheelInTheAirHasNoGrip) {
    Car car;
    car.AddChassis();
    Chassis &c = *car.chassis;
    // Every wheel gets its own values, so a packet entry taken from the wrong wheel shows up.
    // Wheel 0 has skid -0.5 and slip 0.4, wheel 3 has skid -2.0 and slip 1.6.
    for (int i = 0; i < 4; ++i) {
        c.skid[i] = -0.5f * float(i + 1);
        c.slip[i] = 0.4f * float(i + 1);
        c.tolerated[i] = 0.1f;
    }
    // Wheel 2 keeps the skid of -1.5 and slip of 1.2 set above, so the zeros expected in the
    // packet can come only from its being off the ground.
    c.ground[2] = false;
    ASSERT_NE(Draw(car), nullptr);
    Frames();
    const RenderConn::Pkt_Car_Service &p = Served(car);
    // Pairs the chassis' wheel number with the packet's tyre index. The two orders differ at the
    // rear, so chassis values are read by wheel and packet values by tire.
    struct Row {
        unsigned int wheel, tire;
    } rows[] = {{0, TIRE_FL}, {1, TIRE_FR}, {2, TIRE_RL}, {3, TIRE_RR}};
    for (const Row &r : rows) {
        const unsigned int w = r.wheel;
        SCOPED_TRACE("wheel " + std::to_string(w));
        // The suspension value is measured from the ride height and then raised by the wheel's
        // radius.
        EXPECT_FLOAT_EQ(p.mCompressions[r.tire], c.compression[w] - c.rideHeight[w] + c.radius[w]);
        EXPECT_FLOAT_EQ(p.mWheelSpeed[r.tire], c.angular[w] * c.radius[w]);
        EXPECT_FLOAT_EQ(p.mTireLoad[r.tire], c.load[w]);
        if (w == 2) {
            EXPECT_EQ(p.mTireSkid[r.tire], 0.0f);
            EXPECT_EQ(p.mTireSlip[r.tire], 0.0f);
            EXPECT_EQ(p.mGroundState & (1 << r.tire), 0);
        } else {
            // Skid goes out with its sign turned: -1.0 on wheel 1 becomes 1.0. Slip goes out less
            // the tolerated part: 0.8 on wheel 1 becomes 0.7.
            EXPECT_FLOAT_EQ(p.mTireSkid[r.tire], 0.5f * float(w + 1));
            EXPECT_FLOAT_EQ(p.mTireSlip[r.tire], 0.4f * float(w + 1) - 0.1f);
            EXPECT_NE(p.mGroundState & (1 << r.tire), 0);
        }
    }
    // Compares the whole mask, so a stray bit outside the four tyres fails too.
    EXPECT_EQ(p.mGroundState, 0xF & ~(1 << TIRE_RL));
}

TEST_F(DrawCars, BlownTyresAndBentWheelsAreMarkedAtTheirTyreIndex) {
    Car car;
    car.AddChassis();
    // Damage is indexed by chassis wheel and the packet's masks by tyre, so wheel 2 must come out
    // at TIRE_RL and wheel 3 at TIRE_RR.
    WheelDamage damage(car.thing);
    damage.tires[2] = TIRE_DAMAGE_BLOWN;
    damage.tires[0] = TIRE_DAMAGE_PUNCTURED;
    damage.bent[3] = true;
    ASSERT_NE(Draw(car), nullptr);
    Frames();
    const RenderConn::Pkt_Car_Service &p = Served(car);
    // An exact match: the punctured wheel 0 must not count as a blow-out.
    EXPECT_EQ(p.mBlowOuts, 1 << TIRE_RL);
    EXPECT_EQ(p.mWheelDamage, 1 << TIRE_RR);
}

TEST_F(DrawCars, ADamagedLightIsBrokenAndNeverLit) {
    Car car;
    car.AddChassis();
    Lights lights(car.thing, car.log);
    // Three lights glow, and one of them, the left head light, is also broken. The lit mask is the
    // glare less the broken lights, which leaves the right head light and the left brake light.
    car.vehicle->glare = VehicleFX::LIGHT_LHEAD | VehicleFX::LIGHT_RHEAD | VehicleFX::LIGHT_LBRAKE;
    lights.broken = VehicleFX::LIGHT_LHEAD;
    lights.cracked = VehicleFX::LIGHT_LHEAD | VehicleFX::LIGHT_RBRAKE;
    ASSERT_NE(Draw(car), nullptr);
    Frames();
    const RenderConn::Pkt_Car_Service &p = Served(car);
    EXPECT_EQ(p.mBrokenLights, uint32_t(VehicleFX::LIGHT_LHEAD));
    EXPECT_EQ(p.mLights, uint32_t(VehicleFX::LIGHT_RHEAD | VehicleFX::LIGHT_LBRAKE));
    // Cracked lights pass through as they are, whether the light is also broken (left head) or
    // isn't glowing at all (right brake).
    EXPECT_EQ(p.mCrackedLights, uint32_t(VehicleFX::LIGHT_LHEAD | VehicleFX::LIGHT_RBRAKE));
}

TEST_F(DrawCars, EveryLightBrokenMarksTheLightsWithMarkersOnly) {
    Car car;
    car.AddChassis();
    Lights lights(car.thing, car.log);
    // All 32 bits are set, so any bit missing from the packet was masked out on the way. The
    // expected 0x70FF keeps bits 0 to 7 and 12 to 14.
    lights.broken = 0xFFFFFFFFu;
    ASSERT_NE(Draw(car), nullptr);
    Frames();
    const RenderConn::Pkt_Car_Service &p = Served(car);
    // The signals and the groups carry no marker and are never drawn.
    EXPECT_EQ(p.mBrokenLights, 0x70FFu);
    EXPECT_EQ(p.mBrokenLights & (VehicleFX::LIGHT_LSIGNAL | VehicleFX::LIGHT_RSIGNAL), 0u);
}

TEST_F(DrawCars, APartHiddenTwiceNeedsTwoShows) {
    Car car;
    car.AddChassis();
    DrawCar *draw = Draw(car);
    ASSERT_NE(draw, nullptr);
    const UCrc32 hood(stringhash32("HOOD"));
    const int slot = GetCarSlotIDFromName("HOOD");
    // The part is hidden and shown by the hash of its name, but the packet holds it by slot
    // number, so the slot must be valid before it is used as an index below.
    ASSERT_GT(slot, 0);
    draw->HidePart(hood);
    draw->HidePart(hood);
    // Hides are counted: two hides less one show leaves one, so the part stays hidden until the
    // next show.
    draw->ShowPart(hood);
    EXPECT_FALSE(draw->IsPartVisible(hood));
    Frames();
    // A set bit in mPartState means the part is hidden.
    EXPECT_TRUE(Served(car).mPartState.Test(slot));
    draw->ShowPart(hood);
    EXPECT_TRUE(draw->IsPartVisible(hood));
    Frames();
    EXPECT_FALSE(Served(car).mPartState.Test(slot));
    // A part never hidden is not touched by a show.
    draw->ShowPart(hood);
    EXPECT_TRUE(draw->IsPartVisible(hood));
}

// A hidden car is not sent; once shown it is sent again.
TEST_F(DrawCars, AHiddenCarIsSentAgainAfterItIsShown) {
    Car car;
    car.AddChassis();
    DrawCar *draw = Draw(car);
    ASSERT_NE(draw, nullptr);
    Frames();
    ASSERT_EQ(car.RenderConnection()->GetServedCount(), 1u);
    draw->HideModel();
    EXPECT_TRUE(draw->IsHidden());
    // Hiding the model also deactivates the vehicle.
    EXPECT_FALSE(car.vehicle->active);
    Frames(2);
    // The count stays at 1 over the two hidden frames. The two frames after ShowModel take it to
    // 3, so the hidden frames are not made up for later.
    EXPECT_EQ(car.RenderConnection()->GetServedCount(), 1u);
    EXPECT_FALSE(car.RenderConnection()->CanRender());
    draw->ShowModel();
    EXPECT_FALSE(draw->IsHidden());
    Frames(2);
    EXPECT_EQ(car.RenderConnection()->GetServedCount(), 3u);
    EXPECT_TRUE(car.RenderConnection()->CanRender());
    // A vehicle deactivated elsewhere is unsent until it is activated.
    car.vehicle->Deactivate();
    // The vehicle was deactivated directly, without HideModel, and still nothing is sent.
    Frames();
    EXPECT_EQ(car.RenderConnection()->GetServedCount(), 3u);
    car.vehicle->Activate();
    Frames();
    EXPECT_EQ(car.RenderConnection()->GetServedCount(), 4u);
}

// The model table holds 416: a car that finds it full gets no draw
// behaviour, and says so.
TEST_F(DrawCars, AFullModelTableRefusesTheDrawBehaviour) {
    Car car;
    car.AddChassis();
    std::vector<std::unique_ptr<Fakes::Model>> models;
    // Fills up to the live count instead of adding a fixed number, so models that already exist
    // are included. The vector keeps the fakes alive, as each one destroyed frees its place.
    while (IModel::InstanceCount() < Sim::Model::kMaxModels)
        models.push_back(std::make_unique<Fakes::Model>(nullptr, car.log));
    {
        SimTest::PrintCapture print;
        EXPECT_EQ(Draw(car), nullptr);
        EXPECT_TRUE(print.Has("draw behaviour refused: the model table holds 416 models")) << print.sText;
    }
    // The car has a chassis, so it is the refusal that leaves it without a connection.
    EXPECT_EQ(car.RenderConnection(), nullptr);
    // One place is free again and the same car can load its draw behaviour, so the earlier refusal
    // does not block a second try.
    models.pop_back();
    EXPECT_NE(Draw(car), nullptr);
}

// Pieces come off the car from its collision bounds: a named child node and
// prop attributes (the node's own when none are given). The 50th piece
// alive is refused, whoever sheds it.
TEST_F(DrawCars, PiecesComeFromTheBoundsAndTheFiftiethIsRefused) {
    constexpr uint16_t kBox = CollisionGeometry::kBounds_Box;
    // The number is the parent's index in the collection: body is the root at -1, and HOOD and
    // TRUNK hang from it at 0. Only HOOD gets prop attributes, which lets TRUNK stand for a node
    // that can't make a piece.
    BoundsNode hood = MakeNode("HOOD", 0, kBox);
    hood.mAttributeName = Attrib::StringToKey("hoodprop");
    LoadedBounds bounds(
        {MakeCollection("testcar", {MakeNode("body", -1, kBox), hood, MakeNode("TRUNK", 0, kBox)})});
    ASSERT_EQ(bounds.mLoaded, 1);
    Car car;
    car.AddChassis();
    Fakes::Boundable boundable(car.thing, car.log);
    // Pieces are looked up from the node the car's boundable gives, so it must be set before
    // SpawnModel is called.
    boundable.mNode = bounds.At(0)->GetRoot();
    DrawCar *draw = Draw(car);
    ASSERT_NE(draw, nullptr);
    const UCrc32 hoodName(stringhash32("HOOD"));
    // The count is global, so the checks are made relative to its value at the start.
    const int before = Vehicle_Part_Count;

    // Null attributes make SpawnModel fall back on the node's own, here hoodprop.
    UCrc32 attributes = UCrc32::kNull;
    IModel *piece = draw->SpawnModel(hoodName, hoodName, attributes);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(Vehicle_Part_Count, before + 1);
    EXPECT_EQ(piece->GetParentModel(), static_cast<IModel *>(draw));
    EXPECT_EQ(piece->GetPartName(), hoodName);
    EXPECT_EQ(draw->GetChildModel(hoodName), piece);
    // A null name finds no child, even though a child exists.
    EXPECT_EQ(draw->GetChildModel(UCrc32::kNull), nullptr);
    EXPECT_NE(piece->GetAttributes(), nullptr);
    // A node without prop attributes, or of no name, gives no piece.
    EXPECT_EQ(draw->SpawnModel(hoodName, UCrc32(stringhash32("TRUNK")), UCrc32::kNull), nullptr);
    EXPECT_EQ(draw->SpawnModel(hoodName, UCrc32(stringhash32("ROOF")), UCrc32::kNull), nullptr);
    EXPECT_EQ(Vehicle_Part_Count, before + 1);

    // 49 pieces alive take no more; one fewer takes the 49th.
    Vehicle_Part_Count = DrawVehicle::kMaxParts;
    // The limit is tested by writing the global count instead of making 49 real pieces.
    EXPECT_EQ(draw->SpawnModel(hoodName, hoodName, UCrc32::kNull), nullptr);
    Vehicle_Part_Count = DrawVehicle::kMaxParts - 1;
    IModel *last = draw->SpawnModel(hoodName, hoodName, UCrc32(Attrib::StringToKey("hoodprop")));
    // EXPECT and not ASSERT, so that a failure still reaches the next line, which puts the count
    // right.
    EXPECT_NE(last, nullptr);
    // Sets the count back to the pieces really alive: the first one, and the second if it was
    // made. Otherwise the forced value would spoil the check at the end.
    Vehicle_Part_Count = before + (last ? 2 : 1);

    struct Counter : IModel::Enumerator {
        // Returns false at the tenth model, as a bound on the walk.
        bool OnModel(IModel *) override { return ++n < 10; }
        int n = 0;
    } counter;
    draw->EnumerateChildren(&counter);
    EXPECT_EQ(counter.n, last ? 2 : 1);
    draw->ReleaseChildModels();
    counter.n = 0;
    draw->EnumerateChildren(&counter);
    // Released children are out of the walk at once; the global count is read only after two more
    // frames.
    EXPECT_EQ(counter.n, 0);
    Frames(2);
    EXPECT_EQ(Vehicle_Part_Count, before);
}

// A body whose invulnerability the test can change between frames, since state is read afresh at
// every call.
class Invulnerable : public Fakes::RBVehicle {
public:
    Invulnerable(UCOM::Object *o, Fakes::Log &log) : Fakes::RBVehicle(o, log) {}
    eInvulnerablitiy GetInvulnerability() const override { return state; }
    eInvulnerablitiy state = INVULNERABLE_NONE;
};

// Reports a fixed damage value, so the test can see it arrive in the packet unchanged.
class Zones : public Fakes::Damageable {
public:
    Zones(UCOM::Object *o, Fakes::Log &log) : Fakes::Damageable(o, log) {}
    DamageZone::Info GetZoneDamage() const override { return DamageZone::Info{0x123}; }
};

// The front wheels are drawn at their steering, within half a turn, or in
// the drift pose of a drifting car; the body takes the chassis' motion, the
// reset flash, the cinematic's angles and the damage.
TEST_F(DrawCars, SteeringBodyFlashAndDamage) {
    constexpr float kPi = 3.14159265f;
    // wheel0 and wheel1 are the expected angles. Steering is in turns with its sign reversed: 0.1
    // gives -0.1 * 2 * pi, about -0.628, while 0.6 would give about -3.77 and is held at -pi. In
    // the drift pose both wheels take the same angle, about -0.471. The pose needs the drift
    // style, slip of the same sign as the steering, enough slip (0.1 does, 0.04 does not) and
    // enough speed (20 does, 0.5 does not).
    struct Case {
        const char *name;
        DriverStyle style;
        float speed, input, slip;
        float wheel0, wheel1;
    } cases[] = {
        {"racing", STYLE_RACING, 20.0f, 0.8f, 0.1f, -0.1f * 2.0f * kPi, -kPi},
        {"drifting", STYLE_DRIFT, 20.0f, 0.8f, 0.1f, -0.3f * kPi * 0.5f, -0.3f * kPi * 0.5f},
        {"drift style, slip against the steering", STYLE_DRIFT, 20.0f, 0.8f, -0.1f, -0.1f * 2.0f * kPi, -kPi},
        {"drift style, small slip", STYLE_DRIFT, 20.0f, 0.8f, 0.04f, -0.1f * 2.0f * kPi, -kPi},
        {"drift style, standing", STYLE_DRIFT, 0.5f, 0.8f, 0.1f, -0.1f * 2.0f * kPi, -kPi},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Car car;
        car.AddChassis();
        car.chassis->steer[0] = 0.1f;
        car.chassis->steer[1] = 0.6f;
        car.chassis->renderMotion = 0.3f;
        car.vehicle->mStyle = k.style;
        car.vehicle->mSpeed = k.speed;
        car.vehicle->slipAngle = k.slip;
        Controls controls(car.thing);
        controls.steering = k.input;
        Invulnerable body(car.thing, car.log);
        body.state = INVULNERABLE_FROM_RESET;
        Cinematic nis(car.thing);
        Zones zones(car.thing, car.log);
        IAttachmentSystem *attachments = DamagePublic::CreateAttachmentSystem(car.thing);
        // The forced level is global, so it is put back as soon as the frame has run. The packet
        // filled in that frame still holds 2.
        const int was = Tweak_ForceDamageLevel;
        Tweak_ForceDamageLevel = 2;
        ASSERT_NE(Draw(car), nullptr);
        Frames();
        Tweak_ForceDamageLevel = was;
        const RenderConn::Pkt_Car_Service &p = Served(car);
        EXPECT_NEAR(p.mSteering[0], k.wheel0, 1e-5f);
        EXPECT_NEAR(p.mSteering[1], k.wheel1, 1e-5f);
        EXPECT_FLOAT_EQ(p.mExtraBodyRoll, 0.3f);
        EXPECT_FLOAT_EQ(p.mExtraBodyPitch, 0.3f);
        EXPECT_TRUE(p.mFlashing);
        EXPECT_FLOAT_EQ(p.mAnimatedCarPitch, 0.125f);
        EXPECT_FLOAT_EQ(p.mAnimatedCarRoll, -0.25f);
        EXPECT_FLOAT_EQ(p.mAnimatedCarShake, 0.5f);
        EXPECT_EQ(p.mDamageInfo.Value, 0x123u);
        EXPECT_EQ(p.mCarDamageLevel, 2);
        EXPECT_EQ(p.mStyle, k.style);
        // Once the flash is over the packet keeps what the connection gave.
        body.state = INVULNERABLE_FROM_CONTROL_SWITCH;
        // This state is a kind of invulnerability too, but it shows no flash: the flash belongs to
        // the reset state, not to being invulnerable.
        Frames();
        EXPECT_FALSE(Served(car).mFlashing);
        // The fakes are declared after the car, so they are destroyed before it. The behaviours
        // that read them are released first, while the fakes still exist, and the attachment
        // system made above is deleted by hand after that.
        car.thing->ReleaseBehaviors();
        DamagePublic::DeleteAttachmentSystem(static_cast<AttachmentSystemBase *>(attachments));
    }
}

// A piece that a body takes draws through its own fragment connection and
// goes once it has been out of view longer than its prop allows.
TEST_F(DrawCars, APieceOutOfViewTooLongGoes) {
    constexpr uint16_t kBox = CollisionGeometry::kBounds_Box;
    BoundsNode hood = MakeNode("HOOD", 0, kBox);
    hood.mAttributeName = Attrib::StringToKey("hoodprop");
    LoadedBounds bounds({MakeCollection("testcar", {MakeNode("body", -1, kBox), hood})});
    // The second car only lends its body for the piece to attach to.
    Car car, prop;
    car.AddChassis();
    Fakes::Boundable boundable(car.thing, car.log);
    boundable.mNode = bounds.At(0)->GetRoot();
    DrawCar *draw = Draw(car);
    ASSERT_NE(draw, nullptr);
    const int before = Vehicle_Part_Count;
    const UCrc32 hoodName(stringhash32("HOOD"));
    auto *piece = static_cast<DrawVehicle::Part *>(draw->SpawnModel(hoodName, hoodName, UCrc32::kNull));
    ASSERT_NE(piece, nullptr);
    // The timer starts with Attach: a piece that has no body yet doesn't age.
    EXPECT_FALSE(piece->IsOffScreenTimerRunning());
    ASSERT_TRUE(piece->Attach(static_cast<ISimable *>(prop.thing)));
    EXPECT_EQ(piece->GetSimable(), static_cast<ISimable *>(prop.thing));
    EXPECT_TRUE(piece->IsOffScreenTimerRunning());
    // Asserted, because the next line takes the first element.
    ASSERT_EQ(VehicleFragmentConn::GetList().size(), 1u);
    const VehicleFragmentConn *fragment = VehicleFragmentConn::GetList()[0];
    // The fragment carries two identities: the car it came from and the piece's own.
    EXPECT_EQ(fragment->GetVehicleWorldID(), car.thing->GetWorldID());
    EXPECT_EQ(fragment->GetWorldID(), piece->GetWorldID());
    EXPECT_EQ(fragment->GetPartSlot(), GetCarSlotIDFromName("HOOD"));
    piece->OnProcessFrame(0.3f);
    EXPECT_FLOAT_EQ(piece->GetOffScreenTime(), 0.3f);
    EXPECT_EQ(Vehicle_Part_Count, before + 1);
    // The first 0.3 was within what the prop allows; this call brings the time to 0.6, which is
    // too long. The piece may be gone from here on, so only the global count and the connection
    // list are read.
    piece->OnProcessFrame(0.3f);
    Frames(2);
    EXPECT_EQ(Vehicle_Part_Count, before);
    EXPECT_TRUE(VehicleFragmentConn::GetList().empty());
}

// Named looping effects: one per name, updated in place, stopped by name.
TEST_F(DrawCars, NamedEffectsPlayOncePerNameAndStopByName) {
    Car car;
    car.AddChassis();
    DrawCar *draw = Draw(car);
    ASSERT_NE(draw, nullptr);
    const Attrib::Collection *group =
        Attrib::FindCollection(Attrib::Gen::smackable::ClassKey(), Attrib::StringToKey("hoodprop"));
    const UMath::Vector3 at(1.0f, 2.0f, 3.0f);
    // An effect without a name could not be stopped by name, and it is not kept.
    draw->PlayEffect(UCrc32::kNull, group, at, at, false);
    EXPECT_EQ(draw->NumEffects(), 0u);
    draw->PlayEffect(UCrc32("smoke"), group, at, at, false);
    // The same name at another position updates the running effect, so the count stays at 1.
    draw->PlayEffect(UCrc32("smoke"), group, UMath::Vector3(4.0f, 5.0f, 6.0f), at, true);
    EXPECT_EQ(draw->NumEffects(), 1u);
    draw->PlayEffect(UCrc32("sparks"), group, at, at, false);
    EXPECT_EQ(draw->NumEffects(), 2u);
    draw->StopEffect(UCrc32("smoke"));
    // Stopping a name that no longer plays does nothing; sparks must still be running.
    draw->StopEffect(UCrc32("smoke"));
    EXPECT_EQ(draw->NumEffects(), 1u);
    draw->StopEffects();
    EXPECT_EQ(draw->NumEffects(), 0u);
}

// Engine fields go out only in neutral, reverse or while staging; a
// computer driver on the touge goal never shows nitrous.
TEST_F(DrawCars, EngineSpeedOnlyOutOfGearAndNoNitrousOnTheTougeGoal) {
    // Nitrous is engaged in every row, so nos is false only through the driver and goal. The last
    // two rows differ in the goal alone. engineWritten tells whether speed and power are expected
    // in the packet or stay at zero.
    struct Case {
        GearID gear;
        bool staging;
        DriverClass driver;
        bool touge;
        bool engineWritten;
        bool nos;
    } cases[] = {
        {G_FIRST, false, DRIVER_HUMAN, false, false, true},
        {G_NEUTRAL, false, DRIVER_HUMAN, false, true, true},
        {G_REVERSE, false, DRIVER_HUMAN, false, true, true},
        {G_THIRD, true, DRIVER_HUMAN, false, true, true},
        {G_FIRST, false, DRIVER_RACER, true, false, false},
        {G_FIRST, false, DRIVER_RACER, false, false, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE("gear " + std::to_string(k.gear) + " driver " + std::to_string(k.driver));
        Car car;
        car.AddChassis();
        car.AddEngine();
        Driver ai(car.thing);
        ai.goal = k.touge ? UCrc32(stringhash32("AIGoalTougeRace")) : UCrc32(stringhash32("AIGoalRacer"));
        car.vehicle->ai = &ai;
        car.vehicle->driver = k.driver;
        car.vehicle->staging = k.staging;
        car.box->gear = k.gear;
        car.engine->mNOSEngaged = true;
        // Engine speed is sent as a fraction of the range between the lowest and highest RPM:
        // (4000 - 1000) / (7000 - 1000) = 0.5.
        car.engine->mRPM = 4000.0f;
        car.engine->mMinRPM = 1000.0f;
        car.engine->maxRPM = 7000.0f;
        car.engine->hp = 250.0f;
        ASSERT_NE(Draw(car), nullptr);
        Frames();
        const RenderConn::Pkt_Car_Service &p = Served(car);
        EXPECT_EQ(p.mGear, k.gear);
        EXPECT_EQ(p.mNos, k.nos);
        EXPECT_FLOAT_EQ(p.mEngineSpeed, k.engineWritten ? 0.5f : 0.0f);
        EXPECT_FLOAT_EQ(p.mEnginePower, k.engineWritten ? 0.75f : 0.0f);
        // The driver is a local declared after the car and goes first, so the behaviours are
        // released while the vehicle's pointer to it is still good.
        car.thing->ReleaseBehaviors();
    }
}

// The render usage follows the driver.
TEST_F(DrawCars, TheUsageFollowsTheDriverClass) {
    struct Case {
        const char *behavior;
        DriverClass driver;
        CarRenderUsage usage;
    } cases[] = {
        {"DrawRaceCar", DRIVER_HUMAN, CarRenderUsage_Player},
        {"DrawRaceCar", DRIVER_GHOST, CarRenderUsage_Player},
        {"DrawRaceCar", DRIVER_HUB, CarRenderUsage_Player},
        {"DrawRaceCar", DRIVER_REMOTE, CarRenderUsage_RemotePlayer},
        {"DrawRaceCar", DRIVER_RACER, CarRenderUsage_AIRacer},
        {"DrawCopCar", DRIVER_COP, CarRenderUsage_AICop},
        {"DrawTraffic", DRIVER_TRAFFIC, CarRenderUsage_AITraffic},
        {"DrawNISCar", DRIVER_NIS, carRenderUsage_NISCar},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.behavior) + " " + std::to_string(k.driver));
        Car car;
        car.AddChassis();
        // Set before Draw, because the usage is checked straight after loading, with no frame
        // between.
        car.vehicle->driver = k.driver;
        DrawCar *draw = Draw(car, k.behavior);
        ASSERT_NE(draw, nullptr);
        EXPECT_EQ(draw->GetUsage(), k.usage);
        ASSERT_NE(car.RenderConnection(), nullptr);
        EXPECT_EQ(car.RenderConnection()->GetUsage(), k.usage);
        Frames();
        // A ghost has the same usage as a player, so this flag and the driver class are what tell
        // the two apart in the packet.
        EXPECT_EQ(Served(car).mIsGhostCar, k.driver == DRIVER_GHOST);
        EXPECT_EQ(Served(car).mDriverClass, k.driver);
        car.thing->ReleaseBehaviors();
    }
}

// A race with group handicaps: the race reads its handicap mode with groups
// as none, so a computer racer's group is not shown over its car.

TEST_F(DrawCars, AGroupHandicapReadsAsNoneSoNoGroupIsShown) {
    RaceTest::RaceData races(
        "collection gameplay group_race parent race\nTemplate 0\nHandicapMode 2\n"
        "collection gameplay performance_race parent race\nTemplate 0\nHandicapMode 1\n");
    Car car;
    car.AddChassis();
    car.vehicle->driver = DRIVER_RACER;
    ASSERT_NE(Draw(car), nullptr);
    // The global status is saved before a local one is built and put back at the end, so that
    // later tests don't meet a status that has gone out of scope.
    GRaceStatus *was = GRaceStatus::fObj;
    GRaceStatus status;
    GRacerInfo &racer = *status.AddSimablePlayer(car.thing);
    // The racer has a group name, so a missing overhead string can't be put down to an empty one.
    racer.SetGroupName("group");
    ASSERT_EQ(status.GetRacerInfo(car.thing), &racer);
    for (const char *name : {"group_race", "performance_race"}) {
        status.mRaceParms = races.Race(name);
        ASSERT_NE(status.mRaceParms, nullptr) << name;
        EXPECT_NE(status.mRaceParms->GetHandicapMode(), GRace::kHandicap_Group) << name;
        ASSERT_FALSE(racer.GetIsHuman());
        Frames();
        EXPECT_FALSE(Served(car).HasOverheadString()) << name;
        {
            // The car becomes a player's.
            Fakes::Log log;
            // Having a player entity that drives this car is what makes the racer human. It lives
            // only in this block, so the next race starts with a computer racer again, as the
            // ASSERT_FALSE above requires.
            Fakes::PlayerEntity me(log, true, 0);
            me.mPlayer.mSimable = car.thing;
            ASSERT_TRUE(racer.GetIsHuman());
            Frames();
            EXPECT_FALSE(Served(car).HasOverheadString()) << name;
        }
    }
    GRaceStatus::fObj = was;
}

} // namespace
