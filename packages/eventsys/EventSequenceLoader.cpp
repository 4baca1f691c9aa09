#include "eventsys/EventSequenceLoader.hpp"

#include "Nokra/bChunk.hpp"
#include "Nokra/bDebug.hpp"
#include "Nokra/bPrintf.hpp"
#include "eventsys/EventSequencer.hpp"

namespace {

// One data image: the header, then the image up to the end of the chunk.
void HandleImage(bChunk *chunk, bool load) {
    int skipped = static_cast<int>(chunk->GetAlignedData(16) - chunk->GetData());
    int room = chunk->GetSize() - skipped;
    if (!bAssert(room >= static_cast<int>(sizeof(bChunkCarpHeader))))
        return;
    bChunkCarpHeader *header = reinterpret_cast<bChunkCarpHeader *>(chunk->GetAlignedData(16));
    void *image = header + 1;
    int imageSize = room - static_cast<int>(sizeof(bChunkCarpHeader));
    if (load) {
        if ((header->mFlags & 1u) == 0)
            header->PlatformEndianSwap();
        // Only an image taken is marked: a refused one keeps every byte.
        if (EventSequencer::RegisterEngines(image, imageSize))
            header->mFlags |= 1u;
    } else {
        EventSequencer::UnregisterEngines(image, imageSize);
    }
}

int Handle(bChunk *chunk, bool load) {
    if (chunk->GetID() == BCHUNK_EVENT_SEQUENCE) {
        HandleImage(chunk, load);
        return 1;
    }
    if (chunk->GetID() == BCHUNK_EVENT_SEQUENCE_LIST) {
        // Every child is a data image; a child that overruns its parent ends the walk.
        bChunkWalker walker(chunk->GetData(), chunk->GetSize());
        while (bChunk *child = walker.Next()) {
            // Images are read in place, headers included.
            if (!bChunkIsAligned(child, kChunkHeaderAlignment)) {
                if (load)
                    bReleasePrintf("EventSequencer: a data image chunk of a list is not on a %d-byte "
                                   "boundary; refused\n",
                                   kChunkHeaderAlignment);
                continue;
            }
            // An image is resolved in place: written into, a container's own
            // chunk headers would no longer pass the file's check at unload.
            if (child->IsNestedChunk()) {
                if (load)
                    bReleasePrintf("EventSequencer: a child of a data image list is a container (0x%08X), "
                                   "not an image; refused\n",
                                   child->GetID());
                continue;
            }
            HandleImage(child, load);
        }
        if (walker.Failed())
            walker.ReportError("event sequence chunk");
        return 1;
    }
    return 0;
}

} // namespace

int LoaderEventSequence(bChunk *chunk) {
    return chunk ? Handle(chunk, true) : 0;
}
int UnloaderEventSequence(bChunk *chunk) {
    return chunk ? Handle(chunk, false) : 0;
}
