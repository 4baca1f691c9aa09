/*
 * Compiles a list of names into a binary interface image. CompileDescription parses the text into
 * a Description, and Build lays out the header and tables at their final size, then appends the
 * names and writes their offsets back into the entries.
 */
#include "tools/lib/RuriImageWriter.hpp"

#include "ruri/source/library/cmn/ruri.hpp"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace RuriImage {

namespace {

// Stores the low byte first whatever the host's byte order. The vector is not grown, so the bytes
// must exist already.
void Put16(std::vector<uint8_t> &v, size_t at, uint32_t x) {
    v[at] = static_cast<uint8_t>(x);
    v[at + 1] = static_cast<uint8_t>(x >> 8);
}

void Put32(std::vector<uint8_t> &v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + static_cast<size_t>(i)] = static_cast<uint8_t>(x >> (8 * i));
}

} // namespace

std::vector<uint8_t> Build(const Description &d) {
    return Build(d, -1, {});
}

std::vector<uint8_t> Build(const Description &d, int32_t systemCrc,
                           const std::vector<int32_t> &functionCrcs) {
    const size_t nf = d.functions.size(), nc = d.classes.size(), ng = d.globals.size();
    // Reserves header and tables up front, so names start right behind them: two functions, one
    // class and one global give 40 + 36 + 16 = 92.
    std::vector<uint8_t> image(40 + 12 * (nf + nc) + 16 * ng, 0);
    std::memcpy(image.data(), "RURI", 4);
    image[4] = 1;
    Put16(image, 10, static_cast<uint32_t>(nf));
    Put16(image, 12, static_cast<uint32_t>(nc));
    Put16(image, 14, static_cast<uint32_t>(ng));
    Put16(image, 16, static_cast<uint16_t>(systemCrc >= 0 ? systemCrc : Ruri::NameCrc(d.system.c_str())));
    // Appends a name with its closing zero and returns its offset from the start of the image.
    // Appending may move the buffer, which is why entries are addressed by offset.
    auto name = [&](const std::string &n) {
        const size_t at = image.size();
        image.insert(image.end(), n.begin(), n.end());
        image.push_back(0);
        return static_cast<uint32_t>(at);
    };
    size_t at = 40;
    for (const std::vector<std::string> *list : {&d.functions, &d.classes})
        for (size_t i = 0; i < list->size(); ++i) {
            const std::string &n = (*list)[i];
            const uint32_t s = name(n);
            // Given checksums apply to functions; classes share this loop but take the checksum of
            // their name.
            const bool given = list == &d.functions && i < functionCrcs.size() && functionCrcs[i] >= 0;
            Put32(image, at + 4, s);
            Put32(image, at + 8, static_cast<uint16_t>(given ? functionCrcs[i] : Ruri::NameCrc(n.c_str())));
            at += 12;
        }
    for (size_t i = 0; i < ng; ++i) {
        const uint32_t s = name(d.globals[i]);
        Put32(image, at + 4, static_cast<uint32_t>(i < d.globalValues.size() ? d.globalValues[i] : 0));
        Put32(image, at + 8, s);
        Put32(image, at + 12, static_cast<uint16_t>(Ruri::NameCrc(d.globals[i].c_str())));
        at += 16;
    }
    // Pads to a multiple of 4: 93 bytes become 96.
    image.resize((image.size() + 3) / 4 * 4, 0);
    return image;
}

bool CompileDescription(const std::vector<std::string> &lines, std::vector<uint8_t> &image,
                        std::string &error) {
    Description d;
    for (size_t n = 0; n < lines.size(); ++n) {
        std::istringstream words(lines[n].substr(0, lines[n].find('#')));
        std::string kind, name, value;
        if (!(words >> kind))
            continue;
        if (!(words >> name)) {
            error = "line " + std::to_string(n + 1) + ": \"" + kind + "\" has no name";
            return false;
        }
        if (kind == "system")
            d.system = name;
        else if (kind == "function")
            d.functions.push_back(name);
        else if (kind == "class")
            d.classes.push_back(name);
        else if (kind == "global") {
            d.globals.push_back(name);
            // Pushing a 0 for a missing value keeps globalValues in step with globals. Base 0 also
            // accepts hexadecimal such as 0x10.
            d.globalValues.push_back(
                words >> value ? static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 0)) : 0);
        } else {
            error = "line " + std::to_string(n + 1) + ": unknown entry \"" + kind + "\"";
            return false;
        }
    }
    if (d.system.empty()) {
        error = "the description names no system";
        return false;
    }
    image = Build(d);
    return true;
}

} // namespace RuriImage
