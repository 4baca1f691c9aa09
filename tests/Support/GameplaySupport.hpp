#pragma once
// A gameplay manager on gameplay data written in the test: the attribute
// database with the gameplay class (unless one is loaded already), the vault
// pack and its compressed copy as memory files, and the manager made on
// them as start-up makes it. Gameplay collections are given in the vault
// writer's form; "gpcore" always holds the seven kinds' templates.

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AttribSys/AttribAlloc.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Gameplay/Core/GVault.hpp"
#include "Gameplay/GManager.hpp"
#include "Gameplay/GMapManager.hpp"
#include "Misc/AttribAsset.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bSharedString.hpp"
#include "tools/lib/LZWriter.hpp"
#include "tools/lib/MemoryFileWriter.hpp"
#include "tools/lib/StartupDisc.hpp"
#include "tools/lib/VaultPackWriter.hpp"

namespace GameplayTest {

// A vault description: its name, then collections in writer form.
inline std::string Vault(const std::string &name, const std::string &collections) {
    return "vault " + name + "\nversion 1\ndatabase no\n" + collections;
}

// The pack of gpcore (templates and `core`) and further vaults.
inline std::vector<uint8_t> GameplayPack(const std::string &core, const std::vector<std::string> &others) {
    std::string text = core;
    for (const std::string &o : others)
        text += "\n" + o;
    StartupDisc::Files files;
    StartupDisc::AddGameplayPack(files, text);
    return files["GLOBAL/GAMEPLAY.BIN"];
}

// The attribute class gameplay for the test program: with no database one
// is made; a database without the class is given it by a vault of its own
// (references are then known by type name only where the database knows it).
class GameplayDatabase {
public:
    GameplayDatabase() {
        AttribAlloc::Init();
        if (!Attrib::Database::sThis)
            Load("db", true);
        else if (!Attrib::Database::sThis->GetClass(GameplayKeys::kGameplayClass))
            Load("gameplay_class", false);
    }
    ~GameplayDatabase() {
        if (mVault)
            Unload();
    }
    GameplayDatabase(const GameplayDatabase &) = delete;
    GameplayDatabase &operator=(const GameplayDatabase &) = delete;

private:
    void Load(const std::string &name, bool database) {
        std::vector<uint8_t> pack = StartupDisc::DatabasePack();
        std::string error;
        if (!database) {
            ASSERT_TRUE(WriteVaultPack(
                {"vault " + name + "\nversion 1\ndatabase no\n" + StartupDisc::kGameplayClassText}, pack,
                error))
                << error;
        }
        void *copy = bMalloc(static_cast<int>(pack.size()), bMemoryAlignmentFlags(64));
        std::memcpy(copy, pack.data(), pack.size());
        mVault = InitializeSingleAttributeVault(copy, static_cast<uint32_t>(pack.size()), name.c_str(),
                                                &mData, 0, true, "gameplay test database");
        bFree(copy);
        ASSERT_NE(mVault, nullptr);
        mName = name;
        if (database)
            gDatabaseVault = mVault;
    }

    void Unload() {
        if (gDatabaseVault && gDatabaseVault != mVault)
            gDatabaseVault->Clean();
        mVault->Clean();
        mVault->Deinitialize();
        if (Attrib::Database::sThis)
            Attrib::Database::sThis->CollectGarbage();
        mVault->Release();
        RemoveDepFile((mName + ".bin").c_str());
        RemoveVault((mName + ".vlt").c_str());
        if (Attrib::Database::sThis)
            Attrib::Database::sThis->CollectGarbage();
        if (gDatabaseVault == mVault)
            gDatabaseVault = nullptr;
        bFree(mData);
        mVault = nullptr;
    }

    Attrib::Vault *mVault = nullptr;
    void *mData = nullptr;
    std::string mName;
};

struct GameplayOptions {
    // Runs between the first and second start-up phases, where the race
    // database marks the vaults.
    std::function<void(GManager &)> mBeforeStreaming;
    bool mStreaming = true;
    // The compressed copy, when not the pack's own.
    const std::vector<uint8_t> *mCompressed = nullptr;
    // A manager of the test's own (a GManager that notes calls), made by then.
    GManager *mManager = nullptr;
};

class GameplayData {
public:
    explicit GameplayData(const std::string &core, const std::vector<std::string> &others = {},
                          const GameplayOptions &options = {})
        : GameplayData(GameplayPack(core, others), options) {}

    GameplayData(const std::vector<uint8_t> &pack, const GameplayOptions &options) : mPack(pack) {
        mDatabase = std::make_unique<GameplayDatabase>();
        if (!gSharedStringPool.StringTable)
            bInitSharedStringPool(64 * 1024);
        MemoryFileWriter files;
        files.AddFile("GLOBAL\\GAMEPLAY.BIN", pack);
        files.AddFile("GLOBAL\\GAMEPLAY.LZC",
                      options.mCompressed ? *options.mCompressed : LZWriteBlock(pack));
        const std::vector<uint8_t> image = files.Build();
        mFiles = bMalloc(static_cast<int>(image.size()), bMemoryAlignmentFlags(64));
        std::memcpy(mFiles, image.data(), image.size());
        EXPECT_TRUE(AddMemoryFile(mFiles, static_cast<int>(image.size()), "gameplay test files"));
        mSavedSource = GManager::sMeasuringPoolSource;
        // No track-streaming pool here: the main pool serves.
        GManager::sMeasuringPoolSource = 0;
        if (options.mManager) {
            GManagerBase::Init(options.mManager);
            GMapManager::Init();
        } else {
            GManager::Init(GameplayKeys::kVaultPackName);
        }
        if (options.mBeforeStreaming && GManager::Get())
            options.mBeforeStreaming(*GManager::Get());
        if (options.mStreaming)
            GManagerBase::InitializeVaultStreaming();
    }

    ~GameplayData() {
        delete GManagerBase::mObj;
        GManager::sMeasuringPoolSource = mSavedSource;
        RemoveMemoryFile(mFiles);
        bFree(mFiles);
        mDatabase.reset();
    }

    GameplayData(const GameplayData &) = delete;
    GameplayData &operator=(const GameplayData &) = delete;

    GManager &Manager() const { return *GManager::Get(); }
    GVault *Vault(const char *name) const {
        return GManager::Get() ? GManager::Get()->FindVault(name) : nullptr;
    }
    // The object of a collection named so, or null.
    GRuntimeInstance *Object(const char *collection) const {
        return GManager::Get() ? GManager::Get()->FindInstance(Attrib::StringToKey(collection)) : nullptr;
    }
    template <class T> T *Get(const char *collection) const { return dynamic_cast<T *>(Object(collection)); }

    std::vector<uint8_t> mPack;

private:
    std::unique_ptr<GameplayDatabase> mDatabase;
    void *mFiles = nullptr;
    int mSavedSource = 7;
};

} // namespace GameplayTest
