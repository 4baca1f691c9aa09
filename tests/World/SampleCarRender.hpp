/*
 * Sets up the generated sample cars for drawing tests and turns a car's models into text that can
 * be compared. SetUp starts the renderer, the car rendering and the effects, then loads one
 * geometry pack for each car description, followed by the shared packs. A test passes one of those
 * descriptions to Ride for a stock ride, and can hand a render info to Grid. The fixture owns the
 * rides, packs and car info, and TearDown lets them go in that order.
 */
#pragma once
// The generated sample cars' packs loaded, and their stock rides, for the
// car drawing tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Lumivex/RenderDataSupport.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eSolid.hpp"
#include "Support/CarInfoSupport.hpp"
#include "World/CarEffects.hpp"
#include "World/CarInfo.hpp"
#include "World/CarRenderInfo.hpp"
#include "World/RideInfo.hpp"
#include "tools/lib/CarGen.hpp"

// The generated sample cars' packs loaded here, and their stock rides.
class SampleCarRender : public ::testing::Test {
protected:
    void SetUp() override {
        RenderData::StartRenderer();
        InitCarRender();
        InitCarEffects();
        std::string error;
        // The loops below read mCars, so a failed load leaves SetUp here before a pack is built.
        ASSERT_TRUE(LoadSampleCars(mCars, mInfo, error)) << error;
        for (const CarInfoWriter::CarDescription &car : mCars) {
            mPacks.push_back(
                std::make_unique<RenderData::Bundle>(RenderData::SolidBytes(CarGen::BuildCarGeometry(car))));
            ASSERT_TRUE(mPacks.back()->Load());
        }
        for (const CarGen::SharedPack &p : CarGen::BuildSharedGeometry()) {
            mPacks.push_back(std::make_unique<RenderData::Bundle>(RenderData::SolidBytes(p.Solids)));
            ASSERT_TRUE(mPacks.back()->Load());
        }
    }
    void TearDown() override {
        mRides.clear();
        mPacks.clear();
        mInfo.reset();
        CloseCarEffects();
    }
    // The fixture keeps ownership. The pointer stays good while more rides are added, because a
    // growing vector moves the unique_ptrs and not the rides, and it ends with TearDown.
    RideInfo *Ride(const CarInfoWriter::CarDescription &car) {
        // The car type (its name hash), and the parts the generator made for it.
        EXPECT_NE(GetCarTypeInfo(static_cast<CarType>(car.Type.CarTypeNameHash)), nullptr) << car.Name;
        auto ride = std::make_unique<RideInfo>(static_cast<int>(car.Type.CarTypeNameHash), 0, 0, 0, nullptr);
        // Own and shared slots both count: a car with 10 own and 2 shared slots must install 12
        // parts.
        EXPECT_EQ(CarGen::InstallGeneratedParts(*ride),
                  static_cast<int>(car.Slots.size() + car.SharedSlots.size()))
            << car.Name;
        // The four levels the generator makes.
        ride->mMinLodLevel = CARPART_LOD_A;
        ride->mMaxLodLevel = CARPART_LOD_D;
        mRides.push_back(std::move(ride));
        return mRides.back().get();
    }
    // Each filled cell as "slot level solid".
    static std::string Grid(const CarRenderInfo &info) {
        std::string text;
        // Rows go by slot, then by level within the info's own range. An empty cell adds no row,
        // and a model without a solid shows "?" for its name.
        for (int slot = 0; slot < CARSLOTID_MODEL_NUM; ++slot)
            for (int l = info.mMinLodLevel; l <= info.mMaxLodLevel; ++l)
                if (eModel *m = info.GetModel(static_cast<CAR_SLOT_ID>(slot), 0, static_cast<CARPART_LOD>(l)))
                    text += std::string(GetCarSlotNameFromID(slot)) + " " + std::to_string(l) + " " +
                            (m->GetSolid() ? m->GetName() : "?") +
                            (info.mCarPartModels[slot][0][l].IsHidden() ? " hidden" : "") + "\n";
        return text;
    }

    std::vector<CarInfoWriter::CarDescription> mCars;
    std::unique_ptr<LoadedCarInfo> mInfo;
    std::vector<std::unique_ptr<RenderData::Bundle>> mPacks;
    std::vector<std::unique_ptr<RideInfo>> mRides;
};
