/*
 * Builds a chunk file in one growing buffer, each chunk being an 8-byte header (id, payload size)
 * and its payload. BeginChunk stacks the header's offset and EndChunk pops it to fill in the size,
 * so chunks nest and close in reverse order. Numbers are stored little-endian on any host.
 */
#include "tools/lib/ChunkWriter.hpp"

#include <cassert>
#include <cstring>

void ChunkWriter::BeginChunk(uint32_t id) {
    mOpen.push_back(mBytes.size());
    WriteU32(id);
    WriteU32(0); // patched by EndChunk
}

void ChunkWriter::EndChunk() {
    assert(!mOpen.empty());
    size_t start = mOpen.back();
    mOpen.pop_back();
    // Leaves out the chunk's own header but counts nested chunks, fillers and alignment bytes.
    PatchU32(start + 4, static_cast<uint32_t>(mBytes.size() - start - 8));
}

void ChunkWriter::AddChunk(uint32_t id, const void *data, size_t size) {
    BeginChunk(id);
    Write(data, size);
    EndChunk();
}

void ChunkWriter::AddAlignedChunk(uint32_t id, const void *data, size_t size, size_t a) {
    BeginChunk(id);
    AlignData(a);
    Write(data, size);
    EndChunk();
}

void ChunkWriter::Filler(size_t payload) {
    BeginChunk(0);
    for (size_t i = 0; i < payload; ++i)
        WriteU8(0);
    EndChunk();
}

void ChunkWriter::AlignChunk(size_t a) {
    if (a <= 1 || mBytes.size() % a == 0)
        return;
    // The filler's header takes 8 bytes: at 20 with a = 16, pad is 4 and the next header starts at
    // 32.
    size_t pad = (a - (mBytes.size() + 8) % a) % a;
    Filler(pad);
}

void ChunkWriter::AlignPayload(size_t a) {
    if (a <= 1 || (mBytes.size() + 8) % a == 0)
        return;
    // Counts two headers, the filler's and the next chunk's: at 4 with a = 16, pad is 12 and the
    // payload starts at 32.
    size_t pad = (a - (mBytes.size() + 16) % a) % a;
    Filler(pad);
}

void ChunkWriter::AlignData(size_t a, uint8_t fill) {
    while (a > 1 && mBytes.size() % a != 0)
        WriteU8(fill);
}

void ChunkWriter::Write(const void *data, size_t size) {
    if (size == 0)
        return;
    const uint8_t *p = static_cast<const uint8_t *>(data);
    // data must not point into mBytes, which may reallocate here.
    mBytes.insert(mBytes.end(), p, p + size);
}

void ChunkWriter::WriteU16(uint16_t v) {
    uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    Write(b, 2);
}

void ChunkWriter::WriteU32(uint32_t v) {
    uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                    static_cast<uint8_t>(v >> 24)};
    Write(b, 4);
}

void ChunkWriter::WriteF32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    WriteU32(bits);
}

void ChunkWriter::WriteString(const std::string &s, size_t fieldSize) {
    if (fieldSize == 0)
        return;
    // Keeps a byte for the terminator: "abcd" in a field of 4 is cut to "abc".
    size_t n = s.size() < fieldSize - 1 ? s.size() : fieldSize - 1;
    Write(s.data(), n);
    for (size_t i = n; i < fieldSize; ++i)
        WriteU8(0);
}

void ChunkWriter::PatchU32(size_t offset, uint32_t v) {
    assert(offset + 4 <= mBytes.size());
    for (int i = 0; i < 4; ++i)
        mBytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}
