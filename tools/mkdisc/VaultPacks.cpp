#include "tools/mkdisc/VaultPacks.hpp"

#include "tools/lib/VaultPackWriter.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Splits a file into its vault descriptions. Each keeps its place in the
// file (blank lines in front), so the writer's line numbers are the file's.
std::vector<std::string> SplitDescriptions(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "vault")
            out.push_back(std::string(static_cast<size_t>(number - 1), '\n'));
        if (!out.empty())
            out.back() += line + "\n";
    }
    return out;
}

} // namespace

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
        std::vector<std::string> descriptions = SplitDescriptions(text.str());
        if (descriptions.empty()) {
            fprintf(stderr, "mkdisc: %s: no \"vault\" line\n", f.c_str());
            return false;
        }
        SampleVaultPack pack;
        pack.mPath = "GLOBAL\\" + f.stem().string() + ".BIN";
        std::string error;
        bool ok = false;
        // The writer's number parsing throws on words that are not numbers.
        try {
            ok = WriteVaultPack(descriptions, pack.mBytes, error);
        } catch (const std::exception &e) {
            error = std::string("a value is not a number (") + e.what() + ")";
        }
        if (!ok) {
            fprintf(stderr, "mkdisc: %s: %s\n", f.c_str(), error.c_str());
            return false;
        }
        packs.push_back(std::move(pack));
    }
    return true;
}
