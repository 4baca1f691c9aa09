// Movie pictures: a 720 x 480 MPEG-2 picture through the host's MPEG library
// and the player's reorder into the movie texture, against libavcodec
// decoding the same pictures alone; the reorder against a plain copy of the
// same bytes; the subtitler's tick with nothing due; the subtitle script
// reader against counting the script's line feeds.
#include "Host/ipu/libmpeg.hpp"
#include "Lumivex/Texture.hpp"
#include "MoviePlayer/MoviePlayerRcmp.hpp"
#include "MoviePlayer/RCMP/AvSubtitle.hpp"
#include "MoviePlayer/RCMP/Ps2SonyCodec.hpp"
#include "MoviePlayer/SubTitler.hpp"
#include "Nokra/bMemory.hpp"
#include "tools/lib/MovieWriter.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Prepares movie pictures, movie textures and subtitle scripts once and times the player's code on
// them next to a plain reference. The encoded packets are made on first use and shared by both
// picture benchmarks, so each decodes the same stream. On the player's side NoData supplies
// packets on demand, the host library decodes into the shape held by Target, and FillInTextureInfo
// reorders the result into the raster. The remaining pairs give reorder and memcpy, and script
// reader and line counter, the same number of bytes.
const std::vector<std::vector<uint8_t>> &Packets() {
    static const std::vector<std::vector<uint8_t>> packets = [] {
        MovieWriter::Options o;
        o.width = 720, o.height = 480, o.interlaced = true, o.frames = 12, o.quantiser = 3, o.tone = false;
        std::vector<std::vector<uint8_t>> p;
        std::string error;
        MovieWriter::Encode(o, p, error);
        return p;
    }();
    return packets;
}

// The position in the packet list. It belongs to one pass over the stream, so each iteration
// starts with a new one at zero.
struct Feed {
    size_t next = 0;
};

// Called when the decoder runs out of input. It hands over one packet per call, with user carrying
// the position between calls.
int NoData(sceMpeg *mp, sceMpegCbData *, void *user) {
    auto *f = static_cast<Feed *>(user);
    const auto &p = Packets();
    if (f->next < p.size()) {
        // The shared packets are const, so a copy is passed on. It lives only until this branch
        // ends, which means sceMpegAddBs has to be done with it when it returns.
        std::vector<uint8_t> block = p[f->next++];
        sceMpegAddBs(mp, block.data(), static_cast<int>(block.size()));
    } else {
        // Once the packets are used up, these bytes are added instead, so that a call after the
        // last packet still supplies input.
        uint8_t end[16] = {0, 0, 1, 0xB7, 0, 0, 1, 0xB7, 0, 0, 1, 0xB7, 0, 0, 1, 0xB7};
        sceMpegAddBs(mp, end, 16);
    }
    return 1;
}

// One picture's shape of 720 x 480 and the raster it is reordered into.
struct Target {
    OvurShape::Shape *shape = nullptr;
    uint32_t *raster = nullptr;
    TextureInfo *texture = nullptr;
    // The memory functions and the shape allocator are installed first, because creating the frame
    // below needs them.
    Target() {
        rcmp_sys.AllocMemFunc = RCMP_PlayerAllocAlign;
        rcmp_sys.FreeMemFunc = RCMP_PlayerFree;
        OvurShape::GraphObject::SetAllocator(&gShapeMemoryAllocator);
        auto *frame = RCMP::New<RCMP::PS2_SONY_FRAME>("", 720, 480);
        shape = frame->m_Shp;
        // Four bytes per pixel: 720 x 480 x 4 = 1,382,400 bytes, aligned to 128.
        raster = static_cast<uint32_t *>(bMalloc(720 * 480 * 4, bMemoryAlignmentFlags(128)));
        texture = GetMovieTextureInfo();
    }
    void *Texels() const { return shape->GetTexture()->GetData(); }
};

// Built on the first call and kept for the rest of the process, so the allocations are not
// repeated when the benchmark is entered again.
Target &TheTarget() {
    static Target t;
    return t;
}

void BM_IpuPictureAndReorder(benchmark::State &state) {
    Target &t = TheTarget();
    int64_t pictures = 0;
    for (auto _ : state) {
        // The decoder is created and deleted in each iteration, so the stream always starts from
        // its first packet; the cost is spread over the pictures.
        Feed feed;
        sceMpeg mp;
        sceMpegInit();
        sceMpegCreate(&mp, nullptr, 0);
        sceMpegAddCallback(&mp, sceMpegCbNodata, NoData, &feed);
        // The size is given in macroblocks of 16 x 16 pixels: 720 / 16 = 45 across and 480 / 16 =
        // 30 down. The loop stops at the end of the stream or at the first picture that returns an
        // error.
        while (!sceMpegIsEnd(&mp) && sceMpegGetPicture(&mp, t.Texels(), 45 * 30) == 0) {
            MoviePlayerRcmp::FillInTextureInfo(t.raster, t.texture, t.shape);
            // Pictures are counted as they come out, so the time per picture rests on what was
            // really decoded and not on the number encoded.
            ++pictures;
        }
        sceMpegDelete(&mp);
    }
    // Seconds per picture.
    state.counters["per_picture"] = benchmark::Counter(
        static_cast<double>(pictures), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_IpuPictureAndReorder)->Unit(benchmark::kMillisecond);

void BM_LibavcodecPictureAlone(benchmark::State &state) {
    int64_t pictures = 0;
    for (auto _ : state) {
        const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
        AVCodecContext *c = avcodec_alloc_context3(codec);
        c->flags |= AV_CODEC_FLAG_BITEXACT;
        // One thread keeps the comparison to the work of a single core.
        c->thread_count = 1;
        avcodec_open2(c, codec, nullptr);
        AVPacket *p = av_packet_alloc();
        AVFrame *f = av_frame_alloc();
        for (const auto &packet : Packets()) {
            // av_new_packet allocates the padding the decoder requires after the data, which the
            // stored vectors do not have. Sending takes its own reference, so the packet can be
            // released right after.
            av_new_packet(p, static_cast<int>(packet.size()));
            std::memcpy(p->data, packet.data(), packet.size());
            avcodec_send_packet(c, p);
            av_packet_unref(p);
            // A packet may yield no frame or several, since the decoder can hold pictures back for
            // reordering, so it is drained until it reports that it has none.
            while (avcodec_receive_frame(c, f) >= 0)
                ++pictures;
        }
        // A null packet tells the decoder that the input is over; the loop after it collects the
        // pictures still held back.
        avcodec_send_packet(c, nullptr);
        while (avcodec_receive_frame(c, f) >= 0)
            ++pictures;
        av_frame_free(&f);
        av_packet_free(&p);
        avcodec_free_context(&c);
    }
    // Seconds per picture.
    state.counters["per_picture"] = benchmark::Counter(
        static_cast<double>(pictures), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LibavcodecPictureAlone)->Unit(benchmark::kMillisecond);

void BM_FillInTextureInfo640x480(benchmark::State &state) {
    // Installed here as well, because this benchmark can be run on its own, without TheTarget
    // having been called.
    rcmp_sys.AllocMemFunc = RCMP_PlayerAllocAlign;
    rcmp_sys.FreeMemFunc = RCMP_PlayerFree;
    OvurShape::GraphObject::SetAllocator(&gShapeMemoryAllocator);
    auto *frame = RCMP::New<RCMP::PS2_SONY_FRAME>("", 640, 480);
    auto *raster = static_cast<uint32_t *>(bMalloc(640 * 480 * 4, bMemoryAlignmentFlags(128)));
    // The same byte value as in the memcpy reference, 640 x 480 x 4 = 1,228,800 bytes. Writing it
    // beforehand also keeps the first touch of the pages out of the timing.
    std::memset(frame->Texels(), 0x5A, 640 * 480 * 4);
    for (auto _ : state) {
        MoviePlayerRcmp::FillInTextureInfo(raster, GetMovieTextureInfo(), frame->m_Shp);
        benchmark::DoNotOptimize(raster[0]);
    }
    state.SetBytesProcessed(state.iterations() * 640 * 480 * 4);
    // The frame goes back through RCMP and the raster through bFree, each by the way it was
    // obtained.
    RCMP::Delete(frame);
    bFree(raster);
}
BENCHMARK(BM_FillInTextureInfo640x480);

void BM_MemcpySameBytes(benchmark::State &state) {
    std::vector<uint32_t> from(640 * 480, 0x5A5A5A5A), to(640 * 480);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::DoNotOptimize(to[0]);
    }
    state.SetBytesProcessed(state.iterations() * 640 * 480 * 4);
}
BENCHMARK(BM_MemcpySameBytes);

// Always wants subtitles shown and does nothing on a key frame, so the base class's own tick is
// what gets timed.
class Idle : public SubTitler {
public:
    bool ShouldShowSubTitles() override { return true; }
    void OnKeyFrameUpdate(unsigned int) override {}
    // Stores the pointer without copying, so the entries must stay alive while the object uses
    // them.
    void Take(SubtitleEntry *entries, int n) {
        m_pData = entries;
        m_NumEntries = n;
    }
};

void BM_SubTitlerTickNothingDue(benchmark::State &state) {
    static SubtitleEntry entries[2] = {{60000, 0, 1}, {0xFFFF, 0, 0}};
    Idle s;
    // A count of 1 leaves the closing 0xFFFF entry out.
    s.Take(entries, 1);
    s.Start();
    for (auto _ : state)
        s.Update(SubTitler::kTickMessage);
    // Takes the static array away again, so that the object is destroyed holding null and no
    // entries.
    s.Take(nullptr, 0);
}
BENCHMARK(BM_SubTitlerTickNothingDue);

const std::string &Script() {
    static const std::string text = [] {
        std::string t = "FRAME\tSTRINGID\tX\tY\tWIDTH\tHEIGHT\tJUSTIFY_X\tJUSTIFY_Y\tSHAPE\tA\tR\tG\tB\n";
        // Rows are added until fewer than 120 bytes remain below 1 MiB. A row here is at most 79
        // bytes, so the text never passes that size. Frames rise by 3 (0, 3, 6) and string ids by
        // 1 from 1000.
        for (int i = 0; t.size() < (1u << 20) - 120; ++i)
            t += std::to_string(i * 3) + "\t" + std::to_string(1000 + i) +
                 "\t32\t350\t600\t50\tLEFT\tBOTTOM\t0\t255\t200\t180\t90   padding to a long row\n";
        return t;
    }();
    return text;
}

void BM_SubtitleScriptInit(benchmark::State &state) {
    rcmp_sys.AllocMemFunc = RCMP_PlayerAllocAlign;
    rcmp_sys.FreeMemFunc = RCMP_PlayerFree;
    // Init takes a pointer that is not const, so it works on a copy of the shared text, made once
    // outside the timing.
    std::string text = Script();
    for (auto _ : state) {
        // A new array in each iteration, so its construction and destruction are timed along with
        // the parsing.
        RCMP::AV_SUBTITLE_ARRAY a;
        a.Init(text.data(), static_cast<unsigned int>(text.size()));
        benchmark::DoNotOptimize(a.mNumberOfSubtitle);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SubtitleScriptInit)->Unit(benchmark::kMillisecond);

void BM_CountLineFeeds(benchmark::State &state) {
    const std::string &text = Script();
    for (auto _ : state) {
        unsigned n = 0;
        // The reference reads each byte once and adds 1 for a line feed and 0 otherwise, about the
        // least a reader of this text has to do.
        for (char c : text)
            n += c == '\n';
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_CountLineFeeds)->Unit(benchmark::kMillisecond);

} // namespace
