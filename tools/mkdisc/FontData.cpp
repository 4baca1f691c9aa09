/*
 * Turns a font description into a rasterised glyph atlas whose texture name matches a given hash.
 * BuildFont reads the description line by line into a raster request, derives the texture name,
 * collects the sample characters and has FontRaster draw them. Finished fonts stay in a table for
 * the rest of the run, so a later call for the same path gets the same object. A failure is not
 * kept and fills in the error text instead.
 */
#include "tools/mkdisc/FontData.hpp"

#include "FEng/FEHash.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const char *const kFaceDir = "/usr/share/fonts/truetype/dejavu";

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", v);
    return text;
}

} // namespace

const FontBuild *BuildFont(const fs::path &data, const std::string &file, std::string &error) {
    // The table owns the fonts through unique_ptr and nothing is removed from it, so a returned
    // pointer stays valid while later fonts are added.
    static std::map<std::string, std::unique_ptr<FontBuild>> built;
    const fs::path path = data / "fonts" / file;
    auto it = built.find(path.string());
    if (it != built.end())
        return it->second.get();
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path.string();
        return nullptr;
    }
    FontRaster::Request request;
    std::string prefix, line;
    uint32_t hash = 0;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words(line);
        std::string op, value;
        if (!(words >> op) || op[0] == '#')
            continue;
        bool ok = false;
        if (op == "name")
            ok = static_cast<bool>(words >> request.FontName);
        else if (op == "face" && words >> value)
            request.FacePath = std::string(kFaceDir) + "/" + value, ok = true;
        else if (op == "size")
            ok = static_cast<bool>(words >> request.PixelSize);
        else if (op == "texture" && words >> value >> prefix) {
            char *end = nullptr;
            // Base 0 takes 0x1F as well as 31. The end pointer must reach the end of the word, so
            // "0x1Fz" is refused.
            hash = static_cast<uint32_t>(std::strtoul(value.c_str(), &end, 0));
            ok = end && !*end && !value.empty();
        }
        if (!ok) {
            error = path.string() + ":" + std::to_string(number) + ": cannot read \"" + line + "\"";
            return nullptr;
        }
    }
    if (request.FontName.empty() || request.FacePath.empty() || prefix.empty()) {
        error = path.string() + ": a font needs its name, face, size and texture";
        return nullptr;
    }
    auto font = std::make_unique<FontBuild>();
    font->TextureHash = hash;
    // The texture name is found from its hash: packages and code know it so.
    if (!FontRaster::DeriveUpperName(prefix, hash, font->TextureName) ||
        FEHashUpper(font->TextureName.c_str()) != hash || font->TextureName.size() > 34) {
        // Reached also when a name was derived but FEHashUpper gives it another hash, or when it
        // is longer than 34 characters.
        error = path.string() + ": no texture name of at most 34 characters from " + prefix +
                " has the hash " + Hex(hash);
        return nullptr;
    }
    request.TextureName = font->TextureName;
    request.Codes = FontRaster::SampleCodes(data / "languages");
    if (!FontRaster::Rasterise(request, font->Raster, error)) {
        error = path.string() + ": " + error;
        return nullptr;
    }
    // A single absent character stops the build, so no font with gaps gets into the table.
    if (!font->Raster.Missing.empty()) {
        error = path.string() + ": the face lacks " + std::to_string(font->Raster.Missing.size()) +
                " character(s) of the sample texts";
        return nullptr;
    }
    return (built[path.string()] = std::move(font)).get();
}
