// A CLUT loaded from pixels that the same register list has just drawn, as
// a screen effect reads the frame it drew through a palette: the sprite is
// drawn before the CLUT is loaded from it, and on drawing workers no worker
// waits for a record that is its own (it would wait for ever).

#include "GsTestSupport.hpp"
#include "Host/gs/DrawWorkers.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace Host::Gs;
using namespace GsTest;

constexpr uint32_t kW = 64, kH = 48;
constexpr uint32_t kIndexBp = 100 * 32; // the 8-bit texture of indices

// Ends the program when the guarded steps do not finish in time: a hang in
// the drawing workers fails the test instead of stopping the suite.
class Watchdog {
public:
    explicit Watchdog(int seconds)
        : mThread([this, seconds] {
              std::unique_lock<std::mutex> lock(mMutex);
              if (!mDone.wait_for(lock, std::chrono::seconds(seconds), [this] { return mFinished; })) {
                  std::fprintf(stderr, "GsDrawnClut: the drawing did not finish in %d s\n", seconds);
                  std::fflush(stderr);
                  std::_Exit(3);
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mFinished = true;
        }
        mDone.notify_all();
        mThread.join();
    }

private:
    std::mutex mMutex;
    std::condition_variable mDone;
    bool mFinished = false;
    std::thread mThread;
};

TEST(GsDrawnClut, ACLUTLoadedFromPixelsJustDrawnInTheSameListHoldsThem) {
    const Watchdog guard(60);
    StartScene(kW, kH);
    Fill(kW, kH, 0x00000000);
    const std::vector<uint8_t> zeros(16 * 16, 0);
    UploadImage(PSMT8, kIndexBp, 1, 0, 0, 16, 16, zeros.data(), zeros.size());
    // One list: a sprite over the first 16 x 16 pixels, then the CLUT loaded
    // from those pixels at once (CBP 0 is the frame's first page).
    const uint64_t tex0 = Tex0(kIndexBp, 1, PSMT8, 4, 4, 1, 1, 0, PSMCT32, 0, 0, 1);
    Writes w;
    w.Add(REG_PRIM, PRIM_SPRITE);
    w.Add(REG_RGBAQ, Rgbaq(10, 200, 30, 0x80));
    w.Add(REG_XYZ2, Xyz(0, 0));
    w.Add(REG_XYZ2, Xyz(16, 16));
    w.Add(REG_TEX0_1, tex0);
    w.Send();
    // Index 0 of the texture, drawn through that CLUT beside it.
    w.Add(REG_TEXFLUSH, 0);
    w.Add(REG_PRIM, PRIM_SPRITE | 1u << 4 | 1u << 8);
    w.Add(REG_UV, Uv(0, 0));
    w.Add(REG_XYZ2, Xyz(32, 0));
    w.Add(REG_UV, Uv(16, 16));
    w.Add(REG_XYZ2, Xyz(48, 16));
    w.Send();
    WaitForDrawing();
    const uint32_t drawn = Pixel(8, 8), sampled = Pixel(40, 8);
    EXPECT_EQ(drawn & 0xFFFFFF, 10u | 200u << 8 | 30u << 16) << std::hex << drawn;
    EXPECT_EQ(sampled & 0xFFFFFF, drawn & 0xFFFFFF) << std::hex << sampled << " on " << DrawWorkers()
                                                     << " drawing worker(s)";
}

} // namespace
