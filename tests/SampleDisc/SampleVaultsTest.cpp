// The attribute vault packs of the sample disc: they open by name from the
// built disc and hold the controller configurations the game looks up.

#include "Generated/Messages/MNotifyAudioTransitionDone.hpp"
#include "Misc/Startup.hpp"
#include "Gameplay/GEventKeys.hpp"
#include "Database/DAL/DALRewards.hpp"
#include "Nokra/bPtr32.hpp"
#include "Support/MessageCatch.hpp"
#include "AttribSys/AttribHash.hpp"
#include "Generated/AttribSys/aggression.hpp"
#include "Generated/AttribSys/aicurves.hpp"
#include "Generated/AttribSys/results.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Generated/AttribSys/car_part.hpp"
#include "Generated/AttribSys/caraudio.hpp"
#include "Generated/AttribSys/engineaudio.hpp"
#include "QivXSound/QivX_CarState.hpp"
#include "QivXSound/States/Managers/CSTATEMGR_CarState.hpp"
#include "Generated/AttribSys/aivehicle.hpp"
#include "Generated/AttribSys/mistakes.hpp"
#include "AttribSys/AttribInstance.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Generated/AttribSys/audiosystem.hpp"
#include "Generated/AttribSys/camera.hpp"
#include "Generated/AttribSys/camerabraking.hpp"
#include "Generated/AttribSys/cameracorner.hpp"
#include "Generated/AttribSys/cameradodge.hpp"
#include "Generated/AttribSys/cameradriftrace.hpp"
#include "Generated/AttribSys/cameragearchange.hpp"
#include "Generated/AttribSys/cameraimpact.hpp"
#include "Generated/AttribSys/cameranos.hpp"
#include "Generated/AttribSys/cameravibration.hpp"
#include "Generated/AttribSys/collisionreactions.hpp"
#include "Generated/AttribSys/ecar.hpp"
#include "Camera/Camera.hpp"
#include "Camera/Movers/Driving/DCBehaviors.hpp"
#include "Camera/ICE/runtime/Jyx/ICEUser.hpp"
#include "Generated/AttribSys/feicecameras.hpp"
#include "Generated/AttribSys/frontend.hpp"
#include "Frontend/MenuScreens/Customize/FE_Autosculpt.hpp"
#include "Generated/AttribSys/cameraracestart.hpp"
#include "Generated/AttribSys/cameratrackcarshake.hpp"
#include "Generated/AttribSys/nis_generic_cameras.hpp"
#include "ICE/runtime/common/ICEManager.hpp"
#include "Generated/AttribSys/controller.hpp"
#include "Generated/AttribSys/dynamicsurface.hpp"
#include "Generated/AttribSys/lensflare.hpp"
#include "Generated/AttribSys/presetride.hpp"
#include "Render/LightMaterial.hpp"
#include "World/VehicleCustomizations.hpp"
#include "Database/VehicleDB.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Generated/AttribSys/rigidbodyspecs.hpp"
#include "Generated/AttribSys/simsurface.hpp"
#include "Generated/AttribSys/system.hpp"
#include "Generated/AttribSys/table_data.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Sequencer/PrintCapture.hpp"
#include "Support/DALSupport.hpp"
#include "Database/FECareer.hpp"
#include "Support/CareerGameDouble.hpp"
#include "Database/DAL/DALVehicleCommands.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"
#include "Generated/AttribSys/frontend.hpp"
#include "FEng/FEHash.hpp"
#include "World/RidePresets.hpp"
#include "Support/ScriptedHandlers.hpp"
#include "Gameplay/Core/GVault.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceStatistics.hpp"
#include "Generated/Messages/MEnterPostRaceFlow.hpp"
#include "Generated/Messages/MNotifyRaceFinished.hpp"
#include "Generated/Messages/MNotifyEscaped.hpp"
#include "Generated/Messages/MNotifyMusicFlow.hpp"
#include "Sim/common/Sim.hpp"
#include "Gameplay/GTrigger.hpp"
#include "Lua/Torqueway/LuaGameObjects.hpp"
#include "Lua/Core/LuaRuntime.hpp"
#include "Support/GameFakes.hpp"
#include "Generated/Messages/MTriggerEnter.hpp"
#include "Gameplay/GEvent.hpp"
#include "Gameplay/Adapters/GIMessageAdapter.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GActivity.hpp"
#include "Gameplay/GManager.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GHubKeys.hpp"
#include "Gameplay/GMapManager.hpp"
#include "Gameplay/GMarker.hpp"
#include "Host/cdvd/sceCd.hpp"
#include "Input/ActionNames.hpp"
#include "Input/GameDeviceScalars.hpp"
#include "Misc/AttribAllocator.hpp"
#include "Misc/AttribAsset.hpp"
#include "Misc/Disculator.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bSharedString.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/LensFlare.hpp"
#include "Render/AcidEffect.hpp"
#include "Render/AcidEmitter.hpp"
#include "Render/AcidForceField.hpp"
#include "Render/AcidParticleCloud.hpp"
#include "Render/EmitterSystem.hpp"
#include "Render/View.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "ovurcore/system/Thread.hpp"
#include "ovurcore/system/Timer.hpp"
#include "Nokra/bChunk.hpp"
#include "Physics/CollisionGeometry.hpp"
#include "Physics/Explosion.hpp"
#include "Physics/PVehicle.hpp"
#include "World/CarLoader.hpp"
#include "SampleDisc/SampleStreamingFixture.hpp"
#include "Support/CarInfoSupport.hpp"
#include "Interfaces/Simables/IResetable.hpp"
#include "Generated/AttribSys/AttribTypes.hpp"
#include "Generated/AttribSys/smackable.hpp"
#include "Sim/SimTestSupport.hpp"
#include "World/Props/PropModels.hpp"
#include "World/Props/SpawnerPack.hpp"
#include "World/Scenery.hpp"
#include "World/SmackableRenderConn.hpp"
#include "eventsys/EventSys.hpp"
#include "Physics/CorrectedPerformance.hpp"
#include "Physics/PerformanceTables.hpp"
#include "Physics/PerformanceMatching.hpp"
#include "Physics/PhysicsInfo.hpp"
#include "Physics/PhysicsTuning.hpp"
#include "Generated/AttribSys/physics_tuning_slider_list.hpp"
#include "Physics/PhysicsUpgradesNew.hpp"
#include "World/RideInfo.hpp"
#include "World/CarPaint.hpp"
#include "tools/lib/DiscMount.hpp"
#include "Generated/AttribSys/car.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/CarSlotID.hpp"
#include "Database/VehicleDB.hpp"
#include "Generated/AttribSys/damagespecs.hpp"
#include "Generated/AttribSys/drag_shift_error.hpp"
#include "Generated/AttribSys/forced_induction.hpp"
#include "Generated/AttribSys/nos.hpp"
#include "Generated/AttribSys/physicsdamage.hpp"
#include "Generated/AttribSys/performance_merit_functions.hpp"
#include "Sim/common/SimSurface.hpp"
#include "Support/SurfaceSupport.hpp"
#include "tools/lib/VaultPackWriter.hpp"
#include "tools/lib/VinylDataWriter.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "VinylSystem/VinylData.hpp"
#include "tools/lib/CarInfoWriter.hpp"

#include <memory>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <cctype>
#include <fstream>
#include <unistd.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

using Attrib::StringToKey;

namespace {

void CollectGarbage() {
    if (Attrib::Database::sThis)
        Attrib::Database::sThis->CollectGarbage();
}

void UnloadPackVault(Attrib::Vault *&vault, const std::string &name) {
    if (!vault)
        return;
    if (gDatabaseVault && gDatabaseVault != vault)
        gDatabaseVault->Clean();
    vault->Clean();
    vault->Deinitialize();
    CollectGarbage();
    vault->Release();
    vault = nullptr;
    RemoveDepFile((name + ".bin").c_str());
    RemoveVault((name + ".vlt").c_str());
    CollectGarbage();
}

bool IsPadScalar(const std::string &name) {
    for (int i = 0; i < kNumPadScalars; ++i)
        if (name == device_infos[i].name)
            return true;
    return false;
}

// The built disc in the drive, the file system and the archive device on it,
// and the database vault loaded from "GLOBAL\ATTRIBUTES.BIN".
class SampleVaults : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        THREAD_init();
        TIMER_setvideomode(1);
        TIMER_init(100);
        if (!gSharedStringPool.StringTable)
            bInitSharedStringPool(256 * 1024);
        AttribAlloc::Init();
    }
    void SetUp() override {
        const char *build = std::getenv("TW_BUILD_DIR");
        ASSERT_NE(build, nullptr) << "TW_BUILD_DIR is not set";
        const std::filesystem::path iso = std::filesystem::path(build) / "disc.iso";
        ASSERT_TRUE(std::filesystem::exists(iso)) << iso << " was not made";
        mDisc.emplace();
        ASSERT_TRUE(mDisc->Mount(iso.string(), "SampleVaults"));

        int size = 0;
        void *pack = bGetFile("GLOBAL\\ATTRIBUTES.BIN", &size, 0x1040);
        ASSERT_NE(pack, nullptr) << "GLOBAL\\ATTRIBUTES.BIN is not on the disc";
        ASSERT_GT(size, 0);
        gDatabaseVault = InitializeSingleAttributeVault(pack, static_cast<uint32_t>(size), "db", &mDbData, 0,
                                                        true, "GLOBAL\\ATTRIBUTES.BIN");
        bFree(pack);
        ASSERT_NE(gDatabaseVault, nullptr);
        // The paint family's materials, as the global bundle loads them.
        for (const char *name : {"PAINT_MAT0", "PAINT_MAT1", "PAINT_HUE0", "PAINT_HUE1", "PAINT_HUE2",
                                 "PAINT_HUE3", "PAINT_HUE4", "PAINT_HUE5"})
            mPaintMaterials.push_back(std::make_unique<eLightMaterial>(bStringHash(name)));
    }
    void TearDown() override {
        mPaintMaterials.clear();
        if (sFrontEndVault)
            UnloadFrontEndVault();
        UnloadPackVault(sCarsVault, "cars");
        if (sCarsVaultData) {
            bFree(sCarsVaultData);
            sCarsVaultData = nullptr;
        }
        UnloadPackVault(gDatabaseVault, "db");
        if (mDbData)
            bFree(mDbData);
        mDisc.reset();
    }

    std::optional<DiscMount> mDisc;
    void *mDbData = nullptr;
    std::vector<std::unique_ptr<eLightMaterial>> mPaintMaterials;
};

} // namespace

// Every configuration the game asks for by key, with its name and flag.
TEST_F(SampleVaults, ControllerConfigurationsHaveTheGamesKeys) {
    struct Case {
        Attrib::Key key;
        const char *name;
        bool pauseable;
    };
    const Case cases[] = {
        {0x26190AC6u, "hud", false},           {0xFB4FDD40u, "config1", true},
        {0x038BCA31u, "config1_clutch", true}, {0x5AFEB130u, "config2", true},
        {0x38D80E96u, "config2_clutch", true}, {0x444BA7CBu, "ice", false},
        {0x98C7A2F5u, "debug", false},
    };
    for (const Case &c : cases) {
        Attrib::Gen::controller config(c.key);
        ASSERT_NE(config.GetConstCollection(), nullptr) << c.name;
        ASSERT_NE(config.CollectionName(), nullptr) << c.name;
        EXPECT_STREQ(config.CollectionName(), c.name);
        EXPECT_EQ(config.Pauseable(), c.pauseable) << c.name;
    }
    EXPECT_EQ(Attrib::Gen::controller(StringToKey("config3")).GetConstCollection(), nullptr);
}

TEST_F(SampleVaults, DrivingConfigurationBindsPadAndKeyboard) {
    Attrib::Gen::controller config(StringToKey("config1"));
    ASSERT_EQ(config.Num_CAMERAACTION_360(), 1u);
    ControllerDataRecord r;
    ASSERT_TRUE(config.CAMERAACTION_360(0, r));
    EXPECT_STREQ(r.mDeviceID.GetString(), "L3");
    EXPECT_EQ(r.mDeviceID.GetHash32(), Attrib::StringHash32("L3"));
    EXPECT_EQ(r.mUpdateType, 1u);
    EXPECT_FALSE(config.CAMERAACTION_360(1, r));

    Attrib::Attribute steer = config.Get(StringToKey("GAMEACTION_STEERLEFT"));
    ASSERT_TRUE(steer.IsValid());
    ASSERT_EQ(steer.GetLength(), 2u);
    ASSERT_TRUE(steer.Get<ControllerDataRecord>(0, r));
    EXPECT_STREQ(r.mDeviceID.GetString(), "ALX_L");
    EXPECT_EQ(r.mUpdateType, 0u);
    EXPECT_FLOAT_EQ(r.mLowerDZ, 0.1f);
    EXPECT_FLOAT_EQ(r.mUpperDZ, 0.05f);
    ASSERT_TRUE(steer.Get<ControllerDataRecord>(1, r));
    EXPECT_STREQ(r.mDeviceID.GetString(), "SC_LEFT");

    // Only the clutch configurations bind the clutch.
    EXPECT_FALSE(config.Get(StringToKey("GAMEACTION_CLUTCH")).IsValid());
    Attrib::Gen::controller clutch(StringToKey("config1_clutch"));
    EXPECT_TRUE(clutch.Get(StringToKey("GAMEACTION_CLUTCH")).IsValid());
}

// A binding that names no scalar of the pad would silently bind nothing.
TEST_F(SampleVaults, EveryBindingNamesAPadScalar) {
    ActionInit();
    const char *configs[] = {"hud", "config1", "config1_clutch", "config2", "config2_clutch", "ice", "debug"};
    for (const char *name : configs) {
        Attrib::Gen::controller config(StringToKey(name));
        ASSERT_NE(config.GetConstCollection(), nullptr) << name;
        int bindings = 0;
        for (int id = 0; id < MAX_ACTIONID; ++id) {
            const char *action = getActionIDString(id);
            if (!action)
                continue;
            Attrib::Attribute a = config.Get(StringToKey(action));
            for (uint32_t i = 0; a.IsValid() && i < a.GetLength(); ++i) {
                ControllerDataRecord r;
                ASSERT_TRUE(a.Get<ControllerDataRecord>(i, r));
                ASSERT_NE(r.mDeviceID.GetString(), nullptr) << name << " " << action;
                std::string text = r.mDeviceID.GetString();
                EXPECT_EQ(r.mDeviceID.GetHash32(), Attrib::StringHash32(text.c_str())) << text;
                size_t plus = text.find('+');
                EXPECT_TRUE(IsPadScalar(text.substr(0, plus))) << name << " " << action << " " << text;
                if (plus != std::string::npos) {
                    EXPECT_TRUE(IsPadScalar(text.substr(plus + 1))) << name << " " << action << " " << text;
                }
                EXPECT_LE(r.mUpdateType, 5u) << name << " " << action;
                ++bindings;
            }
        }
        EXPECT_GT(bindings, 0) << name;
    }
}

TEST_F(SampleVaults, SurfaceAndTableDefaults) {
    Attrib::Gen::dynamicsurface surface(Attrib::kDefaultCollectionKey);
    ASSERT_NE(surface.GetConstCollection(), nullptr);
    EXPECT_FLOAT_EQ(surface.MaxLife(), 10.0f);
    Attrib::Gen::table_data table(Attrib::kDefaultCollectionKey);
    ASSERT_NE(table.GetConstCollection(), nullptr);
    EXPECT_FLOAT_EQ(table.argMax(), 1.0f);
}

// Every full body sleeps, drags and collides by the default specs, under the
// class key the bodies look them up by.
TEST_F(SampleVaults, RigidBodySpecsDefaults) {
    EXPECT_EQ(Attrib::Gen::rigidbodyspecs::ClassKey(), 0x7C90BB38u);
    Attrib::Gen::rigidbodyspecs specs(Attrib::kDefaultCollectionKey);
    ASSERT_NE(specs.GetConstCollection(), nullptr);
    EXPECT_GT(specs.SLEEP_VELOCITY(), 0.0f);
    EXPECT_EQ(specs.Num_OBJ_FRICTION(), 2u);
    EXPECT_EQ(specs.BASE_MATERIAL().GetHash32(), stringhash32("asphalt"));
    EXPECT_FLOAT_EQ(specs.OBJ_MOMENT_SCALE().x, 1.0f);
    EXPECT_FLOAT_EQ(specs.GRAVITY(), -9.81f) << "bodies fall onto the track's ground";
    // A prop box and a car body of their own, inheriting the rest.
    Attrib::Gen::rigidbodyspecs box(Attrib::StringToKeyConst("prop_box")),
        car(Attrib::StringToKeyConst("vantor"));
    ASSERT_NE(box.GetConstCollection(), nullptr);
    ASSERT_NE(car.GetConstCollection(), nullptr);
    EXPECT_FLOAT_EQ(box.COLLISION_BOX_PAD().y, 0.05f);
    EXPECT_FLOAT_EQ(box.GRAVITY(), -9.81f);
    EXPECT_EQ(car.Num_GROUND_FRICTION(), 2u);
    // Reactions of a struck car, as four 24-byte records.
    EXPECT_EQ(sizeof(CollisionReactionRecord), 24u);
    Attrib::Gen::collisionreactions reactions(Attrib::kDefaultCollectionKey);
    ASSERT_NE(reactions.GetConstCollection(), nullptr);
    EXPECT_FLOAT_EQ(reactions.FRONT_REACTION().MassScale, 1.2f);
    EXPECT_FLOAT_EQ(reactions.REARSIDE_REACTION().Elasticity, 0.1f);
}

// The computer drivers' tuning: a collection for every race mode and level,
// the defaults outside races, and the cars' AI attributes.
TEST_F(SampleVaults, EveryDriverLevelHasItsCollections) {
    for (const char *mode : {"griprace", "speedchallenge", "dragrace", "driftrace"}) {
        for (const char *level : {"careful", "intermediate", "aggressive"}) {
            const std::string name = std::string(mode) + "_" + level;
            Attrib::Gen::aggression a(Attrib::StringToKey(name.c_str()));
            ASSERT_NE(a.GetConstCollection(), nullptr) << name;
            EXPECT_GT(a.CornerAggression(), 0.0f) << name;
        }
        for (const char *level : {"rookie", "intermediate", "veteran"}) {
            const std::string name = std::string(mode) + "_" + level;
            Attrib::Gen::mistakes m(Attrib::StringToKey(name.c_str()));
            ASSERT_NE(m.GetConstCollection(), nullptr) << name;
            EXPECT_GT(m.ObstacleAvoidanceSkill(), 0.0f) << name;
        }
    }
    EXPECT_NE(Attrib::Gen::aggression(Attrib::kDefaultCollectionKey).GetConstCollection(), nullptr);
    EXPECT_NE(Attrib::Gen::mistakes(Attrib::kDefaultCollectionKey).GetConstCollection(), nullptr);
    // The reactions a stunned racer takes (its key is the one the game asks for).
    EXPECT_EQ(Attrib::StringToKey("stunned_racer"), 0xCE2D1CC5u);
    EXPECT_NE(Attrib::FindCollection(Attrib::Gen::collisionreactions::ClassKey(), 0xCE2D1CC5u), nullptr);
    for (const char *car : {"vantor", "kestrel"}) {
        Attrib::Gen::pvehicle pv(Attrib::StringToKey(car));
        ASSERT_NE(pv.GetConstCollection(), nullptr) << car;
        Attrib::Gen::aivehicle ai(pv.aivehicle());
        ASSERT_NE(ai.GetConstCollection(), nullptr) << car;
        EXPECT_NE(ai.PlayerCollisionsDefault().GetCollection(), nullptr) << car;
        ASSERT_GT(ai.Num_PlayerCollisions(), 0u) << car;
        EXPECT_EQ(ai.PlayerCollisions(0).Goal, stringhash32("AIGoalStopShort"));
    }
    EXPECT_NE(
        Attrib::FindCollection(Attrib::Gen::collisionreactions::ClassKey(), Attrib::StringToKey("player")),
        nullptr);
}

// The PID steering of the computer drivers: its curves and each car's gains.
TEST_F(SampleVaults, TheComputerDriversSteerByTheirCurvesAndGains) {
    const Attrib::Gen::aicurves scaling(Attrib::StringToKey("steering_error_scaling"));
    const Attrib::Gen::aicurves limits(Attrib::StringToKey("steering_speed_limits"));
    ASSERT_NE(scaling.GetConstCollection(), nullptr);
    ASSERT_NE(limits.GetConstCollection(), nullptr);
    EXPECT_GT(scaling.SPEED_PROGRESSION_ERROR_SCALING().GetValue(60.0f), 0.0f);
    EXPECT_GT(limits.SPEED_TO_STEERING().GetValue(20.0f), limits.SPEED_TO_STEERING().GetValue(60.0f));
    EXPECT_LE(limits.SPEED_TO_STEERING().GetValue(0.0f), 1.0f);
    for (const char *car : {"vantor", "kestrel"}) {
        const Attrib::Gen::vehicle v(Attrib::StringToKey(car));
        ASSERT_NE(v.GetConstCollection(), nullptr) << car;
        EXPECT_GT(v.SteeringPID_P(), 0.0f) << car;
    }
}

// The simulation's subsystems, by name in start order, under the keys the
// kernel reads.
TEST_F(SampleVaults, SystemNamesTheSimulationSubsystems) {
    EXPECT_EQ(Attrib::Gen::system::ClassKey(), 0x4E8DCE05u);
    EXPECT_EQ(Attrib::Gen::system::SimSubSystems_Key(), 0x0DFC2418u);
    EXPECT_EQ(Attrib::StringToKey("default"), 0xEEC2271Au);
    Attrib::Gen::system system(Attrib::FindCollection(Attrib::Gen::system::ClassKey(), 0xEEC2271Au));
    ASSERT_NE(system.GetConstCollection(), nullptr);
    const char *names[] = {"RigidBody",    "CameraAI",  "VehicleSystem", "World",
                           "WRoadNetwork", "WRaceLine", "SceneryModel"};
    ASSERT_EQ(system.Num_SimSubSystems(), 7u);
    for (unsigned int i = 0; i < 7; ++i) {
        const Attrib::StringKey &k = system.SimSubSystems(i);
        EXPECT_STREQ(k.GetString(), names[i]);
        EXPECT_EQ(k.GetHash32(), stringhash32(names[i])) << names[i];
    }
}

// The lens flare's sets: the default sky's three elements and the sample
// track's five (one naming its texture), read into the screen's flare.
TEST_F(SampleVaults, TheLensFlareSetsOfTheSkies) {
    EXPECT_EQ(Attrib::Gen::lensflare::ClassKey(), kLensFlareClassKey);
    const Attrib::Gen::lensflare named(Attrib::StringToKey("s01elem04"));
    ASSERT_NE(named.GetConstCollection(), nullptr);
    EXPECT_STREQ(named.TextureName(), "LF_CRCL");
    RefreshLensFlareParameters();
    UpdateLensFlareParameters();
    const LensFlare &lf = ScreenLensFlare;
    for (unsigned int e = 0; e < kLensFlareElements; ++e) {
        EXPECT_EQ(lf.elements[0][e].active, e < 3 ? 1 : 0) << e;
        EXPECT_EQ(lf.elements[1][e].active, e < 5 ? 1 : 0) << e;
    }
    EXPECT_FLOAT_EQ(lf.elements[1][0].mXMul, -1.0f) << "on the sun";
    EXPECT_FLOAT_EQ(lf.elements[1][3].mData[LPROP_Stretch].data[1], 2.0f);
    EXPECT_FLOAT_EQ(lf.elements[1][1].mData[LPROP_Scale].data[1], 1.0f);
    EXPECT_FLOAT_EQ(lf.elements[0][2].mData[LPROP_FixedRot].data[0], 1.0f);
    EXPECT_FLOAT_EQ(lf.elements[0][0].mData[LPROP_Fade].data[0], 0.5f) << "alpha at the centre";
    EXPECT_EQ(lf.elements[2][0].active, 0) << "no third set";
    RefreshLensFlareParameters();
}

// The world's start finds the fallback surfaces; paved surfaces are roads.
TEST_F(SampleVaults, DrivingSurfacesHaveTheirFallbacksAndParents) {
    SimSurface::InitSystem();
    ASSERT_NE(SimSurface::mNullSpec, nullptr);
    ASSERT_NE(SimSurface::mUnknown, nullptr);
    EXPECT_EQ(SimSurface::kNull.GetConstCollection(), SimSurface::mNullSpec);
    EXPECT_EQ(SimSurface::Lookup(UCrc32(StringToKey("lava"))), SimSurface::mUnknown);
    const SimSurface road(StringToKey("road")), asphalt(StringToKey("asphalt")),
        concrete(StringToKey("concrete")), grass(StringToKey("grass"));
    EXPECT_TRUE(asphalt.IsTypeOf(road));
    EXPECT_TRUE(concrete.IsTypeOf(road));
    EXPECT_FALSE(road.IsTypeOf(asphalt));
    EXPECT_FALSE(grass.IsTypeOf(road));
    EXPECT_EQ(asphalt.WheelEffectFrequency(), 40); // the road's
    EXPECT_EQ(concrete.WheelEffectFrequency(), 60);
    ForgetSurfaces();
}

// The race's region bundle carries the cars' collision bounds: the car pass
// names the unnamed parts as a car needs them.
// The collision bounds chunk of a bundle, or null.
static bChunk *BoundsChunk(void *bundle, int size) {
    bChunk *bounds = nullptr;
    bChunkWalker walker(bundle, size);
    while (bChunk *c = walker.Next()) {
        // Placeholder chunks before it lie at odd addresses.
        unsigned int id;
        std::memcpy(&id, c, sizeof(id));
        if (id == CollisionGeometry::BCHUNK_BOUNDS)
            bounds = c;
    }
    return bounds;
}

TEST_F(SampleVaults, TheRaceBundleHasTheCarsCollisionBounds) {
    int size = 0;
    void *bundle = bGetFile("TRACKS\\L6R_A.BUN", &size, 0x1040);
    ASSERT_NE(bundle, nullptr);
    bChunk *bounds = BoundsChunk(bundle, size);
    ASSERT_NE(bounds, nullptr);
    ASSERT_EQ(LoaderBounds(bounds), 1);
    for (const char *name : {"vantor", "kestrel", "barrel"})
        EXPECT_NE(CollisionGeometry::Lookup(UCrc32(name)), nullptr) << name;
    const CollisionGeometry::Collection *car = CollisionGeometry::Lookup(UCrc32("vantor"));
    ASSERT_NE(car, nullptr);
    auto *root = const_cast<CollisionGeometry::Bounds *>(car->GetRoot());
    PVehicle::PrepareVehicleCollisionGeometryR(root, "vantor", UCrc32::kNull);
    EXPECT_EQ(root->fFlags, 0x40);
    std::vector<uint16_t> flags;
    for (unsigned i = 0; i < root->fNumChildren; ++i)
        flags.push_back(car->GetChild(root, i)->fFlags);
    // Chassis, cabin (chassis top), hood, trunk, bumpers, mirrors, bumper sphere, ground mesh.
    EXPECT_EQ(flags, (std::vector<uint16_t>{0x46, 0x46, 0x60, 0x60, 0x6E, 0x6E, 0x6A, 0x6A, 0x82, 0x50}));
    const CollisionGeometry::Bounds *hood = car->GetChild(root, UCrc32("HOOD"));
    ASSERT_NE(hood, nullptr);
    EXPECT_EQ(car->GetChild(hood, 0u)->fFlags, 0x4E);
    const CollisionGeometry::PCloud *mesh = car->GetPointCloud(car->GetChild(root, 9u));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->fNumVerts, 10);
    // The chassis boxes do not meet the ground: the ground mesh reaches from
    // the floor to the top of the chassis top, so a car on its roof rests on it.
    for (const char *name : {"vantor", "kestrel"}) {
        const CollisionGeometry::Collection *c = CollisionGeometry::Lookup(UCrc32(name));
        ASSERT_NE(c, nullptr) << name;
        const CollisionGeometry::Bounds *r = c->GetRoot();
        float roof = -1e9f, low = 1e9f, high = -1e9f;
        const CollisionGeometry::PCloud *cloud = nullptr;
        for (unsigned i = 0; i < r->fNumChildren; ++i) {
            const CollisionGeometry::Bounds *b = c->GetChild(r, i);
            if (b->fFlags & CollisionGeometry::kBounds_MeshVsGround)
                cloud = c->GetPointCloud(b);
            else if (b->HasFlags(CollisionGeometry::kBounds_Box) &&
                     !b->HasFlags(CollisionGeometry::kBounds_Internal))
                roof = std::max(roof, b->GetPosition().y + b->GetHalfDimensions().y);
        }
        ASSERT_NE(cloud, nullptr) << name;
        for (int v = 0; v < cloud->fNumVerts; ++v) {
            low = std::min(low, cloud->fPList.get()[v].y);
            high = std::max(high, cloud->fPList.get()[v].y);
        }
        EXPECT_LT(low, 0.2f) << name << ": the floor";
        EXPECT_GE(high, roof - 0.01f) << name << ": the roof";
    }
    EXPECT_EQ(UnloaderBounds(bounds), 1);
    EXPECT_EQ(CollisionGeometry::Lookup(UCrc32("vantor")), nullptr);
    bFree(bundle);
}

// A car's centre of gravity sits at its roll centre, on the ground under the
// body; against another car each reaction lifts it to about the middle of the
// body, so that a knock on the cabin or a bumper (a corner of a box) does not
// lever the struck car over, and pitch and roll count a heavier inertia there.
TEST_F(SampleVaults, ACarStruckByAnotherIsPushedNearTheMiddleOfItsBody) {
    int size = 0;
    void *bundle = bGetFile("TRACKS\\L6R_A.BUN", &size, 0x1040);
    ASSERT_NE(bundle, nullptr);
    bChunk *bounds = BoundsChunk(bundle, size);
    ASSERT_NE(bounds, nullptr);
    ASSERT_EQ(LoaderBounds(bounds), 1);
    const std::vector<Attrib::Key> kinds = {Attrib::kDefaultCollectionKey, Attrib::StringToKeyConst("player"),
                                            Attrib::StringToKeyConst("stunned_racer")};
    for (const char *name : {"vantor", "kestrel"}) {
        const CollisionGeometry::Collection *geometry = CollisionGeometry::Lookup(UCrc32(name));
        ASSERT_NE(geometry, nullptr) << name;
        const float halfHeight = geometry->GetRoot()->fHalfDimensions[1] * 0.001f;
        Attrib::Gen::vehicle car(Attrib::StringToKeyConst(name));
        ASSERT_NE(car.GetConstCollection(), nullptr) << name;
        const float ride = std::max(car.RIDE_HEIGHT().Front, car.RIDE_HEIGHT().Rear) * 0.0254f;
        const float cog = car.ROLL_CENTER() * 0.0254f - (halfHeight + ride);
        EXPECT_LT(cog, -0.5f) << name << ": the centre of gravity is low in the body";
        for (Attrib::Key kind : kinds) {
            Attrib::Gen::collisionreactions r(kind);
            ASSERT_NE(r.GetConstCollection(), nullptr) << std::hex << kind;
            for (const CollisionReactionRecord *rec :
                 {&r.REARSIDE_REACTION(), &r.REAR_REACTION(), &r.FRONTSIDE_REACTION(), &r.FRONT_REACTION()})
                EXPECT_LT(std::fabs(cog + rec->RollHeight), 0.15f) << name << " " << std::hex << kind;
        }
        Attrib::Gen::rigidbodyspecs body(Attrib::StringToKeyConst(name));
        ASSERT_NE(body.GetConstCollection(), nullptr) << name;
        EXPECT_GE(body.OBJ_MOMENT_SCALE().x, 2.0f) << name << ": pitch";
        EXPECT_GE(body.OBJ_MOMENT_SCALE().z, 2.0f) << name << ": roll";
        EXPECT_FLOAT_EQ(body.OBJ_MOMENT_SCALE().y, 1.0f) << name << ": a knock turns it as before";
    }
    EXPECT_EQ(UnloaderBounds(bounds), 1);
    bFree(bundle);
}

// The in-race bundle carries the shot engine's takes: five recorded shakes
// and the generic fly-by its attribute collection names.
TEST_F(SampleVaults, TheInGameBundleHasTheCameraTakes) {
    TheICEManager.Init();
    int size = 0;
    void *bundle = bGetFile("GLOBAL\\INGAMEA.BUN", &size, 0x1040);
    ASSERT_NE(bundle, nullptr);
    bChunkWalker walker(bundle, size);
    bChunk *cameras = nullptr;
    // Chunks of any alignment share the bundle; only aligned headers are read.
    while (bChunk *c = walker.Next())
        if (bChunkIsAligned(c, kChunkHeaderAlignment) && c->GetID() == 0x0003B200)
            cameras = c;
    ASSERT_NE(cameras, nullptr);
    ASSERT_EQ(LoaderICECameras(cameras), 1);
    EXPECT_EQ(TheICEContextManager.GetContextByID(eICE_SHAKE_DATA)->mNumGroups, 5);
    const unsigned int flyby = ICE::StringHash("SAMPLE_FLYBY");
    const ICEGroup *group = TheICEContextManager.GetCameraGroup(eICE_GENERIC, flyby);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->NumTakes, 2);
    EXPECT_EQ(group->NumAssemblyTakes, 0);
    EXPECT_EQ(group->GetTake(0)->Length, 4.0f);
    ICE::Vector3 eye{};
    ASSERT_TRUE(TheICEManager.GetCameraEyeAtTimeZero(eICE_GENERIC, flyby, 0, &eye, nullptr));
    EXPECT_EQ(eye.x, -6.0f);
    EXPECT_EQ(TheICEManager.mPlaybackTake->Values[eICE_KEY_LETTERBOX].SignedInt, 80);
    EXPECT_EQ(TheICEManager.GetCameraLength(eICE_GENERIC, flyby, 0), 4.0f);
    // The cut of the same takes: its assembly comes first.
    const unsigned int cut = ICE::StringHash("SAMPLE_FLYBY_CUT");
    const ICEGroup *cutGroup = TheICEContextManager.GetCameraGroup(eICE_GENERIC, cut);
    ASSERT_NE(cutGroup, nullptr);
    EXPECT_EQ(cutGroup->NumTakes, 2);
    EXPECT_EQ(cutGroup->NumAssemblyTakes, 1);
    EXPECT_NEAR(TheICEManager.GetCameraLength(eICE_GENERIC, cut, 0), 3.0f, 1e-3f);

    const Attrib::Gen::nis_generic_cameras generic(Attrib::FindCollection(
        Attrib::Gen::nis_generic_cameras::ClassKey(), Attrib::StringToKey("sample_flyby")));
    EXPECT_STREQ(generic.Name(), "SAMPLE_FLYBY");
    const Attrib::Gen::feicecameras fe(
        Attrib::FindCollection(Attrib::Gen::feicecameras::ClassKey(), Attrib::StringToKey("garage_intro")));
    EXPECT_STREQ(fe.ECinematicMoment(), "garage_intro");
    User_ICEGenericManager names;
    char name[32];
    names.GetNameOfSceneHash(flyby, name, sizeof(name));
    EXPECT_STREQ(name, "SAMPLE_FLYBY");

    ASSERT_EQ(UnloaderICECameras(cameras), 1);
    EXPECT_EQ(TheICEContextManager.GetCameraGroup(eICE_GENERIC, flyby), nullptr);
    bFree(bundle);
}

// icecheck lists the sample cameras, and fails a description with a take it refuses.
// The track-side camera's shake and the race-start camera's framing: the
// movers read the "default" records.
TEST_F(SampleVaults, TheTrackSideAndRaceStartCamerasHaveTheirRecords) {
    const Attrib::Gen::cameratrackcarshake shake(
        Attrib::FindCollection(Attrib::Gen::cameratrackcarshake::ClassKey(), Attrib::StringToKey("default")));
    ASSERT_NE(shake.GetConstCollection(), nullptr);
    EXPECT_TRUE(shake.Enable());
    EXPECT_EQ(shake.Num_Frequency(), 2u);
    EXPECT_EQ(shake.Num_Amplitude(), 2u);
    EXPECT_NEAR(shake.Vertical().GetValue(1.5f), 0.1f, 1e-4f);
    EXPECT_NEAR(shake.Horizontal().GetValue(1.5f), -0.06f, 1e-4f);
    EXPECT_NEAR(shake.Vertical().GetValue(3.0f), 0.0f, 1e-4f);
    const Attrib::Gen::cameraracestart start(
        Attrib::FindCollection(Attrib::Gen::cameraracestart::ClassKey(), Attrib::StringToKey("default")));
    ASSERT_NE(start.GetConstCollection(), nullptr);
    EXPECT_EQ(start.Position(), 8.0f);
    EXPECT_EQ(start.Height(), 1.5f);
    EXPECT_EQ(start.LatOffset(), 2.0f);
    EXPECT_EQ(start.Pitch(), 10.0f);
    EXPECT_EQ(start.Fov(), 55.0f);
    EXPECT_EQ(start.LatAngle(), 0.0f) << "absent: 0";
}

TEST(SampleCameras, IcecheckListsTheSampleCamerasAndRefusesDamage) {
    const char *build = std::getenv("TW_BUILD_DIR");
    const char *source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(build, nullptr);
    ASSERT_NE(source, nullptr);
    auto run = [&](const std::string &file, int *status) {
        const std::string command = "'" + std::string(build) + "/icecheck' '" + file + "' 2>&1";
        FILE *pipe = popen(command.c_str(), "r");
        std::string out;
        if (!pipe)
            return out;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
            out.append(buffer, n);
        *status = pclose(pipe);
        return out;
    };
    int status = -1;
    const std::string sample = run(std::string(source) + "/data/cameras/INGAME.txt", &status);
    EXPECT_EQ(status, 0) << sample;
    EXPECT_NE(sample.find("set 0x80000002 (Shake)"), std::string::npos) << sample;
    char flyby[32];
    std::snprintf(flyby, sizeof(flyby), "group 0x%08X\n", ICE::StringHash("SAMPLE_FLYBY"));
    EXPECT_NE(sample.find(flyby), std::string::npos) << sample;
    EXPECT_NE(sample.find("camera 0: 3.000 s, eye at time zero (-6.000, 2.500, 1.200) in Player space"),
              std::string::npos)
        << sample;
    EXPECT_EQ(sample.find("not loaded"), std::string::npos) << sample;
    // The bundle the disc builder made from it lists the same.
    const std::string bundle = run(std::string(build) + "/bundles/GLOBAL/INGAMEA.BUN", &status);
    EXPECT_EQ(status, 0) << bundle;
    EXPECT_EQ(bundle, sample);

    // Its own name: the narrow build runs the same test at the same time.
    const std::filesystem::path bad =
        std::filesystem::temp_directory_path() / ("icecheck_refused_" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream out(bad);
        out << "set 0x80000010\ngroup BROKEN\ntake 2\nchannel MAIN 2 1\nendtake\n"
               "group FINE\ntake 1\nchannel MAIN 1 2\nEYE_X 1 2\n";
    }
    const std::string refused = run(bad.string(), &status);
    std::filesystem::remove(bad);
    EXPECT_NE(status, 0) << refused;
    EXPECT_NE(refused.find("take 0: channel MAIN has 2 interval(s) but 1 key(s); group not loaded"),
              std::string::npos)
        << refused;
    EXPECT_NE(refused.find("camera 0: 1.000 s"), std::string::npos) << refused;
    EXPECT_NE(refused.find("1 group(s) not loaded"), std::string::npos) << refused;
}

// A render connection for the barrel, so that it is drawn and not hidden.
struct PropDraw : Sim::Connection {
    explicit PropDraw(const Sim::ConnectionData &d) : Sim::Connection(d) {}
    static Sim::Connection *Make(const Sim::ConnectionData &d) { return new PropDraw(d); }

protected:
    void OnClose() override { delete this; }
    int OnStatusCheck() override { return 1; }
};

// The sample track's props: its bundle's bounds, override table and
// spawner pack, loaded while a simulation runs, stand with trigger boxes;
// the barrel's trigger turns it into a simulated prop with the barrel's
// attributes and bounds.
TEST_F(SampleVaults, TheTracksSpawnersStandAndTheBarrelsTriggerMakesItAProp) {
    int size = 0;
    void *bundle = bGetFile("TRACKS\\L6R_A.BUN", &size, 0x1040);
    ASSERT_NE(bundle, nullptr);
    bChunk *bounds = nullptr, *overrides = nullptr, *pack = nullptr;
    bChunkWalker walker(bundle, size);
    while (bChunk *c = walker.Next()) {
        unsigned int id;
        std::memcpy(&id, c, sizeof(id));
        if (id == CollisionGeometry::BCHUNK_BOUNDS)
            bounds = c;
        else if (id == BCHUNK_SCENERY_OVERRIDE_INFOS)
            overrides = c;
        else if (id == Props::BCHUNK_SMACKABLE_SPAWNER_PACK)
            pack = c;
    }
    ASSERT_NE(bounds, nullptr);
    ASSERT_NE(overrides, nullptr);
    ASSERT_NE(pack, nullptr);
    ASSERT_EQ(LoaderBounds(bounds), 1);
    ASSERT_EQ(LoaderScenery(overrides), 1);
    EventTest::Start();
    {
        Sim::ConnectionFactory::Prototype draw(RenderConn::Pkt_Smackable_Open::SConnectionClass(),
                                               &PropDraw::Make);
        UCOM::Factory<Sim::Param, Sim::IActivity, UCrc32>::Prototype kernel(SimTest::KernelName(),
                                                                            &SimTest::TestKernel::Construct);
        Sim::Init(SimTest::KernelName(), false);
        ASSERT_EQ(Props::SpawnerPack::Loader(pack), 1);
        Props::SpawnerPack *loaded = Props::FirstSpawnerPack();
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->ScenerySectionNumber, 301);
        ASSERT_EQ(loaded->NumSpawners, 5);
        const char *names[] = {"barrel", "barrel", "cone", "cone", "cone"};
        for (int i = 0; i < loaded->NumSpawners; ++i) {
            Props::Scenery *model = loaded->GetSpawner(i).GetModel();
            ASSERT_NE(model, nullptr) << i;
            EXPECT_EQ(model->GetAttributes(), Props::FindAttributes(UCrc32(Attrib::StringToKey(names[i]))));
            ASSERT_NE(model->GetTrigger(), nullptr) << i;
            EXPECT_TRUE(model->GetTrigger()->IsEnabled());
            EXPECT_FALSE(model->IsHidden());
        }
        Props::Scenery *barrel = loaded->GetSpawner(0).GetModel();
        const std::size_t before = UTL::Listable<Smackable, 160>::Count();
        barrel->GetTrigger()->Fire();
        EventSys::Flush(0);
        ASSERT_EQ((UTL::Listable<Smackable, 160>::Count()), before + 1);
        Smackable *prop = UTL::Listable<Smackable, 160>::Last();
        EXPECT_EQ(prop->GetModel(), static_cast<IModel *>(barrel));
        EXPECT_EQ(prop->GetRigidBody()->GetMass(), 15.0f);
        EXPECT_EQ(prop->GetRigidBody()->GetPosition().z, 120.0f);
        // Half extents of the barrel's bounds, 0.3 x 0.45 x 0.3 m.
        EXPECT_FLOAT_EQ(prop->GetRigidBody()->GetDimension().y, 0.45f);
        // Live: the model draws it, the scenery instance is hidden.
        EXPECT_FALSE(loaded->GetSpawner(0).IsInstanceVisible());
        EXPECT_EQ(barrel->GetWakeCount(), 1);
        prop->Kill();
        Sim::Shutdown();
        EXPECT_EQ(loaded->GetSpawner(0).GetModel(), nullptr);
        EXPECT_EQ(Props::SpawnerPack::Unloader(pack), 1);
        EXPECT_EQ(Props::FirstSpawnerPack(), nullptr);
    }
    EventSys::ClearQueues(-1);
    EXPECT_EQ(UnloaderScenery(overrides), 1);
    EXPECT_EQ(UnloaderBounds(bounds), 1);
    bFree(bundle);
}

// The gameplay pack is measured as start-up measures it, its core kept, and
// its transient vaults stream from the disc into their slots.
// The gameplay manager on the disc's pack. No track-streaming pool here: the
// main pool serves; the manager goes before the database.
struct SampleGameplayManager {
    int mSource = GManager::sMeasuringPoolSource;
    SampleGameplayManager() {
        GManager::sMeasuringPoolSource = 0;
        GManager::Init(GameplayKeys::kVaultPackName);
    }
    ~SampleGameplayManager() {
        delete GManagerBase::mObj;
        GManager::sMeasuringPoolSource = mSource;
        EventSys::ClearQueues(-1);
    }
};

TEST_F(SampleVaults, TheGameplayPackIsMeasuredAndItsVaultsStreamFromTheDisc) {
    EventTest::Start();
    SampleGameplayManager manager;
    GManager *m = GManager::Get();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->GetVaultCount(), 5u);
    GVault *core = m->FindVault("gpcore");
    ASSERT_NE(core, nullptr);
    EXPECT_TRUE(core->IsResident());
    for (const char *kind : GameplayKeys::kTemplateNames) {
        const Attrib::Gen::gameplay t(StringToKey(kind));
        EXPECT_TRUE(t.GetConstCollection() && t.Template()) << kind;
    }
    ASSERT_NE(GMapManager::mObj, nullptr);
    ASSERT_EQ(GMapManager::mObj->mMaps.size(), 1u);
    EXPECT_EQ(GMapManager::mObj->mMaps[0]->GetNumRegions(), 2u);
    // One vault per slot role, as the race database marks them.
    struct Races {
        Races() { GRaceDatabase::Init(); }
        ~Races() { GRaceDatabase::Shutdown(); }
    } races;
    const struct {
        const char *vault;
        int slot;
    } roles[] = {{"l6r_bin_01", 0}, {"l6r_region", 1}, {"l6r_sprint", 2}, {"l6r_track_a", 3}};
    for (const auto &r : roles) {
        GVault *v = m->FindVault(r.vault);
        ASSERT_NE(v, nullptr) << r.vault;
        EXPECT_GT(v->GetObjectCount(), 0u) << r.vault;
        EXPECT_EQ(v->GetSlot(), r.slot) << r.vault;
    }
    // The sample races, with their summaries.
    GRaceDatabase &db = *GRaceDatabase::mObj;
    EXPECT_EQ(db.GetStaticRaceCount(), 10u) << "the bin's four, the circuit opened by the intro, the duel "
                                               "race day's circuit, the circuits with cinematics and with a "
                                               "picture-in-picture shot, the D-Day "
                                               "race and the drag raced as a race day's deciding race";
    ASSERT_NE(db.GetBinNumber(1), nullptr);
    EXPECT_EQ(db.GetBinNumber(1)->GetChildVault(), m->FindVault("l6r_bin_01"));
    const GRaceParameters *circuit = db.GetRaceFromHash(Attrib::StringHash32("l6r_circuit"));
    const GRaceParameters *drag = db.GetRaceFromHash(Attrib::StringHash32("l6r_drag"));
    const GRaceParameters *deciding = db.GetRaceFromHash(Attrib::StringHash32("l6r_drag_dday"));
    ASSERT_NE(circuit, nullptr);
    ASSERT_NE(drag, nullptr);
    ASSERT_NE(deciding, nullptr);
    // The deciding drag is the drag race, flagged as a race day's.
    EXPECT_TRUE(deciding->GetIsDDayRace());
    EXPECT_FALSE(drag->GetIsDDayRace());
    EXPECT_EQ(deciding->GetRaceType(), drag->GetRaceType());
    EXPECT_EQ(circuit->GetRaceType(), GRace::kRaceType_Circuit_HeadsUp);
    EXPECT_EQ(drag->GetRaceType(), GRace::kRaceType_Drag_Mixed);
    EXPECT_TRUE(circuit->GetIsLoopingRace());
    EXPECT_FLOAT_EQ(circuit->GetRaceLengthMeters(), 1714.0f) << "two laps of the 857 m club loop";
    EXPECT_FLOAT_EQ(drag->GetRaceLengthMeters(), 400.0f);
    // Three laps of the whole circuit, raced by the club circuit's scripts
    // round its own checkpoints.
    const GRaceParameters *full = db.GetRaceFromHash(Attrib::StringHash32("l6r_full"));
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->GetRaceType(), GRace::kRaceType_Circuit_HeadsUp);
    EXPECT_TRUE(full->GetIsLoopingRace());
    EXPECT_FLOAT_EQ(full->GetRaceLengthMeters(), 3.0f * 4018.0f);
    EXPECT_EQ(full->GetNumCheckpoints(), 4u);
    // The same quarter mile as a three-heat event of a race day only.
    const GRaceParameters *heats = db.GetRaceFromHash(Attrib::StringHash32("l6r_drag_heats"));
    ASSERT_NE(heats, nullptr);
    EXPECT_EQ(heats->GetRaceType(), GRace::kRaceType_Drag_Mixed);
    EXPECT_EQ(heats->GetNumHeats(), 3);
    EXPECT_EQ(drag->GetNumHeats(), 1);
    EXPECT_FLOAT_EQ(heats->GetRaceLengthMeters(), 400.0f);
    EXPECT_EQ(circuit->GetTrack(), StringToKey("l6r_a_track"));
    EXPECT_EQ(circuit->GetChildVault(), m->FindVault("l6r_sprint"));
    EXPECT_EQ(circuit->GetRegionVault(), m->FindVault("l6r_region"));
    EXPECT_EQ(circuit->GetTrackVault(), m->FindVault("l6r_track_a"));
    EXPECT_EQ(db.GetLocTagForTrackLayout(StringToKey("l6r_a_layout")), 2);
    GManagerBase::InitializeVaultStreaming();
    m->BeginGameplay();
    GActivity *roam = FindObject<GActivity>(StringToKey("free_roam"));
    ASSERT_NE(roam, nullptr);
    EXPECT_TRUE(roam->GetIsRunning()) << "free roam starts with gameplay";
    EXPECT_FALSE(FindObject<GActivity>(StringToKey("debug_world"))->GetIsRunning());
    EXPECT_NE(FindObject<GMarker>(StringToKey("career_start_l6r_a")), nullptr);
    EXPECT_EQ(roam->GetConnectedInstance(StringToKey("TargetActivity"), 0), roam);
    for (const auto &r : roles)
        ASSERT_TRUE(m->LoadVaultSync(m->FindVault(r.vault), true)) << r.vault;
    // The race names its track's grid in another vault: connected once both are in.
    GRuntimeInstance *race = m->FindInstance(StringToKey("l6r_sprint_race"));
    ASSERT_NE(race, nullptr);
    EXPECT_EQ(race->GetConnectedInstance(StringToKey("racestart"), 0),
              m->FindInstance(StringToKey("l6r_a_grid")));
    EXPECT_EQ(race->GetConnectedInstance(StringToKey("Checkpoint"), 1),
              m->FindInstance(StringToKey("l6r_sprint_finish")));
    m->UnloadTransientVaults(nullptr, 0, GVault::kFlag_Track);
    EXPECT_EQ(race->GetConnectedInstance(StringToKey("racestart"), 0), nullptr) << "its vault went";
    m->EndGameplay();
    EXPECT_EQ(m->GetNumInstances(), 0u);
}

// The career's race days and tiers as the disc carries them: the D-Day with
// its race, the first race day of the first tier, and the tiers' chain.
TEST_F(SampleVaults, TheCareersRaceDaysAndTiersAreOnTheDisc) {
    EventTest::Start();
    SampleGameplayManager manager;
    ASSERT_NE(GManager::Get(), nullptr);
    GHub dday(0x605EDDD2u);
    EXPECT_TRUE(dday.IsDDayHub());
    EXPECT_TRUE(dday.IsCareerHub());
    EXPECT_EQ(dday.GetNumEvents(false), 1u);
    EXPECT_EQ(dday.GetEventKey(0, false), 0x8B1671F4u);
    EXPECT_STREQ(dday.GetHubID(), "dday");
    GHub first(0x055DB9CAu);
    EXPECT_EQ(first.GetEventKey(1, false), StringToKey("l6r_drag"));
    EXPECT_LT(first.GetWinThreshold(), first.GetDominateThreshold());
    // The first race day's win mark against what one race scores (its place
    // and the no-damage bonus, no time bonus): a clean finish in the last of
    // four places is above it, a win with the car damaged is not.
    const Attrib::Gen::results scores(EventKeys::kDefault);
    ASSERT_NE(scores.GetConstCollection(), nullptr);
    const float clean = scores.MaxNoDamageBonus();
    EXPECT_GT(scores.RankingScore(3) + clean, static_cast<float>(first.GetWinThreshold()));
    EXPECT_LE(scores.RankingScore(0), static_cast<float>(first.GetWinThreshold()));
    EXPECT_LT(first.GetDominateThreshold(), first.GetRecordThreshold());
    EXPECT_TRUE(GHub(0xF73E31D7u).IsCustomHub());
    const Attrib::Gen::gameplay ddayTier(0x7ACAB1AFu), firstTier(0x446F3129u);
    ASSERT_NE(ddayTier.GetConstCollection(), nullptr);
    ASSERT_NE(firstTier.GetConstCollection(), nullptr);
    const auto *opens = static_cast<const uint32_t *>(ddayTier.GetAttributePointer(HubKeys::kUnlocksTier, 0));
    ASSERT_NE(opens, nullptr);
    EXPECT_EQ(*opens, 0x446F3129u);
    const auto *day = static_cast<const uint32_t *>(firstTier.GetAttributePointer(HubKeys::kHubs, 0));
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(*day, 0x055DB9CAu);
    // The king's race day pays more for dominating than for winning.
    GHub king(0xD8243C7Cu);
    EXPECT_TRUE(king.IsShowdown());
    const auto cash = [](const GHub &hub, uint32_t key) {
        const auto *v = static_cast<const int32_t *>(hub.GetGameplayObj().GetAttributePointer(key, 0));
        return v ? *v : 0;
    };
    EXPECT_GT(cash(king, 0x964EAFBEu), cash(first, 0x964EAFBEu));
    EXPECT_GT(cash(king, 0x2DF84207u), cash(king, 0x964EAFBEu));
    for (uint32_t key : {0x3379CF7Fu, 0xCDC737D6u, 0xF76227D9u})
        EXPECT_NE(Attrib::Gen::gameplay(key).GetConstCollection(), nullptr) << std::hex << key;
}

// What a race day won or dominated hands out: the groups' cash entries, the
// fixed rewards' markers, and the tiers' chances.
TEST_F(SampleVaults, TheRaceDayRewardsAreOnTheDisc) {
    EventTest::Start();
    SampleGameplayManager manager;
    ASSERT_NE(GManager::Get(), nullptr);
    FEMarkerManager::Init();
    namespace R = DALRewardsCommands;
    for (uint32_t group : {R::kWinGroup, R::kDominateGroup, R::kShowdownDominateGroup}) {
        EXPECT_GT(R::GetNumCashRewardsFromGroup(group), 0) << std::hex << group;
        const Attrib::Gen::gameplay cash(R::GetCashRewardFromGroupIndex(group, 0));
        ASSERT_NE(cash.GetConstCollection(), nullptr) << std::hex << group;
        const auto *amount =
            static_cast<const float *>(cash.GetAttributePointer(StringToKey("CashReward"), 0));
        ASSERT_NE(amount, nullptr) << std::hex << group;
        EXPECT_GT(*amount, 0.0f) << std::hex << group;
    }
    const struct {
        uint32_t key;
        FEMarkerManager::ePossibleMarker marker;
    } fixed[] = {{R::kRepairReward, FEMarkerManager::MARKER_FREEREPAIR},
                 {R::kTotalRepairReward, FEMarkerManager::MARKER_FREETOTALREPAIR},
                 {R::kFreeCarReward, FEMarkerManager::MARKER_FREECAR},
                 {R::kPerformancePartReward, FEMarkerManager::MARKER_PERFORMANCEPART}};
    for (const auto &f : fixed) {
        const Attrib::Gen::gameplay reward(f.key);
        const auto *name =
            static_cast<const bPtr32<const char> *>(reward.GetAttributePointer(R::kRewardNameKey, 0));
        ASSERT_NE(name, nullptr) << std::hex << f.key;
        EXPECT_EQ(FEMarkerManager::sInstance->GetMarkerFromBigBangAward(name->get()), f.marker)
            << std::hex << f.key;
    }
    for (uint32_t tier : {0x446F3129u, 0xF76227D9u}) {
        const Attrib::Gen::gameplay record(tier);
        std::vector<uint32_t> keys{R::kFreeCarProbabilityKey, R::kFreeTotalRepairProbabilityKey};
        keys.insert(keys.end(), std::begin(R::kDominatePartLevelKeys), std::end(R::kDominatePartLevelKeys));
        keys.insert(keys.end(), std::begin(R::kWinPartLevelKeys), std::end(R::kWinPartLevelKeys));
        for (uint32_t key : keys) {
            const auto *chance = static_cast<const int32_t *>(record.GetAttributePointer(key, 0));
            ASSERT_NE(chance, nullptr) << std::hex << tier << " " << key;
            EXPECT_GE(*chance, 0);
            EXPECT_LE(*chance, 100);
        }
        // The first part level is sure, the fourth rarest.
        const auto level = [&record](uint32_t key) {
            return *static_cast<const int32_t *>(record.GetAttributePointer(key, 0));
        };
        EXPECT_EQ(level(R::kDominatePartLevelKeys[0]), 100);
        EXPECT_GE(level(R::kDominatePartLevelKeys[0]), level(R::kDominatePartLevelKeys[3]));
    }
}

// Free roam's scripts from data/gameplay/scripts, as the disc carries them:
// the activity enters "initial", its timer ticks, it posts a message by name
// and receives it, and it goes between its two states, asking for the music's
// transition on each entry into "cruising"; its variables last through heap
// restores and no handler reports an error.
TEST_F(SampleVaults, FreeRoamsScriptsRunItsStatesAcrossHeapRestores) {
    EventTest::Start();
    SampleGameplayManager manager;
    GManager *m = GManager::Get();
    ASSERT_NE(m, nullptr);
    PrintCapture printed;
    ScriptedHandlers::ScriptHost host;
    LuaRuntimeBase &rt = *LuaRuntimeBase::mObj;
    GManagerBase::InitializeVaultStreaming();
    m->BeginGameplay();
    GActivity *roam = FindObject<GActivity>(StringToKey("free_roam"));
    ASSERT_NE(roam, nullptr);
    ASSERT_TRUE(roam->GetIsRunning());
    const GState *initial = FindObject<GState>(StringToKey("roam_initial"));
    const GState *cruising = FindObject<GState>(StringToKey("roam_cruising"));
    ASSERT_NE(initial, nullptr);
    ASSERT_NE(cruising, nullptr);
    lua_State *L = ScriptedHandlers::ScriptHost::State();
    auto var = [&](const char *name) {
        roam->PushActivityVars(L);
        lua_pushstring(L, name);
        lua_gettable(L, -2);
        const std::string text = luasm::ValueText(L, -1);
        lua_settop(L, 0);
        return text;
    };
    auto number = [&](const char *name) {
        const std::string text = var(name);
        return text == "nil" ? -1 : std::stoi(text);
    };
    EventSys::Flush(0);
    ASSERT_EQ(roam->GetCurrentState(), initial);
    EXPECT_EQ(number("enters"), 1);
    EXPECT_EQ(number("left"), 4);
    Catch<MNotifyAudioTransitionDone> transitions(EventSys::Hash32("Gameplay"));
    int seenStates = 0, lastTicks = 0, cruises = 0;
    const GState *last = initial;
    for (int frame = 0; frame < 600; ++frame) {
        m->Update(1.0f / 30);
        EventSys::Flush(0);
        EventSys::Flush(0);
        if (roam->GetCurrentState() != last) {
            ++seenStates;
            last = roam->GetCurrentState();
            cruises += last == cruising;
        }
        if (frame % 45 == 44) {
            const int ticks = number("ticks");
            rt.ResetHeap();
            EXPECT_EQ(number("ticks"), ticks) << "frame " << frame;
            EXPECT_GE(ticks, lastTicks);
            lastTicks = ticks;
        }
    }
    EXPECT_GE(rt.GetResetCount(), 13u);
    // 20 seconds of half-second ticks; four in "initial", three in "cruising".
    const int ticks = number("ticks");
    EXPECT_GE(ticks, 38);
    EXPECT_LE(ticks, 40);
    EXPECT_GE(seenStates, 2 * (ticks / 7));
    EXPECT_EQ(number("enters"), 1 + seenStates);
    EXPECT_GT(number("posts"), 0);
    EXPECT_LE(number("posts"), ticks);
    EXPECT_EQ(var("last_timer"), "roam_tick");
    // Outside a race a transition is done at once: twice, three times without sound.
    EventSys::Flush(0);
    EXPECT_GT(cruises, 0);
    EXPECT_EQ(static_cast<int>(transitions.mGot.size()), cruises * (IsSoundEnabled ? 2 : 3));
    EXPECT_EQ(printed.Get().find("error"), std::string::npos) << printed.Get();
    m->EndGameplay();
}

struct ScriptedRaceOutcome {
    std::vector<std::string> log;
    std::vector<std::string> results;
    std::vector<int> states;
    std::string printed;
    size_t postRaceFlows = 0;
    size_t abandons = 0;
    bool raced = false;
    unsigned int resets = 0;
    // The event's tally per racer: its totals' race time and finish reason.
    std::vector<std::pair<float, int>> tally;
    // Per racer the race time of each of the event's heats (three columns),
    // its total's ranking, and the heat the event stands at at the end.
    std::vector<std::vector<float>> heatTimes;
    std::vector<int> rankings;
    int heat = -1;
    // The race status's context at the end, the post-race screens and
    // outros asked for, and the race's statistics record before and after.
    GRace::Context context = GRace::kRaceContext_QuickRace;
    std::vector<std::string> postRace;
    GRaceSaveInfo before = {}, after = {};
};

// A car of racer mRacer ("first" 0, "second" 1) enters the trigger mStep
// steps into the race (into heat mHeat of a multi-heat event); without a
// trigger the race's end (`MNotifyRaceFinished` {0}, as the message adapter
// posts it) comes then.
struct TriggerEntry {
    int mStep;
    int mRacer;
    const char *mTrigger;
    int mHeat = 0;
};

constexpr float kScriptStep = 1.0f / 30.0f;

// The sample race by its event id from its scripts, with two test cars
// whose trigger entries the test raises; with resetMidRace the script heap
// is restored 100 steps into the race. The race starts in the given context.
// With escapeStep, the player quits the race from the pause menu (the
// escape message) that many steps after the gameplay's start.
ScriptedRaceOutcome RunScriptedRace(const char *raceName, const std::vector<TriggerEntry> &entries,
                                    bool resetMidRace, int steps,
                                    GRace::Context context = GRace::kRaceContext_QuickRace,
                                    int escapeStep = -1) {
    ScriptedRaceOutcome out;
    EventTest::Start();
    SampleGameplayManager manager;
    GManager *m = GManager::Get();
    EXPECT_NE(m, nullptr);
    if (!m)
        return out;
    PrintCapture printed;
    struct World {
        GRaceStatus *kept = GRaceStatus::fObj;
        World() {
            GRaceDatabase::Init();
            GIMessageAdapter::Init();
            GIMessageAdapter::Set(1);
            GEvent::Init();
        }
        ~World() {
            GEvent::Shutdown();
            GIMessageAdapter::Shutdown();
            GOpponentManager::sOpponentManager->RemoveAllOpponents();
            GRaceDatabase::Shutdown();
            GRaceStatus::fObj = kept;
        }
    } world;
    // The scripts reach the race status bound when the host binds them.
    GRaceStatus status;
    ScriptedHandlers::ScriptHost host(204800, 12288, true);
    GManagerBase::InitializeVaultStreaming();
    Fakes::Log log;
    struct Racer {
        Racer(Fakes::Log &log, int settings) : mCar(log), mPlayer(log, true, settings) {
            Fakes::Drive(mPlayer, mCar);
        }
        Fakes::Car mCar;
        Fakes::PlayerEntity mPlayer;
    };
    Racer first(log, 0), second(log, 1);
    const char *names[] = {"first", "second"};
    Racer *racers[] = {&first, &second};
    GIOpponent *opponents[2] = {};
    for (int i = 0; i < 2; ++i) {
        GIOpponent *o = opponents[i] = GOpponentManager::sOpponentManager->CreateLocalHuman(names[i], 1u + i);
        o->QueryInterface<GILocalHumanOpponent>()->SetPlayer(&racers[i]->mPlayer.mPlayer);
        o->EnterRace();
        GEvent::Get()->AddOpponent(o);
    }
    GRaceDatabase &db = *GRaceDatabase::mObj;
    const GRaceParameters *race = db.GetRaceFromHash(Attrib::StringHash32(raceName));
    EXPECT_NE(race, nullptr);
    if (!race)
        return out;
    const uint32_t hash = race->GetEventHash();
    GRaceStatistics::Get()->GetRaceData(hash, out.before);
    GRaceCustom *custom = db.AllocCustomRace(race);
    custom->SetNumOpponents(0);
    db.SetStartupRace(custom, context);
    db.FreeCustomRace(custom);
    const std::vector<std::string> wanted = {
        "MRaceStateEnter",   "MNotifyLapFinished", "MNotifyRacerFinished", "MNotifyRaceFinished",
        "MNotifyEventReady", "MNotifyLoadHeat",    "MNotifyExitEvent",     "MNotifyEscaped"};
    Catch<MEnterPostRaceFlow> postRace(EventSys::Hash32("Gameplay"));
    Catch<MNotifyMusicFlow> abandoned(EventSys::Hash32("Transition"));
    auto flush = [&] {
        for (int pass = 0; pass < 2; ++pass) {
            for (const std::string &e : EventTest::FlushRecorded(0)) {
                if (std::find(wanted.begin(), wanted.end(), e) != wanted.end())
                    out.log.push_back(e);
                if (e == "EShowResults" || e == "MFlowReadyForOutro" || e == "MNotifyPinkSlipOutcome" ||
                    e == "EShowHubScreen" || e == "EQuitToFE")
                    out.postRace.push_back(e);
            }
            // Sent at once, not queued.
            for (; out.postRaceFlows < postRace.mGot.size(); ++out.postRaceFlows)
                out.log.push_back("MEnterPostRaceFlow");
        }
    };
    // The race's event starts and enters its first heat, as a race day
    // does before the race.
    GEvent::Get()->StartEventFromKey(StringToKey(raceName), false);
    EXPECT_TRUE(GEvent::Get()->IsValidHeat());
    m->BeginGameplay();
    flush();
    int racing = -1, heat = -1;
    bool wasRacing = false;
    const float clock = Sim::Internal::mTime;
    for (int step = 0; step < steps; ++step) {
        Sim::Internal::mTime += kScriptStep;
        m->Update(kScriptStep);
        flush();
        if (step == escapeStep)
            MNotifyEscaped(2).Post("Gameplay");
        // Each heat starts racing again from its countdown.
        const bool isRacing =
            status.GetRacerInfo(0) && status.GetRacerInfo(0)->GetState() == GRacerInfo::kState_Racing;
        if (isRacing && !wasRacing) {
            racing = step;
            ++heat;
        }
        wasRacing = isRacing;
        if (racing < 0)
            continue;
        if (resetMidRace && step == racing + 100)
            LuaRuntimeBase::mObj->ResetHeap();
        for (const TriggerEntry &e : entries)
            if (e.mHeat != heat)
                continue;
            else if (step == racing + e.mStep && !e.mTrigger)
                MNotifyRaceFinished(0).Post("Gameplay");
            else if (step == racing + e.mStep)
                MTriggerEnter(GCollectionKey(StringToKey(e.mTrigger)), racers[e.mRacer]->mCar.Handle())
                    .Post("Gameplay");
    }
    Sim::Internal::mTime = clock;
    out.raced = racing >= 0;
    // Abandoning a race sends the music's flow back at once.
    out.abandons = abandoned.mGot.size();
    // A race quit in its countdown never starts.
    if (escapeStep < 0) {
        EXPECT_GE(racing, 0) << "the countdown ends\n" << printed.Get();
    }
    for (int i = 0; i < status.GetNumRacers(); ++i)
        out.states.push_back(static_cast<int>(status.GetRacerInfo(i)->GetState()));
    std::istringstream lines(printed.Get());
    for (std::string l; std::getline(lines, l);)
        if (l.rfind("GRaceStatus: result ", 0) == 0)
            out.results.push_back(l);
    out.printed = printed.Get();
    for (GIOpponent *o : opponents)
        if (const GEvent::HeatStats *total = GEvent::Get()->GetStat(o, 3)) {
            out.tally.push_back({total->mRaceTime, static_cast<int>(total->mReason)});
            out.rankings.push_back(total->mRanking);
            out.heatTimes.emplace_back();
            for (int h = 0; h < 3; ++h)
                out.heatTimes.back().push_back(GEvent::Get()->GetStat(o, h)->mRaceTime);
        }
    out.heat = GEvent::Get()->GetCurrentHeat();
    out.resets = LuaRuntimeBase::mObj->GetResetCount();
    out.context = status.GetRaceContext();
    GRaceStatistics::Get()->GetRaceData(hash, out.after);
    db.ClearStartupRace();
    m->EndGameplay();
    return out;
}

namespace {

// The three-heat event's entries at the drag race's finish line, heat by
// heat: the first car is quicker in heats 0 and 2, the second in 1 and with
// the best time of all.
constexpr int kHeatArrivals[3][2] = {{30, 40}, {35, 25}, {32, 33}};

std::vector<TriggerEntry> HeatEntries() {
    std::vector<TriggerEntry> entries;
    for (int h = 0; h < 3; ++h)
        for (int r = 0; r < 2; ++r)
            entries.push_back({kHeatArrivals[h][r], r, "l6r_a_drag_finish", h});
    return entries;
}

// Each heat's times in its own column, the event at its last heat, and the
// totals each racer's best time, the better best ranking first.
void ExpectEachHeatTallied(const ScriptedRaceOutcome &run) {
    ASSERT_EQ(run.heatTimes.size(), 2u) << run.printed;
    for (int h = 0; h < 3; ++h)
        for (int r = 0; r < 2; ++r)
            EXPECT_NEAR(run.heatTimes[r][h], (kHeatArrivals[h][r] + 1) * kScriptStep, 1e-3f)
                << "heat " << h << " racer " << r << "\n"
                << run.printed;
    EXPECT_EQ(run.heat, 2) << "the event stands at its last heat";
    ASSERT_EQ(run.tally.size(), 2u);
    EXPECT_NEAR(run.tally[0].first, 31 * kScriptStep, 1e-3f);
    EXPECT_NEAR(run.tally[1].first, 26 * kScriptStep, 1e-3f);
    EXPECT_EQ(run.rankings, (std::vector<int>{2, 1}));
    EXPECT_EQ(run.states, (std::vector<int>{9, 9}));
}

// Each heat counts down, races and finishes both racers as the drag race
// does; then the race finishes and the event is ready: the adapter loads
// heats 1 and 2 and, after the third, ends the event. The post-race flow
// comes once, at the end.
std::vector<std::string> ThreeHeatLog() {
    const std::vector<std::string> heat = {
        "MRaceStateEnter",      "MRaceStateEnter",     "MNotifyLapFinished", "MNotifyRacerFinished",
        "MNotifyRacerFinished", "MRaceStateEnter",     "MNotifyLapFinished", "MNotifyRacerFinished",
        "MNotifyRacerFinished", "MNotifyRaceFinished", "MNotifyEventReady"};
    std::vector<std::string> log;
    for (const char *next : {"MNotifyLoadHeat", "MNotifyLoadHeat", "MNotifyExitEvent"}) {
        log.insert(log.end(), heat.begin(), heat.end());
        log.push_back(next);
    }
    log.push_back("MEnterPostRaceFlow");
    return log;
}

} // namespace

// The three-heat drag event of the race day, from the disc's scripts: each
// heat counts down and is raced as the drag race is; when it is over it is
// tallied and the race waits for the message adapter, which loads the next
// heat (the countdown again) and, after the third, ends the event: then the
// rewards, the scores and the one post-race flow. The totals keep each
// racer's best time, and rank by them.
TEST_F(SampleVaults, TheThreeHeatDragEventRunsItsHeatsOneAfterAnother) {
    // The career stands at the first race day, so the offline message
    // adapter answers each "event ready": the next heat, or the event's end.
    GHub day(0x055DB9CA);
    GameplayTest::StandAloneCareer career(&day);
    const std::vector<TriggerEntry> entries = HeatEntries();
    const ScriptedRaceOutcome run = RunScriptedRace("l6r_drag_heats", entries, false, 900);
    ExpectEachHeatTallied(run);
    // The post-race flow has the last heat's results.
    EXPECT_EQ(run.log, ThreeHeatLog()) << run.printed;
    ASSERT_EQ(run.results.size(), 2u) << run.printed;
    char first[96], second[96];
    std::snprintf(first, sizeof first, "GRaceStatus: result 1: \"first\", crossed the finish, %.2f s",
                  static_cast<double>((kHeatArrivals[2][0] + 1) * kScriptStep));
    std::snprintf(second, sizeof second, "GRaceStatus: result 2: \"second\", crossed the finish, %.2f s",
                  static_cast<double>((kHeatArrivals[2][1] + 1) * kScriptStep));
    EXPECT_EQ(run.results, (std::vector<std::string>{first, second})) << run.printed;
    EXPECT_EQ(run.printed.find("GHandler"), std::string::npos) << run.printed;
    // Heap resets 100 steps into each heat (in the next heat's countdown,
    // and after the event) change nothing.
    const ScriptedRaceOutcome reset = RunScriptedRace("l6r_drag_heats", entries, true, 900);
    EXPECT_GT(reset.resets, run.resets) << "the heap was restored";
    EXPECT_EQ(reset.log, run.log);
    EXPECT_EQ(reset.heatTimes, run.heatTimes);
    EXPECT_EQ(reset.tally, run.tally);
    EXPECT_EQ(reset.results, run.results) << reset.printed;
}

// The same event raced in the career, as the race day launches it: the
// first countdown makes the race day's cars, prepares the event (its field
// and a clear table) and tells it to run its first heat; the later heats
// count down in their own state, so the event keeps the heats raced before
// them. Each heat's times stay in their column and the totals are each
// racer's best.
TEST_F(SampleVaults, ACareerHeatEventKeepsEachHeatItRacedThroughTheLaterCountdowns) {
    const std::vector<TriggerEntry> entries = HeatEntries();
    GHub day(0x055DB9CA);
    GameplayTest::StandAloneCareer career(&day);
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "with heap resets" : "plain");
        const ScriptedRaceOutcome run =
            RunScriptedRace("l6r_drag_heats", entries, reset, 900, GRace::kRaceContext_Career);
        EXPECT_EQ(run.context, GRace::kRaceContext_Career);
        ExpectEachHeatTallied(run);
        // As in a quick race, but the first countdown's "event ready" moves
        // the prepared event to heat 0 (its load comes while the countdown,
        // which has no handler for it, runs); the later heats count down
        // with no "event ready" of their own.
        std::vector<std::string> log = ThreeHeatLog();
        log.insert(log.begin(), "MNotifyEventReady");
        log.insert(log.begin() + 2, "MNotifyLoadHeat");
        EXPECT_EQ(run.log, log) << run.printed;
        EXPECT_EQ(run.printed.find("GHandler"), std::string::npos) << run.printed;
    }
}

// The sample drag race from the disc's scripts with two test cars, whose
// arrivals at the finish line the test raises: the scripts count down for
// three seconds, race, finish each racer at its line and, with both done,
// finish the race and print its results. The message log comes in order,
// the rankings and times are those of the arrivals, and a heap reset in
// the middle of the race changes nothing.
TEST_F(SampleVaults, TheDragRacesScriptsRunARaceFromCountdownToResults) {
    // The racers reach the line 150 and 180 steps into the race.
    const int arrivals[] = {150, 180};
    const std::vector<TriggerEntry> entries = {{arrivals[0], 0, "l6r_a_drag_finish"},
                                               {arrivals[1], 1, "l6r_a_drag_finish"}};
    const ScriptedRaceOutcome plain = RunScriptedRace("l6r_drag", entries, false, 600);
    // The countdown's and the race's states; per racer its lap and its finish
    // (the script's notice, then the finish the racer takes, for the
    // message adapter); the first finisher's race over; the race's end and
    // the post-race flow.
    const std::vector<std::string> log = {
        "MRaceStateEnter",      "MRaceStateEnter",     "MNotifyLapFinished", "MNotifyRacerFinished",
        "MNotifyRacerFinished", "MRaceStateEnter",     "MNotifyLapFinished", "MNotifyRacerFinished",
        "MNotifyRacerFinished", "MNotifyRaceFinished", "MEnterPostRaceFlow"};
    EXPECT_EQ(plain.log, log) << plain.printed;
    // The first to the line wins. Each time runs from the step that started
    // the race to the step whose messages carry its arrival (raised after
    // its step, heard in the next).
    char first[96], second[96];
    std::snprintf(first, sizeof first, "GRaceStatus: result 1: \"first\", crossed the finish, %.2f s",
                  static_cast<double>((arrivals[0] + 1) * kScriptStep));
    std::snprintf(second, sizeof second, "GRaceStatus: result 2: \"second\", crossed the finish, %.2f s",
                  static_cast<double>((arrivals[1] + 1) * kScriptStep));
    EXPECT_EQ(plain.results, (std::vector<std::string>{first, second})) << plain.printed;
    EXPECT_EQ(plain.states, (std::vector<int>{9, 9}));
    EXPECT_EQ(plain.printed.find("GHandler"), std::string::npos) << plain.printed;
    // A quick race updates no score.
    EXPECT_EQ(std::memcmp(&plain.after, &plain.before, sizeof plain.after), 0);
    const ScriptedRaceOutcome reset = RunScriptedRace("l6r_drag", entries, true, 600);
    EXPECT_GT(reset.resets, plain.resets) << "the heap was restored";
    EXPECT_EQ(reset.results, plain.results) << reset.printed;
    EXPECT_EQ(reset.log, plain.log);
    EXPECT_EQ(reset.states, plain.states);
}

// The sample circuit's scripts with two test cars: a lap counts at the line
// only once both checkpoints of it are passed in their order (the crossing
// off the grid, a checkpoint out of order and a line reached with one still
// to pass count nothing); after the second lap each racer finishes and
// counts no more laps as it drives on; with both done the race finishes, is
// tallied into the event and prints its results. A heap reset in
// the middle of the race, with laps half gone round, changes nothing.
TEST_F(SampleVaults, TheCircuitsScriptsCountLapsAtTheLineAfterTheCheckpoints) {
    const char *cp1 = "l6r_a_cp1", *cp2 = "l6r_a_cp2", *line = "l6r_a_finish";
    const std::vector<TriggerEntry> entries = {
        // Off the grid over the line; the second car takes the second
        // checkpoint first and comes back to the line with one to pass.
        {5, 0, line},   {6, 1, line},   {40, 0, cp1},  {45, 1, cp2},  {50, 1, cp1},   {80, 0, cp2},
        {100, 0, line}, {101, 1, line}, {120, 1, cp2}, {130, 0, cp1}, {140, 1, line}, {160, 0, cp2},
        {180, 1, cp1},  {190, 0, line}, {195, 0, cp1}, {200, 1, cp2}, {205, 0, cp2},  {215, 0, line},
        {230, 1, line}, {240, 0, cp1},  {250, 0, cp2}, {260, 0, line}};
    const ScriptedRaceOutcome plain = RunScriptedRace("l6r_circuit", entries, false, 600);
    // Laps: the first car's at 100 and 190 (then it finishes), the second's
    // at 140 and 230; the lines at 5, 6, 101, the finished car's round to 215
    // and 260 count nothing.
    const std::vector<std::string> log = {
        "MRaceStateEnter",    "MRaceStateEnter",      "MNotifyLapFinished",   "MNotifyLapFinished",
        "MNotifyLapFinished", "MNotifyRacerFinished", "MNotifyRacerFinished", "MRaceStateEnter",
        "MNotifyLapFinished", "MNotifyRacerFinished", "MNotifyRacerFinished", "MNotifyRaceFinished",
        "MEnterPostRaceFlow"};
    EXPECT_EQ(plain.log, log) << plain.printed;
    char first[96], second[96];
    std::snprintf(first, sizeof first, "GRaceStatus: result 1: \"first\", crossed the finish, %.2f s",
                  static_cast<double>((190 + 1) * kScriptStep));
    std::snprintf(second, sizeof second, "GRaceStatus: result 2: \"second\", crossed the finish, %.2f s",
                  static_cast<double>((230 + 1) * kScriptStep));
    EXPECT_EQ(plain.results, (std::vector<std::string>{first, second})) << plain.printed;
    EXPECT_EQ(plain.states, (std::vector<int>{9, 9}));
    EXPECT_EQ(plain.printed.find("GHandler"), std::string::npos) << plain.printed;
    // The race-finished script tallies the heat into the event: the one
    // heat's times and finishes are the event's totals.
    ASSERT_EQ(plain.tally.size(), 2u);
    EXPECT_NEAR(plain.tally[0].first, (190 + 1) * kScriptStep, 1e-3f);
    EXPECT_NEAR(plain.tally[1].first, (230 + 1) * kScriptStep, 1e-3f);
    for (const auto &t : plain.tally)
        EXPECT_EQ(t.second, 6) << "crossed the finish";
    const ScriptedRaceOutcome reset = RunScriptedRace("l6r_circuit", entries, true, 600);
    EXPECT_EQ(reset.tally, plain.tally);
    EXPECT_GT(reset.resets, plain.resets) << "the heap was restored";
    EXPECT_EQ(reset.results, plain.results) << reset.printed;
    EXPECT_EQ(reset.log, plain.log);
    EXPECT_EQ(reset.states, plain.states);
}

// The race ends with the second racer still a lap short (as it does once no
// human is still racing): the race status sends it a finish of its own,
// the scripts extrapolate it, and the statistics, the tally and the results
// wait for that finish. It never beats the first, whose time is taken. A
// heap reset in the middle of the race changes nothing.
TEST_F(SampleVaults, TheCircuitsEndExtrapolatesARacerStillOnTheRoadBeforeTheResults) {
    const char *cp1 = "l6r_a_cp1", *cp2 = "l6r_a_cp2", *line = "l6r_a_finish";
    const std::vector<TriggerEntry> entries = {
        {5, 0, line},   {6, 1, line},   {40, 0, cp1},      {50, 1, cp1},  {80, 0, cp2},
        {90, 1, cp2},   {100, 0, line}, {120, 1, line},    {130, 0, cp1}, {160, 0, cp2},
        {190, 0, line}, {200, 1, cp1},  {210, -1, nullptr}};
    const ScriptedRaceOutcome plain = RunScriptedRace("l6r_circuit", entries, false, 600);
    ASSERT_EQ(plain.results.size(), 2u) << plain.printed;
    // Each racer's line by its name (an equal time may rank either first).
    auto timeOf = [&](const std::string &name) {
        for (const std::string &l : plain.results) {
            const std::string mid = ": \"" + name + "\", crossed the finish, ";
            const size_t at = l.find(mid);
            if (at != std::string::npos)
                return std::strtof(l.c_str() + at + mid.size(), nullptr);
        }
        return -1.0f;
    };
    EXPECT_NEAR(timeOf("first"), (190 + 1) * kScriptStep, 0.005f) << plain.printed;
    const float extrapolated = timeOf("second");
    EXPECT_GE(extrapolated, (190 + 1) * kScriptStep - 0.005f) << "never ahead of the finished human\n"
                                                              << plain.printed;
    EXPECT_EQ(plain.states, (std::vector<int>{9, 9}));
    EXPECT_EQ(plain.postRaceFlows, 1u) << "the results once";
    ASSERT_EQ(plain.tally.size(), 2u);
    EXPECT_EQ(plain.tally[1].second, 6) << "the tally has the extrapolated finish";
    EXPECT_NEAR(plain.tally[1].first, extrapolated, 0.005f);
    EXPECT_EQ(plain.printed.find("GHandler"), std::string::npos) << plain.printed;
    // The log ends with the end, the second's three finishes (the race
    // status's reason 0, the racer's own for the adapter and the
    // extrapolation's notice), the adapter's end now that no human is racing
    // (the race, done, leaves it alone) and the one post-race flow (sent at
    // once, logged after the flush).
    std::vector<std::string> tail(plain.log.end() - std::min<size_t>(plain.log.size(), 6), plain.log.end());
    EXPECT_EQ(tail,
              (std::vector<std::string>{"MNotifyRaceFinished", "MNotifyRacerFinished", "MNotifyRacerFinished",
                                        "MNotifyRacerFinished", "MNotifyRaceFinished", "MEnterPostRaceFlow"}))
        << plain.printed;
    // A heap reset in the middle of the race changes nothing.
    const ScriptedRaceOutcome reset = RunScriptedRace("l6r_circuit", entries, true, 600);
    EXPECT_GT(reset.resets, plain.resets) << "the heap was restored";
    EXPECT_EQ(reset.results, plain.results) << reset.printed;
    EXPECT_EQ(reset.log, plain.log);
    EXPECT_EQ(reset.states, plain.states);
    EXPECT_EQ(reset.tally, plain.tally);
}

// Quitting a sample race from the pause menu (the escape message), during
// its countdown, while racing, and after its end (as a wrecked car's
// post-race flow does): before the end the race is abandoned and nothing
// more of it runs (the cars reaching the line later finish no one); then
// the race is left, for the race day's hub when one is current, else for
// the front end. After the end it is only left: it was abandoned when its
// post-race flow began. Either way it is abandoned once.
TEST_F(SampleVaults, QuittingARaceAbandonsItAndLeavesForTheHubOrTheFrontEnd) {
    const std::vector<TriggerEntry> drag = {{150, 0, "l6r_a_drag_finish"}, {180, 1, "l6r_a_drag_finish"}};
    const std::vector<std::string> started = {"MRaceStateEnter", "MRaceStateEnter"};
    const std::vector<std::string> raced = {
        "MRaceStateEnter",      "MRaceStateEnter",     "MNotifyLapFinished", "MNotifyRacerFinished",
        "MNotifyRacerFinished", "MRaceStateEnter",     "MNotifyLapFinished", "MNotifyRacerFinished",
        "MNotifyRacerFinished", "MNotifyRaceFinished", "MEnterPostRaceFlow"};
    auto with = [](std::vector<std::string> log, std::initializer_list<const char *> more) {
        log.insert(log.end(), more.begin(), more.end());
        return log;
    };
    struct Case {
        const char *what;
        const char *race;
        int escapeStep;
        bool hub;
        std::vector<std::string> log;
        std::vector<std::string> left;
        size_t results;
    };
    const Case cases[] = {
        {"countdown, direct", "l6r_drag", 30, false, {"MRaceStateEnter", "MNotifyEscaped"}, {"EQuitToFE"}, 0},
        {"racing, direct", "l6r_drag", 300, false, with(started, {"MNotifyEscaped"}), {"EQuitToFE"}, 0},
        {"racing, race day", "l6r_drag", 300, true, with(started, {"MNotifyEscaped"}), {"EShowHubScreen"}, 0},
        {"circuit racing, direct",
         "l6r_circuit",
         300,
         false,
         with(started, {"MNotifyEscaped"}),
         {"EQuitToFE"},
         0},
        {"after the end, direct",
         "l6r_drag",
         500,
         false,
         with(raced, {"MNotifyEscaped"}),
         {"EShowResults", "EQuitToFE"},
         2},
        {"after the end, race day",
         "l6r_drag",
         500,
         true,
         with(raced, {"MNotifyEscaped"}),
         {"EShowResults", "EShowHubScreen"},
         2},
    };
    for (const Case &c : cases) {
        GHub day(0x055DB9CA);
        std::optional<GameplayTest::StandAloneCareer> career;
        if (c.hub)
            career.emplace(&day);
        const ScriptedRaceOutcome run =
            RunScriptedRace(c.race, c.race == std::string("l6r_circuit") ? std::vector<TriggerEntry>{} : drag,
                            false, 600, GRace::kRaceContext_QuickRace, c.escapeStep);
        EXPECT_EQ(run.log, c.log) << c.what << "\n" << run.printed;
        EXPECT_EQ(run.postRace, c.left) << c.what << "\n" << run.printed;
        EXPECT_EQ(run.results.size(), c.results) << c.what << "\n" << run.printed;
        // The flyby's 4 s and the count's 3 s: racing from step 210.
        EXPECT_EQ(run.raced, c.escapeStep > 210) << c.what << ": the countdown ends unless quit in it";
        EXPECT_EQ(run.abandons, 1u) << c.what << ": abandoned once";
        EXPECT_EQ(run.printed.find("GHandler"), std::string::npos) << c.what << "\n" << run.printed;
    }
}

// The same races in the career: the scripts run them as in a quick race,
// and the race-finished script's score update records the first local
// player's result in the race's statistics (best time, best lap, completed
// in the career for the first time); a quick race leaves the record as it
// was.
TEST_F(SampleVaults, CareerRacesFromTheScriptsRecordThePlayersResult) {
    const std::vector<TriggerEntry> drag = {{150, 0, "l6r_a_drag_finish"}, {180, 1, "l6r_a_drag_finish"}};
    const ScriptedRaceOutcome career =
        RunScriptedRace("l6r_drag", drag, false, 600, GRace::kRaceContext_Career);
    EXPECT_EQ(career.context, GRace::kRaceContext_Career);
    // As in a quick race: both racers finish in order and the race ends in
    // the post-race flow.
    ASSERT_EQ(career.results.size(), 2u) << career.printed;
    EXPECT_EQ(career.results[0].rfind("GRaceStatus: result 1: \"first\", crossed the finish", 0), 0u);
    ASSERT_FALSE(career.log.empty());
    EXPECT_EQ(career.log.back(), "MEnterPostRaceFlow");
    // The player won a race that is neither a D-Day nor a pink-slip race:
    // the winner's results screen.
    EXPECT_EQ(career.postRace, (std::vector<std::string>{"EShowResults"})) << career.printed;
    const uint32_t completed = GRaceStatistics::kCompleted_ContextCareer | GRaceStatistics::kNewly_Completed;
    EXPECT_EQ(career.before.mFlags & completed, 0u);
    EXPECT_EQ(career.after.mFlags, career.before.mFlags | completed);
    EXPECT_NEAR(career.after.mHighScores.mDragDragData.mBestTime, 151 * kScriptStep, 1e-3f);

    const char *cp1 = "l6r_a_cp1", *cp2 = "l6r_a_cp2", *line = "l6r_a_finish";
    // The player's laps take 100 and 90 steps; the other car's 140 and 90.
    const std::vector<TriggerEntry> circuit = {
        {40, 0, cp1},  {45, 1, cp1},  {80, 0, cp2},  {85, 1, cp2},  {100, 0, line}, {140, 1, line},
        {130, 0, cp1}, {170, 1, cp1}, {160, 0, cp2}, {200, 1, cp2}, {190, 0, line}, {230, 1, line}};
    const ScriptedRaceOutcome laps =
        RunScriptedRace("l6r_circuit", circuit, false, 600, GRace::kRaceContext_Career);
    ASSERT_EQ(laps.results.size(), 2u) << laps.printed;
    EXPECT_EQ(laps.after.mFlags, laps.before.mFlags | completed);
    const GGripCircuitSaveData &best = laps.after.mHighScores.mGripCircuitData;
    EXPECT_NEAR(best.mBestTime, 191 * kScriptStep, 1e-3f) << laps.printed;
    EXPECT_NEAR(best.mBestLapTime, 90 * kScriptStep, 1e-3f) << laps.printed;
}

// The other two packs load through the game's own loaders by their names.
TEST_F(SampleVaults, CarsAndFrontEndPacksLoad) {
    LoadCarsVault();
    EXPECT_NE(sCarsVault, nullptr);
    LoadFrontEndVault(false, false, false);
    EXPECT_NE(sFrontEndVault, nullptr);
}

// The two sample cars, with figures worked out by hand from
// data/GLOBAL/ATTRIBUTES.vaults: torque read at and between the knots of
// straight-line curves, wheels as rim plus two sidewalls, and shift points
// where the next gear first gives more wheel torque on a 50 rpm grid from
// half-way between idle and red line.
TEST_F(SampleVaults, SampleCarsLoadWithTheirFigures) {
    struct Car {
        const char *name;
        float torqueAtKnot, knotRpm, torqueBetween, betweenRpm;
        float frontWheel, rearWheel;
        unsigned int ratios;
        float up[8], down[8];
        float split;
    } cars[] = {
        {"vantor",
         300.0f,
         5000.0f,
         297.5f,
         4500.0f,
         0.4572f + 0.196f,
         0.4572f + 0.1925f,
         8,
         {0, 0, 6900, 6900, 6900, 6900, 6900, 7000},
         {0, 0, 0, 6900 * 2.1f / 3.3f * 0.85f, 6900 * 1.5f / 2.1f * 0.85f, 6900 * 1.15f / 1.5f * 0.85f,
          6900 * 0.95f / 1.15f * 0.85f, 6900 * 0.8f / 0.95f * 0.85f},
         0.0f},
        {"kestrel",
         290.0f,
         4000.0f,
         215.0f,
         6500.0f,
         0.4318f + 0.2025f,
         0.4318f + 0.2025f,
         7,
         {0, 0, 6700, 6675, 6575, 6425, 6800},
         {0, 0, 0, 6700 * 2.2f / 3.5f * 0.85f, 6675 * 1.55f / 2.2f * 0.85f, 6575 * 1.15f / 1.55f * 0.85f,
          6425 * 0.9f / 1.15f * 0.85f},
         0.4f},
    };
    for (const Car &c : cars) {
        Attrib::Gen::pvehicle car(StringToKey(c.name));
        ASSERT_NE(car.GetConstCollection(), nullptr) << c.name;
        EXPECT_STREQ(car.MODEL().GetString(), c.name);
        ASSERT_EQ(car.Num_vehicle(), 9u) << c.name << ": the car and its eight reference cars";
        Attrib::Gen::vehicle physics(car.vehicle(0));
        ASSERT_NE(physics.GetConstCollection(), nullptr) << c.name;
        EXPECT_FLOAT_EQ(Physics::Info::Torque(physics.TORQUE(), c.knotRpm), c.torqueAtKnot) << c.name;
        EXPECT_NEAR(Physics::Info::Torque(physics.TORQUE(), c.betweenRpm), c.torqueBetween, 1e-3f) << c.name;
        EXPECT_NEAR(Physics::Info::WheelDiameter(physics, true), c.frontWheel, 1e-6f) << c.name;
        EXPECT_NEAR(Physics::Info::WheelDiameter(physics, false), c.rearWheel, 1e-6f) << c.name;
        EXPECT_EQ(physics.TORQUE_SPLIT(), c.split) << c.name;
        float up[8], down[8];
        ASSERT_TRUE(Physics::Info::ShiftPoints(physics, up, down, c.ratios)) << c.name;
        for (unsigned int g = 0; g < c.ratios; ++g) {
            EXPECT_FLOAT_EQ(up[g], c.up[g]) << c.name << " up from gear " << g;
            EXPECT_NEAR(down[g], c.down[g], 1e-2f) << c.name << " down to gear " << g;
        }
        // Within what the sample cars should do: 120 to 200 mph at the top.
        const float top = Physics::Info::MaximumSpeed(physics) * 2.23699f;
        EXPECT_GT(top, 120.0f) << c.name;
        EXPECT_LT(top, 200.0f) << c.name;
    }
    // The throttle tables the racing model and the player chassis read.
    EXPECT_NE(Attrib::Gen::table_data(0xE3762E23u).GetConstCollection(), nullptr);
    EXPECT_NE(Attrib::Gen::table_data(0x379B7231u).GetConstCollection(), nullptr);
    Attrib::Gen::table_data safe(0x9793F3D1u);
    ASSERT_NE(safe.GetConstCollection(), nullptr) << "throttle_control_safe";
    EXPECT_FLOAT_EQ(safe.curveData().GetValue(0.25f), 0.25f);
}

// The performance tables load at start-up from the sample database, and the
// sample cars rate within what a street car does.
TEST_F(SampleVaults, PerformanceTablesAndSampleCarFigures) {
    Physics::Info::Init();
    ASSERT_EQ(ThePerformanceRangeMap.size(), 4u);
    for (const auto &blueprint : ThePerformanceRangeMap) {
        EXPECT_EQ(blueprint.second.size(), 47u) << blueprint.first;
        for (const auto &range : blueprint.second)
            EXPECT_LT(range.second.minValue, range.second.maxValue) << blueprint.first << " " << range.first;
    }
    for (const auto &tiers : global_GroupDefinitionPerMode) {
        EXPECT_GT(tiers.second.at(0), 0.0f) << tiers.first;
        EXPECT_GT(tiers.second.at(1), tiers.second.at(0)) << tiers.first;
    }
    const char *const merits[] = {"grip",     "drift", "drag",     "wheelie", "speed_challenge", "power",
                                  "traction", "aero",  "handling", "control", "stability"};
    for (int i = 0; i < 11; ++i) {
        Attrib::Gen::performance_merit_functions merit(StringToKey(merits[i]));
        ASSERT_NE(merit.GetConstCollection(), nullptr) << merits[i];
        EXPECT_EQ(merit.ComplexPerformance(), Physics::PERFORMANCE_COMPLEX_START + i) << merits[i];
        EXPECT_GT(merit.Num_PerformanceWeights(), 0u) << merits[i];
    }
    for (const char *name : {"vantor", "kestrel"}) {
        Attrib::Gen::pvehicle car(StringToKey(name));
        for (unsigned int i = 0; i < car.Num_vehicle(); ++i) {
            Attrib::Gen::vehicle physics(car.vehicle(i));
            ASSERT_NE(physics.GetConstCollection(), nullptr) << name << " reference car " << i;
            Physics::Info::AbsolutePerformanceStats stats;
            EXPECT_TRUE(stats.Fetch(physics)) << name << " " << i;
            const float *f = stats.performanceTypeMap;
            EXPECT_GT(f[Physics::PERFORMANCE_SIMPLE_TIME_0_TO_60_MPH], 2.5f) << name << " " << i;
            EXPECT_LT(f[Physics::PERFORMANCE_SIMPLE_TIME_0_TO_60_MPH], 8.0f) << name << " " << i;
            EXPECT_GT(f[Physics::PERFORMANCE_SIMPLE_TOPSPEED], 110.0f) << name << " " << i;
            EXPECT_LT(f[Physics::PERFORMANCE_SIMPLE_TOPSPEED], 230.0f) << name << " " << i;
            EXPECT_GT(f[Physics::PERFORMANCE_SIMPLE_DISTANCE_60_TO_0_MPH], 20.0f) << name << " " << i;
            EXPECT_LT(f[Physics::PERFORMANCE_SIMPLE_DISTANCE_60_TO_0_MPH], 60.0f) << name << " " << i;
        }
        // Each high-end car is better than its stock car at what its family counts.
        Attrib::Gen::vehicle stock(car.vehicle(GRIP_STOCK)), grip(car.vehicle(GRIP_HIGHEND)),
            drag(car.vehicle(DRAG_HIGHEND)), speed(car.vehicle(SPEED_CHALLENGE_HIGHEND));
        using Physics::Info::ComputeSinglePerformance;
        EXPECT_GT(
            ComputeSinglePerformance(grip, Physics::PERFORMANCE_SIMPLE_MAX_GS_60_MPH, true, BLUEPRINT_GRIP),
            ComputeSinglePerformance(stock, Physics::PERFORMANCE_SIMPLE_MAX_GS_60_MPH, true, BLUEPRINT_GRIP))
            << name;
        EXPECT_GT(ComputeSinglePerformance(drag, Physics::PERFORMANCE_SIMPLE_TIME_QUARTER_MILE, true,
                                           BLUEPRINT_DRAG),
                  ComputeSinglePerformance(stock, Physics::PERFORMANCE_SIMPLE_TIME_QUARTER_MILE, true,
                                           BLUEPRINT_DRAG))
            << name;
        EXPECT_GT(ComputeSinglePerformance(speed, Physics::PERFORMANCE_SIMPLE_TOPSPEED, true,
                                           BLUEPRINT_SPEED_CHALLENGE),
                  ComputeSinglePerformance(stock, Physics::PERFORMANCE_SIMPLE_TOPSPEED, true,
                                           BLUEPRINT_SPEED_CHALLENGE))
            << name;
    }
}

// carperf on the sample disc prints a row for every car: its 36 figures,
// then per blueprint type its 47 corrected levels and its tier, the same
// the game computes.
TEST_F(SampleVaults, CarperfPrintsEverySampleCarsFiguresLevelsAndTiers) {
    Physics::Info::Init();
    const std::string build = std::getenv("TW_BUILD_DIR");
    const std::string command = "'" + build + "/carperf' '" + build + "/disc.iso' 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        out.append(buffer, n);
    ASSERT_EQ(pclose(pipe), 0) << out;
    std::istringstream lines(out);
    std::string header;
    std::getline(lines, header);
    auto name = [](int t) {
        return Physics::GetNameForPerformanceType(static_cast<Physics::ePerformanceType>(t));
    };
    std::string expected = "car";
    for (int t = 0; t < Physics::NUMBER_PERFORMANCE_SIMPLE; ++t)
        expected += std::string(",") + name(t);
    for (const char *blueprint : {"grip", "drift", "drag", "speed_challenge"}) {
        for (int t = 0; t < Physics::NUMBER_PERFORMANCE; ++t)
            expected += std::string(",") + blueprint + ":" + name(t);
        expected += std::string(",") + blueprint + ":TIER";
    }
    EXPECT_EQ(header, expected);
    std::vector<std::string> cars;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream cells(line);
        std::string label, cell;
        std::getline(cells, label, ',');
        // A car known by key only is labelled with its key.
        const Attrib::Key key = label.rfind("0x", 0) == 0
                                    ? static_cast<Attrib::Key>(std::stoul(label, nullptr, 16))
                                    : StringToKey(label.c_str());
        Attrib::Gen::pvehicle car(key);
        ASSERT_NE(car.GetConstCollection(), nullptr) << line;
        const char *model = car.MODEL().GetString();
        cars.push_back(model && *model ? model : label);
        Physics::Info::AbsolutePerformanceStats stats;
        stats.Fetch(Attrib::Gen::vehicle(car.vehicle(0)));
        std::vector<float> want(stats.performanceTypeMap,
                                stats.performanceTypeMap + Physics::NUMBER_PERFORMANCE_SIMPLE);
        for (int b = BLUEPRINT_FIRST; b <= BLUEPRINT_LAST; ++b) {
            const BluePrintType blueprint = static_cast<BluePrintType>(b);
            const Physics::Info::CorrectedPerformance performance(car, blueprint);
            want.insert(want.end(), performance.performanceLevels.performanceTypeMap,
                        performance.performanceLevels.performanceTypeMap + Physics::NUMBER_PERFORMANCE);
            want.push_back(static_cast<float>(Physics::Info::GetTier(
                car, Physics::Info::GetPerformanceTypeAssociatedWithBluePrintType(blueprint), blueprint)));
        }
        size_t t = 0;
        for (; std::getline(cells, cell, ','); ++t) {
            ASSERT_LT(t, want.size()) << line;
            EXPECT_NEAR(std::stof(cell), want[t], std::fabs(want[t]) * 1e-5f + 1e-5f) << label << " " << t;
        }
        EXPECT_EQ(t, want.size()) << line;
    }
    // The road's traffic and pursuit cars and the featherweight are the
    // sample cars' models: the hatchback's twice more, the coupe's twice.
    std::sort(cars.begin(), cars.end());
    EXPECT_EQ(cars, (std::vector<std::string>{"0x35138539", "kestrel", "kestrel", "kestrel", "vantor", "vantor",
                                              "vantor"}));
}

// The sample parts on a sample car: the engine and tyres at their top kits
// and the turbo kit make a quicker car with more grip and a turbocharger.
TEST_F(SampleVaults, SamplePartsUpgradeASampleCar) {
    using namespace Refactor::Physics::Upgrades;
    RideInfo ride;
    struct Installed {
        int slot;
        const char *part;
        uint16_t kit;
    } parts[] = {{124, "engine", 2}, {149, "tires", 2}, {125, "turbo_kit", 0}};
    for (const Installed &p : parts) {
        DBCarPart part{};
        part.isValid = 1;
        part.kitNum = p.kit;
        part.partAttributes.set(const_cast<Attrib::Collection *>(
            Attrib::FindCollection(StringToKey("car_part"), StringToKey(p.part))));
        ASSERT_NE(part.partAttributes.get(), nullptr) << p.part;
        ride.SetCarPart(p.slot, &part);
    }
    Attrib::Gen::pvehicle car(StringToKey("vantor"));
    UpgradeMap map;
    GetUpgradeMapFromRideInfo(ride, map);
    EXPECT_GE(map.size(), 5u);
    CarBlendingExtremum lo, hi;
    GetBlendingExtrema(ride.GetBluePrintType(), lo, hi);
    Physics::Info::AbsolutePerformanceStats stock, upgraded;
    stock.Fetch(Attrib::Gen::vehicle(car.vehicle(lo)));
    {
        Attrib::Gen::vehicle physics =
            Upgrade(Attrib::Gen::vehicle(car.vehicle(lo)), Attrib::Gen::vehicle(car.vehicle(hi)), map);
        UpdateReferences(physics, ride);
        ModifyValues(physics, ride);
        EXPECT_EQ(physics.FORCED_INDUCTION().GetCollectionKey(), StringToKey("turbo_small"));
        EXPECT_EQ(Attrib::Gen::forced_induction(physics.FORCED_INDUCTION()).PeakPSI(), 9.0f);
        EXPECT_FLOAT_EQ(physics.HIGH_BOOST(), 0.3f);
        EXPECT_FLOAT_EQ(physics.MASS(), 1450.0f + 18.0f);
        upgraded.Fetch(physics);
    }
    CollectGarbage();
    const float *s = stock.performanceTypeMap, *u = upgraded.performanceTypeMap;
    EXPECT_GT(u[Physics::PERFORMANCE_SIMPLE_HORSEPOWER], s[Physics::PERFORMANCE_SIMPLE_HORSEPOWER] * 1.3f);
    EXPECT_GT(u[Physics::PERFORMANCE_SIMPLE_MAX_GS_60_MPH], s[Physics::PERFORMANCE_SIMPLE_MAX_GS_60_MPH]);
    EXPECT_LT(u[Physics::PERFORMANCE_SIMPLE_TIME_QUARTER_MILE],
              s[Physics::PERFORMANCE_SIMPLE_TIME_QUARTER_MILE]);
    EXPECT_GT(u[Physics::PERFORMANCE_SIMPLE_TOPSPEED], s[Physics::PERFORMANCE_SIMPLE_TOPSPEED]);
}

// A ride writes its physics into a run-time child of the car: a stock ride
// keeps the car's figures untuned (tuned, the sliders at their positions
// act on it); with the engine and tyres and a slider moved,
// the car is the upgraded, then tuned, physics; without tuning, the
// upgraded one.
TEST_F(SampleVaults, ARideWritesItsPhysicsIntoTheCar) {
    using namespace Refactor::Physics::Upgrades;
    auto figures = [](const Attrib::Gen::vehicle &v) {
        Physics::Info::AbsolutePerformanceStats stats;
        stats.Fetch(v);
        return std::vector<float>(stats.performanceTypeMap,
                                  stats.performanceTypeMap + Physics::NUMBER_PERFORMANCE);
    };
    const Attrib::Gen::pvehicle stored(StringToKey("vantor"));
    const std::vector<float> before = figures(Attrib::Gen::vehicle(stored.vehicle(0)));
    const Attrib::Gen::physics_tuning_slider_list list0(0x20C0A1F4u);
    {
        RideInfo ride;
        Attrib::Gen::pvehicle car(StringToKey("vantor"));
        ASSERT_TRUE(ride.WriteTo(car, false));
        EXPECT_TRUE(car.IsDynamic());
        EXPECT_EQ(car.GetParent(), StringToKey("vantor"));
        const std::vector<float> after = figures(Attrib::Gen::vehicle(car.vehicle(0)));
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_FLOAT_EQ(after[i], before[i]) << "figure " << i;
        // Tuned, every listed slider at its stored position 0: the car is
        // the stock car tuned so.
        Refactor::Physics::Upgrades::TuningMap zero;
        ride.GetTuningSliders(zero);
        EXPECT_EQ(zero.size(), list0.Num_sliders());
        std::vector<float> tunedStock = figures(Tune(Attrib::Gen::vehicle(stored.vehicle(0)), zero));
        Attrib::Gen::pvehicle tunedCar(StringToKey("vantor"));
        ASSERT_TRUE(ride.WriteTo(tunedCar, true));
        EXPECT_EQ(figures(Attrib::Gen::vehicle(tunedCar.vehicle(0))), tunedStock);
        // The stored car is not written.
        EXPECT_EQ(figures(Attrib::Gen::vehicle(stored.vehicle(0))), before);
    }
    const Attrib::Gen::physics_tuning_slider_list list(0x20C0A1F4u);
    ASSERT_GE(list.Num_sliders(), 2u);
    RideInfo ride;
    const struct {
        int slot;
        const char *part;
        uint16_t kit;
    } parts[] = {{124, "engine", 2}, {149, "tires", 1}};
    for (const auto &p : parts) {
        DBCarPart part{};
        part.isValid = 1;
        part.kitNum = p.kit;
        part.partAttributes.set(Attrib::FindCollection(StringToKey("car_part"), StringToKey(p.part)));
        ride.SetCarPart(p.slot, &part);
    }
    ride.SetTuning(list.sliders(1), 0.4f);
    EXPECT_FLOAT_EQ(ride.GetTuning(list.sliders(1)).position, 0.4f);
    // The chain by hand.
    UpgradeMap upgrades;
    GetUpgradeMapFromRideInfo(ride, upgrades);
    TuningMap tuning;
    ride.GetTuningSliders(tuning);
    EXPECT_FLOAT_EQ(tuning[list.sliders(1)].position, 0.4f);
    CarBlendingExtremum lo, hi;
    GetBlendingExtrema(ride.GetBluePrintType(), lo, hi);
    std::vector<float> upgradedFigures, tunedFigures;
    {
        Attrib::Gen::vehicle up = Upgrade(Attrib::Gen::vehicle(stored.vehicle(lo)),
                                          Attrib::Gen::vehicle(stored.vehicle(hi)), upgrades);
        Attrib::Gen::vehicle referenced = UpdateReferences(up, ride);
        Attrib::Gen::vehicle modified = ModifyValues(referenced, ride);
        upgradedFigures = figures(modified);
        tunedFigures = figures(Tune(modified, tuning));
    }
    CollectGarbage();
    EXPECT_NE(upgradedFigures, before);
    for (const bool tuned : {true, false}) {
        SCOPED_TRACE(tuned ? "tuned" : "not tuned");
        Attrib::Gen::pvehicle car(StringToKey("vantor"));
        ASSERT_TRUE(ride.WriteTo(car, tuned));
        const std::vector<float> got = figures(Attrib::Gen::vehicle(car.vehicle(0)));
        const std::vector<float> &want = tuned ? tunedFigures : upgradedFigures;
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_FLOAT_EQ(got[i], want[i]) << "figure " << i;
    }
    CollectGarbage();
}

namespace {

// The sample cars' descriptions: name, text and the slots they list.
struct SampleCar {
    std::string name, text;
    std::vector<std::string> slots;
    std::vector<std::string> shared; // slots taking the disc's shared part
};

std::vector<SampleCar> SampleCars() {
    std::vector<SampleCar> cars;
    const char *source = std::getenv("TW_SOURCE_DIR");
    if (!source)
        return cars;
    for (const char *name : {"vantor", "kestrel"}) {
        std::ifstream in(std::string(source) + "/data/cars/" + name + ".txt", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        SampleCar car{name, text.str(), {}, {}};
        std::istringstream lines(car.text);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("part ", 0) == 0)
                car.slots.push_back(line.substr(5));
            else if (line.rfind("shared ", 0) == 0)
                car.shared.push_back(line.substr(7));
        cars.push_back(car);
    }
    return cars;
}

// The sample cars' car-information and preset chunks, as the disc's global
// bundle has them (empty, with a failure, when they do not compile).
std::vector<uint8_t> CompileSampleCars(const std::vector<SampleCar> &cars) {
    std::vector<std::pair<std::string, std::string>> described;
    for (const SampleCar &c : cars)
        described.emplace_back(c.name, c.text);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(CarInfoWriter::CompileCars(described, bytes, error)) << error;
    return bytes;
}

// The sample cars' sounds: each car's car audio names its engine and shift
// pattern, the stock blowers and nitrous have sounds, the engine package's
// three kits bring sounds of their own from the second, and the police V8s
// are engines of the V8 group.
TEST_F(SampleVaults, TheCarsHaveTheirSoundCollections) {
    const auto has = [](Attrib::Key classKey, const char *name) {
        return Attrib::FindCollection(classKey, Attrib::StringToKey(name)) != nullptr;
    };
    for (const char *name : {"default", "vantor", "kestrel"}) {
        SCOPED_TRACE(name);
        for (const char *cls : {"caraudio", "engineaudio", "nosfx", "turbosfx", "shiftpattern"})
            EXPECT_TRUE(has(Attrib::StringToKey(cls), name)) << cls;
        const Attrib::Gen::caraudio audio(
            Attrib::FindCollection(Attrib::Gen::caraudio::ClassKey(), Attrib::StringToKey(name)), 0);
        EXPECT_EQ(audio.exhaustaudio().GetCollectionKey(), Attrib::StringToKey(name));
        EXPECT_EQ(audio.ShiftPat().GetCollectionKey(), Attrib::StringToKey(name));
    }
    for (const char *car : {"vantor", "kestrel"}) {
        SCOPED_TRACE(car);
        const Attrib::Collection *pvehicle =
            Attrib::FindCollection(Attrib::StringToKey("pvehicle"), Attrib::StringToKey(car));
        ASSERT_NE(pvehicle, nullptr);
        QivX_CarState state(pvehicle, Sound::CONTEXT_AIRACER, 1, false, HSIMABLE{});
        EXPECT_EQ(QivX_CarState::KeyOf(reinterpret_cast<const Attrib::Instance *>(state.mEngineInfo)),
                  Attrib::StringToKey(car));
        EXPECT_NE(state.mShiftInfo, nullptr);
        EXPECT_NE(state.mNOSInfo, nullptr) << "two nitrous stages";
    }
    const Attrib::Gen::car_part engine(Attrib::StringToKey("engine"));
    ASSERT_EQ(engine.Num_audio(), 3u);
    EXPECT_EQ(engine.Num_physics(), 3u);
    EXPECT_EQ(QivX_CarState::PartSoundIndex(engine, 0), 0u);
    EXPECT_EQ(QivX_CarState::PartSoundIndex(engine, 2), 2u);
    for (int i = 1; i < 3; ++i)
        EXPECT_NE(engine.audio(static_cast<unsigned>(i)).GetCollection(), nullptr) << i;
    for (uint32_t key : CSTATEMGR_CarState::V8CopEngines) {
        const Attrib::Collection *c = Attrib::FindCollection(Attrib::Gen::engineaudio::ClassKey(), key);
        ASSERT_NE(c, nullptr) << std::hex << key;
        EXPECT_EQ(Attrib::Gen::engineaudio(c, 0).EngType(), 2) << std::hex << key;
    }
}

} // namespace

// The sample vault's classes and the keys the game reads them by.
TEST_F(SampleVaults, CarPartListClassesHaveTheGamesKeys) {
    const struct {
        const char *name;
        uint32_t key;
    } keys[] = {{"car", 0xA13753EBu},
                {"car_parts", 0xCB83AEF7u},
                {"car_part", 0x201CBC7Eu},
                {"car_kit", 0x837E2233u},
                {"art", 0x91DA5086u},
                {"base_kit", 0xD9047E07u},
                {"stock_kit", 0x1D75A478u},
                {"autosculpt_kit", 0x7C4796D3u},
                {"widebody_kit", 0xBD0ED2FFu},
                {"autosculpt_art_to_kit", 0xA9CA6C6Fu},
                {"widebody_art_to_kit", 0x83CBDF32u}};
    for (const auto &k : keys)
        EXPECT_EQ(StringToKey(k.name), k.key) << k.name;
}

// Each sample car lists its parts by slot in the vault, and the stock look
// installs each of them from the disc's part pack: the part of data/cars for
// every slot, named "<car>_KIT00_<slot>", its car_part collection attached.
TEST_F(SampleVaults, SampleRidesGetTheirStockParts) {
    const std::vector<SampleCar> cars = SampleCars();
    ASSERT_EQ(cars.size(), 2u);
    for (const SampleCar &c : cars)
        ASSERT_FALSE(c.slots.empty()) << c.name;
    const std::vector<uint8_t> bytes = CompileSampleCars(cars);
    ASSERT_FALSE(bytes.empty());
    LoadedCarInfo info(bytes);
    const Attrib::Key partClass = StringToKey("car_part");
    for (const SampleCar &c : cars) {
        SCOPED_TRACE(c.name);
        const int type = static_cast<int>(bStringHash(c.name.c_str()));
        ASSERT_TRUE(ValidCarType(static_cast<CarType>(type)));
        RideInfo ride;
        ride.Init(type, CarRenderUsage_Player, 0, 0, 0, nullptr);
        ride.SetStockParts();
        EXPECT_EQ(ride.GetKitTypeInstalled(), KIT_TYPE_STOCK);
        int installed = 0;
        for (int slot = 0; slot < CARSLOTID_NUM; ++slot)
            installed += ride.GetPart(slot) != nullptr;
        EXPECT_EQ(installed, static_cast<int>(c.slots.size() + c.shared.size()) + 3)
            << "each listed slot, each shared one, the base paint and the stock paint's group and swatch";
        // The shared parts: universal, named by their part group.
        ASSERT_FALSE(c.shared.empty());
        for (const std::string &slotName : c.shared) {
            const int slot = GetCarSlotIDFromName(slotName.c_str());
            const CarInfoWriter::SharedPart *shared = CarInfoWriter::FindSharedPart(slot);
            ASSERT_NE(shared, nullptr) << slotName;
            const DBCarPart *part = ride.GetPart(slot);
            ASSERT_NE(part, nullptr) << slotName;
            EXPECT_EQ(part->GetPartNameHash(), bStringHash(CarInfoWriter::SharedPartName(*shared).c_str()));
            EXPECT_EQ(part->partAttributes.get(),
                      Attrib::FindCollection(partClass, StringToKey(("shared_" + slotName).c_str())));
            EXPECT_TRUE(RideInfo::IsPartUniversal(part)) << slotName;
            EXPECT_EQ(part->GetModelNameHash(0, 0, 0),
                      bStringHash(CarInfoWriter::SharedModelName(*shared, 0).c_str()));
        }
        ASSERT_NE(ride.GetPart(CARSLOTID_BODY_PAINT), nullptr);
        EXPECT_EQ(ride.GetPart(CARSLOTID_BODY_PAINT)->GetPartNameHash(), bStringHash("GLOSS_L1_COLOR01"));
        for (size_t j = 0; j < c.slots.size(); ++j) {
            const std::string &slotName = c.slots[j];
            const int slot = GetCarSlotIDFromName(slotName.c_str());
            const DBCarPart *part = ride.GetPart(slot);
            ASSERT_NE(part, nullptr) << slotName;
            EXPECT_EQ(part->GetPartNameHash(), bStringHash((c.name + "_KIT00_" + slotName).c_str()))
                << slotName;
            const Attrib::Collection *coll =
                Attrib::FindCollection(partClass, StringToKey((c.name + "_" + slotName).c_str()));
            ASSERT_NE(coll, nullptr) << slotName;
            EXPECT_EQ(part->partAttributes.get(), coll) << slotName;
            EXPECT_EQ(part->kitNum, 0) << slotName;
            // The list position and the part by that position agree.
            uint32_t s = 99, k = 99, kit = 99;
            ASSERT_TRUE(CarPartDB.FindPartIndex(*part, type, s, k, kit)) << slotName;
            EXPECT_EQ(static_cast<int>(s), CarPartDB.GetSlotIndex(type, slot)) << slotName;
            EXPECT_EQ(k, 0u);
            EXPECT_EQ(kit, 0u);
            DBCarPart byIndex{};
            ASSERT_TRUE(CarPartDB.GetPartByIndex(byIndex, type, s, k, kit, slot)) << slotName;
            EXPECT_EQ(byIndex.GetPartNameHash(), part->GetPartNameHash()) << slotName;
            EXPECT_FALSE(CarPartDB.GetPartByIndex(byIndex, type, s, k + 1, kit, slot)) << "one part per slot";
            EXPECT_EQ(CarPartDB.GetNumCarParts(type, slot, 0, -1), 1) << slotName;
            EXPECT_EQ(CarPartDB.GetNumCarKits(type, slot, 0, 0, 0), 1) << slotName;
            // Slots of one part id (the two seats) share their matches, in
            // the order the car lists them.
            int sameId = 0;
            for (size_t e = 0; e < j; ++e)
                sameId +=
                    GetCarPartFromSlot(static_cast<CAR_SLOT_ID>(GetCarSlotIDFromName(c.slots[e].c_str()))) ==
                    GetCarPartFromSlot(static_cast<CAR_SLOT_ID>(slot));
            EXPECT_EQ(CarPartDB.FindPartIndexInSlot(type, slot, part->GetPartNameHash()), sameId) << slotName;
            // The list search: the slot's one collection, then none after it.
            uint32_t slotsKey = 7;
            EXPECT_EQ(CarPartDB.FindPartAttributes(slotsKey, type, slot, 0), coll);
            EXPECT_EQ(slotsKey, 0u);
            EXPECT_EQ(CarPartDB.FindPartAttributes(slotsKey, type, slot, coll->GetKey()), nullptr);
            DBCarPart listed{};
            ASSERT_TRUE(CarPartDB.GetCarPart(listed, "list", type, slot, -1, 0u));
            EXPECT_TRUE(listed.isValid);
            EXPECT_EQ(listed.GetPartNameHash(), part->GetPartNameHash());
            DBCarPart next{};
            EXPECT_FALSE(CarPartDB.GetCarPart(next, "list", type, slot, -1, &listed));
            // A kit the pack does not have is no part; the hatch, with a
            // sculptable bumper, has the body at kit 1 that its stock body kit
            // is handled by.
            DBCarPart kit1{};
            EXPECT_TRUE(CarPartDB.GetCarPart(kit1, "key", type, coll->GetKey(), 1, slot));
            EXPECT_EQ(kit1.isValid != 0, c.name == "kestrel" && slot == CARSLOTID_BODY) << slotName;
            DBCarPart byHash{};
            EXPECT_TRUE(CarPartDB.GetCarPartByNameHash(byHash, "hash", type, coll->GetKey(), slot, 3,
                                                       part->GetPartNameHash()));
            EXPECT_EQ(byHash.kitNum, 3);
            EXPECT_FALSE(CarPartDB.GetCarPartByNameHash(byHash, "hash", type, coll->GetKey(), -1, 0,
                                                        part->GetPartNameHash()));
        }
        EXPECT_EQ(CarPartDB.GetSlotIndex(type, CARSLOTID_ROOF), -1) << "a slot the car does not list";
        EXPECT_EQ(CarPartDB.GetNumCarParts(type, CARSLOTID_ROOF, 0, -1), 0);
        EXPECT_EQ(CarPartDB.GetNumCarBodyKits(type, KIT_TYPE_BASE), 1);
        EXPECT_EQ(CarPartDB.GetNumCarBodyKits(type, KIT_TYPE_STOCK), 1);
        EXPECT_EQ(CarPartDB.GetNumCarBodyKits(type, KIT_TYPE_AUTOSCULPT), 0);
        EXPECT_EQ(CarPartDB.GetNumCarBodyKits(type, 4), 0);
        EXPECT_EQ(ride.GetArtIndexForKit(KIT_TYPE_STOCK, 0), 0);
        EXPECT_EQ(ride.GetArtIndexForKit(KIT_TYPE_WIDEBODY, 0), -1) << "no wide-body kits";
        // A kit the car does not have changes nothing; the base kit alone
        // empties every slot and installs its own parts.
        EXPECT_FALSE(ride.CreateRideForKit(KIT_TYPE_AUTOSCULPT, 0, false));
        EXPECT_FALSE(ride.CreateRideForKit(KIT_TYPE_STOCK, 1, false));
        EXPECT_NE(ride.GetPart(GetCarSlotIDFromName("EXHAUST")), nullptr);
        ASSERT_TRUE(ride.CreateRideForKit(KIT_TYPE_BASE, 0, false));
        EXPECT_EQ(ride.GetKitTypeInstalled(), KIT_TYPE_BASE);
        std::vector<int> left;
        for (int slot = 0; slot < CARSLOTID_NUM; ++slot)
            if (ride.GetPart(slot))
                left.push_back(slot);
        EXPECT_EQ(left, (std::vector<int>{CARSLOTID_BASE, CARSLOTID_BODY}));
    }
    // Car type 0 and an unknown type have no lists.
    uint32_t slotsKey = 0;
    EXPECT_EQ(CarPartDB.FindPartAttributes(slotsKey, 0, CARSLOTID_BODY, 0), nullptr);
    EXPECT_EQ(CarPartDB.GetSlotIndex(0, CARSLOTID_BODY), -1);
    EXPECT_EQ(CarPartDB.GetNumCarParts(static_cast<int>(bStringHash("nothing")), CARSLOTID_BODY, 0, -1), 0);
    RideInfo none;
    EXPECT_FALSE(none.CreateRideForKit(KIT_TYPE_BASE, 0, false));
    EXPECT_EQ(none.GetArtIndexForKit(KIT_TYPE_BASE, 0), 0) << "a type without a record has no name";
}

// Each sample car's stock paint (its car collection's records) becomes the
// ride's custom paint: group and swatch parts in their slots, the record's
// saturation and variance.
TEST_F(SampleVaults, SampleRidesGetTheirStockPaint) {
    const std::vector<SampleCar> cars = SampleCars();
    ASSERT_EQ(cars.size(), 2u);
    const std::vector<uint8_t> bytes = CompileSampleCars(cars);
    ASSERT_FALSE(bytes.empty());
    LoadedCarInfo info(bytes);
    for (const SampleCar &c : cars) {
        SCOPED_TRACE(c.name);
        const Attrib::Gen::car car(Attrib::StringToLowerCaseKey(c.name.c_str()));
        ASSERT_NE(car.GetConstCollection(), nullptr);
        ASSERT_EQ(car.Num_stock_paints(), 1u);
        const CarStockPaint &record = car.stock_paints(0);
        ASSERT_NE(record.group.GetCollection(), nullptr);
        ASSERT_NE(record.swatch.GetCollection(), nullptr);
        const int type = static_cast<int>(bStringHash(c.name.c_str()));
        RideInfo ride;
        ride.Init(type, CarRenderUsage_Player, 0, 0, 0, nullptr);
        const CarPaintPart *paint = nullptr;
        ride.GetCustomPaintInfo(static_cast<uint8_t>(record.paint), &paint);
        EXPECT_EQ(paint, nullptr) << "no custom paint before the stock look";
        ride.SetStockParts();
        ride.GetCustomPaintInfo(static_cast<uint8_t>(record.paint), &paint);
        ASSERT_NE(paint, nullptr);
        DBCarPart *group = nullptr, *swatch = nullptr;
        float saturation = 0, variance = 0;
        paint->GetCarPartColor(group, swatch, saturation, variance);
        EXPECT_EQ(saturation, record.saturation);
        EXPECT_EQ(variance, record.variance);
        const ePaintSlot p = static_cast<ePaintSlot>(record.paint);
        ASSERT_NE(ride.GetPart(RideInfo::CarPaintGroupSlotFromPaintSlot(p)), nullptr);
        ASSERT_NE(ride.GetPart(RideInfo::CarPaintSwatchSlotFromPaintSlot(p)), nullptr);
        EXPECT_EQ(ride.GetPart(RideInfo::CarPaintGroupSlotFromPaintSlot(p))->GetPartNameHash(),
                  bStringHash(
                      (c.name + "_KIT00_" + GetCarSlotNameFromID(RideInfo::CarPaintGroupSlotFromPaintSlot(p)))
                          .c_str()));
        EXPECT_EQ(ride.GetPart(RideInfo::CarPaintSwatchSlotFromPaintSlot(p))->partAttributes.get(),
                  record.swatch.GetCollection());
        // The other paints stay unset.
        for (uint8_t other = 0; other < MAX_CUSTOM_PAINT_SLOTS; ++other) {
            if (other == record.paint)
                continue;
            ride.GetCustomPaintInfo(other, &paint);
            EXPECT_EQ(paint, nullptr) << int(other);
        }
    }
    // A car type without a car collection keeps its paints.
    RideInfo none;
    none.SetStockPaint();
    const CarPaintPart *paint = nullptr;
    none.GetCustomPaintInfo(0, &paint);
    EXPECT_EQ(paint, nullptr);
}

// A customisation record set to stock takes the car's stock ride: its kit
// installed and owned, its stock paint as steps; a stable car without a
// record is built as the stock ride.
TEST_F(SampleVaults, StockBlueprintsAndStableRidesTakeTheCarsStockRide) {
    const std::vector<SampleCar> cars = SampleCars();
    ASSERT_EQ(cars.size(), 2u);
    const std::vector<uint8_t> bytes = CompileSampleCars(cars);
    ASSERT_FALSE(bytes.empty());
    LoadedCarInfo info(bytes);
    for (const SampleCar &c : cars) {
        SCOPED_TRACE(c.name);
        const int type = static_cast<int>(bStringHash(c.name.c_str()));
        RideInfo stock;
        stock.Init(type, CarRenderUsage_Player, 0, 0, 0, nullptr);
        stock.SetStockParts();
        auto rec = std::make_unique<FECustomizationRecord>();
        rec->Default();
        rec->mType = type;
        ASSERT_TRUE(rec->SetBlueprintToStock(1));
        EXPECT_FALSE(rec->SetBlueprintToStock(3));
        EXPECT_TRUE(rec->IsBlueprintUsed(1));
        EXPECT_EQ(rec->installedType[1], static_cast<uint32_t>(stock.GetKitTypeInstalled()));
        EXPECT_EQ(rec->installedKitNum[1], stock.GetKitNumInstalled());
        EXPECT_TRUE(rec->IsBodykitInInventory(static_cast<uint32_t>(stock.GetKitTypeInstalled()),
                                              stock.GetKitNumInstalled()));
        int paints = 0;
        for (uint8_t p = 0; p < FECustomizationRecord::kNumPaints; ++p) {
            float saturation = 0, value = 0;
            if (!stock.GetCustomPaint(p, saturation, value)) {
                EXPECT_EQ(rec->mPaint[1][p].s, 0) << int(p);
                continue;
            }
            ++paints;
            EXPECT_EQ(rec->mPaint[1][p].s, static_cast<int>((1.0f - saturation) * 13.0f)) << int(p);
            EXPECT_EQ(rec->mPaint[1][p].v, static_cast<int>((1.0f - value) * 8.0f)) << int(p);
        }
        EXPECT_EQ(paints, 1) << "the body's stock paint";
        // Written back, the blueprint's ride is of the record's car type.
        RideInfo back;
        rec->WriteRecordIntoRide(1, &back);
        EXPECT_EQ(back.Type, static_cast<CarType>(type));

        // A stable car without a customisation record: its ride is the stock one.
        auto stable = std::make_unique<FEPlayerCarDB>();
        FECarRecord *car = stable->CreateNewCarRecord();
        ASSERT_NE(car, nullptr);
        car->VehicleKey = Attrib::StringToLowerCaseKey(c.name.c_str());
        car->FilterBits = FE_CAR_FILTER_LIST_STOCK;
        ASSERT_EQ(static_cast<int>(car->GetType()), type);
        RideInfo built;
        stable->BuildRideForPlayer(car->Handle, 0, &built, 0);
        EXPECT_EQ(built.Type, static_cast<CarType>(type));
        int same = 0;
        for (int slot = 0; slot < CARSLOTID_NUM; ++slot) {
            const DBCarPart *a = stock.GetPart(slot), *b = built.GetPart(slot);
            ASSERT_EQ(a == nullptr, b == nullptr) << slot;
            if (a) {
                EXPECT_EQ(a->GetPartNameHash(), b->GetPartNameHash()) << slot;
                ++same;
            }
        }
        EXPECT_GT(same, static_cast<int>(c.slots.size()));
        // An unknown handle builds nothing.
        RideInfo none;
        stable->BuildRideForPlayer(0x12345u, 0, &none, 0);
        EXPECT_EQ(none.GetPart(CARSLOTID_BODY), nullptr);
    }
}

// Blueprint tiers: each blueprint written into the car's vehicle and rated
// in the record's mode; the quick form copies the second tier to the third;
// a car record's mode change rates its blueprints in the new mode.
TEST_F(SampleVaults, BlueprintTiersRateEachBlueprintInTheRecordsMode) {
    const std::vector<SampleCar> cars = SampleCars();
    ASSERT_EQ(cars.size(), 2u);
    const std::vector<uint8_t> bytes = CompileSampleCars(cars);
    ASSERT_FALSE(bytes.empty());
    LoadedCarInfo info(bytes);
    const int type = static_cast<int>(bStringHash("vantor"));
    const uint32_t vehicleKey = StringToKey("vantor");
    // The tier of blueprint bp by hand: its ride written into the vehicle.
    auto expected = [&](const FECustomizationRecord &rec, uint32_t bp) {
        RideInfo ride;
        rec.WriteRecordIntoRide(bp, &ride);
        Attrib::Gen::pvehicle car(vehicleKey);
        EXPECT_TRUE(ride.WriteTo(car, true));
        const BluePrintType mode = rec.GetMode();
        const unsigned tier = Physics::Info::GetTier(
            car, Physics::Info::GetPerformanceTypeAssociatedWithBluePrintType(mode), mode);
        CollectGarbage();
        return tier;
    };
    for (const BluePrintType mode : {BLUEPRINT_GRIP, BLUEPRINT_DRAG, BLUEPRINT_SPEED_CHALLENGE}) {
        SCOPED_TRACE(static_cast<int>(mode));
        auto rec = std::make_unique<FECustomizationRecord>();
        rec->Default();
        rec->SetCarType(type);
        rec->SetMode(mode);
        for (uint32_t bp = 0; bp < 3; ++bp)
            ASSERT_TRUE(rec->SetBlueprintToStock(bp));
        // The third blueprint loses its parts: a different car to rate.
        rec->ClearBlueprint(2);
        std::memset(rec->mBlueprintTier, 77, sizeof(rec->mBlueprintTier));
        rec->UpdateBlueprintTier(vehicleKey, true);
        EXPECT_EQ(rec->mBlueprintTier[0], expected(*rec, 0));
        EXPECT_EQ(rec->mBlueprintTier[1], expected(*rec, 1));
        EXPECT_EQ(rec->mBlueprintTier[2], rec->mBlueprintTier[1]) << "copied, not rated";
        std::memset(rec->mBlueprintTier, 77, sizeof(rec->mBlueprintTier));
        rec->UpdateBlueprintTier(vehicleKey, false);
        for (uint32_t bp = 0; bp < 3; ++bp)
            EXPECT_EQ(rec->mBlueprintTier[bp], expected(*rec, bp)) << bp;
        // One blueprint alone; a vehicle without a collection or a
        // blueprint past the last changes nothing.
        rec->mBlueprintTier[1] = 77;
        rec->UpdateBlueprintTier(1u, vehicleKey);
        EXPECT_EQ(rec->mBlueprintTier[1], expected(*rec, 1));
        rec->UpdateBlueprintTier(1u, StringToKey("no such car"));
        rec->UpdateBlueprintTier(3u, vehicleKey);
        EXPECT_EQ(rec->mBlueprintTier[1], expected(*rec, 1));
    }

    // Through a car of the profile's stable.
    UserProfile &profile = DALTest::EnsureProfile();
    FEPlayerCarDB &stable = profile.mCarStable;
    FECarRecord *car = stable.CreateNewCarRecord();
    FECustomizationRecord *rec = stable.CreateNewCustomizationRecord();
    ASSERT_NE(car, nullptr);
    ASSERT_NE(rec, nullptr);
    car->VehicleKey = vehicleKey;
    car->FilterBits = FE_CAR_FILTER_LIST_CUSTOMIZABLE;
    car->Customization = rec->Handle;
    rec->SetCarType(type);
    for (uint32_t bp = 0; bp < 3; ++bp)
        rec->SetBlueprintToStock(bp);
    rec->ClearBlueprint(2);
    std::memset(rec->mBlueprintTier, 77, sizeof(rec->mBlueprintTier));
    ASSERT_TRUE(car->SetMode(BLUEPRINT_DRAG));
    EXPECT_EQ(rec->GetMode(), BLUEPRINT_DRAG);
    EXPECT_EQ(rec->mBlueprintTier[0], expected(*rec, 0));
    EXPECT_EQ(rec->mBlueprintTier[2], rec->mBlueprintTier[1]);
    car->UpdateCarTier();
    EXPECT_EQ(rec->mBlueprintTier[2], expected(*rec, 2));
    EXPECT_TRUE(stable.DeleteCustomCar(car->Handle));
    FECarRecord none;
    EXPECT_FALSE(none.SetMode(BLUEPRINT_DRAG)) << "no customisation record";
}

// cargen's presets: each body colour after a car's first is a preset skin
// whose paint the ride takes (group 1, its colour's swatch), the vault's
// preset-skin front-end records make a stable car of each, and each preset
// car holds the car's stock part in every slot.
TEST_F(SampleVaults, GeneratedPresetsDressTheSampleCars) {
    const std::vector<SampleCar> cars = SampleCars();
    ASSERT_EQ(cars.size(), 2u);
    const std::vector<uint8_t> bytes = CompileSampleCars(cars);
    ASSERT_FALSE(bytes.empty());
    LoadedCarInfo info(bytes);
    // The preset chunks follow the car information; their loaders take them.
    std::vector<bChunk *> presets;
    const PresetCar *presetCars = nullptr;
    int numPresetCars = 0;
    {
        bChunkWalker walk(info.Bytes(), info.Size());
        while (bChunk *c = walk.Next())
            if (c->GetID() == kPresetSkinChunk || c->GetID() == kPresetCarChunk) {
                EXPECT_EQ(c->GetID() == kPresetSkinChunk ? LoaderFEPresetSkins(c) : LoaderFEPresetCars(c), 1);
                presets.push_back(c);
                if (c->GetID() == kPresetCarChunk) {
                    presetCars = reinterpret_cast<const PresetCar *>(c->GetData());
                    numPresetCars = static_cast<int>(c->GetSize() / sizeof(PresetCar));
                }
            }
    }
    ASSERT_EQ(presets.size(), 2u);
    ASSERT_EQ(numPresetCars, 3) << "a stock preset car each, and the hatch's customised look";
    for (const SampleCar &c : cars) {
        SCOPED_TRACE(c.name);
        const int type = static_cast<int>(bStringHash(c.name.c_str()));
        std::string upper = c.name;
        for (char &ch : upper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        const uint32_t skinKey = FEHashUpper((upper + "_SKIN2").c_str());
        const PresetSkin *skin = FindFEPresetSkin(skinKey);
        ASSERT_NE(skin, nullptr);
        EXPECT_EQ(FindFEPresetSkin(FEHashUpper((upper + "_SKIN3").c_str())), nullptr) << "two colours each";
        // The ride's stock paint gives way to the preset's.
        RideInfo ride;
        ride.Init(type, CarRenderUsage_Player, 0, 0, 0, nullptr);
        ride.SetStockParts();
        float saturation = 0, variance = 0;
        ASSERT_TRUE(ride.GetCustomPaint(0, saturation, variance));
        EXPECT_NE(saturation, CarInfoWriter::kPresetSaturation);
        ride.FillWithPreset(skin);
        ASSERT_TRUE(ride.GetCustomPaint(0, saturation, variance));
        EXPECT_EQ(saturation, CarInfoWriter::kPresetSaturation);
        EXPECT_EQ(variance, CarInfoWriter::kPresetVariance);
        const CarPaintPart *paint = nullptr;
        ride.GetCustomPaintInfo(0, &paint);
        ASSERT_NE(paint, nullptr);
        DBCarPart *group = nullptr, *hue = nullptr;
        float s = 0, v = 0;
        paint->GetCarPartColor(group, hue, s, v);
        ASSERT_NE(group, nullptr);
        ASSERT_NE(hue, nullptr);
        EXPECT_EQ(group->GetPartNameHash(), 1u);
        EXPECT_EQ(hue->GetPartNameHash(), 2u) << "the second colour's swatch";

        // The front end's preset-skin record names the skin.
        const Attrib::Gen::frontend fe(StringToKey((c.name + "_skin2").c_str()));
        ASSERT_NE(fe.GetConstCollection(), nullptr);
        EXPECT_EQ(fe.GetParent(), FEPlayerCarDB::kPresetSkinParent);
        EXPECT_EQ(static_cast<uint32_t>(fe.PresetCar()), skinKey);
        // The stable makes a car of it, which wears the skin.
        auto stable = std::make_unique<FEPlayerCarDB>();
        stable->Default();
        FECarRecord *car = stable->GetCarRecordByHandle(skinKey);
        ASSERT_NE(car, nullptr);
        EXPECT_TRUE(car->IsPresetSkin);
        EXPECT_EQ(car->VehicleKey, StringToKey(c.name.c_str()));
        RideInfo built;
        stable->BuildRideForPlayer(skinKey, 0, &built, 0);
        ASSERT_TRUE(built.GetCustomPaint(0, saturation, variance));
        EXPECT_EQ(saturation, CarInfoWriter::kPresetSaturation);
        EXPECT_NE(built.GetPart(CARSLOTID_BODY), nullptr) << "on the stock parts";

        // The preset car: the stock part of every slot, by name hash.
        const PresetCar *preset = nullptr;
        for (int i = 0; i < numPresetCars && !preset; ++i)
            if (c.name == presetCars[i].CarTypeName)
                preset = &presetCars[i];
        ASSERT_NE(preset, nullptr);
        EXPECT_EQ(std::string(preset->PresetName), upper + "_STOCK");
        EXPECT_EQ(preset->VinylLayers[0].vinylPartNameHash, 0u) << "the stock look has no vinyls";
        RideInfo stock;
        stock.Init(type, CarRenderUsage_Player, 0, 0, 0, nullptr);
        stock.SetStockParts();
        int parts = 0;
        for (int slot = 0; slot < CARSLOTID_NUM; ++slot) {
            const DBCarPart *part = stock.GetPart(slot);
            EXPECT_EQ(static_cast<uint32_t>(preset->PartNameHashes[slot]),
                      part ? part->GetPartNameHash() : 0u)
                << GetCarSlotNameFromID(slot);
            parts += part != nullptr;
        }
        EXPECT_GT(parts, static_cast<int>(c.slots.size() + c.shared.size()));
    }
    // The hatch's customised look: its stock parts and the description's
    // vinyl layers, lowest first, each a vinyl part of the car.
    {
        CarInfoWriter::CarDescription hatch;
        std::string error;
        ASSERT_TRUE(CarInfoWriter::ReadCar(cars[1].name, cars[1].text, hatch, error)) << error;
        ASSERT_EQ(hatch.Presets.size(), 1u);
        const CarInfoWriter::CarDescription::Preset &look = hatch.Presets[0];
        EXPECT_EQ(look.Vinyls.size(), 3u);
        EXPECT_EQ(look.Decals.size(), 2u);
        EXPECT_FALSE(look.Livery.empty());
        const PresetCar &record = presetCars[2];
        EXPECT_EQ(std::string(record.PresetName), look.Name);
        EXPECT_EQ(std::string(record.CarTypeName), "kestrel");
        EXPECT_EQ(record.PartNameHashes[CARSLOTID_BODY], presetCars[1].PartNameHashes[CARSLOTID_BODY]);
        for (size_t i = 0; i < std::size(record.VinylLayers); ++i) {
            const uint32_t hash = record.VinylLayers[i].vinylPartNameHash;
            if (i >= look.Vinyls.size()) {
                EXPECT_EQ(hash, 0u) << i;
                continue;
            }
            EXPECT_EQ(hash, bStringHash(look.Vinyls[i].Vinyl.c_str())) << i;
            EXPECT_EQ(record.VinylLayers[i].transform.translationX, look.Vinyls[i].Transform.translationX)
                << i;
            EXPECT_EQ(record.VinylLayers[i].transform.scaleY, look.Vinyls[i].Transform.scaleY) << i;
            EXPECT_NE(CarPartDB.GetCarPart("preset", static_cast<int>(bStringHash("kestrel")),
                                           CARSLOTID_VECTORVINYL, hash, nullptr, -1),
                      nullptr)
                << look.Vinyls[i].Vinyl;
        }
    }
    for (auto it = presets.rbegin(); it != presets.rend(); ++it)
        EXPECT_EQ((*it)->GetID() == kPresetSkinChunk ? UnloaderFEPresetSkins(*it) : UnloaderFEPresetCars(*it),
                  1);
    EXPECT_TRUE(PresetSkinList.IsEmpty());
}

// The hatch's vector vinyls: its slot list has one entry for the slot, and
// a vinyl's position in it is its place in the vinyl metadata, both ways;
// the customisation record stores layers by that position. A car without
// the slot, an index past the metadata and a metadata vinyl the car has no
// part for find nothing.
TEST_F(SampleVaults, VectorVinylsAreNumberedByTheVinylMetadata) {
    const std::vector<SampleCar> cars = SampleCars();
    ASSERT_EQ(cars.size(), 2u);
    LoadedCarInfo info(CompileSampleCars(cars));
    const char *source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::ifstream in(std::string(source) + "/data/vinyls/tables/METADATA.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<VinylSystem::VinylMetadata> records;
    std::string error;
    ASSERT_TRUE(ParseVinylMetadataText(text.str(), &records, &error)) << error;
    ASSERT_GE(records.size(), 4u);
    records.push_back({bStringHash("NOT_ON_THE_HATCH"), 1.0f});
    ChunkWriter w;
    WriteVinylMetadataChunk(w, records);
    std::vector<uint8_t> bytes = w.Bytes();
    bChunk *metadata = nullptr;
    bChunkWalker walk(bytes.data(), static_cast<int>(bytes.size()));
    while (bChunk *c = walk.Next())
        if (c->GetID() == VinylSystem::kVinylMetadataID)
            metadata = c;
    ASSERT_NE(metadata, nullptr);
    ASSERT_EQ(VinylSystem::VinylMetadataLoader(metadata), 1);
    // The table is kept in name-hash order, as the disc's.
    std::sort(records.begin(), records.end(),
              [](const auto &a, const auto &b) { return a.vinylNameHash < b.vinylNameHash; });

    const int hatch = static_cast<int>(bStringHash("kestrel")),
              coupe = static_cast<int>(bStringHash("vantor"));
    const int s = CarPartDB.GetSlotIndex(hatch, CARSLOTID_VECTORVINYL);
    ASSERT_GE(s, 0);
    EXPECT_LT(CarPartDB.GetSlotIndex(coupe, CARSLOTID_VECTORVINYL), 0);
    const Attrib::Collection *entry =
        Attrib::FindCollection(StringToKey("car_part"), StringToKey("kestrel_VECTORVINYL"));
    ASSERT_NE(entry, nullptr);
    const int n = static_cast<int>(records.size());
    for (int i = 0; i < n; ++i) {
        const uint32_t hash = VinylSystem::gVinylManager.GetNameHashFromIndex(static_cast<short>(i));
        ASSERT_EQ(hash, records[static_cast<size_t>(i)].vinylNameHash) << i;
        DBCarPart part{};
        const bool found = CarPartDB.GetPartByIndex(part, hatch, static_cast<uint32_t>(s),
                                                    static_cast<uint32_t>(i), 0, CARSLOTID_VECTORVINYL);
        EXPECT_EQ(CarPartDB.FindPartIndexInSlot(hatch, CARSLOTID_VECTORVINYL, hash), i) << i;
        if (hash == bStringHash("NOT_ON_THE_HATCH")) {
            EXPECT_FALSE(found) << "a metadata vinyl without a part";
            continue;
        }
        ASSERT_TRUE(found) << i;
        EXPECT_EQ(part.GetPartNameHash(), hash) << i;
        EXPECT_EQ(part.partAttributes.get(), entry) << i;
        EXPECT_TRUE(part.isValid);
        // The record keeps the position and gives the part back.
        VehicleCustomizations record;
        record.Default();
        record.Type = hatch;
        ASSERT_TRUE(record.InsertVinylLayer(0, &part)) << i;
        DBCarPart back{};
        ASSERT_TRUE(record.GetVinylPart(0, back)) << i;
        EXPECT_EQ(back.GetPartNameHash(), hash) << i;
        // Installed in the vinyl slot (a preset's whole-skin vinyl), the
        // part's index is its own, not the list entry's first.
        uint32_t si = 99, pi = 99, ki = 99;
        ASSERT_TRUE(CarPartDB.FindPartIndex(part, hatch, si, pi, ki)) << i;
        EXPECT_EQ(si, static_cast<uint32_t>(s)) << i;
        EXPECT_EQ(pi, static_cast<uint32_t>(i)) << i;
        EXPECT_EQ(ki, 0u) << i;
        ASSERT_TRUE(record.SetInstalledPart(hatch, CARSLOTID_VECTORVINYL, &part)) << i;
        DBCarPart installed{};
        ASSERT_TRUE(record.GetInstalledPart(CARSLOTID_VECTORVINYL, hatch, installed)) << i;
        EXPECT_EQ(installed.GetPartNameHash(), hash) << i;
    }
    DBCarPart none{};
    EXPECT_FALSE(CarPartDB.GetPartByIndex(none, hatch, static_cast<uint32_t>(s), static_cast<uint32_t>(n), 0,
                                          CARSLOTID_VECTORVINYL));
    EXPECT_FALSE(
        CarPartDB.GetPartByIndex(none, hatch, static_cast<uint32_t>(s), 0x10000u, 0, CARSLOTID_VECTORVINYL));
    EXPECT_EQ(CarPartDB.FindPartIndexInSlot(hatch, CARSLOTID_VECTORVINYL, bStringHash("NO_SUCH_VINYL")), -1);
    // Other slots keep counting the pack's matches.
    EXPECT_EQ(CarPartDB.FindPartIndexInSlot(hatch, CARSLOTID_BODY, bStringHash("kestrel_KIT00_BODY")), 0);
    EXPECT_EQ(VinylSystem::VinylMetadataUnloader(metadata), 1);
    EXPECT_EQ(CarPartDB.FindPartIndexInSlot(hatch, CARSLOTID_VECTORVINYL, records[0].vinylNameHash), -1)
        << "no metadata, no numbers";
}

// A customisation record's vinyl and decal layers on the sample car's
// vector vinyls, as the garage edits them: a part for a layer past the
// last is a new layer at the end, one for an existing layer replaces its
// part, and layers move with their mirror bits.
TEST_F(SampleVaults, ACustomisationRecordsLayersOnTheSampleVinyls) {
    const std::vector<SampleCar> cars = SampleCars();
    LoadedCarInfo info(CompileSampleCars(cars));
    const char *source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::ifstream in(std::string(source) + "/data/vinyls/tables/METADATA.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<VinylSystem::VinylMetadata> records;
    std::string error;
    ASSERT_TRUE(ParseVinylMetadataText(text.str(), &records, &error)) << error;
    ChunkWriter w;
    WriteVinylMetadataChunk(w, records);
    std::vector<uint8_t> bytes = w.Bytes();
    bChunk *metadata = nullptr;
    bChunkWalker walk(bytes.data(), static_cast<int>(bytes.size()));
    while (bChunk *c = walk.Next())
        if (c->GetID() == VinylSystem::kVinylMetadataID)
            metadata = c;
    ASSERT_NE(metadata, nullptr);
    ASSERT_EQ(VinylSystem::VinylMetadataLoader(metadata), 1);

    const int hatch = static_cast<int>(bStringHash("kestrel"));
    const int s = CarPartDB.GetSlotIndex(hatch, CARSLOTID_VECTORVINYL);
    ASSERT_GE(s, 0);
    std::vector<DBCarPart> vinyls;
    for (uint32_t i = 0; i < records.size() && vinyls.size() < 3; ++i) {
        DBCarPart part{};
        if (CarPartDB.GetPartByIndex(part, hatch, static_cast<uint32_t>(s), i, 0, CARSLOTID_VECTORVINYL))
            vinyls.push_back(part);
    }
    ASSERT_EQ(vinyls.size(), 3u);
    for (bool decal : {false, true}) {
        SCOPED_TRACE(decal ? "decals" : "vinyls");
        auto r = std::make_unique<FECustomizationRecord>();
        r->SetCarType(hatch);
        DBCarPart &a = vinyls[0], &b = vinyls[1], &c = vinyls[2];
        EXPECT_TRUE(r->SetInstalledVinyl(0, 0, &a, decal));
        EXPECT_TRUE(r->SetInstalledVinyl(0, 7, &b, decal));
        EXPECT_EQ(r->GetNumVinylSlots(0, decal), 2);
        EXPECT_TRUE(r->SetInstalledVinyl(0, 0, &c, decal));
        EXPECT_EQ(r->GetNumVinylSlots(0, decal), 2);
        DBCarPart got{};
        ASSERT_TRUE(r->GetInstalledVinyl(0, 0, got, decal));
        EXPECT_EQ(got.GetPartNameHash(), c.GetPartNameHash());
        ASSERT_TRUE(r->GetInstalledVinyl(0, 1, got, decal));
        EXPECT_EQ(got.GetPartNameHash(), b.GetPartNameHash());
        EXPECT_EQ(r->GetNumVinylSlots(0, !decal), 0) << "the other kind stays empty";
        EXPECT_EQ(r->GetNumVinylSlots(1, decal), 0) << "another blueprint stays empty";

        r->SetVinylMirror(0, 0, true, decal);
        EXPECT_TRUE(r->MoveVinylLayer(0, true, 0, decal));
        EXPECT_FALSE(r->MoveVinylLayer(0, true, 1, decal)) << "the top layer up";
        ASSERT_TRUE(r->GetInstalledVinyl(0, 1, got, decal));
        EXPECT_EQ(got.GetPartNameHash(), c.GetPartNameHash());
        EXPECT_TRUE(decal ? r->mBluePrint[0].GetDecalMirror(1) : r->mBluePrint[0].GetVinylMirror(1))
            << "the mirror moves with its layer";

        VinylSystem::VinylTransformPacked t{};
        t.scaleX = 40;
        EXPECT_TRUE(r->SetVinylTransform(0, 1, &t, decal));
        VinylSystem::VinylTransformPacked back{};
        ASSERT_TRUE(decal ? r->mBluePrint[0].GetDecalTransform(1, back)
                          : r->mBluePrint[0].GetVinylTransform(1, back));
        EXPECT_EQ(back.scaleX, 40);

        EXPECT_TRUE(r->DeleteVinylSlot(0, 0, decal));
        EXPECT_EQ(r->GetNumVinylSlots(0, decal), 1);
        ASSERT_TRUE(r->GetInstalledVinyl(0, 0, got, decal));
        EXPECT_EQ(got.GetPartNameHash(), c.GetPartNameHash());
        EXPECT_FALSE(r->DeleteVinylSlot(0, 1, decal));
    }
    EXPECT_EQ(VinylSystem::VinylMetadataUnloader(metadata), 1);
}

// The sample cars' ecar records say they take no composited skin; a car
// type without a record, or an ecar key without a collection, is not skinned.
TEST_F(SampleVaults, SampleCarsAreNotSkinned) {
    LoadedCarInfo types(
        std::vector<CarTypeInfo>{CarInfoWriter::MakeCarType("vantor", CAR_USAGE_TYPE_RACING, "Racing"),
                                 CarInfoWriter::MakeCarType("kestrel", CAR_USAGE_TYPE_RACING, "Racing")});
    ASSERT_NE(Attrib::FindCollection(StringToKey("ecar"), StringToKey("vantor")), nullptr);
    const Attrib::Instance ecar(Attrib::FindCollection(StringToKey("ecar"), StringToKey("vantor")), 0);
    EXPECT_NE(ecar.GetAttributePointer(0xD9102C65u, 0), nullptr) << "the flag is in the record";
    EXPECT_FALSE(CarInfo_IsSkinned(bStringHash("vantor")));
    EXPECT_FALSE(CarInfo_IsSkinned(bStringHash("kestrel")));
    EXPECT_FALSE(CarInfo_IsSkinned(bStringHash("nothing")));
    EXPECT_FALSE(ECar_IsSkinned(StringToKey("nothing")));
}

// Sliders: a slider not in the list is slot 0; the body-sculpt slider is
// never stored, reads 0 on an unsculpted body and has its own slot.
TEST_F(SampleVaults, TuningSlidersByReference) {
    const Attrib::Gen::physics_tuning_slider_list list(0x20C0A1F4u);
    ASSERT_GE(list.Num_sliders(), 2u);
    RideInfo ride;
    EXPECT_EQ(RideInfo::GetArrayIndexForSlider(list.sliders(1)), 1);
    const Attrib::RefSpec unlisted(list.sliders(0).GetClassKey(), StringToKey("no such slider"));
    EXPECT_EQ(RideInfo::GetArrayIndexForSlider(unlisted), 0);
    ride.SetTuning(unlisted, 0.3f);
    EXPECT_FLOAT_EQ(ride.GetTuningRecord(0).position, 0.3f);
    const Attrib::RefSpec sculpt(list.sliders(0).GetClassKey(), 0xBBADA6D1u);
    ride.SetTuning(sculpt, 0.9f);
    EXPECT_FLOAT_EQ(ride.GetTuningRecord(0).position, 0.3f);
    EXPECT_EQ(ride.GetTuning(sculpt).position, 0.0f);
    // The body-sculpt slider has a place of its own in the list: reading it
    // leaves slot 0 alone.
    EXPECT_GT(RideInfo::GetArrayIndexForSlider(sculpt), 0);
    EXPECT_FLOAT_EQ(ride.GetTuningRecord(0).position, 0.3f);
}

// The sample parts' tuning: the sliders of the slider list, the ranges the
// top engine kit, the sport tyres and the turbo kit unlock, the sliders at
// full travel on the coupe, what the parts show on the performance bars and
// a ride compared on the reference cars.
TEST_F(SampleVaults, SamplePartsUnlockTuningAndShowOnTheBars) {
    using namespace Refactor::Physics::Upgrades;
    Physics::Info::Init();
    const Attrib::Gen::physics_tuning_slider_list list(0x20C0A1F4u);
    ASSERT_EQ(list.Num_sliders(), 5u) << "four tuning sliders and the body-sculpt one";
    EXPECT_EQ(list.sliders(4).GetCollectionKey(), 0xBBADA6D1u);
    TuningMap map;
    GetTuningMapFromUpgradeParts(
        {{StringToKey("engine"), 2u}, {StringToKey("tires"), 1u}, {StringToKey("turbo_kit"), 0u}}, map);
    const Attrib::RefSpec gearing = list.sliders(0), suspension = list.sliders(1), brakes = list.sliders(2),
                          shear = list.sliders(3);
    ASSERT_EQ(map.size(), 4u);
    EXPECT_FLOAT_EQ(map[suspension].lowerBound, -0.1f);
    EXPECT_FLOAT_EQ(map[suspension].upperBound, 0.5f);
    EXPECT_FLOAT_EQ(map[suspension].position, 0.2f);
    EXPECT_FLOAT_EQ(map[brakes].upperBound, 0.25f);
    EXPECT_FLOAT_EQ(map[shear].lowerBound, -1.0f);
    EXPECT_FLOAT_EQ(map[shear].upperBound, 1.0f);
    // The turbo kit presets the gearing; the range holds its position
    // whichever part comes last.
    EXPECT_LE(map[gearing].lowerBound, map[gearing].position);
    EXPECT_GE(map[gearing].upperBound, map[gearing].position);
    EXPECT_LE(map[gearing].lowerBound, -0.7f);
    {
        const Attrib::Gen::vehicle stock(StringToKey("vantor"));
        const Attrib::Gen::vehicle tuned = Tune(
            stock, TuningPositionMap{{gearing, 1.0f}, {suspension, 1.0f}, {brakes, 1.0f}, {shear, 1.0f}});
        EXPECT_FLOAT_EQ(tuned.FINAL_GEAR(), stock.FINAL_GEAR() * 1.1f);
        EXPECT_FLOAT_EQ(tuned.SPRING_STIFFNESS().Front, stock.SPRING_STIFFNESS().Front * 1.2f);
        EXPECT_FLOAT_EQ(tuned.SPRING_STIFFNESS().Rear, stock.SPRING_STIFFNESS().Rear * 1.2f);
        EXPECT_FLOAT_EQ(tuned.BRAKES().Front, stock.BRAKES().Front * 1.1f);
        EXPECT_FLOAT_EQ(tuned.BRAKES().Rear, stock.BRAKES().Rear * 0.9f);
        const Curve &t = stock.TORQUE();
        EXPECT_NEAR(tuned.TORQUE().GetValue(t.xMin), t.GetValue(t.xMin) + 40.0f, 1e-3f);
        EXPECT_NEAR(tuned.TORQUE().GetValue(t.xMax), t.GetValue(t.xMax) - 39.0f, 1e-3f);
    }
    RideInfo ride, plain;
    const struct {
        int slot;
        const char *part;
        uint16_t kit;
    } parts[] = {{124, "engine", 2}, {149, "tires", 1}, {125, "turbo_kit", 0}};
    for (const auto &p : parts) {
        DBCarPart part{};
        part.isValid = 1;
        part.kitNum = p.kit;
        part.partAttributes.set(const_cast<Attrib::Collection *>(
            Attrib::FindCollection(StringToKey("car_part"), StringToKey(p.part))));
        ride.SetCarPart(p.slot, &part);
    }
    ComparisonMap bars;
    GetPerformanceBarsModifiers(ride, bars);
    EXPECT_FLOAT_EQ(bars[Physics::PERFORMANCE_COMPLEX_POWER], Refactor::SmoothClamp(1.2f));
    EXPECT_FLOAT_EQ(bars[Physics::PERFORMANCE_COMPLEX_TRACTION], Refactor::SmoothClamp(0.35f));
    EXPECT_EQ(bars.size(), 4u);
    ComparisonMap gains{{Physics::PERFORMANCE_SIMPLE_HORSEPOWER, 0.0f},
                        {Physics::PERFORMANCE_SIMPLE_WEIGHT, 0.0f}};
    CompareRideInfos(ride, plain, gains);
    EXPECT_GT(gains[Physics::PERFORMANCE_SIMPLE_HORSEPOWER], 50.0f)
        << "the engine kit, on the reference coupe";
    CollectGarbage();
}

// The sample cars' engines: a Roots blower on the rear-drive car and a
// turbocharger on the other, two shots of nitrous each, drag shift errors,
// the engine and racer damage behaviours, and the damage tables.
TEST_F(SampleVaults, SampleCarsHaveEnginesChargersNitrousAndDamage) {
    struct Car {
        const char *name;
        unsigned int induction;
        float maxRpm;
    } cars[] = {{"vantor", 2, 7500.0f}, {"kestrel", 1, 7200.0f}};
    for (const Car &c : cars) {
        Attrib::Gen::pvehicle car(StringToKey(c.name));
        ASSERT_NE(car.GetConstCollection(), nullptr) << c.name;
        EXPECT_EQ(car.BEHAVIOR_MECHANIC_ENGINE().mHash32, stringhash32("Engine")) << c.name;
        EXPECT_EQ(car.BEHAVIOR_MECHANIC_DAMAGE().mHash32, stringhash32("DamageRacer")) << c.name;
        const Attrib::Gen::damagespecs specs(car.damagespecs());
        ASSERT_NE(specs.GetConstCollection(), nullptr) << c.name;
        EXPECT_GT(specs.FORCE(), 0.0f);
        EXPECT_GT(specs.DZ_FRONT().VisualScale, 0.0f);
        Attrib::Gen::vehicle physics(car.vehicle(0));
        EXPECT_EQ(physics.MAX_RPM(), c.maxRpm) << c.name;
        EXPECT_GT(physics.MAX_RPM(), physics.RED_LINE()) << c.name;
        EXPECT_GT(physics.UPSHIFT_CLUTCH().xMax, 0.0f) << c.name;
        EXPECT_GT(physics.DOWNSHIFT_THROTTLE().xMax, 0.0f) << c.name;
        const Attrib::Gen::forced_induction charger(physics.FORCED_INDUCTION());
        EXPECT_EQ(charger.Type(), c.induction) << c.name;
        EXPECT_GT(charger.PeakPSI(), 0.0f) << c.name;
        EXPECT_GT(physics.HIGH_BOOST(), 0.0f) << c.name;
        const Attrib::Gen::nos nos(physics.NOS(0));
        EXPECT_EQ(nos.NOS_NUM_STAGES(), 2) << c.name;
        EXPECT_GT(nos.TORQUE_BOOST(), 0.0f) << c.name;
        EXPECT_GT(nos.NOS_CAPACITY(), 0.0f) << c.name;
        const Attrib::Gen::drag_shift_error shifts(physics.DRAG_SHIFT_ERROR());
        EXPECT_GT(shifts.MAX_SHIFT_DELAY(), 0.0f) << c.name;
        EXPECT_GE(shifts.Num_PERFECT_SHIFT_RANGE(), 8u) << c.name;
    }
    for (const char *level : {"damage_level_1", "damage_level_2"}) {
        const Attrib::Gen::physicsdamage table(StringToKey(level));
        ASSERT_NE(table.GetConstCollection(), nullptr) << level;
        EXPECT_GT(table.DRAG_DAMAGE(), 1.0f) << level;
        EXPECT_LT(table.DOWNFORCE_DAMAGE(), 1.0f) << level;
    }
}

// The career's four hub cars, grip, drift, drag and speed, are presets of
// their blueprint on the disc.
TEST_F(SampleVaults, TheHubCarPresetsAreOnTheDisc) {
    const uint32_t keys[] = {0x54C61724u, 0xA49599E5u, 0x087AE035u, 0x0003F292u};
    for (int slot = 0; slot < 4; ++slot) {
        const Attrib::Gen::presetride preset(keys[slot]);
        ASSERT_NE(preset.GetConstCollection(), nullptr) << slot;
        EXPECT_EQ(static_cast<int>(preset.BluePrint()), slot);
        EXPECT_NE(Attrib::Gen::pvehicle(preset.CarType()).GetConstCollection(), nullptr) << slot;
    }
}

// Every sample preset ride through the saved record: read from the preset,
// written to a ride, read back from the ride and written again gives the
// same ride and the same record.
TEST_F(SampleVaults, EveryPresetRideRoundTripsThroughTheCustomisationRecord) {
    const std::vector<SampleCar> cars = SampleCars();
    LoadedCarInfo info(CompileSampleCars(cars));
    const Attrib::Class *presets = Attrib::Database::Get().GetClass(Attrib::Gen::presetride::ClassKey());
    ASSERT_NE(presets, nullptr);
    int tried = 0;
    for (Attrib::Key key = presets->GetFirstCollection(); key != 0; key = presets->GetNextCollection(key)) {
        const Attrib::Gen::presetride preset(key);
        const Attrib::Gen::pvehicle vehicle(preset.CarType());
        if (!vehicle.GetConstCollection())
            continue;
        SCOPED_TRACE(preset.CollectionName() ? preset.CollectionName() : "?");
        const int type = static_cast<int>(bStringHash(vehicle.MODEL().GetString()));
        VehicleCustomizations first;
        first.Empty();
        first.ReadFrom(preset);
        first.Type = type;
        EXPECT_EQ(first.bluePrintType, preset.BluePrint());
        RideInfo ride(type, 0, 0, 0, nullptr);
        first.WriteTo(&ride);
        EXPECT_EQ(ride.GetBluePrintType(), static_cast<BluePrintType>(first.GetBluePrintIndex()));
        VehicleCustomizations second;
        second.Empty();
        second.ReadFrom(&ride);
        EXPECT_EQ(second.Type, type);
        RideInfo again(type, 0, 0, 0, nullptr);
        second.WriteTo(&again);
        int parts = 0;
        for (int slot = 0; slot < CARSLOTID_NUM; ++slot) {
            const DBCarPart *a = ride.GetPart(slot), *b = again.GetPart(slot);
            ASSERT_EQ(a != nullptr, b != nullptr) << slot;
            if (a) {
                EXPECT_EQ(a->GetPartNameHash(), b->GetPartNameHash()) << slot;
                ++parts;
            }
        }
        EXPECT_GT(parts, 0);
        EXPECT_EQ(again.GetRideHeight(), ride.GetRideHeight());
        EXPECT_EQ(again.GetKitTypeInstalled(), ride.GetKitTypeInstalled());
        VehicleCustomizations third;
        third.Empty();
        third.ReadFrom(&again);
        EXPECT_EQ(std::memcmp(&third, &second, sizeof(third)), 0);
        ++tried;
    }
    EXPECT_GE(tried, 5);
}

// A ride's own part (not its kit's) is stored by its place in the part
// database and comes back on WriteTo; its kit's parts come from the kit.
TEST_F(SampleVaults, ARidesOwnPartsAreStoredAndItsKitsPartsAreNot) {
    const std::vector<SampleCar> cars = SampleCars();
    LoadedCarInfo info(CompileSampleCars(cars));
    const int type = static_cast<int>(bStringHash("kestrel"));
    RideInfo ride;
    ride.Init(type, CarRenderUsage_Player, 0, 0, 0, nullptr);
    ride.SetStockParts();
    ride.SetRideHeight(0.75f);
    ride.SetTuning(5, 0.25f);
    ride.mAutoSculpt.mRegionList[2].SetSculptZoneAmount(static_cast<SculptZoneID>(3), 0.5f);
    VehicleCustomizations record;
    record.Empty();
    record.ReadFrom(&ride);
    EXPECT_EQ(record.kitType, KIT_TYPE_STOCK);
    EXPECT_EQ(record.RideHeight, 0.75f);
    EXPECT_EQ(record.MorphValues[2][3], 50);
    EXPECT_EQ(record.PhysicsTuning[5], 0.25f);
    EXPECT_EQ(record.InstalledParts[CARSLOTID_BODY], -1) << "the body comes from the kit";
    RideInfo back(type, 0, 0, 0, nullptr);
    record.WriteTo(&back);
    for (int slot = 0; slot < CARSLOTID_NUM; ++slot) {
        const DBCarPart *a = ride.GetPart(slot), *b = back.GetPart(slot);
        ASSERT_EQ(a != nullptr, b != nullptr) << slot;
        if (a) {
            EXPECT_EQ(a->GetPartNameHash(), b->GetPartNameHash()) << slot;
        }
    }
    EXPECT_EQ(back.GetRideHeight(), 0.75f);
    EXPECT_EQ(back.GetTuningRecord(5).position, 0.25f);
    EXPECT_FLOAT_EQ(back.mAutoSculpt.mRegionList[2].GetSculptZoneAmount(static_cast<SculptZoneID>(3)), 0.5f);
    EXPECT_EQ(back.GetPart(CARSLOTID_LIVERY), nullptr) << "no livery in the record";
}

// Both cars are drawn as race cars and heard as racers.
TEST_F(SampleVaults, SampleCarsAreDrawnAndHeardAsRacers) {
    for (const char *name : {"vantor", "kestrel"}) {
        Attrib::Gen::pvehicle car(StringToKey(name));
        ASSERT_NE(car.GetConstCollection(), nullptr) << name;
        EXPECT_EQ(car.BEHAVIOR_MECHANIC_DRAW().mHash32, stringhash32("DrawRaceCar")) << name;
        EXPECT_EQ(car.BEHAVIOR_MECHANIC_AUDIO().mHash32, stringhash32("SoundRacer")) << name;
    }
}

// The kestrel names its default preset ride by text; the preset is known
// by that text's upper-case hash and is a ride of the kestrel.
TEST_F(SampleVaults, TheKestrelsDefaultPresetRideIsOneOfItsRides) {
    const Attrib::Gen::pvehicle car(StringToKey("kestrel"));
    ASSERT_NE(car.GetConstCollection(), nullptr);
    const char *name = car.DefaultPresetRide();
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "kestrel_street");
    const Attrib::Gen::presetride preset(bStringHashUpper(name));
    ASSERT_NE(preset.GetConstCollection(), nullptr);
    EXPECT_EQ(preset.CarType().GetCollectionKey(), StringToKey("kestrel"));
    EXPECT_EQ(preset.BluePrint(), 0);
    EXPECT_EQ(Attrib::Gen::pvehicle(StringToKey("vantor")).DefaultPresetRide(), nullptr);
}

// The player chassis: both cars ask for it and carry its steering and
// handling data, and the steering tables and the twelve band
// surfaces a drifting car counts are there.
TEST_F(SampleVaults, SampleCarsHaveThePlayerChassisAndItsData) {
    for (const char *name : {"vantor", "kestrel"}) {
        Attrib::Gen::pvehicle car(StringToKey(name));
        ASSERT_NE(car.GetConstCollection(), nullptr) << name;
        EXPECT_EQ(car.BEHAVIOR_MECHANIC_SUSPENSION().mHash32, stringhash32("ChassisHuman")) << name;
        Attrib::Gen::vehicle physics(car.vehicle(0));
        EXPECT_GE(physics.Num_STEERING_RANGE(), 2u) << name;
        EXPECT_GE(physics.Num_STEERING(), 2u) << name;
        EXPECT_GT(physics.THROTTLE_CONTROL_CURVE().xMax, 0.0f) << name;
        EXPECT_GT(physics.TORQUE_SLIP_SLOPE0(), 0.0f) << name;
        EXPECT_EQ(physics.Num_DIFFERENTIAL(), 3u) << name;
    }
    for (unsigned int key : {0xFDA2CB68u, 0x9E236477u, 0x0986B59Fu, 0xBBDAC07Bu, 0x2C62FDCFu, 0x29FEDE88u})
        EXPECT_NE(Attrib::FindCollection(Attrib::Gen::table_data::ClassKey(), key), nullptr)
            << std::hex << key;
    for (unsigned int key : {0x19DB2F1Eu, 0x6D30229Bu, 0x35187254u, 0x5121E703u, 0x6CA26F9Bu, 0x7CBF9DDDu,
                             0x3830BABBu, 0x33DAEB6Eu, 0xA23AD1ECu, 0xA0885033u, 0x6AD7F00Fu, 0x64ED295Du})
        EXPECT_NE(Attrib::FindCollection(Attrib::Gen::simsurface::ClassKey(), key), nullptr)
            << std::hex << key;
}

// A truck names its trailer through pvehicle's Trailer reference, which lies
// outside the class's layout. The database vault declares the reference type,
// so such a value loads in place and finds its trailer; a later vault's
// values are sized by the database's types alone.
TEST(SampleDatabase, ATrucksTrailerReferenceOutsideTheLayoutLoads) {
    AttribAlloc::Init();
    const char *source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "TW_SOURCE_DIR is not set";
    std::ifstream in(std::string(source) + "/data/GLOBAL/ATTRIBUTES.vaults", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_FALSE(text.str().empty());
    text << "\ncollection pvehicle hauler\nMODEL hauler\nTrailer pvehicle boxtrailer\n"
            "collection pvehicle boxtrailer\nMODEL boxtrailer\n";
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(WriteVaultPack({text.str()}, bytes, error)) << error;
    void *pack = bMalloc(static_cast<int>(bytes.size()), bMemoryAlignmentFlags(64));
    std::memcpy(pack, bytes.data(), bytes.size());
    void *data = nullptr;
    gDatabaseVault = InitializeSingleAttributeVault(pack, static_cast<uint32_t>(bytes.size()), "db", &data, 0,
                                                    true, "ATTRIBUTES.vaults");
    bFree(pack);
    ASSERT_NE(gDatabaseVault, nullptr);
    {
        ASSERT_NE(Attrib::FindCollection(Attrib::Gen::pvehicle::ClassKey(), StringToKey("hauler")), nullptr);
        const Attrib::Gen::pvehicle truck(StringToKey("hauler"));
        const Attrib::Collection *trailer = truck.Trailer().GetCollection();
        EXPECT_NE(trailer, nullptr);
        EXPECT_EQ(trailer,
                  Attrib::FindCollection(Attrib::Gen::pvehicle::ClassKey(), StringToKey("boxtrailer")));
        EXPECT_EQ(Attrib::Gen::pvehicle(StringToKey("vantor")).Trailer().GetCollection(), nullptr)
            << "a car tows nothing";
    }
    UnloadPackVault(gDatabaseVault, "db");
    if (data)
        bFree(data);
}

// The sample cars' effect tables, and the player's car built from them with
// its effects and reset behaviours by name.
// Spinning tyres on the road throw small puffs of smoke as the disc's puff
// model beside their sprite smoke; the puffs are small enough all their
// life for a wheel's arch field, which catches them at the wheel's foot.
TEST_F(SampleVaults, RoadTyreSmokeThrowsPuffsTheWheelArchesCarry) {
    // The system's own for the test, seen from the origin whatever cameras
    // other tests left in the player views.
    EmitterSystem system;
    struct Scope {
        EmitterSystem *saved = gEmitterSystem;
        Camera *cameras[2] = {View::sViews[EVIEW_PLAYER1].pCamera, View::sViews[EVIEW_PLAYER2].pCamera};
        ~Scope() {
            while (AcidEffect *e = gEmitterSystem->FirstEffect()) {
                e->UnSubscribe();
                delete e;
            }
            gEmitterSystem = saved;
            View::sViews[EVIEW_PLAYER1].pCamera = cameras[0];
            View::sViews[EVIEW_PLAYER2].pCamera = cameras[1];
        }
    } scope;
    gEmitterSystem = &system;
    View::sViews[EVIEW_PLAYER1].pCamera = View::sViews[EVIEW_PLAYER2].pCamera = nullptr;
    system.mInterestPoints[0] = bVector4(0, 0, 0, 1);
    const Attrib::Collection *puffs =
        Attrib::FindCollection(StringToKey("emitterdata"), StringToKey("tyre_smokeballs"));
    ASSERT_NE(puffs, nullptr);
    EmitterDataAttribWrapper *data = system.GetEmitterData(puffs);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetAttributes().GeometryEmission.mEnum, bStringHash("XP_SMOKEBALL_PUFF"));
    for (int i = 0; i <= 10; ++i)
        EXPECT_LE(data->SizeAt(static_cast<float>(i) / 10.0f), 0.2f) << i;

    // An arch over a wheel at the origin, 0.3 m in radius, as a tyre state places it.
    WheelWellForceField field(8, 0.13f);
    field.ResetBoundingBox();
    for (int k = 0; k < 8; ++k) {
        const float a = (225.0f - 45.0f * static_cast<float>(k)) * 3.14159265f / 180.0f;
        field.SetPoint(k, bVector3(std::cos(a) * 0.36f, 0.05f, 0.3f + std::sin(a) * 0.36f));
    }
    field.SetForce(2.0f);
    system.AddAcidForceField(&field);
    struct Unregister {
        EmitterSystem &system;
        WheelWellForceField &field;
        ~Unregister() { system.RemoveAcidForceField(&field); }
    } unregister{system, field};
    AcidEffect *smoke = system.CreateAcidEffect(StringToKey("tyre_smoke_road"), 0x40000000u);
    ASSERT_NE(smoke, nullptr);
    const bMatrix4 ground{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                          bVector4(0, 0, 0, 1)};
    smoke->SetLocalWorld(ground);
    smoke->Enable();
    smoke->mIntensity = 1.0f;
    int caught = 0;
    for (int frame = 0; frame < 30; ++frame) {
        smoke->MoveTo(ground);
        smoke->Update(1.0f / 30.0f);
        system.Update(1.0f / 30.0f);
    }
    ASSERT_NE(system.InUseGeometryClouds(), nullptr) << "the puffs are a geometry cloud";
    EXPECT_EQ(system.InUseGeometryClouds()->GetEmitterDataAttribWrapper(), data);
    unsigned int puffsLive = 0;
    for (const AcidParticleCloud *c = system.InUseGeometryClouds(); c; c = c->mNext)
        for (unsigned int i = 0; i < c->GetNumParticles(); ++i, ++puffsLive) {
            EmitterParticle p;
            c->GetParticle(i, p);
            caught += p.mForceFieldData != -1;
        }
    EXPECT_GT(puffsLive, 0u);
    EXPECT_GT(caught, 0) << "of " << puffsLive;
}

TEST_F(SampleVaults, SampleCarsHaveEffectTablesAndTheReset) {
    const Attrib::Key effects = StringToKey("effects");
    for (const char *name : {"vantor", "kestrel"}) {
        Attrib::Gen::pvehicle car(StringToKey(name));
        ASSERT_NE(car.GetConstCollection(), nullptr) << name;
        EXPECT_EQ(car.BEHAVIOR_MECHANIC_EFFECTS().mHash32, stringhash32("EffectsCar")) << name;
        EXPECT_EQ(car.BEHAVIOR_MECHANIC_RESET().mHash32, stringhash32("ResetCar")) << name;
        for (const char *table : {"OnHitWorld", "OnScrapeWorld", "OnHitObject", "OnScrapeObject",
                                  "OnHitGround", "OnScrapeGround", "OnBottomOut", "OnBottomScrape"}) {
            const Attrib::Attribute a = car.Get(StringToKey(table));
            ASSERT_GT(a.GetLength(), 0u) << name << " " << table;
            const auto &entry = a.Get<EffectLinkageRecord>(0);
            EXPECT_NE(entry.mSurface.GetCollection(), nullptr) << name << " " << table;
            ASSERT_NE(entry.mEffect.GetCollection(), nullptr) << name << " " << table;
            EXPECT_EQ(Attrib::GetCollectionClassKey(entry.mEffect.GetCollection()), effects);
            EXPECT_LT(entry.mMinSpeed, entry.mMaxSpeed) << name << " " << table;
        }
    }
    const Attrib::Gen::smackable strip(StringToKey("spikestrip"));
    ASSERT_NE(strip.GetConstCollection(), nullptr);
    EXPECT_TRUE(strip.SimplePhysics());
    ASSERT_EQ(strip.Num_BEHAVIORS(), 1u);
    EXPECT_EQ(strip.BEHAVIORS(0).mHash32, stringhash32("SpikeStrip"));

    // The car's bounds come with the race bundle, its type with the car database.
    int size = 0;
    void *bundle = bGetFile("TRACKS\\L6R_A.BUN", &size, 0x1040);
    ASSERT_NE(bundle, nullptr);
    bChunk *bounds = BoundsChunk(bundle, size);
    ASSERT_NE(bounds, nullptr);
    ASSERT_EQ(LoaderBounds(bounds), 1);
    LoadedCarInfo types(
        std::vector<CarTypeInfo>{CarInfoWriter::MakeCarType("vantor", CAR_USAGE_TYPE_RACING, "Racing")});
    TheCarLoader.MemoryPoolSize = 4000 * 1024;
    EventTest::Start();
    {
        UCOM::Factory<Sim::Param, Sim::IActivity, UCrc32>::Prototype kernel(SimTest::KernelName(),
                                                                            &SimTest::TestKernel::Construct);
        Sim::Init(SimTest::KernelName(), false);
        const UMath::Vector3 heading(0.0f, 0.0f, 1.0f), at(0.0f, 1.0f, 0.0f);
        VehicleParams params(nullptr, DRIVER_HUMAN, Attrib::Gen::pvehicle(StringToKey("vantor")), heading, at,
                             0);
        ISimable *made = UCOM::Factory<Sim::Param, ISimable, UCrc32>::CreateInstance(
            UCrc32(stringhash32("PVehicle")), params);
        ASSERT_NE(made, nullptr);
        auto *car = static_cast<PVehicle *>(made->QueryInterface<IVehicle>());
        ASSERT_NE(car, nullptr);
        const Behavior *fx = car->FindBehavior(UCrc32(BEHAVIOR_MECHANIC_EFFECTS.mHash32));
        const Behavior *reset = car->FindBehavior(UCrc32(BEHAVIOR_MECHANIC_RESET.mHash32));
        ASSERT_NE(fx, nullptr);
        ASSERT_NE(reset, nullptr);
        EXPECT_EQ(fx->GetSignature(), UCrc32(stringhash32("EffectsPlayer")));
        EXPECT_EQ(reset->GetSignature(), UCrc32(stringhash32("ResetCar")));
        EXPECT_NE(made->QueryInterface<IResetable>(), nullptr);
        made->Kill();
        Sim::Shutdown();
    }
    EventSys::ClearQueues(-1);
    PVehicle::CleanResources();
    // The car's render connection queued its ride in the car loader: let the
    // load finish and drop the cached entry while its car type still exists.
    EXPECT_TRUE(ServeUntil([] { return TheCarLoader.LoadingInProgress == 0; }));
    TheCarLoader.UnloadUnallocatedRideInfos(0);
    EXPECT_EQ(TheCarLoader.NumLoadedRideInfos, 0);
    TheCarLoader.MemoryPoolSize = 0;
    EXPECT_EQ(UnloaderBounds(bounds), 1);
    bFree(bundle);
}

// Both cars name a driving-camera record for every point of view; the chase
// views sit where the sample disc puts them and each record's picture
// vibration is on; paved and rough surfaces give road noise.
TEST_F(SampleVaults, SampleCarsHaveADrivingCameraPerPointOfView) {
    struct Pov {
        const Attrib::RefSpec &(Attrib::Gen::ecar::*ref)() const;
        const char *record;
    } povs[] = {{&Attrib::Gen::ecar::Camera_Bumper, "bumper"},
                {&Attrib::Gen::ecar::Camera_Hood, "hood"},
                {&Attrib::Gen::ecar::Camera_Close, "close"},
                {&Attrib::Gen::ecar::Camera_Far, "far"},
                {&Attrib::Gen::ecar::Camera_Drift, "drift"},
                {&Attrib::Gen::ecar::Camera_Staging, "staging"},
                {&Attrib::Gen::ecar::Camera_StagingSplit, "staging_split"},
                {&Attrib::Gen::ecar::Camera_Pause, "pause"},
                {&Attrib::Gen::ecar::Camera_Slotcar, "slotcar"},
                {&Attrib::Gen::ecar::Camera_Tuning, "tuning"}};
    for (const char *name : {"vantor", "kestrel"}) {
        const Attrib::Gen::ecar car(StringToKey(name));
        ASSERT_NE(car.GetConstCollection(), nullptr) << name;
        for (const Pov &p : povs) {
            const Attrib::Gen::camera cam((car.*p.ref)());
            ASSERT_NE(cam.GetConstCollection(), nullptr) << name << " " << p.record;
            EXPECT_STREQ(cam.CollectionName(), p.record) << name;
            EXPECT_GE(cam.Num_Fov(), 1u) << p.record;
            EXPECT_GT(cam.Fov(0).ValueMin[0], 30.0f) << p.record;
            const Attrib::Gen::cameravibration vibration(cam.Vibration());
            EXPECT_TRUE(vibration.Enable()) << p.record;
        }
    }
    struct Place {
        const char *record;
        float back, up;
        bool inside;
    } places[] = {{"close", 5.0f, 1.5f, false}, {"far", 7.5f, 2.0f, false}, {"hood", -0.6f, 1.15f, true}};
    for (const Place &p : places) {
        const Attrib::Gen::camera cam(StringToKey(p.record));
        ASSERT_NE(cam.GetConstCollection(), nullptr) << p.record;
        EXPECT_EQ(cam.Position(0).Type, CameraReaction_Base) << p.record;
        EXPECT_EQ(cam.Position(0).ValueMin[0], p.back) << p.record;
        EXPECT_EQ(cam.Height(0).ValueMin[0], p.up) << p.record;
        EXPECT_EQ(cam.IsHood() || cam.IsBumper(), p.inside) << p.record;
    }
    for (const char *surface : {"road", "asphalt", "grass", "cobble"}) {
        const Attrib::Gen::simsurface s(StringToKey(surface));
        ASSERT_EQ(s.Num_CAMERA_NOISE(), 2u) << surface;
        EXPECT_GT(s.CAMERA_NOISE(0), 0.0f) << surface;
        EXPECT_GT(s.CAMERA_NOISE(1), 0.0f) << surface;
    }
}

// The chase views of both cars reach enabled nitrous, braking, gear-change
// and impact tuning through their records; the drift, dodge and bend tuning
// read by name is there with ranges to divide by; and the close view pulls
// back under nitrous.
TEST_F(SampleVaults, ChaseCamerasReachTheirBehavioursTuning) {
    for (const char *name : {"vantor", "kestrel"}) {
        const Attrib::Gen::ecar car(StringToKey(name));
        ASSERT_NE(car.GetConstCollection(), nullptr) << name;
        for (const Attrib::RefSpec *ref : {&car.Camera_Close(), &car.Camera_Far(), &car.Camera_Drift()}) {
            const Attrib::Gen::camera cam(*ref);
            ASSERT_NE(cam.GetConstCollection(), nullptr) << name;
            const std::string pov = std::string(name) + " " + cam.CollectionName();
            const Attrib::Gen::cameranos nos(cam.Nos());
            EXPECT_TRUE(nos.Enable()) << pov;
            EXPECT_GT(nos.TimeIn(), 0.0f) << pov;
            EXPECT_GT(nos.PullBack(), 0.0f) << pov;
            EXPECT_TRUE(Attrib::Gen::camerabraking(cam.Braking()).Enable()) << pov;
            const Attrib::Gen::cameragearchange gear(cam.GearChange());
            EXPECT_TRUE(gear.Enable()) << pov;
            EXPECT_GT(gear.PositionMove().xMax, 0.0f) << pov;
            const Attrib::Gen::cameraimpact impact(cam.Impact());
            EXPECT_TRUE(impact.Enable()) << pov;
            EXPECT_GT(impact.PositionMove().xMax, 0.0f) << pov;
            EXPECT_GT(impact.HeightMove().xMax, 0.0f) << pov;
        }
    }
    const Attrib::Gen::cameradriftrace drift(StringToKey("default"));
    ASSERT_NE(drift.GetConstCollection(), nullptr);
    EXPECT_TRUE(drift.Enable());
    for (unsigned int i = 0; i < 2; ++i)
        EXPECT_LT(drift.SpeedToStartBlending(i), drift.SpeedToFullBlending(i)) << "race kind " << i;
    const Attrib::Gen::cameradodge dodge(StringToKey("default"));
    ASSERT_NE(dodge.GetConstCollection(), nullptr);
    EXPECT_TRUE(dodge.Enable());
    EXPECT_LT(dodge.CarsVelDiffMin(), dodge.CarsVelDiffMax());
    EXPECT_LT(dodge.CarsGapMin(), dodge.CarsGapMax());
    const Attrib::Gen::cameracorner corner(StringToKey("default"));
    ASSERT_NE(corner.GetConstCollection(), nullptr);
    EXPECT_EQ(corner.Num_NavDistTable(), 4u);
    EXPECT_LT(corner.NavDistSpeedMin(), corner.NavDistSpeedMax());
    EXPECT_LT(corner.SpeedMin(), corner.SpeedMax());
    EXPECT_LT(corner.InputAngleMin(), corner.InputAngleMax());

    const Attrib::Gen::ecar car(StringToKey("vantor"));
    const Attrib::Gen::camera close(car.Camera_Close());
    const Attrib::Gen::cameranos nos(close.Nos());
    CameraAnchor anchor;
    anchor.mIsNosEngaged = true;
    anchor.mVelMag = (nos.SpeedThreshold() + 10.0f) * 0.44703f;
    DCNos behaviour;
    const bVector3 accel(0, 0, 0);
    unsigned short fov = 10000;
    bVector3 up(0, 0, 1), eye(-5, 0, 1.5f), look(0, 0, 0);
    float damper = 0.0f;
    for (float t = 0.0f; t <= nos.TimeIn() + 0.1f; t += 1.0f / 60.0f) {
        fov = 10000;
        eye = bVector3(-5, 0, 1.5f);
        behaviour.Update(1.0f / 60.0f, true, false, &close, &anchor, &accel, &fov, &up, &eye, &look, &damper);
    }
    EXPECT_FLOAT_EQ(eye.x, -5.0f - nos.PullBack());
    EXPECT_GT(fov, 10000);
    DCBehaviorReleaseAttributes();
}

// A drift race reads both cars' low and high drift records (entries 3 and 4):
// without a rating a computer driver's estimate loses its spread, and
// without a points factor a player's drift points all count for nothing.
TEST_F(SampleVaults, SampleCarsRateTheirDriftRecords) {
    const uint32_t rating = Attrib::StringToKey("DRIFT_PERFORMANCE_RATING");
    const uint32_t factor = 0xCF986DB8u;
    for (const char *name : {"vantor", "kestrel"}) {
        Attrib::Gen::pvehicle car(StringToKey(name));
        ASSERT_NE(car.GetConstCollection(), nullptr) << name;
        float r[2] = {}, f[2] = {};
        for (unsigned int i = 0; i < 2; ++i) {
            const Attrib::Gen::vehicle record(car.vehicle(3 + i));
            ASSERT_NE(record.GetConstCollection(), nullptr) << name << " " << 3 + i;
            EXPECT_TRUE(record.Get(rating).Get<float>(0, r[i])) << name << " " << 3 + i;
            EXPECT_TRUE(record.Get(factor).Get<float>(0, f[i])) << name << " " << 3 + i;
            EXPECT_GT(r[i], 0.0f) << name;
            EXPECT_LE(r[i], 1.0f) << name;
            EXPECT_GT(f[i], 0.0f) << name;
        }
        // The high end drifts better.
        EXPECT_GT(r[1], r[0]) << name;
    }
}

// A reward marker's part goes into the car's inventory; the marker list
// never offers the sample's stock parts (tier 0).
TEST_F(SampleVaults, AMarkersPartGoesIntoTheCarsInventory) {
    const std::vector<SampleCar> cars = SampleCars();
    ASSERT_FALSE(cars.empty());
    LoadedCarInfo info(CompileSampleCars(cars));
    DALTest::EnsureMemcard();
    FEPlayerCarDB &stable = DALTest::EnsureProfile().GetCarStable();
    stable.Default();
    const FECarRecord *stock = stable.GetStockCarRecord(Attrib::StringHash32(cars[0].name.c_str()));
    ASSERT_NE(stock, nullptr);
    DALVehicleCommands::CreateCustomizableCar buy(stock->Handle, DALVehicleCommands::MODE_GRIP);
    gTheDALManager.HandleCommand(&buy, -1);
    const FECarRecord *car = stable.GetCarRecordByHandle(buy.newCar);
    ASSERT_NE(car, nullptr);
    FECustomizationRecord *record = stable.GetCustomizationRecordByHandle(car->Customization);
    ASSERT_NE(record, nullptr);

    const auto slot = static_cast<CAR_SLOT_ID>(GetCarSlotIDFromName(cars[0].slots[0].c_str()));
    DBCarPart part{};
    ASSERT_TRUE(CarPartDB.GetCarPart(part, "test", car->GetType(), slot, -1, 0u));
    ASSERT_TRUE(part.isValid);
    ASSERT_EQ(part.GetUpgradeLevel(), 0);
    EXPECT_FALSE(record->IsPartInInventory(&part));
    DALVehicleCommands::GetMarkerPartList offered(buy.newCar, slot, 3);
    gTheDALManager.HandleCommand(&offered, -1);
    EXPECT_TRUE(offered.mVector.empty()) << "tier 0 parts are never offered";

    FEMarkerManager &markers = *FEMarkerManager::sInstance;
    const FEMarkerManager::PackageMarkerInfo package{0, slot, static_cast<int>(part.GetPartNameHash())};
    markers.SetPackageMarkerInfo(FEMarkerManager::BASKET_WIN, buy.newCar, package);
    markers.AddPlayerMarker(FEMarkerManager::MARKER_PERFORMANCEPART, part.GetPartNameHash(), buy.newCar,
                            FEMarkerManager::BASKET_WIN);
    EXPECT_TRUE(record->IsPartInInventory(&part));
    markers.ClearPackageMarkerInfo(FEMarkerManager::BASKET_WIN);
    stable.DeleteAllCars();
}

// A race day of the disc's first tier won with the hatch as the career's
// grip car: the hatch's engine package (tier 1 in data/cars) is offered from
// part level 1 up, and the win's part reward, sure at level 1 in that tier,
// awards it for the car.
TEST_F(SampleVaults, AWonRaceDaysPartRewardIsTheHatchsEnginePackage) {
    EventTest::Start();
    SampleGameplayManager manager;
    ASSERT_NE(GManager::Get(), nullptr);
    LoadedCarInfo info(CompileSampleCars(SampleCars()));
    DALTest::EnsureMemcard();
    FEPlayerCarDB &stable = DALTest::EnsureProfile().GetCarStable();
    stable.Default();
    const FECarRecord *stock = stable.GetStockCarRecord(Attrib::StringHash32("kestrel"));
    ASSERT_NE(stock, nullptr);
    DALVehicleCommands::CreateCustomizableCar buy(stock->Handle, DALVehicleCommands::MODE_GRIP);
    gTheDALManager.HandleCommand(&buy, -1);
    ASSERT_NE(stable.GetCarRecordByHandle(buy.newCar), nullptr);
    const uint32_t stage1 = bStringHash("kestrel_KIT00_STAGE1");
    for (int level : {0, 1, 4}) {
        DALVehicleCommands::GetMarkerPartList offered(buy.newCar, CARSLOTID_ENGINE_PACKAGE, level);
        gTheDALManager.HandleCommand(&offered, -1);
        ASSERT_EQ(offered.mVector.size(), level >= 1 ? 1u : 0u) << level;
        if (level >= 1) {
            EXPECT_EQ(offered.mVector[0].partNameHash, stage1);
        }
    }

    using M = FEMarkerManager;
    namespace R = DALRewardsCommands;
    FEMarkerManager::Init();
    M *markers = M::sInstance;
    markers->Default();
    FE::Career::FECareer::sInstance->Default();
    FE::Career::FECareer::sInstance->SetCarHandle(buy.newCar, 0, FE::Career::HUBTYPE_CAREER,
                                                  FE::Career::INT_GRIP_CAR);
    GameplayTest::StandAloneCareer game;
    game.AddTier(0x446F3129u);
    game.AddHub(0x055DB9CAu);
    GHub &day = *game.GetHub(0x055DB9CAu);
    day.SetTier(game.GetTier(0x446F3129u));
    game.StandAt(&day);
    const uint32_t seed = bDefaultSeed;
    bDefaultSeed = 11;
    R::PushRewards(M::BASKET_WIN, R::kWinGroup);
    int parts = 0;
    for (int i = 0; i < markers->GetNumMarkersForLaterSelection(M::BASKET_WIN); ++i) {
        M::ePossibleMarker kind = M::MARKER_NONE;
        uint32_t p1 = 0, p2 = 0;
        markers->GetMarkerForLaterSelection(M::BASKET_WIN, i, &kind, &p1, &p2);
        if (kind != M::MARKER_PERFORMANCEPART)
            continue;
        ++parts;
        EXPECT_EQ(p1, stage1);
        EXPECT_EQ(p2, buy.newCar);
    }
    EXPECT_EQ(parts, 1) << "one stable car, one part";
    M::PackageMarkerInfo package{};
    ASSERT_TRUE(markers->GetPackageMarkerInfo(M::BASKET_WIN, buy.newCar, package));
    EXPECT_EQ(package.partLevel, 1);
    EXPECT_EQ(package.slotID, CARSLOTID_ENGINE_PACKAGE);
    bDefaultSeed = seed;
    game.StandAt(nullptr);
    markers->Default();
    FE::Career::FECareer::sInstance->Default();
    stable.DeleteAllCars();
    EventSys::ClearQueues(-1);
}

// A car made from a preset owns the preset's parts.
TEST_F(SampleVaults, ACarMadeFromAPresetOwnsItsParts) {
    LoadedCarInfo info(CompileSampleCars(SampleCars()));
    DALTest::EnsureMemcard();
    FEPlayerCarDB &stable = DALTest::EnsureProfile().GetCarStable();
    stable.Default();
    const FECarRecord *preset = stable.GetPresetCarRecord(0xA49599E5u);
    ASSERT_NE(preset, nullptr);
    DALVehicleCommands::CreateCustomizableCar make(preset->Handle, DALVehicleCommands::MODE_DRIFT);
    gTheDALManager.HandleCommand(&make, -1);
    const FECarRecord *car = stable.GetCarRecordByHandle(make.newCar);
    ASSERT_NE(car, nullptr);
    const FECustomizationRecord *record = stable.GetCustomizationRecordByHandle(car->Customization);
    ASSERT_NE(record, nullptr);
    DBCarPart hood{};
    ASSERT_TRUE(
        CarPartDB.GetCarPart(hood, "test", car->GetType(), StringToKey("vantor_HOOD"), 0, CARSLOTID_HOOD));
    EXPECT_TRUE(record->IsPartInInventory(&hood));
    DBCarPart spoiler{};
    ASSERT_TRUE(CarPartDB.GetCarPart(spoiler, "test", car->GetType(), StringToKey("vantor_SPOILER"), 0,
                                     CARSLOTID_SPOILER));
    EXPECT_FALSE(record->IsPartInInventory(&spoiler)) << "only the preset's parts";
    stable.DeleteAllCars();
}

// A car's tier by blueprint: the same as the stable keeps for the car's
// blueprint, one-based.
TEST_F(SampleVaults, ACustomisableCarsTierIsTheStablesOneBased) {
    Physics::Info::Init();
    const std::vector<SampleCar> cars = SampleCars();
    LoadedCarInfo info(CompileSampleCars(cars));
    DALTest::EnsureMemcard();
    FEPlayerCarDB &stable = DALTest::EnsureProfile().GetCarStable();
    stable.Default();
    for (const SampleCar &c : cars) {
        const FECarRecord *stock = stable.GetStockCarRecord(Attrib::StringHash32(c.name.c_str()));
        ASSERT_NE(stock, nullptr) << c.name;
        for (const auto mode : {DALVehicleCommands::MODE_GRIP, DALVehicleCommands::MODE_DRAG}) {
            DALVehicleCommands::CreateCustomizableCar buy(stock->Handle, mode);
            gTheDALManager.HandleCommand(&buy, -1);
            FECarRecord *car = stable.GetCarRecordByHandle(buy.newCar);
            ASSERT_NE(car, nullptr);
            car->UpdateCarTier();
            DALVehicleCommands::GetTierForCustomizableCar tier(buy.newCar, mode);
            gTheDALManager.HandleCommand(&tier, -1);
            EXPECT_EQ(tier.mTier, car->GetCustomizationRec()->mBlueprintTier[0] + 1) << c.name << " " << mode;
            EXPECT_GE(tier.mTier, 1);
            EXPECT_LE(tier.mTier, 3);
        }
    }
    DALVehicleCommands::GetTierForCustomizableCar none(0xABCDEFu, DALVehicleCommands::MODE_GRIP);
    EXPECT_EQ(none.mPVehicle.GetConstCollection(), nullptr);
    stable.DeleteAllCars();
}

// The disc's part and kit prices: the drift hub car's hood is priced by its
// list (2500) and adds to the coupe's cost (24000) with its stock kit (1500);
// the hatch's stock look is all kit parts, which add nothing but the kit. A
// shared blueprint costs the parts and the kit the target car does not own,
// until it is applied.
TEST_F(SampleVaults, ACarsPartsKitAndASharedBlueprintArePricedFromTheDisc) {
    LoadedCarInfo info(CompileSampleCars(SampleCars()));
    DALTest::EnsureMemcard();
    FEPlayerCarDB &stable = DALTest::EnsureProfile().GetCarStable();
    stable.Default();
    auto make = [&](const FECarRecord *from, DALVehicleCommands::RaceMode mode) {
        EXPECT_NE(from, nullptr);
        DALVehicleCommands::CreateCustomizableCar command(from ? from->Handle : 0, mode);
        gTheDALManager.HandleCommand(&command, -1);
        EXPECT_NE(stable.GetCarRecordByHandle(command.newCar), nullptr);
        return command.newCar;
    };
    const uint32_t drift = make(stable.GetPresetCarRecord(0xA49599E5u), DALVehicleCommands::MODE_DRIFT);
    const uint32_t hatch =
        make(stable.GetStockCarRecord(Attrib::StringHash32("kestrel")), DALVehicleCommands::MODE_GRIP);
    const uint32_t coupe =
        make(stable.GetStockCarRecord(Attrib::StringHash32("vantor")), DALVehicleCommands::MODE_GRIP);

    EXPECT_EQ(DALVehicleCommands::GetCarPartsValue(drift, BLUEPRINT1), 2500);
    EXPECT_EQ(DALVehicleCommands::GetCarBodyKitsValue(drift, BLUEPRINT1), 1500);
    EXPECT_EQ(DALVehicleCommands::GetCarFullValue(drift, BLUEPRINT1), 24000 + 2500 + 1500);
    DALVehicleCommands::GetResaleValue resale(drift, BLUEPRINT1);
    gTheDALManager.HandleCommand(&resale, -1);
    EXPECT_EQ(resale.mValue, 0.4f * 24000.0f + 0.2f * 2500.0f + 0.1f * 1500.0f);
    EXPECT_EQ(DALVehicleCommands::GetCarPartsValue(drift, BLUEPRINT2), 0) << "an empty blueprint";
    EXPECT_EQ(DALVehicleCommands::GetCarPartsValue(hatch, BLUEPRINT1), 0);
    EXPECT_EQ(DALVehicleCommands::GetCarFullValue(hatch, BLUEPRINT1), 9500 + 1500) << "the hatch's stock kit";
    // The coupe sends its torque to the rear, the hatch to all four wheels.
    for (const auto &[car, drivetrain] : {std::pair{coupe, DALVehicleCommands::DRIVETRAIN_RWD},
                                          std::pair{hatch, DALVehicleCommands::DRIVETRAIN_AWD}}) {
        DALVehicleCommands::GetCareerOrSharedCarInfo info(car);
        gTheDALManager.HandleCommand(&info, -1);
        EXPECT_EQ(info.mCarInfo.drivetrain, drivetrain) << car;
    }

    auto costTo = [&](uint32_t to) {
        DALVehicleCommands::GetApplySharedBlueprintCost cost(drift, to, BLUEPRINT2);
        gTheDALManager.HandleCommand(&cost, -1);
        return cost.cost;
    };
    EXPECT_EQ(costTo(hatch), 2500) << "every car owns its stock kit";
    // Stripped to its base kit, the shared car costs that kit too.
    FECustomizationRecord *shared = stable.GetCarRecordByHandle(drift)->GetCustomizationRec();
    ASSERT_NE(shared, nullptr);
    shared->SetBodykitInstalled(BLUEPRINT1, KIT_TYPE_BASE, 0);
    EXPECT_EQ(DALVehicleCommands::GetCarBodyKitsValue(drift, BLUEPRINT1), 600);
    EXPECT_EQ(costTo(hatch), 2500 + 600);
    EXPECT_EQ(costTo(coupe), 2500 + 600);
    DALVehicleCommands::ApplySharedBlueprintToCar apply(drift, coupe, BLUEPRINT2);
    gTheDALManager.HandleCommand(&apply, -1);
    ASSERT_TRUE(apply.result);
    EXPECT_EQ(costTo(coupe), 0) << "the coupe owns the hood and the kit now";
    EXPECT_EQ(DALVehicleCommands::GetCarPartsValue(coupe, BLUEPRINT2), 2500);
    EXPECT_EQ(DALVehicleCommands::GetCarBodyKitsValue(coupe, BLUEPRINT2), 600);
    EXPECT_EQ(costTo(hatch), 2500 + 600) << "the hatch does not";
    stable.DeleteAllCars();
}

// Game audio's collection: seven locales, nine event-system images, and
// module banks built by modbank under the folders the phases read them from.
TEST_F(SampleVaults, TheAudioCollectionNamesFilesOfTheDisc) {
    const Attrib::Gen::audiosystem audio(Attrib::StringHash32("torqueway"));
    ASSERT_NE(audio.GetConstCollection(), nullptr);
    ASSERT_EQ(audio.Num_Locales(), 7u);
    for (unsigned i = 0; i < 7; ++i)
        EXPECT_NE(Attrib::Gen::audiosystem(audio.Locales(i)).GetConstCollection(), nullptr) << i;
    const std::filesystem::path sound = std::filesystem::path(std::getenv("TW_BUILD_DIR")) / "SOUND";
    auto file = [&](const char *folder, const Attrib::StringKey &name) {
        std::string upper = name.GetString() ? name.GetString() : "";
        for (char &c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return sound / folder / upper;
    };
    ASSERT_EQ(audio.Num_EvtSys(), 9u);
    for (unsigned i = 0; i < 9; ++i)
        EXPECT_TRUE(std::filesystem::exists(file("EVT_SYS", audio.EvtSys(i)))) << i;
    struct Bank {
        const char *folder;
        Attrib::StringKey name;
    } const banks[] = {
        {"FE", audio.DARU_FEBanks(0)},
        {"GLOBAL", audio.DARU_FEBanks(1)},
        {"IG_GLOBAL", audio.DARU_MiscBanks(0)},
        {"IG_GLOBAL", audio.DARU_RNBanks(0)},
        {"IG_GLOBAL", audio.DARU_StitchBanks(0)},
        {"IG_GLOBAL", audio.DARU_WNBanks(0)},
        {"SKIDS", audio.DARU_SkidBanks(0)},
    };
    for (const Bank &b : banks) {
        std::ifstream in(file(b.folder, b.name), std::ios::binary);
        char magic[4] = {};
        in.read(magic, 4);
        EXPECT_TRUE(in.good()) << file(b.folder, b.name);
    }
    EXPECT_STREQ(audio.ROUTEWEAVER_MapFile(0).GetString(), "TORQUEWAY.map");
    // The music project and its stream, read after the paths of the layout.
    EXPECT_STREQ(audio.ROUTEWEAVER_MusFile().GetString(), "TORQUEWAY.MUS");
    for (const Attrib::StringKey &music : {audio.ROUTEWEAVER_MapFile(0), audio.ROUTEWEAVER_MusFile()})
        EXPECT_GT(std::filesystem::file_size(file("RWDATA", music)), 72u) << music.GetString();
}

// The sculpt sliders take their slow and fast steps from the front end's
// "customization" settings: the fast step is the larger.
TEST_F(SampleVaults, TheSculptSlidersStepsComeFromTheCustomizationSettings) {
    const Attrib::Gen::frontend settings(StringToKey("customization"));
    ASSERT_NE(settings.GetConstCollection(), nullptr);
    AS_Slider slider(0, 0, FeCust::REGION_FRONT_BUMPER, 0.5f);
    EXPECT_FLOAT_EQ(slider.mSlowIncrement, static_cast<float>(settings.slow_increment()) * 0.01f);
    EXPECT_FLOAT_EQ(slider.mFastIncrement, static_cast<float>(settings.fast_increment()) * 0.01f);
    EXPECT_GT(slider.mSlowIncrement, 0.0f);
    EXPECT_GT(slider.mFastIncrement, slider.mSlowIncrement);
    EXPECT_FLOAT_EQ(slider.GetSlider().GetIncrement(), slider.mSlowIncrement) << "the widget steps slowly";
}
