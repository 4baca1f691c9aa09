#pragma once
// Writes attribute vaults (a ".vlt" image and its ".bin" dependency data)
// from a readable description. One statement per line, '#' starts a comment:
//
//   vault <name>                 names the vault; the data is "<name>.bin"
//   version <n>
//   database yes|no              whether the vault exports the database (yes)
//   depends <asset name>         one more dependency (asset ID of the name)
//   type <name> <bytes> [<kind>...]  a value type of the database; with kinds
//                                it is a record of those fields packed in
//                                order: f32 u32 i32 u16 u8 hash (a name's key)
//                                namehash (a renderer name's string hash)
//                                text stringkey (a name's key and text) ref
//                                curve (44 bytes, its arrays placed in the data)
//                                blob (8 bytes: size and pointer to the bytes)
//                                refs (8 bytes: pointer to references and their count);
//                                a one-field record of 4 bytes or less is
//                                stored by value
//   class <name> [layout <bytes>] [reserve <n>]
//   field <name> <type> [array] [max <n>] [layout <offset>] [hidden] [static]
//                                (a name written 0x and eight hex digits is the key)
//   collection <class> <name> [parent <name>]   (the parent may be in another vault;
//                                a name written 0x and eight hex digits is the key)
//   <field> <values...>          a value of the last collection; arrays take
//                                several values, text takes one word, an
//                                Attrib::RefSpec takes <class> <collection>,
//                                a record one word per field (two for ref;
//                                a hash takes a name, or 0x and eight hex
//                                digits for the key; a blob hex digits or -;
//                                refs a count, then <class> <collection> each);
//                                a curve takes <xMin> <xMax> <yMin> <yMax> <n>,
//                                n knot positions, n values, then n second
//                                derivatives or "natural" (a natural spline)
//
// Only the fix-up, export and dependency records the loader reads are made.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct VaultImages {
    std::string mVaultName; // "<name>.vlt"
    std::string mBinName;   // "<name>.bin"
    std::vector<uint8_t> mVault;
    std::vector<uint8_t> mBin;
};

// Values given beside a description, each added to its collection after the
// collection's own as if written there: "<class> <collection>" -> value
// statements, each as its words (field name first). The disc builder puts
// assembled handler chunks into their vaults this way.
using VaultExtraValues = std::map<std::string, std::vector<std::vector<std::string>>>;

// False with a message naming the line when the description is wrong.
bool WriteVault(const std::string &description, VaultImages &out, std::string &error,
                const VaultExtraValues *extra = nullptr);
