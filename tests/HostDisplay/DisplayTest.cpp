// The display: the circuits' readout at the settings the game uses, fields
// of a headless run, PNG frames and the window.

#include "Host/display/Display.hpp"
#include "Host/display/FrameCapture.hpp"
#include "Host/display/Readout.hpp"
#include "Host/display/Window.hpp"
#include "Host/dma/Registers.hpp"
#include "Host/gs/Gs.hpp"
#include "Support/PngSupport.hpp"
#include "Support/SystemTestSupport.hpp"

#include <SDL2/SDL.h>
#include <png.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace Host::Gs;
using Host::Display::Picture;

// Red, green and blue run at different rates, so a pixel read from the wrong column or row gives a
// different colour. Pattern(10, 10) has red 70, green 30 and blue 20, which is 0x80141E46. The top
// byte stays 0x80, the alpha that counts when a circuit blends by its pixels.
uint32_t Pattern(uint32_t x, uint32_t y) {
    return ((x * 7) & 0xFF) | ((y * 3) & 0xFF) << 8 | ((x + y) & 0xFF) << 16 | 0x80000000u;
}

// The width must be a multiple of 64, because width / 64 becomes the buffer width handed to Write.
// The readouts compare against Pattern directly, so the frame has to be filled with the same page,
// width and format as the registers then name.
void FillFrame(uint32_t fbp, uint32_t width, uint32_t height, uint32_t psm = PSMCT32) {
    const PsmLayout &l = LayoutOf(psm);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t c = Pattern(x, y);
            // 16-bit formats keep the top five bits of each channel, packed 5:5:5 with bit 15 set
            // as alpha. Red 70 becomes 8 here and can only come back as 64.
            if (psm != PSMCT32)
                c = ((c & 0xFF) >> 3) | (((c >> 8) & 0xFF) >> 3) << 5 | (((c >> 16) & 0xFF) >> 3) << 10 |
                    0x8000;
            // fbp counts pages and Write takes a block address, with 32 blocks to a page. Page 10
            // is therefore block 320.
            Memory().Write(l, fbp * 32, width / 64, x, y, c);
        }
}

// The expected blend of two readout colours, worked out apart from the display code. Alpha is out
// of 255, so 255 gives the top colour exactly and 0 the bottom one.
uint32_t Mix(uint32_t top, uint32_t bottom, uint32_t alpha) {
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8) {
        uint32_t a = (top >> s) & 0xFF, b = (bottom >> s) & 0xFF;
        // Adding 127 before dividing rounds to nearest. A top of 100 over 0 at alpha 128 is 12927
        // / 255, which is 50.
        out |= ((a * alpha + b * (255 - alpha) + 127) / 255) << s;
    }
    return out | 0xFF000000u;
}

// Circuit 1 alone, opaque, showing the 64 by 32 buffer at block 0.
void ShowCircuitOneAlone() {
    // Bit 0 enables circuit 1, bit 5 takes the alpha from the field at bit 8 instead of the
    // pixels, and 0xFF there keeps the background from showing through. SMODE2 and BGCOLOR are
    // left as they were, so callers that depend on them reset first.
    Host::Hw::Write64(GS_PMODE, 1 | 32 | 0xFF << 8);
    Host::Hw::Write64(GS_DISPFB1, 1ull << 9);
    // The size fields hold one less than the size: 63 for 64 clocks, 31 for 32 lines.
    Host::Hw::Write64(GS_DISPLAY1, uint64_t(63) << 32 | uint64_t(31) << 44);
}

// The display registers as the game's display environment writes them for
// one frame buffer shown by both circuits, circuit 2 one line lower.
void GameDisplay(uint32_t fbp, uint32_t width, uint32_t height, bool halfHeight) {
    uint64_t dispfb = fbp | uint64_t(width / 64) << 9;
    // The width is in clocks: 2561 clocks at 5 per pixel (the 4 at bit 23, plus one) come to 512
    // whole pixels. The height field of height - 5 gives height - 4 lines.
    uint64_t display =
        652 | uint64_t(50) << 12 | uint64_t(4) << 23 | uint64_t(2560) << 32 | uint64_t(height - 5) << 44;
    // Both circuits are on, and circuit 1 is laid over circuit 2 at a fixed alpha of 128, about
    // half.
    Host::Hw::Write64(GS_PMODE, 1 | 2 | 32 | 128 << 8);
    // Bit 0 is interlace and bit 1 frame mode, in which a buffer of half the height fills the
    // screen.
    Host::Hw::Write64(GS_SMODE2, 1 | (halfHeight ? 2 : 0));
    Host::Hw::Write64(GS_DISPFB1, dispfb);
    // Bit 43 starts the vertical offset into the buffer, so circuit 2 reads row y + 1 where
    // circuit 1 reads row y, while both have the same place on the screen.
    Host::Hw::Write64(GS_DISPFB2, dispfb | uint64_t(1) << 43);
    Host::Hw::Write64(GS_DISPLAY1, display);
    Host::Hw::Write64(GS_DISPLAY2, display);
    Host::Hw::Write64(GS_BGCOLOR, 0);
}

TEST(DisplayReadout, PalAndNtscScreensWithTheCircuitsBlended) {
    for (uint32_t height : {512u, 448u}) {
        PowerOnReset();
        sceGsResetGraph(0, 1, height == 512 ? 3 : 2, 1);
        // All the height is filled although four lines fewer are shown, so the row below the last
        // shown line, which circuit 2 reads, holds the pattern too.
        FillFrame(0, 512, height);
        GameDisplay(0, 512, height, false);
        Picture p;
        Host::Display::ReadOutNow(&p);
        ASSERT_EQ(p.Width, 512u);
        ASSERT_EQ(p.Height, height - 4); // the display height field is the screen height less 5
        for (uint32_t y = 0; y < p.Height; y += 7)
            for (uint32_t x = 0; x < p.Width; x += 5)
                ASSERT_EQ(p.Pixels[y * p.Width + x], Mix(Pattern(x, y), Pattern(x, y + 1), 128))
                    << height << ": " << x << "," << y;
    }
}

TEST(DisplayReadout, FrameModeShowsEveryLineTwice) {
    PowerOnReset();
    FillFrame(0, 512, 224);
    GameDisplay(0, 512, 448, true);
    Picture p;
    Host::Display::ReadOutNow(&p);
    ASSERT_EQ(p.Height, 444u);
    for (uint32_t y = 0; y < p.Height; y += 5)
        EXPECT_EQ(p.Pixels[y * 512 + 100], Mix(Pattern(100, y / 2), Pattern(100, y / 2 + 1), 128)) << y;
}

TEST(DisplayReadout, OneCircuitOverTheBackgroundAndMagnification) {
    PowerOnReset();
    FillFrame(10, 128, 64, PSMCT16);
    // Circuit 1 alone, 128 pixels wide at 4 clocks each, lines doubled by
    // MAGV; the background where circuit 2 would be.
    Host::Hw::Write64(GS_PMODE, 1 | 32 | 0x40 << 8 | 0x80);
    Host::Hw::Write64(GS_SMODE2, 0);
    // The 3 at bit 32 is the horizontal offset into the buffer, so screen column 0 shows buffer
    // column 3.
    Host::Hw::Write64(GS_DISPFB1, 10 | uint64_t(2) << 9 | uint64_t(PSMCT16) << 15 | uint64_t(3) << 32);
    // 400 clocks at 4 each make 100 pixels, and 100 lines with each row doubled use 50 rows. The
    // position of 100 clocks and 20 lines adds no margin, since the picture starts where the only
    // enabled circuit does.
    Host::Hw::Write64(GS_DISPLAY1, 100 | uint64_t(20) << 12 | uint64_t(3) << 23 | uint64_t(1) << 27 |
                                       uint64_t(4 * 100 - 1) << 32 | uint64_t(2 * 50 - 1) << 44);
    Host::Hw::Write64(GS_BGCOLOR, 0x204060);
    Picture p;
    Host::Display::ReadOutNow(&p);
    ASSERT_EQ(p.Width, 100u);
    ASSERT_EQ(p.Height, 100u);
    for (uint32_t y = 0; y < 100; y += 9)
        for (uint32_t x = 0; x < 100; x += 11) {
            uint32_t c = Pattern(x + 3, y / 2);
            // The low three bits of each channel are expected as zeros, not filled from the high
            // bits: red 70 comes back as 64.
            uint32_t c16 = ((c & 0xFF) >> 3 << 3) | (((c >> 8) & 0xFF) >> 3 << 3) << 8 |
                           (((c >> 16) & 0xFF) >> 3 << 3) << 16;
            EXPECT_EQ(p.Pixels[y * 100 + x], Mix(c16, 0x204060, 0x40)) << x << "," << y;
        }
    // Nothing enabled: the background alone.
    Host::Hw::Write64(GS_PMODE, 0);
    Host::Display::ReadOutNow(&p);
    EXPECT_EQ(p.Pixels[0], 0xFF204060u); // BGCOLOR: red in the low byte
}

TEST(DisplayReadout, CircuitsAtDifferentPlacesShareOnePicture) {
    PowerOnReset();
    FillFrame(0, 64, 32);
    // Circuit 1 at (0, 0), circuit 2 40 pixels right and 10 lines down;
    // circuit 1 drawn over circuit 2 by its pixels' alpha.
    Host::Hw::Write64(GS_PMODE, 1 | 2);
    Host::Hw::Write64(GS_DISPFB1, 1ull << 9);
    Host::Hw::Write64(GS_DISPFB2, 1ull << 9);
    Host::Hw::Write64(GS_DISPLAY1, 0 | uint64_t(0) << 23 | uint64_t(63) << 32 | uint64_t(31) << 44);
    Host::Hw::Write64(GS_DISPLAY2, 40 | uint64_t(10) << 12 | uint64_t(63) << 32 | uint64_t(31) << 44);
    Host::Hw::Write64(GS_BGCOLOR, 0x000010);
    Picture p;
    Host::Display::ReadOutNow(&p);
    // The picture covers both rectangles: 40 + 64 columns by 10 + 32 lines.
    ASSERT_EQ(p.Width, 104u);
    ASSERT_EQ(p.Height, 42u);
    EXPECT_EQ(p.Pixels[5 * 104 + 5], Mix(Pattern(5, 5), 0x000010, 0x80));            // over the background
    // Screen (50, 20) lies in both circuits. Circuit 2 begins at (40, 10), so its buffer pixel
    // there is (10, 10).
    EXPECT_EQ(p.Pixels[20 * 104 + 50], Mix(Pattern(50, 20), Pattern(10, 10), 0x80)); // over circuit 2
    EXPECT_EQ(p.Pixels[40 * 104 + 100], Pattern(60, 30) | 0xFF000000u);              // circuit 2 alone
    EXPECT_EQ(p.Pixels[40 * 104 + 2], 0xFF000010u);                                  // neither
}

// The settings of the readouts above, each with its frame filled: a kept
// copy of only the pages the circuits show reads out as the GS itself does,
// whatever else the copy holds and whatever the GS draws afterwards.
TEST(DisplayReadout, AKeptCopyOfTheShownPagesReadsOutAsTheGsDoes) {
    struct Case {
        const char *Name;
        // Runs after the reset in the loop, so a case sets only the registers it needs and
        // inherits nothing from the case before.
        void (*Set)();
    } cases[] = {
        {"pal", [] { FillFrame(0, 512, 512), GameDisplay(0, 512, 512, false); }},
        {"frame mode", [] { FillFrame(64, 512, 224), GameDisplay(64, 512, 448, true); }},
        {"16-bit magnified",
         [] {
             FillFrame(10, 128, 64, PSMCT16);
             Host::Hw::Write64(GS_PMODE, 1 | 32 | 0x40 << 8 | 0x80);
             Host::Hw::Write64(GS_SMODE2, 0);
             Host::Hw::Write64(GS_DISPFB1,
                               10 | uint64_t(2) << 9 | uint64_t(PSMCT16) << 15 | uint64_t(3) << 32);
             Host::Hw::Write64(GS_DISPLAY1, 100 | uint64_t(20) << 12 | uint64_t(3) << 23 | uint64_t(1) << 27 |
                                                uint64_t(4 * 100 - 1) << 32 | uint64_t(2 * 50 - 1) << 44);
         }},
        {"apart, by alpha",
         [] {
             FillFrame(0, 64, 32);
             Host::Hw::Write64(GS_PMODE, 1 | 2);
             Host::Hw::Write64(GS_DISPFB1, 1ull << 9);
             // Starting at row 5, circuit 2 reads rows 5 to 36. A 32-bit page is 32 rows high, so
             // the copy has to bring a second page along.
             Host::Hw::Write64(GS_DISPFB2, 1ull << 9 | uint64_t(5) << 43);
             Host::Hw::Write64(GS_DISPLAY1, uint64_t(63) << 32 | uint64_t(31) << 44);
             Host::Hw::Write64(GS_DISPLAY2,
                               40 | uint64_t(10) << 12 | uint64_t(63) << 32 | uint64_t(31) << 44);
         }},
    };
    std::vector<uint8_t> image(LOCAL_MEMORY_SIZE + 16);
    for (const Case &c : cases) {
        PowerOnReset();
        c.Set();
        Picture shown;
        Host::Display::ReadOutNow(&shown);
        const DisplaySettings settings = GetDisplaySettings();
        // Filler in place of the pages that are not copied: if the readout strayed outside the
        // shown pages, it would pick up 0x5A bytes and the pictures would differ.
        std::fill(image.begin(), image.end(), uint8_t(0x5A));
        Host::Display::CopyShownPages(settings, Memory(), image.data());
        // Clearing the GS memory after the copy shows that ReadOutImage works from the image
        // alone. It has to come after both ReadOutNow and CopyShownPages, which read that memory.
        Memory().Clear();
        uint32_t width = 0, height = 0;
        Host::Display::PictureSize(settings, &width, &height);
        ASSERT_EQ(width, shown.Width) << c.Name;
        ASSERT_EQ(height, shown.Height) << c.Name;
        // ReadOutImage gets a bare pointer, so the buffer is sized from PictureSize beforehand.
        std::vector<uint32_t> kept(size_t(width) * height);
        Host::Display::ReadOutImage(settings, image.data(), kept.data());
        EXPECT_EQ(kept, shown.Pixels) << c.Name;
    }
}

// Shared by the callback and the test because the callback has no argument for user data. It is
// zeroed before the callback is installed.
std::atomic<int> gBlanks{0};
int CountBlank(int) {
    gBlanks++;
    return 0;
}

TEST(DisplayFields, HeadlessFieldsComeWithShownFramesAndWaits) {
    Host::Display::SetHeadless(true);
    gBlanks = 0;
    sceGsSyncVCallback(CountBlank);
    // The display's counters run on from earlier tests in the same process, so only differences
    // from these starting values are checked.
    uint32_t before = Host::Display::GetVBlankCount();
    unsigned shown = Host::Display::GetShownFrames();
    Host::Display::ShowFrame();
    Host::Display::ShowFrame();
    EXPECT_EQ(Host::Display::GetVBlankCount(), before + 2);
    EXPECT_EQ(gBlanks, 2);
    // Waiting advances the field count and calls the callback, but is not a shown frame: three
    // fields, two frames.
    Host::Display::WaitForField();
    EXPECT_EQ(Host::Display::GetVBlankCount(), before + 3);
    EXPECT_EQ(gBlanks, 3);
    EXPECT_EQ(Host::Display::GetShownFrames(), shown + 2);
    // Removing the callback must stop the counting while frames go on, and it keeps later tests
    // from calling CountBlank.
    sceGsSyncVCallback(nullptr);
    Host::Display::ShowFrame();
    EXPECT_EQ(gBlanks, 3);
}

using TestSupport::ReadPng;

TEST(DisplayCapture, OnePngPerShownFrameUpToTheLimit) {
    TestSupport::TempDir dir("tw_frames");
    // Nothing here creates this subdirectory, so StartCapture has to.
    std::string frames = dir.path + "/frames";
    PowerOnReset();
    FillFrame(0, 64, 32);
    ShowCircuitOneAlone();
    Host::Display::SetHeadless(true);
    ASSERT_TRUE(Host::Display::StartCapture(frames.c_str(), 2));
    // One frame more than the limit of 2: the third must leave no file, and the capture must have
    // ended without StopCapture.
    for (int i = 0; i < 3; ++i)
        Host::Display::ShowFrame();
    EXPECT_EQ(Host::Display::CapturedFrames(), 2);
    EXPECT_FALSE(Host::Display::IsCapturing());
    Picture shown, written;
    // Neither memory nor registers changed since the frames were shown, so a readout taken now
    // equals what the second PNG should hold.
    Host::Display::ReadOutNow(&shown);
    ASSERT_TRUE(ReadPng(frames + "/frame-00002.png", &written));
    EXPECT_EQ(written.Width, shown.Width);
    EXPECT_EQ(written.Pixels, shown.Pixels);
    struct stat st;
    EXPECT_NE(stat((frames + "/frame-00003.png").c_str(), &st), 0);
    // A file where the directory should be is refused.
    dir.Write("plain", "x");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Host::Display::StartCapture((dir.path + "/plain").c_str(), 0));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is not a directory"), std::string::npos);
}

// A headless capture of every frame shown, circuit 1 alone on the screen.
struct CaptureRun : ::testing::Test {
    void SetUp() override {
        PowerOnReset();
        ShowCircuitOneAlone();
        Host::Display::SetHeadless(true);
        // A limit of 0 means no limit. A fatal failure here makes gtest skip the test body but
        // still run TearDown.
        ASSERT_TRUE(Host::Display::StartCapture(frames.c_str(), 0));
    }
    // Runs before the members are destroyed, so the capture ends while dir still exists. Tests may
    // already have stopped it, so StopCapture has to accept a second call.
    void TearDown() override { Host::Display::StopCapture(); }
    // Must stay declared before frames, whose initializer reads dir.path.
    TestSupport::TempDir dir{"tw_frames"};
    const std::string frames = dir.path + "/frames";
};

// More frames than the writers hold at once, each its own picture: every
// one is written, each under its own number.
TEST_F(CaptureRun, EveryFrameIsWrittenUnderItsNumberPastTheWritersQueue) {
    constexpr int kFrames = 24;
    std::vector<Picture> shown(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 0; x < 64; ++x)
                Memory().Write(LayoutOf(PSMCT32), 0, 1, x, y, Pattern(x + uint32_t(i) * 13, y));
        // Keeps the expected picture before the next pass overwrites the same buffer.
        Host::Display::ReadOutNow(&shown[i]);
        Host::Display::ShowFrame();
    }
    // Stopping comes before the files are read, so that frames still queued have been written.
    Host::Display::StopCapture();
    EXPECT_EQ(Host::Display::CapturedFrames(), kFrames);
    for (int i = 0; i < kFrames; ++i) {
        char name[32];
        // File numbers start at 1 and are padded to five digits, so index 0 is frame-00001.png.
        std::snprintf(name, sizeof(name), "/frame-%05d.png", i + 1);
        Picture written;
        ASSERT_TRUE(ReadPng(frames + name, &written)) << name;
        EXPECT_EQ(written.Pixels, shown[i].Pixels) << name;
    }
}

// A capture whose directory goes away stops at the first frame it cannot
// write, says so, and counts only what it wrote.
TEST_F(CaptureRun, ADirectoryThatGoesAwayStopsTheCapture) {
    Host::Display::ShowFrame();
    // The first frame has to be accounted for before the directory is removed, so that the later
    // failures are the only ones.
    EXPECT_EQ(Host::Display::CapturedFrames(), 1);
    ASSERT_EQ(std::system(("rm -rf '" + frames + "'").c_str()), 0);
    testing::internal::CaptureStderr();
    // The first of these frames meets the missing directory. The others check that a stopped
    // capture neither counts nor fails afresh.
    for (int i = 0; i < 4; ++i)
        Host::Display::ShowFrame();
    EXPECT_EQ(Host::Display::CapturedFrames(), 1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(Host::Display::IsCapturing());
    Host::Display::StopCapture();
    EXPECT_NE(said.find("cannot write"), std::string::npos) << said;
}

TEST(DisplayWindow, AWindowPresentsTheReadout) {
    // SDL reads the variable when its video starts, so it is set before OpenWindow. The dummy
    // driver needs no screen.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!Host::Display::OpenWindow("test", 64, 64))
        GTEST_SKIP() << "no SDL video";
    unsigned before = Host::Display::GetPresentedFrames();
    Host::Display::ShowFrame();
    // The count has already risen when ShowFrame returns, so no waiting is needed.
    EXPECT_EQ(Host::Display::GetPresentedFrames(), before + 1);
    EXPECT_FALSE(Host::Display::QuitRequested());
    Host::Display::CloseWindow();
}

// Where the picture goes: the largest 4:3 area of the window, centred,
// the rest border.
TEST(DisplayWindow, ThePictureTakesTheLargest4By3AreaCentred) {
    // At 800 by 400 the height is the limit: 400 * 4 / 3 gives 533, and half of the remaining 267
    // is 133, rounded down. At 400 by 600 the width is: 300 lines with 150 above. A window without
    // width gets an empty area.
    struct Case {
        int W, H;
        Host::Display::WindowArea Want;
    } cases[] = {
        {640, 480, {0, 0, 640, 480}},       {800, 400, {133, 0, 533, 400}}, {400, 600, {0, 150, 400, 300}},
        {1920, 1080, {240, 0, 1440, 1080}}, {641, 480, {0, 0, 640, 480}},   {0, 480, {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        const Host::Display::WindowArea a = Host::Display::PictureArea(c.W, c.H);
        EXPECT_EQ(a.X, c.Want.X) << c.W << "x" << c.H;
        EXPECT_EQ(a.Y, c.Want.Y) << c.W << "x" << c.H;
        EXPECT_EQ(a.W, c.Want.W) << c.W << "x" << c.H;
        EXPECT_EQ(a.H, c.Want.H) << c.W << "x" << c.H;
        // The empty area has no shape to check. For 533 by 400 the difference is 1599 - 1600, or
        // -1.
        if (a.W > 0 && c.W > 0) {
            // 4:3 to within a pixel of rounding.
            EXPECT_LE(std::abs(a.W * 3 - a.H * 4), 4) << c.W << "x" << c.H;
        }
    }
}

// Finds the window through SDL's own numbering, which starts at 1, and returns the open one with
// the lowest number, or null if none is found below 64.
SDL_Window *TheWindow() {
    for (Uint32 id = 1; id < 64; ++id)
        if (SDL_Window *w = SDL_GetWindowFromID(id))
            return w;
    return nullptr;
}

// A resized window shows the picture at 4:3 between black borders: the
// window's pixels read back after frames shown at several shapes.
TEST(DisplayWindow, AResizedWindowShowsThePictureAt4By3) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    PowerOnReset();
    // A 64 by 32 picture of white, circuit 1 alone.
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            Memory().Write(LayoutOf(PSMCT32), 0, 1, x, y, 0x80FFFFFFu);
    // The circuit's full alpha keeps the white pure, so lit pixels stand clear of the black
    // borders. The 64 by 32 picture is itself 2:1, so a 4:3 result cannot come from its pixel
    // counts.
    ShowCircuitOneAlone();
    if (!Host::Display::OpenWindow("test", 640, 480))
        GTEST_SKIP() << "no SDL video";
    SDL_Window *window = TheWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE, 0u);
    SDL_Renderer *renderer = SDL_GetRenderer(window);
    ASSERT_NE(renderer, nullptr);
    for (auto [w, h] : {std::pair{800, 400}, std::pair{400, 600}, std::pair{640, 480}}) {
        SDL_SetWindowSize(window, w, h);
        // Shown after the resize, so the frame is laid out for the new size before the pixels are
        // read.
        Host::Display::ShowFrame();
        int ow = 0, oh = 0;
        ASSERT_EQ(SDL_GetRendererOutputSize(renderer, &ow, &oh), 0);
        // The read below fills w * h pixels at w * 4 bytes a row, so the output must be exactly
        // that size.
        ASSERT_EQ(ow, w);
        ASSERT_EQ(oh, h);
        std::vector<uint32_t> px(size_t(w) * h);
        ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, px.data(), w * 4), 0)
            << SDL_GetError();
        // The lit rectangle.
        int x0 = w, y0 = h, x1 = -1, y1 = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((px[size_t(y) * w + x] & 0xFFFFFF) > 0x404040) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y);
                    x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
        ASSERT_GE(x1, x0) << w << "x" << h << ": nothing shown";
        const int lw = x1 - x0 + 1, lh = y1 - y0 + 1;
        EXPECT_NEAR(double(lw) / lh, 4.0 / 3.0, 0.01) << w << "x" << h;
        EXPECT_TRUE(lw == w || lh == h) << w << "x" << h << ": the picture fills one side";
        // An odd remainder leaves one border a pixel wider: 133 on the left and 134 on the right
        // at 800 by 400.
        EXPECT_LE(std::abs(x0 - (w - x1 - 1)), 1) << w << "x" << h << ": centred";
        EXPECT_LE(std::abs(y0 - (h - y1 - 1)), 1) << w << "x" << h << ": centred";
        // Borders are black.
        EXPECT_EQ(px[0] & 0xFFFFFF, lw == w && lh == h ? 0xFFFFFFu : 0u) << w << "x" << h;
    }
    Host::Display::CloseWindow();
}

} // namespace
