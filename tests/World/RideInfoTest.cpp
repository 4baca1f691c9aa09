/*
 * Exercises the record of a car's ride: installed parts, detail levels, paints, vinyl and decal
 * layers, presets and the texture list derived from it. The Rides fixture compiles car
 * descriptions and a hand-made damage pack into chunks, loads them into the global car tables and
 * drops them after each test, so its tests name a car by hash. The layer tests need no car data:
 * they put hand-made parts into a bare ride and follow edits through to skin layer counts, records
 * and checksums. Detail switches and the table of rides are global, so a test that changes them
 * affects later rides until they are reset.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Database/VehicleDB.hpp"
#include "Nokra/bStringHash.hpp"
#include "Support/CarInfoSupport.hpp"
#include "World/CarLoader.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/CarTextureUsage.hpp"
#include "World/RideInfo.hpp"
#include "World/RidePresets.hpp"
#include "FEng/FEHash.hpp"
#include "Nokra/bCrc32.hpp"

namespace {

using CarInfoWriter::PartPack;

uint32_t H(const char *s) {
    return bStringHash(s);
}

// The sample disc's two cars from their descriptions, and a cop and a
// traffic car; a body part of kit 2 and morphing bumpers, and the damage
// parts of both prefixes.
class Rides : public ::testing::Test {
protected:
    // A fatal assertion here ends only SetUp, but the test framework then skips the test body and
    // still runs TearDown. TearDown therefore has to cope with mCars being null.
    void SetUp() override {
        std::vector<std::pair<std::string, std::string>> cars;
        for (const char *name : {"kestrel", "vantor"}) {
            cars.emplace_back(name, ReadCar(name));
            ASSERT_FALSE(cars.back().second.empty()) << "data/cars/" << name << ".txt under TW_SOURCE_DIR";
        }
        cars.emplace_back("warden", "usage cop\nbasepaint GLOSS_L1_COLOR01\npart BODY\n");
        cars.emplace_back("hauler", "usage traffic\npart BODY\n");
        std::string error;
        std::vector<CarTypeInfo> types;
        PartPack disc;
        ASSERT_TRUE(CarInfoWriter::CompileCars(cars, types, disc, error)) << error;
        // A second pack, extending the disc pack's tables, with the parts of
        // the damage rules.
        PartPack p = disc;
        p.ClearParts();
        const uint8_t t = p.AddTypeName(H("vantor"));
        // Adds one part to the second pack, always for the vantor type. The attribute list is
        // taken by value because the part ID attribute is appended to it before it is stored.
        auto part = [&](int id, std::vector<CarInfoWriter::Attribute> more) {
            more.push_back({H("PARTID_UPGRADE_GROUP"), CarInfoWriter::PartIdUpgradeGroup(id, 0, 0)});
            p.AddPart(t, p.AddAttributeList(more));
        };
        part(CARPARTID_BODY, {{0x796C0CB0u, 2}, {H("PART_NAME_BASE_HASH"), H("WIDE_BODY")}});
        part(CARPARTID_BUMPER_FRONT, {{0x2850A03Bu, 3}, {H("PART_NAME_BASE_HASH"), H("MORPH_FRONT")}});
        // Two prefixes times six names make twelve damage parts. Each name hash is built from the
        // short name with the prefix's hash as its start value, and the tests look the parts up in
        // the same form.
        for (const char *prefix : {"vantor_KITW02_", "vantor_KIT00_"})
            for (const char *n : {"DAMAGE0_FRONT", "DAMAGE0_REAR", "DAMAGE0_FRONTLEFT", "DAMAGE0_FRONTRIGHT",
                                  "DAMAGE0_REARLEFT", "DAMAGE0_REARRIGHT"})
                part(GetCarPartFromSlot(static_cast<CAR_SLOT_ID>(GetCarSlotIDFromName(n))),
                     {{H("PART_NAME_BASE_HASH"), bStringHash(n, H(prefix))}, {0x796C0CB0u, 0}});
        // The pack holds one brake part and one caliper paint. The preview test finds them by part
        // ID, so a second part with either ID would change which one it picks.
        part(CARPARTID_BRAKE, {});
        part(CARPARTID_PAINT, {{0xEBB03E66u, H("CALIPER")}});
        ChunkWriter w;
        CarInfoWriter::AddCarTypeChunk(w, types);
        CarInfoWriter::AddSlotTypeChunk(w, CarInfoWriter::OwnTypeSlotRows(), {});
        // The damage pack is written after the disc pack. The line that reads MasterCarPartPack
        // counts on that pointer naming the damage pack once everything is loaded.
        disc.Write(w);
        p.Write(w);
        mCars = std::make_unique<LoadedCarInfo>(w.Bytes());
        // A borrowed pointer into the loaded data, to be used only while mCars is alive.
        mDamagePack = MasterCarPartPack;
    }
    // Drops the loaded tables and returns the detail switches to their neutral values, so a test
    // that stops early cannot leave a forced level to the next one. For ForceCarLOD the neutral
    // value is -1, since level numbers are valid settings.
    void TearDown() override {
        mCars.reset();
        TheCarLoader.TwoPlayerFlag = 0;
        CarGuysSeeAllLODS = 0;
        CarGuysForceLODS = 0;
        ForceCarLOD = -1;
    }
    static std::string ReadCar(const char *name) {
        return ReadSourceFile(std::string("data/cars/") + name + ".txt");
    }
    // A part of the damage pack by name.
    DBCarPart *DamagePart(uint32_t name) {
        // Returns the first match, or null when no part has the name. Callers that dereference the
        // result at once depend on SetUp having added that part.
        for (uint32_t i = 0; i < mDamagePack->NumParts; ++i)
            if (mDamagePack->PartsTable.get()[i].GetPartNameHash() == name)
                return &mDamagePack->PartsTable.get()[i];
        return nullptr;
    }
    std::unique_ptr<LoadedCarInfo> mCars;
    CarPartPack *mDamagePack = nullptr;
};

TEST_F(Rides, ADefaultRideHasNoTypeNoPartsEveryPartShownAndRideHeightHalf) {
    const RideInfo ride;
    EXPECT_EQ(ride.Type, 0xFFFFFFFFu);
    for (int s = 0; s < CARSLOTID_NUM; ++s) {
        EXPECT_EQ(ride.GetPart(s), nullptr) << s;
        EXPECT_EQ(ride.IsPartEnabled(s), 1);
    }
    // A slot number below or above the table answers null and does not index the array.
    EXPECT_EQ(ride.GetPart(-1), nullptr);
    EXPECT_EQ(ride.GetPart(165), nullptr);
    EXPECT_EQ(ride.GetRideHeight(), 0.5f);
    EXPECT_EQ(ride.GetBluePrintType(), BLUEPRINT_GRIP);
}

TEST_F(Rides, InitInstallsTheBasePaintOfEachSampleCar) {
    for (const char *name : {"vantor", "kestrel"}) {
        SCOPED_TRACE(name);
        // The type is a 32-bit name hash passed as an int, so it may arrive negative; only its
        // bits matter.
        RideInfo ride(static_cast<int>(H(name)), 0, 0, 0, nullptr);
        // The stock ride: the slot of each installed part and its name.
        std::vector<std::pair<int, uint32_t>> installed;
        for (int s = 0; s < CARSLOTID_NUM; ++s)
            if (const DBCarPart *p = ride.GetPart(s))
                installed.emplace_back(s, p->GetPartNameHash());
        // Comparing the complete list, not just the paint slot, also catches a part installed
        // where none is expected.
        const std::vector<std::pair<int, uint32_t>> expected = {
            {CARSLOTID_BODY_PAINT, H("GLOSS_L1_COLOR01")}};
        EXPECT_EQ(installed, expected);
        EXPECT_EQ(ride.GetPart(CARSLOTID_BODY_PAINT)->GetCarTypeNameHash(), H(name));
        EXPECT_TRUE(ride.GetNeedCreateSkins());
    }
}

TEST_F(Rides, DetailLevelsByUsageTypeAndTwoPlayerMode) {
    // One row per usage and player mode. Two-player mode narrows only the in-game range: an AI
    // racer goes from B to D down to B alone, and traffic moves from C to E to B alone, while the
    // front-end range stays the same. The scene car differs the other way round, with A in the
    // game and B to D in the front end.
    struct Case {
        const char *Type;
        CarRenderUsage Usage;
        int TwoPlayer;
        CARPART_LOD Min, Max, FEMin, FEMax, MaxInterior;
    };
    const Case cases[] = {
        {"vantor", CarRenderUsage_Player, 0, CARPART_LOD_A, CARPART_LOD_A, CARPART_LOD_A, CARPART_LOD_A,
         CARPART_LOD_A},
        {"vantor", CarRenderUsage_AIRacer, 0, CARPART_LOD_B, CARPART_LOD_D, CARPART_LOD_B, CARPART_LOD_D,
         CARPART_LOD_A},
        {"vantor", CarRenderUsage_AIRacer, 1, CARPART_LOD_B, CARPART_LOD_B, CARPART_LOD_B, CARPART_LOD_D,
         CARPART_LOD_A},
        {"hauler", CarRenderUsage_AITraffic, 0, CARPART_LOD_C, CARPART_LOD_E, CARPART_LOD_C, CARPART_LOD_E,
         CARPART_LOD_A},
        {"hauler", CarRenderUsage_AITraffic, 1, CARPART_LOD_B, CARPART_LOD_B, CARPART_LOD_C, CARPART_LOD_E,
         CARPART_LOD_A},
        {"warden", CarRenderUsage_AICop, 0, CARPART_LOD_B, CARPART_LOD_D, CARPART_LOD_B, CARPART_LOD_D,
         CARPART_LOD_D},
        {"vantor", carRenderUsage_NISCar, 0, CARPART_LOD_A, CARPART_LOD_A, CARPART_LOD_B, CARPART_LOD_D,
         CARPART_LOD_A},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Type) + " usage " + std::to_string(c.Usage) + " two-player " +
                     std::to_string(c.TwoPlayer));
        // Has to be set before Init, which is where the ride works out its detail range.
        TheCarLoader.TwoPlayerFlag = c.TwoPlayer;
        RideInfo ride;
        // Interior levels of other usages are left as they were: start from A.
        ride.mMaxInteriorLodLevel = CARPART_LOD_A;
        ride.Init(static_cast<int>(H(c.Type)), c.Usage, 0, 0, 0, nullptr);
        EXPECT_EQ(ride.GetMinLodLevel(), c.Min);
        EXPECT_EQ(ride.GetMaxLodLevel(), c.Max);
        EXPECT_EQ(ride.GetMinFELodLevel(), c.FEMin);
        EXPECT_EQ(ride.GetMaxFELodLevel(), c.FEMax);
        EXPECT_EQ(ride.GetMaxInteriorLodLevel(), c.MaxInterior);
        EXPECT_EQ(ride.GetMaxSeatLodLevel(), CARPART_LOD_C);
        EXPECT_EQ(ride.GetMaxTireLodLevel(),
                  c.Usage == carRenderUsage_NISCar ? CARPART_LOD_A : CARPART_LOD_D);
        EXPECT_EQ(ride.GetMinShadowLodLevel(), CARPART_LOD_C);
    }
    TheCarLoader.TwoPlayerFlag = 0;
    // The see-all switch stretches the range to D and also raises the lowest interior level to D.
    // It is switched off again before the forced level is tried, so that each rule is seen on its
    // own.
    CarGuysSeeAllLODS = 1;
    RideInfo all(static_cast<int>(H("vantor")), 0, 0, 0, nullptr);
    EXPECT_EQ(all.GetMaxLodLevel(), CARPART_LOD_D);
    EXPECT_EQ(all.GetMinInteriorLodLevel(), CARPART_LOD_D);
    EXPECT_EQ(all.mSpecialLODBehavior, 1);
    CarGuysSeeAllLODS = 0;
    CarGuysForceLODS = 1;
    // The forced level replaces both ends: the in-game minimum and the front-end maximum come out
    // as C.
    ForceCarLOD = CARPART_LOD_C;
    RideInfo forced(static_cast<int>(H("vantor")), 0, 0, 0, nullptr);
    EXPECT_EQ(forced.GetMinLodLevel(), CARPART_LOD_C);
    EXPECT_EQ(forced.GetMaxFELodLevel(), CARPART_LOD_C);
}

TEST_F(Rides, SpecialDetailRangesOfSlots) {
    RideInfo ride(static_cast<int>(H("vantor")), 0, 0, 0, nullptr);
    // Answer is the return value: 1 means the slot has a range of its own. The left seat shows the
    // effect of FrontEnd, which widens B alone to A to B. The interior and driver rows depend on
    // the ride's behaviour value, and the hood has no special range.
    struct Case {
        int Slot;
        uint8_t Behaviour;
        bool FrontEnd;
        int Answer;
        CARPART_LOD Min, Max;
    };
    const Case cases[] = {
        {CARSLOTID_DAMAGE0_REAR, 0, false, 1, CARPART_LOD_A, CARPART_LOD_A},
        {CARSLOTID_SPOILER, 0, false, 1, CARPART_LOD_A, CARPART_LOD_A},
        {CARSLOTID_SEAT_LEFT, 0, false, 1, CARPART_LOD_B, CARPART_LOD_B},
        {CARSLOTID_SEAT_LEFT, 0, true, 1, CARPART_LOD_A, CARPART_LOD_B},
        {CARSLOTID_INTERIOR, 1, false, 1, CARPART_LOD_A, CARPART_LOD_B},
        {CARSLOTID_DRIVER, 2, false, 1, CARPART_LOD_A, CARPART_LOD_A},
        {CARSLOTID_HOOD, 0, false, 0, CARPART_LOD_OFF, CARPART_LOD_OFF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Slot);
        ride.mSpecialLODBehavior = c.Behaviour;
        // Both start as OFF so that the hood row, which answers 0, can check that they still hold
        // OFF afterwards.
        CARPART_LOD lo = CARPART_LOD_OFF, hi = CARPART_LOD_OFF;
        EXPECT_EQ(ride.GetSpecialLODRangeForCarSlot(c.Slot, &lo, &hi, c.FrontEnd, 0, false), c.Answer);
        EXPECT_EQ(lo, c.Min);
        EXPECT_EQ(hi, c.Max);
    }
}

TEST_F(Rides, TheInstanceTableHolds64AndCountsMore) {
    // Rides left by other code may already hold entries, so all expected counts are relative to
    // what is found here.
    const int before = NumRideInfos;
    std::vector<std::unique_ptr<RideInfo>> rides;
    int registered = 0;
    for (RideInfo *r : RideInfoTable)
        registered += r != nullptr;
    // Makes one ride more than there are free entries. With 3 entries taken it creates 62: 61 fill
    // the table and the last finds no room, yet NumRideInfos still rises by 62.
    for (int i = 0; i < 65 - registered; ++i)
        rides.push_back(std::make_unique<RideInfo>());
    EXPECT_EQ(NumRideInfos, before + 65 - registered);
    for (RideInfo *r : RideInfoTable)
        EXPECT_NE(r, nullptr);
    RideInfo *last = rides.back().get();
    for (RideInfo *r : RideInfoTable)
        EXPECT_NE(r, last);
    // The unregistered one goes: the table stays as it was.
    std::vector<RideInfo *> table(std::begin(RideInfoTable), std::end(RideInfoTable));
    // Destroying the ride that got no entry must lower the count without clearing another ride's
    // entry.
    rides.pop_back();
    EXPECT_EQ(std::vector<RideInfo *>(std::begin(RideInfoTable), std::end(RideInfoTable)), table);
    EXPECT_EQ(NumRideInfos, before + 64 - registered);
    // The first goes: its entry is free for the next ride.
    RideInfo *first = rides.front().get();
    // The index is looked up before the erase, since first dangles once its ride is destroyed.
    int at = -1;
    for (int i = 0; i < 64; ++i)
        if (RideInfoTable[i] == first)
            at = i;
    ASSERT_GE(at, 0);
    rides.erase(rides.begin());
    EXPECT_EQ(RideInfoTable[at], nullptr);
    // With the table otherwise full, the freed entry is the only place the new ride can go, so the
    // check knows where to look.
    rides.push_back(std::make_unique<RideInfo>());
    EXPECT_EQ(RideInfoTable[at], rides.back().get());
    rides.clear();
    EXPECT_EQ(NumRideInfos, before);
}

TEST_F(Rides, DamagePartsFollowTheBodyAndTheIgnoredSlots) {
    RideInfo ride(static_cast<int>(H("vantor")), 0, 0, 0, nullptr);
    DBCarPart *front = DamagePart(H("MORPH_FRONT"));
    DBCarPart *body = DamagePart(H("WIDE_BODY"));
    ASSERT_NE(front, nullptr);
    ASSERT_NE(body, nullptr);
    // The parts are copied so that marking them valid leaves the loaded pack unchanged for the
    // rest of the test.
    DBCarPart frontCopy = *front, bodyCopy = *body;
    frontCopy.isValid = bodyCopy.isValid = 1;
    // A front bumper with morphs gives slot 54 its kit-0 damage part.
    ride.SetPart(CARSLOTID_BUMPER_FRONT, &frontCopy, true);
    ASSERT_NE(ride.GetPart(CARSLOTID_DAMAGE0_FRONT), nullptr);
    // Kept by value, not as a pointer. The memcmp further down can then tell whether installing
    // the body rewrote the slot, even if the slot's address stays the same.
    const DBCarPart before = *ride.GetPart(CARSLOTID_DAMAGE0_FRONT);
    // A wide body of kit 2: every damage slot but the front one gets the
    // wide-body prefix's part.
    ride.SetPart(CARSLOTID_BODY, &bodyCopy, true);
    // The five damage slots that follow the body. The front one is missing because the morphing
    // bumper holds it. This array and names below must stay in the same order, as they are read by
    // the same index.
    const int corners[] = {CARSLOTID_DAMAGE0_REAR, CARSLOTID_DAMAGE0_FRONTLEFT, CARSLOTID_DAMAGE0_FRONTRIGHT,
                           CARSLOTID_DAMAGE0_REARLEFT, CARSLOTID_DAMAGE0_REARRIGHT};
    const char *names[] = {"DAMAGE0_REAR", "DAMAGE0_FRONTLEFT", "DAMAGE0_FRONTRIGHT", "DAMAGE0_REARLEFT",
                           "DAMAGE0_REARRIGHT"};
    for (int i = 0; i < 5; ++i) {
        const DBCarPart *d = ride.GetPart(corners[i]);
        ASSERT_NE(d, nullptr) << names[i];
        EXPECT_EQ(d->GetPartNameHash(), bStringHash(names[i], H("vantor_KITW02_"))) << names[i];
    }
    EXPECT_EQ(before.GetPartNameHash(), bStringHash("DAMAGE0_FRONT", H("vantor_KIT00_")));
    EXPECT_EQ(std::memcmp(ride.GetPart(CARSLOTID_DAMAGE0_FRONT), &before, sizeof(before)), 0);
    // Slots 43 to 48 take nothing and change nothing.
    ride.SetNeedCreateSkins(false);
    ride.SetPart(45, &frontCopy, true);
    EXPECT_EQ(ride.GetPart(45), nullptr);
    EXPECT_FALSE(ride.GetNeedCreateSkins());
    ride.SetPart(22, &frontCopy, true);
    EXPECT_NE(ride.GetPart(22), nullptr);
    EXPECT_TRUE(ride.GetNeedCreateSkins());
    // No body: the damage slots not held by morphing panels are emptied.
    ride.SetPart(CARSLOTID_BODY, nullptr, true);
    for (int s : corners)
        EXPECT_EQ(ride.GetPart(s), nullptr);
    EXPECT_NE(ride.GetPart(CARSLOTID_DAMAGE0_FRONT), nullptr);
}

TEST_F(Rides, DamageSlotsAreValidForTheInstalledPanelsKitAndMorphs) {
    RideInfo ride(static_cast<int>(H("vantor")), 0, 0, 0, nullptr);
    DBCarPart front = *DamagePart(H("MORPH_FRONT"));
    front.isValid = 1;
    ride.SetCarPart(CARSLOTID_BUMPER_FRONT, &front);
    // A kit-0 damage part without the morph attribute of the installed bumper. The front damage
    // slot refuses it but accepts the bumper part itself, which matches on both kit and morphs.
    DBCarPart plain = *DamagePart(bStringHash("DAMAGE0_FRONT", H("vantor_KIT00_")));
    EXPECT_EQ(ride.IsPartValidForSlot(CARSLOTID_DAMAGE0_FRONT, &plain), 0);
    EXPECT_EQ(ride.IsPartValidForSlot(CARSLOTID_DAMAGE0_FRONT, &front), 1);
    // With loadedFE set, the plain part that was just refused is accepted.
    ride.loadedFE = 1;
    EXPECT_EQ(ride.IsPartValidForSlot(CARSLOTID_DAMAGE0_FRONT, &plain), 1);
    EXPECT_EQ(ride.IsPartValidForSlot(CARSLOTID_HOOD, nullptr), 1);
    // The corners follow the body: none installed, a plain part matches.
    EXPECT_EQ(ride.IsPartValidForSlot(CARSLOTID_DAMAGE0_REARLEFT, &plain), 1);
    EXPECT_EQ(ride.IsPartValidForSlot(CARSLOTID_DAMAGE0_REARLEFT, nullptr), 1);
}

TEST_F(Rides, PreviewingABrakeOrCaliperPaintHidesTheFrontWheels) {
    RideInfo ride(static_cast<int>(H("vantor")), 0, 0, 0, nullptr);
    DBCarPart brake{}, caliper{};
    // Searches by part ID because these two parts were added without a name. The loop runs to the
    // end, so the last match is the one kept.
    for (uint32_t i = 0; i < mDamagePack->NumParts; ++i) {
        DBCarPart &p = mDamagePack->PartsTable.get()[i];
        if (p.GetPartID() == CARPARTID_BRAKE)
            brake = p;
        if (p.GetPartID() == CARPARTID_PAINT)
            caliper = p;
    }
    for (DBCarPart *p : {&brake, &caliper}) {
        ride.SetPreviewPart(p);
        // Setting the preview part does not by itself refresh the flags read below; this call
        // works them out again. The same pair of calls with null brings the front wheels back.
        ride.UpdatePartsEnabled();
        EXPECT_EQ(ride.IsPartEnabled(CARSLOTID_WHEEL_FRONT), 0);
        EXPECT_EQ(ride.IsPartEnabled(CARSLOTID_WHEEL_REAR), 1);
    }
    ride.SetPreviewPart(nullptr);
    ride.UpdatePartsEnabled();
    EXPECT_EQ(ride.IsPartEnabled(CARSLOTID_WHEEL_FRONT), 1);
}

TEST_F(Rides, CopyKeepsTheOtherRidesPaintsWithoutCopyAll) {
    RideInfo a(static_cast<int>(H("vantor")), 0, 0, 0, nullptr);
    RideInfo b(static_cast<int>(H("kestrel")), 0, 0, 0, nullptr);
    DBCarPart group = *a.GetPart(CARSLOTID_BODY_PAINT), hue = group;
    // A paint as a set-up with its materials loaded leaves it.
    CarPaintPart paint;
    // The record holds the addresses of group and hue, which is why both are locals that live as
    // long as the test.
    paint.paintRecord = {&group, &hue, 0.25f, 0.5f};
    paint.valid = true;
    b.SetCustomPaintInfo(CUSTOM_PAINT_SLOT_HOOD, &paint);
    ASSERT_TRUE(b.IsCustomPaintValid(CUSTOM_PAINT_SLOT_HOOD));
    // Index 3 is a real record, while 32 and -1 fall outside the table. The loop below finds all
    // records but 3 at 0, so the stray writes left nothing behind.
    a.SetTuning(3, 0.75f);
    a.SetTuning(32, 1.0f);
    a.SetTuning(-1, 1.0f);
    b.Copy(a, false);
    EXPECT_EQ(b.Type, a.Type);
    // The paint stays; the part slots are the source's.
    EXPECT_TRUE(b.IsCustomPaintValid(CUSTOM_PAINT_SLOT_HOOD));
    const CarPaintPart *kept = nullptr;
    b.GetCustomPaintInfo(CUSTOM_PAINT_SLOT_HOOD, &kept);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->paintRecord.saturation, 0.25f);
    // After a copy without the paints, the custom paint and its part slot can disagree: the paint
    // is still valid, but the slot was overwritten with the source's empty one. Setting the paint
    // again fills the slot, so the full copy that follows has both to clear.
    EXPECT_EQ(b.GetPart(CARSLOTID_HOOD_PAINT_GROUP), nullptr);
    EXPECT_EQ(b.GetTuningRecord(3).position, 0.75f);
    for (int i = 0; i < RideInfo::kNumTuning; ++i) {
        if (i != 3) {
            EXPECT_EQ(b.GetTuningRecord(i).position, 0.0f);
        }
    }
    b.SetCustomPaintInfo(CUSTOM_PAINT_SLOT_HOOD, &paint);
    EXPECT_NE(b.GetPart(CARSLOTID_HOOD_PAINT_GROUP), nullptr);
    b.Copy(a, true);
    EXPECT_FALSE(b.IsCustomPaintValid(CUSTOM_PAINT_SLOT_HOOD));
    EXPECT_EQ(b.GetPart(CARSLOTID_HOOD_PAINT_GROUP), nullptr);
    // A copy-constructed ride is registered like any other.
    const int n = NumRideInfos;
    {
        // The inner block makes the copy go out of scope before the last count, which checks that
        // its destructor takes it off the count again.
        RideInfo c(a, true);
        EXPECT_EQ(NumRideInfos, n + 1);
        EXPECT_EQ(c.GetPart(CARSLOTID_BODY_PAINT)->GetPartNameHash(), H("GLOSS_L1_COLOR01"));
    }
    EXPECT_EQ(NumRideInfos, n);
}

TEST_F(Rides, CompositeHashes) {
    RideInfo ride(static_cast<int>(H("vantor")), 0, 0, 0, nullptr);
    ride.SetCompositeSkinNameHash(1234);
    EXPECT_EQ(ride.GetCompositeSkinNameHash(), 0u); // not skinnable
    // The number is appended to the wheel names, so 3 gives DUMMY_WHEEL_FRONT3 for index 0 and
    // DUMMY_WHEEL_REAR3 for index 1. An index past those two answers 0.
    ride.SetCompositeNameHash(3, false);
    EXPECT_EQ(ride.GetCompositeWheelNameHash(0), H("DUMMY_WHEEL_FRONT3"));
    EXPECT_EQ(ride.GetCompositeWheelNameHash(1), H("DUMMY_WHEEL_REAR3"));
    EXPECT_EQ(ride.GetCompositeWheelNameHash(2), 0u);
}

TEST_F(Rides, TheTextureListOfASampleCar) {
    RideInfo ride(static_cast<int>(H("vantor")), 0, 0, 0, nullptr);
    UsedCarTextureInfo info;
    GetUsedCarTextureInfo(&info, &ride, 0);
    auto h = [](const char *s) { return bStringHash(s); };
    // The comparison is by position, so the order of this list matters as much as its contents. A
    // texture added to the list has to be inserted here at the same place.
    const std::vector<uint32_t> expected = {
        h("vantor_SKIN1"),
        h("vantor_SKIN2"),
        h("vantor_SKIN3"),
        h("vantor_SKIN4"),
        h("vantor_KIT00_HEADLIGHT_OFF"),
        h("vantor_KIT00_HEADLIGHT_ON"),
        h("vantor_KIT00_HEADLIGHT_DAMAGE0"),
        h("vantor_KIT00_HEADLIGHT_GLASS_OFF"),
        h("vantor_KIT00_HEADLIGHT_GLASS_ON"),
        h("vantor_KIT00_HEADLIGHT_GLASS_DAMAGE0"),
        h("vantor_KIT00_BRAKELIGHT_OFF"),
        h("vantor_KIT00_BRAKELIGHT_ON"),
        h("vantor_KIT00_BRAKELIGHT_DAMAGE0"),
        h("vantor_KIT00_BRAKELIGHT_GLASS_OFF"),
        h("vantor_KIT00_BRAKELIGHT_GLASS_ON"),
        h("vantor_KIT00_BRAKELIGHT_GLASS_DAMAGE0"),
        h("vantor_MISC"),
        h("vantor_MISC_N"),
        h("vantor_DRIVER"),
        h("vantor_ENGINE"),
        h("vantor_ENGINE_N"),
        h("vantor_BADGING"),
        h("vantor_BADGING_N"),
        h("vantor_BADGING_EU"),
        h("vantor_SIDELIGHT"),
        h("vantor_DOOR_HANDLE"),
        h("vantor_LOGO"),
        h("AUDIO_SKIN"),
        h("vantor_SHADOWIG"),
        h("vantor_NEON"),
        h("vantor_WHEEL"),
        h("vantor_RIM"),
        h("vantor_RIM_BLUR"),
        h("vantor_WHEEL_N"),
        h("vantor_TREAD"),
        h("vantor_TREAD_N"),
    };
    EXPECT_EQ(
        std::vector<uint32_t>(info.TexturesToLoadPerm, info.TexturesToLoadPerm + info.NumTexturesToLoadPerm),
        expected);
    EXPECT_EQ(info.ReplaceSkinHash, h("vantor_SKIN1"));
    EXPECT_EQ(info.ShadowHash, h("vantor_SHADOWIG"));
    // The light table is separate from the load list and has its own order. Entry 9 is the last
    // one filled here, and entry 10 reads 0.
    EXPECT_EQ(info.MappedLightHash[0], h("vantor_KIT00_HEADLIGHT_ON"));
    EXPECT_EQ(info.MappedLightHash[9], h("vantor_KIT00_BRAKELIGHT_GLASS_OFF"));
    EXPECT_EQ(info.MappedLightHash[10], 0u);
    EXPECT_EQ(info.MappedWheelHash[0], 0u);
    // The front end lists the interior and the front-end shadow.
    GetUsedCarTextureInfo(&info, &ride, 1);
    const std::vector<uint32_t> fe(info.TexturesToLoadPerm,
                                   info.TexturesToLoadPerm + info.NumTexturesToLoadPerm);
    EXPECT_EQ(fe.size(), expected.size() + 2);
    // Index 18 follows the 4 skins, 12 light textures and 2 MISC entries. In the list above that
    // place belongs to vantor_DRIVER, so the interior goes in just before it.
    EXPECT_EQ(fe[18], h("vantor_INTERIOR"));
    EXPECT_EQ(info.ShadowHash, h("vantor_SHADOWFE"));
    // A ride without a car-type record gets an empty record.
    RideInfo none;
    // Reuses the record filled by the calls above. The zero count and hash therefore show that it
    // is cleared even when the ride has no car type.
    GetUsedCarTextureInfo(&info, &none, 0);
    EXPECT_EQ(info.NumTexturesToLoadPerm, 0);
    EXPECT_EQ(info.MappedSkinHash, 0u);
}

TEST(CarTextureTable, AddsOnlyNewNonZeroHashesBelowTheLimit) {
    // Each call returns how many entries it added, 0 or 1, and needs the running count as its next
    // input. 5 goes in, 0 and the second 5 are skipped, 6 and 7 fill the table, and 8 finds it
    // full.
    uint32_t table[3] = {};
    int n = 0;
    n += UsedCarTextureAddToTable(table, n, 3, 5);
    n += UsedCarTextureAddToTable(table, n, 3, 0);
    n += UsedCarTextureAddToTable(table, n, 3, 5);
    n += UsedCarTextureAddToTable(table, n, 3, 6);
    n += UsedCarTextureAddToTable(table, n, 3, 7);
    n += UsedCarTextureAddToTable(table, n, 3, 8);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(table[2], 7u);
}

} // namespace

namespace {

TEST(BodySculpt, MorphInfluenceAtTheEnds) {
    // The upper end is compared with a tolerance, but an input of 0 must give exactly 0 whatever
    // the other two arguments are. Between the ends only the open range from 0 to 1 is checked,
    // not the shape of the curve.
    EXPECT_NEAR(GetTotalBSMorphInfluence(1.0f, 0, 0), 1.0f, 1e-6f);
    EXPECT_EQ(GetTotalBSMorphInfluence(0.0f, 0, 0), 0.0f);
    EXPECT_EQ(GetTotalBSMorphInfluence(0.0f, 12, 3), 0.0f);
    const float half = GetTotalBSMorphInfluence(0.5f, 3, 2);
    EXPECT_GT(half, 0.0f);
    EXPECT_LT(half, 1.0f);
}

} // namespace

namespace {

// Layers: a ride of its own (no car type needed), parts written by hand.
DBCarPart LayerPart(uint8_t tag) {
    DBCarPart p{};
    p.isValid = 1;
    p.kitNum = tag;
    p.AttributeTableOffset = 0xFFFF;
    return p;
}

TEST(RideLayers, InsertDeleteAndMoveKeepEachLayersMirrorBit) {
    RideInfo ride;
    for (int i = 0; i < 3; ++i) {
        ride.InsertVinylLayer(i);
        // The part goes out of scope at the end of each pass, so the ride has to keep its own
        // copy; the checks below read the tags back from there.
        DBCarPart p = LayerPart(static_cast<uint8_t>(10 + i));
        ride.SetVinylPart(i, &p);
    }
    // The layers are now 10, 11 and 12, with the mirror bit on 10. The steps below follow that
    // bit: it must travel with its part and not stay with the layer's index.
    ride.SetVinylMirror(0, true);
    // At 7 of 3: appended at 3.
    ride.InsertVinylLayer(7);
    EXPECT_EQ(ride.GetNumVinylLayers(), 4);
    EXPECT_EQ(ride.GetVinylPart(3), nullptr);
    EXPECT_EQ(ride.GetVinylTransform(3).scaleX, 0) << "a zero-filled layer";
    // In front: the others move up with their bits.
    ride.InsertVinylLayer(0);
    EXPECT_EQ(ride.GetVinylPart(1)->kitNum, 10);
    EXPECT_TRUE(ride.GetVinylMirror(1));
    EXPECT_FALSE(ride.GetVinylMirror(0));
    // The top layer cannot move up; layer 2 down swaps with 1.
    EXPECT_FALSE(ride.MoveVinylLayer(true, 4));
    // The five layers were new, 10, 11, 12, empty. Moving layer 2 down gives new, 11, 10, 12,
    // empty, with the mirror bit now at index 2.
    EXPECT_TRUE(ride.MoveVinylLayer(false, 2));
    EXPECT_EQ(ride.GetVinylPart(1)->kitNum, 11);
    EXPECT_EQ(ride.GetVinylPart(2)->kitNum, 10);
    EXPECT_TRUE(ride.GetVinylMirror(2));
    EXPECT_FALSE(ride.GetVinylMirror(1));
    // Deleting 11 closes the gap, so 10 and its bit drop back to index 1. The delete at 9 is out
    // of range and changes nothing.
    ride.DeleteVinylLayer(1);
    EXPECT_EQ(ride.GetNumVinylLayers(), 4);
    EXPECT_EQ(ride.GetVinylPart(1)->kitNum, 10);
    EXPECT_TRUE(ride.GetVinylMirror(1));
    ride.DeleteVinylLayer(9);
    EXPECT_EQ(ride.GetNumVinylLayers(), 4);
    // 20 layers is the limit, and one more insert is ignored. Reading past the layers gives a null
    // part and an identity transform with a scale of 255, unlike the scale of 0 in a freshly
    // inserted layer.
    while (ride.GetNumVinylLayers() < 20)
        ride.InsertVinylLayer(0);
    ride.InsertVinylLayer(0);
    EXPECT_EQ(ride.GetNumVinylLayers(), 20);
    EXPECT_EQ(ride.GetVinylPart(25), nullptr);
    EXPECT_EQ(ride.GetVinylTransform(25).scaleX, 255) << "the shared identity";
}

TEST(RideLayers, SkinLayersOfVinylsDecalsAndTheirMirrors) {
    RideInfo ride;
    // The window mask counts only when there are other layers. An empty ride has 0 skin layers,
    // not 1.
    EXPECT_EQ(ride.GetNumRasterizationLayers(), 0);
    for (int i = 0; i < 2; ++i) {
        ride.InsertVinylLayer(i);
        ride.InsertDecalLayer(i);
        DBCarPart v = LayerPart(static_cast<uint8_t>(i)), d = LayerPart(static_cast<uint8_t>(20 + i));
        ride.SetVinylPart(i, &v);
        ride.SetDecalPart(i, &d);
    }
    ride.SetDecalMirror(0, true);
    // Vinyl 0, vinyl 1, the window mask, decal A, its mirror copy, decal B.
    EXPECT_EQ(ride.GetNumRasterizationVinyls(), 2);
    EXPECT_EQ(ride.GetNumRasterizationWindowMasks(), 1);
    EXPECT_EQ(ride.GetNumRasterizationDecals(true), 3);
    EXPECT_EQ(ride.GetNumRasterizationDecals(false), 2);
    EXPECT_EQ(ride.GetNumRasterizationLayers(), 6);
    bool mirror = false;
    // Decal skin layers count a mirrored decal twice, with the copy right after the original.
    // Indexes 0 and 1 are therefore both decal 0, and decal 1 comes at 2.
    EXPECT_EQ(ride.GetDecalLayerFromDecalRasterizationLayer(0, mirror), 0);
    EXPECT_FALSE(mirror);
    EXPECT_EQ(ride.GetDecalLayerFromDecalRasterizationLayer(1, mirror), 0);
    EXPECT_TRUE(mirror);
    EXPECT_EQ(ride.GetDecalLayerFromDecalRasterizationLayer(2, mirror), 1);
    EXPECT_FALSE(mirror);
    // Set beforehand so that a write would show. An index past the end answers 0, the same as the
    // first decal, and leaves the flag alone.
    mirror = true;
    EXPECT_EQ(ride.GetDecalLayerFromDecalRasterizationLayer(7, mirror), 0);
    EXPECT_TRUE(mirror) << "left as it was";
    EXPECT_EQ(ride.GetVectorArtPart(0)->kitNum, 0);
    // This numbering leaves out the window mask but includes mirror copies: vinyls at 0 and 1,
    // decal 0 at 2, its copy at 3 and decal 1 at 4, whose tag is 21.
    EXPECT_EQ(ride.GetVectorArtPart(4)->kitNum, 21);
    // Opening vinyl 1: vinyls 0 and 1 and the mask, no decals.
    ride.OpenVinylLayer(1);
    EXPECT_EQ(ride.GetNumRasterizationLayers(), 3);
    EXPECT_EQ(ride.GetOpenRasterizationLayer(), 1);
    // The open layers run from the open one to the end, so 3 layers less index 1 gives 2.
    EXPECT_EQ(ride.GetNumOpenRasterizationLayers(), 2);
    ride.OpenDecalLayer(0);
    EXPECT_EQ(ride.mEditingDecal, 0) << "a vinyl layer is open";
    // One layer can be open at a time, and the request to open a decal was ignored while the vinyl
    // was open. The vinyl has to be closed first.
    ride.CloseVinylLayer();
    ride.OpenDecalLayer(1);
    // Two vinyls, the window mask, decal 0 and its mirror copy come before decal 1, which puts it
    // at 5. As the last of the six layers it is the only open one.
    EXPECT_EQ(ride.GetOpenRasterizationLayer(), 2 + 1 + 1 + 1);
    EXPECT_EQ(ride.GetNumOpenRasterizationLayers(), 1);
    // The skin is the composited one once there are layers.
    EXPECT_TRUE(ride.HasVinyls());
}

TEST(RideLayers, ChecksumsCoverTheLayersBelowTheOpenOne) {
    RideInfo ride;
    for (int i = 0; i < 3; ++i) {
        ride.InsertVinylLayer(i);
        DBCarPart v = LayerPart(static_cast<uint8_t>(i));
        ride.SetVinylPart(i, &v);
    }
    // The checksum runs over the raw bytes of the first two layer records, so a change to the
    // record's layout changes the value.
    EXPECT_EQ(
        ride.GetVinylLayersChecksum(2),
        bCalculateCrc32(ride.mVinylLayers, 2 * static_cast<int>(sizeof(VinylLayerPartInfo)), 0xFFFFFFFFu));
    EXPECT_EQ(ride.GetRasterizationLowerLayersChecksum(), 0u);
    const uint32_t all = ride.GetRasterizationAllLayersChecksum();
    ride.OpenVinylLayer(2);
    const uint32_t lower = ride.GetRasterizationLowerLayersChecksum();
    // A ride without a car type has Type 0xFFFFFFFF, so the first term is 0xFFFFFFFE and the sum
    // wraps in 32 bits. The 2 covers layers 0 and 1, below the open one.
    EXPECT_EQ(lower, (ride.Type - 1) + ride.GetVinylLayersChecksum(2));
    // Opening a layer changes this value although no layer was edited. For layer 2 the step is
    // 7877 + 2 * 7879 = 23635, so it depends on which layer is open.
    EXPECT_EQ(ride.GetRasterizationAllLayersChecksum(), all + 7877u + 2u * 7879u);
    // Editing the open layer leaves the lower checksum.
    ride.SetVinylColorSaturation(2, 1, 99);
    EXPECT_EQ(ride.GetRasterizationLowerLayersChecksum(), lower);
    ride.SetVinylColorSaturation(1, 1, 99);
    EXPECT_NE(ride.GetRasterizationLowerLayersChecksum(), lower);
    ride.SetFastVinyl(1);
    EXPECT_EQ(ride.GetFastVinyl(), 1);
}

} // namespace

namespace {

TEST_F(Rides, PresetSkinsAreFoundByNameAndFillARide) {
    PresetSkin skins[2] = {};
    std::strcpy(skins[0].PresetName, "street_blue");
    std::strcpy(skins[1].PresetName, "street_red");
    skins[1].BodyPaint.hue = 0;
    skins[1].VectorVinyl.vinylPartNameHash = 0;
    ChunkWriter w;
    w.AddChunk(kPresetSkinChunk, skins, sizeof(skins));
    std::vector<uint8_t> bytes = w.Bytes();
    // The chunk is handed to the loader in this block, which has to stay allocated while the
    // presets are loaded. That is why the unload comes before bFree.
    void *block = bMalloc(static_cast<int>(bytes.size()), bMemoryAlignmentFlags(16));
    std::memcpy(block, bytes.data(), bytes.size());
    bChunk *chunk = static_cast<bChunk *>(block);
    ASSERT_EQ(LoaderFEPresetSkins(chunk), 1);
    // The stored name is in lower case and the lookup is made from the upper-case one, so presets
    // are found regardless of case.
    PresetSkin *red = FindFEPresetSkin(FEHashUpper("STREET_RED"));
    ASSERT_NE(red, nullptr);
    EXPECT_STREQ(red->PresetName, "street_red");
    EXPECT_EQ(FindFEPresetSkin(FEHashUpper("none")), nullptr);
    RideInfo ride(static_cast<int>(H("vantor")), 0, 0, 0, nullptr);
    // Gives the ride a layer that the preset, which has no vinyl, must remove.
    ride.InsertVinylLayer(0);
    ride.FillWithPreset(red);
    EXPECT_EQ(ride.GetNumVinylLayers(), 0);
    EXPECT_FALSE(ride.IsCustomPaintValid(CUSTOM_PAINT_SLOT_BODY));
    // A loader answers 0 for a chunk type it does not handle. The skin chunk is therefore passed
    // over by the car loader.
    EXPECT_EQ(LoaderFEPresetCars(chunk), 0);
    EXPECT_EQ(UnloaderFEPresetSkins(chunk), 1);
    EXPECT_EQ(FindFEPresetSkin(FEHashUpper("STREET_RED")), nullptr);
    // A name that does not end refuses the chunk.
    std::memset(static_cast<PresetSkin *>(static_cast<void *>(chunk->GetData()))[1].PresetName, 'x', 32);
    EXPECT_EQ(LoaderFEPresetSkins(chunk), 1);
    EXPECT_EQ(FindFEPresetSkin(FEHashUpper("STREET_BLUE")), nullptr);
    bFree(block);
}

} // namespace

namespace {

TEST(RideLayers, SkinLayerRecordsAndTheirEnd) {
    RideInfo ride;
    ride.InsertDecalLayer(0);
    DBCarPart d = LayerPart(3);
    ride.SetDecalPart(0, &d);
    ride.SetDecalMirror(0, true);
    VinylSystem::VinylTransformPacked t;
    // Only the translation is set, so the packed defaults, among them the scale of 255 checked at
    // the end, are stored along with it.
    t.translationX = 1000;
    ride.SetDecalTransform(0, t);
    // Window mask (none found: false), the decal, its mirror copy.
    ASSERT_EQ(ride.GetNumRasterizationLayers(), 3);
    RasterizationLayer plain, copy;
    // The window mask is counted as layer 0 even when its texture part is missing. A caller must
    // therefore expect false from an index below the count as well as past it.
    EXPECT_FALSE(ride.GetRasterizationLayer(0, plain));
    ASSERT_TRUE(ride.GetRasterizationLayer(1, plain));
    ASSERT_TRUE(ride.GetRasterizationLayer(2, copy));
    EXPECT_FALSE(plain.mirror);
    // The copy is the decal reflected about the skin's centre line: a point
    // p maps to M(T(M(p))).
    const bVector2 p(0.25f, 0.5f);
    // Applies a transform to a point as a row vector: x times m1 plus y times m2 plus the
    // translation.
    auto apply = [](const VinylSystem::VinylTransform &x, bVector2 q) {
        return bVector2(q.x * x.m1.x + q.y * x.m2.x + x.t.x, q.x * x.m1.y + q.y * x.m2.y + x.t.y);
    };
    // Reflects x to 1 - x before and after the plain transform. The point (0.25, 0.5) enters as
    // (0.75, 0.5); if the decal only shifts it right by d, the result is 0.25 - d, so the copy
    // moves left by the same amount.
    const bVector2 once = apply(plain.transform, bVector2(1.0f - p.x, p.y));
    const bVector2 want(1.0f - once.x, once.y);
    const bVector2 got = apply(copy.transform, p);
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    // Past the count: false, the record untouched.
    copy.numReplaceColors = 7;
    EXPECT_FALSE(ride.GetRasterizationLayer(3, copy));
    EXPECT_EQ(copy.numReplaceColors, 7);
    EXPECT_EQ(ride.GetDecalTransform(0).scaleX, 255) << "the stored transform is not repaired";
}

TEST(RideLayers, BuildColorOfAGreyHue) {
    // A hue part without attributes reads 0 for each channel: grey.
    DBCarPart grey = LayerPart(0);
    // Only the last argument differs: 255 takes grey to white and 0 takes it to black, while alpha
    // is 255 in both.
    const VinylSystem::ColorPlat white = BuildColor(&grey, 0, 255), black = BuildColor(&grey, 0, 0);
    EXPECT_EQ(white.r, 255);
    EXPECT_EQ(white.g, 255);
    EXPECT_EQ(white.b, 255);
    EXPECT_EQ(white.a, 255);
    EXPECT_EQ(black.r, 0);
    EXPECT_EQ(black.a, 255);
}

TEST(VinylColours, TheOppositeOfRed) {
    // The opposite is not a plain inversion, which would give 0, 255, 255. The colour channels are
    // allowed to be off by one from rounding, but alpha must pass through unchanged.
    const VinylSystem::ColorPlat c = VinylSystem::GetOppositeColor(VinylSystem::ColorPlat{255, 0, 0, 9});
    EXPECT_NEAR(c.r, 63, 1);
    EXPECT_NEAR(c.g, 127, 1);
    EXPECT_NEAR(c.b, 127, 1);
    EXPECT_EQ(c.a, 9);
}

} // namespace
