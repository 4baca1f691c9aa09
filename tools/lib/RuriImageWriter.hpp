#pragma once
// Writes interface images for the registry: a 40-byte header, the function,
// class and global-variable tables, then the names. Each entry carries the
// checksum of its name (Ruri::NameCrc), the header that of the system name.

#include <cstdint>
#include <string>
#include <vector>

namespace RuriImage {

struct Description {
    std::string system;
    std::vector<std::string> functions;
    std::vector<std::string> classes;
    std::vector<std::string> globals;
    std::vector<int32_t> globalValues; // initial values, 0 where missing
};

std::vector<uint8_t> Build(const Description &d);
// With checksums given by the interface's owner in place of those of the
// names (-1 or missing: the name's).
std::vector<uint8_t> Build(const Description &d, int32_t systemCrc, const std::vector<int32_t> &functionCrcs);

// Compiles a description, one entry a line ('#' starts a comment):
//   system NAME | function NAME | class NAME | global NAME [VALUE]
bool CompileDescription(const std::vector<std::string> &lines, std::vector<uint8_t> &image,
                        std::string &error);

} // namespace RuriImage
