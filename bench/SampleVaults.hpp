#pragma once
// The sample disc's attribute database for a benchmark, built from its
// description in the source tree this program was built from, with the
// performance tables; the benchmark adds its own collections.

#include "AttribSys/AttribInstance.hpp"
#include "AttribSys/AttribVault.hpp"
#include "Nokra/bMemory.hpp"
#include "Physics/PerformanceTables.hpp"
#include "tools/lib/VaultWriter.hpp"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace BenchSample {

class NullGC : public Attrib::IGarbageCollector {
public:
    bool ReleaseData(uint32_t, uint32_t, void *, uint32_t) override { return true; }
};
inline NullGC gGC;

// The sample database, from the source tree this program was built from.
inline std::string SampleDatabase() {
    const std::filesystem::path file =
        std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "GLOBAL" / "ATTRIBUTES.vaults";
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Loaded {
    void *vlt = nullptr, *bin = nullptr;
    Attrib::Vault *vault = nullptr;

    explicit Loaded(const std::string &description) {
        VaultImages im;
        std::string error;
        if (!WriteVault(description, im, error)) {
            std::fprintf(stderr, "bench: the sample database does not build: %s\n", error.c_str());
            return;
        }
        vlt = bMalloc(static_cast<int>(im.mVault.size()), bMemoryAlignmentFlags(16));
        bin = bMalloc(static_cast<int>(im.mBin.size()), bMemoryAlignmentFlags(16));
        std::memcpy(vlt, im.mVault.data(), im.mVault.size());
        std::memcpy(bin, im.mBin.data(), im.mBin.size());
        vault = new Attrib::Vault(Attrib::Database::GetExportPolicies(), 1, vlt,
                                  static_cast<uint32_t>(im.mVault.size()), 1, &gGC);
        vault->ResolveDependency(0, bin, static_cast<uint32_t>(im.mBin.size()), 1);
        vault->Initialize();
        Physics::Info::Init();
    }
    ~Loaded() {
        if (!vault)
            return;
        vault->Clean();
        vault->Deinitialize();
        if (Attrib::Database::sThis)
            Attrib::Database::sThis->CollectGarbage();
        vault->Release();
        if (Attrib::Database::sThis)
            Attrib::Database::sThis->CollectGarbage();
        bFree(vlt);
        bFree(bin);
    }
};

} // namespace BenchSample
