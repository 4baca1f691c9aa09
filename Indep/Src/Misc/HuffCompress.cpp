// "HUFF": canonical Huffman codes over byte values, with one "clue" value
// whose code introduces runs of the previous byte, escapes and the end.
#include "Misc/LZCompress.hpp"

#include "Nokra/bMemory.hpp"

#include <cstring>

namespace {

constexpr int HUFF_MAX_CODE_LENGTH = 16;
constexpr int HUFF_TYPE_PLAIN = 0x30FB;
constexpr int HUFF_TYPE_SUMS1 = 0x32FB;
constexpr int HUFF_TYPE_SUMS2 = 0x34FB;
constexpr int HUFF_TYPE_BIG_SIZES = 0x8000;
constexpr int HUFF_TYPE_SKIPPED_SIZE = 0x0100;
// Inputs this large need 32-bit size fields.
constexpr int HUFF_BIG_INPUT = 1 << 24;
// Longest run the encoder codes in one number.
constexpr int HUFF_MAX_RUN = 1 << 20;
// Longest zero prefix of a number the decoder accepts (values below 2^33).
constexpr int HUFF_MAX_NUMBER_PREFIX = 30;

// ---- bit output, most significant bit first ----

struct HuffBitWriter {
    uint8_t *Out;
    int Capacity;
    int Pos;
    uint64_t Acc;
    int Count;
    bool Overflow;

    void Put(uint32_t value, int bits) {
        Acc = Acc << bits | (value & ((1ull << bits) - 1));
        Count += bits;
        while (Count >= 8) {
            Count -= 8;
            if (Pos >= Capacity) {
                Overflow = true;
                continue;
            }
            Out[Pos++] = static_cast<uint8_t>(Acc >> Count);
        }
    }
    void Flush() {
        if (Count > 0)
            Put(0, 8 - Count);
    }
};

// z zero bits, a one, then z + 2 bits: 2^n + b - 4 with n = z + 2.
void PutNumber(HuffBitWriter &w, uint32_t value) {
    uint64_t v = static_cast<uint64_t>(value) + 4;
    int n = 2;
    while ((v >> (n + 1)) != 0)
        n++;
    w.Put(1, n - 1);
    w.Put(static_cast<uint32_t>(v - (1ull << n)), n);
}

int NumberBits(uint32_t value) {
    uint64_t v = static_cast<uint64_t>(value) + 4;
    int n = 2;
    while ((v >> (n + 1)) != 0)
        n++;
    return 2 * n - 1;
}

// ---- bit input ----

struct HuffBitReader {
    const uint8_t *P;
    const uint8_t *End;
    uint64_t Buf;
    int Bits;
    int Padding; // zero bytes fed past the end

    void Init(const uint8_t *p, int size) {
        P = p;
        End = p + size;
        Buf = 0;
        Bits = 0;
        Padding = 0;
        Refill();
    }
    void Refill() {
        if (Bits > 56)
            return;
        if (End - P >= 8) {
            // Eight bytes at once; the part of the last one that does not
            // fit is the same bits the next refill puts there.
            uint64_t w;
            std::memcpy(&w, P, 8);
            w = __builtin_bswap64(w);
            Buf |= w >> Bits;
            int bytes = (64 - Bits) >> 3;
            P += bytes;
            Bits += bytes * 8;
            return;
        }
        while (Bits <= 56) {
            uint64_t b = 0;
            if (P < End)
                b = *P++;
            else
                Padding++;
            Buf |= b << (56 - Bits);
            Bits += 8;
        }
    }
    // Next n (1..32) bits without using them.
    uint32_t Peek(int n) const { return static_cast<uint32_t>(Buf >> (64 - n)); }
    void Skip(int n) {
        Buf <<= n;
        Bits -= n;
    }
    uint32_t Get(int n) {
        Refill();
        uint32_t v = Peek(n);
        Skip(n);
        return v;
    }
    // True once bits past the real end have been used.
    bool Overrun() const { return Bits < Padding * 8; }
};

// Inlined so that the reader stays in registers in the decoding loop.
__attribute__((always_inline)) inline bool GetNumber(HuffBitReader &r, uint64_t &value) {
    r.Refill();
    uint32_t head = r.Peek(32);
    if (head == 0)
        return false;
    int z = __builtin_clz(head);
    if (z > HUFF_MAX_NUMBER_PREFIX)
        return false;
    r.Skip(z + 1);
    int n = z + 2;
    r.Refill();
    uint64_t b = r.Peek(n);
    r.Skip(n);
    value = (1ull << n) + b - 4;
    return !r.Overrun();
}

// ---- encoder ----

struct HuffEncodeContext {
    uint32_t Frequency[256];
    uint8_t CodeLength[256];
    uint8_t PlannedLength[256]; // lengths that steer the choice of runs
    int PlannedClueLength;
    uint16_t Code[256];
    uint8_t Order[256];
    int NumSymbols;
    int Clue;
    int MaxLength;
    int LengthCount[HUFF_MAX_CODE_LENGTH + 1];
    // Tree: leaves 0..255, inner nodes from 256.
    uint32_t Weight[512];
    int16_t Parent[512];
    bool Active[512];
};

// Whether a run of r repeats after a literal b is coded as clue + count.
bool UseRun(const HuffEncodeContext &c, int b, int r) {
    if (c.MaxLength == 0)
        return r >= 3;
    int literalBits = r * (c.PlannedLength[b] ? c.PlannedLength[b] : HUFF_MAX_CODE_LENGTH);
    return c.PlannedClueLength + NumberBits(static_cast<uint32_t>(r)) < literalBits;
}

int RunLength(const uint8_t *src, int pos, int size) {
    int j = pos + 1;
    while (j < size && src[j] == src[pos] && j - pos - 1 < HUFF_MAX_RUN)
        j++;
    return j - pos - 1;
}

// HUFF_analysis: symbol and escape frequencies under the current run plan.
void HUFF_analysis(HuffEncodeContext &c, const uint8_t *src, int size, uint32_t byteCount[256],
                   uint32_t &runs) {
    std::memset(byteCount, 0, 256 * sizeof(uint32_t));
    runs = 0;
    int i = 0;
    while (i < size) {
        int b = src[i];
        byteCount[b]++;
        int r = RunLength(src, i, size);
        if (r > 0 && UseRun(c, b, r)) {
            runs++;
            i += 1 + r;
        } else {
            i++;
        }
    }
}

// Leaves that occur get Huffman code lengths; weights are halved until no
// code is longer than 16 bits.
void HUFF_maketree(HuffEncodeContext &c) {
    uint32_t freq[256];
    std::memcpy(freq, c.Frequency, sizeof(freq));
    for (;;) {
        int numNodes = 256;
        int active = 0;
        for (int i = 0; i < 256; i++) {
            c.Weight[i] = freq[i];
            c.Active[i] = freq[i] != 0;
            c.Parent[i] = -1;
            active += c.Active[i];
        }
        while (active > 1) {
            int a = -1, b = -1;
            for (int i = 0; i < numNodes; i++) {
                if (!c.Active[i])
                    continue;
                if (a < 0 || c.Weight[i] < c.Weight[a]) {
                    b = a;
                    a = i;
                } else if (b < 0 || c.Weight[i] < c.Weight[b]) {
                    b = i;
                }
            }
            int n = numNodes++;
            c.Weight[n] = c.Weight[a] + c.Weight[b];
            c.Active[n] = true;
            c.Parent[n] = -1;
            c.Active[a] = c.Active[b] = false;
            c.Parent[a] = c.Parent[b] = static_cast<int16_t>(n);
            active--;
        }
        int maxLength = 0;
        for (int i = 0; i < 256; i++) {
            int length = 0;
            if (freq[i])
                for (int p = c.Parent[i]; p >= 0; p = c.Parent[p])
                    length++;
            c.CodeLength[i] = static_cast<uint8_t>(length);
            if (length > maxLength)
                maxLength = length;
        }
        if (maxLength <= HUFF_MAX_CODE_LENGTH) {
            c.MaxLength = maxLength;
            return;
        }
        for (int i = 0; i < 256; i++)
            if (freq[i])
                freq[i] = freq[i] / 2 | 1;
    }
}

// Canonical codes in list order: by length, then by value.
void HUFF_assigncodes(HuffEncodeContext &c) {
    std::memset(c.LengthCount, 0, sizeof(c.LengthCount));
    c.NumSymbols = 0;
    for (int length = 1; length <= c.MaxLength; length++)
        for (int v = 0; v < 256; v++)
            if (c.CodeLength[v] == length) {
                c.Order[c.NumSymbols++] = static_cast<uint8_t>(v);
                c.LengthCount[length]++;
            }
    uint32_t code = 0;
    int k = 0;
    for (int length = 1; length <= c.MaxLength; length++) {
        for (int i = 0; i < c.LengthCount[length]; i++)
            c.Code[c.Order[k++]] = static_cast<uint16_t>(code++);
        code <<= 1;
    }
}

void PutSymbol(HuffBitWriter &w, const HuffEncodeContext &c, int v) {
    w.Put(c.Code[v], c.CodeLength[v]);
}

void HUFF_writetables(HuffBitWriter &w, const HuffEncodeContext &c) {
    w.Put(static_cast<uint32_t>(c.Clue), 8);
    for (int length = 1; length <= c.MaxLength; length++)
        PutNumber(w, static_cast<uint32_t>(c.LengthCount[length]));
    bool listed[256] = {};
    int prev = -1;
    for (int k = 0; k < c.NumSymbols; k++) {
        int s = c.Order[k];
        int v = (prev + 1) & 0xFF;
        uint32_t d = 0;
        for (; v != s; v = (v + 1) & 0xFF)
            if (!listed[v])
                d++;
        PutNumber(w, d);
        listed[s] = true;
        prev = s;
    }
}

void HUFF_packfile(HuffBitWriter &w, const HuffEncodeContext &c, const uint8_t *src, int size) {
    int i = 0;
    while (i < size) {
        int b = src[i];
        if (b == c.Clue) {
            PutSymbol(w, c, c.Clue);
            PutNumber(w, 0);
            w.Put(0, 1);
            w.Put(static_cast<uint32_t>(b), 8);
        } else {
            PutSymbol(w, c, b);
        }
        int r = RunLength(src, i, size);
        if (r > 0 && UseRun(c, b, r)) {
            PutSymbol(w, c, c.Clue);
            PutNumber(w, static_cast<uint32_t>(r));
            i += 1 + r;
        } else {
            i++;
        }
    }
    PutSymbol(w, c, c.Clue);
    PutNumber(w, 0);
    w.Put(1, 1);
    w.Put(0, 1);
    w.Put(0, 7);
    w.Flush();
}

// One plan of runs: frequencies, clue and tree for it.
void HUFF_plan(HuffEncodeContext &c, const uint8_t *src, int size) {
    uint32_t byteCount[256];
    uint32_t runs;
    HUFF_analysis(c, src, size, byteCount, runs);
    // The clue is the rarest value: each of its occurrences costs an escape.
    int clue = 0;
    for (int v = 1; v < 256; v++)
        if (byteCount[v] < byteCount[clue])
            clue = v;
    c.Clue = clue;
    std::memcpy(c.Frequency, byteCount, sizeof(c.Frequency));
    c.Frequency[clue] = byteCount[clue] + runs + 1;
    int present = 0;
    for (int v = 0; v < 256; v++)
        present += c.Frequency[v] != 0;
    // A code needs two symbols; the spare one is never written.
    if (present < 2)
        c.Frequency[(clue + 1) & 0xFF] = 1;
    HUFF_maketree(c);
}

// ---- decoder ----

// Codes up to this long are decoded by one look-up of the next bits.
constexpr int HUFF_FAST_BITS = 11;

struct HuffDecodeTables {
    // By the next HUFF_FAST_BITS bits: the symbol, and the code length in
    // the high byte (0 marks a prefix of a longer code).
    uint16_t Fast[1 << HUFF_FAST_BITS];
    // Two literal codes that both fit in the same bits: the first byte, the
    // second in bits 8..15 and their total length from bit 16; 0 if none.
    uint32_t Pair[1 << HUFF_FAST_BITS];
    // Longer codes: left-aligned 16-bit limit of each length.
    uint32_t Limit[HUFF_MAX_CODE_LENGTH + 1];
    int First[HUFF_MAX_CODE_LENGTH + 1];
    int Base[HUFF_MAX_CODE_LENGTH + 1];
    int MaxLength;
    uint8_t Symbols[256];
};

bool ReadTables(HuffBitReader &r, HuffDecodeTables &t) {
    int count[HUFF_MAX_CODE_LENGTH + 1] = {};
    int total = 0;
    uint64_t left = 1; // codes still free at the current length
    int length = 0;
    for (;;) {
        if (++length > HUFF_MAX_CODE_LENGTH)
            return false;
        uint64_t n;
        if (!GetNumber(r, n))
            return false;
        left *= 2;
        if (n > left)
            return false;
        count[length] = static_cast<int>(n);
        total += count[length];
        left -= n;
        if (total > 256)
            return false;
        if (n != 0 && left == 0)
            break;
    }
    t.MaxLength = length;

    bool listed[256] = {};
    int prev = -1;
    for (int k = 0; k < total; k++) {
        uint64_t d;
        if (!GetNumber(r, d))
            return false;
        // Counting wraps round the values not yet listed.
        d %= static_cast<uint64_t>(256 - k);
        int v = (prev + 1) & 0xFF;
        for (;;) {
            if (!listed[v]) {
                if (d == 0)
                    break;
                d--;
            }
            v = (v + 1) & 0xFF;
        }
        listed[v] = true;
        t.Symbols[k] = static_cast<uint8_t>(v);
        prev = v;
    }

    std::memset(t.Fast, 0, sizeof(t.Fast));
    uint32_t code = 0;
    int index = 0;
    for (int l = 1; l <= HUFF_MAX_CODE_LENGTH; l++) {
        t.First[l] = static_cast<int>(code);
        t.Base[l] = index;
        if (l <= t.MaxLength) {
            for (int i = 0; i < count[l]; i++, index++, code++) {
                if (l <= HUFF_FAST_BITS) {
                    int lo = static_cast<int>(code << (HUFF_FAST_BITS - l));
                    int hi = static_cast<int>((code + 1) << (HUFF_FAST_BITS - l));
                    for (int e = lo; e < hi; e++)
                        t.Fast[e] = static_cast<uint16_t>(t.Symbols[index] | l << 8);
                }
            }
        }
        t.Limit[l] = l <= t.MaxLength ? code << (16 - l) : 0x10000;
        code <<= 1;
    }
    return true;
}

// Pairs of short codes, so that most bytes cost half a look-up; the clue
// never takes part, its code is followed by more fields.
void BuildPairs(HuffDecodeTables &t, int clue) {
    constexpr int mask = (1 << HUFF_FAST_BITS) - 1;
    for (int i = 0; i <= mask; i++) {
        t.Pair[i] = 0;
        int first = t.Fast[i];
        int l1 = first >> 8;
        if (l1 == 0 || (first & 0xFF) == clue)
            continue;
        int second = t.Fast[(i << l1) & mask];
        int l2 = second >> 8;
        if (l2 == 0 || l1 + l2 > HUFF_FAST_BITS || (second & 0xFF) == clue)
            continue;
        t.Pair[i] = static_cast<uint32_t>((first & 0xFF) | (second & 0xFF) << 8 | (l1 + l2) << 16);
    }
}

void RunningSums(uint8_t *p, int n) {
    uint8_t acc = 0;
    for (int i = 0; i < n; i++) {
        acc = static_cast<uint8_t>(acc + p[i]);
        p[i] = acc;
    }
}

} // namespace

int HUFF_encode(uint8_t *destination, int destinationSize, const uint8_t *source, int size) {
    if (!destination || (!source && size > 0) || size < 0 || size > LZ_MAX_INPUT_SIZE || destinationSize < 0)
        return 0;
    HuffEncodeContext *c =
        static_cast<HuffEncodeContext *>(bMalloc(static_cast<int>(sizeof(HuffEncodeContext)), 0));
    if (!c)
        return 0;
    std::memset(c, 0, sizeof(*c));
    // First plan with a fixed rule for runs, then again with the run choice
    // steered by the first plan's code lengths.
    HUFF_plan(*c, source, size);
    std::memcpy(c->PlannedLength, c->CodeLength, sizeof(c->PlannedLength));
    c->PlannedClueLength = c->CodeLength[c->Clue];
    HUFF_plan(*c, source, size);
    HUFF_assigncodes(*c);

    HuffBitWriter w{destination, destinationSize, 0, 0, 0, false};
    bool big = size >= HUFF_BIG_INPUT;
    w.Put(big ? HUFF_TYPE_PLAIN | HUFF_TYPE_BIG_SIZES : HUFF_TYPE_PLAIN, 16);
    w.Put(static_cast<uint32_t>(size), big ? 32 : 24);
    HUFF_writetables(w, *c);
    HUFF_packfile(w, *c, source, size);
    bFree(c);
    return w.Overflow ? 0 : w.Pos;
}

int HUFF_decode(uint8_t *destination, int destinationSize, const uint8_t *payload, int payloadSize) {
    if (!destination || !payload || payloadSize < 0 || destinationSize < 0)
        return LZ_DECODE_FAILED;
    HuffBitReader r;
    r.Init(payload, payloadSize);
    int type = static_cast<int>(r.Get(16));
    int sizeBits = (type & HUFF_TYPE_BIG_SIZES) ? 32 : 24;
    if (type & HUFF_TYPE_SKIPPED_SIZE)
        r.Get(sizeBits);
    uint32_t declared = r.Get(sizeBits);
    int filter = type & ~(HUFF_TYPE_BIG_SIZES | HUFF_TYPE_SKIPPED_SIZE);
    if (filter != HUFF_TYPE_PLAIN && filter != HUFF_TYPE_SUMS1 && filter != HUFF_TYPE_SUMS2)
        return LZ_DECODE_FAILED;
    if (declared > static_cast<uint32_t>(destinationSize))
        return LZ_DECODE_FAILED;
    const int clue = static_cast<int>(r.Get(8));
    if (r.Overrun())
        return LZ_DECODE_FAILED;

    HuffDecodeTables t;
    if (!ReadTables(r, t))
        return LZ_DECODE_FAILED;
    BuildPairs(t, clue);

    const int limit = static_cast<int>(declared);
    int out = 0;
    for (;;) {
        r.Refill();
        const uint32_t index = r.Peek(HUFF_FAST_BITS);
        const uint32_t pair = t.Pair[index];
        if (pair && limit - out >= 2) {
            r.Skip(static_cast<int>(pair >> 16));
            if (r.Overrun())
                return LZ_DECODE_FAILED;
            destination[out] = static_cast<uint8_t>(pair);
            destination[out + 1] = static_cast<uint8_t>(pair >> 8);
            out += 2;
            continue;
        }
        int symbol;
        int entry = t.Fast[index];
        if (entry >> 8) {
            symbol = entry & 0xFF;
            r.Skip(entry >> 8);
        } else {
            uint32_t bits = r.Peek(16);
            int l = HUFF_FAST_BITS + 1;
            while (bits >= t.Limit[l])
                l++;
            symbol = t.Symbols[t.Base[l] + static_cast<int>(bits >> (16 - l)) - t.First[l]];
            r.Skip(l);
        }
        if (r.Overrun())
            return LZ_DECODE_FAILED;
        if (symbol != clue) {
            if (out >= limit)
                return LZ_DECODE_FAILED;
            destination[out++] = static_cast<uint8_t>(symbol);
            continue;
        }
        uint64_t run;
        if (!GetNumber(r, run))
            return LZ_DECODE_FAILED;
        if (run > 0) {
            // A run repeats the byte before it; there must be one.
            if (out == 0 || run > static_cast<uint64_t>(limit - out))
                return LZ_DECODE_FAILED;
            std::memset(destination + out, destination[out - 1], static_cast<size_t>(run));
            out += static_cast<int>(run);
            continue;
        }
        uint32_t end = r.Get(1);
        if (end) {
            if (r.Overrun())
                return LZ_DECODE_FAILED;
            break;
        }
        uint32_t literal = r.Get(8);
        if (r.Overrun() || out >= limit)
            return LZ_DECODE_FAILED;
        destination[out++] = static_cast<uint8_t>(literal);
    }
    if (out != limit)
        return LZ_DECODE_FAILED;
    if (filter == HUFF_TYPE_SUMS1 || filter == HUFF_TYPE_SUMS2)
        RunningSums(destination, out);
    if (filter == HUFF_TYPE_SUMS2)
        RunningSums(destination, out);
    return out;
}

int HUFFCompress(const uint8_t *source, int size, uint8_t *destination) {
    if (!destination || size < 0 || size > LZ_MAX_INPUT_SIZE)
        return 0;
    int payload = HUFF_encode(destination + LZ_HEADER_SIZE, LZGetMaxCompressedSize(size) - LZ_HEADER_SIZE,
                              source, size);
    if (payload <= 0)
        return 0;
    LZHeader header{LZ_ID_HUFF,
                    LZ_VERSION_OTHER,
                    LZ_HEADER_SIZE,
                    0,
                    static_cast<uint32_t>(size),
                    static_cast<uint32_t>(payload)};
    std::memcpy(destination, &header, sizeof(header));
    return LZ_HEADER_SIZE + payload;
}

int HUFFDecompressBounded(const uint8_t *block, int sourceSize, uint8_t *destination, int destinationSize) {
    if (!block || !destination || sourceSize < LZ_HEADER_SIZE || destinationSize < 0)
        return LZ_DECODE_FAILED;
    LZHeader header = LZReadHeader(block);
    if (header.ID != LZ_ID_HUFF || header.Version != LZ_VERSION_OTHER)
        return LZ_DECODE_FAILED;
    if (header.UncompressedSize > static_cast<uint32_t>(destinationSize) ||
        header.CompressedSize > static_cast<uint32_t>(sourceSize - LZ_HEADER_SIZE))
        return LZ_DECODE_FAILED;
    int n = HUFF_decode(destination, static_cast<int>(header.UncompressedSize), block + LZ_HEADER_SIZE,
                        static_cast<int>(header.CompressedSize));
    if (n != static_cast<int>(header.UncompressedSize))
        return LZ_DECODE_FAILED;
    return n;
}

int HUFFDecompress(const uint8_t *block, uint8_t *destination) {
    if (!block || !destination)
        return 0;
    LZHeader header = LZReadHeader(block);
    if (header.ID != LZ_ID_HUFF || header.Version != LZ_VERSION_OTHER)
        return 0;
    if (header.CompressedSize > 0x7FFFFFFFu - LZ_HEADER_SIZE || header.UncompressedSize > 0x7FFFFFFFu)
        return 0;
    int n = HUFFDecompressBounded(block, static_cast<int>(header.CompressedSize) + LZ_HEADER_SIZE,
                                  destination, static_cast<int>(header.UncompressedSize));
    return n < 0 ? 0 : n;
}
