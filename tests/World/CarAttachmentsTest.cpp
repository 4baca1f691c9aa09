// What a car's attachment system changes in its drawing (parts broken off
// vanish, glows follow the markers it moved), the wind tunnel's trails and
// the pass that draws only them and the wheels, and the pool the cars'
// effect places come from.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Camera/Camera.hpp"
#include "Damage/AttachSystemInPhysicsSD.hpp"
#include "Damage/IAttachmentSystem.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/eStripRenderE.hpp"
#include "Lumivex/eViewPlat.hpp"
#include "Misc/GameFlow.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/FrameTrace.hpp"
#include "Render/View.hpp"
#include "World/CarEffects.hpp"
#include "World/CarRender.hpp"
#include "World/PlayerViewScene.hpp"
#include "World/SampleCarRender.hpp"
#include "World/WorldConnFrame.hpp"

namespace {

// An attachment system whose broken-off parts and moved markers the test
// sets.
class TestAttachments : public UCOM::Object, public IAttachmentSystem {
public:
    TestAttachments() : UCOM::Object(1), IAttachmentSystem(this) {}

    // Car slot ids, held as int. A slot in Breakable makes GetModelFFD return a non-null pointer,
    // and a slot in BrokenOff makes IsBodyDetachedForModel answer true. The two sets are
    // independent, so a test can call a part broken off without the system modelling it at all.
    std::set<int> Breakable, BrokenOff;
    // Keyed by the same name hash a light flare carries. The translation row holds a place in
    // simulation coordinates, not the renderer's.
    std::map<uint32_t, bMatrix4> Markers;
    bool Detachment = false;
    int Handled = 0;

    int GetID() override { return 1; }
    void Update(bMatrix4 *, float, UpdateMode *) override {}
    bool Load() override { return true; }
    bool IsLoaded() override { return true; }
    void OnResetVehiclePosition() override {}
    uint32_t GetChangedFrame(AttachBody *) override { return 0; }
    // The address of this object serves merely as a non-null answer; there is no deformation data
    // behind it.
    void *GetModelFFD(int model) override { return Breakable.count(model) ? this : nullptr; }
    void *GetModelPartInfo(int) override { return nullptr; }
    int GetModelTransform(int, bMatrix4 &) override { return -1; }
    bool IsBodyDetachedForModel(int model) override { return BrokenOff.count(model) != 0; }
    bool HasPartDetachmentOccurred() override { return Detachment; }
    // Clearing the flag here means one report reaches one pass. A test that wants another pass to
    // see a change must set Detachment to true again.
    void SetPartDetachmentHandled() override {
        Detachment = false;
        ++Handled;
    }
    void SetPaused(bool) override {}
    void StartPlayback() override {}
    void StopPlayback() override {}
    void ReplayReset() override {}
    bool IsPlayback() override { return false; }
    int ApplySavedGameData(char *, int, int, uint32_t) override { return 0; }
    int GetSavedGameData(char *, int, int, uint32_t) override { return 0; }
    int ApplyData(char *, int) override { return 0; }
    int GetData(char *, int) override { return 0; }
    int PostLoadRequest(int (*callback)(void *), void *param) override {
        return callback ? callback(param) : 0;
    }
    int AttachTransform(bMatrix4 *) override { return 0; }
    void GetTransform(int, bMatrix4 *) override {}
    void InitMarker(uint32_t, bMatrix4 *) override {}
    bool GetMarkerTransform(uint32_t marker, bMatrix4 *transform) override {
        // An unknown marker returns false and leaves the caller's matrix untouched, which is how
        // the glow test gets its first refusal.
        auto it = Markers.find(marker);
        if (it == Markers.end())
            return false;
        *transform = it->second;
        return true;
    }
    bool GetMarkerOriginalTransform(int, bMatrix4 *) override { return false; }
    bool GetMarkerOriginalTransform(uint32_t, bMatrix4 *) override { return false; }
    void ClearMarkers() override { Markers.clear(); }
    float GetCarDamageValue() override { return 0.0f; }
    const AttachDamageInfo &GetDamageInfo(int) override { return mInfo; }
    uint32_t LastChanged(AttachBody *) override { return 0; }
    void GetCollisionGeometryBB(UMath::Vector3 *, UMath::Vector3 *) override {}
    void SetDamageDisabled(bool) override {}
    bool IsTotalledInRoll() override { return false; }
    void OnCollision(const Sim::Collision::Info &) override {}

private:
    AttachDamageInfo mInfo{};
};

const bMatrix4 kIdentity = {bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                            bVector4(0, 0, 0, 1)};

// A sample car drawn into the first player's view.
class CarAttachments : public SampleCarRender, protected PlayerViewScene {
protected:
    void SetUp() override {
        SampleCarRender::SetUp();
        BeginPlayerView();
        // DrawWindTunnel is a global that outlives the fixture, so its value is kept here and put
        // back in TearDown, which undoes the steps of SetUp in reverse order.
        savedTunnel = DrawWindTunnel;
    }
    void TearDown() override {
        DrawWindTunnel = savedTunnel;
        EndPlayerView();
        SampleCarRender::TearDown();
    }
    // The models the general pass draws at level A.
    int Drawn(CarRenderInfo &info, IAttachmentSystem *attach) {
        bMatrix4 at = kIdentity;
        info.mBiasedLocalWorld = &at;
        // ModelNum is a running count that is not reset here, so the result is the difference
        // across this one call.
        const int before = ModelNum;
        info.RenderModels(attach, &kIdentity, view, 0, nullptr, CARPART_LOD_A, 0, 0, 0, 0, 0, false);
        // The pointer refers to the local matrix above, so it has to be cleared before returning
        // or the car would keep the address of a dead stack variable.
        info.mBiasedLocalWorld = nullptr;
        return ModelNum - before;
    }
    int savedTunnel = 1;
};

} // namespace

TEST_F(CarAttachments, APartBrokenOffVanishesUntilItIsShownAgain) {
    CarRenderInfo info(Ride(mCars[0]));
    const int hood = CARSLOTID_HOOD;
    ASSERT_NE(info.GetModel(CARSLOTID_HOOD, 0, CARPART_LOD_A), nullptr) << "the sample car has a hood";
    const int all = Drawn(info, nullptr);
    // With more than one model, the later count of all - 1 is still above zero, so a pass that
    // drew nothing at all could not be mistaken for a missing hood.
    ASSERT_GT(all, 1);

    TestAttachments attach;
    attach.Breakable = {hood};
    attach.BrokenOff = {hood};
    // The hood is already in both sets, yet Detachment is false, so the pass does not act on them.
    // The sets matter once a detachment is reported.
    EXPECT_EQ(Drawn(info, &attach), all) << "no detachment reported: nothing changes";
    EXPECT_EQ(attach.Handled, 1) << "each pass tells the system it looked";
    attach.Detachment = true;
    EXPECT_EQ(Drawn(info, &attach), all - 1) << "the hood came off";
    EXPECT_TRUE(info.mCarPartModels[hood][0][CARPART_LOD_A].IsHidden());
    EXPECT_FALSE(attach.Detachment) << "the report was handled";
    // The previous pass cleared Detachment, so this one gets no news. The hood stays away because
    // its cell was marked hidden, and the next check shows that this holds even with no system
    // passed in.
    EXPECT_EQ(Drawn(info, &attach), all - 1) << "it stays off without a new report";
    EXPECT_EQ(Drawn(info, nullptr), all - 1) << "the hidden flag is the cell's";

    // A part the system does not model is left alone, broken or not.
    attach.Breakable = {};
    // Both slots are reported broken, but Breakable is empty, so neither cell is changed: the body
    // stays visible and the hood keeps its earlier hidden flag. That is why the count is still all
    // - 1 and not all - 2 or all.
    attach.BrokenOff = {hood, static_cast<int>(CARSLOTID_BODY)};
    attach.Detachment = true;
    EXPECT_EQ(Drawn(info, &attach), all - 1);
    EXPECT_FALSE(info.mCarPartModels[CARSLOTID_BODY][0][CARPART_LOD_A].IsHidden());
    // Reported back on: shown again.
    attach.Breakable = {hood};
    attach.BrokenOff = {};
    attach.Detachment = true;
    EXPECT_EQ(Drawn(info, &attach), all);

    // The game's own system keeps every part on.
    AttachSystemInPhysicsSD physics(nullptr);
    EXPECT_EQ(Drawn(info, &physics), all);
}

TEST_F(CarAttachments, GlowsFollowTheMarkersTheSystemMoved) {
    RideInfo *ride = Ride(mCars[0]);
    CarRenderInfo info(ride);
    // The next line takes the front of the list, which is undefined on an empty one.
    ASSERT_FALSE(info.LightFlareList.empty());
    const eLightFlare &flare = info.LightFlareList.front();
    // The car turned a quarter about Z and standing at (10, 20, 1).
    bMatrix4 car = {bVector4(0, 1, 0, 0), bVector4(-1, 0, 0, 0), bVector4(0, 0, 1, 0),
                    bVector4(10.0f, 20.0f, 1.0f, 1)};
    TestAttachments attach;
    bVector3 at;
    info.mCarMatrix = &car;
    EXPECT_FALSE(info.GetAttachedFlarePosition(&attach, flare, at)) << "a marker the system does not know";
    // The lamp pushed to (1.5, -0.4, 0.6) of the car: the system says where
    // that is in the simulation's world.
    const bVector3 local(1.5f, -0.4f, 0.6f);
    bVector3 world;
    // With the matrix above, local x runs along world y and local y along negative world x. The
    // lamp therefore lands at (10 + 0.4, 20 + 1.5, 1 + 0.6) = (10.4, 21.5, 1.6).
    bMulMatrix(&world, &car, &local);
    bMatrix4 t = kIdentity;
    const UMath::Vector3 sim = WorldConn::ToSimulation(world);
    // The marker carries the simulation's version of that place. To give back the local point, the
    // lookup has to undo both the change of coordinates and the car's matrix, so a mistake in
    // either shows up in the three comparisons below.
    t.v3 = bVector4(sim.x, sim.y, sim.z, 1.0f);
    attach.Markers[flare.NameHash] = t;
    ASSERT_TRUE(info.GetAttachedFlarePosition(&attach, flare, at));
    EXPECT_NEAR(at.x, local.x, 1e-4f);
    EXPECT_NEAR(at.y, local.y, 1e-4f);
    EXPECT_NEAR(at.z, local.z, 1e-4f);
    EXPECT_FALSE(info.GetAttachedFlarePosition(nullptr, flare, at)) << "no system: the stored place";
    AttachSystemInPhysicsSD physics(nullptr);
    EXPECT_FALSE(info.GetAttachedFlarePosition(&physics, flare, at)) << "the game's system moves no marker";
    // Clearing the pointer tests the case without a matrix, and also keeps the car from holding
    // the address of the local matrix, which is destroyed before info is.
    info.mCarMatrix = nullptr;
    EXPECT_FALSE(info.GetAttachedFlarePosition(&attach, flare, at)) << "no car matrix this frame";
}

TEST_F(CarAttachments, TheWindTunnelDrawsItsSlotsTrailsAndTheTrailsPassOnlyThemAndTheWheels) {
    CarRenderInfo info(Ride(mCars[0]));
    // A trails model in the first wind-tunnel slot at level A.
    CarPartModel &cell = info.mCarPartModels[CARSLOTID_WINDTUNNEL_TYPE1][0][CARPART_LOD_A];
    // The slot must start empty, because the test puts its own model there and sets the cell back
    // to null at the end.
    ASSERT_EQ(cell.GetModel(), nullptr);
    eModel *trails = NewCarPartModel(info.FindCarPart(CARSLOTID_BODY));
    ASSERT_NE(trails, nullptr);
    cell.SetModel(trails);
    const bVector3 at(0, 0, 0);
    bMatrix4 tyres[4] = {kIdentity, kIdentity, kIdentity, kIdentity};
    auto frame = [&](unsigned int mode) {
        // The trace is emptied first so that Traced counts calls of this frame alone. The return
        // value is the number of models the frame added.
        FrameTraceClear();
        const int before = ModelNum;
        EXPECT_TRUE(info.Render(view, &at, &kIdentity, &kIdentity, tyres, tyres, tyres, 0, 0, mode, 0, 1.0f,
                                CARPART_LOD_A, CARPART_LOD_A));
        return ModelNum - before;
    };
    const struct {
        const char *what;
        // The value written to DrawWindTunnel, followed by how many times the trails pass should
        // then appear in the trace.
        int tunnel;
        int trails;
    } cases[] = {{"at start nothing", 1, 0},
                 {"disabled", 0, 0},
                 {"type 0 is the first slot", GetRenderWindTunnelSlotID(0), 1},
                 {"another slot holds no trails", GetRenderWindTunnelSlotID(4), 0},
                 {"past the slots", GetRenderWindTunnelSlotID(10), 0}};
    for (const auto &c : cases) {
        DrawWindTunnel = c.tunnel;
        frame(0);
        EXPECT_EQ(Traced("CarRenderInfo::RenderWindTrails"), c.trails) << c.what;
    }
    SetRenderWindTunnelType(0);
    EXPECT_EQ(DrawWindTunnel, CARSLOTID_WINDTUNNEL_TYPE1);
    const int whole = frame(0);
    // The trails between the seats' pass and the wheels.
    std::vector<std::string> names;
    for (int i = 0; i < FrameTraceCount(); ++i)
        names.push_back(FrameTraceEntries()[i].Name);
    const std::vector<std::string> order = {"CarRenderInfo::RenderModels", "CarRenderInfo::RenderWindTrails",
                                            "CarRenderInfo::RenderWheelsTiresBrakes"};
    // k moves on when the next expected name turns up, so other entries may lie between. It
    // reaches 3 only if all three occur in this order; a trace of wheels, models, trails would
    // stop at 2.
    size_t k = 0;
    for (const std::string &n : names)
        if (k < order.size() && n == order[k])
            ++k;
    EXPECT_EQ(k, order.size());
    // Mode 2: no body, plates or other marker parts, only trails and wheels.
    const int trailsAndWheels = frame(2);
    EXPECT_EQ(Traced("CarRenderInfo::RenderWindTrails"), 1);
    EXPECT_EQ(Traced("CarRenderInfo::RenderLicensePlates"), 0);
    EXPECT_GT(trailsAndWheels, 1) << "the trails and the tyres";
    // At least four models fewer than the whole car, so mode 2 must leave out more than a stray
    // part or two.
    EXPECT_LT(trailsAndWheels, whole - 3);
    DisableRenderWindTunnel();
    EXPECT_EQ(frame(2), trailsAndWheels - 1) << "without the trails only the wheels";
    // The test made this model, so it frees it, then empties the cell so that info does not reach
    // its destructor holding a freed pointer.
    FreeCarPartModel(trails);
    cell.SetModel(nullptr);
}

TEST_F(SampleCarRender, EffectPlacesComeFromAFixedPoolAndAFullOneCostsPlacesNotTheGame) {
    ASSERT_NE(CarEmitterPositionSlotPool, nullptr) << "made at world start-up";
    EXPECT_EQ(bCountTotalSlots(CarEmitterPositionSlotPool), kNumCarEmitterPositionSlots);
    // The baseline is measured rather than taken from the pool's size, so the check holds even if
    // other slots are already in use.
    const int free = bCountFreeSlots(CarEmitterPositionSlotPool);
    RideInfo *ride = Ride(mCars[0]);
    int places = 0;
    {
        CarRenderInfo info(ride);
        for (const auto &list : info.EmitterPositionList)
            places += list.CountElements();
        // More than three places are needed, or the pool cut down to three free slots below would
        // not run short.
        ASSERT_GT(places, 3);
        EXPECT_EQ(bCountFreeSlots(CarEmitterPositionSlotPool), free - places);
        EXPECT_EQ(info.GetEmitterShortfall(), 0);
    }
    EXPECT_EQ(bCountFreeSlots(CarEmitterPositionSlotPool), free) << "the car gives its places back";

    // Room for three places: the car gets three, says so once and is drawn.
    std::vector<void *> held;
    // Each allocation takes one slot, so the loop ends with exactly three left. The pointers are
    // kept so the slots can be returned afterwards.
    while (bCountFreeSlots(CarEmitterPositionSlotPool) > 3)
        held.push_back(bMalloc(CarEmitterPositionSlotPool));
    {
        // Declared before the car so that it is already capturing when the constructor runs out of
        // slots and prints.
        RenderData::Printed printed;
        CarRenderInfo info(ride);
        int got = 0;
        for (const auto &list : info.EmitterPositionList)
            got += list.CountElements();
        EXPECT_EQ(got, 3);
        // A car with 10 places, for example, would get 3 and report a shortfall of 7.
        EXPECT_EQ(info.GetEmitterShortfall(), places - 3);
        EXPECT_EQ(printed.Count("CarEmitterPositionSlotPool is full"), 1) << printed.Text();
        EXPECT_EQ(bCountTotalSlots(CarEmitterPositionSlotPool), kNumCarEmitterPositionSlots)
            << "the pool does not grow";
        EXPECT_NE(info.GetModel(CARSLOTID_BODY, 0, CARPART_LOD_A), nullptr);
    }
    // The car returns the three slots it got, not the number it wanted; the held ones are still
    // out.
    EXPECT_EQ(bCountFreeSlots(CarEmitterPositionSlotPool), 3);
    for (void *p : held)
        bFree(CarEmitterPositionSlotPool, p);

    // A car outliving the world's pool gives nothing back to a later one.
    auto survivor = std::make_unique<CarRenderInfo>(ride);
    CloseCarEffects();
    EXPECT_EQ(CarEmitterPositionSlotPool, nullptr);
    InitCarEffects();
    // Its places came from the pool that was closed, so destroying it now must leave the new
    // pool's count at the full total.
    survivor.reset();
    EXPECT_EQ(bCountFreeSlots(CarEmitterPositionSlotPool), kNumCarEmitterPositionSlots);
    // Without a pool (no world yet) a car simply has no places.
    CloseCarEffects();
    {
        RenderData::Printed printed;
        CarRenderInfo info(ride);
        for (const auto &list : info.EmitterPositionList)
            EXPECT_TRUE(list.IsEmpty());
        EXPECT_EQ(printed.Count("CarEmitterPositionSlotPool"), 0);
    }
    // Later tests expect the pool made at world start-up, so it is created again before leaving.
    InitCarEffects();
}
