/*
 * Turns plain bytes into compressed blocks, either by running a library encoder into a large
 * buffer and trimming it, or by laying out the bytes here for COMP blocks, given payloads and
 * in-place chains. The COMP writer walks its input once: it asks the matcher for an earlier copy,
 * emits a pair or a literal, then adds the positions it has passed. The chain writer cuts data
 * into pieces, compresses each through LZWriteBlock and tries new cuts until the layout holds. The
 * bit writer stands apart and gathers bits into bytes until Finish.
 */
#include "tools/lib/LZWriter.hpp"

#include <cstring>

namespace {

// An encoder result of zero or less becomes an empty vector, so callers see a failure as no bytes
// at all.
LZBytes Encode(int (*compress)(const uint8_t *, int, uint8_t *), const uint8_t *data, int size) {
    LZBytes out(static_cast<size_t>(LZGetMaxCompressedSize(size)));
    int n = compress(data, size, out.data());
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

int LZCompressBytes(const uint8_t *data, int size, uint8_t *out) {
    return LZCompress(data, size, out);
}

// Copies the struct as it lies in memory, so field layout and byte order are the host's.
void PutHeader(LZBytes &out, const LZHeader &h) {
    size_t at = out.size();
    out.resize(at + sizeof(h));
    std::memcpy(out.data() + at, &h, sizeof(h));
}

// Longest earlier match within the "COMP" window, by brute force over a
// short hash chain.
struct CompMatcher {
    // The largest distance that 12 bits hold: four bits in a pair's first byte and eight in its
    // second.
    static constexpr int Window = 4095;
    // A pair stores length - 3 in four bits, so 15 + 3 is the longest match it can name.
    static constexpr int MaxLength = 18;
    // Bounds the work per position; a longer match deeper in the chain is passed over.
    static constexpr int ChainDepth = 64;
    // Newest position for each hash, with -1 for none. Prev links each position to the next older
    // one of the same hash and must be as long as the input before Add is called.
    std::vector<int> Head = std::vector<int>(4096, -1);
    std::vector<int> Prev;

    static int Hash(const uint8_t *p) { return (p[0] << 4 ^ p[1] << 2 ^ p[2]) & 4095; }

    // Positions must be added in rising order: Find stops at the first candidate outside the
    // window, which is right only while chains run from newest to oldest.
    void Add(const LZBytes &d, int pos) {
        if (pos + 3 > static_cast<int>(d.size()))
            return;
        int h = Hash(&d[pos]);
        Prev[pos] = Head[h];
        Head[h] = pos;
    }
    // Returns the match length and sets distance only when that is above 0. The position itself
    // must not be added yet, or it would match itself at distance 0. A match may run on past pos:
    // in "aaaa", position 1 matches position 0 for three bytes at distance 1.
    int Find(const LZBytes &d, int pos, int &distance) const {
        int size = static_cast<int>(d.size());
        if (pos + 3 > size)
            return 0;
        int max = size - pos < MaxLength ? size - pos : MaxLength;
        int best = 0;
        int depth = 0;
        for (int c = Head[Hash(&d[pos])]; c >= 0 && pos - c <= Window && depth < ChainDepth;
             c = Prev[c], depth++) {
            int n = 0;
            while (n < max && d[c + n] == d[pos + n])
                n++;
            // The strict comparison keeps the nearest of equally long matches.
            if (n > best) {
                best = n;
                distance = pos - c;
            }
        }
        return best;
    }
};

} // namespace

LZBytes LZWriteBlock(const uint8_t *data, int size) {
    return Encode(LZCompressBytes, data, size);
}
LZBytes LZWriteBlock(const LZBytes &data) {
    return LZWriteBlock(data.data(), static_cast<int>(data.size()));
}
LZBytes LZWriteJDLZ(const LZBytes &data) {
    return Encode(JLZCompress, data.data(), static_cast<int>(data.size()));
}
LZBytes LZWriteHUFF(const LZBytes &data) {
    return Encode(HUFFCompress, data.data(), static_cast<int>(data.size()));
}
LZBytes LZWriteRAWW(const LZBytes &data) {
    return Encode(RAWCompress, data.data(), static_cast<int>(data.size()));
}

LZBytes LZWriteRawPayload(uint32_t id, uint8_t version, uint16_t flags, uint32_t uncompressedSize,
                          const LZBytes &payload, int64_t compressedSize) {
    // JDLZ and COMP count the header in the compressed size, other identifiers the payload alone.
    // A compressedSize of 0 or more replaces the count even when it disagrees with the payload.
    uint32_t counted = static_cast<uint32_t>(payload.size());
    if (id == LZ_ID_JDLZ || id == LZ_ID_COMP)
        counted += LZ_HEADER_SIZE;
    if (compressedSize >= 0)
        counted = static_cast<uint32_t>(compressedSize);
    LZBytes out;
    PutHeader(out, LZHeader{id, version, LZ_HEADER_SIZE, flags, uncompressedSize, counted});
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

LZBytes LZWriteCOMP(const LZBytes &data, bool stored) {
    LZBytes out;
    uint32_t size = static_cast<uint32_t>(data.size());
    if (stored) {
        PutHeader(out, LZHeader{LZ_ID_COMP, LZ_VERSION_OTHER, LZ_HEADER_SIZE, LZ_COMP_FLAG_STORED, size,
                                size + LZ_HEADER_SIZE});
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }
    // Room for the header, which is filled in last because it holds the final size.
    out.resize(LZ_HEADER_SIZE);
    CompMatcher m;
    m.Prev.assign(data.size(), -1);
    // Zero means that no flag word is open yet; offset 0 lies in the header, so it is never a real
    // place.
    size_t flagPlace = 0;
    // Starting at a full count makes the first item open a flag word.
    int flagCount = 16;
    int flags = 0;
    int pos = 0;
    int n = static_cast<int>(data.size());
    while (pos < n) {
        if (flagCount == 16) {
            if (flagPlace) {
                out[flagPlace] = static_cast<uint8_t>(flags);
                out[flagPlace + 1] = static_cast<uint8_t>(flags >> 8);
            }
            flagPlace = out.size();
            out.push_back(0);
            out.push_back(0);
            flagCount = 0;
            flags = 0;
        }
        int distance = 0;
        int length = m.Find(data, pos, distance);
        // Different bytes can share a hash, so Find may return 1 or 2, which a pair cannot
        // express.
        if (length >= 3) {
            flags |= 1 << flagCount;
            // Distance 0x123 with length 5 gives the bytes 0x12 and 0x23.
            out.push_back(static_cast<uint8_t>((distance >> 8) << 4 | (length - 3)));
            out.push_back(static_cast<uint8_t>(distance & 0xFF));
            for (int i = 0; i < length; i++)
                m.Add(data, pos + i);
            pos += length;
        } else {
            out.push_back(data[pos]);
            m.Add(data, pos);
            pos++;
        }
        flagCount++;
    }
    // Completes the last, perhaps partly used, flag word. Empty input never opened one and yields
    // a bare header.
    if (flagPlace) {
        out[flagPlace] = static_cast<uint8_t>(flags);
        out[flagPlace + 1] = static_cast<uint8_t>(flags >> 8);
    }
    LZHeader h{LZ_ID_COMP, LZ_VERSION_OTHER, LZ_HEADER_SIZE, 0, size, static_cast<uint32_t>(out.size())};
    std::memcpy(out.data(), &h, sizeof(h));
    return out;
}

// The first piece (output offset 0) is stored last and decoded last from a
// copy; the others follow in output order, each decoding at or beyond the
// end of its own record. When that does not hold, the first piece grows.
LZBytes LZWriteInPlaceChain(const LZBytes &data, int pieceSize, int *chainSize) {
    const int size = static_cast<int>(data.size());
    if (pieceSize < 1)
        pieceSize = 1;
    // Each round lengthens the first piece by pieceSize. It ends at the latest when that piece
    // covers everything and a single record is left.
    for (int first = pieceSize < size ? pieceSize : size;;
         first = first + pieceSize < size ? first + pieceSize : size) {
        std::vector<LZBytes> blocks;
        std::vector<int> offsets;
        // With 2500 bytes and pieces of 1000, the first round stores offsets 1000, 2000 and then
        // 0, with shares of 1000, 500 and 1000.
        for (int at = first; at < size; at += pieceSize) {
            int n = size - at < pieceSize ? size - at : pieceSize;
            blocks.push_back(LZWriteBlock(data.data() + at, n));
            offsets.push_back(at);
        }
        blocks.push_back(LZWriteBlock(data.data(), first));
        offsets.push_back(0);

        LZBytes chain;
        bool fits = true;
        for (size_t i = 0; i < blocks.size(); i++) {
            LZInPlaceRecord r{};
            r.UncompressedShare = static_cast<uint32_t>(
                i + 1 < blocks.size() ? (offsets[i] + pieceSize < size ? pieceSize : size - offsets[i])
                                      : first);
            r.RecordSize = static_cast<uint32_t>(sizeof(r) + blocks[i].size());
            r.OutputOffset = static_cast<uint32_t>(offsets[i]);
            size_t at = chain.size();
            chain.resize(at + sizeof(r));
            std::memcpy(chain.data() + at, &r, sizeof(r));
            chain.insert(chain.end(), blocks[i].begin(), blocks[i].end());
            // A record may end exactly at its output offset. The last one writes to offset 0, so
            // it could never pass and is left out of the test.
            if (i + 1 < blocks.size() && chain.size() > static_cast<size_t>(offsets[i]))
                fits = false;
        }
        if (fits || first >= size) {
            if (chainSize)
                *chainSize = static_cast<int>(chain.size());
            // The buffer also receives the output, so a chain shorter than the data is padded;
            // chainSize keeps the unpadded length.
            if (chain.size() < data.size())
                chain.resize(data.size(), 0);
            return chain;
        }
    }
}

void LZBitWriter::Put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; i--) {
        mAcc = mAcc << 1 | ((value >> i) & 1);
        if (++mCount == 8) {
            mBytes.push_back(static_cast<uint8_t>(mAcc));
            mAcc = 0;
            mCount = 0;
        }
    }
}

// Codes value + 4, whose top bit n sets the length: n - 2 zeros, a one, then the n bits below the
// top. For 10, v is 14 and n is 3, giving 01 and 110; for 0 the code is 100. The sum is 64 bits
// wide so that the largest values do not wrap.
void LZBitWriter::PutNumber(uint32_t value) {
    uint64_t v = static_cast<uint64_t>(value) + 4;
    int n = 2;
    while ((v >> (n + 1)) != 0)
        n++;
    Put(1, n - 1);
    Put(static_cast<uint32_t>(v - (1ull << n)), n);
}

LZBytes LZBitWriter::Finish() {
    if (mCount)
        Put(0, 8 - mCount);
    return mBytes;
}
