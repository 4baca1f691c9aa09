// "JDLZ": LZ77 with a near form (short distance, long length) and a far form
// (longer distance, short length), steered by two interleaved streams of
// flag bytes.
#include "Misc/LZCompress.hpp"

#include "Nokra/bMemory.hpp"

#include <cstring>

namespace {

constexpr int JLZ_RING_SIZE = 2064;
constexpr int JLZ_MIN_MATCH = 3;
constexpr int JLZ_NEAR_MAX_DISTANCE = 16;
constexpr int JLZ_NEAR_MAX_LENGTH = 4098;
constexpr int JLZ_FAR_MIN_DISTANCE = 17;
constexpr int JLZ_FAR_MAX_DISTANCE = 2064;
constexpr int JLZ_FAR_MAX_LENGTH = 34;
// Matches shorter than this fit the far form without cutting.
constexpr int JLZ_SHORT_MATCH = 35;
// The ring holds exactly the positions a far match can reach.
static_assert(JLZ_RING_SIZE == JLZ_FAR_MAX_DISTANCE);

// The encoder's dictionary: the last 2,064 positions, newest first on the
// chain of their first three bytes. A chain is a head per hash and, per
// position, the previous position of the same hash, kept in a ring larger
// than the window: a link to a position that has left the window ends the
// walk, so nothing is ever unlinked. Positions whose first three bytes
// differ can never give a match, so a wide hash and a check of the three
// bytes leave exactly the candidates that count, in the same order.
constexpr int JLZ_HASH_BITS = 15;
constexpr int JLZ_PREV_RING = 4096;
static_assert(JLZ_PREV_RING >= JLZ_RING_SIZE && (JLZ_PREV_RING & (JLZ_PREV_RING - 1)) == 0);

inline uint32_t Prefix(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
}

struct JLZHashPool {
    int32_t Heads[1 << JLZ_HASH_BITS];
    int32_t Prev[JLZ_PREV_RING];

    void Init() {
        for (int32_t &h : Heads)
            h = -1;
    }

    static int Hash(uint32_t prefix) {
        return static_cast<int>((prefix * 2654435761u) >> (32 - JLZ_HASH_BITS));
    }

    // Only positions with three bytes left are hashed; the few at the very
    // end can never start a match anyway.
    void Add(const uint8_t *base, int pos, int size) {
        if (size - pos < JLZ_MIN_MATCH)
            return;
        int32_t &head = Heads[Hash(Prefix(base + pos))];
        Prev[pos & (JLZ_PREV_RING - 1)] = head;
        head = pos;
    }
};

// Flag bits go into bytes whose place in the output is reserved when the
// previous byte of the same kind fills up.
struct JLZFlagWriter {
    int Place;
    int Bits;
    int Count;

    void Put(uint8_t *out, int &end, int bit) {
        Bits |= bit << Count;
        if (++Count == 8) {
            out[Place] = static_cast<uint8_t>(Bits);
            Place = end++;
            Bits = 0;
            Count = 0;
        }
    }
    void Finish(uint8_t *out) const { out[Place] = static_cast<uint8_t>(Bits | (0xFF << Count)); }
};

int MatchLength(const uint8_t *a, const uint8_t *b, int max) {
    int n = 0;
    while (max - n >= 8) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y)
            return n + (__builtin_ctzll(x ^ y) >> 3);
        n += 8;
    }
    while (n < max && a[n] == b[n])
        n++;
    return n;
}

struct JLZFlagReader {
    int Bits;
    int Left;
};

} // namespace

int JLZCompress(const uint8_t *source, int size, uint8_t *destination) {
    if ((!source && size > 0) || !destination || size < 0 || size > LZ_MAX_INPUT_SIZE)
        return 0;
    JLZHashPool *pool = static_cast<JLZHashPool *>(bMalloc(static_cast<int>(sizeof(JLZHashPool)), 0));
    if (!pool)
        return 0;
    pool->Init();

    JLZFlagWriter command{LZ_HEADER_SIZE, 0, 0};
    JLZFlagWriter form{LZ_HEADER_SIZE + 1, 0, 0};
    int end = LZ_HEADER_SIZE + 2;
    int pos = 0;
    while (pos < size) {
        int maxLength = size - pos < JLZ_NEAR_MAX_LENGTH ? size - pos : JLZ_NEAR_MAX_LENGTH;
        int bestLength = 0;
        int bestDistance = 0;
        if (maxLength >= JLZ_MIN_MATCH) {
            const uint8_t *here = source + pos;
            const uint32_t prefix = Prefix(here);
            // Positions before the window are no longer in the dictionary.
            const int oldest = pos - JLZ_RING_SIZE;
            for (int at = pool->Heads[JLZHashPool::Hash(prefix)]; at >= 0 && at >= oldest;
                 at = pool->Prev[at & (JLZ_PREV_RING - 1)]) {
                const uint8_t *there = source + at;
                if (Prefix(there) != prefix)
                    continue;
                // Only a longer match can win, and the chain runs to larger
                // distances: past 16 a best of 35 or more is final.
                int distance = pos - at;
                if (bestLength >= maxLength ||
                    (bestLength >= JLZ_SHORT_MATCH && distance >= JLZ_NEAR_MAX_DISTANCE))
                    break;
                // One that differs at the best length so far is passed over
                // without measuring it.
                if (there[bestLength] != here[bestLength])
                    continue;
                int length = MatchLength(there, here, maxLength);
                if (length > bestLength && (length < JLZ_SHORT_MATCH || distance < JLZ_NEAR_MAX_DISTANCE ||
                                            bestLength < JLZ_SHORT_MATCH)) {
                    bestLength = length;
                    bestDistance = distance;
                    if (bestLength >= JLZ_NEAR_MAX_LENGTH)
                        break;
                }
            }
        }

        if (bestLength < JLZ_MIN_MATCH) {
            pool->Add(source, pos, size);
            destination[end++] = source[pos];
            command.Put(destination, end, 0);
            pos++;
            continue;
        }

        int formBit;
        if (bestDistance <= JLZ_NEAR_MAX_DISTANCE) {
            int l = bestLength - JLZ_MIN_MATCH;
            destination[end++] = static_cast<uint8_t>((l >> 8) << 4 | (bestDistance - 1));
            destination[end++] = static_cast<uint8_t>(l & 0xFF);
            formBit = 1;
        } else {
            if (bestLength > JLZ_FAR_MAX_LENGTH)
                bestLength = JLZ_FAR_MAX_LENGTH;
            int d = bestDistance - JLZ_FAR_MIN_DISTANCE;
            destination[end++] = static_cast<uint8_t>((d >> 8) << 5 | (bestLength - JLZ_MIN_MATCH));
            destination[end++] = static_cast<uint8_t>(d & 0xFF);
            formBit = 0;
        }
        for (int i = 0; i < bestLength; i++)
            pool->Add(source, pos + i, size);
        pos += bestLength;
        command.Put(destination, end, 1);
        form.Put(destination, end, formBit);
    }
    command.Finish(destination);
    form.Finish(destination);
    bFree(pool);

    LZHeader header{LZ_ID_JDLZ,
                    LZ_VERSION_JDLZ,
                    LZ_HEADER_SIZE,
                    0,
                    static_cast<uint32_t>(size),
                    static_cast<uint32_t>(end)};
    std::memcpy(destination, &header, sizeof(header));
    return end;
}

namespace {

// Copies a match of length bytes from distance back with whole 8- and
// 16-byte moves; may write up to 31 bytes past the match.
inline void JLZCopyMatch(uint8_t *to, int distance, int length) {
    const uint8_t *from = to - distance;
    uint8_t *end = to + length;
    if (distance >= 16) {
        // Each move reads only bytes already in place. Two moves cover
        // every far match but the longest, without a branch on the length.
        std::memcpy(to, from, 16);
        std::memcpy(to + 16, from + 16, 16);
        to += 32;
        from += 32;
        while (to < end) {
            std::memcpy(to, from, 16);
            to += 16;
            from += 16;
        }
        return;
    }
    if (distance == 1) {
        std::memset(to, *from, static_cast<size_t>(length));
        return;
    }
    if (distance < 8) {
        // The first 8 bytes one at a time; after them the pattern repeats
        // at a multiple of the distance that is at least 8 back.
        for (int i = 0; i < 8; i++)
            to[i] = from[i];
        int period = distance;
        while (period < 8)
            period += distance;
        to += 8;
        from = to - period;
    }
    while (to < end) {
        std::memcpy(to, from, 8);
        to += 8;
        from += 8;
    }
}

} // namespace

int JLZDecompressBounded(const uint8_t *block, int sourceSize, uint8_t *destination, int destinationSize) {
    if (!block || !destination || sourceSize < LZ_HEADER_SIZE || destinationSize < 0)
        return LZ_DECODE_FAILED;
    LZHeader header = LZReadHeader(block);
    if (header.ID != LZ_ID_JDLZ || header.Version != LZ_VERSION_JDLZ)
        return LZ_DECODE_FAILED;
    if (header.UncompressedSize > static_cast<uint32_t>(destinationSize) ||
        header.CompressedSize > static_cast<uint32_t>(sourceSize))
        return LZ_DECODE_FAILED;
    const int outSize = static_cast<int>(header.UncompressedSize);
    if (outSize == 0)
        return 0;
    const int inEnd = static_cast<int>(header.CompressedSize);
    if (inEnd < LZ_HEADER_SIZE + 2)
        return LZ_DECODE_FAILED;

    JLZFlagReader command{block[LZ_HEADER_SIZE], 8};
    JLZFlagReader form{block[LZ_HEADER_SIZE + 1], 8};
    int in = LZ_HEADER_SIZE + 2;
    int out = 0;

    // Fast loop: while both buffers have room for the worst item (two
    // bytes, two flag bytes and the 8-byte literal read; a match and its
    // overshoot are checked on their own), items are decoded without the
    // per-byte checks. Whole-word moves may write a little ahead of the
    // output, which an in-place block would read later, so a block that
    // overlaps its destination takes only the careful loop below.
    const uintptr_t inLo = reinterpret_cast<uintptr_t>(block);
    const uintptr_t outLo = reinterpret_cast<uintptr_t>(destination);
    const bool overlap = inLo < outLo + static_cast<uintptr_t>(destinationSize) &&
                         outLo < inLo + static_cast<uintptr_t>(sourceSize);
    constexpr int FAST_IN_ROOM = 20;
    constexpr int FAST_OUT_ROOM = 40;
    constexpr int MATCH_OVERSHOOT = 32;
    while (!overlap && inEnd - in >= FAST_IN_ROOM && outSize - out >= FAST_OUT_ROOM) {
        // The literals before the next match (maybe none), moved as one
        // word: this way no branch has to guess literal or match.
        int run = __builtin_ctz(static_cast<unsigned>(command.Bits) | 1u << command.Left);
        std::memcpy(destination + out, block + in, 8);
        out += run;
        in += run;
        command.Bits >>= run;
        command.Left -= run;
        if (command.Left == 0) {
            command = {block[in++], 8};
            continue;
        }

        int b0 = block[in];
        int b1 = block[in + 1];
        int distance, length;
        if (form.Bits & 1) {
            distance = (b0 & 0x0F) + 1;
            length = ((b0 >> 4) << 8 | b1) + JLZ_MIN_MATCH;
        } else {
            distance = ((b0 >> 5) << 8 | b1) + JLZ_FAR_MIN_DISTANCE;
            length = (b0 & 0x1F) + JLZ_MIN_MATCH;
        }
        if (distance > out)
            return LZ_DECODE_FAILED;
        // Near the end of the output the careful loop finishes.
        if (length + MATCH_OVERSHOOT > outSize - out)
            break;
        JLZCopyMatch(destination + out, distance, length);
        out += length;
        in += 2;
        command.Bits >>= 1;
        command.Left--;
        form.Bits >>= 1;
        form.Left--;
        // Used-up flag bytes are followed by the next ones, command first.
        if (command.Left == 0)
            command = {block[in++], 8};
        if (form.Left == 0)
            form = {block[in++], 8};
    }

    while (out < outSize) {
        int isMatch = command.Bits & 1;
        command.Bits >>= 1;
        command.Left--;
        if (!isMatch) {
            if (in >= inEnd)
                return LZ_DECODE_FAILED;
            destination[out++] = block[in++];
        } else {
            int isNear = form.Bits & 1;
            form.Bits >>= 1;
            form.Left--;
            if (inEnd - in < 2)
                return LZ_DECODE_FAILED;
            int b0 = block[in];
            int b1 = block[in + 1];
            in += 2;
            int distance, length;
            if (isNear) {
                distance = (b0 & 0x0F) + 1;
                length = ((b0 >> 4) << 8 | b1) + JLZ_MIN_MATCH;
            } else {
                distance = ((b0 >> 5) << 8 | b1) + JLZ_FAR_MIN_DISTANCE;
                length = (b0 & 0x1F) + JLZ_MIN_MATCH;
            }
            if (distance > out || length > outSize - out)
                return LZ_DECODE_FAILED;
            const uint8_t *from = destination + out - distance;
            uint8_t *to = destination + out;
            if (distance >= length) {
                std::memcpy(to, from, static_cast<size_t>(length));
            } else {
                // Byte by byte: the match overlaps the bytes it produces.
                for (int i = 0; i < length; i++)
                    to[i] = from[i];
            }
            out += length;
        }
        if (out >= outSize)
            break;
        // A used-up flag byte is followed by the next one of its kind,
        // command flags first.
        if (command.Left == 0) {
            if (in >= inEnd)
                return LZ_DECODE_FAILED;
            command = {block[in++], 8};
        }
        if (form.Left == 0) {
            if (in >= inEnd)
                return LZ_DECODE_FAILED;
            form = {block[in++], 8};
        }
    }
    return outSize;
}

int JLZDecompress(const uint8_t *block, uint8_t *destination) {
    if (!block || !destination)
        return 0;
    LZHeader header = LZReadHeader(block);
    if (header.ID != LZ_ID_JDLZ || header.Version != LZ_VERSION_JDLZ)
        return 0;
    if (header.CompressedSize > 0x7FFFFFFFu || header.UncompressedSize > 0x7FFFFFFFu)
        return 0;
    int n = JLZDecompressBounded(block, static_cast<int>(header.CompressedSize), destination,
                                 static_cast<int>(header.UncompressedSize));
    return n < 0 ? 0 : n;
}
