// 200 streamed textures (1 MiB of entries, each an LZ block) loaded from a
// streaming pack on a disc image and dropped again, beside a plain read of
// the same file through the game file layer and the LZ decode of the same
// blocks.
#include "Host/cdvd/sceCd.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eSolid.hpp"
#include "Lumivex/eStreamingPack.hpp"
#include "Misc/LZCompress.hpp"
#include "Misc/QueuedFile.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bSharedString.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/LightMaterial.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "ovurcore/system/Thread.hpp"
#include "ovurcore/system/Timer.hpp"
#include "support/BenchDisc.hpp"
#include "tools/lib/StreamingPackWriter.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kTextures = 200;
// The game's spelling of the path; the disc image stores the same file as GLOBAL/STREAM.BIN, so
// the two must change together.
constexpr const char *kPack = "GLOBAL\\STREAM.BIN";

// The fixture of both benchmarks. Each early return in the constructor leaves Ok false, so a
// benchmark must test it before using the pack. Hashes keeps the order of the textures:
// Hashes[199] belongs to STREAM_199.
struct Disc {
    std::unique_ptr<BenchSupport::DiscImage> Image;
    std::vector<unsigned int> Hashes;
    StreamingPackLayout Layout;
    int FileSize = 0;
    bool Ok = false;

    Disc() {
        TexturePackSource pack;
        pack.Name = "STREAM";
        // A fixed seed gives the same image bytes, and so the same data to pack, in every run.
        uint32_t x = 99;
        for (int i = 0; i < kTextures; ++i) {
            // 5,120 bytes of image: 200 of them make 1 MiB with their records.
            TextureSource t;
            t.Name = "STREAM_" + std::to_string(i);
            t.Width = 32;
            t.Height = 40;
            t.Image.resize(32 * 40 * 4);
            // Each 16 bytes share a base, and the generator's top three bits add 0 to 7: k = 40
            // gives 40 / 16 * 3 = 6, so a byte from 6 to 13. Larger sums wrap at 256.
            for (size_t k = 0; k < t.Image.size(); ++k) {
                x = x * 1103515245u + 12345u;
                t.Image[k] = static_cast<uint8_t>((k / 16) * 3 + (x >> 29));
            }
            pack.Textures.push_back(t);
            Hashes.push_back(bStringHash(t.Name.c_str()));
        }
        std::vector<StreamEntryPacking> packing(kTextures, StreamEntryPacking::Compressed);
        std::vector<uint8_t> bytes;
        if (!WriteStreamingTexturePack(pack, packing, bytes, &Layout))
            return;
        FileSize = static_cast<int>(bytes.size());
        Image = std::make_unique<BenchSupport::DiscImage>(
            "stream", BenchSupport::DiscImage::Files{{"GLOBAL/STREAM.BIN", bytes}});
        if (!Image->Ok())
            return;
        InitQueuedFiles();
        InitResourceLoader();
        QueuedFileMinPriority = 0;
        eInitModels();
        eInitTextures();
        eInitSolids();
        elInit();
        // The pack is loaded and waited for here, so that the first timed pass does not pay for
        // it.
        Ok = eLoadStreamingTexturePack(kPack, nullptr, nullptr, 0);
        eWaitForStreamingTexturePackLoading(kPack);
    }
};

Disc &TheDisc() {
    // Built at the first call and then shared, so the start-up calls run once, whichever benchmark
    // comes first.
    static Disc disc;
    return disc;
}

void BM_StreamedTexturesLoadAndUnload(benchmark::State &state) {
    Disc &d = TheDisc();
    if (!d.Ok) {
        state.SkipWithError("no disc image");
        return;
    }
    for (auto _ : state) {
        eLoadStreamingTexture(d.Hashes.data(), kTextures, nullptr, nullptr, 0, -1);
        // The wait is part of the timed work: a pass lasts until the loading is over, not just
        // until it is asked for.
        eWaitForStreamingTexturePackLoading(kPack);
        benchmark::DoNotOptimize(GetTextureInfo(d.Hashes[kTextures - 1], 0, 0));
        // Drops the textures so that the next pass has to load them again.
        eUnloadStreamingTexture(d.Hashes.data(), kTextures);
    }
    // 5328 is a texture's 5120 image bytes plus 208 more, before compression, so a pass counts 200
    // * 5328 = 1,065,600 bytes. The figure is written out in both benchmarks and must follow Width
    // and Height.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTextures * 5328);
}
BENCHMARK(BM_StreamedTexturesLoadAndUnload)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The reference: the whole file read at once, then every block decoded.
void BM_PlainReadAndDecode(benchmark::State &state) {
    Disc &d = TheDisc();
    if (!d.Ok) {
        state.SkipWithError("no disc image");
        return;
    }
    std::vector<uint8_t> file(static_cast<size_t>(d.FileSize));
    // Room for one decoded entry; its size is the bound given to the decoder, and each block
    // overwrites the last.
    std::vector<uint8_t> out(8192);
    for (auto _ : state) {
        bFile *f = bOpen(kPack, BOPEN_MODE_READONLY);
        if (!f) {
            state.SkipWithError("open failed");
            return;
        }
        bRead(f, file.data(), d.FileSize);
        bClose(f);
        for (size_t i = 0; i < d.Layout.EntryData.size(); ++i)
            benchmark::DoNotOptimize(LZDecompressBounded(file.data() + d.Layout.EntryData[i],
                                                         static_cast<int>(d.Layout.StoredBytes[i]),
                                                         out.data(), static_cast<int>(out.size())));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTextures * 5328);
}
BENCHMARK(BM_PlainReadAndDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

} // namespace
