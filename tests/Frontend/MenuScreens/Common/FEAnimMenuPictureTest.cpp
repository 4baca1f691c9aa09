// A five-row animated tree menu drawn through the engine, the front-end
// renderer and the host GS, in a font of solid glyph blocks the rig writes:
// the rows are drawn in turn, the pad moves the highlight down, down and
// up, and the picture is compared with tests/Frontend/pictures/anim_menu.png
// (written again with TW_UPDATE_SCENES=1) and checked at the rows' places.

#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "FEng/FEMessageIds.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenu.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace Controls;

constexpr const char *kPkg = "MenuPicture.fng";
constexpr int kRows = 5, kWidth = 256, kHeight = 192;
constexpr float kScale = 256.0f / 640.0f;
constexpr float kPlateX = -100.0f, kBarX = -170.0f;

float RowY(int n) {
    return -80.0f + 30.0f * static_cast<float>(n - 1);
}

std::string Num(float v) {
    return std::to_string(static_cast<int>(v));
}

// Earlier objects draw over later ones: labels, then the bar, then plates.
std::vector<std::string> MenuPackage() {
    std::vector<std::string> l = {"package MenuPicture.fng", "resource 0 Font 0 C:\\Fonts\\FONT_BODY.ffn",
                                  "resource 1 Image 0 C:\\Textures\\CONTROLS_FONT_TEX.tga"};
    for (int n = 1; n <= kRows; ++n) {
        l.push_back("object String ITEM_GROUP_" + std::to_string(n) + " resource 0");
        l.push_back("  data Color 0 0 0 255");
        l.push_back("  data Position " + Num(kPlateX) + " " + Num(RowY(n) - 5) + " 1");
        l.push_back("  data Size 1 1 1");
        l.push_back("  text \"\"");
        l.push_back("  buffer 64");
        l.push_back("  format 1");
        l.push_back("endobject");
    }
    l.push_back("object Image BAR resource 1 hash 0xAD7704AB");
    l.push_back("  data Color 0 0 255 255");
    l.push_back("  data Position " + Num(kBarX) + " " + Num(RowY(1)) + " 1");
    l.push_back("  data Size 12 20 1");
    l.push_back("  data \"Source: Lower Right\" 1 1");
    for (int n = 1; n <= kRows; ++n) {
        l.push_back("  script POS" + std::to_string(n) + " length 100");
        l.push_back("    track Position");
        l.push_back("      key 0 " + Num(kBarX - 20) + " " + Num(RowY(n)) + " 1");
        l.push_back("      key 80 20 0 0");
        l.push_back("  endscript");
    }
    l.push_back("endobject");
    for (int n = 1; n <= kRows; ++n) {
        l.push_back("object Image ITEM_DATA_" + std::to_string(n) + " resource 1");
        l.push_back("  data Color 128 128 128 255");
        l.push_back("  data Position " + Num(kPlateX) + " " + Num(RowY(n)) + " 1");
        l.push_back("  data Size 120 24 1");
        l.push_back("  data \"Source: Lower Right\" 1 1");
        l.push_back("  script HIGHLIGHT length 1");
        l.push_back("    track Color");
        l.push_back("      key 0 40 200 255 255");
        l.push_back("  endscript");
        l.push_back("  script UNHIGHLIGHT length 1");
        l.push_back("    track Color");
        l.push_back("      key 0 128 128 128 255");
        l.push_back("  endscript");
        l.push_back("endobject");
    }
    return l;
}

class FEAnimMenuPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mRig.Add(MenuPackage()));
        ASSERT_NE(mRig.Push(kPkg), nullptr);
        FETreeDataList rows;
        for (int i = 0; i < kRows; ++i)
            rows.AddTail(
                new FETreeDataNode(2000 + i, ("row" + std::to_string(i + 1)).c_str(), 0, 0xFFFFFFFFu));
        mMenu = std::make_unique<FEAnimMenu>(&mData);
        mMenu->SetRootLevel(&rows);
        rows.DeleteAllElements();
        // The package reports each row drawn, as its appear script would.
        for (int r = 0; r < kRows; ++r) {
            mMenu->NotificationMessage(FEAnimMenu::kRowDrawn + static_cast<unsigned>(r), nullptr, 0, 0);
            Run(3);
        }
        for (unsigned pad : {PAD_DOWN, PAD_DOWN, PAD_UP}) {
            mMenu->NotificationMessage(pad, nullptr, 0, 0);
            Run(8);
        }
        std::string error;
        ASSERT_TRUE(FrontEndPicture::Draw(mRig.mEngine, kWidth, kHeight, &mPicture, &error)) << error;
    }
    void TearDown() override { mMenu.reset(); }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i)
            mRig.mEngine.Update(20, 0);
    }
    // The picture's colour at a package point (0, 0 the screen's centre).
    uint32_t At(float x, float y) const {
        const int px = static_cast<int>(std::floor((x + 320.0f) * kScale));
        const int py = static_cast<int>(std::floor((y + 240.0f) * kScale));
        EXPECT_TRUE(px >= 0 && px < kWidth && py >= 0 && py < kHeight) << x << ", " << y;
        return px >= 0 && px < kWidth && py >= 0 && py < kHeight ? mPicture.At(px, py) & 0xFFFFFFu
                                                                 : 0xDEADBEEFu;
    }
    // Pixels of a row's plate that are not the plate's own colour: its label.
    int Label(int n) const {
        const uint32_t plate = At(kPlateX + 55.0f, RowY(n));
        int ink = 0;
        for (float x = kPlateX - 50.0f; x < kPlateX + 50.0f; x += 2.5f)
            ink += At(x, RowY(n) - 2.0f) != plate;
        return ink;
    }
    Rig mRig;
    ScreenConstructorData mData{kPkg, nullptr, 0};
    std::unique_ptr<FEAnimMenu> mMenu;
    ModelPicture::Picture mPicture;
};

TEST_F(FEAnimMenuPictureTest, TheMenuMatchesItsPicture) {
    ASSERT_EQ(mMenu->GetOptionHighlighted(), 2001) << "down, down, up: the second row";
    const char *src = std::getenv("TW_SOURCE_DIR");
    const char *update = std::getenv("TW_UPDATE_SCENES");
    EXPECT_EQ(
        ModelPicture::CompareWithPng(std::string(src ? src : ".") + "/tests/Frontend/pictures/anim_menu.png",
                                     mPicture, update && *update == '1'),
        "");
}

TEST_F(FEAnimMenuPictureTest, TheHighlightAndItsBarStandOnTheSecondRowAndEveryRowHasItsLabel) {
    const uint32_t highlighted = At(kPlateX + 55.0f, RowY(2));
    for (int n = 1; n <= kRows; ++n) {
        const uint32_t plate = At(kPlateX + 55.0f, RowY(n));
        EXPECT_NE(plate, 0u) << "row " << n;
        if (n != 2) {
            EXPECT_NE(plate, highlighted) << "row " << n << " is not highlighted";
        }
        EXPECT_GT(Label(n), 4) << "row " << n << "'s label";
        // The bar stands left of the highlighted row only.
        if (n == 2) {
            EXPECT_NE(At(kBarX, RowY(n)), 0u) << "the bar on row 2";
        } else {
            EXPECT_EQ(At(kBarX, RowY(n)), 0u) << "no bar on row " << n;
        }
    }
    // The highlight is amber (the description's colours are b, g, r, a).
    EXPECT_GT(highlighted & 0xFF, (highlighted >> 16) & 0xFF);
    // Nothing below the last row.
    EXPECT_EQ(At(kPlateX, RowY(kRows + 1) + 10.0f), 0u);
}

} // namespace
