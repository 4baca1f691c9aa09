// The colour chooser over the sample "FePaint.fng" for a sample car's hue,
// drawn through the engine, the front-end renderer and the host GS (as
// fngview draws a package) in the rig's test-written font: compared with
// tests/Frontend/pictures/colour_chooser.png (written again with
// TW_UPDATE_SCENES=1), and each swatch read back at its place against the
// colour the palette's conversions give it.

#include "tests/Frontend/MenuScreens/ControlsRig.hpp"
#include "tests/Frontend/SampleDatabase.hpp"

#include "Database/DAL/DALVehicleCommands.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Frontend/MenuScreens/Customize/FeColourChooser.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/PaintSelectablePart.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Nokra/bStringHash.hpp"
#include "Support/CarInfoSupport.hpp"
#include "Support/DALSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char *kPaint = "FePaint.fng";
constexpr int kWidth = 384, kHeight = 288;
constexpr float kScale = 384.0f / 640.0f;
// The package's swatch grid: 14 by 9 centred from (-240, -30), 20 apart,
// 18 wide.
constexpr float kSwatchX = -240.0f, kSwatchY = -30.0f, kSwatchStep = 20.0f;

class Chooser : public FeColourChooser {
public:
    explicit Chooser(ScreenConstructorData *data)
        : FeColourChooser(data, CARSLOTID_BODY_PAINT_SWATCH, CARSLOTID_BODY_PAINT_GROUP, 0) {}
    void UpdatePreviewColour() override {}
};

// The hue a database part's colour attributes give, as the palette reads it.
float HueOf(const DBCarPart &part) {
    auto byte = [&](const char *name) {
        return static_cast<uint8_t>(part.GetAppliedAttributeIParam(bStringHash(name), 0) & 0xFF);
    };
    float h = 0, s = 0, v = 0;
    FeColourChooser::RGB2HSV(byte("RED"), byte("GREEN"), byte("BLUE"), h, s, v);
    return h;
}

float HueDistance(float a, float b) {
    const float d = std::fabs(a - b);
    return std::fmin(d, 1.0f - d);
}

class ColourChooserPicture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDb.Load());
        std::string error;
        ASSERT_TRUE(LoadSampleCars(mCars, mInfo, error)) << error;
        gCarCustomizeManager.DeActivate();
        FEPlayerCarDB &stable = DALTest::EnsureProfile().GetCarStable();
        stable.Default();
        const FECarRecord *stock = stable.GetStockCarRecord(Attrib::StringHash32("kestrel"));
        ASSERT_NE(stock, nullptr);
        DALVehicleCommands::CreateCustomizableCar buy(stock->Handle, DALVehicleCommands::MODE_GRIP);
        gTheDALManager.HandleCommand(&buy, -1);
        ASSERT_NE(buy.newCar, 0xFFFFFFFFu);
        gCarCustomizeManager.Activate(buy.newCar, BLUEPRINT1);
        ASSERT_TRUE(mRig.AddSample(kPaint));
        ASSERT_NE(mRig.Push(kPaint), nullptr);
        mChooser = std::make_unique<Chooser>(&mData);
        ASSERT_GE(mChooser->GetNumHues(), 6);
        // The hue farthest from red among the car's swatches.
        float best = -1.0f;
        for (int i = 0; i < mChooser->GetNumHues(); ++i) {
            const float h = HueOf(*mChooser->GetHuePart(i)->GetPart());
            if (HueDistance(h, 0.0f) > best) {
                best = HueDistance(h, 0.0f);
                mHueIndex = i;
                mHue = h;
            }
        }
        ASSERT_GT(best, 0.2f) << "a hue well away from red";
        mChooser->Setup(mHueIndex);
        for (int i = 0; i < 4; ++i)
            mRig.mEngine.Update(20, 0);
        ASSERT_TRUE(FrontEndPicture::Draw(mRig.mEngine, kWidth, kHeight, &mPicture, &error)) << error;
    }
    void TearDown() override {
        mChooser.reset();
        mRig.Clear();
        gCarCustomizeManager.DeActivate();
        gCarCustomizeManager.TuningCar = nullptr;
        gCarCustomizeManager.ThePVehicle = Attrib::Gen::pvehicle(static_cast<const Attrib::Collection *>(nullptr));
        ShoppingCart::ClearAllCarts();
        DALTest::EnsureProfile().GetCarStable().DeleteAllCars();
    }
    // The picture's colour at a package point (0, 0 the screen's centre).
    uint32_t At(float x, float y) const {
        const int px = static_cast<int>(std::floor((x + 320.0f) * kScale));
        const int py = static_cast<int>(std::floor((y + 240.0f) * kScale));
        EXPECT_TRUE(px >= 0 && px < kWidth && py >= 0 && py < kHeight) << x << ", " << y;
        return px >= 0 && px < kWidth && py >= 0 && py < kHeight ? mPicture.At(px, py) & 0xFFFFFFu : 0u;
    }
    // The middle of swatch i.
    uint32_t Swatch(int i) const {
        return At(kSwatchX + kSwatchStep * static_cast<float>(i % 14),
                  kSwatchY + kSwatchStep * static_cast<float>(i / 14));
    }

    SampleDatabase mDb;
    std::vector<CarInfoWriter::CarDescription> mCars;
    std::unique_ptr<LoadedCarInfo> mInfo;
    Controls::Rig mRig;
    // The package's images are plates of one white texture.
    Drawing::Loaded mPlate{{Drawing::White("FE_PLATE", 16, 16)}, {}};
    ScreenConstructorData mData{kPaint, nullptr, 0};
    std::unique_ptr<Chooser> mChooser;
    int mHueIndex = -1;
    float mHue = 0.0f;
    ModelPicture::Picture mPicture;
};

TEST_F(ColourChooserPicture, TheChooserMatchesItsPicture) {
    const char *src = std::getenv("TW_SOURCE_DIR");
    const char *update = std::getenv("TW_UPDATE_SCENES");
    EXPECT_EQ(ModelPicture::CompareWithPng(std::string(src ? src : ".") +
                                               "/tests/Frontend/pictures/colour_chooser.png",
                                           mPicture, update && *update == '1'),
              "");
}

// Each swatch shows the hue at its column's saturation and its row's value;
// the palette's rows darken downwards and its columns pale to the right.
TEST_F(ColourChooserPicture, EverySwatchShowsTheHueAtItsSaturationAndValue) {
    ASSERT_EQ(mChooser->GetHuePosition(), mHueIndex);
    int coloured = 0, near = 0, onHue = 0, saturated = 0;
    for (int i = 0; i < 126; ++i) {
        const float s = 1.0f - static_cast<float>(i % 14) / 14.0f;
        const float v = 1.0f - static_cast<float>(i / 14) / 9.0f;
        uint8_t r = 0, g = 0, b = 0;
        FeColourChooser::HSV2RGB(mHue, s, v, r, g, b);
        // The picture is R in the low byte.
        const uint32_t got = Swatch(i);
        const int gr = static_cast<int>(got & 0xFF), gg = static_cast<int>(got >> 8 & 0xFF),
                  gb = static_cast<int>(got >> 16 & 0xFF);
        coloured += got != 0;
        near += std::abs(gr - r) <= 4 && std::abs(gg - g) <= 4 && std::abs(gb - b) <= 4;
        float h = 0, ps = 0, pv = 0;
        FeColourChooser::RGB2HSV(static_cast<uint8_t>(gr), static_cast<uint8_t>(gg), static_cast<uint8_t>(gb), h,
                                 ps, pv);
        // Only a swatch with colour enough carries a hue to read.
        if (s > 0.3f && v > 0.3f) {
            ++saturated;
            onHue += HueDistance(h, mHue) < 0.03f;
        }
    }
    EXPECT_EQ(coloured, 126) << "every swatch drawn";
    EXPECT_GE(near, 120) << "swatches within 4 of their colour";
    EXPECT_EQ(onHue, saturated) << "of " << saturated << " coloured swatches";
    // Down a column the value falls, along a row the saturation.
    auto brightest = [](uint32_t c) { return std::max({c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF}); };
    for (int r = 1; r < 9; ++r)
        EXPECT_LT(brightest(Swatch(14 * r)), brightest(Swatch(14 * (r - 1)))) << "row " << r;
    auto spread = [&](uint32_t c) {
        const unsigned lo = std::min({c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF});
        return brightest(c) - lo;
    };
    for (int c = 1; c < 14; ++c)
        EXPECT_LE(spread(Swatch(c)), spread(Swatch(c - 1))) << "column " << c;
    EXPECT_GT(spread(Swatch(0)), 200u) << "the first swatch is the pure hue";
}

} // namespace
