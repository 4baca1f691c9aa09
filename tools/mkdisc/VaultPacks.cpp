#include "tools/mkdisc/VaultPacks.hpp"

#include "tools/lib/LZWriter.hpp"
#include "tools/lib/VaultPackWriter.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string Hex(const std::vector<uint8_t> &bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        s.push_back(kDigits[b >> 4]);
        s.push_back(kDigits[b & 15]);
    }
    return s;
}

// Names of the gameplay collections a description file defines.
void GameplayCollections(const std::string &text, std::set<std::string> &names) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string statement, cls, name;
        if (words >> statement >> cls >> name && statement == "collection" && cls == "gameplay")
            names.insert(name);
    }
}

} // namespace

bool BuildVaultPacks(const fs::path &folder, std::vector<SampleVaultPack> &packs,
                     const std::vector<luasm::HandlerChunk> &handlers) {
    VaultExtraValues extra;
    for (const luasm::HandlerChunk &h : handlers)
        extra["gameplay " + h.name].push_back({"bytecode", Hex(h.bytecode)});
    std::set<std::string> defined;
    std::vector<fs::path> files;
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        for (const fs::directory_entry &e : fs::directory_iterator(folder, ec))
            if (e.is_regular_file() && e.path().extension() == ".vaults")
                files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path &f : files) {
        std::ifstream in(f, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (!in) {
            fprintf(stderr, "mkdisc: cannot read %s\n", f.c_str());
            return false;
        }
        SampleVaultPack pack;
        pack.mPath = "GLOBAL\\" + f.stem().string() + ".BIN";
        std::string error;
        GameplayCollections(text.str(), defined);
        if (!WriteVaultPackFromFile(text.str(), pack.mBytes, error, &extra)) {
            fprintf(stderr, "mkdisc: %s: %s\n", f.c_str(), error.c_str());
            return false;
        }
        // The game reads the gameplay pack whole from its compressed copy.
        if (f.stem() == "GAMEPLAY") {
            SampleVaultPack compressed;
            compressed.mPath = "GLOBAL\\" + f.stem().string() + ".LZC";
            compressed.mBytes = LZWriteBlock(pack.mBytes);
            packs.push_back(std::move(compressed));
        }
        packs.push_back(std::move(pack));
    }
    for (const luasm::HandlerChunk &h : handlers)
        if (!defined.count(h.name)) {
            fprintf(stderr, "mkdisc: %s/%s.luas: no vault description has the handler %s\n",
                    luasm::kHandlerScripts, h.name.c_str(), h.name.c_str());
            return false;
        }
    return true;
}
