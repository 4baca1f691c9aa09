#pragma once
// The files that start-up and the game flow read, as a disc builder writes
// them: module bundles, global, front-end, in-game and track bundles made
// of placeholder chunks (each tagged with a short text), the track table,
// and the memory files. Names are disc paths with '/' separators.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/lib/TrackGen.hpp"

class ChunkWriter;

namespace StartupDisc {

using Files = std::map<std::string, std::vector<uint8_t>>;

// Placeholder chunk identifiers that the resource loader accepts.
constexpr uint32_t kStubChunk = 0x34026;
constexpr uint32_t kColourCubeChunk = 0x17006;

// One IRX bundle chunk: the 128-byte header at the payload's first 128-byte
// boundary, then a module image naming the module.
void AddModule(std::vector<uint8_t> &bundle, const std::string &filename, const std::string &args);
// A bundle of placeholder chunks, one per tag.
std::vector<uint8_t> TaggedBundle(const std::vector<std::string> &tags);
// Adds the track table chunk with (track number, region name) records; a
// region found in `maps` gets its lap length and map calibration.
void AddTrackInfoChunk(ChunkWriter &w, const std::vector<std::pair<int, std::string>> &tracks,
                       const std::map<std::string, trackgen::TrackMap> &maps = {});

// The build version script, a development file that lies outside the disc
// root; only the disc archive can carry it.
extern const char *const kBuildVersionScript;

// The value types and the class of the gameplay vaults, in the vault writer's
// form: the database defines them, and every gameplay vault description
// repeats them for the writer.
extern const char *const kGameplayClassText;
// The attribute database pack (GLOBAL/ATTRIBUTES.BIN): the vault "db" with
// the basic value types and the gameplay class.
std::vector<uint8_t> DatabasePack();
// The gameplay vault pack of "gpcore" holding the seven kinds' templates and
// whatever collections `more` describes (vault writer form; its "vault"
// lines begin further vaults, which share the class), and its compressed
// copy, as the disc carries them (GLOBAL/GAMEPLAY.BIN and .LZC).
void AddGameplayPack(Files &files, const std::string &more = "");

// Every start-up and game-flow file of the sample disc; the car-information
// chunks (CarInfoWriter::CompileCars) go into the global bundle GLOBALB, and
// so do the track records, with the maps of the generated regions.
Files MakeFiles(const std::vector<uint8_t> &carInfoChunks = {},
                const std::map<std::string, trackgen::TrackMap> &maps = {});
// The disc layout of a set of files: the files of the JYX folder stay files
// of the disc; every other file goes into the disc archive (JYX/ZDIR.BIN,
// JYX/NAMES.HOO and its archive file), since the disc device sees only the
// JYX folder.
Files DiscLayout(Files files);
// An ISO 9660 image of a disc layout.
std::vector<uint8_t> IsoImageOf(const Files &layout);
// Writes the files under a directory (created as needed); false on failure
// and for a name that would leave the directory.
bool WriteDirectory(const std::string &root, const Files &files);

} // namespace StartupDisc
