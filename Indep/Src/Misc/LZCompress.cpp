// Block-level entry points: header checks, the choice of codec, stored
// blocks and the decoding of in-place chains.
#include "Misc/LZCompress.hpp"

#include "Nokra/bMemory.hpp"

#include <cstring>

// Bytes of a block that its header claims, for the unbounded entry points
// and for loaders that check a header against the file.
bool LZClaimedSizes(const LZHeader &h, int &sourceSize, int &destinationSize) {
    // Summed in 64 bits: a claimed payload of 0xFFFFFFF8 plus the 16 header bytes would wrap to 8
    // in 32 bits and pass the check below.
    uint64_t source = h.CompressedSize;
    if (h.ID == LZ_ID_HUFF || h.ID == LZ_ID_RAWW)
        source += LZ_HEADER_SIZE;
    if (source > 0x7FFFFFFFu || h.UncompressedSize > 0x7FFFFFFFu)
        return false;
    // Both results are written only on success; on false the caller's variables keep what they
    // held.
    sourceSize = static_cast<int>(source);
    destinationSize = static_cast<int>(h.UncompressedSize);
    return true;
}

// Copies 16 bytes without checking the pointer or the length, so a caller that knows its source
// size compares it with LZ_HEADER_SIZE first.
LZHeader LZReadHeader(const void *block) {
    LZHeader h;
    std::memcpy(&h, block, sizeof(h));
    LZByteSwapHeader(&h);
    return h;
}

// Checks only that identifier and version belong together; the sizes are left to LZClaimedSizes
// and the bounded decoders.
bool LZValidHeader(const LZHeader *header) {
    if (!header)
        return false;
    switch (header->ID) {
    case LZ_ID_JDLZ:
        return header->Version == LZ_VERSION_JDLZ;
    case LZ_ID_HUFF:
    case LZ_ID_COMP:
    case LZ_ID_RAWW:
        return header->Version == LZ_VERSION_OTHER;
    default:
        return false;
    }
}

int RAWCompress(const uint8_t *source, int size, uint8_t *destination) {
    if ((!source && size > 0) || !destination || size < 0 || size > LZ_MAX_INPUT_SIZE)
        return 0;
    LZHeader header{LZ_ID_RAWW,
                    LZ_VERSION_OTHER,
                    LZ_HEADER_SIZE,
                    0,
                    static_cast<uint32_t>(size),
                    static_cast<uint32_t>(size)};
    // The payload moves before the header is written, so source may overlap destination: with both
    // equal, the data shifts up by 16 bytes and the header then fills the gap.
    if (size > 0)
        std::memmove(destination + LZ_HEADER_SIZE, source, static_cast<size_t>(size));
    std::memcpy(destination, &header, sizeof(header));
    return LZ_HEADER_SIZE + size;
}

int RAWDecompressBounded(const uint8_t *block, int sourceSize, uint8_t *destination, int destinationSize) {
    if (!block || !destination || sourceSize < LZ_HEADER_SIZE || destinationSize < 0)
        return LZ_DECODE_FAILED;
    LZHeader header = LZReadHeader(block);
    if (header.ID != LZ_ID_RAWW || header.Version != LZ_VERSION_OTHER)
        return LZ_DECODE_FAILED;
    uint32_t n = header.UncompressedSize;
    // sourceSize is at least 16 here, so the unsigned difference cannot wrap. A payload longer
    // than the output is accepted and its tail ignored: 120 compressed and 100 uncompressed bytes
    // copy 100.
    if (n > header.CompressedSize || n > static_cast<uint32_t>(sourceSize - LZ_HEADER_SIZE) ||
        n > static_cast<uint32_t>(destinationSize))
        return LZ_DECODE_FAILED;
    // In-place chains may decode a block over its own bytes.
    std::memmove(destination, block + LZ_HEADER_SIZE, n);
    return static_cast<int>(n);
}

int RAWDecompress(const uint8_t *block, uint8_t *destination) {
    if (!block || !destination)
        return 0;
    LZHeader header = LZReadHeader(block);
    int sourceSize, destinationSize;
    if (header.ID != LZ_ID_RAWW || !LZClaimedSizes(header, sourceSize, destinationSize))
        return 0;
    int n = RAWDecompressBounded(block, sourceSize, destination, destinationSize);
    // A refused block and a valid empty one both give 0; only the bounded form tells them apart.
    return n < 0 ? 0 : n;
}

int LZCompress(const void *source, int size, void *destination) {
    const uint8_t *src = static_cast<const uint8_t *>(source);
    uint8_t *dst = static_cast<uint8_t *>(destination);
    if ((!src && size > 0) || !dst || size < 0 || size > LZ_MAX_INPUT_SIZE)
        return 0;
    // Both attempts write to the same destination, so only the later one, "JDLZ", is still there
    // when the sizes are compared. The source must not overlap the destination, because it is read
    // again for each attempt.
    int huffSize = HUFFCompress(src, size, dst);
    int jlzSize = JLZCompress(src, size, dst);
    // A "HUFF" block that could not be made (no working memory, or it
    // would not fit) is never kept.
    if (jlzSize > 0 && (huffSize > 0 ? jlzSize < huffSize : jlzSize <= size + LZ_HEADER_SIZE))
        return jlzSize;
    // Reached when "JDLZ" did not win; a tie with "HUFF" also ends up here. For 1000 input bytes,
    // a "HUFF" block of 1016 is still kept and one of 1017 gives way to a stored block.
    if (huffSize <= 0 || huffSize > size + LZ_HEADER_SIZE)
        return RAWCompress(src, size, dst);
    // The "JDLZ" attempt overwrote the first "HUFF" block, so it is encoded again. Should this run
    // fail, the stored form still works, as it needs no working memory.
    int again = HUFFCompress(src, size, dst);
    return again > 0 ? again : RAWCompress(src, size, dst);
}

int LZDecompressBounded(const void *block, int sourceSize, void *destination, int destinationSize) {
    const uint8_t *src = static_cast<const uint8_t *>(block);
    uint8_t *dst = static_cast<uint8_t *>(destination);
    if (!src || !dst || sourceSize < LZ_HEADER_SIZE)
        return LZ_DECODE_FAILED;
    switch (LZReadHeader(src).ID) {
    case LZ_ID_JDLZ:
        return JLZDecompressBounded(src, sourceSize, dst, destinationSize);
    case LZ_ID_HUFF:
        return HUFFDecompressBounded(src, sourceSize, dst, destinationSize);
    case LZ_ID_COMP:
        return OldLZDecompressBounded(src, sourceSize, dst, destinationSize);
    case LZ_ID_RAWW:
        return RAWDecompressBounded(src, sourceSize, dst, destinationSize);
    default:
        return LZ_DECODE_FAILED;
    }
}

int LZDecompress(const void *block, void *destination) {
    if (!block || !destination)
        return 0;
    LZHeader header = LZReadHeader(block);
    int sourceSize, destinationSize;
    if (!LZClaimedSizes(header, sourceSize, destinationSize))
        return 0;
    int n = LZDecompressBounded(block, sourceSize, destination, destinationSize);
    return n < 0 ? 0 : n;
}

namespace {

constexpr int LZ_RECORD_SIZE = static_cast<int>(sizeof(LZInPlaceRecord));

// What decoding needs from one record, saved outside the buffer because output may land on the
// record itself.
struct LZChainEntry {
    uint32_t Offset;
    uint32_t RecordSize;
    uint32_t OutputOffset;
};

// Reads the record at offset; false when it does not fit the buffer or
// cannot hold a block header (a length of 0 would never move on).
bool LZReadRecord(const uint8_t *buffer, int bufferSize, uint32_t offset, LZInPlaceRecord &record) {
    // Added in 64 bits so that a large offset cannot wrap past the check. The length test below
    // then keeps offset + RecordSize within bufferSize, so the next offset cannot overflow either.
    if (static_cast<uint64_t>(offset) + LZ_RECORD_SIZE > static_cast<uint64_t>(bufferSize))
        return false;
    std::memcpy(&record, buffer + offset, sizeof(record));
    return record.RecordSize >= static_cast<uint32_t>(LZ_RECORD_SIZE + LZ_HEADER_SIZE) &&
           record.RecordSize <= static_cast<uint32_t>(bufferSize) - offset;
}

bool LZDecodeChainBlock(uint8_t *buffer, int uncompressedSize, const uint8_t *block, uint32_t blockSize,
                        uint32_t outputOffset) {
    // An offset equal to uncompressedSize passes and leaves room for 0 bytes. The room ends at
    // uncompressedSize, even when the buffer is larger.
    if (outputOffset > static_cast<uint32_t>(uncompressedSize))
        return false;
    int n = LZDecompressBounded(block, static_cast<int>(blockSize), buffer + outputOffset,
                                uncompressedSize - static_cast<int>(outputOffset));
    return n >= 0;
}

} // namespace

bool DecompressInPlaceBounded(void *buffer, int bufferSize, int uncompressedSize, bool swap) {
    // Nothing to decode counts as success before the buffer is looked at, so it may be null here.
    if (uncompressedSize == 0)
        return true;
    uint8_t *buf = static_cast<uint8_t *>(buffer);
    if (!buf || uncompressedSize < 0 || bufferSize < uncompressedSize)
        return false;

    // Walk the chain once to check it and count it; the decoding below
    // overwrites the records, so it works from a copy of what it needs.
    int count = 0;
    uint32_t offset = 0;
    uint32_t lastOffset = 0;
    uint64_t share = 0;
    for (;;) {
        LZInPlaceRecord record{};
        if (!LZReadRecord(buf, bufferSize, offset, record))
            return false;
        // LZReadRecord has made sure that a whole block header follows the record.
        // LZByteSwapHeader is empty here, so the same 16 bytes are written back.
        if (swap) {
            LZHeader header = LZReadHeader(buf + offset + LZ_RECORD_SIZE);
            std::memcpy(buf + offset + LZ_RECORD_SIZE, &header, sizeof(header));
        }
        count++;
        share += record.UncompressedShare;
        lastOffset = offset;
        // The record that decodes to offset 0 ends the chain, and so does the one that takes the
        // sum of the shares past uncompressedSize. Otherwise the offset grows by at least 40 each
        // time, so the walk ends at the buffer's end at the latest.
        if (record.OutputOffset == 0 || share > static_cast<uint64_t>(uncompressedSize))
            break;
        offset += record.RecordSize;
    }

    LZInPlaceRecord last{};
    LZReadRecord(buf, bufferSize, lastOffset, last);
    // Room for a copy of the last record, followed by one entry per record: a last record of 1000
    // bytes in a chain of 3 takes 1000 + 3 * 12 = 1036. The last block is copied because it is
    // decoded after the others, whose output may have covered it.
    uint64_t tempSize =
        static_cast<uint64_t>(last.RecordSize) + static_cast<uint64_t>(count) * sizeof(LZChainEntry);
    if (tempSize > 0x7FFFFFFFu)
        return false;
    uint8_t *temp = static_cast<uint8_t *>(bMalloc(static_cast<int>(tempSize), 0));
    if (!temp)
        return false;
    std::memcpy(temp, buf + lastOffset, last.RecordSize);
    // RecordSize need not be a multiple of 4, so the entries may be unaligned; they are written
    // and read with memcpy only.
    LZChainEntry *chain = reinterpret_cast<LZChainEntry *>(temp + last.RecordSize);
    offset = 0;
    for (int i = 0; i < count; i++) {
        LZInPlaceRecord record{};
        LZReadRecord(buf, bufferSize, offset, record);
        LZChainEntry entry{offset, record.RecordSize, record.OutputOffset};
        std::memcpy(&chain[i], &entry, sizeof(entry));
        offset += record.RecordSize;
    }

    bool ok = true;
    // From the last but one back to the first: with 3 records the order is 1, 0 and then 2 from
    // the copy. A block's output may cover records behind it that are already decoded, but must
    // not reach one still waiting. A single record skips this loop.
    for (int i = count - 2; i >= 0 && ok; i--) {
        LZChainEntry entry;
        std::memcpy(&entry, &chain[i], sizeof(entry));
        ok = LZDecodeChainBlock(buf, uncompressedSize, buf + entry.Offset + LZ_RECORD_SIZE,
                                entry.RecordSize - LZ_RECORD_SIZE, entry.OutputOffset);
    }
    if (ok)
        ok = LZDecodeChainBlock(buf, uncompressedSize, temp + LZ_RECORD_SIZE,
                                last.RecordSize - LZ_RECORD_SIZE, last.OutputOffset);
    // Reached on success and failure alike. After a failed block the buffer keeps whatever was
    // decoded so far; the compressed chain is not restored.
    bFree(temp);
    return ok;
}

bool DecompressInPlace(void *buffer, int uncompressedSize, int compressedSize, bool swap) {
    // The buffer was filled with the compressed chain and will hold the
    // result, so it is at least as large as both.
    int bufferSize = uncompressedSize > compressedSize ? uncompressedSize : compressedSize;
    return DecompressInPlaceBounded(buffer, bufferSize, uncompressedSize, swap);
}
