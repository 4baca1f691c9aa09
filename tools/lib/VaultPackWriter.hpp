#pragma once
// Writes vault packs: for each named vault its ".bin" dependency data and
// ".vlt" image, behind a header, an entry table and a name-string block.
// Data blocks start on 64-byte boundaries of the pack.

#include "tools/lib/VaultWriter.hpp"

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kVaultPackMagic = 0x4B415056; // "VPAK"

// Entries are named after the vaults ("<name>.vlt" gives "<name>") and sorted
// by name in byte order, as the game finds them by binary search.
std::vector<uint8_t> WriteVaultPack(const std::vector<VaultImages> &vaults);

// The same from vault descriptions in the vault writer's text form; false
// with a message naming the failing description.
bool WriteVaultPack(const std::vector<std::string> &descriptions, std::vector<uint8_t> &out,
                    std::string &error, const VaultExtraValues *extra = nullptr);

// The pack of a description file: one or more descriptions, each starting
// with its "vault" line; what comes before the first "vault" line (types
// and classes the vaults share) is part of every description. False with a message when there is none, or
// when one is wrong (its line numbers are the file's).
bool WriteVaultPackFromFile(const std::string &text, std::vector<uint8_t> &out, std::string &error,
                            const VaultExtraValues *extra = nullptr);
