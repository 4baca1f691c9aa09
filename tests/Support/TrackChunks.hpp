#pragma once
// Writer-made track chunks placed in the arena and handed to their
// registered loaders; the destructor unloads them in reverse order.

#include <cstring>
#include <vector>

#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "World/TrackStreamer.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "tools/lib/CircuitLine.hpp"
#include "tools/lib/TrackGen.hpp"
#include "tools/lib/TrackWriter.hpp"

#include <cstdlib>
#include <fstream>
#include <string>

class LoadedTrackChunks {
public:
    explicit LoadedTrackChunks(const ChunkWriter &w) {
        InitTrackLoaders();
        const std::vector<uint8_t> &bytes = w.Bytes();
        mSize = static_cast<int>(bytes.size());
        mBlock = bMalloc(mSize > 0 ? mSize : 1, bMemoryAlignmentFlags(64));
        if (mSize)
            std::memcpy(mBlock, bytes.data(), bytes.size());
        bChunkWalker walker(mBlock, mSize);
        while (bChunk *c = walker.Next()) {
            if (bChunkLoader *l = bChunkLoader::FindLoader(c->GetID())) {
                l->GetLoaderFunction()(c);
                mLoaded.push_back(c);
            }
        }
    }
    ~LoadedTrackChunks() {
        for (auto it = mLoaded.rbegin(); it != mLoaded.rend(); ++it)
            bChunkLoader::FindLoader((*it)->GetID())->GetUnloaderFunction()(*it);
        bFree(mBlock);
    }
    LoadedTrackChunks(const LoadedTrackChunks &) = delete;
    LoadedTrackChunks &operator=(const LoadedTrackChunks &) = delete;

    char *Bytes() { return static_cast<char *>(mBlock); }
    int NumLoaded() const { return static_cast<int>(mLoaded.size()); }

private:
    void *mBlock = nullptr;
    int mSize = 0;
    std::vector<bChunk *> mLoaded;
};

// A section boundary that is an axis-aligned rectangle.
inline trackw::VisibleBoundary SquareBoundary(int section, float x0, float y0, float x1, float y1) {
    trackw::VisibleBoundary b;
    b.Section = section;
    b.Points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    return b;
}

// The sample track's generated region, from data/tracks/L6R_A.txt under
// TW_SOURCE_DIR (the working directory without it).
inline bool SampleTrackRegion(trackgen::Region &region, trackw::TrackDescription &track, std::string &error) {
    const char *dir = std::getenv("TW_SOURCE_DIR");
    return trackgen::GenerateRegionFromFile(std::string(dir ? dir : ".") + "/data/tracks/L6R_A.txt", region,
                                            error, &track);
}

// The sample region and its circuit's centre lines placed (the circuit
// points into `track`, which must outlive it).
inline bool SampleTrackCircuit(trackgen::Region &region, trackw::TrackDescription &track, trackgen::Circuit &circuit,
                               std::string &error) {
    return SampleTrackRegion(region, track, error) && trackgen::PlaceLines(track.Lines, circuit, error);
}

