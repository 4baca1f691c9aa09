#include "Host/gs/Gif.hpp"

#include "Host/dma/DmaController.hpp"
#include "Host/gs/DrawWorkers.hpp"
#include "Host/gs/GsState.hpp"
#include "Host/gs/Rasterizer.hpp"
#include "Host/gs/Undrawn.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <emmintrin.h>

namespace Host::Gs {

namespace {

enum : uint32_t { FLG_PACKED = 0, FLG_REGLIST = 1, FLG_IMAGE = 2 };

struct GifPath {
    int Id = 0;
    bool InTag = false;    // the tag's data is being read
    bool InPacket = false; // a tag was read and its packet has not ended
    bool Eop = false;
    uint32_t Flg = 0, Nreg = 0, LoopLeft = 0, RegIndex = 0;
    uint8_t Regs[16] = {};
    uint32_t TagNeeds = 0; // data quadwords of the current tag
    bool Waiting = false;  // a tag at the end of its transfer: its data starts in the next one
    uint32_t UnitLeft = 0; // quadwords left in the current transfer
    bool Dropping = false; // the rest of the transfer is dropped
};

struct Gif {
    GifPath Paths[4];
    bool VifMask = false, ModeMask = false, Imt = false;
    bool Path3Running = false, Path3OnePacket = false, Path3PacketDone = false;
    uint64_t Path3Fed = 0;
    int Refusals = 0;
    constexpr Gif() {
        for (int i = 0; i < 4; ++i)
            Paths[i].Id = i;
    }
};

// Made at compile time: asked for on every kick and quadword, with no guard
// to test each time.
constinit Gif gGif;

[[gnu::always_inline]] inline Gif &TheGif() {
    return gGif;
}

void KickNow(const uint8_t *vuData, uint32_t address, uint32_t memoryQw);

// Path 1's packets and the keeping of their triangles, queued in order
// while the VIF1 runs a chain: each record a quadword (what it is, its
// packet's quadwords, the quadwords the kick had before the end of memory),
// then the packet.
struct KickQueue {
    static constexpr size_t kBytes = 64 * 1024;
    enum : uint32_t { KEEP = 0, DRAW_KEPT = 1, KICK = 2 };
    alignas(16) uint8_t Bytes[kBytes];
    size_t Used = 0;
    bool On = false;
    void Put(uint32_t what, uint32_t qw, uint32_t limit, const uint8_t *packet) {
        const uint32_t head[4] = {what, qw, limit, 0};
        std::memcpy(Bytes + Used, head, 16);
        if (qw)
            std::memcpy(Bytes + Used + 16, packet, size_t(qw) * 16);
        Used += 16 + size_t(qw) * 16;
    }
};
KickQueue gKicks;

// What the queue holds done now, in its order.
void RunKicks() {
    KickQueue &q = gKicks;
    const size_t used = q.Used;
    const bool on = q.On;
    q.Used = 0;
    q.On = false;
    for (size_t at = 0; at < used;) {
        uint32_t head[4];
        std::memcpy(head, q.Bytes + at, 16);
        at += 16;
        if (head[0] == KickQueue::KICK) {
            KickNow(q.Bytes + at, 0, head[2]);
            at += size_t(head[1]) * 16;
        } else {
            KeepHeldSpans(head[0] == KickQueue::KEEP);
        }
    }
    q.On = on;
}

// Anything else that reaches the GIF sees the queued packets done first.
[[gnu::always_inline]] inline void KicksDone() {
    if (__builtin_expect(gKicks.Used != 0, 0))
        RunKicks();
}

void Refuse(GifPath &p, const char *what, uint32_t needs, uint32_t holds) {
    Gif &g = TheGif();
    g.Refusals += 1;
    if (g.Refusals <= 16)
        std::fprintf(stderr, "GIF: path %d: a %s tag needs %u quadwords but its transfer holds %u; refused\n",
                     p.Id, what, needs, holds);
    if (g.Refusals == 16)
        std::fprintf(stderr, "GIF: further refused tags are not reported\n");
    p.InTag = false;
    p.InPacket = false;
    p.Waiting = false;
    p.Dropping = true;
}

const char *ModeName(uint32_t flg) {
    return flg == FLG_PACKED ? "PACKED" : (flg == FLG_REGLIST ? "REGLIST" : "IMAGE");
}

void PacketEnded(GifPath &p);

void TagDone(GifPath &p) {
    p.InTag = false;
    if (p.Eop)
        PacketEnded(p);
}

// Whether a register write leaves held triangles as they are: vertex data.
bool KeepsHeld(uint32_t address) {
    return (address >= REG_RGBAQ && address <= REG_XYZ2) || address == REG_FOG || address == REG_XYZF3 ||
           address == REG_XYZ3;
}

// A PACKED quadword for register descriptor `reg`. Vertex data leaves
// held triangles as they are; the other writes draw them first.
[[gnu::always_inline]] inline void WritePacked(GsState &s, uint32_t reg, const uint32_t w[4]) {
    const uint64_t low = uint64_t(w[0]) | uint64_t(w[1]) << 32;
    switch (reg) {
    // RGBAQ and ST only keep their values (WriteRegister stores them so):
    // stored here, once for every vertex of a strip.
    case 0x1:
        WritePackedRgbaq(s, w);
        break;
    case 0x2:
        WritePackedSt(s, w);
        break;
    case 0x3:
        WriteRegister(REG_UV, (w[0] & 0x3FFF) | uint64_t(w[1] & 0x3FFF) << 16);
        break;
    // Vertices go straight into the queue, as XYZF2/XYZF3 and XYZ2/XYZ3 put
    // them; without pixels they only leave their pages undrawn.
    case 0x4:
        if (!SetsUp()) {
            NoteVertex(s, w[0] & 0xFFFF, w[1] & 0xFFFF, !((w[3] >> 15) & 1));
            break;
        }
        AddVertex(s, w[0] & 0xFFFF, w[1] & 0xFFFF, (w[2] >> 4) & 0xFFFFFF, (w[3] >> 4) & 0xFF,
                  !((w[3] >> 15) & 1));
        break;
    case 0x5:
        if (!SetsUp()) {
            NoteVertex(s, w[0] & 0xFFFF, w[1] & 0xFFFF, !((w[3] >> 15) & 1));
            break;
        }
        AddVertex(s, w[0] & 0xFFFF, w[1] & 0xFFFF, w[2], Bits(s.Fog, 56, 8), !((w[3] >> 15) & 1));
        break;
    case 0xA:
        WriteRegister(REG_FOG, uint64_t((w[3] >> 4) & 0xFF) << 56);
        break;
    case 0xC:
    case 0xD:
        WriteRegister(reg, low);
        break;
    case 0x0:
        DrawHeldSpans();
        WriteRegister(REG_PRIM, w[0] & 0x7FF);
        break;
    case 0x6:
    case 0x7:
    case 0x8:
    case 0x9:
        DrawHeldSpansBefore(reg, low);
        WriteRegister(reg, low);
        break;
    case 0xE:
        if (!KeepsHeld(w[2] & 0xFF))
            DrawHeldSpansBefore(w[2] & 0xFF, low);
        WriteRegister(w[2] & 0xFF, low);
        break;
    default:
        DrawHeldSpans();
        break;
    }
}

// Quadwords of a PACKED tag's data, all in this transfer.
// A run's quadwords relative to the start of the data the record takes
// (PackedRun's and RegListRun's `data`): where the feeding thread is, for
// a wait to split the record there.
[[gnu::always_inline]] inline void RecordAt(size_t k, uint32_t half, uint32_t index, uint32_t loops) {
    if (Recording())
        Record::At(k, half, index, loops);
}

void PackedRun(GifPath &p, const uint8_t *data, size_t n) {
    uint32_t index = p.RegIndex;
    size_t k = 0;
    if (index == 0 && p.Nreg == 3 && p.Regs[0] == 0x2 && p.Regs[1] == 0x1 && p.Regs[2] == 0x4) {
        // The strips' vertices: ST, RGBAQ, XYZF2, loop after loop.
        const size_t loops = n / 3;
        RecordAt(0, 0, 0, p.LoopLeft);
        AddStripVertices(State(), data, loops);
        p.LoopLeft -= static_cast<uint32_t>(loops);
        k = loops * 3;
    } else if (index == 0 && p.Nreg == 1 && p.Regs[0] == 0xE) {
        // A+D lists: each quadword a loop, a register and its value, as
        // WritePacked writes them.
        for (; k < n; ++k) {
            uint64_t w[2];
            std::memcpy(w, data + k * 16, 16);
            const uint32_t address = w[1] & 0xFF;
            RecordAt(k, 0, 0, p.LoopLeft);
            if (!KeepsHeld(address))
                DrawHeldSpansBefore(address, w[0]);
            WriteRegister(address, w[0]);
            p.LoopLeft -= 1;
        }
        return;
    }
    // Only the other registers' loops need the state, not the A+D lists above.
    GsState &s = State();
    for (; k < n; ++k) {
        uint32_t w[4];
        std::memcpy(w, data + k * 16, 16);
        RecordAt(k, 0, index, p.LoopLeft);
        WritePacked(s, p.Regs[index], w);
        if (++index == p.Nreg) {
            index = 0;
            p.LoopLeft -= 1;
        }
    }
    p.RegIndex = index;
}

// Whether a REGLIST tag's registers are UV, XYZ2, UV, XYZ2 (or UV, XYZ2):
// sprite lists.
bool SpriteList(const GifPath &p) {
    const uint8_t *r = p.Regs;
    return (p.Nreg == 4 && r[0] == REG_UV && r[1] == REG_XYZ2 && r[2] == REG_UV && r[3] == REG_XYZ2) ||
           (p.Nreg == 2 && r[0] == REG_UV && r[1] == REG_XYZ2);
}

// Quadwords of a REGLIST tag's data, all in this transfer: two writes in
// each, none after the tag's last loop; from the write `first` (the second
// half of the first quadword, for a record that starts there) to the one
// before `end`.
void RegListRun(GifPath &p, const uint8_t *data, size_t n, size_t first = 0, size_t end = SIZE_MAX) {
    GsState &s = State();
    uint32_t index = p.RegIndex, loops = p.LoopLeft;
    size_t k = first;
    end = std::min(end, n * 2);
    if (index == 0 && first == 0 && SpriteList(p) && !SetsUp()) {
        // Not drawn here: the list leaves its last UV and where its sprites
        // lie, their corners and UVs.
        const size_t writes = std::min(end, size_t(loops) * p.Nreg);
        RecordAt(0, 0, index, loops);
        // Where the sprites lie matters only to the workers; without them the
        // pages of the scissor are left undrawn.
        if (writes >= 2 && Recording() && Bits(s.Prim, 0, 3) == PRIM_SPRITE) {
            FedVertex &v = gFedVertex;
            NotedBox box;
            box.Uv = true;
            bool any = false;
            for (size_t k = 1; k < writes; k += 2) {
                uint64_t uv, xyz;
                std::memcpy(&uv, data + (k - 1) * 8, 8);
                std::memcpy(&xyz, data + k * 8, 8);
                const uint32_t x = Bits(xyz, 0, 16), y = Bits(xyz, 16, 16);
                if (!v.Waiting) {
                    v = FedVertex{x, y, uv, true};
                    continue;
                }
                v.Waiting = false;
                box.AddCorner(v.X, v.Y);
                box.AddCorner(x, y);
                box.AddUv(v.Uv);
                box.AddUv(uv);
                any = true;
            }
            if (any)
                NotePrimitives(s, &box);
        } else if (writes >= 2) {
            NotePrimitives(s);
        }
        if (writes > 0)
            std::memcpy(&s.Uv, data + ((writes - 1) & ~size_t(1)) * 8, 8);
        p.RegIndex = static_cast<uint32_t>(writes % p.Nreg);
        p.LoopLeft = loops - static_cast<uint32_t>(writes / p.Nreg);
        return;
    }
    if (index == 0 && first == 0 && SpriteList(p)) {
        // Whole sprites of whole loops, two quadwords each.
        const size_t sprites = std::min({n / 2, size_t(loops) * p.Nreg / 4, end / 4});
        const size_t done = AddSpriteListVertices(s, data, sprites);
        loops -= static_cast<uint32_t>(done * 4 / p.Nreg);
        k = done * 4;
    }
    for (; k < end && loops > 0; ++k) {
        const uint32_t reg = p.Regs[index];
        RecordAt(k / 2, static_cast<uint32_t>(k & 1), index, loops);
        uint64_t v;
        std::memcpy(&v, data + k * 8, 8);
        // A sprite list's UV and XYZ2 stored as WriteRegister stores them.
        if (reg == REG_UV)
            s.Uv = v;
        else if (reg == REG_XYZ2)
            AddVertex(s, Bits(v, 0, 16), Bits(v, 16, 16), Bits(v, 32, 32), Bits(s.Fog, 56, 8), true);
        else if (reg < 0xE)
            WriteRegister(reg, v);
        if (++index == p.Nreg) {
            index = 0;
            loops -= 1;
        }
    }
    p.RegIndex = index;
    p.LoopLeft = loops;
}

// Inline in Feed and in the kicks of strip packets, which read a tag each.
[[gnu::always_inline]] inline void ReadTag(GifPath &p, const uint32_t w[4]) {
    uint64_t lo = uint64_t(w[0]) | uint64_t(w[1]) << 32;
    uint64_t regs = uint64_t(w[2]) | uint64_t(w[3]) << 32;
    uint32_t nloop = Bits(lo, 0, 15);
    p.Eop = Bits(lo, 15, 1);
    p.Flg = Bits(lo, 58, 2);
    if (p.Flg == 3)
        p.Flg = FLG_IMAGE;
    p.Nreg = Bits(lo, 60, 4);
    if (p.Nreg == 0)
        p.Nreg = 16;
    // The sixteen 4-bit descriptors, low nibble first, as bytes.
    const __m128i bytes = _mm_cvtsi64_si128(static_cast<long long>(regs)), low = _mm_set1_epi8(0xF);
    const __m128i nibbles =
        _mm_unpacklo_epi8(_mm_and_si128(bytes, low), _mm_and_si128(_mm_srli_epi16(bytes, 4), low));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p.Regs), nibbles);
    p.InPacket = true;
    if (p.Flg == FLG_PACKED && Bits(lo, 46, 1))
        WritePrim(Bits(lo, 47, 11));
    uint32_t needs =
        p.Flg == FLG_PACKED ? nloop * p.Nreg : (p.Flg == FLG_REGLIST ? (nloop * p.Nreg + 1) / 2 : nloop);
    p.TagNeeds = needs;
    p.LoopLeft = nloop;
    p.RegIndex = 0;
    if (needs == 0) {
        TagDone(p);
        return;
    }
    if (p.UnitLeft == 0) {
        p.Waiting = true;
        p.InTag = true;
        return;
    }
    if (needs > p.UnitLeft) {
        Refuse(p, ModeName(p.Flg), needs, p.UnitLeft);
        return;
    }
    p.InTag = true;
}

// The data of a tag as a record for the workers, while recording.
struct RecordedRun {
    bool On;
    RecordedRun(Record::Kind kind, const GifPath &p, const uint8_t *data, size_t qw) : On(Recording()) {
        if (On)
            Record::BeginRun(kind, p.Nreg, p.Regs, p.RegIndex, p.LoopLeft, data, qw);
    }
    ~RecordedRun() {
        if (On)
            Record::EndRun();
    }
};

void ReadData(GifPath &p, const uint32_t w[4], const uint8_t *bytes) {
    switch (p.Flg) {
    case FLG_PACKED: {
        const RecordedRun run(Record::REC_RUN_PACKED, p, bytes, 1);
        WritePacked(State(), p.Regs[p.RegIndex], w);
        if (++p.RegIndex == p.Nreg) {
            p.RegIndex = 0;
            p.LoopLeft -= 1;
        }
        break;
    }
    case FLG_REGLIST: {
        const RecordedRun run(Record::REC_RUN_REGLIST, p, bytes, 1);
        for (int half = 0; half < 2 && p.LoopLeft > 0; ++half) {
            RecordAt(0, static_cast<uint32_t>(half), p.RegIndex, p.LoopLeft);
            uint32_t reg = p.Regs[p.RegIndex];
            if (reg < 0xE)
                WriteRegister(reg, uint64_t(w[half * 2]) | uint64_t(w[half * 2 + 1]) << 32);
            if (++p.RegIndex == p.Nreg) {
                p.RegIndex = 0;
                p.LoopLeft -= 1;
            }
        }
        break;
    }
    default:
        WriteImageData(bytes, 16);
        p.LoopLeft -= 1;
        break;
    }
    if (p.LoopLeft == 0)
        TagDone(p);
}

bool Busy(const GifPath &p) {
    return p.InPacket || p.InTag;
}

// Path 3 sends what its channel holds: one packet, or all with `all`.
void Path3Run(bool all) {
    Gif &g = TheGif();
    DrawAnyHeldSpans();
    g.Path3Running = true;
    g.Path3OnePacket = !all;
    g.Path3PacketDone = false;
    Host::Dma::ResumeChannel(2);
    g.Path3OnePacket = false;
    g.Path3Running = false;
}

// Asked at the end of every packet, and mostly nothing to do: inline.
[[gnu::always_inline]] inline void Path3Turn(bool all) {
    Gif &g = TheGif();
    if (g.Path3Running || g.VifMask || g.ModeMask || !Host::Dma::ChannelBusy(2))
        return;
    Path3Run(all);
}

void PacketEnded(GifPath &p) {
    p.InPacket = false;
    Gif &g = TheGif();
    if (p.Id == GIF_PATH3) {
        if (g.Path3OnePacket)
            g.Path3PacketDone = true;
        return;
    }
    // Path 3 gets its turn between the packets of the other paths.
    if (!Busy(g.Paths[GIF_PATH1]) && !Busy(g.Paths[GIF_PATH2]))
        Path3Turn(false);
}

class Path3Receiver : public Host::Dma::Sink {
public:
    void BeginBlock(uint32_t words) override { GifBeginUnit(GIF_PATH3, words / 4); }
    size_t Take(const uint32_t *words, size_t count, unsigned) override {
        size_t qw = count / 4;
        size_t took = GifFeed(GIF_PATH3, reinterpret_cast<const uint8_t *>(words), qw);
        TheGif().Path3Fed += took;
        return took * 4;
    }
    bool Stalled() const override { return TheGif().Path3OnePacket && TheGif().Path3PacketDone; }
};

} // namespace

void GifBeginUnit(int path, uint32_t qw) {
    KicksDone();
    if (qw == 0)
        return;
    GifPath &p = TheGif().Paths[path];
    p.UnitLeft = qw;
    p.Dropping = false;
    if (p.Waiting) {
        p.Waiting = false;
        if (p.TagNeeds > qw)
            Refuse(p, ModeName(p.Flg), p.TagNeeds, qw);
    }
}

namespace {

// Quadwords of a path; with `one_packet`, only until a packet has ended.
size_t Feed(int path, const uint8_t *data, size_t qw, bool one_packet) {
    Gif &g = TheGif();
    GifPath &p = g.Paths[path];
    size_t i = 0;
    for (; i < qw; ++i) {
        if (path == GIF_PATH3 && g.Path3OnePacket && g.Path3PacketDone)
            break;
        if (one_packet && i > 0 && !Busy(p))
            break;
        if (p.UnitLeft == 0) {
            // Data past the announced transfer (a receiver that did not say)
            // counts as a transfer of its own.
            GifBeginUnit(path, static_cast<uint32_t>(qw - i));
        }
        if (p.InTag && !p.Waiting && !p.Dropping && p.Flg == FLG_PACKED) {
            // The rest of a PACKED tag's data in this feed and transfer: register
            // writes only; the packet cannot end before the tag's last quadword.
            const size_t left = size_t(p.LoopLeft) * p.Nreg - p.RegIndex;
            const size_t n = std::min({qw - i, size_t(p.UnitLeft), left});
            // The tag's triangles are drawn together, before anything else
            // may look at the memory.
            HoldTriangleSpans(true);
            {
                const RecordedRun run(Record::REC_RUN_PACKED, p, data + i * 16, n);
                PackedRun(p, data + i * 16, n);
            }
            HoldTriangleSpans(false);
            p.UnitLeft -= static_cast<uint32_t>(n);
            i += n - 1;
            if (p.LoopLeft == 0)
                TagDone(p);
            continue;
        }
        if (p.InTag && !p.Waiting && !p.Dropping && p.Flg == FLG_REGLIST && p.LoopLeft > 0) {
            // The same for a REGLIST tag (sprite lists): register writes only.
            DrawAnyHeldSpans();
            const size_t left = (size_t(p.LoopLeft) * p.Nreg - p.RegIndex + 1) / 2;
            const size_t n = std::min({qw - i, size_t(p.UnitLeft), left});
            {
                const RecordedRun run(Record::REC_RUN_REGLIST, p, data + i * 16, n);
                RegListRun(p, data + i * 16, n);
            }
            p.UnitLeft -= static_cast<uint32_t>(n);
            i += n - 1;
            if (p.LoopLeft == 0)
                TagDone(p);
            continue;
        }
        if (p.InTag && !p.Waiting && !p.Dropping && p.Flg == FLG_IMAGE) {
            // The rest of an IMAGE tag's data in this feed and transfer: one
            // write of all of it moves the pixels a quadword at a time would.
            DrawAnyHeldSpans();
            const size_t n = std::min({qw - i, size_t(p.UnitLeft), size_t(p.LoopLeft)});
            WriteImageData(data + i * 16, static_cast<uint32_t>(n * 16));
            p.UnitLeft -= static_cast<uint32_t>(n);
            p.LoopLeft -= static_cast<uint32_t>(n);
            i += n - 1;
            if (p.LoopLeft == 0)
                TagDone(p);
            continue;
        }
        p.UnitLeft -= 1;
        if (p.Dropping) {
            if (p.UnitLeft == 0)
                p.Dropping = false;
            continue;
        }
        uint32_t w[4];
        std::memcpy(w, data + i * 16, 16);
        // Kept triangles wait only for the tag of a PACKED run of loops (it
        // writes no more than PRIM); anything else may look at the memory.
        if (p.InTag || Bits(w[1], 26, 2) != FLG_PACKED || (w[0] & 0x7FFF) == 0)
            DrawAnyHeldSpans();
        if (!p.InTag)
            ReadTag(p, w);
        else
            ReadData(p, w, data + i * 16);
    }
    return i;
}

} // namespace

size_t GifFeed(int path, const uint8_t *data, size_t qw) {
    KicksDone();
    return Feed(path, data, qw, false);
}

bool GifQueueKicks(bool queue) {
    KicksDone();
    const bool was = gKicks.On;
    gKicks.On = queue;
    return was;
}

void GifRunQueuedKicks() {
    KicksDone();
}

void GifKickPath1(const uint8_t *vuData, uint32_t address, uint32_t memoryQw) {
    KickQueue &q = gKicks;
    if (q.On && address < memoryQw) {
        // Queued: one PACKED tag with EOP, all of it before the end of memory,
        // on a path that is idle when the queue starts (each packet queued
        // leaves it idle), so its quadwords are all that its kick reads.
        uint32_t w[4];
        std::memcpy(w, vuData + size_t(address) * 16, 16);
        const uint32_t nreg = (w[1] >> 28) ? (w[1] >> 28) : 16;
        const uint64_t qw = 1 + uint64_t(w[0] & 0x7FFF) * nreg;
        const GifPath &p = TheGif().Paths[GIF_PATH1];
        if ((w[0] & 0x8000) && Bits(w[1], 26, 2) == FLG_PACKED && qw <= memoryQw - address &&
            (q.Used > 0 || (!Busy(p) && !p.Waiting))) {
            if (q.Used + 16 + qw * 16 > KickQueue::kBytes)
                RunKicks();
            if (16 + qw * 16 <= KickQueue::kBytes) {
                q.Put(KickQueue::KICK, static_cast<uint32_t>(qw), memoryQw - address,
                      vuData + size_t(address) * 16);
                return;
            }
        }
    }
    KicksDone();
    KickNow(vuData, address, memoryQw);
}

namespace {

void KickNow(const uint8_t *vuData, uint32_t address, uint32_t memoryQw) {
    GifPath &p = TheGif().Paths[GIF_PATH1];
    // Kicks mostly start inside memory: no division for them.
    if (address >= memoryQw)
        address %= memoryQw;
    // The strip program's packets: one PACKED tag with EOP, of ST, RGBAQ,
    // XYZF2 loops or of A+D (its environments), all of it before the end of
    // memory, kicked on an idle path. What Feed does with it, without its
    // choices per quadword: the unit begins, the tag is read (no held
    // triangles drawn for it), the loops are run held, the tag and the packet
    // end.
    const uint8_t *at = vuData + size_t(address) * 16;
    uint32_t w[4];
    std::memcpy(w, at, 16);
    const uint32_t loops = w[0] & 0x7FFF;
    const bool strip = (w[1] >> 26) == (3u << 2 | FLG_PACKED) && (w[2] & 0xFFF) == 0x412,
               ad = (w[1] >> 26) == (1u << 2 | FLG_PACKED) && (w[2] & 0xF) == 0xE;
    const uint32_t quadwords = strip ? loops * 3 : loops;
    if ((w[0] & 0x8000) && loops > 0 && (strip || ad) && quadwords < memoryQw - address && !Busy(p) &&
        !p.Waiting) {
        p.UnitLeft = memoryQw - address - 1;
        p.Dropping = false;
        // ReadTag's choices known: a PACKED tag with EOP of three registers
        // or one, its data (some) all in the unit.
        p.Eop = true;
        p.Flg = FLG_PACKED;
        p.Nreg = strip ? 3 : 1;
        const uint64_t regs = uint64_t(w[2]) | uint64_t(w[3]) << 32;
        const __m128i bytes = _mm_cvtsi64_si128(static_cast<long long>(regs)), low = _mm_set1_epi8(0xF);
        _mm_storeu_si128(
            reinterpret_cast<__m128i *>(p.Regs),
            _mm_unpacklo_epi8(_mm_and_si128(bytes, low), _mm_and_si128(_mm_srli_epi16(bytes, 4), low)));
        p.InPacket = true;
        // The state never moves once made: found once, not by a call a kick.
        static GsState &s = State();
        if ((w[1] >> 14) & 1) {
            WritePrim(s, (w[1] >> 15) & 0x7FF);
            if (!SetsUp())
                gFedVertex.Waiting = false;
            if (Recording())
                Record::Simple(Record::REC_PRIM, (w[1] >> 15) & 0x7FF);
        }
        p.TagNeeds = quadwords;
        p.LoopLeft = loops;
        p.RegIndex = 0;
        p.InTag = true;
        HoldTriangleSpans(true);
        {
            // The workers take it as PackedRun does.
            const RecordedRun run(Record::REC_RUN_PACKED, p, at + 16, quadwords);
            // The strips' loops as PackedRun runs them, without its choice.
            if (strip) {
                AddStripVertices(s, at + 16, loops);
                p.LoopLeft = 0;
            } else {
                PackedRun(p, at + 16, loops);
            }
        }
        HoldTriangleSpans(false);
        p.UnitLeft -= quadwords;
        // The tag and the packet end; path 3 may have its turn.
        p.InTag = false;
        p.InPacket = false;
        if (!Busy(TheGif().Paths[GIF_PATH2]))
            Path3Turn(false);
        return;
    }
    GifBeginUnit(GIF_PATH1, memoryQw - address);
    // One packet: until a tag with EOP has its data.
    Feed(GIF_PATH1, vuData + size_t(address) * 16, memoryQw - address, true);
    if (p.InPacket) {
        std::fprintf(stderr, "GIF: path 1: the packet kicked runs past the end of VU1 memory; dropped\n");
        p = GifPath{};
        p.Id = GIF_PATH1;
    }
}

} // namespace

void GifKeepKickedTriangles(bool keep) {
    if (gKicks.On) {
        if (gKicks.Used + 16 > KickQueue::kBytes)
            RunKicks();
        gKicks.Put(keep ? KickQueue::KEEP : KickQueue::DRAW_KEPT, 0, 0, nullptr);
        return;
    }
    KeepHeldSpans(keep);
}

bool GifInPacket(int path) {
    KicksDone();
    return Busy(TheGif().Paths[path]);
}

void GifResetPaths() {
    KicksDone();
    Gif &g = TheGif();
    for (int i = 0; i < 4; ++i) {
        g.Paths[i] = GifPath{};
        g.Paths[i].Id = i;
    }
    g.VifMask = false;
    g.ModeMask = false;
}

void GifSetVifMask(bool masked) {
    KicksDone();
    Gif &g = TheGif();
    g.VifMask = masked;
    // Each unmask lets path 3 finish the packet it is in, or send the next.
    if (!masked && !GifInPacket(GIF_PATH1) && !GifInPacket(GIF_PATH2))
        Path3Turn(false);
}

void GifWriteMode(uint32_t value) {
    KicksDone();
    Gif &g = TheGif();
    g.ModeMask = value & 1;
    g.Imt = (value >> 2) & 1;
    if (!GifPath3Masked() && !Host::Dma::ChannelBusy(1))
        Path3Turn(true);
}

uint32_t GifReadStatus() {
    KicksDone();
    Gif &g = TheGif();
    uint32_t active =
        GifInPacket(GIF_PATH1) ? 1 : (GifInPacket(GIF_PATH2) ? 2 : (GifInPacket(GIF_PATH3) ? 3 : 0));
    return (g.ModeMask ? 1u : 0u) | (g.VifMask ? 2u : 0u) | (g.Imt ? 4u : 0u) | active << 10;
}

bool GifPath3Masked() {
    KicksDone();
    Gif &g = TheGif();
    return g.VifMask || g.ModeMask;
}

void GifFlushPath3() {
    KicksDone();
    Path3Turn(true);
}

void GifVif1TransferEnded() {
    KicksDone();
    Gif &g = TheGif();
    if (g.Path3Running || !Host::Dma::ChannelBusy(2))
        return;
    uint64_t before = g.Path3Fed;
    DrawAnyHeldSpans();
    g.Path3Running = true;
    g.Path3OnePacket = false;
    Host::Dma::ResumeChannel(2);
    g.Path3Running = false;
    uint64_t drained = g.Path3Fed - before;
    if (drained > 0)
        std::fprintf(stderr, "GIF: path 3 still held %llu quadwords when the VIF1 transfer ended; drained\n",
                     static_cast<unsigned long long>(drained));
}

void GifSourceEnded(int path) {
    KicksDone();
    GifPath &p = TheGif().Paths[path];
    if (p.InTag) {
        std::fprintf(stderr, "GIF: path %d: its transfer ended inside a %s tag; the tag is dropped\n", path,
                     ModeName(p.Flg));
        p.InTag = false;
        p.InPacket = false;
        p.Waiting = false;
    }
}

Host::Dma::Sink &GifPath3Sink() {
    static Path3Receiver *sink = new Path3Receiver();
    return *sink;
}

void GifPath3OnePacket(bool one) {
    KicksDone();
    TheGif().Path3OnePacket = one;
    TheGif().Path3PacketDone = false;
}

bool GifPath3PacketDone() {
    KicksDone();
    return TheGif().Path3PacketDone;
}

void ReplayRun(Record::Kind kind, const uint8_t *regs, uint32_t nreg, uint32_t index, uint32_t loops,
               const uint8_t *data, size_t qw, size_t firstHalf, size_t halves) {
    GifPath p;
    p.Flg = kind == Record::REC_RUN_PACKED ? FLG_PACKED : FLG_REGLIST;
    p.Nreg = nreg;
    std::memcpy(p.Regs, regs, sizeof(p.Regs));
    p.RegIndex = index;
    p.LoopLeft = loops;
    if (kind == Record::REC_RUN_PACKED)
        PackedRun(p, data, qw);
    else
        RegListRun(p, data, qw, firstHalf, firstHalf + halves);
}

} // namespace Host::Gs
