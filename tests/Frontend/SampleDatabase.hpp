/*
 * Turns the attribute text into a binary vault pack in memory, loads it as the global
 * gDatabaseVault and unloads it in the destructor. An object must therefore outlive all use of the
 * database, and two must not be loaded at once, since the second would overwrite the global.
 */
#pragma once
// The sample disc's attribute database, built from its description in data/
// and loaded for one test, then taken down again.

#include "AttribSys/AttribSys.hpp"
#include "AttribSys/AttribVault.hpp"
#include "Misc/AttribAllocator.hpp"
#include "Misc/AttribAsset.hpp"
#include "Nokra/bMemory.hpp"
#include "tools/lib/VaultPackWriter.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

class SampleDatabase {
public:
    // Loads the database, its text first changed by `edit` when given;
    // false (with a test failure) when it cannot.
    bool Load(const std::function<void(std::string &)> &edit = nullptr) {
        AttribAlloc::Init();
        const char *source = std::getenv("TW_SOURCE_DIR");
        EXPECT_NE(source, nullptr) << "TW_SOURCE_DIR is not set";
        if (!source)
            return false;
        const std::string path = std::string(source) + "/data/GLOBAL/ATTRIBUTES.vaults";
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        std::string text = s.str();
        // The edit runs on the text before it is packed, so a test can change values without
        // touching the file on disc.
        if (edit)
            edit(text);
        std::vector<uint8_t> bytes;
        std::string error;
        if (!WriteVaultPack({text}, bytes, error)) {
            ADD_FAILURE() << path << ": " << error;
            return false;
        }
        void *pack = bMalloc(static_cast<int>(bytes.size()), bMemoryAlignmentFlags(64));
        std::memcpy(pack, bytes.data(), bytes.size());
        gDatabaseVault = InitializeSingleAttributeVault(pack, static_cast<uint32_t>(bytes.size()), "db",
                                                        &mDbData, 0, true, "ATTRIBUTES.vaults");
        // The pack is only a loading buffer and is freed whether or not the vault came up; mDbData
        // is what stays for the destructor.
        bFree(pack);
        EXPECT_NE(gDatabaseVault, nullptr);
        return gDatabaseVault != nullptr;
    }
    ~SampleDatabase() {
        // After a failed load there is no vault to take down, and only mDbData may be left.
        if (gDatabaseVault) {
            gDatabaseVault->Clean();
            gDatabaseVault->Deinitialize();
            if (Attrib::Database::sThis)
                Attrib::Database::sThis->CollectGarbage();
            gDatabaseVault->Release();
            gDatabaseVault = nullptr;
            RemoveDepFile("db.bin");
            RemoveVault("db.vlt");
            if (Attrib::Database::sThis)
                Attrib::Database::sThis->CollectGarbage();
        }
        // Freed last, once the vault loaded with it has been released.
        if (mDbData)
            bFree(mDbData);
    }

private:
    void *mDbData = nullptr;
};
