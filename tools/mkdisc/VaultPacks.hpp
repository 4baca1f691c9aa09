#pragma once
// Attribute vault packs of the sample disc: every <folder>/<name>.vaults,
// one or more vault descriptions in the vault writer's text form (each
// starts with its "vault" line), becomes the pack "GLOBAL\<name>.BIN" in
// the disc archive; the gameplay pack also as one compressed block,
// "GLOBAL\GAMEPLAY.LZC". Each assembled handler goes into its collection
// (class gameplay, the handler's name) as the value of "bytecode"; a
// handler collection with the line "script <name>" runs <name>.luas
// instead, a script that other handlers may run too.

#include "tools/lib/LuaRun.hpp"

#include <filesystem>
#include <string>
#include <vector>

struct SampleVaultPack {
    std::string mPath; // archive path, "GLOBAL\<name>.BIN"
    std::vector<uint8_t> mBytes;
};

// The packs of every description file in `folder` (none when it does not
// exist); false with a message naming the file and line when one is wrong,
// or naming a handler that no description has.
bool BuildVaultPacks(const std::filesystem::path &folder, std::vector<SampleVaultPack> &packs,
                     const std::vector<luasm::HandlerChunk> &handlers = {});
