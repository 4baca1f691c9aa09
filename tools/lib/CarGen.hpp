#pragma once
// Generates the sample cars' models and textures from their descriptions:
// a body of boxes sized by the car's length, width, height, wheelbase and
// track, one solid per listed part and level of detail (A to D) named as
// the part database names its models, position markers for lights,
// exhausts, driver, seats, plates and spoiler, the car's own textures by the
// names the texture-usage list asks for, and the shared wheel, tyre, caliper
// and rotor models. Each pack is written as a streaming pack; the headers of
// the shared geometry packs also go into the car-headers memory file.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/lib/CarInfoWriter.hpp"
#include "tools/lib/SolidListWriter.hpp"
#include "tools/lib/TexturePackWriter.hpp"

class RideInfo;

namespace CarGen {

// Levels of detail generated for each part (A to D).
constexpr int kNumLevels = 4;
// Bytes of each shared pack kept in the car-headers memory file: what a
// streaming pack's first read takes.
constexpr size_t kSharedHeaderBytes = 32768;

// "<car>_KIT00_<SLOT>_<level letter>".
std::string ModelName(const CarInfoWriter::CarDescription &car, int slot, int level);
// The car's own geometry pack: every listed slot at every level, and the
// packages with a model, "<car>_KIT00_<NAME>_<level>".
SolidListSource BuildCarGeometry(const CarInfoWriter::CarDescription &car);
// The car's own texture pack, "CARS\<NAME>\TEXTURES.BIN".
TexturePackSource BuildCarTextures(const CarInfoWriter::CarDescription &car);
// The names of the car's own textures.
std::vector<std::string> CarTextureNames(const CarInfoWriter::CarDescription &car);

// The licence plates' folder: its two files are bundles loaded whole, not
// streaming packs.
constexpr char kPlatesFolder[] = "CARS\\PLATES\\";

// A shared geometry pack and the names of its solids: one per shared part
// (CarInfoWriter::SharedParts), levels A to D.
struct SharedPack {
    std::string Filename; // "CARS\GROUP01\GEOMETRY.BIN"
    SolidListSource Solids;
};
std::vector<SharedPack> BuildSharedGeometry();
// The textures of the shared parts' models, one pack beside each geometry
// pack ("CARS\GROUP01\TEXTURES.BIN").
std::vector<TexturePackSource> BuildSharedPartTextures();
// "CARS\TEXTURES.BIN": the textures every car may use, with what skins are
// built in: the 40 skins (DUMMY_SKIN1-8 and DUMMY_SKIN_LITE1-30 8-bit,
// DUMMY_SKIN_FE1-2 32-bit) and the working textures (32-bit canvas and
// lower-layer cache, 8-bit compressed cache, the fill, line and stroke bit
// fields and the blend buffer), all for skins of kSkinSize (the low-resolution
// ones half that). The game loads the working textures only while a skin
// builds.
TexturePackSource BuildSharedTextures();
constexpr int kSkinSize = 256;
// The working textures and skins alone, for a skin of size x size.
std::vector<TextureSource> SkinTextures(int size);

// Every generated file, by disc name with '/' and upper case: per car
// CARS/<NAME>/GEOMETRY.BIN and TEXTURES.BIN, the shared packs with their
// textures, the plate bundles CARS/PLATES/GEOMETRY.BIN and TEXTURES.BIN,
// CARS/TEXTURES.BIN and GLOBAL/CARHEADERSMEMORYFILE.BIN. False with the
// reason when a pack cannot be written.
bool MakeCarFiles(const std::vector<CarInfoWriter::CarDescription> &cars,
                  std::map<std::string, std::vector<uint8_t>> &files, std::string &error);

// Gives a ride of a generated car type (its car info loaded) the parts the
// generator made for it: "<car>_KIT00_<SLOT>" in each model slot that has
// one, and the shared parts. Answers how many slots were filled.
int InstallGeneratedParts(RideInfo &ride);

} // namespace CarGen
