#include "tools/mkdisc/VaultPacks.hpp"

#include "tools/lib/LZWriter.hpp"
#include "tools/lib/VaultPackWriter.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

bool BuildVaultPacks(const fs::path &folder, std::vector<SampleVaultPack> &packs) {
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
        if (!WriteVaultPackFromFile(text.str(), pack.mBytes, error)) {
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
    return true;
}
