// DMA chains over arbitrary bytes on the VIF1, GIF and VIF0 channels: tags,
// VIF codes and GIF packets of any shape are refused or run without a read
// or write outside the arena, VU memory or GS memory, and every channel is
// idle afterwards. Addresses in the input that name arena memory are taken
// as offsets into the input, so that every read stays in memory the target
// owns (reading free arena memory is a fault the sanitizer reports). Tags
// carry at most 255 quadwords, which the buffer has room for after the
// input, and a chain stops after 4096 tags: a looping chain of long tags
// would otherwise keep one input busy for minutes.
#include "Host/dma/Bus.hpp"
#include "Host/dma/DmaController.hpp"
#include "Host/dma/Registers.hpp"
#include "Host/dma/sceDma.hpp"
#include "Host/gs/Gif.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/gs/GsState.hpp"
#include "Host/vu/Vif.hpp"
#include "Host/vu/VuPrograms.hpp"
#include "Nokra/bMemory.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kInput = 64 * 1024;
constexpr uint32_t kTagQuadwords = 255;
constexpr size_t kBuffer = kInput + (kTagQuadwords + 2) * 16;

void Check(bool ok) {
    if (!ok)
        std::abort();
}

uint32_t Kick(Host::Vu::VuContext &ctx) {
    ctx.Kick(ctx.Itop);
    return 0;
}

uint32_t *Buffer() {
    static uint32_t *buffer = [] {
        auto *b = static_cast<uint32_t *>(bMalloc(kBuffer, bMemoryAlignmentFlags(16)));
        Host::Dma::SetChainTagLimit(4096);
        const uint64_t signature[1] = {0};
        Host::Vu::RegisterVuProgram(1, 0, signature, 1, "kick", Kick);
        return b;
    }();
    return buffer;
}

void Quiet() {
    Host::Dma::HardwareLock().lock();
    sceDmaReset(1);
    Host::Vu::VifReset(0);
    Host::Vu::VifReset(1);
    Host::Gs::GifResetPaths();
    Host::Gs::ResetDrawing();
    Host::Dma::HardwareLock().unlock();
}

void Run(int channel, uint32_t *words, bool tte) {
    sceDmaChan *chan = sceDmaGetChan(channel);
    chan->chcr.TTE = tte;
    sceDmaSend(chan, words);
    // Interrupt stalls are cancelled as a handler would; a masked path 3
    // stays until reset.
    for (int i = 0; i < 64 && sceDmaSync(chan, 1, 0); ++i) {
        Host::Hw::Write32(Host::Hw::VIF0_FBRST, 8);
        Host::Hw::Write32(Host::Hw::VIF1_FBRST, 8);
    }
    Quiet();
    for (int c : {0, 1, 2})
        Check(sceDmaSync(sceDmaGetChan(c), 1, 0) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > kInput - 16)
        return 0;
    uint32_t *words = Buffer();
    std::memset(words, 0, kBuffer);
    if (size > 0)
        std::memcpy(words, data, size);
    // Read as tags, quadwords name at most 255 quadwords, and addresses
    // (the second word) that name arena memory point into the input;
    // scratchpad addresses and addresses past the arena stay as they are.
    uint32_t base = Host::Dma::ToBus(words);
    for (size_t q = 0; q < kInput / 16; ++q) {
        words[q * 4] &= ~0xFFFFu | kTagQuadwords;
        uint32_t &address = words[q * 4 + 1];
        if (!(address & 0x80000000u) && Host::Dma::FromBus(address, 1))
            address = base + address % kInput;
    }
    // Some of the input in the scratchpad, where tags may lead.
    std::memcpy(Host::Dma::Scratchpad(), words, Host::Dma::SCRATCHPAD_SIZE);
    Run(1, words, true);
    Run(2, words, false);
    Run(0, words, true);
    // The same bytes as one DIRECT's data on path 2.
    {
        std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
        uint32_t qw = static_cast<uint32_t>(size / 16);
        Host::Gs::GifBeginUnit(Host::Gs::GIF_PATH2, qw);
        Check(Host::Gs::GifFeed(Host::Gs::GIF_PATH2,
                                data ? reinterpret_cast<const uint8_t *>(words) : nullptr,
                                data ? qw : 0) == (data ? qw : 0));
    }
    Quiet();
    return 0;
}

namespace {

void Tag(std::vector<uint32_t> &w, uint32_t id, uint32_t qwc, uint32_t address, uint32_t vif0,
         uint32_t vif1) {
    w.insert(w.end(), {qwc | id << 28, address, vif0, vif1});
}

void Bytes(void (*add)(const uint8_t *, size_t), const std::vector<uint32_t> &w) {
    add(reinterpret_cast<const uint8_t *>(w.data()), w.size() * 4);
}

} // namespace

// Chains as the drawing path builds them: UNPACKs, a DIRECT sprite, MPG and
// MSCAL, CALL and RET, path-3 gates and image transfers.
extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    std::vector<uint32_t> w;
    Tag(w, 1, 2, 0, 0x01000101, 0x6C020010); // STCYCL; UNPACK V4-32 2 to 16
    w.insert(w.end(), {1, 2, 3, 4, 5, 6, 7, 8});
    Tag(w, 1, 6, 0, 0x11000000, 0x50000006); // FLUSH; DIRECT 6
    w.insert(w.end(), {5, 0x8000, 0, 0x10000000, 0xE, 0, 0, 0, 6, 0, 0, 0, 0x800000FF, 0, 1, 0});
    w.insert(w.end(), {0, 0, 5, 0, 0x01000100, 0, 5, 0, 0x00030003, 0, 0x40, 0});
    Tag(w, 1, 1, 0, 0x4A000100, 0x04000064); // MPG 1 to 0, ITOP 100 (in the data)
    w.insert(w.end(), {0, 0, 0x14000000, 0x06008000});
    Tag(w, 5, 0, 0x60, 0x06000000, 0x13000000); // CALL to offset 0x60
    Tag(w, 7, 0, 0, 0x0700ABCD, 0x80000000);    // END: MARK, interrupt
    Tag(w, 6, 0, 0, 0x6E018000, 0x00040000);    // RET: UNPACK V4-8 with TOPS
    Bytes(add, w);
    std::vector<uint32_t> image;
    Tag(image, 1, 6, 0, 0, 0);
    image.insert(image.end(), {4, 0x10000000, 0xE,  0, 0, 0x00010040, 0x50, 0, 0, 0,          0x51, 0,
                               8, 2,          0x52, 0, 0, 0,          0x53, 0, 4, 0x08008000, 0,    0});
    Tag(image, 3, 4, 0x80, 0, 0x50000004);
    Tag(image, 7, 0, 0, 0, 0);
    image.resize(0x80 / 4 + 16, 0x11223344);
    Bytes(add, image);
}
