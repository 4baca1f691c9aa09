/*
 * Compiles the text descriptions of two cars into one chunk image, copies it into a 128-byte
 * aligned block and passes its chunks to the car loader one by one. The loaded chunks point into
 * that block, so the instance must outlive every use of the cars. Destruction unloads them first
 * and frees the block last.
 */
#pragma once
// The sample disc's cars (from data/cars) compiled and loaded in arena
// memory for a benchmark.
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "World/CarInfo.hpp"
#include "tools/lib/CarInfoWriter.hpp"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::string ReadCar(const char *name) {
    // The path is derived from __FILE__, so the working directory does not matter. A file that
    // cannot be opened gives an empty string.
    const std::filesystem::path file = std::filesystem::path(__FILE__).parent_path().parent_path() / "data" /
                                       "cars" / (std::string(name) + ".txt");
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The sample cars' chunks, loaded in arena memory (lines added to the
// kestrel's description when given).
struct SampleCarInfo {
    explicit SampleCarInfo(const std::string &kestrelExtra = "") {
        std::vector<std::pair<std::string, std::string>> cars = {
            {"kestrel", ReadCar("kestrel") + kestrelExtra}, {"vantor", ReadCar("vantor")}};
        std::string error;
        if (!CarInfoWriter::CompileCars(cars, Bytes, error))
            std::fprintf(stderr, "CarParts: %s\n", error.c_str());
        Size = static_cast<int>(Bytes.size());
        Block = bMalloc(Size, bMemoryAlignmentFlags(128));
        std::memcpy(Block, Bytes.data(), Bytes.size());
        bChunkWalker walk(Block, Size);
        while (bChunk *c = walk.Next()) {
            Chunks.push_back(c);
            LoaderCarInfo(c);
        }
    }
    ~SampleCarInfo() {
        // Last loaded, first unloaded.
        for (auto it = Chunks.rbegin(); it != Chunks.rend(); ++it)
            UnloaderCarInfo(*it);
        bFree(Block);
    }
    std::vector<uint8_t> Bytes;
    void *Block;
    int Size;
    std::vector<bChunk *> Chunks;
};
