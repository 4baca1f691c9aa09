// The sample disc's paint package drawn by fngview: its 14 by 9 swatch
// plates stand where the colour chooser's picture
// (tests/Frontend/pictures/colour_chooser.png, the chooser colouring the
// same package in process) has its palette, each plate plain light until a
// chooser colours it.
#include "Support/PngSupport.hpp"
#include "Support/SystemTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = 384, kHeight = 288;
constexpr float kScale = 384.0f / 640.0f;

std::string Path(const char *variable, const std::string &tail) {
    const char *root = std::getenv(variable);
    return std::string(root ? root : ".") + "/" + tail;
}

bool ReadPng(const std::string &path, std::vector<uint32_t> &pixels) {
    Host::Display::Picture picture;
    if (!TestSupport::ReadPng(path, &picture) || picture.Width != static_cast<unsigned>(kWidth) ||
        picture.Height != static_cast<unsigned>(kHeight))
        return false;
    pixels = std::move(picture.Pixels);
    return true;
}

// The pixel of a package point (0, 0 the screen's centre).
uint32_t At(const std::vector<uint32_t> &pixels, float x, float y) {
    const int px = static_cast<int>((x + 320.0f) * kScale), py = static_cast<int>((y + 240.0f) * kScale);
    return px >= 0 && px < kWidth && py >= 0 && py < kHeight ? pixels[static_cast<size_t>(py) * kWidth + px] & 0xFFFFFF
                                                             : 0;
}

int Lowest(uint32_t c) {
    return static_cast<int>(std::min({c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF}));
}

TEST(PaintPackagePicture, FngviewDrawsTheSwatchPlatesWhereTheChoosersPaletteStands) {
    const TestSupport::TempDir dir("fngview-paint");
    ASSERT_FALSE(dir.path.empty());
    const std::string png = dir.path + "/paint.png";
    const TestSupport::CommandRun r =
        TestSupport::RunCommand("timeout -s KILL 60 " + Path("TW_BUILD_DIR", "fngview") + " " +
                                Path("TW_BUILD_DIR", "disc") + " FePaint.fng " + png + " --size 384x288 2>&1");
    ASSERT_EQ(r.Status, 0) << r.Output;
    std::vector<uint32_t> drawn, chooser;
    ASSERT_TRUE(ReadPng(png, drawn)) << png;
    ASSERT_TRUE(ReadPng(Path("TW_SOURCE_DIR", "tests/Frontend/pictures/colour_chooser.png"), chooser));

    // Each plate's middle: light grey in the package, coloured in the
    // chooser's picture; between the rows, neither.
    int plates = 0, coloured = 0;
    for (int i = 0; i < 126; ++i) {
        const float x = -240.0f + 20.0f * static_cast<float>(i % 14), y = -30.0f + 20.0f * static_cast<float>(i / 14);
        const uint32_t plain = At(drawn, x, y), painted = At(chooser, x, y);
        plates += Lowest(plain) > 150;
        coloured += painted != 0 && painted != plain;
    }
    EXPECT_EQ(plates, 126);
    EXPECT_EQ(coloured, 126);
    // The palette's area is covered alike: where one picture has a plate the
    // other has a swatch.
    int area = 0, agree = 0;
    for (float y = -39.0f; y <= 169.0f; y += 1.0f)
        for (float x = -249.0f; x <= 29.0f; x += 1.0f) {
            ++area;
            agree += (Lowest(At(drawn, x, y)) > 100) == (At(chooser, x, y) != 0);
        }
    EXPECT_GT(agree, area * 95 / 100) << agree << " of " << area;
    // Below and right of the palette nothing of it is drawn.
    EXPECT_EQ(At(drawn, -120.0f, 190.0f), 0u);
    EXPECT_EQ(At(drawn, 80.0f, 60.0f), 0u);
}

} // namespace
