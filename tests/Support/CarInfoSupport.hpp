#pragma once
// Car-information chunks for tests: written by the car-information writer,
// loaded through the car-information loader in arena memory, unloaded when
// the holder goes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "World/CarInfo.hpp"
#include "tools/lib/CarInfoWriter.hpp"
#include "tools/lib/ChunkWriter.hpp"

// A file of the source tree (TW_SOURCE_DIR), such as "data/cars/kestrel.txt";
// empty when it cannot be read.
inline std::string ReadSourceFile(const std::string &relative) {
    const char *root = std::getenv("TW_SOURCE_DIR");
    std::string text;
    FILE *f = root ? std::fopen((std::string(root) + "/" + relative).c_str(), "rb") : nullptr;
    if (!f)
        return text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
        text.append(buf, n);
    std::fclose(f);
    return text;
}

class LoadedCarInfo {
public:
    explicit LoadedCarInfo(const std::vector<uint8_t> &bytes) : mSize(static_cast<int>(bytes.size())) {
        mBlock = bMalloc(mSize > 0 ? mSize : 1, bMemoryAlignmentFlags(128));
        if (mSize > 0)
            std::memcpy(mBlock, bytes.data(), bytes.size());
        bChunkWalker walk(mBlock, mSize);
        while (bChunk *c = walk.Next()) {
            mTaken.push_back(c);
            mAnswers.push_back(LoaderCarInfo(c));
        }
    }
    // The given car types in one car-type chunk.
    explicit LoadedCarInfo(const std::vector<CarTypeInfo> &types) : LoadedCarInfo(TypesChunk(types)) {}
    ~LoadedCarInfo() {
        for (auto it = mTaken.rbegin(); it != mTaken.rend(); ++it)
            UnloaderCarInfo(*it);
        bFree(mBlock);
    }
    LoadedCarInfo(const LoadedCarInfo &) = delete;
    LoadedCarInfo &operator=(const LoadedCarInfo &) = delete;

    static std::vector<uint8_t> TypesChunk(const std::vector<CarTypeInfo> &types) {
        ChunkWriter w;
        CarInfoWriter::AddCarTypeChunk(w, types);
        return w.Bytes();
    }
    const std::vector<int> &Answers() const { return mAnswers; }
    uint8_t *Bytes() const { return static_cast<uint8_t *>(mBlock); }
    int Size() const { return mSize; }

private:
    void *mBlock;
    int mSize;
    std::vector<bChunk *> mTaken;
    std::vector<int> mAnswers;
};

// The sample cars (data/cars/kestrel.txt and vantor.txt) read and compiled:
// their descriptions and the car information loaded from them; false with
// the reason when a file cannot be read or compiled.
inline bool LoadSampleCars(std::vector<CarInfoWriter::CarDescription> &cars,
                           std::unique_ptr<LoadedCarInfo> &info, std::string &error) {
    std::vector<std::pair<std::string, std::string>> texts;
    for (const char *name : {"kestrel", "vantor"}) {
        texts.emplace_back(name, ReadSourceFile(std::string("data/cars/") + name + ".txt"));
        if (texts.back().second.empty()) {
            error = std::string("data/cars/") + name + ".txt under TW_SOURCE_DIR cannot be read";
            return false;
        }
        if (!CarInfoWriter::ReadCar(name, texts.back().second, cars.emplace_back(), error))
            return false;
    }
    std::vector<uint8_t> chunks;
    if (!CarInfoWriter::CompileCars(texts, chunks, error))
        return false;
    info = std::make_unique<LoadedCarInfo>(chunks);
    return true;
}
