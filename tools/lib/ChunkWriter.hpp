#pragma once
// Writes chunk files: nested containers, data chunks and alignment
// fillers. Used by the disc builder and by tests to build fixtures.
// Alignment is counted from the start of the output, which the reader
// loads at an address aligned at least as strictly.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ChunkWriter {
public:
    // Opens a chunk; everything written until EndChunk is its payload.
    // An identifier with bit 31 set is a container of child chunks.
    void BeginChunk(uint32_t id);
    void EndChunk();
    // One whole data chunk.
    void AddChunk(uint32_t id, const void *data, size_t size);
    void AddChunk(uint32_t id, const std::vector<uint8_t> &data) { AddChunk(id, data.data(), data.size()); }
    // One data chunk whose payload starts at the next a-byte boundary
    // after its header (a sub-chunk of a section pack).
    void AddAlignedChunk(uint32_t id, const void *data, size_t size, size_t a);

    // Filler chunk so that the next chunk header starts on an a-byte boundary.
    void AlignChunk(size_t a);
    // Filler chunk so that the next chunk's payload starts on an a-byte boundary.
    void AlignPayload(size_t a);
    // Inside a payload: filler bytes up to an a-byte boundary (the reader's GetAlignedData).
    void AlignData(size_t a, uint8_t fill = 0);

    void Write(const void *data, size_t size);
    void WriteU8(uint8_t v) { Write(&v, 1); }
    void WriteU16(uint16_t v);
    void WriteU32(uint32_t v);
    void WriteI32(int32_t v) { WriteU32(static_cast<uint32_t>(v)); }
    void WriteF32(float v);
    void WriteString(const std::string &s, size_t fieldSize); // zero-padded, always terminated
    void PatchU32(size_t offset, uint32_t v);

    size_t Position() const { return mBytes.size(); }
    int Depth() const { return static_cast<int>(mOpen.size()); }
    // The finished file; every chunk must be closed.
    const std::vector<uint8_t> &Bytes() const { return mBytes; }
    std::vector<uint8_t> &MutableBytes() { return mBytes; }

private:
    void Filler(size_t payload);

    std::vector<uint8_t> mBytes;
    std::vector<size_t> mOpen;
};
