// cargen: writes the generated models and textures of sample cars.
//   cargen OUTDIR CAR.txt...
// Each CAR.txt (named after the car) is a description as data/cars holds
// them; OUTDIR receives every car's CARS/<NAME>/GEOMETRY.BIN and
// TEXTURES.BIN, the shared car packs with their textures, the licence-plate
// bundles CARS/PLATES/GEOMETRY.BIN and TEXTURES.BIN, and
// GLOBAL/CARHEADERSMEMORYFILE.BIN.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tools/lib/CarGen.hpp"

namespace fs = std::filesystem;

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: cargen OUTDIR CAR.txt...\n");
        return 2;
    }
    std::vector<CarInfoWriter::CarDescription> cars;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cargen: cannot read %s\n", argv[i]);
            return 1;
        }
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string error;
        if (!CarInfoWriter::ReadCar(fs::path(argv[i]).stem().string(), text, cars.emplace_back(), error)) {
            std::fprintf(stderr, "cargen: %s: %s\n", argv[i], error.c_str());
            return 1;
        }
    }
    std::map<std::string, std::vector<uint8_t>> files;
    std::string error;
    if (!CarGen::MakeCarFiles(cars, files, error)) {
        std::fprintf(stderr, "cargen: %s\n", error.c_str());
        return 1;
    }
    for (const auto &[name, bytes] : files) {
        const fs::path target = fs::path(argv[1]) / name;
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        std::ofstream out(target, std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cargen: cannot write %s\n", target.c_str());
            return 1;
        }
        std::printf("%s: %zu bytes\n", name.c_str(), bytes.size());
    }
    return 0;
}
