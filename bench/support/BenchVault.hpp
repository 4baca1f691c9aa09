#pragma once

// A vault written from its text description and loaded into the arena as
// the game loads one: the benchmarks' cars and surfaces come from here.

#include "AttribSys/AttribSys.hpp"
#include "AttribSys/AttribVault.hpp"
#include "Nokra/bMemory.hpp"
#include "tools/lib/VaultWriter.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace BenchSupport {

inline void *ArenaCopy(const std::vector<uint8_t> &bytes) {
    void *p = bMalloc(static_cast<int>(bytes.size() + 16), bMemoryAlignmentFlags(16));
    if (p && !bytes.empty())
        std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

// Aborts when the description does not build or the vault does not load:
// a benchmark without its data would time nothing.
inline Attrib::Vault *LoadVault(const std::string &description) {
    VaultImages images;
    std::string error;
    if (!WriteVault(description, images, error))
        std::abort();
    void *vlt = ArenaCopy(images.mVault);
    void *bin = ArenaCopy(images.mBin);
    Attrib::Vault *vault = new Attrib::Vault(
        Attrib::Database::GetExportPolicies(), Attrib::StringToAssetID(images.mVaultName.c_str()), vlt,
        static_cast<uint32_t>(images.mVault.size()), 1, nullptr, images.mVaultName.c_str());
    uint32_t n = 0;
    vault->GetDependencyList(n);
    if (n >= 1)
        vault->ResolveDependency(0, bin, static_cast<uint32_t>(images.mBin.size()), 1);
    if (!vault->Initialize())
        std::abort();
    return vault;
}

// The sample disc's attribute database, from the source tree's data/.
inline Attrib::Vault *LoadSampleVault(const std::string &sourceDir) {
    const std::string path = sourceDir + "/data/GLOBAL/ATTRIBUTES.vaults";
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        std::abort();
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
        text.append(buf, n);
    std::fclose(f);
    return LoadVault(text);
}

} // namespace BenchSupport
