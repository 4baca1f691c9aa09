#pragma once
// A stable coupe being customised: the test's attribute database (the
// stable's classes and the coupe with a part list "car_parts coupe"), the
// coupe's car type, a bought copy of it and the customisation manager
// active on its first blueprint; all gone with the object.

#include "Database/CarDatabaseSupport.hpp"
#include "Database/DAL/DALVehicleCommands.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Support/CarInfoSupport.hpp"
#include "Support/DALSupport.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace CustomizedCar {

// The coupe's collections, its car collection naming "car_parts coupe".
inline std::string Coupe() {
    std::string car = CarDatabase::Car("coupe", 0);
    car.replace(car.find("isStandardDef 1\n"), 16, "isStandardDef 1\nparts car_parts coupe\n");
    return car + "collection car_list 0xCDCA884C\nStockCars pvehicle coupe\n";
}

// The coupe's car type, with a part pack of the coupe's when given.
inline std::vector<uint8_t> CoupeCarInfo(CarInfoWriter::PartPack *pack = nullptr) {
    using namespace CarInfoWriter;
    ChunkWriter w;
    AddCarTypeChunk(w, {MakeCarType("coupe", CAR_USAGE_TYPE_RACING, "Racing")});
    AddSlotTypeChunk(w, OwnTypeSlotRows(), {});
    if (pack)
        pack->Write(w);
    return w.Bytes();
}

inline const Attrib::Collection *PartCollection(const char *name) {
    return Attrib::FindCollection(Attrib::StringToKey("car_part"), Attrib::StringToKey(name));
}

// A part handle of attributes only: the collection at a kit.
inline DBCarPart Handle(const char *name, uint16_t kit = 0) {
    DBCarPart p{};
    p.isValid = 1;
    p.partAttributes.set(PartCollection(name));
    p.kitNum = kit;
    return p;
}

class Fixture : public ::testing::Test {
protected:
    explicit Fixture(const std::string &collections, const std::vector<uint8_t> &carInfo = CoupeCarInfo(),
                     const std::string &classes = CarDatabase::Classes())
        : mDb(collections + Coupe(), classes), mInfo(carInfo) {}
    void SetUp() override {
        ASSERT_TRUE(mDb.Ok()) << mDb.mError;
        gCarCustomizeManager.DeActivate();
        ShoppingCart::ClearAllCarts();
        FEPlayerCarDB &stable = DALTest::EnsureProfile().GetCarStable();
        stable.Default();
        const FECarRecord *stock = stable.GetStockCarRecord(Attrib::StringHash32("coupe"));
        ASSERT_NE(stock, nullptr);
        DALVehicleCommands::CreateCustomizableCar buy(stock->Handle, DALVehicleCommands::MODE_GRIP);
        gTheDALManager.HandleCommand(&buy, -1);
        mCar = stable.GetCarRecordByHandle(buy.newCar);
        ASSERT_NE(mCar, nullptr);
        mRecord = mCar->GetCustomizationRec();
        ASSERT_NE(mRecord, nullptr);
        gCarCustomizeManager.Activate(mCar->Handle, BLUEPRINT1);
        ASSERT_EQ(gCarCustomizeManager.TuningCar, mCar);
    }
    void TearDown() override {
        gCarCustomizeManager.DeActivate();
        gCarCustomizeManager.TuningCar = nullptr;
        // The manager's vehicle collection goes before the test's database.
        gCarCustomizeManager.ThePVehicle =
            Attrib::Gen::pvehicle(static_cast<const Attrib::Collection *>(nullptr));
        gCarCustomizeManager.ClearPreviewPartStack(PLAYER_1);
        ShoppingCart::ClearAllCarts();
        DALTest::EnsureProfile().GetCarStable().DeleteAllCars();
    }

    CarDatabase::Loaded mDb;
    LoadedCarInfo mInfo;
    FECarRecord *mCar = nullptr;
    FECustomizationRecord *mRecord = nullptr;
};

} // namespace CustomizedCar
