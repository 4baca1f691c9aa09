/*
 * Turns a vault description into two byte images, copies both into arena memory, builds an
 * Attrib::Vault over them and later takes it all down. Load chains Write and LoadImages;
 * LoadImages can also be called directly with images a test has changed. A LoadedVault has no
 * destructor, so the caller must pass it to Unload, even when mOk is false. The vault is given a
 * pointer to the CountingGC, so the collector must outlive it.
 */
#pragma once
// Loads vaults written by the vault writer, the way the asset layer does.

#include "AttribSys/AttribInstance.hpp"
#include "AttribSys/AttribVault.hpp"
#include "Nokra/bMemory.hpp"
#include "tools/lib/VaultWriter.hpp"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class CountingGC : public Attrib::IGarbageCollector {
public:
    int mReleased = 0;
    // Counts the call and reports success without freeing anything; the bytes belong to
    // LoadedVault and go in Unload.
    bool ReleaseData(uint32_t, uint32_t, void *, uint32_t) override {
        ++mReleased;
        return true;
    }
};

struct LoadedVault {
    void *mVlt = nullptr;
    void *mBin = nullptr;
    Attrib::Vault *mVault = nullptr;
    bool mOk = false;
};

inline void *ArenaCopy(const std::vector<uint8_t> &bytes) {
    // The 16 extra bytes keep the request above zero for an empty image; they are left unset.
    void *p = bMalloc(static_cast<int>(bytes.size() + 16), bMemoryAlignmentFlags(16));
    if (p && !bytes.empty())
        std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

// Loads images; edit lets a test damage them first.
template <class Edit> LoadedVault LoadImages(VaultImages images, CountingGC &gc, Edit edit) {
    // The images came in by value, so the caller's own copy stays as written and can be loaded
    // again.
    edit(images);
    LoadedVault lv;
    lv.mVlt = ArenaCopy(images.mVault);
    lv.mBin = ArenaCopy(images.mBin);
    lv.mVault = new Attrib::Vault(
        Attrib::Database::GetExportPolicies(), Attrib::StringToAssetID(images.mVaultName.c_str()), lv.mVlt,
        static_cast<uint32_t>(images.mVault.size()), 1, &gc, images.mVaultName.c_str());
    uint32_t n = 0;
    lv.mVault->GetDependencyList(n);
    // The data image is dependency 0, and it has to be in place before Initialize runs.
    if (n >= 1)
        lv.mVault->ResolveDependency(0, lv.mBin, static_cast<uint32_t>(images.mBin.size()), 1);
    lv.mOk = lv.mVault->Initialize();
    return lv;
}

inline VaultImages Write(const std::string &text) {
    VaultImages images;
    std::string error;
    EXPECT_TRUE(WriteVault(text, images, error)) << error;
    return images;
}

inline LoadedVault Load(const std::string &text, CountingGC &gc) {
    return LoadImages(Write(text), gc, [](VaultImages &) {});
}

// With keepData the vault's bytes stay until the caller frees them (a
// collection that outlives its vault still points into them).
inline void Unload(LoadedVault &lv, Attrib::Vault *databaseVault = nullptr, bool keepData = false) {
    if (!lv.mVault)
        return;
    if (databaseVault)
        databaseVault->Clean();
    lv.mVault->Clean();
    lv.mVault->Deinitialize();
    if (Attrib::Database::sThis)
        Attrib::Database::sThis->CollectGarbage();
    lv.mVault->Release();
    if (Attrib::Database::sThis)
        Attrib::Database::sThis->CollectGarbage();
    lv.mVault = nullptr;
    if (keepData)
        return;
    // Freed last, because the vault and its collections point into these bytes until they are
    // gone.
    bFree(lv.mVlt);
    bFree(lv.mBin);
}

// The description most tests load: a class with layout fields, a
// three-level inheritance chain, arrays and references.
inline const char *kCarsVault = R"(
vault cars
type float 4
type int 4
type char* 4
type Attrib::RefSpec 12
type vec4 16
class car layout 32 reserve 8
field CollectionName char* layout 0
field mass float layout 4
field gears float array max 3 layout 8
field power float
field speeds float array
field rival Attrib::RefSpec
field tint vec4
field grip int
field rivals Attrib::RefSpec array
collection car default
CollectionName default
mass 1000
power 100
grip 7
collection car base parent default
mass 1200
speeds 1 2 3
gears 0.5 0.25
collection car sport parent base
power 250
rival car base
rivals car default car base
tint 5
collection car race parent sport
CollectionName race
)";
