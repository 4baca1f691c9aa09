/*
 * Carries the drawing tests' packets to the emulated GS and turns what they leave in its memory
 * into something a test can compare. Packets go in directly on path 2 or by way of a VIF1 DMA
 * chain, and both routes wait for the drawing to finish before returning. After that, memory is
 * read or written pixel by pixel through a format's layout, compared with a stored PNG, or reduced
 * to a 64-bit digest. StartScene resets the GS, so it has to come before any register or memory
 * set-up a test wants to keep.
 */
#include "GsTestSupport.hpp"

#include "Host/dma/sceDma.hpp"
#include "Nokra/bMemory.hpp"
#include "Support/PngSupport.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace GsTest {

namespace {

// TW_GS_THREADS set: every test draws on that many workers, held to the
// pictures and memory the feeding thread draws on its own.
class DrawWorkersEnvironment : public ::testing::Environment {
public:
    // An unset or empty variable leaves the worker count alone, while TearDown sets it to one
    // either way.
    void SetUp() override {
        if (const char *asked = std::getenv("TW_GS_THREADS"); asked && *asked)
            Host::Gs::SetDrawWorkers(Host::Gs::DefaultDrawWorkers());
    }
    void TearDown() override { Host::Gs::SetDrawWorkers(1); }
};
// Registered during static initialisation, before the tests run; googletest takes ownership of the
// object, so nothing here deletes it.
const ::testing::Environment *const kDrawWorkers =
    ::testing::AddGlobalTestEnvironment(new DrawWorkersEnvironment);

} // namespace

// The count announced to GifBeginUnit must be the number of quadwords then fed. The lock is held
// until drawing is done, and being recursive it may already be held by the calling thread.
void SendPath2(const Packet &p) {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    Host::Gs::GifBeginUnit(Host::Gs::GIF_PATH2, static_cast<uint32_t>(p.Quadwords()));
    Host::Gs::GifFeed(Host::Gs::GIF_PATH2, reinterpret_cast<const uint8_t *>(p.Q.data()), p.Quadwords());
    // Drawn by the time it returns, with drawing workers too: the tests
    // read memory through pointers they hold.
    Host::Gs::DrawnMemory();
}

// One quadword of header goes ahead of the packet, with the packet's length in both halves. For 3
// quadwords, 64 bytes are allocated, chain[0] is 0x70000003, chain[1] is 0x5000000300000000 and
// the data starts at chain[2].
void SendThroughVif1(const Packet &p) {
    size_t qw = p.Quadwords() + 1;
    auto *chain = static_cast<uint64_t *>(bMalloc(static_cast<int>(qw * 16), bMemoryAlignmentFlags(16)));
    chain[0] = 0x70000000ull | p.Quadwords();
    chain[1] = uint64_t(0x50000000u | static_cast<uint32_t>(p.Quadwords())) << 32;
    std::memcpy(chain + 2, p.Q.data(), p.Q.size() * 8);
    sceDmaChan *vif1 = sceDmaGetChan(1);
    // With TTE set the channel sends the tag's upper 64 bits as well, which is how chain[1]
    // reaches VIF1.
    vif1->chcr.TTE = 1;
    sceDmaSend(vif1, chain);
    sceDmaSync(vif1, 0, 0);
    Host::Gs::DrawnMemory();
    // Freed only after the sync, since the transfer reads from this buffer.
    bFree(chain);
}

void StartScene(uint32_t w, uint32_t h, uint32_t zPage) {
    Host::Gs::PowerOnReset();
    Packet p;
    // Frame width counts in units of 64 pixels, rounded up: 64 gives 1 and 65 gives 2. The
    // scissor's bounds are inclusive, so w and h must be at least 1.
    p.Ad({{Host::Gs::REG_FRAME_1, Frame(0, (w + 63) / 64, Host::Gs::PSMCT32)},
          {Host::Gs::REG_ZBUF_1, Zbuf(zPage, 0, false)},
          {Host::Gs::REG_XYOFFSET_1, 0},
          {Host::Gs::REG_SCISSOR_1, Scissor(0, w - 1, 0, h - 1)},
          {Host::Gs::REG_TEST_1, TestBits(0, 1, 0, 0, 1)},
          {Host::Gs::REG_PRMODECONT, 1},
          {Host::Gs::REG_COLCLAMP, 1}});
    SendPath2(p);
}

// Returns rows top to bottom without padding. `fbp` is multiplied by 32 here, whereas Fill takes
// its `bp` already multiplied: 256 here matches 256 * 32 there.
std::vector<uint32_t> ReadFrame(uint32_t w, uint32_t h, uint32_t fbw, uint32_t psm, uint32_t fbp) {
    std::vector<uint32_t> out(size_t(w) * h);
    const Host::Gs::PsmLayout &l = Host::Gs::LayoutOf(psm);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            out[size_t(y) * w + x] = Host::Gs::Memory().Read(l, fbp * 32, fbw, x, y);
    return out;
}

uint32_t Pixel(uint32_t x, uint32_t y, uint32_t fbw, uint32_t fbp, uint32_t psm) {
    return Host::Gs::Memory().Read(Host::Gs::LayoutOf(psm), fbp * 32, fbw, x, y);
}

void Fill(uint32_t w, uint32_t h, uint32_t colour, uint32_t fbw, uint32_t psm, uint32_t bp) {
    const Host::Gs::PsmLayout &l = Host::Gs::LayoutOf(psm);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            Host::Gs::Memory().Write(l, bp, fbw, x, y, colour);
}

namespace {

std::string ScenePath(const std::string &name) {
    const char *src = std::getenv("TW_SOURCE_DIR");
    return std::string(src ? src : ".") + "/tests/HostGs/scenes/" + name + ".png";
}

bool WriteRgbaPng(const std::string &path, uint32_t w, uint32_t h, const std::vector<uint32_t> &rgba) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so this has to be set before the first call that
    // can fail. A partly written file stays on disk.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < h; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(&rgba[size_t(y) * w]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

bool ReadRgbaPng(const std::string &path, uint32_t *w, uint32_t *h, std::vector<uint32_t> *rgba) {
    Host::Display::Picture picture;
    if (!TestSupport::ReadPng(path, &picture))
        return false;
    *w = picture.Width;
    *h = picture.Height;
    *rgba = std::move(picture.Pixels);
    return true;
}

} // namespace

// An empty string means a match; otherwise the text names the first differing pixel in row order.
// In update mode the scene is overwritten and nothing is compared.
std::string CompareWithScene(const std::string &name, uint32_t w, uint32_t h,
                             const std::vector<uint32_t> &rgba) {
    std::string path = ScenePath(name);
    const char *update = std::getenv("TW_UPDATE_SCENES");
    if (update && *update == '1')
        return WriteRgbaPng(path, w, h, rgba) ? "" : "cannot write " + path;
    uint32_t pw = 0, ph = 0;
    std::vector<uint32_t> expected;
    if (!ReadRgbaPng(path, &pw, &ph, &expected))
        return "cannot read " + path;
    if (pw != w || ph != h)
        return "size differs from " + path;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t a = rgba[size_t(y) * w + x], b = expected[size_t(y) * w + x];
            if (a != b) {
                char text[160];
                std::snprintf(text, sizeof(text), "%s: pixel (%u, %u) is 0x%08x, the scene has 0x%08x",
                              name.c_str(), x, y, a, b);
                return text;
            }
        }
    return "";
}

// Reads 8 bytes at a time, so a length that is not a multiple of 8 is rounded up: 12 reads 16.
uint64_t MemoryDigest(uint32_t bytes) {
    const uint8_t *b = Host::Gs::Memory().Bytes();
    uint64_t h = 1469598103934665603ull;
    for (uint32_t i = 0; i < bytes; i += 8) {
        uint64_t v;
        std::memcpy(&v, b + i, 8);
        h = (h ^ v) * 1099511628211ull;
        // Multiplying carries differences only towards higher bits; this brings them back down to
        // the low ones.
        h ^= h >> 29;
    }
    return h;
}

// When printing, nothing is compared and the test goes on. The size check comes first because it
// keeps the loop from reading past `recorded`; its failure leaves only this function, not the
// calling test.
void CheckDigests(const std::vector<uint64_t> &got, const uint64_t *recorded, size_t count,
                  const std::function<std::string(size_t)> &where) {
    const char *print = std::getenv("TW_PRINT_DIGESTS");
    if (print && *print == '1') {
        for (size_t i = 0; i < got.size(); ++i)
            std::printf("    0x%016llxull,%s", static_cast<unsigned long long>(got[i]),
                        i % 3 == 2 ? "\n" : "");
        std::printf("\n");
        return;
    }
    ASSERT_EQ(got.size(), count);
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], recorded[i]) << "case " << i << (where ? where(i) : std::string());
}

} // namespace GsTest
