#include "World/TrackStreamer.hpp"

#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bString.hpp"
#include "World/TrackInfo.hpp"
#include "World/TrackPath.hpp"
#include "World/WorldScenery.hpp"

#include <cstring>

TrackStreamer TheTrackStreamer;
int PrintStreaming = 0;
int DisablePrecullerCounter = 0;

void TrackStreamer::InitMemoryPool(int size) {
    if (pMemoryPoolMem || size <= 0)
        return;
    size = (size + 127) & ~127;
    void *block = bMalloc(size, 0x2000);
    if (!block) {
        bReleasePrintf("ERROR: the track-streaming pool of %d bytes cannot be allocated\n", size);
        return;
    }
    pMemoryPoolMem = block;
    MemoryPoolSize = size;
    UserMemoryAllocationSize = 0;
    pMemoryPool = new TSMemoryPool(block, size, "Track Streaming", kPoolNumber);
}

void TrackStreamer::CloseMemoryPool() {
    if (!pMemoryPoolMem)
        return;
    delete pMemoryPool;
    pMemoryPool = nullptr;
    bFree(pMemoryPoolMem);
    pMemoryPoolMem = nullptr;
    MemoryPoolSize = 0;
    UserMemoryAllocationSize = 0;
}

int TrackStreamer::GetMemoryPoolSize() {
    if (!pMemoryPool)
        return 0;
    if (pMemoryPool->TakeUpdated())
        UserMemoryAllocationSize = CountUserAllocations(nullptr, nullptr);
    return MemoryPoolSize - UserMemoryAllocationSize;
}

int TrackStreamer::CountUserAllocations(const char **fragmented_name, bool *fragmented_loading) {
    if (fragmented_name)
        *fragmented_name = nullptr;
    if (fragmented_loading)
        *fragmented_loading = false;
    if (!pMemoryPool)
        return 0;
    int total = 0;
    bool freeAbove = false; // a free node at a lower address
    for (TSMemoryNode *n = pMemoryPool->GetNextNode(true, nullptr); n;
         n = pMemoryPool->GetNextNode(true, n)) {
        if (n->IsFree()) {
            freeAbove = true;
            continue;
        }
        if (!n->IsUserAllocation())
            continue;
        total += n->Size;
        if (!n->CanDefragment() && freeAbove && pMemoryPool->GetNextFreeNode(true, n)) {
            if (fragmented_name)
                *fragmented_name = n->DebugName;
            if (fragmented_loading)
                *fragmented_loading = n->DParams.Loading;
        }
    }
    return total;
}

void *TrackStreamer::AllocateUserMemory(int size, const char *, int alignment_offset) {
    if (size <= 0)
        return nullptr;
    int offset = bMemoryAlignmentOffsetFlags(alignment_offset);
    if (pMemoryPool && bLargestMalloc(kPoolNumber) >= size)
        return bMalloc(size, 0x2047 | offset);
    return bMalloc(size, 0x2000 | offset);
}

void TrackStreamer::FreeUserMemory(void *p) {
    bFree(p);
}

TSMemoryNode *TrackStreamer::FindUserNode(const void *block) const {
    if (!pMemoryPool || !IsUserMemory(block))
        return nullptr;
    const uint32_t offset = bArenaOffset(block) & ~static_cast<uint32_t>(TSMemoryPool::kUnit - 1);
    TSMemoryNode *n = pMemoryPool->FindNode(static_cast<int>(offset));
    return n && n->IsUserAllocation() ? n : nullptr;
}

int TrackStreamer::GetUserMemorySize(const void *p) {
    TSMemoryNode *n = FindUserNode(p);
    return n ? static_cast<int>(static_cast<const uint8_t *>(n->GetAddress(false, n->DParams.LoadedSize)) -
                                static_cast<const uint8_t *>(p))
             : 0;
}

void TrackStreamer::SetUserMemoryIsDefragmentable(void *block, UserMemoryMover mover) {
    if (TSMemoryNode *n = FindUserNode(block)) {
        n->DParams.DefragFunction = mover;
        n->DParams.Loading = true;
        n->DParams.Defragmentable = true;
        PrefixDebugName(n->DebugName, sizeof(n->DebugName), "[UL]");
    }
}

void TrackStreamer::SetUserMemoryIsLoaded(void *block) {
    if (TSMemoryNode *n = FindUserNode(block)) {
        n->DParams.Loading = false;
        PrefixDebugName(n->DebugName, sizeof(n->DebugName), "[UD]");
    }
}

TrackStreamer::UserMemoryMover TrackStreamer::GetUserMemoryMover(const void *block, bool *loaded) const {
    TSMemoryNode *n = FindUserNode(block);
    if (!n || !n->DParams.Defragmentable)
        return nullptr;
    if (loaded)
        *loaded = !n->DParams.Loading;
    return n->DParams.DefragFunction;
}

void *TrackStreamer::MoveUserMemory(void *block) {
    TSMemoryNode *n = FindUserNode(block);
    if (!n || !n->CanDefragment() || !n->DParams.DefragFunction)
        return nullptr;
    const TSMemoryNode::DefragParams params = n->DParams;
    char name[sizeof(n->DebugName)];
    std::memcpy(name, n->DebugName, sizeof(name));
    const int at = pMemoryPool->Malloc(params.LoadedSize, &params, name, false, true);
    if (!at)
        return nullptr;
    // The owner's data sits at the same offset into the new block.
    const int into =
        static_cast<int>(static_cast<uint8_t *>(block) - static_cast<uint8_t *>(n->GetAddress(false, 0)));
    uint8_t *to = bGetArenaBase() + at + into;
    params.DefragFunction(to, block, params.LoadedSize - into);
    pMemoryPool->Free(n->GetAddress(false, 0));
    return to;
}

bool TrackStreamer::IsUserMemory(const void *p) const {
    const char *base = static_cast<const char *>(pMemoryPoolMem);
    const char *q = static_cast<const char *>(p);
    return base && q >= base && q < base + MemoryPoolSize;
}

bool TrackStreamer::MakeSpaceInPool(int size, bool, ForceDefragMode) {
    if (!pMemoryPool)
        return false;
    // Nothing is streamed into the pool yet, so there is nothing to evict:
    // emptying always succeeds, other requests only when the room exists.
    if (size == 0x7FFFFFFF)
        return true;
    return bLargestMalloc(kPoolNumber) >= size;
}

void TrackStreamer::MakeSpaceInPool(int size, void (*callback)(void *), void *param, ForceDefragMode mode) {
    // No loading cycle runs yet, so the room is made at once.
    MakeSpaceInPool(size, true, mode);
    if (callback)
        callback(param);
}

void TrackStreamer::InitRegion(const char *streamFile, bool splitScreen) {
    RegionOpen = streamFile != nullptr;
    SplitScreen = splitScreen;
    bSafeStrCpy(RegionFilename, streamFile ? streamFile : "", sizeof(RegionFilename));
    ClearStreamingPositions();
    // No visible-section boundaries are loaded yet: no section has one.
    for (int i = 0; i < NumTrackStreamingSections; ++i)
        pTrackStreamingSections[i].pBoundary.Offset = 0;
    if (PrintStreaming)
        bReleasePrintf("TrackStreamer: region \"%s\"%s: %d section(s), %d zone(s), %d path barrier(s), %d "
                       "marker(s), %d track box(es)\n",
                       RegionFilename, SplitScreen ? " (split screen)" : "", NumTrackStreamingSections,
                       TheTrackPathManager.NumZones, TheTrackPathManager.NumBarriers,
                       TrackPositionMarkerList.CountElements(), GetNumTrackOBBs());
}

void TrackStreamer::CloseRegion() {
    if (PrintStreaming && RegionOpen)
        bReleasePrintf("TrackStreamer: region \"%s\" closed\n", RegionFilename);
    UnloadEverything();
    RegionOpen = false;
    RegionFilename[0] = '\0';
}

void TrackStreamer::UnloadEverything() {
    // Sections are not read into the pool yet, so none holds memory: each
    // goes back to UNLOADED with its run-time fields cleared.
    for (int i = 0; i < NumTrackStreamingSections; ++i) {
        TrackStreamingSection &t = pTrackStreamingSections[i];
        if (t.Status == TrackStreamingSection::ACTIVATED)
            NotifySectionActivation(t.SectionNumber, false);
        t.Status = TrackStreamingSection::UNLOADED;
        t.CurrentlyVisible = 0;
        t.pMemory.Offset = 0;
        t.pDiscBundle.Offset = 0;
        t.LoadedSize = 0;
        t.LoadedTime = 0;
    }
}

namespace {

// A section whose numbers cannot describe bytes of a stream.
const char *SectionFault(const TrackStreamingSection &t) {
    if (t.FileType < 0 || t.FileType >= NUM_TRACK_STREAMING_FILE_TYPES)
        return "an unknown file type";
    if (t.FileOffset < 0 || t.Size < 0 || t.CompressedSize < 0 || t.PermSize < 0)
        return "a negative offset or size";
    if (t.CompressedSize > t.Size)
        return "more stored bytes than it occupies";
    if (t.PermSize > t.Size)
        return "a permanent size above its size";
    if (t.FileOffset > 0x7FFFFFFF - t.CompressedSize)
        return "a range past the largest file";
    return nullptr;
}

} // namespace

void TrackStreamer::ResolveDiscBundles() {
    for (DiscBundleSection *b = pDiscBundleSections; b && b < pLastDiscBundleSection;
         b = b->GetMemoryImageNext()) {
        const char *fault = nullptr;
        if (b->NumMembers > DiscBundleSection::kMaxMembers)
            fault = "more than 32 members";
        else if (b->FileOffset < 0 || b->FileSize < 0 || b->FileOffset > 0x7FFFFFFF - b->FileSize)
            fault = "a negative offset or size";
        else if (pInfo && b->FileOffset + b->FileSize > pInfo->FileSize[TRACK_STREAMING_FILE_REGION])
            fault = "a range past the end of the stream";
        for (int m = 0; !fault && m < b->NumMembers; ++m) {
            DiscBundleSectionMember &member = b->Members[m];
            TrackStreamingSection *t = FindSection(member.SectionNumber);
            if (member.FileOffset < 0 ||
                (t && member.FileOffset * 128 + static_cast<int64_t>(t->Size) > b->FileSize))
                fault = "a member past the end of the bundle";
            member.pSection.set(t);
        }
        if (!fault)
            continue;
        char name[sizeof(b->SectionName) + 1] = {};
        std::memcpy(name, b->SectionName, sizeof(b->SectionName));
        bReleasePrintf("ERROR: TrackStreamer: disc bundle \"%s\" has %s; its sections load singly\n", name,
                       fault);
        for (int m = 0; m < b->NumMembers && m < DiscBundleSection::kMaxMembers; ++m)
            b->Members[m].pSection.Offset = 0;
    }
}

int TrackStreamer::Loader(bChunk *chunk) {
    const unsigned int id = chunk->GetID();
    if (id < BCHUNK_TRACKSTREAMER_SECTIONS || id > BCHUNK_TRACKSTREAMER_DISC_BUNDLES)
        return 0;
    if (!bChunkIsAligned(chunk->GetData(), 4)) {
        bReleasePrintf("ERROR: TrackStreamer: chunk 0x%x is not aligned; ignored\n", id);
        return 1;
    }
    char *data = chunk->GetData();
    const int size = chunk->GetSize();
    if (id == BCHUNK_TRACKSTREAMER_SECTIONS) {
        TrackStreamingSection *sections = reinterpret_cast<TrackStreamingSection *>(data);
        const int count = size / static_cast<int>(sizeof(TrackStreamingSection));
        for (int i = 0; i < count; ++i)
            if (const char *fault = SectionFault(sections[i])) {
                bReleasePrintf("ERROR: TrackStreamer: section %d has %s; the section table is refused\n",
                               sections[i].SectionNumber, fault);
                return 1;
            }
        for (int i = 0; i < count; ++i) {
            // The run-time half belongs to the streamer, whatever the file holds.
            TrackStreamingSection &t = sections[i];
            t.SectionName[sizeof(t.SectionName) - 1] = 0;
            t.WasRendered = 0;
            t.CurrentlyVisible = 0;
            t.Status = TrackStreamingSection::UNLOADED;
            t.LastNeededTimestamp = 0;
            t.UnactivatedFrameCount = 0;
            t.LoadedTime = 0;
            t.LoadingPriority = 0;
            t.pMemory.Offset = 0;
            t.pDiscBundle.Offset = 0;
            t.LoadedSize = 0;
            t.pBoundary.Offset = 0;
        }
        pTrackStreamingSections = count > 0 ? sections : nullptr;
        NumTrackStreamingSections = count > 0 ? count : 0;
        ResolveDiscBundles();
    } else if (id == BCHUNK_TRACKSTREAMER_DISC_BUNDLES) {
        // Records follow one another up to the end; one running past it ends the run there.
        char *at = data;
        char *const end = data + size;
        while (end - at >= DiscBundleSection::GetMemoryImageSize(0)) {
            const DiscBundleSection *b = reinterpret_cast<const DiscBundleSection *>(at);
            if (b->NumMembers < 0 || end - at < b->GetMemoryImageSize()) {
                bReleasePrintf(
                    "ERROR: TrackStreamer: disc bundle at byte %d runs past its chunk; the run ends there\n",
                    static_cast<int>(at - data));
                break;
            }
            at += b->GetMemoryImageSize();
        }
        pDiscBundleSections = at > data ? reinterpret_cast<DiscBundleSection *>(data) : nullptr;
        pLastDiscBundleSection = at > data ? reinterpret_cast<DiscBundleSection *>(at) : nullptr;
        ResolveDiscBundles();
    } else if (id == BCHUNK_TRACKSTREAMER_INFO) {
        if (size < static_cast<int>(sizeof(TrackStreamingInfo))) {
            bReleasePrintf("ERROR: TrackStreamer: stream information of %d bytes is too short; ignored\n",
                           size);
            return 1;
        }
        pInfo = reinterpret_cast<TrackStreamingInfo *>(data);
        ResolveDiscBundles();
    } else {
        NumBarriers = size / static_cast<int>(sizeof(TrackStreamingBarrier));
        pBarriers = NumBarriers > 0 ? reinterpret_cast<TrackStreamingBarrier *>(data) : nullptr;
        if (!pBarriers)
            NumBarriers = 0;
    }
    return 1;
}

int TrackStreamer::Unloader(bChunk *chunk) {
    switch (chunk->GetID()) {
    case BCHUNK_TRACKSTREAMER_SECTIONS:
        UnloadEverything();
        pTrackStreamingSections = nullptr;
        NumTrackStreamingSections = 0;
        return 1;
    case BCHUNK_TRACKSTREAMER_DISC_BUNDLES:
        pDiscBundleSections = nullptr;
        pLastDiscBundleSection = nullptr;
        return 1;
    case BCHUNK_TRACKSTREAMER_INFO:
        pInfo = nullptr;
        return 1;
    case BCHUNK_TRACKSTREAMER_BARRIERS:
        pBarriers = nullptr;
        NumBarriers = 0;
        return 1;
    default:
        return 0;
    }
}

int LoaderTrackStreamer(bChunk *chunk) {
    return TheTrackStreamer.Loader(chunk);
}

int UnloaderTrackStreamer(bChunk *chunk) {
    return TheTrackStreamer.Unloader(chunk);
}

void InitTrackLoaders() {
    static bChunkLoader boxes(BCHUNK_TRACK_OBB, LoaderTrackOBB, UnloaderTrackOBB);
    static bChunkLoader markers(BCHUNK_TRACK_POSITION_MARKERS, LoaderTrackPositionMarkers,
                                UnloaderTrackPositionMarkers);
    static bChunkLoader info(BCHUNK_TRACKINFO, TrackInfo::LoaderTrackInfo, TrackInfo::UnloaderTrackInfo);
    static bChunkLoader path(BCHUNK_TRACK_PATH, LoaderTrackPath, UnloaderTrackPath);
    static bChunkLoader barriers(BCHUNK_TRACK_PATH_BARRIERS, LoaderTrackPath, UnloaderTrackPath);
    static bChunkLoader sections(BCHUNK_TRACKSTREAMER_SECTIONS, LoaderTrackStreamer, UnloaderTrackStreamer);
    static bChunkLoader bundles(BCHUNK_TRACKSTREAMER_DISC_BUNDLES, LoaderTrackStreamer,
                                UnloaderTrackStreamer);
    static bChunkLoader streamInfo(BCHUNK_TRACKSTREAMER_INFO, LoaderTrackStreamer, UnloaderTrackStreamer);
    static bChunkLoader streamBarriers(BCHUNK_TRACKSTREAMER_BARRIERS, LoaderTrackStreamer,
                                       UnloaderTrackStreamer);
}

void TrackStreamer::SetStreamingPosition(int player, const bVector3 *position) {
    if (player < 0 || player >= kNumPlayers || !position)
        return;
    StreamingPositions[player].Position = *position;
    StreamingPositions[player].PositionSet = true;
    StreamingPositions[player].Predicted = false;
}

void TrackStreamer::PredictStreamingPosition(int player, const bVector3 *position, const bVector3 *velocity,
                                             const bVector3 *direction, bool) {
    if (player < 0 || player >= kNumPlayers || !position || !velocity || !direction)
        return;
    StreamingPositionEntry &e = StreamingPositions[player];
    e.Position = *position;
    e.Velocity = *velocity;
    e.Direction = *direction;
    e.PositionSet = true;
    e.Predicted = true;
}

void TrackStreamer::ClearStreamingPositions() {
    for (StreamingPositionEntry &e : StreamingPositions)
        e.PositionSet = false;
}

void TrackStreamer::AddSectionActivateCallback(SectionActivateCallback callback) {
    if (fNumSectionActivateCallbacks < kMaxSectionActivateCallbacks)
        fSectionActivateCallback[fNumSectionActivateCallbacks++] = callback;
}

void TrackStreamer::RemoveSectionActivateCallback(SectionActivateCallback callback) {
    for (unsigned int i = 0; i < fNumSectionActivateCallbacks;) {
        if (fSectionActivateCallback[i] != callback) {
            ++i;
            continue;
        }
        const unsigned int last = fNumSectionActivateCallbacks - 1;
        fSectionActivateCallback[i] = fSectionActivateCallback[last];
        fSectionActivateCallback[last] = nullptr;
        fNumSectionActivateCallbacks = last;
    }
}

void TrackStreamer::NotifySectionActivation(int section, bool activated) {
    for (unsigned int i = 0; i < kMaxSectionActivateCallbacks && fSectionActivateCallback[i]; ++i)
        fSectionActivateCallback[i](section, activated);
}

TrackStreamingSection *TrackStreamer::FindSection(int number) const {
    for (int i = 0; pTrackStreamingSections && i < NumTrackStreamingSections; ++i)
        if (pTrackStreamingSections[i].SectionNumber == number)
            return &pTrackStreamingSections[i];
    return nullptr;
}

int TrackStreamer::GetCombinedSectionNumber(int number) const {
    const int letter = number / 100 + '@';
    const int index = number % 100;
    if (letter < 'A' || letter > 'J' || index <= 0 || index >= ScenerySectionLODOffset)
        return number;
    if (FindSection(number))
        return number;
    if (FindSection(number + ScenerySectionLODOffset))
        return number + ScenerySectionLODOffset;
    return number;
}
