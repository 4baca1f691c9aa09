/*
 * Draws test pictures, has libavcodec code them one packet a picture, and wraps the packets and a
 * generated tone into one chunked file. Write runs the whole path: Encode comes first and refuses
 * a bad size or rate before later steps divide by it, then VideoChunks, then Tone, and last a
 * merge of both chunk lists by time. ParseDescription fills the Options that the other steps read.
 * No state is kept between calls, and packet k has to be picture k for the times to be right.
 */
#include "tools/lib/MovieWriter.hpp"

#include "tools/lib/SoundStreamWriter.hpp"
#include "tools/lib/SoundSynth.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cstring>
#include <sstream>

namespace MovieWriter {

namespace {

struct Rgb {
    uint8_t r, g, b;
};

constexpr Rgb kBars[8] = {{235, 235, 235}, {235, 235, 16}, {16, 235, 235}, {16, 235, 16},
                          {235, 16, 235},  {235, 16, 16},  {16, 16, 235},  {16, 16, 16}};

// Paints the half-open rectangle [x0, x1) by [y0, y1). It is first cut to the picture, so callers
// may pass corners outside it, and a rectangle that ends up empty paints nothing.
void Fill(std::vector<uint8_t> &rgb, int w, int x0, int y0, int x1, int y1, Rgb c, int h) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, w), y1 = std::min(y1, h);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            uint8_t *p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = c.r, p[1] = c.g, p[2] = c.b;
        }
}

// Limits v to a byte's range; the bare cast would wrap 256 to 0.
uint8_t Clamp(int v) {
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

} // namespace

// Every shape is placed by integer arithmetic on w, h and frame, so the same arguments give the
// same bytes. Later fills cover earlier ones, which puts the square on top of the bars.
std::vector<uint8_t> Picture(int w, int h, int frame, int frames) {
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    // Colour bars across the top two thirds.
    const int barsBottom = h * 2 / 3;
    // Neighbouring bars compute their shared edge with the same formula, so a width that 8 does
    // not divide leaves no gap: a width of 100 has edges at 0, 12, 25, 37 and so on.
    for (int i = 0; i < 8; ++i)
        Fill(rgb, w, i * w / 8, 0, (i + 1) * w / 8, barsBottom, kBars[i], h);
    Fill(rgb, w, 0, barsBottom, w, h, Rgb{40, 40, 90}, h);
    // A square that travels across the bars.
    const int side = std::max(8, h / 5);
    const int travel = std::max(1, w - side);
    // The last frame puts the square against the right edge: 320 wide and 240 high gives side 48
    // and travel 272, so frame 59 of 60 has x = 272. A single-frame movie would divide by zero
    // here, hence the test.
    const int x = frames > 1 ? travel * frame / (frames - 1) : 0;
    const int y = barsBottom / 2 - side / 2;
    Fill(rgb, w, x, y, x + side, y + side, Rgb{250, 130, 20}, h);
    // The frame number in binary, one block a bit, along the bottom.
    const int bits = 8, cell = std::max(4, w / (2 * bits));
    for (int b = 0; b < bits; ++b) {
        // The highest bit is leftmost: frame 5 is 00000101 and lights blocks 5 and 7, counted from
        // 0. Only the low eight bits show, so frame 256 looks like frame 0.
        const bool on = (frame >> (bits - 1 - b)) & 1;
        const int bx = b * cell * 2 + cell / 2, by = barsBottom + (h - barsBottom) / 4;
        Fill(rgb, w, bx, by, bx + cell, by + cell, on ? Rgb{235, 235, 235} : Rgb{16, 16, 16}, h);
    }
    return rgb;
}

// Converts with integer weights scaled by 256, the added 128 being half a unit for rounding. Odd
// sizes round the chroma planes up, so a width of 5 gives 3 chroma columns.
void PictureYuv(const std::vector<uint8_t> &rgb, int w, int h, std::vector<uint8_t> &y,
                std::vector<uint8_t> &cb, std::vector<uint8_t> &cr) {
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    y.assign(static_cast<size_t>(w) * h, 16);
    cb.assign(static_cast<size_t>(cw) * ch, 128);
    cr.assign(static_cast<size_t>(cw) * ch, 128);
    auto at = [&](int px, int py) { return &rgb[(static_cast<size_t>(py) * w + px) * 3]; };
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            const uint8_t *p = at(px, py);
            // The weights sum to 220, so black gives 16 and full white gives (56100 + 128) / 256 +
            // 16 = 235.
            y[static_cast<size_t>(py) * w + px] =
                Clamp((66 * p[0] + 129 * p[1] + 25 * p[2] + 128) / 256 + 16);
        }
    for (int py = 0; py < ch; ++py)
        for (int px = 0; px < cw; ++px) {
            int r = 0, g = 0, b = 0, n = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    if (2 * px + dx < w && 2 * py + dy < h) {
                        const uint8_t *p = at(2 * px + dx, 2 * py + dy);
                        r += p[0], g += p[1], b += p[2], ++n;
                    }
            r /= n, g /= n, b /= n;
            // Each chroma row of weights sums to zero, so any grey comes out as exactly 128.
            cb[static_cast<size_t>(py) * cw + px] = Clamp((-38 * r - 74 * g + 112 * b + 128) / 256 + 128);
            cr[static_cast<size_t>(py) * cw + px] = Clamp((112 * r - 94 * g - 18 * b + 128) / 256 + 128);
        }
}

// Feeds the pictures to the encoder one by one and collects what comes out after each. All
// failures after the allocations run through `ok` down to the common clean-up; packets may then
// hold the pictures coded so far.
bool Encode(const Options &o, std::vector<std::vector<uint8_t>> &packets, std::string &error) {
    packets.clear();
    if (o.width <= 0 || o.height <= 0 || o.width > 2048 || o.height > 2048 || o.frames <= 0 ||
        o.rateNum <= 0 || o.rateDen <= 0) {
        error = "a movie needs a size, frames and a rate";
        return false;
    }
    const AVCodec *codec = avcodec_find_encoder(o.mpeg2 ? AV_CODEC_ID_MPEG2VIDEO : AV_CODEC_ID_MPEG1VIDEO);
    if (!codec) {
        error = "libavcodec has no MPEG video encoder";
        return false;
    }
    AVCodecContext *c = avcodec_alloc_context3(codec);
    AVFrame *f = av_frame_alloc();
    AVPacket *p = av_packet_alloc();
    bool ok = c && f && p;
    if (ok) {
        c->width = o.width;
        c->height = o.height;
        // The time base is the inverse of the rate, so a pts of k means picture k.
        c->time_base = AVRational{o.rateDen, o.rateNum};
        c->framerate = AVRational{o.rateNum, o.rateDen};
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->gop_size = o.gop;
        // Without B-frames the packets leave in the order the pictures went in, which Write needs
        // to give packet k the time of picture k.
        c->max_b_frames = 0;
        c->thread_count = 1;
        c->flags |= AV_CODEC_FLAG_BITEXACT | AV_CODEC_FLAG_QSCALE;
        // With the QSCALE flag the quantiser is fixed, and libavcodec takes it in lambda units,
        // hence the factor. Values outside 1 to 31 are pulled to the nearest end.
        c->global_quality = FF_QP2LAMBDA * std::clamp(o.quantiser, 1, 31);
        if (o.mpeg2 && o.interlaced)
            c->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
        ok = avcodec_open2(c, codec, nullptr) >= 0;
        if (!ok)
            error = "the encoder refused the movie's settings";
    }
    if (ok) {
        f->format = AV_PIX_FMT_YUV420P;
        f->width = o.width;
        f->height = o.height;
        // The buffer is sized from the format, width and height, so those are set first.
        ok = av_frame_get_buffer(f, 0) >= 0;
    }
    auto drain = [&]() {
        // A negative result ends the loop, be it a wish for more input, the end of the stream or
        // an error; the packet count below catches pictures that got lost.
        while (avcodec_receive_packet(c, p) >= 0) {
            packets.emplace_back(p->data, p->data + p->size);
            av_packet_unref(p);
        }
    };
    for (int k = 0; ok && k < o.frames; ++k) {
        std::vector<uint8_t> y, cb, cr;
        PictureYuv((o.picture ? o.picture : Picture)(o.width, o.height, k, o.frames), o.width, o.height, y,
                   cb, cr);
        // The encoder may still hold a reference to the last picture's buffer. This call then
        // gives the frame a buffer of its own, so writing cannot change a picture already sent.
        if (av_frame_make_writable(f) < 0) {
            ok = false;
            break;
        }
        // Copied row by row because linesize may be larger than the row, with padding after it.
        for (int r = 0; r < o.height; ++r)
            std::memcpy(f->data[0] + static_cast<ptrdiff_t>(r) * f->linesize[0],
                        &y[static_cast<size_t>(r) * o.width], static_cast<size_t>(o.width));
        const int cw = (o.width + 1) / 2;
        for (int r = 0; r < (o.height + 1) / 2; ++r) {
            std::memcpy(f->data[1] + static_cast<ptrdiff_t>(r) * f->linesize[1],
                        &cb[static_cast<size_t>(r) * cw], static_cast<size_t>(cw));
            std::memcpy(f->data[2] + static_cast<ptrdiff_t>(r) * f->linesize[2],
                        &cr[static_cast<size_t>(r) * cw], static_cast<size_t>(cw));
        }
        f->pts = k;
        f->quality = c->global_quality;
        f->interlaced_frame = o.interlaced ? 1 : 0;
        f->top_field_first = o.interlaced ? 1 : 0;
        ok = avcodec_send_frame(c, f) >= 0;
        drain();
    }
    if (ok) {
        // A null frame tells the encoder that no more input comes, so that it gives out the
        // pictures it still holds.
        avcodec_send_frame(c, nullptr);
        drain();
    }
    // These calls accept pointers to null, so they also serve when one of the allocations failed.
    av_packet_free(&p);
    av_frame_free(&f);
    avcodec_free_context(&c);
    if (ok && static_cast<int>(packets.size()) != o.frames) {
        error = "the encoder gave " + std::to_string(packets.size()) + " pictures for " +
                std::to_string(o.frames);
        ok = false;
    }
    if (!ok && error.empty())
        error = "encoding failed";
    return ok;
}

std::vector<uint8_t> Chunk(const char type[4], const uint8_t *payload, size_t size) {
    std::vector<uint8_t> c(type, type + 4);
    // The size field is little-endian and counts the 8 header bytes and the padding: a payload of
    // 5 gives 13, rounded up to 16, with three zeros at the end.
    const uint32_t total = static_cast<uint32_t>((8 + size + 3) & ~size_t(3));
    for (int i = 0; i < 4; ++i)
        c.push_back(static_cast<uint8_t>(total >> (8 * i)));
    c.insert(c.end(), payload, payload + size);
    c.resize(total, 0);
    return c;
}

std::vector<std::vector<uint8_t>> VideoChunks(const std::vector<std::vector<uint8_t>> &packets) {
    std::vector<std::vector<uint8_t>> chunks;
    for (const std::vector<uint8_t> &packet : packets) {
        // Within a picture the pieces are cut at multiples of 16 bytes: the
        // decoder pads only a piece's end with zeros.
        for (size_t at = 0; at < packet.size(); at += kMostPayload) {
            // A packet of 300000 bytes becomes pieces of 204784 and 95216. The first chunk of the
            // whole list is the "MPCh" one, not the first of each picture.
            const size_t n = std::min<size_t>(kMostPayload, packet.size() - at);
            chunks.push_back(Chunk(chunks.empty() ? "MPCh" : "MPCd", packet.data() + at, n));
        }
    }
    return chunks;
}

std::vector<int16_t> Tone(const Options &o) {
    // The sound lasts as long as the pictures: 60 frames at 30/1 and 22050 Hz give 44100 samples.
    // The product is taken in 64 bits since a rate such as 30000/1001 soon exceeds an int.
    const int frames =
        static_cast<int>(static_cast<int64_t>(o.frames) * o.rateDen * o.sampleRate / o.rateNum);
    return SoundSynth::Tone(o.toneHz, o.sampleRate, frames, o.toneAmplitude);
}

bool Write(const Options &o, std::vector<uint8_t> &movie, std::string &error) {
    std::vector<std::vector<uint8_t>> packets;
    if (!Encode(o, packets, error))
        return false;
    std::vector<std::vector<uint8_t>> video = VideoChunks(packets);
    // The chunk that holds the start of picture k (k counts packets).
    std::vector<double> videoTime;
    {
        size_t k = 0;
        for (const std::vector<uint8_t> &packet : packets) {
            const size_t pieces = (packet.size() + kMostPayload - 1) / kMostPayload;
            // All pieces of a picture get the picture's time, so the merge below puts no sound
            // between them.
            for (size_t i = 0; i < std::max<size_t>(pieces, 1); ++i)
                videoTime.push_back(static_cast<double>(k) * o.rateDen / o.rateNum);
            ++k;
        }
        videoTime.resize(video.size(), 0.0);
    }
    std::vector<std::vector<uint8_t>> audio;
    std::vector<double> audioTime;
    if (o.tone) {
        SoundStream::Format format;
        format.samplerate = o.sampleRate;
        format.samplerep = 8;
        // A tenth of a second of samples, which has to match the 0.1 step of the audio times
        // below.
        const int perChunk = o.sampleRate / 10;
        const std::vector<uint8_t> stream = SoundStream::Request(format, {Tone(o)}, perChunk);
        for (size_t at = 0; at + 8 <= stream.size();) {
            uint32_t size;
            std::memcpy(&size, &stream[at + 4], 4);
            // A size below 8 could stop the walk from advancing, and one past the end would read
            // outside the stream; either ends the walk.
            if (size < 8 || at + size > stream.size())
                break;
            audio.emplace_back(stream.begin() + static_cast<ptrdiff_t>(at),
                               stream.begin() + static_cast<ptrdiff_t>(at + size));
            // The header and each data chunk a tenth of a second on; the
            // sound goes ahead of the pictures by half a second.
            const double t = audio.size() <= 1 ? -1.0 : (static_cast<double>(audio.size()) - 2) * 0.1 - 0.5;
            audioTime.push_back(t);
            at += size;
        }
    }
    movie.clear();
    size_t a = 0, v = 0;
    while (a < audio.size() || v < video.size()) {
        // Sound goes first on a tie, and once one list is used up the other follows whole. With
        // the times above, the stream's first chunk (-1.0) and the next six (-0.5 to 0.0) come
        // before picture 0.
        const bool takeAudio = a < audio.size() && (v >= video.size() || audioTime[a] <= videoTime[v]);
        const std::vector<uint8_t> &c = takeAudio ? audio[a++] : video[v++];
        movie.insert(movie.end(), c.begin(), c.end());
    }
    return true;
}

// Settings go straight into `o`: keys not named keep their values, a repeated key takes its last
// value, and lines before a bad one stay applied.
bool ParseDescription(const std::vector<std::string> &lines, Options &o, std::string &error) {
    int n = 0;
    for (const std::string &raw : lines) {
        ++n;
        std::string line = raw.substr(0, raw.find('#'));
        std::istringstream in(line);
        std::string key;
        if (!(in >> key))
            continue;
        bool ok = true;
        if (key == "codec") {
            std::string c;
            ok = static_cast<bool>(in >> c) && (c == "mpeg1" || c == "mpeg2" || c == "vp6");
            o.mpeg2 = c == "mpeg2";
            o.vp6 = c == "vp6";
        } else if (key == "size") {
            ok = static_cast<bool>(in >> o.width >> o.height);
        } else if (key == "frames") {
            ok = static_cast<bool>(in >> o.frames);
        } else if (key == "rate") {
            ok = static_cast<bool>(in >> o.rateNum);
            // Without a second number the denominator returns to 1 instead of keeping that of an
            // earlier rate line.
            if (!(in >> o.rateDen))
                o.rateDen = 1;
        } else if (key == "interlaced") {
            ok = static_cast<bool>(in >> o.interlaced);
        } else if (key == "quantiser") {
            ok = static_cast<bool>(in >> o.quantiser);
        } else if (key == "gop") {
            ok = static_cast<bool>(in >> o.gop) && o.gop > 0;
            o.keyEvery = o.gop;
        } else if (key == "tone") {
            std::string v;
            ok = static_cast<bool>(in >> v);
            o.tone = v != "off";
            if (o.tone)
                o.toneHz = std::atof(v.c_str());
            // atof gives 0 for a word that is no number, so this test also refuses such words.
            ok = ok && (!o.tone || o.toneHz > 0.0);
        } else {
            ok = false;
        }
        if (!ok) {
            error = "line " + std::to_string(n) + ": \"" + raw + "\" is not a movie setting";
            return false;
        }
    }
    return true;
}

} // namespace MovieWriter
