#pragma once
// A track bundle's sky as its region load brings it: the solid lists of
// the built disc tree's TRACKS\<bundle> (under TW_BUILD_DIR), which hold
// the region's sky dome, loaded through their chunk loader; the rest of the
// bundle is left alone. Unloaded again when the object goes.

#include "Lumivex/LumivexE.hpp"
#include "Lumivex/eSolid.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class TrackSky {
public:
    // False with the reason when the bundle cannot be read or has no solid list.
    bool Load(const std::string &bundle, std::string *error) {
        Unload();
        const char *build = std::getenv("TW_BUILD_DIR");
        const std::string path = std::string(build ? build : ".") + "/bundles/TRACKS/" + bundle;
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.empty()) {
            *error = "cannot read " + path;
            return false;
        }
        mSize = static_cast<int>(bytes.size());
        mData = bMalloc(mSize, bMemoryAlignmentFlags(128));
        if (!mData) {
            *error = "no room for " + path;
            return false;
        }
        std::memcpy(mData, bytes.data(), bytes.size());
        bChunkWalker walker(mData, mSize);
        while (bChunk *chunk = walker.Next()) {
            // The bundle's chunks sit at any byte: the id is read as bytes.
            uint32_t id = 0;
            std::memcpy(&id, chunk, sizeof(id));
            if (id == BCHUNK_SOLID_LIST && CallChunkLoader(chunk, path.c_str()))
                mLists.push_back(chunk);
        }
        if (mLists.empty()) {
            *error = path + " has no solid list";
            Unload();
            return false;
        }
        return true;
    }
    void Unload() {
        if (!mData)
            return;
        eWaitUntilRenderingDone();
        for (bChunk *chunk : mLists)
            CallChunkUnloader(chunk);
        mLists.clear();
        bFree(mData);
        mData = nullptr;
    }
    ~TrackSky() { Unload(); }

private:
    void *mData = nullptr;
    int mSize = 0;
    std::vector<bChunk *> mLists;
};
