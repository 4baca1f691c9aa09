// The sample disc's fonts: five DejaVu Sans fonts in the global bundle, each
// naming one of the language service's font textures, and fngview drawing
// the disc-error screen with its text in them.
#include "FEng/FEHash.hpp"
#include "Frontend/FEngFont.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "Support/SystemTestSupport.hpp"
#include "tools/lib/ModelPicture.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>
#include <sys/wait.h>

namespace {

std::string BuildPath(const std::string &tail) {
    const char *build = std::getenv("TW_BUILD_DIR");
    return std::string(build ? build : ".") + "/" + tail;
}

TestSupport::CommandRun Fngview(const std::string &args) {
    return TestSupport::RunCommand("timeout -s KILL 60 " + BuildPath("fngview") + " " + BuildPath("disc") +
                                   " " + args + " 2>&1");
}

TEST(SampleFonts, TheGlobalBundleCarriesAFontForEachFontTexture) {
    std::string skipped, error;
    ASSERT_TRUE(ModelPicture::LoadGlobalBundle(&skipped, &error)) << error;
    // Other tests of the suite may have loaded the bundle already.
    std::set<uint32_t> textures, fonts;
    for (FEngFont *f = FEngFonts.GetHead(); f != FEngFonts.EndOfList(); f = f->GetNext()) {
        fonts.insert(f->FontHash);
        textures.insert(f->Texture.NameHash);
        EXPECT_EQ(FEHashUpper(f->pTextureName), f->Texture.NameHash) << f->pFontName;
        EXPECT_GT(f->pFont->mNum, 120) << f->pFontName;
        // The Russian and English texts' characters, and the trade mark.
        for (unsigned int c : {0x41u, 0x7Au, 0x0414u, 0x044Fu, 0x2122u})
            EXPECT_NE(f->FindGlyph(c), nullptr) << f->pFontName << " " << c;
    }
    EXPECT_EQ(fonts.size(), 5u);
    const Localize::FontNameInfo &info = Localize::GetFontNameInfo();
    std::set<uint32_t> wanted;
    for (const unsigned int *group : {info.GlobalFonts, info.FrontendFonts, info.InGameFonts})
        for (int i = 0; i < Localize::FontNameInfo::kMaxFonts && group[i]; ++i)
            wanted.insert(group[i]);
    EXPECT_EQ(textures, wanted);
}

TEST(SampleFonts, FngviewDrawsTheDiscErrorScreenWithItsText) {
    const TestSupport::TempDir dir("fngview-test");
    ASSERT_FALSE(dir.path.empty());
    for (const char *language : {"15", "0"}) {
        const std::string png = dir.path + "/disc_error_" + language + ".png";
        const TestSupport::CommandRun r =
            Fngview(std::string("DiscError.fng ") + png + " --language " + language);
        ASSERT_EQ(r.Status, 0) << r.Output;
        png_image image;
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, png.c_str()));
        image.format = PNG_FORMAT_RGBA;
        ASSERT_EQ(image.width, 512u);
        ASSERT_EQ(image.height, 384u);
        std::vector<uint32_t> pixels(512 * 384);
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
        // The message stands 40 above the centre (row 160 of 384): bright
        // ink in a band around it, spread over many columns, none far above.
        auto bright = [&](int x, int y) {
            const uint32_t c = pixels[static_cast<size_t>(y) * 512 + x];
            return (c & 0xFF) > 160 && (c >> 8 & 0xFF) > 160 && (c >> 16 & 0xFF) > 160;
        };
        std::set<int> columns;
        int ink = 0;
        for (int y = 150; y < 176; ++y)
            for (int x = 0; x < 512; ++x)
                if (bright(x, y)) {
                    ++ink;
                    columns.insert(x);
                }
        EXPECT_GT(ink, 300) << language;
        EXPECT_GT(columns.size(), 100u) << language;
        // The message is centred: ink on both sides of the middle.
        EXPECT_LT(*columns.begin(), 256 - 100) << language;
        EXPECT_GT(*columns.rbegin(), 256 + 100) << language;
        int above = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 512; ++x)
                above += bright(x, y);
        EXPECT_EQ(above, 0) << language;
    }
    // The main menu's title, from the front-end bundle and texts.
    const std::string menu = dir.path + "/main_menu.png";
    const TestSupport::CommandRun r = Fngview("FeMainMenu.fng " + menu);
    ASSERT_EQ(r.Status, 0) << r.Output;
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, menu.c_str()));
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint32_t> pixels(static_cast<size_t>(image.width) * image.height);
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    int title = 0;
    for (int y = 36; y < 64; ++y)
        for (int x = 0; x < 512; ++x)
            title += (pixels[static_cast<size_t>(y) * 512 + x] & 0xFF) > 160;
    EXPECT_GT(title, 100);
    // A package that is not on the disc.
    const TestSupport::CommandRun missing = Fngview("NoSuchPackage.fng " + dir.path + "/none.png");
    EXPECT_EQ(missing.Status, 1);
    EXPECT_NE(missing.Output.find("no package NoSuchPackage.fng"), std::string::npos) << missing.Output;
}

} // namespace
