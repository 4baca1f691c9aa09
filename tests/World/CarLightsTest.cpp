// A car's lamps, glass and ground shadow: the texture tables that follow the
// lamp states and the damage, one glow per lamp marker, the dynamic lights,
// the effect places, the glow strengths over time and the shadow's cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Camera/Camera.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/eViewPlat.hpp"
#include "Misc/GameFlow.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/DefragFixer.hpp"
#include "Render/FrameTrace.hpp"
#include "Render/View.hpp"
#include "Sim/common/Sim.hpp"
#include "Support/WorldSupport.hpp"
#include "World/CarEffects.hpp"
#include "World/CarRender.hpp"
#include "World/CarTextureUsage.hpp"
#include "World/PlayerViewScene.hpp"
#include "World/SampleCarRender.hpp"
#include "World/VehicleFX.hpp"
#include "World/common/WCollider.hpp"

using namespace VehicleFX;

namespace {

uint32_t H(const char *s) {
    return bStringHash(s);
}

// Counts instead of stopping at the first match, so that a lamp glowing twice shows up as 2.
int Count(const std::vector<eLightFlare> &list, uint32_t hash) {
    return static_cast<int>(
        std::count_if(list.begin(), list.end(), [&](const eLightFlare &f) { return f.NameHash == hash; }));
}

} // namespace

TEST_F(SampleCarRender, EachLampMarkerGivesOneGlowOfItsType) {
    // The name is used in messages only, and the lookup goes by hash; for some lamps the hash is
    // written out directly. The type is the glow kind the lamp must produce.
    struct Lamp {
        const char *name;
        uint32_t hash;
        int type;
    };
    const std::vector<Lamp> lamps = {
        {"HEADLIGHT_LEFT", H("HEADLIGHT_LEFT"), ELF_CAR_HEADLIGHT},
        {"HEADLIGHT_RIGHT", H("HEADLIGHT_RIGHT"), ELF_CAR_HEADLIGHT},
        {"HEADLIGHT_CENTRE", 0x2850CB49u, ELF_CAR_HEADLIGHT},
        {"BRAKELIGHT_LEFT", H("BRAKELIGHT_LEFT"), ELF_CAR_BRAKELIGHT},
        {"BRAKELIGHT_RIGHT", H("BRAKELIGHT_RIGHT"), ELF_CAR_BRAKELIGHT},
        {"BRAKELIGHT_CENTRE", H("BRAKELIGHT_CENTRE"), ELF_CAR_BRAKELIGHT},
        {"BRAKELIGHT_LEFT_EXTRA", 0xE94B2FC9u, ELF_CAR_BRAKELIGHT},
        {"BRAKELIGHT_RIGHT_EXTRA", 0x90FE125Cu, ELF_CAR_BRAKELIGHT},
        {"0x12B1291B", 0x12B1291Bu, ELF_CAR_BRAKELIGHT},
        {"0xB0C05E0E", 0xB0C05E0Eu, ELF_CAR_BRAKELIGHT},
        {"REVERSE_LEFT", 0x5BB6BA05u, ELF_CAR_REVERSELIGHT},
        {"REVERSE_RIGHT", 0xD2FCC238u, ELF_CAR_REVERSELIGHT},
        {"COPLIGHTRED", H("COPLIGHTRED"), ELF_CAR_COPLIGHTRED},
        {"COPLIGHTBLUE", H("COPLIGHTBLUE"), ELF_CAR_COPLIGHTBLUE},
        {"COPLIGHTWHITE", H("COPLIGHTWHITE"), ELF_CAR_COPLIGHTWHITE},
        {"COPLIGHTBRIGHTRED", H("COPLIGHTBRIGHTRED"), ELF_CAR_COPLIGHTBRIGHTRED},
        {"COPLIGHTBRIGHTBLUE", H("COPLIGHTBRIGHTBLUE"), ELF_CAR_COPLIGHTBRIGHTBLUE},
        {"COPLIGHTORANGE", H("COPLIGHTORANGE"), ELF_CAR_COPLIGHTORANGE},
    };
    // Gathered over the sample cars, since one car need not carry each kind of lamp. It is judged
    // after the loop.
    bool everyType[ELF_NUM_TYPES] = {};
    for (const CarInfoWriter::CarDescription &car : mCars) {
        RideInfo *ride = Ride(car);
        CarRenderInfo info(ride);
        ASSERT_NE(info.pCarTypeInfo, nullptr);
        // Construction builds the list twice; each marker still glows once.
        const size_t built = info.LightFlareList.size();
        // Called once more by hand: the list must be emptied before it is filled, or the size
        // would grow here.
        info.CreateCarLightFlares();
        EXPECT_EQ(info.LightFlareList.size(), built) << car.Name << ": a second build replaces the first";
        int expected = 0;
        for (const Lamp &lamp : lamps) {
            // Where the marker is in the car's models, if anywhere.
            const ePositionMarker *marker = nullptr;
            // Searches from the highest slot down and stops at the first model that has the
            // marker. If several models carry the same marker name, the highest slot decides which
            // position the glow is compared with.
            for (int slot = CARSLOTID_MODEL_NUM - 1; slot >= 0 && !marker; --slot)
                if (eModel *m = info.GetModel(static_cast<CAR_SLOT_ID>(slot), 0, info.mMinLodLevel))
                    marker = m->GetPostionMarker(lamp.hash);
            const int n = Count(info.LightFlareList, lamp.hash);
            EXPECT_EQ(n, marker ? 1 : 0) << car.Name << " " << lamp.name;
            // Without exactly one glow there is nothing to compare, and the find_if below would
            // have no element to dereference when the count is 0.
            if (!marker || n != 1)
                continue;
            ++expected;
            const eLightFlare &f =
                *std::find_if(info.LightFlareList.begin(), info.LightFlareList.end(),
                              [&](const eLightFlare &x) { return x.NameHash == lamp.hash; });
            EXPECT_EQ(f.Type, lamp.type) << lamp.name;
            everyType[lamp.type] = true;
            // Relies on the order of the glow types: the police kinds must be numbered from
            // ELF_CAR_COPLIGHTRED upwards, with headlights, brake lights and reverse lights below.
            // Police glows carry flag 2 and the others 4.
            const bool police = lamp.type >= ELF_CAR_COPLIGHTRED;
            EXPECT_EQ(f.Flags, police ? 2 : 4) << lamp.name;
            // The glow takes its place from the last row of the marker's matrix and its direction
            // from the third row.
            EXPECT_FLOAT_EQ(f.PositionX, marker->Matrix.v3.x) << lamp.name;
            EXPECT_FLOAT_EQ(f.PositionZ, marker->Matrix.v3.z) << lamp.name;
            EXPECT_FLOAT_EQ(f.DirectionZ, marker->Matrix.v2.z) << lamp.name;
            EXPECT_EQ(f.ReflectPosZ, 0.0f);
        }
        // The total must equal the lamps matched above, so a glow with a hash outside the table
        // also fails, even though the loop never looks for it.
        EXPECT_EQ(static_cast<int>(info.LightFlareList.size()), expected)
            << car.Name << ": nothing else glows";
    }
    // The amber police lamp is always lit, so no sample car wears one: it
    // would glow over a racing car all race.
    for (const Lamp &lamp : lamps) {
        if (lamp.type != ELF_CAR_COPLIGHTORANGE) {
            EXPECT_TRUE(everyType[lamp.type]) << "no sample car carries a " << lamp.name << " glow";
        }
    }
    EXPECT_FALSE(everyType[ELF_CAR_COPLIGHTORANGE]) << "a sample car wears the always-lit amber lamp";
}

TEST_F(SampleCarRender, TheCarsDynamicLightsJoinTheLightQueriesAndLeaveWithTheCar) {
    RideInfo *ride = Ride(mCars[0]);
    // Taken before the car exists, because other packs may already be in the list; the checks look
    // at the change, one more during the car's life and none after.
    const size_t packs = eDynamicLightPack::Count();
    {
        CarRenderInfo info(ride);
        EXPECT_EQ(eDynamicLightPack::Count(), packs + 1);
        EXPECT_STREQ(info.DynamicLightPack.Name, "Car Lights");
        EXPECT_EQ(info.DynamicLightPack.Enabled, 1);
        // Stops the test here if the count is wrong, since the next lines read both entries. The
        // headlight comes first and the tail light second.
        ASSERT_EQ(info.DynamicLightPack.NumLights, 2);
        const eLight &head = info.DynamicLightPack.Lights[0]->Light;
        const eLight &tail = info.DynamicLightPack.Lights[1]->Light;
        EXPECT_EQ(head.Type, 5);
        EXPECT_EQ(head.Colour, 0x80605050u);
        EXPECT_FLOAT_EQ(head.Size, 90.0f);
        EXPECT_FLOAT_EQ(head.FarEnd, 12288.0f);
        EXPECT_EQ(tail.Type, 3);
        EXPECT_EQ(tail.Colour, 0x00000090u);
        EXPECT_FLOAT_EQ(tail.Size, 10.0f);
        EXPECT_FLOAT_EQ(tail.FarEnd, 16384.0f);
        // These values are the same for both lamps; type, colour, size and range were checked one
        // by one above.
        for (const eLight *l : {&head, &tail}) {
            EXPECT_EQ(l->AttenuationType, 2);
            EXPECT_EQ(l->State, 1);
            EXPECT_FLOAT_EQ(l->Intensity, 1.0f);
            EXPECT_FLOAT_EQ(l->Falloff, 10.0f);
            EXPECT_FLOAT_EQ(l->DirectionZ, 1.0f);
        }
        // Both sides become strings so that the text is compared, not the addresses.
        EXPECT_EQ(std::string(head.Name), std::string(info.pCarTypeInfo->CarTypeName) + ":HEADLIGHT");
        // Closing empties the pack while the car still lives, so its destruction at the end of the
        // scope starts from a pack without lights.
        info.CloseCarDynamicLights();
        EXPECT_EQ(info.DynamicLightPack.NumLights, 0);
    }
    EXPECT_EQ(eDynamicLightPack::Count(), packs) << "the pack leaves the list with its car";
}

TEST_F(SampleCarRender, EffectPlacesComeFromTheirMarkersOrTheTyres) {
    // Starts at -1 so that the 0 for the radiator must have been written by the call.
    int count = -1;
    EXPECT_TRUE(GetNumCarEffectMarkerHashes(CARFXPOS_RADIATOR, count));
    EXPECT_EQ(count, 0);
    // The return value tells two kinds of zero apart. The radiator is a marker place that has no
    // marker name, so it gives true and 0; a tyre is not looked up by marker and gives false and
    // 0.
    EXPECT_FALSE(GetNumCarEffectMarkerHashes(CARFXPOS_TIRE_FL, count));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(GetNumCarEffectMarkerHashes(CARFXPOS_ENGINE, count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(GetCarEffectMarkerHashes(CARFXPOS_ENGINE)[0], 0x66E91B12u);
    EXPECT_EQ(GetCarEffectMarkerHashes(CARFXPOS_LICENSE_PLATE_REAR)[0], H("LICENSE_PLATE_REAR"));

    const CarEffectPosition marked[] = {CARFXPOS_ENGINE,
                                        CARFXPOS_EXHAUST,
                                        CARFXPOS_WINDOW_REAR,
                                        CARFXPOS_WINDOW_LEFT_FRONT,
                                        CARFXPOS_WINDOW_LEFT_REAR,
                                        CARFXPOS_WINDOW_RIGHT_FRONT,
                                        CARFXPOS_WINDOW_RIGHT_REAR,
                                        CARFXPOS_HEADLIGHT_LEFT,
                                        CARFXPOS_HEADLIGHT_RIGHT,
                                        CARFXPOS_BRAKELIGHT_LEFT,
                                        CARFXPOS_BRAKELIGHT_RIGHT,
                                        CARFXPOS_LICENSE_PLATE_REAR};
    for (const CarInfoWriter::CarDescription &car : mCars) {
        RideInfo *ride = Ride(car);
        CarRenderInfo info(ride);
        // The constructor has already placed the emitters, without tyre positions, so at this
        // point just the marker places are filled and the tyre lists are empty.
        EXPECT_EQ(info.mEmitterPositionsInitialized, 1);
        for (int p = 0; p < NUM_CARFXPOS; ++p) {
            const bool isMarked = std::find(std::begin(marked), std::end(marked), p) != std::end(marked);
            // An assertion that stops the test, because the head of an empty list is read just
            // below.
            ASSERT_EQ(info.EmitterPositionList[p].CountElements(), isMarked ? 1 : 0)
                << car.Name << " position " << p;
            if (!isMarked)
                continue;
            const CarEmitterPosition &e = *info.EmitterPositionList[p].GetHead();
            ASSERT_NE(e.PositionMarker, nullptr);
            EXPECT_EQ(e.PositionMarker->NameHash,
                      GetCarEffectMarkerHashes(static_cast<CarEffectPosition>(p))[0]);
            EXPECT_FLOAT_EQ(e.X, e.PositionMarker->Matrix.v3.x);
            EXPECT_FLOAT_EQ(e.Z, e.PositionMarker->Matrix.v3.z);
        }
        // Built once: the render connection's later call with the tyres
        // changes nothing.
        bVector4 tyres[4] = {bVector4(1.3f, 0.7f, 0.3f, 0), bVector4(1.3f, -0.7f, 0.3f, 0),
                             bVector4(-1.2f, -0.7f, 0.3f, 0), bVector4(-1.2f, 0.7f, 0.3f, 0)};
        info.InitEmitterPositions(tyres);
        EXPECT_TRUE(info.EmitterPositionList[CARFXPOS_TIRE_FL].IsEmpty());
        // A first call given the tyres places the computed ones.
        info.ClearEmitterPositions();
        // Resetting the flag lets the next call run. The lists are emptied as well, so the counts
        // of 1 below come from that call alone.
        info.mEmitterPositionsInitialized = 0;
        info.InitEmitterPositions(tyres);
        // The tyres are given in the order front left, front right, rear right, rear left, with x
        // forward and y to the left. Pairs use the middle of their two tyres: the left pair lies
        // at x = (1.3 - 1.2) / 2 = 0.05 and y = 0.7, the front pair at x = 1.3 and y = (0.7 - 0.7)
        // / 2 = 0.
        const struct {
            CarEffectPosition p;
            float x, y;
        } computed[] = {{CARFXPOS_NONE, 0, 0},
                        {CARFXPOS_TIRE_FRONTS, 1.3f, 0},
                        {CARFXPOS_TIRE_REARS, -1.2f, 0},
                        {CARFXPOS_LEFT_TIRES, 0.05f, 0.7f},
                        {CARFXPOS_RIGHT_TIRES, 0.05f, -0.7f},
                        {CARFXPOS_TIRE_FL, 1.3f, 0.7f},
                        {CARFXPOS_TIRE_FR, 1.3f, -0.7f},
                        {CARFXPOS_TIRE_RR, -1.2f, -0.7f},
                        {CARFXPOS_TIRE_RL, -1.2f, 0.7f}};
        for (const auto &c : computed) {
            ASSERT_EQ(info.EmitterPositionList[c.p].CountElements(), 1) << c.p;
            const CarEmitterPosition &e = *info.EmitterPositionList[c.p].GetHead();
            EXPECT_NEAR(e.X, c.x, 1e-6f) << c.p;
            EXPECT_NEAR(e.Y, c.y, 1e-6f) << c.p;
            // Computed places have no marker, so code that reads the marker must allow for null.
            EXPECT_EQ(e.PositionMarker, nullptr);
        }
        // The same call also fills the marker places again, beside the computed ones.
        EXPECT_EQ(info.EmitterPositionList[CARFXPOS_ENGINE].CountElements(), 1);
    }
    // Without a car type: no places at all.
    CarRenderInfo bare;
    bVector4 tyres[4] = {};
    bare.InitEmitterPositions(tyres);
    EXPECT_EQ(bare.mEmitterPositionsInitialized, 0);
    EXPECT_TRUE(bare.EmitterPositionList[CARFXPOS_TIRE_FL].IsEmpty());
}

TEST_F(SampleCarRender, AMovedPackKeepsTheEffectPlacesMarkers) {
    RideInfo *ride = Ride(mCars[0]);
    CarRenderInfo info(ride);
    RenderData::Bundle &pack = *mPacks[0];
    const uint8_t *from = pack.Bytes();
    // Each marker is noted as a distance from the start of the pack, because that stays the same
    // when the pack moves while the addresses do not.
    std::vector<ptrdiff_t> at;
    for (const auto &list : info.EmitterPositionList)
        for (const CarEmitterPosition &e : list)
            at.push_back(reinterpret_cast<const uint8_t *>(e.PositionMarker) - from);
    ASSERT_FALSE(at.empty());
    pack.Move();
    gDefragFixer.Init();
    // The fixer is told the old range and how far it moved. The old start serves only as an
    // address here and is not read through.
    ASSERT_TRUE(gDefragFixer.Add(from, pack.Size(), pack.Bytes() - from));
    info.Refresh();
    // The fixer is global, so the move is dropped once Refresh has used it; otherwise later users
    // would still find this range registered.
    gDefragFixer.Init();
    size_t k = 0;
    // Walks the lists in the same order as before the move, so the running index k matches each
    // marker with its own noted distance.
    for (const auto &list : info.EmitterPositionList)
        for (const CarEmitterPosition &e : list)
            EXPECT_EQ(reinterpret_cast<const uint8_t *>(e.PositionMarker), pack.Bytes() + at[k++]);
}

// The texture tables of a sample car.
TEST_F(SampleCarRender, TheTablesMapTheSharedNamesToTheRidesTextures) {
    RideInfo *ride = Ride(mCars[0]);
    CarRenderInfo info(ride);
    // The expected hashes come from the same ride through GetUsedCarTextureInfo, so most checks
    // follow the sample data; the literals cover names that are fixed for any ride.
    UsedCarTextureInfo u;
    GetUsedCarTextureInfo(&u, ride, 0);
    const eReplacementTextures &g = info.GeneralReplacementTextureTable;
    EXPECT_EQ(g.GetNumEntries(), 9);
    EXPECT_EQ(g.GetOldNameHash(REPLACETEXGENERAL_WHEEL_FRONT), u.MappedWheelHash[0]);
    EXPECT_EQ(g.GetNewNameHash(REPLACETEXGENERAL_WHEEL_FRONT), u.ReplaceWheelHash[0]);
    EXPECT_EQ(g.GetOldNameHash(REPLACETEXGENERAL_DRIVER), 0x5799E60Bu);
    EXPECT_EQ(g.GetNewNameHash(REPLACETEXGENERAL_DRIVER), 0xA244D489u);
    EXPECT_EQ(g.GetNewNameHash(REPLACETEXGENERAL_BADGING), u.MappedBadging);
    EXPECT_EQ(g.GetOldNameHash(REPLACETEXGENERAL_LICENSE_PLATE), 0u) << "the plate entry is not set";
    EXPECT_EQ(info.BodyReplacementTextureTable.GetOldNameHash(REPLACETEXBODY_CARSKIN), u.MappedSkinHash);
    EXPECT_EQ(info.BodyReplacementTextureTable.GetNewNameHash(REPLACETEXBODY_CARSKIN), u.ReplaceSkinHash);
    EXPECT_EQ(info.BodyReplacementTextureTableCarbon.GetOldNameHash(REPLACETEXBODY_CARBONSKIN), 0x65FF171Eu);
    EXPECT_EQ(info.BodyReplacementTextureTableCarbon.GetNewNameHash(REPLACETEXBODY_CARBONSKIN), 0x721AFF7Cu);
    EXPECT_EQ(info.BrakeLeftReplacementTextureTable.GetNewNameHash(0), 0x85E9C79Eu);
    EXPECT_EQ(info.BrakeRightReplacementTextureTable.GetNewNameHash(0), 0x17F9F794u);
    // Glass under a vinyl shows the skin; plain glass starts whole.
    for (int i = 0; i < REPLACETEXWINDOWS_NUM; ++i)
        EXPECT_EQ(info.WindowsReplacementTextureTableVinyls.GetNewNameHash(i), u.ReplaceSkinHash) << i;
    const eReplacementTextures &w = info.WindowsReplacementTextureTable;
    EXPECT_EQ(w.GetOldNameHash(REPLACETEXWINDOWS_WINDOW_FRONT), H("WINDOW_FRONT"));
    EXPECT_EQ(w.GetNewNameHash(REPLACETEXWINDOWS_WINDOW_FRONT), H("WINDOW_FRONT"));
    // An entry maps the name a model asks for to the texture it gets. The side glass keeps its own
    // name on the left but shows the texture of the front glass, while the rear defroster keeps a
    // texture of its own.
    EXPECT_EQ(w.GetOldNameHash(REPLACETEXWINDOWS_WINDOW_LEFT_FRONT), H("WINDOW_LEFT_FRONT"));
    EXPECT_EQ(w.GetNewNameHash(REPLACETEXWINDOWS_WINDOW_LEFT_FRONT), H("WINDOW_FRONT"));
    EXPECT_EQ(w.GetNewNameHash(REPLACETEXWINDOWS_WINDOW_REAR_DEFROSTER), H("REAR_DEFROSTER"));
    // Each model shows its textures through its slot's table.
    auto table = [&](CAR_SLOT_ID slot) {
        eModel *m = info.GetModel(slot, 0, info.mMinLodLevel);
        return m ? m->pReplacementTextureTable : nullptr;
    };
    EXPECT_EQ(table(CARSLOTID_HEADLIGHT_LEFT), &info.LightsReplacementTextureTable);
    EXPECT_EQ(table(CARSLOTID_BRAKELIGHT_RIGHT), &info.LightsReplacementTextureTable);
    EXPECT_EQ(table(CARSLOTID_WINDOW_FRONT), &info.WindowsReplacementTextureTable);
    EXPECT_EQ(table(CARSLOTID_WHEEL_REAR), &info.GeneralReplacementTextureTable);
    EXPECT_NE(table(CARSLOTID_BODY), nullptr);
}

TEST_F(SampleCarRender, LampTexturesFollowTheLampStates) {
    RideInfo *ride = Ride(mCars[0]);
    CarRenderInfo info(ride);
    const UsedCarTextureInfo &u = info.mUsedTextureInfos;
    const eReplacementTextures &l = info.LightsReplacementTextureTable;
    // The last five columns are indexes into the hash arrays, not hashes. For a lamp, 0 is dark
    // and 1 is lit. Headlight glass uses 1 while it is whole, and brake glass uses 1 only when its
    // lamp is switched on and undamaged.
    struct Case {
        const char *what;
        uint32_t on, broken, cracked;
        int forceHeadOn, forceBrakeOn, forceBrakeOff;
        int headL, headGlassL, brakeL, brakeGlassL, brakeC;
    };
    // The forcing switches reach the lamps but not the brake glass: forced on without braking
    // gives lamp 1 and glass 0, and forced off while braking gives lamp 0 and glass 1. Cracks
    // spoil the glass and leave the lamp lit, while a broken lamp loses both unless it is forced
    // on.
    const Case cases[] = {
        // Headlights show lit whatever mOnLights says; brake lights only when on.
        {"all off", 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0},
        {"braking", LIGHT_BRAKELIGHTS, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1},
        {"broken headlight", 0, LIGHT_LHEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"cracked headlight", 0, 0, LIGHT_LHEAD, 0, 0, 0, 1, 0, 0, 0, 0},
        {"broken, forced on: the lamp lit, the glass damaged", 0, LIGHT_LHEAD, 0, 1, 0, 0, 1, 0, 0, 0, 0},
        {"braking, cracked: lit lamp, damaged glass", LIGHT_LBRAKE, 0, LIGHT_LBRAKE, 0, 0, 0, 1, 1, 1, 0, 0},
        {"broken brake light stays dark", LIGHT_BRAKELIGHTS, LIGHT_LBRAKE, 0, 0, 0, 0, 1, 1, 0, 0, 1},
        {"brake lights forced on", 0, 0, 0, 0, 1, 0, 1, 1, 1, 0, 1},
        {"brake lights forced off", LIGHT_BRAKELIGHTS, 0, 0, 0, 0, 1, 1, 1, 0, 1, 0},
    };
    for (const Case &c : cases) {
        // Each input is set for each case, so no state carries over from the row before.
        info.mOnLights = c.on;
        info.mBrokenLights = c.broken;
        info.mCrackedLights = c.cracked;
        ForceHeadlightsOn = c.forceHeadOn;
        ForceBrakelightsOn = c.forceBrakeOn;
        ForceBrakelightsOff = c.forceBrakeOff;
        info.UpdateLightStateTextures();
        EXPECT_EQ(l.GetNewNameHash(REPLACETEXLIGHTS_HEADLIGHT_LEFT), u.ReplaceHeadlightHash[c.headL])
            << c.what;
        EXPECT_EQ(l.GetNewNameHash(REPLACETEXLIGHTS_HEADLIGHT_GLASS_LEFT),
                  u.ReplaceHeadlightGlassHash[c.headGlassL])
            << c.what;
        // No row damages the right headlight, so it stays lit throughout and shows that left-side
        // damage does not spread.
        EXPECT_EQ(l.GetNewNameHash(REPLACETEXLIGHTS_HEADLIGHT_RIGHT), u.ReplaceHeadlightHash[1]) << c.what;
        EXPECT_EQ(l.GetNewNameHash(REPLACETEXLIGHTS_BRAKELIGHT_LEFT), u.ReplaceBrakelightHash[c.brakeL])
            << c.what;
        EXPECT_EQ(l.GetNewNameHash(REPLACETEXLIGHTS_BRAKELIGHT_GLASS_LEFT),
                  u.ReplaceBrakelightGlassHash[c.brakeGlassL])
            << c.what;
        EXPECT_EQ(l.GetNewNameHash(REPLACETEXLIGHTS_BRAKELIGHT_CENTRE), u.ReplaceBrakelightHash[c.brakeC])
            << c.what;
        EXPECT_EQ(l.GetNewNameHash(REPLACETEXLIGHTS_BRAKELIGHT_GLASS_CENTRE),
                  u.ReplaceBrakelightHash[c.brakeC])
            << c.what << ": the centre glass shows the centre lamp";
    }
    // The switches are globals that other cars read too. The loop has no early exit, so this line
    // is reached even when a check fails.
    ForceHeadlightsOn = ForceBrakelightsOn = ForceBrakelightsOff = 0;
}

TEST_F(SampleCarRender, DamageShowsOverlaysAndCracksTheGlassOfItsZone) {
    RideInfo *ride = Ride(mCars[0]);
    CarRenderInfo info(ride);
    // Overlay models to watch: the sample cars have none, so the test gives
    // two cells one each.
    eModel *front = NewCarPartModel(0x1234u), *rearLeft = NewCarPartModel(0x1235u);
    ASSERT_NE(front, nullptr);
    ASSERT_NE(rearLeft, nullptr);
    CarPartModel &f = info.mCarPartModels[CARSLOTID_DAMAGE0_FRONT][0][info.mMinLodLevel];
    CarPartModel &rl = info.mCarPartModels[CARSLOTID_DAMAGE0_REARLEFT][0][info.mMinLodLevel];
    f.SetModel(front);
    rl.SetModel(rearLeft);
    // Hidden to begin with, so that only SetDamageInfo can make them visible.
    f.Hide(true);
    rl.Hide(true);
    const eReplacementTextures &w = info.WindowsReplacementTextureTable;
    const uint32_t whole = H("WINDOW_FRONT"), cracked = 0x0A155545u;
    // A zone's level takes three bits, at three times the zone's number. Level 2 in zone 1, for
    // example, is 2 << 3 = 16, so the levels of several zones can be joined with a bitwise or.
    auto level = [](DamageZone::ID zone, unsigned int l) { return l << (3 * zone); };
    DamageZone::Info d{level(DamageZone::DZ_FRONT, 2) | level(DamageZone::DZ_LREAR, 1) |
                       level(DamageZone::DZ_LEFT, 1)};
    info.SetDamageInfo(d);
    EXPECT_FALSE(f.IsHidden());
    EXPECT_FALSE(rl.IsHidden());
    EXPECT_EQ(w.GetNewNameHash(REPLACETEXWINDOWS_WINDOW_FRONT), cracked);
    EXPECT_EQ(w.GetNewNameHash(REPLACETEXWINDOWS_WINDOW_LEFT_FRONT), cracked);
    EXPECT_EQ(w.GetNewNameHash(REPLACETEXWINDOWS_WINDOW_LEFT_REAR), cracked);
    // The damage set above leaves the right side untouched, so its glass stays whole. The
    // defroster keeps its texture although the left rear is damaged.
    EXPECT_EQ(w.GetNewNameHash(REPLACETEXWINDOWS_WINDOW_RIGHT_FRONT), whole);
    EXPECT_EQ(w.GetNewNameHash(REPLACETEXWINDOWS_WINDOW_REAR_DEFROSTER), H("REAR_DEFROSTER"));
    // The first argument is the new damage and the second the old. Glass breaks on the change from
    // none to level 2, but not when the same damage is given twice.
    EXPECT_TRUE(CarRenderInfo::WillGlassBreak(d, DamageZone::Info{0}, DamageZone::DZ_FRONT));
    EXPECT_FALSE(CarRenderInfo::WillGlassBreak(d, d, DamageZone::DZ_FRONT));
    // The same value again changes nothing, even a cell changed meanwhile.
    f.Hide(true);
    info.SetDamageInfo(d);
    EXPECT_TRUE(f.IsHidden()) << "the damage was already drawn";
    // Back to zero: every overlay hidden, all glass whole.
    info.SetDamageInfo(DamageZone::Info{0});
    EXPECT_TRUE(f.IsHidden());
    EXPECT_TRUE(rl.IsHidden());
    for (int i = REPLACETEXWINDOWS_WINDOW_FRONT; i < REPLACETEXWINDOWS_NUM; ++i)
        EXPECT_EQ(w.GetNewNameHash(i),
                  i == REPLACETEXWINDOWS_WINDOW_REAR_DEFROSTER ? H("REAR_DEFROSTER") : whole)
            << i;
    // The front glass has three stages, the others two.
    info.SetFrontCarGlassDamageState(1, REPLACETEXWINDOWS_WINDOW_FRONT, 1, 2, 3);
    EXPECT_EQ(w.GetNewNameHash(REPLACETEXWINDOWS_WINDOW_FRONT), 2u);
    info.SetFrontCarGlassDamageState(5, REPLACETEXWINDOWS_WINDOW_FRONT, 1, 2, 3);
    EXPECT_EQ(w.GetNewNameHash(REPLACETEXWINDOWS_WINDOW_FRONT), 3u);
    info.SetSideAndRearCarGlassDamageState(5, REPLACETEXWINDOWS_WINDOW_REAR_VINYL, 1, 2);
    EXPECT_EQ(w.GetNewNameHash(REPLACETEXWINDOWS_WINDOW_REAR_VINYL), 2u);
    EXPECT_TRUE(CarRenderInfo::IsPixelDamageApplied(CARSLOTID_HOOD));
    EXPECT_FALSE(CarRenderInfo::IsPixelDamageApplied(CARSLOTID_WINDOW_FRONT));
}

// Glow strengths.

TEST(CarLampGlows, StrengthsFromTheLampStates) {
    CarRenderInfo info;
    // Strengths come in two steps: the first call works out one value per lamp from the car's
    // state and a mask of forcing bits, and the second picks the value for a flare's name hash.
    // The set must be taken again after the car's state changes.
    CarLampIntensities k = info.GetLampIntensities(0, 0.0f);
    // No lamp lit: the headlights still glow and the tail lights are dim.
    EXPECT_EQ(CarRenderInfo::GetFlareIntensity(H("HEADLIGHT_LEFT"), 0, 0.0f, k), 1.0f);
    // The side brake lamps double as tail lights, hence half strength without braking; the centre
    // one has no such share and stays at 0.
    EXPECT_EQ(CarRenderInfo::GetFlareIntensity(H("BRAKELIGHT_LEFT"), 0, 0.0f, k), 0.5f);
    EXPECT_EQ(CarRenderInfo::GetFlareIntensity(0x12B1291Bu, 0, 0.0f, k), 0.5f);
    EXPECT_EQ(CarRenderInfo::GetFlareIntensity(H("BRAKELIGHT_CENTRE"), 0, 0.0f, k), 0.0f);
    EXPECT_EQ(CarRenderInfo::GetFlareIntensity(0x5BB6BA05u, 0, 0.0f, k), 0.0f) << "reverse off";
    EXPECT_EQ(CarRenderInfo::GetFlareIntensity(H("COPLIGHTORANGE"), 0, 0.0f, k), 1.0f);
    EXPECT_EQ(CarRenderInfo::GetFlareIntensity(H("COPLIGHTRED"), 0, 0.0f, k), 0.0f);
    EXPECT_EQ(CarRenderInfo::GetFlareIntensity(H("SOMETHING_ELSE"), 0, 0.0f, k), 0.0f);
    // Braking with the left one broken.
    info.mOnLights = LIGHT_BRAKELIGHTS | LIGHT_RREVERSE;
    info.mBrokenLights = LIGHT_LBRAKE;
    k = info.GetLampIntensities(0, 0.0f);
    // A broken lamp loses its dim tail glow too, not just the braking part.
    EXPECT_EQ(k.BrakeL, 0.0f);
    // The per-lamp values are not limited and may exceed 1; the limit is applied when a flare's
    // strength is read, as the next check shows.
    EXPECT_EQ(k.BrakeR, 16.5f);
    EXPECT_EQ(CarRenderInfo::GetFlareIntensity(H("BRAKELIGHT_RIGHT"), 0, 0.0f, k), 1.0f) << "clamped";
    EXPECT_EQ(CarRenderInfo::GetFlareIntensity(0xD2FCC238u, 0, 0.0f, k), 1.0f);
    EXPECT_EQ(CarRenderInfo::GetFlareIntensity(0x5BB6BA05u, 0, 0.0f, k), 0.0f);
    // Forced on lights all three; forced off darkens them.
    k = info.GetLampIntensities(2, 0.0f);
    EXPECT_EQ(k.BrakeL, 1.5f);
    EXPECT_EQ(k.BrakeR, 1.5f);
    EXPECT_EQ(k.BrakeC, 1.0f);
    k = info.GetLampIntensities(16 | 8, 0.0f);
    EXPECT_EQ(k.BrakeR, 0.0f);
    EXPECT_EQ(k.HeadL, 0.0f);
    // Replaces the mask instead of adding to it, so the left brake lamp counts as whole again from
    // here on.
    info.mBrokenLights = LIGHT_RHEAD;
    k = info.GetLampIntensities(0, 0.0f);
    EXPECT_EQ(k.HeadR, 0.0f);
    EXPECT_EQ(k.HeadL, 1.0f);
    // The mask is 0 here, so the global switch alone stands for the forcing bit used above and
    // gives the centre lamp the same 1.0.
    ForceBrakelightsOn = 1;
    EXPECT_EQ(info.GetLampIntensities(0, 0.0f).BrakeC, 1.0f) << "the switch adds to the mask";
    ForceBrakelightsOn = 0;
}

TEST(CarLampGlows, PoliceLightsFlickerOverTheSimulationClock) {
    // The patterns as their formulas give them, sampled over two seconds.
    for (int step = 0; step < 200; ++step) {
        // 200 steps of 0.01 cover the two seconds, fine enough to catch the on and off parts of
        // both patterns.
        const float t = 0.01f * static_cast<float>(step);
        const float c = std::sin(24.0f * t + 3.1415927f / 2.0f);
        // Blue is shifted by half a turn, which makes its sine the negative of red's. Red is on
        // above 0.2 and blue where red's sine is below -0.2, so they cannot overlap, and in
        // between both are dark. At t = 0 red has 1 and is on; blue has -1 and is off.
        const bool redOn = std::sin(8.0f * t + 3.1415927f / 2.0f) > 0.2f;
        const bool blueOn = std::sin(8.0f * t + 3.1415927f + 3.1415927f / 2.0f) > 0.2f;
        EXPECT_FLOAT_EQ(coplightflicker2(t, 0, 3), redOn ? c * c : 0.0f) << t;
        EXPECT_FLOAT_EQ(coplightflicker2(t, 1, 3), blueOn ? c * c : 0.0f) << t;
        EXPECT_FALSE(redOn && blueOn) << "red and blue take turns at " << t;
        // The second argument delays the pattern by 1.5 per step, so index 2 gives 3.0 here. The
        // larger sine argument loses some float precision, hence the tolerance instead of an exact
        // match.
        const float f = std::sin((t + 1.5f * 2.0f) * 12.0f + 3.1415927f / 2.0f);
        EXPECT_NEAR(coplightflicker(t, 2), f, 1e-5f);
        EXPECT_NEAR(coplightflicker2(t, 2, 2), c * c * f, 1e-5f);
    }
    // A lit red bar over the clock the car reads; each later red flare
    // takes the flickered value of the one before.
    CarRenderInfo info;
    info.mOnLights = LIGHT_COPRED | LIGHT_COPWHITE;
    const float t = 0.0f; // sin(pi/2) = 1 > 0.2: red on, c = 1
    // The strengths are kept in a variable because the flare calls share them: the red value in k
    // is checked again after the first call.
    CarLampIntensities k = info.GetLampIntensities(0, t);
    EXPECT_NEAR(CarRenderInfo::GetFlareIntensity(H("COPLIGHTRED"), 0, t, k), 1.0f, 1e-6f);
    EXPECT_NEAR(k.Red, 1.0f, 1e-6f);
    EXPECT_EQ(CarRenderInfo::GetFlareIntensity(H("COPLIGHTBLUE"), 1, t, k), 0.0f) << "blue is off";
    // With the white light on, the headlights alternate: f and 1 - f.
    const float f = coplightflicker(t, 0);
    // Taken afresh, so the headlights do not start from the values the red flare left behind.
    k = info.GetLampIntensities(0, t);
    const float left = CarRenderInfo::GetFlareIntensity(H("HEADLIGHT_LEFT"), 0, t, k);
    const float right = CarRenderInfo::GetFlareIntensity(H("HEADLIGHT_RIGHT"), 1, t, k);
    EXPECT_NEAR(left, std::min(1.0f, f), 1e-6f);
    EXPECT_NEAR(right, std::max(0.0f, 1.0f - f), 1e-6f);
    EXPECT_TRUE(left == 1.0f ? right == 0.0f : true) << "one at full strength, the other dark";
    // The car's phase rides on the simulation clock.
    const float before = Sim::GetTime();
    EXPECT_GE(before, 0.0f);
}

// The ground shadow.

class CarShadow : public ::testing::Test, protected PlayerViewScene {
protected:
    // The box is 4 long, 1.8 wide and 1.3 high, with its bottom at z = 0. The car's height above
    // the ground is therefore its z position minus mWorldHeightUnderCar, which the tests below
    // depend on.
    void SetUp() override {
        BeginPlayerView();
        info.AABBMin = bVector3(-2.0f, -0.9f, 0.0f);
        info.AABBMax = bVector3(2.0f, 0.9f, 1.3f);
    }
    void TearDown() override { EndPlayerView(); }
    CarRenderInfo info;
    // Its address is passed straight into the draw calls; tests that need another pose copy it
    // first and leave this one alone.
    bMatrix4 identity = {bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                         bVector4(0, 0, 0, 1)};
};

TEST_F(CarShadow, LiftAndTiltFadeTheShadow) {
    struct Case {
        const char *what;
        float lift;
        bool onItsSide;
        float answer;
        int alpha;
    };
    // The answer is the lift divided by 0.7, held between 0 and 1, and the alpha is 120 times what
    // remains: 0.35 / 0.7 = 0.5 gives 60. Lying on the side removes the shadow through the alpha
    // alone, so the answer stays 0.
    const Case cases[] = {
        {"on the ground", 0.0f, false, 0.0f, 120},
        {"0.35 up: half", 0.35f, false, 0.5f, 60},
        {"0.7 up: none", 0.7f, false, 1.0f, 0},
        {"higher still", 3.0f, false, 1.0f, 0},
        {"on its side", 0.0f, true, 0.0f, 0},
        {"below the ground counts as on it", -0.2f, false, 0.0f, 120},
    };
    for (const Case &c : cases) {
        // The ground lies at 5, not at 0, so the lift has to be worked out as a difference; taking
        // z itself would give no shadow in any case.
        const bVector3 at(0, 0, 5.0f + c.lift);
        info.mWorldHeightUnderCar = 5.0f;
        bMatrix4 m = identity;
        if (c.onItsSide) // up along y
            m = {bVector4(1, 0, 0, 0), bVector4(0, 0, -1, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 0, 1)};
        m.v3 = bVector4(at.x, at.y, at.z, 1.0f);
        bMatrix4 inverse;
        // Inverted after the position is written into the last row, since the inverse must undo
        // the move as well as the rotation.
        bInvertMatrix(&inverse, &m);
        EXPECT_NEAR(info.DrawAmbientShadow(view, &at, 1.0f, &m, &inverse, &identity), c.answer, 1e-5f)
            << c.what;
        EXPECT_EQ(info.LastShadowAlpha, c.alpha) << c.what;
    }
    // In the front end a fixed 130, lifted or not.
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_IN_FRONTEND;
    const bVector3 at(0, 0, 5.5f);
    bMatrix4 m = identity;
    m.v3 = bVector4(0, 0, 5.5f, 1);
    info.DrawAmbientShadow(view, &at, 1.0f, &m, &identity, &identity);
    EXPECT_EQ(info.LastShadowAlpha, 130);
}

TEST_F(CarShadow, TheGroundUnderTheCarComesFromTheCollisionWorld) {
    // Flat ground 0.35 below the car.
    std::string error;
    // The text gives points with the height in the middle: x, then y up, then z. The strip is one
    // square from -200 to 200 at height -0.35.
    LoadedWorld world(WorldFromText(
        "grid -200 -200 10 40 40\nisland 0 0 0 40 40\nsection 0\ninstance 0 0 0\n"
        "surface asphalt\nstrip 0 0 -200 -0.35 -200  -200 -0.35 200  200 -0.35 -200  200 -0.35 200\n",
        error));
    ASSERT_EQ(error, "");
    WCollider *collider = WCollider::Create(0, WCollider::kColliderShape_Cylinder, WCollider::kAll, 0);
    const bVector3 at(0, 0, 0);
    // The collision world has its own axes: its x is the car's negative y, its y is the height and
    // its z is the car's x. With the car at the origin all three are 0.
    collider->Refresh(UMath::Vector3(-at.y, at.z, at.x), 5.0f, false);
    // Must be set before Render, which asks the collider for the ground height that the shadow
    // then uses.
    info.mWCollider = collider;
    bMatrix4 car = identity;
    car.v3 = bVector4(at.x, at.y, at.z, 1);
    bMatrix4 tyres[4] = {identity, identity, identity, identity};
    EXPECT_TRUE(info.Render(view, &at, &car, &identity, tyres, tyres, tyres, 0, 0, 0, 0, 1.0f, CARPART_LOD_A,
                            CARPART_LOD_A));
    EXPECT_NEAR(info.mWorldHeightUnderCar, -0.35f, 1e-4f);
    EXPECT_EQ(info.LastShadowAlpha, 60) << "0.35 above the ground found";
    // Cleared before the collider is destroyed, because info belongs to the fixture and outlives
    // this body; it would otherwise hold a pointer to a destroyed object.
    info.mWCollider = nullptr;
    WCollider::Destroy(collider);
}

TEST_F(CarShadow, TheFrameDrawsTheShadowBetweenTheBodyChecksAndTheParts) {
    const bVector3 at(0, 0, 0);
    bMatrix4 tyres[4] = {identity, identity, identity, identity};
    // Empties the trace before drawing, so the checks after a call speak of that one frame only.
    auto frame = [&](View *v) {
        FrameTraceClear();
        return info.Render(v, &at, &identity, &identity, tyres, tyres, tyres, 0, 0, 0, 0, 1.0f, CARPART_LOD_A,
                           CARPART_LOD_A);
    };
    ASSERT_TRUE(frame(view));
    std::vector<std::string> names;
    for (int i = 0; i < FrameTraceCount(); ++i)
        names.push_back(FrameTraceEntries()[i].Name);
    const std::vector<std::string> order = {"CarRenderInfo::DrawAmbientShadow", "CarRenderInfo::RenderModels",
                                            "CarRenderInfo::RenderWheelsTiresBrakes"};
    // Looks for the three names in this order while allowing other entries between them. k moves
    // on only at the name it waits for, so wheels drawn before the body would leave it short of 3.
    size_t k = 0;
    for (const std::string &n : names)
        if (k < order.size() && n == order[k])
            ++k;
    EXPECT_EQ(k, order.size()) << "shadow, body, wheels";
    // No shadow in a reflection.
    FrameTraceClear();
    // Written out because the lambda passes 0 where the reflection needs 1; the trace is cleared
    // by hand for the same reason.
    info.Render(view, &at, &identity, &identity, tyres, tyres, tyres, 0, 0, 0, 1, 1.0f, CARPART_LOD_A,
                CARPART_LOD_A);
    EXPECT_FALSE(Traced("CarRenderInfo::DrawAmbientShadow"));
    // A ghost casts none and shows no plates.
    RideInfo ghost(0, 0, 0, 0, nullptr);
    ghost.SetCarRenderUsage(CarRenderUsage_Ghost);
    info.pRideInfo = &ghost;
    ASSERT_TRUE(frame(view));
    EXPECT_FALSE(Traced("CarRenderInfo::DrawAmbientShadow"));
    EXPECT_FALSE(Traced("CarRenderInfo::RenderLicensePlates"));
    info.pRideInfo = nullptr;
    // The camera inside the car at the finest level hides it.
    camera.GetCurrentKey().Position = bVector3(0.5f, 0, 0.3f);
    EXPECT_FALSE(frame(view));
    // The shadow map at 100: the body, but no exhausts or wheels.
    View *shadowMap = View::GetView(EVIEW_SHADOWMAP1);
    Camera *keep = shadowMap->pCamera;
    // Copies the structure, not the pointer, because a field is changed in place below. The view
    // is shared, so the camera and this copy are put back at the end; no check in between can
    // leave the test early.
    const eViewPlatInfo plat = *shadowMap->PlatInfo;
    shadowMap->pCamera = &camera;
    shadowMap->PlatInfo->WorldClipGBMatrix = nullptr;
    // Moves the camera out of the car again; left inside, it would hide the car as in the check
    // above.
    camera.GetCurrentKey().Position = bVector3(-100.0f, 0, 0);
    EXPECT_TRUE(frame(shadowMap));
    EXPECT_TRUE(Traced("CarRenderInfo::RenderModels"));
    EXPECT_FALSE(Traced("CarRenderInfo::RenderExhaust"));
    EXPECT_FALSE(Traced("CarRenderInfo::RenderWheelsTiresBrakes"));
    EXPECT_FALSE(Traced("CarRenderInfo::DrawAmbientShadow"));
    shadowMap->pCamera = keep;
    *shadowMap->PlatInfo = plat;
}

TEST(CarEffectTables, StartUpHashesTheEffectNames) {
    // Must run before the checks, because start-up fills in the name hashes of the table.
    InitCarEffects();
    EXPECT_STREQ(CarEffectParameters[0].Name, "CARFX_NONE");
    EXPECT_EQ(CarEffectParameters[0].NameHash, H("CARFX_NONE"));
    // Row 28 is checked by position together with its name, so adding or removing an effect before
    // it fails here.
    EXPECT_STREQ(CarEffectParameters[28].Name, "CARFX_BREAK_WINDOW_RIGHT_REAR");
    EXPECT_EQ(CarEffectParameters[28].NameHash, H("CARFX_BREAK_WINDOW_RIGHT_REAR"));
    EXPECT_FLOAT_EQ(CarScaleMatrix.v0.x, 1.0f);
    EXPECT_FLOAT_EQ(CarScaleMatrix.v3.x, 0.0f);
}
