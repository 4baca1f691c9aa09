// Decode speed of each codec, the encoders and MD5 over a 4 MiB buffer laid
// out like a bundle. Every figure also carries "vs_memcpy": its throughput
// divided by that of a memcpy of the same size timed right after it, so
// that runs on a loaded machine can still be compared.
#include "Misc/LZCompress.hpp"
#include "Misc/MD5.hpp"
#include "tools/lib/LZWriter.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>

namespace {

// Makes one repeatable 4 MiB buffer of mixed chunks and runs the decoders, encoders and MD5 over
// it. BundleMaker appends chunks from a fixed-seed generator, and Data keeps the result for the
// whole process, so all the figures rest on the same bytes. Measure is the shared timing path: it
// runs a body, then times memcpy and stores the ratio. Decode first checks that a block restores
// the buffer exactly, so a broken codec gives an error and not a speed.
constexpr size_t BUNDLE_SIZE = 4u << 20;

// Appends chunks to v. The order of the Next calls decides the content, so adding, removing or
// reordering one changes all the data after it, and with it the figures.
struct BundleMaker {
    LZBytes v;
    uint32_t s = 12345;

    // A linear congruential generator modulo 2^32. Its low bits repeat after short periods, the
    // lowest simply alternating, so the bottom 8 are dropped and 24 remain.
    uint32_t Next() {
        s = s * 1103515245u + 12345u;
        return s >> 8;
    }
    void Put32(uint32_t x) {
        uint8_t b[4];
        std::memcpy(b, &x, 4);
        v.insert(v.end(), b, b + 4);
    }
    void PutFloat(float f) {
        uint32_t x;
        std::memcpy(&x, &f, 4);
        Put32(x);
    }
    void Put16(uint16_t x) {
        v.push_back(static_cast<uint8_t>(x));
        v.push_back(static_cast<uint8_t>(x >> 8));
    }
    // Chunks start on 16 bytes, as the loaders want them.
    void Align() {
        while (v.size() % 16)
            v.push_back(0);
    }
    // Writes the id and a zero size, and returns the offset of the payload for End. With 20 bytes
    // in v, the padding goes up to 32, the id lands at 32, the size at 36, and 40 is returned.
    size_t Begin(uint32_t id) {
        Align();
        Put32(id);
        Put32(0);
        return v.size();
    }
    void End(size_t at) {
        uint32_t size = static_cast<uint32_t>(v.size() - at);
        // The size field is the four bytes before the payload. An offset is used because v may
        // have moved its storage since Begin. Padding is added by the next Begin, so it is not
        // counted here.
        std::memcpy(v.data() + at - 4, &size, 4);
    }

    // Palette and 8-bit pixels: smooth areas with noise and flat patches.
    void Texture() {
        size_t at = Begin(0x30300003u);
        // The mask keeps the colour out of the top byte: for i = 255 the product is 0x10100FD,
        // whose carry would otherwise turn 0x80 into 0x81.
        for (int i = 0; i < 256; i++)
            Put32(0x80000000u | (i * 0x010203u & 0xFFFFFFu));
        // The width is 64, 128 or 256.
        int w = 64 << (Next() % 3), h = 64;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                uint32_t r = Next();
                // A slow diagonal ramp, with 0 to 8 added on about one pixel in eight. The largest
                // value is 79 + 8 = 87, so the cast to a byte loses nothing.
                int c = ((x + y) >> 2) + ((r & 7) == 0 ? static_cast<int>(r >> 4) % 9 : 0);
                // Works in tiles of 16 by 16 pixels: tiles whose column plus row is a multiple of
                // three are flat 0x40. The generator is stepped for flat pixels too.
                v.push_back(static_cast<uint8_t>((x / 16 + y / 16) % 3 == 0 ? 0x40 : c));
            }
        End(at);
    }
    // Vertex records (position, normal, uv, colour) on a grid, then strips.
    void Mesh() {
        size_t at = Begin(0x80034000u);
        // From 64 to 255 vertices of 36 bytes, laid out 16 to a row.
        int n = 64 + static_cast<int>(Next() % 192);
        float ox = static_cast<float>(Next() % 1000), oz = static_cast<float>(Next() % 1000);
        for (int i = 0; i < n; i++) {
            PutFloat(ox + static_cast<float>(i % 16) * 0.5f);
            PutFloat(static_cast<float>(Next() % 64) * 0.125f);
            PutFloat(oz + static_cast<float>(i / 16) * 0.5f);
            PutFloat(0.0f);
            PutFloat(1.0f);
            PutFloat(0.0f);
            PutFloat(static_cast<float>(i % 16) / 16.0f);
            PutFloat(static_cast<float>(i / 16) / 16.0f);
            Put32(0xFF808080u);
        }
        // Pairs each vertex with the one a row further on. The bound keeps i + 16 below n, and
        // indices this small fit in 16 bits.
        for (int i = 0; i + 17 < n; i++) {
            Put16(static_cast<uint16_t>(i));
            Put16(static_cast<uint16_t>(i + 16));
        }
        End(at);
    }
    // Named objects: a hash, a name and a transform.
    void Names() {
        size_t at = Begin(0x00034110u);
        int n = 8 + static_cast<int>(Next() % 32);
        for (int i = 0; i < n; i++) {
            uint32_t id = Next();
            Put32(id);
            std::string name = "TRK_" + std::to_string(id % 40) + "_PROP_" + std::to_string(i) + "_LOD0";
            // The longest name, such as TRK_39_PROP_38_LOD0, has 19 characters, so this pads with
            // zeros and never cuts. Each object then takes 4 + 32 + 64 = 100 bytes.
            name.resize(32, '\0');
            v.insert(v.end(), name.begin(), name.end());
            // An identity matrix with a random translation in elements 12 to 14; the diagonal is
            // elements 0, 5, 10 and 15.
            for (int k = 0; k < 16; k++)
                PutFloat(k % 5 == 0 ? 1.0f : (k >= 12 && k < 15 ? static_cast<float>(Next() % 4096) : 0.0f));
        }
        End(at);
    }
    // Compressed-looking data that no codec gets much out of.
    void Noise() {
        size_t at = Begin(0x00037220u);
        int n = 256 + static_cast<int>(Next() % 1024);
        for (int i = 0; i < n; i++)
            v.push_back(static_cast<uint8_t>(Next()));
        End(at);
    }
};

const LZBytes &Data() {
    static const LZBytes data = [] {
        BundleMaker m;
        while (m.v.size() < BUNDLE_SIZE) {
            // Out of eight equal draws, two give a texture, three a mesh, two names and one noise.
            // These are shares of chunks, not of bytes.
            switch (m.Next() % 8) {
            case 0:
            case 1:
                m.Texture();
                break;
            case 2:
            case 3:
            case 4:
                m.Mesh();
                break;
            case 5:
            case 6:
                m.Names();
                break;
            default:
                m.Noise();
                break;
            }
        }
        // The last chunk usually runs past the end and is cut, so the size in its header may reach
        // beyond the buffer.
        m.v.resize(BUNDLE_SIZE);
        return m.v;
    }();
    return data;
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Seconds per memcpy of the bundle, timed now.
double MemcpySeconds() {
    static LZBytes out(BUNDLE_SIZE);
    const int rounds = 32;
    // Once untimed, so that the pages are in place.
    std::memcpy(out.data(), Data().data(), out.size());
    // Averages 32 copies, 128 MiB in all, and the clobber keeps the compiler from dropping copies
    // whose result is not read.
    Clock::time_point t0 = Clock::now();
    for (int i = 0; i < rounds; i++) {
        std::memcpy(out.data(), Data().data(), out.size());
        benchmark::ClobberMemory();
    }
    return Seconds(t0, Clock::now()) / rounds;
}

// Runs body once per iteration over the bundle and reports the throughput
// beside memcpy's.
template <class F> void Measure(benchmark::State &state, F body) {
    // Takes its own time because the ratio needs the seconds per iteration. If a copy takes 0.5 ms
    // and the body 2 ms, vs_memcpy is 0.25; higher is faster.
    Clock::time_point t0 = Clock::now();
    for (auto _ : state)
        body();
    double each = Seconds(t0, Clock::now()) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(BUNDLE_SIZE));
    state.counters["vs_memcpy"] = MemcpySeconds() / each;
}

void Decode(benchmark::State &state, const LZBytes &block) {
    LZBytes out(BUNDLE_SIZE);
    // The output limit is exactly the bundle's size, and both the returned length and the bytes
    // must match before anything is timed.
    int n = LZDecompressBounded(block.data(), static_cast<int>(block.size()), out.data(),
                                static_cast<int>(out.size()));
    if (n != static_cast<int>(BUNDLE_SIZE) || out != Data()) {
        state.SkipWithError("the block does not decode to the bundle");
        return;
    }
    Measure(state, [&] {
        benchmark::DoNotOptimize(LZDecompressBounded(block.data(), static_cast<int>(block.size()), out.data(),
                                                     static_cast<int>(out.size())));
        benchmark::ClobberMemory();
    });
    // Compressed size as a share of the original, so smaller is better.
    state.counters["size"] = static_cast<double>(block.size()) / static_cast<double>(BUNDLE_SIZE);
}

void BM_Memcpy(benchmark::State &state) {
    LZBytes out(BUNDLE_SIZE);
    Measure(state, [&] {
        std::memcpy(out.data(), Data().data(), out.size());
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_Memcpy);

void BM_DecodeJDLZ(benchmark::State &state) {
    // The block is written while the argument is evaluated, before Decode starts its timing.
    Decode(state, LZWriteJDLZ(Data()));
}
void BM_DecodeHUFF(benchmark::State &state) {
    Decode(state, LZWriteHUFF(Data()));
}
void BM_DecodeCOMP(benchmark::State &state) {
    Decode(state, LZWriteCOMP(Data()));
}
void BM_DecodeRAWW(benchmark::State &state) {
    Decode(state, LZWriteRAWW(Data()));
}
BENCHMARK(BM_DecodeJDLZ);
BENCHMARK(BM_DecodeHUFF);
BENCHMARK(BM_DecodeCOMP);
BENCHMARK(BM_DecodeRAWW);

template <int (*Encode)(const uint8_t *, int, uint8_t *)> void Encoder(benchmark::State &state) {
    // Sized for the worst case, since the encoders are given no limit for the destination.
    LZBytes out(static_cast<size_t>(LZGetMaxCompressedSize(static_cast<int>(BUNDLE_SIZE))));
    Measure(state, [&] {
        benchmark::DoNotOptimize(Encode(Data().data(), static_cast<int>(BUNDLE_SIZE), out.data()));
    });
}

// Gives LZCompress the exact signature that Encoder takes as its template argument.
int CompressAny(const uint8_t *source, int size, uint8_t *destination) {
    return LZCompress(source, size, destination);
}

void BM_EncodeJDLZ(benchmark::State &state) {
    Encoder<JLZCompress>(state);
}
void BM_EncodeHUFF(benchmark::State &state) {
    Encoder<HUFFCompress>(state);
}
// All codecs tried, the smallest block kept.
void BM_LZCompress(benchmark::State &state) {
    Encoder<CompressAny>(state);
}
BENCHMARK(BM_EncodeJDLZ)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeHUFF)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LZCompress)->Unit(benchmark::kMillisecond);

void BM_MD5(benchmark::State &state) {
    Measure(state, [&] {
        // A new object for each pass, so that no state carries over; reading the digest is part of
        // the time.
        MD5 md5;
        md5.Update(Data().data(), static_cast<int>(BUNDLE_SIZE));
        benchmark::DoNotOptimize(md5.GetRaw());
    });
}
BENCHMARK(BM_MD5);

} // namespace
