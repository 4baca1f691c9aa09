/*
 * Collects files and lays them out as one image: header, entry table, then the stored bytes, with
 * numbers in little-endian order. The entries can be filled in as the data is appended because
 * their room is reserved first.
 */
#include "tools/lib/MemoryFileWriter.hpp"

#include "Misc/bFile.hpp"

#include <algorithm>

namespace {

void Put32(std::vector<uint8_t> &out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

void MemoryFileWriter::AddFile(const std::string &name, const std::vector<uint8_t> &data, int memorySize) {
    // A memorySize above the file's size is cut down to it.
    size_t present = memorySize < 0 ? data.size() : std::min(data.size(), static_cast<size_t>(memorySize));
    mFiles.push_back(File{name, data, present});
}

std::vector<uint8_t> MemoryFileWriter::Build() const {
    size_t at = kHeaderSize + mFiles.size() * kEntrySize;
    std::vector<uint8_t> out(at, 0);
    Put32(out, 8, mMagic);
    Put32(out, 12, static_cast<uint32_t>(mFiles.size()));
    for (size_t i = 0; i < mFiles.size(); ++i) {
        const File &f = mFiles[i];
        // Rounds up to 16: with one file the table ends at 36 and the data starts at 48.
        at = (out.size() + 15) & ~size_t(15);
        out.resize(at, 0);
        out.insert(out.end(), f.Data.begin(), f.Data.begin() + static_cast<std::ptrdiff_t>(f.MemorySize));
        size_t e = EntryOffset(i);
        Put32(out, e, bFileGetFilenameHash(f.Name.c_str()));
        Put32(out, e + 4, static_cast<uint32_t>(at));
        Put32(out, e + 8, static_cast<uint32_t>(f.Data.size()));
        Put32(out, e + 12, static_cast<uint32_t>(f.MemorySize));
    }
    return out;
}
