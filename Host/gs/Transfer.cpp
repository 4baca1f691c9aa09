// Transfers between the host and local memory (BITBLTBUF, TRXPOS, TRXREG,
// TRXDIR, then HWREG or IMAGE data) and copies inside local memory. Pixels
// go left to right, top to bottom, packed as the destination format's bits.

#include "Host/dma/DmaController.hpp"
#include "Host/dma/Registers.hpp"
#include "Host/gs/DrawWorkers.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/gs/GsState.hpp"
#include "Host/gs/Undrawn.hpp"
#include "Host/gs/Rasterizer.hpp"

#include <algorithm>
#include <cstring>

namespace Host::Gs {

namespace {

uint32_t TransferBits(uint32_t psm) {
    switch (psm) {
    case PSMCT24:
    case PSMZ24:
        return 24;
    case PSMCT16:
    case PSMCT16S:
    case PSMZ16:
    case PSMZ16S:
        return 16;
    case PSMT8:
    case PSMT8H:
        return 8;
    case PSMT4:
    case PSMT4HL:
    case PSMT4HH:
        return 4;
    default:
        return 32;
    }
}

void InvalidateRows(const TransferState &t, uint32_t firstRow, uint32_t lastRow) {
    ForEachPage(LayoutOf(t.Psm), t.Bp, t.Bw, t.X0, t.Y0 + firstRow, t.X0 + t.Width - 1, t.Y0 + lastRow,
                InvalidatePage, nullptr);
}

// Advances the transfer by n pixels along its row.
void Advance(TransferState &t, uint32_t n) {
    t.X += n;
    if (t.X >= t.Width) {
        t.X = 0;
        t.Y += 1;
        if (t.Y >= t.Height)
            t.Active = false;
    }
}

// Moves k pixels between the host's bytes from nibble `nib` on and the
// units given, one choice of format for them all.
void MoveUnits(LocalMemory &m, const PsmLayout &l, uint32_t bits, const uint32_t *units, uint32_t k,
               uint8_t *bytes, uint64_t nib, bool toMemory) {
    uint8_t *p = bytes + (nib >> 1);
    uint8_t *mem = m.Bytes();
    // Whole units: one copy each, in the direction chosen once. The size is
    // a constant, so each copy is one load and store, not a call (which the
    // sanitizer build makes many times slower).
    const auto whole = [&]<uint32_t size>() {
        if (toMemory)
            for (uint32_t i = 0; i < k; ++i)
                std::memcpy(mem + size_t(units[i]) * size, p + i * size, size);
        else
            for (uint32_t i = 0; i < k; ++i)
                std::memcpy(p + i * size, mem + size_t(units[i]) * size, size);
    };
    if (bits == 32 && l.ValueBits == 32) {
        whole.template operator()<4>();
    } else if (bits == 16 && l.UnitBits == 16) {
        whole.template operator()<2>();
    } else if (bits == 8 && l.UnitBits == 8) {
        whole.template operator()<1>();
    } else if (bits == 4) {
        for (uint32_t i = 0; i < k; ++i, ++nib) {
            uint8_t *q = bytes + (nib >> 1);
            uint32_t shift = (nib & 1) * 4;
            if (toMemory)
                m.WriteUnit(l, units[i], (*q >> shift) & 0xF);
            else
                *q = static_cast<uint8_t>((*q & ~(0xF << shift)) | (m.ReadUnit(l, units[i]) << shift));
        }
    } else {
        const uint32_t size = bits / 8;
        for (uint32_t i = 0; i < k; ++i) {
            uint32_t v = 0;
            if (toMemory) {
                std::memcpy(&v, p + i * size, size);
                m.WriteUnit(l, units[i], v);
            } else {
                v = m.ReadUnit(l, units[i]);
                std::memcpy(p + i * size, &v, size);
            }
        }
    }
}

// Moves pixels between `bytes` and the transfer rectangle; `toMemory` picks
// the direction. Returns the bytes used.
// The pages of a transfer's rectangle.
PageSet PagesOf(const TransferState &t) {
    PageSet pages;
    pages.AddRect(LayoutOf(t.Psm), t.Bp, t.Bw, t.X0, t.Y0, t.X0 + t.Width - 1, t.Y0 + t.Height - 1);
    return pages;
}

uint32_t MovePixels(TransferState &t, uint8_t *bytes, uint32_t count, bool toMemory) {
    GsState &s = State();
    const PsmLayout &l = LayoutOf(t.Psm);
    // What the workers draw or sample there comes first.
    if (Recording() && t.Active)
        toMemory ? Record::HostWrites(PagesOf(t)) : Record::HostReads(PagesOf(t));
    uint32_t bits = TransferBits(t.Psm);
    uint64_t nibbles = uint64_t(count) * 2;
    uint64_t at = 0; // in nibbles
    uint32_t firstRow = t.Y;
    const uint64_t perPixel = bits / 4;
    // The units of a stretch of a row, worked out a page row at a time.
    constexpr uint32_t kChunk = 64;
    uint32_t units[kChunk];
    while (t.Active) {
        uint64_t available = (nibbles - at) / perPixel;
        if (available == 0)
            break;
        RowAddress row(l, t.Bp, t.Bw, t.Y0 + t.Y);
        uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(available, t.Width - t.X));
        uint32_t x = t.X0 + t.X;
        for (uint32_t done = 0; done < n;) {
            const uint32_t k = std::min(kChunk, n - done);
            row.Fill(x + done, k, units);
            MoveUnits(s.Memory, l, bits, units, k, bytes, at + done * perPixel, toMemory);
            done += k;
        }
        at += n * perPixel;
        Advance(t, n);
    }
    if (toMemory && t.Y >= firstRow)
        InvalidateRows(t, firstRow, t.Active ? t.Y : t.Height - 1);
    if (toMemory && Recording())
        Record::FlushInvalidated();
    return static_cast<uint32_t>((at + 1) / 2);
}

void CopyLocal(GsState &s) {
    uint64_t b = s.BitBltBuf, p = s.TrxPos, r = s.TrxReg;
    const PsmLayout &src = LayoutOf(Bits(b, 24, 6));
    const PsmLayout &dst = LayoutOf(Bits(b, 56, 6));
    uint32_t sbp = Bits(b, 0, 14), sbw = Bits(b, 16, 6), dbp = Bits(b, 32, 14), dbw = Bits(b, 48, 6);
    uint32_t sx = Bits(p, 0, 11), sy = Bits(p, 16, 11), dx = Bits(p, 32, 11), dy = Bits(p, 48, 11);
    uint32_t dir = Bits(p, 59, 2);
    uint32_t w = Bits(r, 0, 12), h = Bits(r, 32, 12);
    if (w == 0 || h == 0)
        return;
    if (HoldsUndrawn(src, sbp, sbw, sx, sy, sx + w - 1, sy + h - 1))
        SpreadUndrawn(dst, dbp, dbw, dx, dy, dx + w - 1, dy + h - 1);
    if (Recording()) {
        // The workers' pixels of the source first, and their use of the
        // destination's.
        PageSet from, to;
        from.AddRect(src, sbp, sbw, sx, sy, sx + w - 1, sy + h - 1);
        to.AddRect(dst, dbp, dbw, dx, dy, dx + w - 1, dy + h - 1);
        Record::HostReads(from);
        Record::HostWrites(to);
    }
    // The direction matters when source and destination overlap.
    bool up = dir == 1 || dir == 3, left = dir == 2 || dir == 3;
    for (uint32_t j = 0; j < h; ++j) {
        uint32_t y = up ? h - 1 - j : j;
        for (uint32_t i = 0; i < w; ++i) {
            uint32_t x = left ? w - 1 - i : i;
            uint32_t v = s.Memory.Read(src, sbp, sbw, sx + x, sy + y);
            s.Memory.Write(dst, dbp, dbw, dx + x, dy + y, v);
        }
    }
    ForEachPage(dst, dbp, dbw, dx, dy, dx + w - 1, dy + h - 1, InvalidatePage, nullptr);
    if (Recording())
        Record::FlushInvalidated();
}

} // namespace

void StartTransfer() {
    GsState &s = State();
    TransferState &t = s.Transfer;
    t = TransferState{};
    uint64_t b = s.BitBltBuf, p = s.TrxPos, r = s.TrxReg;
    switch (s.TrxDir) {
    case 0:
    case 1: {
        bool toMemory = s.TrxDir == 0;
        t.Psm = toMemory ? Bits(b, 56, 6) : Bits(b, 24, 6);
        t.Bp = toMemory ? Bits(b, 32, 14) : Bits(b, 0, 14);
        t.Bw = toMemory ? Bits(b, 48, 6) : Bits(b, 16, 6);
        t.X0 = toMemory ? Bits(p, 32, 11) : Bits(p, 0, 11);
        t.Y0 = toMemory ? Bits(p, 48, 11) : Bits(p, 16, 11);
        t.Width = Bits(r, 0, 12);
        t.Height = Bits(r, 32, 12);
        t.Active = t.Width > 0 && t.Height > 0 && IsKnownPsm(t.Psm);
        if (t.Active && !toMemory)
            ReadingBack("a local-to-host transfer", LayoutOf(t.Psm), t.Bp, t.Bw, t.X0, t.Y0,
                        t.X0 + t.Width - 1, t.Y0 + t.Height - 1);
        break;
    }
    case 2:
        CopyLocal(s);
        break;
    default:
        break;
    }
}

void WriteImageData(const uint8_t *data, uint32_t bytes) {
    TransferState &t = State().Transfer;
    if (!t.Active || State().TrxDir != 0)
        return;
    if (TransferBits(t.Psm) != 24) {
        MovePixels(t, const_cast<uint8_t *>(data), bytes, true);
        return;
    }
    // 24-bit pixels straddle the quadwords: carry the split one over.
    while (bytes > 0 && t.Active) {
        uint32_t take = std::min<uint32_t>(bytes, 15 - t.PendingBytes);
        std::memcpy(t.Pending + t.PendingBytes, data, take);
        t.PendingBytes += take;
        data += take;
        bytes -= take;
        uint32_t whole = t.PendingBytes / 3 * 3;
        uint32_t used = MovePixels(t, t.Pending, whole, true);
        std::memmove(t.Pending, t.Pending + used, t.PendingBytes - used);
        t.PendingBytes -= used;
    }
}

uint32_t ReadImageData(uint8_t *out, uint32_t bytes) {
    // Triangles a strip program kicked may still be held.
    DrawAnyHeldSpans();
    TransferState &t = State().Transfer;
    if (!t.Active || State().TrxDir != 1)
        return 0;
    const uint32_t read = MovePixels(t, out, bytes, false);
    Host::Hw::NoteImageRead(out, read);
    return read;
}

void UploadImage(uint32_t psm, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                 const void *data, uint32_t bytes) {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    // Held triangles are drawn under the image, as they came before it.
    DrawAnyHeldSpans();
    WriteRegister(REG_BITBLTBUF, uint64_t(bp) << 32 | uint64_t(bw) << 48 | uint64_t(psm) << 56);
    WriteRegister(REG_TRXPOS, uint64_t(x) << 32 | uint64_t(y) << 48);
    WriteRegister(REG_TRXREG, uint64_t(w) | uint64_t(h) << 32);
    WriteRegister(REG_TRXDIR, 0);
    WriteImageData(static_cast<const uint8_t *>(data), bytes);
}

uint32_t DownloadImage(uint32_t psm, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                       void *out, uint32_t bytes) {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    WriteRegister(REG_BITBLTBUF, uint64_t(bp) | uint64_t(bw) << 16 | uint64_t(psm) << 24);
    WriteRegister(REG_TRXPOS, uint64_t(x) | uint64_t(y) << 16);
    WriteRegister(REG_TRXREG, uint64_t(w) | uint64_t(h) << 32);
    WriteRegister(REG_TRXDIR, 1);
    return ReadImageData(static_cast<uint8_t *>(out), bytes);
}

} // namespace Host::Gs
