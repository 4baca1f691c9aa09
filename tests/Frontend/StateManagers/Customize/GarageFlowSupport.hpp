/*
 * Gives tests a working car stable without a real career behind it. The text built from a short
 * car list is loaded as the vehicle database when the fixture is constructed; SetUp then resets
 * the stable from it and puts the in-memory career into the DAL manager's career slot. Code under
 * test reaches that career through the manager, while tests read and write its static fields
 * directly. TearDown must put back the saved interface and game flow state, because both live in
 * globals that outlast the fixture.
 */
#pragma once
// A garage for the car lot's and the customise flow's tests: a stable of
// priced stock cars (front, rear and all-wheel drive), the sample disc's
// garage packages, and a career that answers the cash, the car unlocks and
// the tutorial movie as the test sets them.

#include "tests/Database/CarDatabaseSupport.hpp"
#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Frontend/MenuScreens/ControlsRig.hpp"
#include "tests/Support/DALSupport.hpp"

#include "AttribSys/AttribHash.hpp"
#include "Database/DAL/DALCareer.hpp"
#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALVehicleCommands.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"
#include "Database/VehicleDB.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Misc/GameFlow.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace GarageTest {

// The career's cash (with how it was written), unlocks and movie flag.
class Career : public DALInterface {
public:
    Career() : DALInterface(DAL_INTERFACE_CAREER) {}
    // i1 is a frontend key for the unlock query and a car handle for the damage cost; cash and the
    // movie flag ignore it. An id outside the switch returns false and leaves out untouched.
    bool GetInt(int id, int &out, int i1, int, int) override {
        switch (id) {
        case DAL_CAREER_CASH:
            out = sCash;
            return true;
        case DAL_CAREER_IS_CAR_UNLOCKED:
            out = sLocked.count(static_cast<uint32_t>(i1)) ? 0 : 1;
            return true;
        case INT_CAREER_CUSTOMIZATION_MOVIE_SEEN:
            out = sMovieSeen;
            return true;
        case DAL_CAREER_DAMAGE_COST_CARHANDLE:
            // Being in the map decides, not the amount: a car recorded with 0.0 damage still costs
            // sDamageCost.
            out = sDamage.count(static_cast<uint32_t>(i1)) ? sDamageCost : 0;
            return true;
        default:
            return false;
        }
    }
    // Cash written here counts in sCashSets and cash added by IncrementInt in sCashIncrements, so
    // a test can tell an absolute write from a relative one.
    bool SetInt(int id, int value, int, int, int) override {
        if (id == DAL_CAREER_CASH) {
            sCash = value;
            ++sCashSets;
            return true;
        }
        if (id == INT_CAREER_CUSTOMIZATION_MOVIE_SEEN) {
            sMovieSeen = value;
            return true;
        }
        return false;
    }
    bool IncrementInt(int id, int amount, int, int, int) override {
        if (id != DAL_CAREER_CASH)
            return false;
        sCash += amount;
        ++sCashIncrements;
        return true;
    }
    bool GetFloat(int id, float &out, int i1, int, int) override {
        if (id != DAL_CAREER_FLOAT_DAMAGE_CARHANDLE)
            return false;
        // Uses find because operator[] would add an entry for an undamaged car, and GetInt would
        // then charge for it.
        auto it = sDamage.find(static_cast<uint32_t>(i1));
        out = it == sDamage.end() ? 0.0f : it->second;
        return true;
    }
    bool SetFloat(int id, float value, int i1, int, int) override {
        if (id != DAL_CAREER_FLOAT_DAMAGE_CARHANDLE)
            return false;
        sDamage[static_cast<uint32_t>(i1)] = value;
        return true;
    }
    // The fields are static and keep their values from one test to the next, so SetUp has to reset
    // them.
    static inline std::map<uint32_t, float> sDamage; // by car handle
    static inline int sDamageCost = 0;
    static inline int sCash = 0;
    static inline int sCashSets = 0;
    static inline int sCashIncrements = 0;
    static inline int sMovieSeen = 1;
    static inline std::set<uint32_t> sLocked; // frontend keys
};

// The split is text because it is pasted into the database as written.
struct StockCar {
    const char *name;
    const char *split; // torque split: 1 front, 0 rear, between all-wheel
    int cost;
};

// For each car, writes its record with a price and a vehicle collection of the same name holding
// the split, then closes with one list naming the cars in the order given.
inline std::string Collections(std::initializer_list<StockCar> cars) {
    std::string text = "class vehicle layout 352\nfield TORQUE_SPLIT float layout 280\n", list;
    for (const StockCar &c : cars) {
        std::string car = CarDatabase::Car(c.name, 0);
        const std::string at = "\nIsCustomizable 1\n";
        // The anchor line must be in the car's text: a failed find returns npos, and adding the
        // length wraps it to a small offset in the wrong place.
        car.insert(car.find(at) + at.size(), "Cost " + std::to_string(c.cost) + "\n");
        text += car + "vehicle vehicle " + c.name + "\ncollection vehicle " + c.name + "\nTORQUE_SPLIT " +
                c.split + "\n";
        list += std::string(" pvehicle ") + c.name;
    }
    return text + "collection car_list 0xCDCA884C\nStockCars" + list + "\n";
}

class Garage : public ::testing::Test {
protected:
    Garage()
        : mDb(Collections(
              {{"front", "1", 1000}, {"rear", "0", 2500}, {"four", "0.5", 4000}, {"rear2", "0", 900}})) {}
    void SetUp() override {
        ASSERT_TRUE(mDb.Ok()) << mDb.mError;
        EventTest::Start();
        DALTest::EnsureOptions();
        mStable = &DALTest::EnsureProfile().GetCarStable();
        mStable->Default();
        mSaved = gTheDALManager.mInterfaces[DAL_INTERFACE_CAREER];
        gTheDALManager.mInterfaces[DAL_INTERFACE_CAREER] = &mCareer;
        Career::sCash = 0;
        Career::sCashSets = Career::sCashIncrements = 0;
        Career::sMovieSeen = 1;
        Career::sLocked.clear();
        Career::sDamage.clear();
        Career::sDamageCost = 0;
        mFlowState = TheGameFlowManager.CurrentGameFlowState;
        TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_IN_FRONTEND;
        FEMarkerManager::Init();
        FEMarkerManager::sInstance->Default();
        for (const char *p : {"FECarLot.fng", "FE_ModeSelect.fng", "FeDialog.fng", "FECarsBlueprints.fng"})
            ASSERT_TRUE(mRig.AddSample(p));
        mRig.TakeQueuedCommands();
    }
    void TearDown() override {
        // mCareer dies with the fixture, so the slot must stop pointing at it first.
        gTheDALManager.mInterfaces[DAL_INTERFACE_CAREER] = mSaved;
        TheGameFlowManager.CurrentGameFlowState = mFlowState;
        FEMarkerManager::sInstance->Default();
        // Still null if SetUp stopped at the database check, as googletest runs TearDown even
        // then.
        if (mStable)
            mStable->DeleteAllCars();
        EventSys::Flush(0);
        EventSys::ClearQueues(-1);
    }
    // Looks the record up by the hash of its name and answers 0 when the stable has none.
    uint32_t Stock(const char *name) const {
        const FECarRecord *r = mStable->GetStockCarRecord(Attrib::StringHash32(name));
        return r ? r->Handle : 0;
    }
    // Buys through the DAL command, as the game would, and returns the handle the command leaves
    // in newCar.
    uint32_t Buy(const char *name, DALVehicleCommands::RaceMode mode) {
        DALVehicleCommands::CreateCustomizableCar buy(Stock(name), mode);
        gTheDALManager.HandleCommand(&buy, -1);
        return buy.newCar;
    }
    int NumCustomizable() {
        DALVehicleCommands::GetCustomizableCars cars;
        gTheDALManager.HandleCommand(&cars, -1);
        return static_cast<int>(cars.mVector.size());
    }
    // The shared dialog built, so that its buttons have their hashes.
    void Dialog() { ASSERT_NE(mRig.Push(FEDialogScreen::kPackageName), nullptr); }

    // Declared before the rig and the career, so it is built before them and destroyed after them.
    CarDatabase::Loaded mDb;
    Controls::Rig mRig;
    Career mCareer;
    DALInterface *mSaved = nullptr;
    GameFlowState mFlowState = GAMEFLOW_STATE_NONE;
    FEPlayerCarDB *mStable = nullptr;
};

} // namespace GarageTest
