// The car stable: its rebuild from the attribute database, the car limits,
// the part pool, and its image in the career file, whole or damaged.
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Database/DAL/DALMemcard.hpp"
#include "Database/FEUserProfile.hpp"
#include "Database/VehicleDB.hpp"
#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Frontend/MemoryCard/MemcardManager.hpp"
#include "Nokra/bStringHash.hpp"
#include "Sequencer/PrintCapture.hpp"
#include "FEng/FEHash.hpp"
#include "Support/DALSupport.hpp"
#include "World/RideInfo.hpp"
#include "Support/LanguageSupport.hpp"
#include "Database/CarDatabaseSupport.hpp"

using namespace Qiv::Memcard;

namespace {

// Gives six cars in the end. The presets yield the debug car (COBALTFPBLUE), coupe_drift as a
// preset and hatch_bonus as a bonus car, while hatch_hidden yields none. The list names four stock
// cars, but "lost" has no collections, which leaves coupe, hatch and proto.
std::string SampleCars() {
    return CarDatabase::Car("coupe", 0) + CarDatabase::Car("hatch", 2) + CarDatabase::Car("proto", 3) +
           CarDatabase::Preset("COBALTFPBLUE", "coupe", 2) + CarDatabase::Preset("coupe_drift", "coupe", 0) +
           CarDatabase::Preset("hatch_bonus", "hatch", 1) + CarDatabase::Preset("hatch_hidden", "hatch", 3) +
           "collection car_list 0xCDCA884C\nStockCars pvehicle coupe pvehicle hatch pvehicle proto pvehicle "
           "lost\n";
}

// The constructor already fills the stable from the loaded database, so a Loaded has to exist
// first. The object goes on the heap because its saved image alone takes 293,816 bytes.
std::unique_ptr<FEPlayerCarDB> NewStable() {
    return std::make_unique<FEPlayerCarDB>();
}

// A car counts when it has all the given bits, not just one of them, so a list and a region can be
// asked for together.
int Count(FEPlayerCarDB &db, uint32_t bits) {
    int n = 0;
    for (const FECarRecord &c : db.CarTable)
        if (!c.IsFree() && (c.FilterBits & bits) == bits)
            ++n;
    return n;
}

TEST(CarStable, DefaultBuildsTheDebugPresetBonusAndStockCars) {
    CarDatabase::Loaded db(SampleCars());
    ASSERT_TRUE(db.Ok()) << db.mError;
    EXPECT_TRUE(IsCarValidForThisPlatform("coupe"));
    EXPECT_FALSE(IsCarValidForThisPlatform("Coupe")) << "names match exactly";
    EXPECT_FALSE(IsCarValidForThisPlatform("lost"));
    auto stable = NewStable();
    const FECarRecord *debug = stable->GetCarRecordByHandle(FEPlayerCarDB::kDebugCarHandle);
    ASSERT_NE(debug, nullptr);
    // Debug, preset and bonus cars share the upper bits 0xF0000 and differ in the low ones: 0x20,
    // 0x10 and 0x08.
    EXPECT_EQ(debug->FilterBits, 0xF0020u);
    EXPECT_EQ(debug->PresetKey, Attrib::StringHash32("COBALTFPBLUE"));
    // Filters 0 and 1 make preset and bonus cars; 2 and 3 are left out.
    const FECarRecord *drift = stable->GetPresetCarRecord(Attrib::StringHash32("coupe_drift"));
    ASSERT_NE(drift, nullptr);
    // A preset car's handle is the hash of its preset's name, which lets the two lookups by name
    // hash below show that a preset made no car of its own.
    EXPECT_EQ(drift->Handle, Attrib::StringHash32("coupe_drift"));
    EXPECT_EQ(drift->FilterBits, 0xF0010u);
    const FECarRecord *bonus = stable->GetPresetCarRecord(Attrib::StringHash32("hatch_bonus"));
    ASSERT_NE(bonus, nullptr);
    EXPECT_EQ(bonus->FilterBits, 0xF0008u);
    EXPECT_EQ(stable->GetCarRecordByHandle(Attrib::StringHash32("hatch_hidden")), nullptr);
    EXPECT_EQ(stable->GetCarRecordByHandle(Attrib::StringHash32("COBALTFPBLUE")), nullptr);
    // Stock cars: their region and list from their frontend collection; the
    // missing vehicle is skipped.
    const FECarRecord *coupe = stable->GetStockCarRecord(Attrib::StringHash32("coupe"));
    ASSERT_NE(coupe, nullptr);
    EXPECT_EQ(coupe->FilterBits, FE_CAR_FILTER_LIST_STOCK | FE_CAR_FILTER_REGION_AMERICA);
    const FECarRecord *hatch = stable->GetStockCarRecord(Attrib::StringHash32("hatch"));
    ASSERT_NE(hatch, nullptr);
    EXPECT_EQ(hatch->FilterBits, FE_CAR_FILTER_LIST_STOCK | FE_CAR_FILTER_REGION_JAPAN);
    EXPECT_EQ(stable->GetStockCarRecord(Attrib::StringHash32("proto")), nullptr) << "region 3 is a debug car";
    EXPECT_EQ(Count(*stable, FE_CAR_FILTER_LIST_DEBUG | FE_CAR_FILTER_REGION_DEBUG), 2)
        << "proto and the debug car";
    // The debug car, coupe_drift, hatch_bonus, coupe, hatch and proto.
    EXPECT_EQ(stable->GetNumCars(0xFFFFFFFF), 6);
    EXPECT_EQ(stable->mInitializingCarStable, 0u);
    EXPECT_EQ(stable->LastAwardedKingCarHistoryCarHandle, 0xFFFFFFFFu);
    // A preset car's ride is its preset's; a customised car's its blueprint's.
    RideInfo ride;
    stable->BuildRideForPlayer(Attrib::StringHash32("coupe_drift"), 0, &ride, BLUEPRINT1);
    EXPECT_EQ(ride.GetBluePrintType(), BLUEPRINT_GRIP) << "the preset's blueprint 0";
    // The owned car is a new record with its own customisation record, found through the index in
    // its Customization field.
    FECarRecord *owned = stable->CreateNewCustomCar(coupe->Handle);
    ASSERT_NE(owned, nullptr);
    FECustomizationRecord *rec = stable->GetCustomizationRecordByHandle(owned->Customization);
    // Only the second blueprint is changed, so reading DRAG back shows that the ride is built from
    // the blueprint asked for.
    rec->mBluePrint[BLUEPRINT2].bluePrintType = BLUEPRINT_DRAG;
    stable->BuildRideForPlayer(owned->Handle, 0, &ride, BLUEPRINT2);
    EXPECT_EQ(ride.GetBluePrintType(), BLUEPRINT_DRAG);
    // Passing BLUEPRINT_MAX to GetVCRecord means the active blueprint. With the second one active,
    // the copy must equal mBluePrint[BLUEPRINT2] byte for byte.
    rec->mActiveBlueprint = BLUEPRINT2;
    VehicleCustomizations vc;
    vc.Default();
    EXPECT_TRUE(stable->GetVCRecord(owned->Handle, &vc, BLUEPRINT_MAX));
    EXPECT_EQ(std::memcmp(&vc, &rec->mBluePrint[BLUEPRINT2], sizeof(vc)), 0);
    EXPECT_FALSE(stable->GetVCRecord(owned->Handle, nullptr, BLUEPRINT1));
    // A preset name that names none falls back to the fixed preset, with the
    // requested key as its handle.
    FECarRecord *fallback = stable->CreateNewPresetCar(0xABCDEF01u);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->Handle, 0xABCDEF01u);
    EXPECT_EQ(fallback->PresetKey, Attrib::StringHash32("COBALTFPBLUE"));
}

TEST(CarStable, PresetCarsStopAt250Attempts) {
    std::string cars = CarDatabase::Car("coupe", 0);
    // Ten presets more than the limit, all with filter 0, which would otherwise each become a
    // preset car.
    for (int i = 0; i < 260; ++i)
        cars += CarDatabase::Preset("p" + std::to_string(i), "coupe", 0);
    CarDatabase::Loaded db(cars);
    ASSERT_TRUE(db.Ok()) << db.mError;
    auto stable = NewStable();
    EXPECT_EQ(Count(*stable, FE_CAR_FILTER_LIST_PRESET), 250);
}

TEST(CarStable, AwardedAndPurchasedCarsHaveTheirLimitsAndNoHalfCarIsLeft) {
    CarDatabase::Loaded db(SampleCars());
    ASSERT_TRUE(db.Ok()) << db.mError;
    auto stable = NewStable();
    // The source decides the kind of copy: a car made from a bonus car counts as awarded, one made
    // from a stock car as purchased. Each kind has its own limit.
    const uint32_t bonus = Attrib::StringHash32("hatch_bonus");
    const uint32_t stock = stable->GetStockCarRecord(Attrib::StringHash32("coupe"))->Handle;
    for (int i = 0; i < FEPlayerCarDB::kMaxAwardedCars; ++i)
        ASSERT_NE(stable->CreateNewCustomCar(bonus), nullptr) << i;
    EXPECT_EQ(stable->GetNumAwardedCars(), 17);
    EXPECT_EQ(stable->CreateNewCustomCar(bonus), nullptr);
    EXPECT_EQ(stable->GetNumPurchasedCars(), 0) << "awarded cars are not purchased";
    for (int i = 0; i < FEPlayerCarDB::kMaxPurchasedCars; ++i)
        ASSERT_NE(stable->CreateNewCustomCar(stock), nullptr) << i;
    // Taken before the two refused calls. Equal counts afterwards show that a car whose
    // customisation record could not be had leaves no entry in the table.
    const int cars = stable->GetNumCars(0xFFFFFFFF);
    EXPECT_EQ(stable->CreateNewCustomCar(stock), nullptr);
    // Every customisation record is in use now: a plain copy fails whole.
    EXPECT_EQ(stable->CreateCar(stock, 0xF0004), nullptr);
    EXPECT_EQ(stable->GetNumCars(0xFFFFFFFF), cars);
    // An awarded car carries its preset's blueprint, locked; a stock copy does not.
    const FECarRecord *awarded = nullptr;
    for (const FECarRecord &c : stable->CarTable)
        if (!c.IsFree() && (c.FilterBits & FE_CAR_FILTER_AWARDED))
            awarded = &c;
    // The loop does not stop at the first match, so this is the last awarded car in the table; all
    // of them come from the same bonus car.
    ASSERT_NE(awarded, nullptr);
    const FECustomizationRecord *rec = stable->GetCustomizationRecordByHandle(awarded->Customization);
    EXPECT_TRUE(rec->GetBlueprintLocked(BLUEPRINT1));
    EXPECT_TRUE(rec->IsBlueprintUsed(BLUEPRINT1));
    EXPECT_FALSE(rec->IsBlueprintUsed(BLUEPRINT2));
    // Totals over the owned cars' career records; the bounty adds the sold history.
    FECareerRecord *career = stable->GetCareerRecordByHandle(awarded->CareerHandle);
    ASSERT_NE(career, nullptr);
    career->Bounty = 500;
    career->NumEvadedPursuits = 3;
    career->UnservedInfractions.Reckless = 4;
    // The total is 500 from the car's career record plus 20 from cars sold earlier, which gives
    // 520.
    stable->SoldHistoryBounty = 20;
    EXPECT_EQ(stable->GetTotalBounty(), 520u);
    EXPECT_EQ(stable->GetTotalEvadedPursuits(), 3);
    EXPECT_EQ(stable->GetTotalNumInfractions(true), 4);
    // The first argument picks the kind of infraction and the result is its count; that both are 4
    // here is chance. The flag selects the unserved infractions, and with false the count is 0.
    EXPECT_EQ(stable->GetNumInfraction(4, true), 4);
    EXPECT_EQ(stable->GetNumInfraction(4, false), 0);
    // The 17 awarded and the purchased cars together fill the 40 career records.
    EXPECT_EQ(stable->GetNumCareerCarsWithARecord(), 40);
    // Selling with history keeps the car's bounty and counts.
    EXPECT_TRUE(stable->DeleteCar(awarded->Handle, FE_CAR_FILTER_LIST_CUSTOMIZABLE, true));
    // The sale moves the car's 500 into the sold history, which becomes 520, while the car's own
    // record no longer adds anything. The total therefore stays the same.
    EXPECT_EQ(stable->GetTotalBounty(), 520u);
    EXPECT_EQ(stable->SoldHistoryNumEvadedPursuits, 3);
    EXPECT_EQ(stable->SoldHistoryUnservedInfractions.Reckless, 4);
    EXPECT_EQ(stable->GetNumCareerCarsWithARecord(), 39);
    ASSERT_NE(stable->CreateNewCustomCar(bonus), nullptr);
    // The sold car's entry is free now, so the old pointer no longer stands for an awarded car and
    // the table is searched again.
    awarded = nullptr;
    for (const FECarRecord &c : stable->CarTable)
        if (!c.IsFree() && (c.FilterBits & FE_CAR_FILTER_AWARDED))
            awarded = &c;
    ASSERT_NE(awarded, nullptr);
    // Deleting: only with the list asked for; the record and career go.
    const uint32_t handle = awarded->Handle;
    // DeleteCar wants the car to be in the list it is given. This one is not in the shared list,
    // so the call fails and the car is still there for DeleteCustomCar.
    EXPECT_FALSE(stable->DeleteCar(handle, FE_CAR_FILTER_LIST_SHARED, false));
    EXPECT_TRUE(stable->DeleteCustomCar(handle));
    EXPECT_EQ(stable->GetCarRecordByHandle(handle), nullptr);
    EXPECT_NE(stable->CreateNewCustomCar(bonus), nullptr) << "room again";
    EXPECT_FALSE(stable->DeleteCustomCar(stock)) << "a stock record is not customisable";
}

TEST(CarStable, ThePartPool) {
    // Without collections the stable holds no cars with parts, so the pool starts empty and the
    // count of used elements below comes from this test alone.
    CarDatabase::Loaded db("");
    ASSERT_TRUE(db.Ok()) << db.mError;
    auto stable = NewStable();
    // Each variable is the head of a car's list in the shared pool, and kEnd means an empty list.
    // AddPartToInventory takes the head by reference because the first part has to change it.
    uint16_t a = FECarPartRecord::kEnd, b = FECarPartRecord::kEnd;
    EXPECT_TRUE(stable->AddPartToInventory(a, 0x123, 0));
    EXPECT_TRUE(stable->AddPartToInventory(a, 0x123, 0));
    EXPECT_TRUE(stable->AddPartToInventory(a, 0x123, 1));
    EXPECT_TRUE(stable->AddPartToInventory(a, 0x456, 0));
    EXPECT_TRUE(stable->AddPartToInventory(b, 0x789, 0));
    // 0xFFFF is refused as a part number although the pool still has plenty of room.
    EXPECT_FALSE(stable->AddPartToInventory(b, 0xFFFF, 0));
    int used = 0;
    for (const FECarPartRecord &e : stable->CarParts.mPool)
        used += !e.IsDefault();
    // The four are 0x123, its carbon variant, 0x456 and, in the other list, 0x789.
    EXPECT_EQ(used, 4) << "the same part twice is one element, its carbon variant another";
    EXPECT_TRUE(stable->IsPartInInventory(a, 0x123, 1));
    EXPECT_FALSE(stable->IsPartInInventory(b, 0x123, 0));
    stable->DefaultCarPartList(a);
    EXPECT_FALSE(stable->IsPartInInventory(a, 0x456, 0));
    EXPECT_TRUE(stable->IsPartInInventory(b, 0x789, 0)) << "another car's list stays";
    // A full pool adds nothing.
    stable->CarParts.Default();
    // The pool is filled directly, without linking the elements to a car, so the next add finds no
    // free element. The head must then stay at kEnd.
    uint16_t big = FECarPartRecord::kEnd;
    for (int i = 0; i < FEPlayerCarDB::kNumParts; ++i)
        stable->CarParts.mPool[i] = FECarPartRecord(static_cast<uint16_t>(i), 0);
    EXPECT_FALSE(stable->AddPartToInventory(big, 0x7777, 0));
    EXPECT_EQ(big, FECarPartRecord::kEnd);
    uint16_t packed = 0;
    // The three values share 16 bits as 8, 4 and 4, so 255, 15 and 15 set them all. 256 would need
    // a ninth bit and 16 a fifth, and both are refused.
    EXPECT_TRUE(FECarPartRecord::CompressIndexValues(255, 15, 15, &packed));
    EXPECT_EQ(packed, 0xFFFF);
    EXPECT_FALSE(FECarPartRecord::CompressIndexValues(256, 0, 0, &packed));
    EXPECT_FALSE(FECarPartRecord::CompressIndexValues(1, 16, 0, &packed));
}

TEST(CarStable, VersionAndRecordEdges) {
    CarDatabase::Loaded db("");
    ASSERT_TRUE(db.Ok()) << db.mError;
    auto stable = NewStable();
    const uint32_t v = stable->ComputeVersion();
    // The version follows from the contents: two fresh stables agree, and a change to one saved
    // number is enough to alter it.
    EXPECT_EQ(v, NewStable()->ComputeVersion());
    stable->SoldHistoryBounty = 7;
    EXPECT_NE(stable->ComputeVersion(), v);
    FECareerRecord career;
    career.VehicleHeat = 0.5f;
    EXPECT_EQ(career.GetCostToReduceHeat(), 1000);
    career.ReduceVehicleHeat();
    EXPECT_EQ(career.VehicleHeat, 0.0f);
    EXPECT_EQ(career.GetCostToReduceHeat(), 0);
    FEImpoundData impound;
    // After four additions the limit stands at 5 and a further one is not allowed.
    for (int i = 0; i < 4; ++i)
        impound.AddMaxBusted();
    EXPECT_EQ(impound.mMaxBusted, 5);
    EXPECT_FALSE(impound.CanAddMaxBusted());
    // A record without a customisation record has no active blueprint, which is reported as
    // BLUEPRINT_MAX. Check for it before using the result as an index.
    FECarRecord none;
    EXPECT_EQ(none.GetActiveBlueprint(), BLUEPRINT_MAX);
    // There are 40 customisation records, so 40 is the first index past the end.
    EXPECT_EQ(stable->GetCustomizationRecordByHandle(40), nullptr);
    EXPECT_EQ(stable->GetCareerRecordByHandle(255), nullptr);
    EXPECT_EQ(stable->GetCareerRecordByHandle(0), nullptr) << "a free career record is none";
}

// Saves the career file into memory, lets a test change bytes in it, and loads it again. The
// profile is shared by the whole run, so TearDown puts its stable back to the defaults.
class StableImage : public ::testing::Test {
protected:
    void SetUp() override {
        mProfile = &DALTest::EnsureOptions();
        DALTest::EnsureMemcard();
        mBody = static_cast<char *>(::operator new(MemcardCareer::kSaveSize, std::align_val_t(16)));
    }
    void TearDown() override {
        ::operator delete(mBody, std::align_val_t(16));
        mProfile->mCarStable.Default();
    }
    // The stable's chunk in the career body, and its payload.
    char *StableChunk() {
        // A chunk is a 12-byte header, with the id at 0 and the payload's size at 4, followed by
        // the payload. The size leaves out the header, hence the step of 12 + size.
        char *chunk = mBody + kBodyFirstRecordOffset;
        for (int i = 0; i < CareerSavables().size(); ++i) {
            uint32_t id;
            int32_t size;
            std::memcpy(&id, chunk, 4);
            std::memcpy(&size, chunk + 4, 4);
            if (id == bStringHash("FEPlayerCarDB"))
                return chunk;
            chunk += 12 + size;
        }
        return nullptr;
    }
    UserProfile *mProfile = nullptr;
    char *mBody = nullptr;
};

TEST_F(StableImage, TheStableIsOneChunkOfItsBytes) {
    EXPECT_EQ(VehicleBinarySavableHelper::ChunkId(), 0x34B74942u);
    FEPlayerCarDB &s = mProfile->mCarStable;
    s.CarTable[1].FilterBits = 0xF0004;
    s.SoldHistoryBounty = 0x01020304;
    MemcardCareer career;
    ASSERT_GT(career.GenerateSavableData(mBody), 0);
    char *record = StableChunk();
    ASSERT_NE(record, nullptr);
    const char *value = record + 12 + 4; // the record's first value, on its boundary
    uint32_t id;
    int32_t size;
    std::memcpy(&id, value, 4);
    std::memcpy(&size, value + 4, 4);
    EXPECT_EQ(id, 0x34B74942u);
    EXPECT_EQ(size, 293816);
    // The value has a header of 16 bytes, with its id and size in front; the bytes of the stable
    // follow.
    const char *image = value + 16;
    uint32_t bits, bounty;
    // A car record takes 24 bytes and keeps FilterBits at 16, so those of CarTable[1] lie at 24 +
    // 16 = 40. The sold bounty follows the tables: 370 cars of 24 bytes end at 8880, 40
    // customisations of 6108 at 253200, 40 career records of 64 at 255760, and 9500 parts of 4 at
    // 293760.
    std::memcpy(&bits, image + 24 + 16, 4);
    std::memcpy(&bounty, image + 293760, 4);
    EXPECT_EQ(bits, 0xF0004u);
    EXPECT_EQ(bounty, 0x01020304u);
}

TEST_F(StableImage, DamagedImagesAreRefusedNamedAndNeverReachTheStable) {
    // A case overwrites width bytes at offset in the image. Examples: record 3 must carry handle
    // 3, not 9; part index 9500 is one past the last; customisation 39 is not in use. In a
    // customisation record the blueprints start at 4 and take 1920 bytes each, so 1924 is the
    // second and 4 + 3 * 1920 = 5764 begins mBodykitInfo. If the layout changes, these offsets
    // have to follow.
    struct Case {
        const char *field;
        size_t offset;
        uint32_t value;
        int width;
    } cases[] = {
        {"Customizations.Handle", 8880 + 5980, 7, 1},
        {"CareerRecords.Handle", 253200 + 64 * 3, 9, 1},
        {"CarTable.Customization", 20, 39, 1},
        {"CarParts.mNextElement", 255760 + 2, 9600u << 1, 2},
        {"Customizations.FirstCarPartRecordIndex", 8880 + 6108 * 2, 9500, 2},
        {"Customizations.mActiveBlueprint", 8880 + 6108 * 0 + 6088, 3, 4},
        {"Customizations.mBluePrint.bluePrintType", 8880 + 4 + 500, 4, 4},
        {"Customizations.mBluePrint layer count", 8880 + 1924 + 1040, 21, 4},
        {"Customizations.mBodykitInfo", 8880 + 5764, 4, 4},
    };
    for (const Case &c : cases) {
        FEPlayerCarDB &s = mProfile->mCarStable;
        // A refused load and the bounty set further down both change the stable, so each case
        // starts from the defaults again.
        s.Default();
        // Customisation record 0 in use, so that its fields are checked.
        s.Customizations[0].Handle = 0;
        // Car 0 and customisation 0 refer to each other correctly, which leaves the overwritten
        // field as the one thing wrong with the image.
        s.CarTable[0].Handle = 0;
        s.CarTable[0].Customization = 0;
        MemcardCareer career;
        ASSERT_GT(career.GenerateSavableData(mBody), 0);
        char *image = StableChunk() + 12 + 4 + 16;
        // Copies the first width bytes of a 32-bit value, which are its low bytes on a
        // little-endian machine.
        std::memcpy(image + c.offset, &c.value, static_cast<size_t>(c.width));
        // The changed stable: any byte of it would show.
        s.SoldHistoryBounty = 0xBADBAD;
        // Must exist before the load, whose messages it collects.
        PrintCapture print;
        career.LoadSavableData(mBody, 0);
        EXPECT_NE(print.Get().find("\"FEPlayerCarDB\""), std::string::npos) << c.field << print.Get();
        EXPECT_NE(print.Get().find(c.field), std::string::npos) << c.field << print.Get();
        EXPECT_NE(print.Get().find("Aborting load"), std::string::npos) << c.field;
        // Neither 0xBADBAD nor a partly read image may remain: the aborted load leaves the
        // defaults, where record 0 is free again with handle 255 instead of the 0 that was saved.
        EXPECT_EQ(s.SoldHistoryBounty, 0u) << "the file defaults: " << c.field;
        EXPECT_EQ(s.Customizations[0].Handle, 255) << c.field;
    }
}

TEST_F(StableImage, AnImageOfAnotherSizeOrIdIsRefused) {
    MemcardCareer career;
    ASSERT_GT(career.GenerateSavableData(mBody), 0);
    char *value = StableChunk() + 12 + 4;
    const uint32_t other = bStringHash("RaceDataBinarySavableHelper");
    // Only the id changes; the size and the bytes after it stay valid, so the refusal comes from
    // the id alone.
    std::memcpy(value, &other, 4);
    PrintCapture print;
    career.LoadSavableData(mBody, 0);
    EXPECT_NE(print.Get().find("Unable to load the Vehicle DB"), std::string::npos) << print.Get();
}

} // namespace

namespace {

TEST(CarStable, CarFactsFinesAndTheDefaultCar) {
    // coupe_ce has maker as the parent of its frontend collection, and that parent supplies the
    // manufacturer's name.
    CarDatabase::Loaded db(SampleCars() +
                           "collection frontend maker\nCollectionName maker\n"
                           "collection frontend coupe_ce parent maker\nCollectionName coupe_ce\nCost 31000\n"
                           "collection car coupe_ce\nname coupe_ce\nisStandardDef 1\nisCollectorEdition 1\n"
                           "collection pvehicle coupe_ce\nMODEL coupe_ce\nfrontend frontend coupe_ce\n"
                           "collection frontend default\ndefault_preset_car presetride coupe_drift\n"
                           "collection infractions speeding\namount 100\n"
                           "collection infractions off_road\namount 7\n");
    ASSERT_TRUE(db.Ok()) << db.mError;
    FECarRecord car;
    car.Handle = 1;
    car.VehicleKey = Attrib::StringHash32("coupe_ce");
    car.FEKey = Attrib::StringHash32("coupe_ce");
    EXPECT_EQ(car.GetCost(), 31000);
    ASSERT_NE(car.GetManufacturerName(), nullptr);
    EXPECT_EQ(std::string(car.GetManufacturerName()), "maker");
    EXPECT_TRUE(car.IsCECar());
    // FEKey still names coupe_ce, so the changed answer shows that IsCECar goes by VehicleKey.
    car.VehicleKey = Attrib::StringHash32("coupe");
    EXPECT_FALSE(car.IsCECar());
    EXPECT_FALSE(car.IsUnlocked()) << "no career answers yet";
    // The answer is the key of the preset that the frontend collection "default" refers to.
    EXPECT_EQ(FEPlayerCarDB::GetDefaultCar(), Attrib::StringHash32("coupe_drift"));
    FEInfractionsData none;
    EXPECT_EQ(none.GetFineValue(), 0);
    FEInfractionsData some;
    some.Speeding = 2;
    some.OffRoad = 3;
    some.Racing = 5; // no fine for racing in this database: it adds nothing
    // 2 * 100 for speeding plus 3 * 7 for off-road makes 221; the five racing infractions add 0.
    EXPECT_EQ(some.GetFineValue(), 221);
    // The argument selects a kind: 128 is off-road, with 3 of them, while 3 matches no kind and
    // gives 0.
    EXPECT_EQ(some.GetValue(128), 3);
    EXPECT_EQ(some.GetValue(3), 0);
    FEInfractionsData sum = some;
    // Adds kind by kind, so the 2 + 3 + 5 = 10 infractions become 20.
    sum += some;
    EXPECT_EQ(sum.NumInfractions(), 20);
}

TEST(CarStable, APlaylistHoldsFortyOfTheSongs) {
    // The songs are reached in two steps: Torqueway refers to the collection "list", whose
    // RWMapping array names the music collections. This text ends inside that array's line, and
    // the loop appends its elements.
    std::string songs = "collection audiosystem Torqueway\nLicensedMusic audiosystem list\n"
                        "collection audiosystem list\nRWMapping";
    std::string music;
    for (int i = 0; i < 45; ++i) {
        songs += " music song" + std::to_string(i);
        music +=
            "collection music song" + std::to_string(i) + "\nDefPlay " + std::to_string(256 + i % 4) + "\n";
    }
    // The newline closes the RWMapping line; without it the first music collection would run on as
    // part of the array.
    CarDatabase::Loaded db(songs + "\n" + music);
    ASSERT_TRUE(db.Ok()) << db.mError;
    // Registered for the run (after the profile's own records): it stays.
    DALTest::EnsureProfile();
    static Jukebox *list = new Jukebox();
    // A static object is built once per run, so this call is what fills the list from this test's
    // database.
    list->Default();
    // The playlist stops at 40, but g_MaxSongs counts all 45 songs found.
    EXPECT_EQ(list->size(), 40);
    EXPECT_EQ(g_MaxSongs, 45);
    EXPECT_EQ((*list)[39].SongIndex, 39u);
    EXPECT_EQ((*list)[5].SongKey, Attrib::StringHash32("song5"));
    // Song 5 has DefPlay 256 + 5 % 4 = 257, which is 0x101, and its low byte is 1.
    EXPECT_EQ((*list)[5].PlayabilityField, 1) << "the low byte of DefPlay";
}

} // namespace

namespace {

TEST(CarStable, NamesComeFromTheLanguageOrTheEmptyText) {
    CarDatabase::Loaded db(SampleCars() + "collection frontend maker\nCollectionName maker\n"
                                          "collection frontend gt parent maker\nCollectionName gt\n"
                                          "collection car gt\nname gt\nisStandardDef 1\n"
                                          "collection pvehicle gt\nMODEL gt\nfrontend frontend gt\n");
    ASSERT_TRUE(db.Ok()) << db.mError;
    // The names below are looked up in this table, so it has to stay alive until the end of the
    // test. The car names are entered by hash in the form CARNAME_, maker, car, and for the short
    // name CARNAME_, car, _SHORT.
    TestSupport::LanguageTable texts({{FEHashUpper("CARNAME_maker_gt"), "Maker GT"},
                                      {FEHashUpper("CARNAME_gt_SHORT"), "GT"},
                                      {0xFA83F672, "{0:s} {1:d}"},
                                      {0xAC88A553, "Drag"},
                                      {0x5E03A6F6, "Locked grip"}});
    FECarRecord gt;
    gt.Handle = 1;
    gt.VehicleKey = Attrib::StringHash32("gt");
    gt.FEKey = Attrib::StringHash32("gt");
    EXPECT_EQ(gt.GetNameHash(), FEHashUpper("CARNAME_maker_gt"));
    EXPECT_EQ(gt.GetShortNameHash(), FEHashUpper("CARNAME_gt_SHORT"));
    FECarRecord coupe = gt;
    // coupe has neither a parent frontend nor an entry in the table, so both lookups end at the
    // same fallback hash.
    coupe.VehicleKey = coupe.FEKey = Attrib::StringHash32("coupe");
    EXPECT_EQ(coupe.GetNameHash(), 0x881F8EFAu) << "no maker";
    EXPECT_EQ(coupe.GetShortNameHash(), 0x881F8EFAu) << "no text";
    EXPECT_EQ(gt.GetLogoHash(), FEHashUpper("GENERIC_LOGO_256"));
    EXPECT_EQ(FECarRecord::GetManuLogoHash(""), FEHashUpper("GENERIC_LOGO_128"));

    auto stable = NewStable();
    FECustomizationRecord &rec = stable->Customizations[0];
    rec.SetMode(BLUEPRINT_DRAG);
    char name[80];
    // The name joins the mode's text with the blueprint's number through the format "{0:s} {1:d}",
    // so the second blueprint in drag mode reads "Drag 2".
    ASSERT_TRUE(rec.GetBlueprintName(BLUEPRINT2, name, sizeof(name)));
    EXPECT_EQ(std::string(name), "Drag 2");
    rec.SetMode(BLUEPRINT_GRIP);
    rec.SetBlueprintLocked(BLUEPRINT1, true);
    // A locked blueprint takes a text of its own, without a number.
    ASSERT_TRUE(rec.GetBlueprintName(BLUEPRINT1, name, sizeof(name)));
    EXPECT_EQ(std::string(name), "Locked grip");
    // A blueprint index past the third one makes the call return false; the lock and clear calls
    // refuse 3 in the same way.
    EXPECT_FALSE(rec.GetBlueprintName(4, name, sizeof(name)));
    EXPECT_FALSE(rec.SetBlueprintLocked(3, true));
    EXPECT_FALSE(rec.ClearBlueprint(3));
    uint8_t s = 0, v = 0;
    EXPECT_TRUE(rec.SetPaintSV(BLUEPRINT3, 3, 13, 8));
    EXPECT_TRUE(rec.GetPaintSV(BLUEPRINT3, 3, s, v));
    EXPECT_EQ(s, 13);
    EXPECT_EQ(v, 8);
    // Saturation and value are kept per blueprint and paint slot; slot 12 is out of range.
    EXPECT_FALSE(rec.SetPaintSV(BLUEPRINT1, 12, 1, 1));
    // Kit numbers of a type end at 31, so 32 is refused and the highest one is then stored and
    // found.
    EXPECT_FALSE(rec.AddBodykitToInventory(KIT_TYPE_WIDEBODY, 32));
    EXPECT_TRUE(rec.AddBodykitToInventory(KIT_TYPE_WIDEBODY, 31));
    EXPECT_TRUE(rec.IsBodykitInInventory(KIT_TYPE_WIDEBODY, 31));
}

} // namespace
