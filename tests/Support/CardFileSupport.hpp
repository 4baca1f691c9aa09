#pragma once
// The files of the card in port 0, read and written through the console's
// card calls, as a test looks at what a save left on the card.

#include "Host/memcard/sceMc.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace CardFileSupport {

// A whole file of the card ("directory/file"); empty when it cannot be read.
inline std::vector<uint8_t> ReadCardFile(const std::string &path) {
    int cmd = 0, fd = 0, result = 0;
    std::vector<uint8_t> bytes;
    if (sceMcOpen(0, 0, ("/" + path).c_str(), SCE_RDONLY) != 0 || sceMcSync(1, &cmd, &fd) != 1 || fd < 0)
        return bytes;
    uint8_t chunk[4096];
    for (;;) {
        if (sceMcRead(fd, chunk, sizeof(chunk)) != 0 || sceMcSync(1, &cmd, &result) != 1 || result <= 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + result);
    }
    sceMcClose(fd);
    sceMcSync(1, &cmd, &result);
    return bytes;
}

// The card's files of `size` bytes, as "directory/file".
inline std::vector<std::string> CardFilesOfSize(uint32_t size) {
    std::vector<std::string> found;
    int cmd = 0, n = 0;
    sceMcTblGetDir dirs[32] = {};
    if (sceMcGetDir(0, 0, "/*", 0, 32, dirs) != 0 || sceMcSync(1, &cmd, &n) != 1)
        return found;
    for (int i = 0; i < n && i < 32; ++i) {
        const std::string d(reinterpret_cast<const char *>(dirs[i].EntryName));
        if (d == "." || d == "..")
            continue;
        sceMcTblGetDir files[32] = {};
        int m = 0;
        if (sceMcGetDir(0, 0, ("/" + d + "/*").c_str(), 0, 32, files) != 0 || sceMcSync(1, &cmd, &m) != 1)
            continue;
        for (int k = 0; k < m && k < 32; ++k)
            if (files[k].FileSizeByte == size)
                found.push_back(d + "/" + reinterpret_cast<const char *>(files[k].EntryName));
    }
    return found;
}

// Replaces a file of the card.
inline bool WriteCardFile(const std::string &path, const std::vector<uint8_t> &bytes) {
    int cmd = 0, fd = 0, result = 0;
    sceMcDelete(0, 0, ("/" + path).c_str());
    sceMcSync(1, &cmd, &result);
    if (sceMcOpen(0, 0, ("/" + path).c_str(), SCE_RDWR | SCE_CREAT) != 0 || sceMcSync(1, &cmd, &fd) != 1 ||
        fd < 0)
        return false;
    sceMcWrite(fd, bytes.data(), static_cast<int>(bytes.size()));
    sceMcSync(1, &cmd, &result);
    const bool written = result == static_cast<int>(bytes.size());
    sceMcClose(fd);
    sceMcSync(1, &cmd, &result);
    return written && result == 0;
}

// A little-endian word of a card file.
inline uint32_t Word(const std::vector<uint8_t> &b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

} // namespace CardFileSupport
