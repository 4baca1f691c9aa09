// The frame display stand-in: a GS sprite through the DMA controller
// clears the frame, and the display registers show it.

#include "Lumivex/LumivexE.hpp"

#include "Host/display/Display.hpp"
#include "Host/display/Readout.hpp"
#include "Host/gs/Gs.hpp"
#include "Misc/Timer.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(FrameDisplay, EachFrameIsClearedByTheGsAndShown) {
    Host::Display::SetHeadless(true);
    uint32_t height = GetVideoMode() == MODE_NTSC ? 448 : 512;
    for (int frame = 0; frame < 2; ++frame) {
        // Whatever the memory held, the frame shows the cleared screen.
        std::memset(Host::Gs::Memory().Bytes(), 0x5A + frame, 2 * 1024 * 1024);
        uint64_t drawn = Host::Gs::PrimitivesDrawn();
        unsigned shown = Host::Display::GetShownFrames();
        eDisplayFrame();
        EXPECT_EQ(Host::Gs::PrimitivesDrawn(), drawn + 1);
        EXPECT_EQ(Host::Display::GetShownFrames(), shown + 1);
        const Host::Gs::PsmLayout &l = Host::Gs::LayoutOf(Host::Gs::PSMCT32);
        for (uint32_t y = 0; y < height; y += 37)
            for (uint32_t x = 0; x < 512; x += 29)
                ASSERT_EQ(Host::Gs::Memory().Read(l, 0, 8, x, y), 0x80000000u) << x << "," << y;
        EXPECT_EQ(Host::Gs::Memory().Read(l, 0, 8, 0, height), 0x5A5A5A5Au + 0x01010101u * frame);
        Host::Display::Picture p;
        Host::Display::ReadOutNow(&p);
        ASSERT_EQ(p.Width, 512u);
        ASSERT_EQ(p.Height, height);
        for (uint32_t c : p.Pixels)
            ASSERT_EQ(c, 0xFF000000u);
    }
}

} // namespace
