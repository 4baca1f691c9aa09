/*
 * Streams the sections of the world around the players into one memory pool. Positions set by the
 * game give each player a zone; when one changes, SwitchZones rebuilds the list of wanted
 * sections, and HandleLoading then goes through texture, geometry and regular sections, placing
 * each kind in the pool before reading it. A section goes from UNLOADED through ALLOCATED, LOADING
 * and LOADED to ACTIVATED, and the list, the counters and the pool nodes must follow that status.
 * When space is short, unwanted sections are unloaded, wanted ones are jettisoned and blocks are
 * moved together. The pool, the section table and an open region must exist before loading can
 * start.
 */
#include "World/TrackStreamer.hpp"
#include "World/VisibleSection.hpp"

#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bString.hpp"
#include "World/TrackInfo.hpp"
#include "World/TrackPath.hpp"
#include "World/WorldRender.hpp"
#include "World/WorldScenery.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eSolid.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"
#include "Misc/LZCompress.hpp"
#include "Misc/QueuedFile.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bPlatform.hpp"
#include "Nokra/bSanitize.hpp"
#include "Nokra/bMath.hpp"

#include <cmath>

#include <cstring>

TrackStreamer TheTrackStreamer;
int PrintStreaming = 0;
int DisablePrecullerCounter = 0;
// At -1 DoHoleFilling picks the cheapest method itself; 0 or more forces that method.
// MakeSpaceInPool sets it around one call and puts -1 back.
int ForceHoleFillerMethod = -1;

// A second call while the pool exists does nothing, so the size is fixed until CloseMemoryPool.
void TrackStreamer::InitMemoryPool(int size) {
    if (pMemoryPoolMem || size <= 0)
        return;
    // Rounds up to a multiple of 128: 1000 becomes 1024, and 1024 stays.
    size = (size + 127) & ~127;
    void *block = bMalloc(size, 0x2000);
    if (!block) {
        bReleasePrintf("ERROR: the track-streaming pool of %d bytes cannot be allocated\n", size);
        return;
    }
    // The members are set after the allocation has worked. On failure they stay null, and the
    // methods that test the pool pointer treat the streamer as having no pool.
    pMemoryPoolMem = block;
    MemoryPoolSize = size;
    UserMemoryAllocationSize = 0;
    pMemoryPool = new TSMemoryPool(block, size, "Track Streaming", kPoolNumber);
}

void TrackStreamer::CloseMemoryPool() {
    if (!pMemoryPoolMem)
        return;
    // The pool object goes before the block it manages, and both pointers become null so that
    // InitMemoryPool can run again.
    delete pMemoryPool;
    pMemoryPool = nullptr;
    bFree(pMemoryPoolMem);
    pMemoryPoolMem = nullptr;
    MemoryPoolSize = 0;
    UserMemoryAllocationSize = 0;
}

// The part of the pool left for sections: its size less what user allocations hold. The nodes are
// counted again when the pool reports a change; otherwise the stored sum is used.
int TrackStreamer::GetMemoryPoolSize() {
    if (!pMemoryPool)
        return 0;
    if (pMemoryPool->TakeUpdated())
        UserMemoryAllocationSize = CountUserAllocations(nullptr, nullptr);
    return MemoryPoolSize - UserMemoryAllocationSize;
}

// Adds up the sizes of user allocations and, on the way, looks for one that splits the free
// memory. Both output pointers may be null and are reset before the pool is tested, so they are
// defined even without a pool.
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
        // A block that cannot move, with free memory on both sides, keeps the two holes from ever
        // being joined while it stays. If several do, the last one found is reported.
        // DoHoleFilling gives up when there is one.
        if (!n->CanDefragment() && freeAbove && pMemoryPool->GetNextFreeNode(true, n)) {
            if (fragmented_name)
                *fragmented_name = n->DebugName;
            if (fragmented_loading)
                *fragmented_loading = n->DParams.Loading;
        }
    }
    return total;
}

// Takes the block from the pool when one free stretch is large enough and from other memory
// otherwise. A caller can thus get a block outside the pool, for which the other user-memory
// methods find no node: its size reads as 0 and it cannot be moved.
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
    // The owner's pointer may lie some bytes into its node because of the alignment offset, so it
    // is rounded down to the pool's unit before the lookup.
    const uint32_t offset = bArenaOffset(block) & ~static_cast<uint32_t>(TSMemoryPool::kUnit - 1);
    TSMemoryNode *n = pMemoryPool->FindNode(static_cast<int>(offset));
    return n && n->IsUserAllocation() ? n : nullptr;
}

// The bytes from p to the end of the loaded size, so an offset into the node is taken off. Memory
// outside the pool gives 0.
int TrackStreamer::GetUserMemorySize(const void *p) {
    TSMemoryNode *n = FindUserNode(p);
    return n ? static_cast<int>(static_cast<const uint8_t *>(n->GetAddress(false, n->DParams.LoadedSize)) -
                                static_cast<const uint8_t *>(p))
             : 0;
}

// Registers the function that moves the block and marks it as still loading. SetUserMemoryIsLoaded
// must come after this call, since this one sets the Loading flag again. Blocks outside the pool
// are left alone.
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

// Null when the block has no node or was not made defragmentable; loaded is not written in that
// case.
TrackStreamer::UserMemoryMover TrackStreamer::GetUserMemoryMover(const void *block, bool *loaded) const {
    TSMemoryNode *n = FindUserNode(block);
    if (!n || !n->DParams.Defragmentable)
        return nullptr;
    if (loaded)
        *loaded = !n->DParams.Loading;
    return n->DParams.DefragFunction;
}

// Moves one user block elsewhere in the pool and returns the owner's new pointer. Null means that
// the block is still where it was. The old block is held until the copy is done, so there must be
// room for both at once.
void *TrackStreamer::MoveUserMemory(void *block) {
    TSMemoryNode *n = FindUserNode(block);
    if (!n || !n->CanDefragment() || !n->DParams.DefragFunction)
        return nullptr;
    // Parameters and name are copied out so that the new node gets the same ones and the code
    // below does not read them from the old node.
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
    // The mover gets the bytes from the owner's pointer on: with an owner 16 bytes into a load of
    // 1000, it moves 984 to 16 bytes into the new block. The old node is freed after that, because
    // the mover still reads from it.
    params.DefragFunction(to, block, params.LoadedSize - into);
    pMemoryPool->Free(n->GetAddress(false, 0));
    return to;
}

bool TrackStreamer::IsUserMemory(const void *p) const {
    const char *base = static_cast<const char *>(pMemoryPoolMem);
    const char *q = static_cast<const char *>(p);
    return base && q >= base && q < base + MemoryPoolSize;
}

// Frees memory in steps of rising cost: sections nobody wants, then wanted ones if force_unloading
// is set, then moving blocks together. The answer is about one unbroken stretch, so it can be
// false although enough bytes are free in total.
bool TrackStreamer::MakeSpaceInPool(int size, bool force_unloading, ForceDefragMode mode) {
    if (!pMemoryPool)
        return false;
    if (IsLoadingInProgress()) {
        if (PrintStreaming)
            bReleasePrintf(
                "Somebody called TrackStreamer.MakeSpaceInPool() while it was busy loading.  Use the "
                "async version instead!\n");
        WaitForCurrentLoadingToComplete();
    }
    // Each round must free a section or the loop ends. A size of 0x7FFFFFFF is never reached, so
    // with force_unloading the loop goes on until nothing more can be jettisoned.
    while (bCountFreeMemory(kPoolNumber) < size) {
        if (UnloadLeastRecentlyUsedSection())
            continue;
        if (!force_unloading || !JettisonLeastImportantSection())
            break;
    }
    if (mode == NO_FORCE_DEFRAG) {
        DoHoleFilling(size);
    } else {
        // The target of 0x7FFFFFFF cannot be met either, so the forced method packs until no block
        // is left to move. The global goes back to -1 so that later hole filling chooses its own
        // method.
        ForceHoleFillerMethod = mode == FORCE_DEFRAG_TOP ? 0 : 1;
        DoHoleFilling(0x7FFFFFFF);
        ForceHoleFillerMethod = -1;
    }
    if (size == 0x7FFFFFFF) {
        // Emptying: it worked when no section holds memory any more.
        for (int i = 0; i < NumTrackStreamingSections; ++i)
            if (pTrackStreamingSections[i].Status != TrackStreamingSection::UNLOADED)
                return false;
        return true;
    }
    return bLargestMalloc(kPoolNumber) >= size;
}

namespace {

// Here param is the callback record itself, which carries the size and mode. It must be read
// before the record is used again, which FinishedLoading sees to by calling this function
// directly.
void MakeSpaceInPoolBridge(void *param) {
    CallbackParams *p = static_cast<CallbackParams *>(param);
    TheTrackStreamer.MakeSpaceInPool(p->MakeSpaceInPoolSize, true, p->MakeSpaceInPoolDefragMode);
}

} // namespace

// While loading runs, the work is queued as two loading callbacks, first the one that makes the
// space and then the caller's. They are taken in that order when loading finishes. Otherwise both
// happen before this call returns.
void TrackStreamer::MakeSpaceInPool(int size, void (*callback)(void *), void *param, ForceDefragMode mode) {
    if (IsLoadingInProgress()) {
        if (CallbackParams *p = SetLoadingCallback(MakeSpaceInPoolBridge, nullptr)) {
            // The record is its own parameter, and its address is known only once
            // SetLoadingCallback has returned it, so the parameter is filled in here.
            p->CallbackParam = p;
            p->MakeSpaceInPoolSize = size;
            p->MakeSpaceInPoolDefragMode = mode;
            if (!callback || SetLoadingCallback(callback, param))
                return;
        }
        // No room for the callbacks: the space is made now.
    }
    MakeSpaceInPool(size, true, mode);
    if (callback)
        callback(param);
}

// A null file leaves the region closed, and HandleZoneSwitching does nothing until a later call
// names a stream. The section table must be loaded first, as the boundaries are resolved here.
void TrackStreamer::InitRegion(const char *streamFile, bool splitScreen) {
    RegionOpen = streamFile != nullptr;
    SplitScreen = splitScreen;
    bSafeStrCpy(RegionFilename, streamFile ? streamFile : "", sizeof(RegionFilename));
    ClearCurrentZones();
    ClearStreamingPositions();
    for (StreamingPositionEntry &e : StreamingPositions) {
        e.PredictedZone = 0;
        e.PredictedZoneValidTime = 0;
    }
    // Loading the section table empties the boundary pointers. A section whose boundary is not
    // found keeps a null one and gets loading priority 0.
    ResolveBoundaries();
    if (PrintStreaming)
        bReleasePrintf("TrackStreamer: region \"%s\"%s: %d section(s), %d zone(s), %d path barrier(s), %d "
                       "marker(s), %d track box(es), %d drivable section(s)\n",
                       RegionFilename, SplitScreen ? " (split screen)" : "", NumTrackStreamingSections,
                       TheTrackPathManager.NumZones, TheTrackPathManager.NumBarriers,
                       TrackPositionMarkerList.CountElements(), GetNumTrackOBBs(),
                       TheVisibleSectionManager.DrivableSectionList.CountElements());
}

void TrackStreamer::ResolveBoundaries() {
    for (int i = 0; i < NumTrackStreamingSections; ++i) {
        TrackStreamingSection &s = pTrackStreamingSections[i];
        s.pBoundary.set(
            TheVisibleSectionManager.FindBoundary(GetBoundarySectionNumber(s.SectionNumber, "PSX2")));
    }
}

void RefreshTrackStreamer() {
    TheTrackStreamer.RefreshLoading();
}

void TrackStreamer::CloseRegion() {
    if (PrintStreaming && RegionOpen)
        bReleasePrintf("TrackStreamer: region \"%s\" closed\n", RegionFilename);
    // Unloading comes before the file name is cleared, because messages about sections print the
    // stream's name.
    UnloadEverything();
    RegionOpen = false;
    RegionFilename[0] = '\0';
}

// Brings the streamer back to a state where no section holds memory. Reads are waited for first,
// since they write into pool blocks that are freed below; the wait is bounded by 30000 rounds.
void TrackStreamer::UnloadEverything() {
    // Reads in flight complete first (they always do: failed ones too).
    for (int spins = 0; NumSectionsLoading > 0 && spins < 30000; ++spins) {
        ServiceResourceLoading();
        if (NumSectionsLoading > 0)
            bThreadYield(1);
    }
    // Loaded and activated sections go through UnloadSection, which takes down their chunks and
    // tells the callbacks. Sections that are placed but not read have nothing to take down, and
    // FreeSectionMemory returns their blocks.
    for (int i = 0; i < NumTrackStreamingSections; ++i) {
        TrackStreamingSection &t = pTrackStreamingSections[i];
        if (t.Status == TrackStreamingSection::ACTIVATED || t.Status == TrackStreamingSection::LOADED)
            UnloadSection(&t);
    }
    FreeSectionMemory();
    ClearCurrentZones();
    ClearWantedList();
    for (int i = 0; i < NumTrackStreamingSections; ++i) {
        TrackStreamingSection &t = pTrackStreamingSections[i];
        t.Status = TrackStreamingSection::UNLOADED;
        t.CurrentlyVisible = 0;
        t.pMemory.Offset = 0;
        t.pDiscBundle.Offset = 0;
        t.LoadedSize = 0;
        t.LoadedTime = 0;
    }
    NumSectionsLoaded = NumSectionsActivated = NumSectionsLoading = 0;
}

namespace {

// A player's amounts keep adding while its zone stays: they stop at the
// largest int.
int AddSizes(int sum, int size) {
    // Added in 64 bits, as the sum of two ints may not fit in one: 2000000000 + 500000000 gives
    // 2147483647.
    const int64_t total = static_cast<int64_t>(sum) + size;
    return total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(total);
}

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
    // Written as a subtraction so that the test itself cannot overflow. It needs CompressedSize to
    // be 0 or more, which was checked above.
    if (t.FileOffset > 0x7FFFFFFF - t.CompressedSize)
        return "a range past the largest file";
    return nullptr;
}

} // namespace

// Links the bundle members to their sections and checks the records against the stream. It runs
// after the section table, the bundles or the stream information has loaded, because each of them
// can change the result, and the order in which they arrive then does not matter.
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
            // Member offsets count in units of 128 bytes: offset 3 is byte 384 of the bundle. A
            // number that is not in the section table gives a null pointer, which later keeps the
            // bundle from being read as one.
            DiscBundleSectionMember &member = b->Members[m];
            TrackStreamingSection *t = FindSection(member.SectionNumber);
            if (member.FileOffset < 0 ||
                (t && member.FileOffset * 128 + static_cast<int64_t>(t->Size) > b->FileSize))
                fault = "a member past the end of the bundle";
            // Each member gets its own block: one section twice would lose the first.
            for (int k = 0; t && !fault && k < m; ++k)
                if (b->Members[k].pSection.get() == t)
                    fault = "a section named twice";
            member.pSection.set(t);
        }
        if (!fault)
            continue;
        // The stored name may fill its field without a terminator, so it is copied into a zeroed
        // buffer one byte longer.
        char name[sizeof(b->SectionName) + 1] = {};
        std::memcpy(name, b->SectionName, sizeof(b->SectionName));
        bReleasePrintf("ERROR: TrackStreamer: disc bundle \"%s\" has %s; its sections load singly\n", name,
                       fault);
        // Every member the record holds (the run check put them all inside the chunk).
        for (int m = 0; m < b->NumMembers; ++m)
            b->Members[m].pSection.Offset = 0;
    }
}

// Takes four kinds of chunk and keeps pointers into their data, so a chunk must stay in memory
// until Unloader has been called for it. The answer is 1 for these ids even when the data is
// refused.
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
        // The wanted list points into the table it replaces.
        ClearWantedList();
        TrackStreamingSection *sections = reinterpret_cast<TrackStreamingSection *>(data);
        const int count = size / static_cast<int>(sizeof(TrackStreamingSection));
        int64_t total = 0;
        // The table is checked in full before a record is changed or the pointer replaced, so a
        // refused one leaves the previous table in use.
        for (int i = 0; i < count; ++i) {
            if (const char *fault = SectionFault(sections[i])) {
                bReleasePrintf("ERROR: TrackStreamer: section %d has %s; the section table is refused\n",
                               sections[i].SectionNumber, fault);
                return 1;
            }
            total += sections[i].Size;
        }
        // The amounts to load add sizes up in an int.
        if (total > 0x7FFFFFFF) {
            bReleasePrintf(
                "ERROR: TrackStreamer: the sections' sizes add up to %lld bytes, past 2 GB; the section "
                "table is refused\n",
                static_cast<long long>(total));
            return 1;
        }
        for (int i = 0; i < count; ++i) {
            // The run-time half belongs to the streamer, whatever the file holds.
            TrackStreamingSection &t = sections[i];
            // The name is used as text, so its last byte is made a terminator whatever the file
            // held.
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
        // Bundles loaded earlier still point into the old table, or nowhere, and are linked to the
        // new one here.
        ResolveDiscBundles();
    } else if (id == BCHUNK_TRACKSTREAMER_DISC_BUNDLES) {
        // Records follow one another up to the end; one running past it ends the run there.
        char *at = data;
        char *const end = data + size;
        // The fixed part of a record must fit before NumMembers can be read, and that number then
        // gives the full length. Records before a bad one are kept; the run ends at the last good
        // one.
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
        // The second pointer is one past the last record and serves as the end of the walks, not
        // as a record.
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

// Drops the pointers into the chunk that is going away.
int TrackStreamer::Unloader(bChunk *chunk) {
    switch (chunk->GetID()) {
    case BCHUNK_TRACKSTREAMER_SECTIONS:
        // The sections are unloaded while the table still exists, because UnloadEverything walks
        // it.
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

// The loaders are static, so they are built on the first call and live until the program ends;
// later calls add nothing. Several chunk ids share one loader function, which tells them apart by
// id.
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
    static bChunkLoader visible(BCHUNK_VISIBLE_SECTIONS, LoaderVisibleSections, UnloaderVisibleSections);
    static bChunkLoader overlays(BCHUNK_VISIBLE_SECTION_OVERLAY, LoaderVisibleSections,
                                 UnloaderVisibleSections);
}

// For a player put at a place rather than driven there: the velocity is zero, so no look-ahead
// takes place, and the refresh flag makes the next HandleZoneSwitching switch zones even if the
// zone is the same.
void TrackStreamer::SetStreamingPosition(int player, const bVector3 *position) {
    if (player < 0 || player >= kNumPlayers || !position)
        return;
    StreamingPositionEntry &e = StreamingPositions[player];
    e.Position = *position;
    e.Position2D = bVector2(position->x, position->y);
    e.Velocity = e.Direction = bVector3(0, 0, 0);
    e.Velocity2D = e.Direction2D = bVector2(0, 0);
    e.PositionSet = true;
    e.Predicted = false;
    e.PredictedZone = 0;
    e.PredictedZoneValidTime = -1;
    CurrentZoneNeedsRefreshing = true;
}

// For a moving player: unlike SetStreamingPosition it does not force a refresh, so a switch
// happens only when the zone worked out from the position and velocity differs. All three vectors
// are needed; with a null one the old state stays.
void TrackStreamer::PredictStreamingPosition(int player, const bVector3 *position, const bVector3 *velocity,
                                             const bVector3 *direction, bool) {
    if (player < 0 || player >= kNumPlayers || !position || !velocity || !direction)
        return;
    StreamingPositionEntry &e = StreamingPositions[player];
    e.Position = *position;
    e.Velocity = *velocity;
    e.Direction = *direction;
    e.Position2D = bVector2(position->x, position->y);
    e.Velocity2D = bVector2(velocity->x, velocity->y);
    e.Direction2D = bVector2(direction->x, direction->y);
    e.PositionSet = true;
    e.Predicted = true;
}

void TrackStreamer::ClearStreamingPositions() {
    for (StreamingPositionEntry &e : StreamingPositions)
        e.PositionSet = false;
}

// Clears the visible bits through the list before the list is emptied. A section counts as listed
// when CurrentlyVisible is not 0, so bits left behind would keep it from being added again.
void TrackStreamer::ClearWantedList() {
    for (int i = 0; i < NumCurrentStreamingSections; ++i)
        CurrentStreamingSections[i]->CurrentlyVisible = 0;
    NumCurrentStreamingSections = 0;
    std::memset(CurrentVisibleSectionTable, 0, sizeof(CurrentVisibleSectionTable));
}

// When the table is full, the new callback is not added.
void TrackStreamer::AddSectionActivateCallback(SectionActivateCallback callback) {
    if (fNumSectionActivateCallbacks < kMaxSectionActivateCallbacks)
        fSectionActivateCallback[fNumSectionActivateCallbacks++] = callback;
}

// The last entry fills the gap, so the table stays without holes, which NotifySectionActivation
// needs, but the order of the callbacks can change. The index stays put after a removal because
// the entry moved in has to be tested too.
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

// Section numbers hold 100 per letter: 312 is letter 'C', index 12. If 312 is not in the table but
// 312 + ScenerySectionLODOffset is, that number is returned. Other letters, and indexes outside
// the range, come back unchanged.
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

namespace {

// Above this speed GetPredictedZone does not look ahead and CheckLoadingBar does not ask for the
// bar.
constexpr float kFastestPredicted = 178.8109f;
// A zone change across more than this distance counts as a far load.
constexpr float kFarSwitch = 30.0f;

float Length2(const bVector2 &v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

float Length3(const bVector3 &v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// True for the numbers 100 to 1099, which map to the letters 'A' to 'J'.
bool IsDrivableLetter(int number) {
    const int letter = number / 100 + 64;
    return letter >= 'A' && letter <= 'J';
}

// 2500 / 100 + 64 is 89, the letter 'Y'. In the same way 2400 gives 'X', 2300 'W' and 2100 'U'.
int SectionLetter(int number) {
    return number / 100 + 64;
}

} // namespace

// Forgets the zones and stops the loading cycle, but does not free the memory of sections. Zone 0
// stands for none, and the first load after this counts as far.
void TrackStreamer::ClearCurrentZones() {
    for (StreamingPositionEntry &e : StreamingPositions) {
        e.CurrentZone = 0;
        e.BeginLoadingTime = 0.0f;
        e.BeginLoadingPosition = bVector2(0, 0);
        e.NumSectionsToLoad = e.AmountToLoad = e.NumSectionsLoaded = e.AmountLoaded = 0;
    }
    LoadingPhase = LOADING_IDLE;
    LoadingBacklog = 0.0f;
    CurrentZoneOutOfMemory = CurrentZoneAllocatedButIncomplete = CurrentZoneNonReplayLoad = false;
    StartLoadingTime = 0.0f;
    MemorySafetyMargin = AmountJettisoned = NumJettisonedSections = 0;
    std::memset(JettisonedSections, 0, sizeof(JettisonedSections));
    CurrentZoneFarLoad = true;
    CurrentZoneName[0] = 0;
    ClearWantedList();
}

// Switches zones now, even when no player has changed zone. The time of -1 lets
// DetermineCurrentZones treat a changed prediction as settled at once.
void TrackStreamer::RefreshLoading() {
    CurrentZoneNeedsRefreshing = true;
    for (StreamingPositionEntry &e : StreamingPositions)
        e.PredictedZoneValidTime = -1;
    HandleZoneSwitching();
}

bool TrackStreamer::IsSectionWanted(int number) const {
    if (number < 0 || number >= 2800)
        return false;
    // One bit for each section number: 2503 is bit 7 of byte 312. The table holds the numbers as
    // they were asked for, before a split-screen replacement and whether or not such a section
    // exists.
    return (CurrentVisibleSectionTable[number / 8] >> (number % 8)) & 1;
}

// Gives the section whose surroundings should be loaded. A prediction zone at the player's
// position names up to four sections; if the point ahead lies in one of them, that section is the
// answer before the player gets there. Without such a match it is the section the player is in, or
// 0 outside all of them. If several zones match, the last one decides.
int TrackStreamer::GetPredictedZone(const StreamingPositionEntry &e) {
    const float speed = Length3(e.Velocity);
    int prediction = 0;
    for (TrackPathZone *z =
             TheTrackPathManager.FindZone(&e.Position2D, TRACK_PATH_ZONE_STREAMER_PREDICTION, nullptr);
         z; z = TheTrackPathManager.FindZone(&e.Position2D, TRACK_PATH_ZONE_STREAMER_PREDICTION, z)) {
        // The sign of Elevation tells which side the zone covers. At 20 a player below 20 is
        // passed over, at -20 a player above 20, and 0 sets no limit.
        if ((z->Elevation > 0.0f && e.Position.z < z->Elevation) ||
            (z->Elevation < 0.0f && e.Position.z > -z->Elevation))
            continue;
        bVector3 ahead = e.Position;
        if (speed <= kFastestPredicted) {
            // At most 100 units ahead.
            const float t = 1.5f * speed > 100.0f ? 100.0f / speed : 1.5f;
            ahead = bVector3(e.Position.x + e.Velocity.x * t, e.Position.y + e.Velocity.y * t,
                             e.Position.z + e.Velocity.z * t);
        }
        DrivableScenerySection *d = TheVisibleSectionManager.FindDrivableSection(&ahead);
        if (!d)
            continue;
        // The list of sections ends at the first 0 or after four entries.
        for (int i = 0; i < 4 && z->Data[i] != 0; ++i)
            if (z->Data[i] == d->SectionNumber)
                prediction = d->SectionNumber;
    }
    if (prediction)
        return prediction;
    DrivableScenerySection *here = TheVisibleSectionManager.FindDrivableSection(&e.Position);
    return here ? here->SectionNumber : 0;
}

// Writes one zone per player and tells whether a switch is due. PredictedZoneValidTime counts the
// calls for which a prediction has held.
bool TrackStreamer::DetermineCurrentZones(int16_t *zones) {
    bool changed = false;
    for (int p = 0; p < kNumPlayers; ++p) {
        StreamingPositionEntry &e = StreamingPositions[p];
        // A player without a position gets -1. That differs from the 0 left by ClearCurrentZones,
        // so it counts as one change and is then settled.
        const int z = e.PositionSet ? GetPredictedZone(e) : -1;
        if (z == e.PredictedZone) {
            ++e.PredictedZoneValidTime;
        } else {
            // A time of -1 comes from SetStreamingPosition or RefreshLoading, and the new zone
            // then counts as long settled; otherwise the count starts at 1.
            e.PredictedZoneValidTime = e.PredictedZoneValidTime == -1 ? 1000 : 1;
            e.PredictedZone = static_cast<int16_t>(z);
        }
        zones[p] = static_cast<int16_t>(z);
        changed = changed || z != e.CurrentZone;
    }
    return changed || CurrentZoneNeedsRefreshing;
}

void TrackStreamer::HandleZoneSwitching() {
    // Before the region is opened its stream has no name to read from.
    if (mZoneSwitchingDisabledBy || !pMemoryPool || !RegionOpen)
        return;
    int16_t zones[kNumPlayers];
    if (DetermineCurrentZones(zones))
        SwitchZones(zones);
}

// Starts the loading cycle over for the new zones. The order matters: the wanted list is built
// first, then sections that are no longer in it are taken down and unused placements returned, and
// last the priorities and the backlog are worked out from the new list.
void TrackStreamer::SwitchZones(const int16_t *zones) {
    StartLoadingTime = GetDebugRealTime();
    CurrentZoneNeedsRefreshing = false;
    VisibleSectionManager &v = TheVisibleSectionManager;
    for (int p = 0; p < kNumPlayers; ++p) {
        StreamingPositionEntry &e = StreamingPositions[p];
        if (zones[p] == e.CurrentZone)
            continue;
        const VisibleSectionBoundary *from = v.FindBoundary(e.CurrentZone);
        const VisibleSectionBoundary *to = v.FindBoundary(zones[p]);
        // The distance is the smallest one from a corner of the old boundary to the new boundary.
        // Neighbours with a corner 12 apart do not make a far load; when a boundary is missing or
        // a zone is 0 or -1, the value stays at 10000 and does.
        float far = 10000.0f;
        if (from && to && e.CurrentZone > 0 && zones[p] > 0) {
            far = 999.0f;
            for (int i = 0; i < from->NumPoints; ++i) {
                const float d = to->GetDistanceOutside(&from->GetPoints()[i], 999.0f);
                if (d < far)
                    far = d;
            }
        }
        if (far > kFarSwitch)
            CurrentZoneFarLoad = true;
        e.BeginLoadingPosition = e.Position2D;
        e.CurrentZone = zones[p];
        e.BeginLoadingTime = GetDebugRealTime();
        e.NumSectionsToLoad = e.AmountToLoad = e.NumSectionsLoaded = e.AmountLoaded = 0;
    }
    bSafeStrCpy(CurrentZoneName, GetScenerySectionName(StreamingPositions[0].CurrentZone),
                sizeof(CurrentZoneName));
    if (StreamingPositions[1].CurrentZone > 0) {
        // Printed into a second buffer, because CurrentZoneName is itself an argument and must not
        // be the destination as well.
        char both[sizeof(CurrentZoneName)];
        bSNPrintf(both, sizeof(both), "%s - %s", CurrentZoneName,
                  GetScenerySectionName(StreamingPositions[1].CurrentZone));
        bSafeStrCpy(CurrentZoneName, both, sizeof(CurrentZoneName));
    }
    DetermineStreamingSections();
    // Drivable and regular sections nobody wants any more go at once; the
    // texture and geometry ones wait for their phases.
    bool unactivated = false;
    // Fixups are held back during the loop and run once afterwards, not for each section.
    ++PostLoadFixupDisabled;
    for (int i = 0; i < NumTrackStreamingSections; ++i) {
        TrackStreamingSection *s = &pTrackStreamingSections[i];
        const int letter = SectionLetter(s->SectionNumber);
        if (s->Status == TrackStreamingSection::ACTIVATED && s->CurrentlyVisible == 0 && letter != 'Y' &&
            letter != 'W' && letter != 'X' && letter != 'U') {
            UnactivateSection(s);
            unactivated = true;
        }
    }
    --PostLoadFixupDisabled;
    if (unactivated) {
        PostLoadFixup();
        // UnloadSection has to wait for rendering when a section was taken down in the same frame.
        // Letting the next HandleLoading do nothing puts the freeing off to a later service.
        SkipNextHandleLoad = true;
    }
    FreeSectionMemory();
    // Sections whose read failed get another try after a zone switch.
    std::memset(mFailedSectionTable, 0, sizeof(mFailedSectionTable));
    NumSectionsFailed = 0;
    SetLoadingPhase(ALLOCATING_TEXTURE_SECTIONS);
    CurrentZoneOutOfMemory = CurrentZoneAllocatedButIncomplete = false;
    MemorySafetyMargin = AmountJettisoned = NumJettisonedSections = 0;
    std::memset(JettisonedSections, 0, sizeof(JettisonedSections));
    AssignLoadingPriority();
    CalculateLoadingBacklog();
    ++NumZoneSwitches;
    if (PrintStreaming)
        bReleasePrintf("TrackStreamer: zone %s: %d section(s) wanted, backlog %.2f s%s\n", CurrentZoneName,
                       NumCurrentStreamingSections, static_cast<double>(LoadingBacklog),
                       CurrentZoneFarLoad ? " (far)" : "");
}

// Builds the wanted list in two rounds: sections wanted wherever the players are, then those of
// each player's zone. The visible bits record which player wants a section, so one wanted by both
// is listed once.
void TrackStreamer::DetermineStreamingSections() {
    ClearWantedList();
    mWantedListFullReported = false;
    int list[kMaxSectionList];
    int n = 0;
    for (int s : {2500, 2400, 2600})
        list[n++] = s;
    // Race-specific sections stream while their scenery group is enabled.
    n += GetEnabledRaceSpecificSections(list + n, kMaxSectionList - n);
    for (int s : KeepSectionTable)
        if (s != 0 && n < kMaxSectionList)
            list[n++] = s;
    for (int p = 0; p < kNumPlayers; ++p) {
        // AddCurrentStreamingSections replaces numbers in the list it is given when the screen is
        // split, so each player gets a fresh copy.
        int copy[kMaxSectionList];
        std::memcpy(copy, list, sizeof(int) * n);
        AddCurrentStreamingSections(copy, n, p);
    }
    VisibleSectionManager &v = TheVisibleSectionManager;
    for (int p = 0; p < kNumPlayers; ++p) {
        const int zone = StreamingPositions[p].CurrentZone;
        if (zone <= 0)
            continue;
        int count = 0;
        // A loading section for the zone decides what to load; without one, the sections visible
        // from the drivable section are taken.
        if (LoadingSection *l = v.FindLoadingSection(zone)) {
            count = v.GetSectionsToLoad(l, list, kMaxSectionList);
        } else if (DrivableScenerySection *d = v.FindDrivableSection(zone)) {
            for (int i = 0; i < d->NumVisibleSections && count < kMaxSectionList; ++i)
                list[count++] = d->VisibleSections()[i];
        }
        AddCurrentStreamingSections(list, count, p);
    }
}

void TrackStreamer::AddCurrentStreamingSections(int *list, int count, int player) {
    int dropped = 0;
    for (int i = 0; i < count; ++i) {
        int n = list[i];
        // The bit is set for the number as asked, before the line below may replace it.
        if (n >= 0 && n < 2800)
            CurrentVisibleSectionTable[n / 8] |= static_cast<uint8_t>(1u << (n % 8));
        if (SplitScreen)
            list[i] = n = Get2PlayerSectionNumber(n);
        TrackStreamingSection *s = FindSection(n);
        if (!s)
            continue;
        // Updated even when the list turns out to be full. UnloadLeastRecentlyUsedSection uses it
        // to pick the section unneeded for the longest time.
        s->LastNeededTimestamp = RealTimeFrames;
        if (s->CurrentlyVisible == 0) {
            if (NumCurrentStreamingSections >= kMaxWantedSections) {
                ++dropped;
                continue;
            }
            CurrentStreamingSections[NumCurrentStreamingSections++] = s;
        }
        // The first player has bit 1 and the second bit 2, so 3 means both. A section counts
        // toward a player's amount once, when the bit is new, and only if it is not in memory yet.
        const int bit = 1 << player;
        if (!(s->CurrentlyVisible & bit)) {
            s->CurrentlyVisible = static_cast<int8_t>(s->CurrentlyVisible | bit);
            if (s->Status < TrackStreamingSection::LOADED) {
                ++StreamingPositions[player].NumSectionsToLoad;
                StreamingPositions[player].AmountToLoad =
                    AddSizes(StreamingPositions[player].AmountToLoad, s->Size);
            }
        }
    }
    if (dropped && !mWantedListFullReported) {
        mWantedListFullReported = true;
        bReleasePrintf("ERROR: TrackStreamer: zone %s wants more than %d sections; %d left out\n",
                       CurrentZoneName, kMaxWantedSections, dropped);
    }
}

// Sorts a section into 0 (near), 1 or 2 (far) by its distance from where the player will be in one
// second, with sections ahead counted as nearer. For jettisoning a speed of 100 and the facing
// direction stand in for the velocity, so a standing player still gets different answers.
int TrackStreamer::GetLoadingPriority(const TrackStreamingSection *section, const StreamingPositionEntry &e,
                                      bool calculating_jettison) const {
    const VisibleSectionBoundary *b = static_cast<const VisibleSectionBoundary *>(section->pBoundary.get());
    if (!b)
        return 0;
    const float speed = calculating_jettison ? 100.0f : Length3(e.Velocity);
    if (speed < 1.0f)
        return 0;
    const bVector2 point(e.Position2D.x + e.Velocity2D.x, e.Position2D.y + e.Velocity2D.y);
    const float d = b->GetDistanceOutside(&point, 999.0f);
    bVector2 heading = calculating_jettison ? e.Direction2D : e.Velocity2D;
    const float hl = Length2(heading);
    heading = hl > 0.0f ? bVector2(heading.x / hl, heading.y / hl) : bVector2(0, 0);
    bVector2 to(b->Centre.x - point.x, b->Centre.y - point.y);
    const float tl = Length2(to);
    to = tl > 0.0f ? bVector2(to.x / tl, to.y / tl) : bVector2(0, 0);
    float dot = heading.x * to.x + heading.y * to.y;
    // Rounding can carry the product of two unit vectors slightly past 1, outside the range of the
    // arcsine.
    dot = dot > 1.0f ? 1.0f : (dot < -1.0f ? -1.0f : dot);
    // A quarter turn less the arcsine is the angle between the heading and the section, with 65536
    // to the turn: 0 for straight ahead, 0x4000 for sideways.
    const int a16 = (0x4000 - static_cast<int>(bASin(dot))) & 0xFFFF;
    float angle = static_cast<float>(a16) * (360.0f / 65536.0f);
    angle = angle < 20.0f ? 20.0f : (angle > 90.0f ? 90.0f : angle);
    const float a = (90.0f - angle) / 70.0f;
    const float s = speed / 60.0f < 1.0f ? speed / 60.0f : 1.0f;
    // At distance 150 and speed 60, a section straight ahead has a = 1 and s = 1, so 150 * 0.33 /
    // 75 = 0.66 gives 0. One to the side has a = 0, and 150 / 75 gives 2.
    const int priority = static_cast<int>(d * (1.0f - 0.67f * a * s) / 75.0f);
    return priority < 0 ? 0 : (priority > 2 ? 2 : priority);
}

void TrackStreamer::AssignLoadingPriority() {
    for (int i = 0; i < NumCurrentStreamingSections; ++i) {
        TrackStreamingSection *s = CurrentStreamingSections[i];
        int p = 99;
        for (int player = 0; player < kNumPlayers; ++player)
            if (s->CurrentlyVisible & (1 << player)) {
                // Of the players who want the section, the one for whom it is most urgent decides.
                const int q = GetLoadingPriority(s, StreamingPositions[player], false);
                if (q < p)
                    p = q;
            }
        // The distance class outweighs SectionPriority while that stays below 100000: class 1 with
        // 250 gives 100250, behind class 0 with 99999. The smallest value loads first.
        s->LoadingPriority = p * 100000 + s->SectionPriority;
    }
}

// Estimates the seconds needed to load what is still missing.
void TrackStreamer::CalculateLoadingBacklog() {
    float backlog = 0.0f;
    for (int i = 0; i < NumCurrentStreamingSections; ++i) {
        const TrackStreamingSection *s = CurrentStreamingSections[i];
        if (s->CurrentlyVisible == 0 || s->Status == TrackStreamingSection::LOADED ||
            s->Status == TrackStreamingSection::ACTIVATED)
            continue;
        // 512 KB take 512 * 0.0004 + 0.2 = 0.4048 s, the 0.2 being a fixed cost per section. A
        // BaseLoadingPriority of 1 cuts that to 0.16 s, and 2 to 0.08 s.
        float t = static_cast<float>(s->Size / 1024) * 0.0004f + 0.2f;
        if (s->BaseLoadingPriority == 1)
            t *= 0.4f;
        else if (s->BaseLoadingPriority == 2)
            t *= 0.2f;
        backlog += t;
    }
    LoadingBacklog = backlog;
}

// Tells whether a player is about to reach a drivable section that is not active yet.
bool TrackStreamer::CheckLoadingBar() {
    float closest = 999.0f;
    for (int p = 0; p < kNumPlayers; ++p) {
        StreamingPositionEntry &e = StreamingPositions[p];
        if (!LoadingBarUp) {
            // While the bar is up, the stored position and velocity are not updated, so the
            // decision is still made for the place where it came up.
            e.LoadingBarPosition2D = e.Position2D;
            e.LoadingBarVelocity2D = e.Velocity2D;
        }
        if (!IsLoadingInProgress())
            break;
        const float speed = Length2(e.LoadingBarVelocity2D);
        // The loop ends here for the remaining players too. If no distance has been found by then,
        // closest is still 999 and the bar goes down.
        if (CurrentZoneFarLoad || !e.PositionSet || speed == 0.0f || speed > kFastestPredicted)
            break;
        const bVector2 at = e.LoadingBarPosition2D;
        const bVector2 later(at.x + 0.01f * e.LoadingBarVelocity2D.x,
                             at.y + 0.01f * e.LoadingBarVelocity2D.y);
        for (int i = 0; i < NumCurrentStreamingSections; ++i) {
            const TrackStreamingSection *s = CurrentStreamingSections[i];
            const auto *b = static_cast<const VisibleSectionBoundary *>(s->pBoundary.get());
            const int index = s->SectionNumber % 100;
            if (!b || !IsDrivableLetter(s->SectionNumber) || index < 1 ||
                index >= 2 * ScenerySectionLODOffset || s->Status == TrackStreamingSection::ACTIVATED)
                continue;
            const float d1 = b->GetDistanceOutside(&at, 999.0f);
            const float d2 = b->GetDistanceOutside(&later, 999.0f);
            // Two distances 0.01 s apart give the closing speed, and d is the distance expected in
            // 0.2 s. At 20 units and 80 per second d2 is 19.2, so d = 20 - 0.8 * 100 * 0.2 = 4,
            // which is under the limit of 5.
            const float d = d1 - (d1 - d2) * 100.0f * 0.2f;
            if (d < closest)
                closest = d;
        }
    }
    LoadingBarUp = closest < 5.0f;
    return LoadingBarUp;
}

// Switches zones if needed, then adds up the sizes of wanted drivable sections that have not been
// marked as rendered since the last call. Clearing the marks starts the next span.
void TrackStreamer::ServiceGameState() {
    HandleZoneSwitching();
    AmountNotRendered = 0;
    for (int i = 0; i < NumCurrentStreamingSections; ++i) {
        TrackStreamingSection *s = CurrentStreamingSections[i];
        if (IsDrivableLetter(s->SectionNumber) && !s->WasRendered)
            AmountNotRendered += s->Size;
        s->WasRendered = 0;
    }
}

// Loading cycle.

const char *GetLoadingPhaseName(int phase) {
    // Indexed by phase, so the order must follow the enum.
    static const char *const kNames[NUM_LOADING_PHASES] = {"LOADING_IDLE",
                                                           "ALLOCATING_TEXTURE_SECTIONS",
                                                           "LOADING_TEXTURE_SECTIONS",
                                                           "ALLOCATING_GEOMETRY_SECTIONS",
                                                           "LOADING_GEOMETRY_SECTIONS",
                                                           "ALLOCATING_REGULAR_SECTIONS",
                                                           "LOADING_REGULAR_SECTIONS"};
    return phase >= 0 && phase < NUM_LOADING_PHASES ? kNames[phase] : "?";
}

const char *TrackStreamer::GetStreamFilename(int file_type) const {
    // Only the region's stream is ever named.
    return file_type == TRACK_STREAMING_FILE_REGION && RegionOpen ? RegionFilename : "";
}

// Fills the free list on first use. Both the method that takes records and the one that returns
// them call this first.
void TrackStreamer::PrepareCallbacks() {
    if (mCallbacksReady)
        return;
    mCallbacksReady = true;
    for (CallbackParams &p : CallbackParamsStorage)
        InActiveCallbackList.AddTail(&p);
}

// Queues a callback for the end of the loading cycle. The returned record stays on the active list
// until FinishedLoading, and the caller may still fill in its fields. Null means that the records
// are all in use and nothing was queued.
CallbackParams *TrackStreamer::SetLoadingCallback(void (*callback)(void *), void *param) {
    PrepareCallbacks();
    if (InActiveCallbackList.IsEmpty()) {
        bReleasePrintf("ERROR: TrackStreamer: a seventh loading callback is refused\n");
        return nullptr;
    }
    CallbackParams *p = static_cast<CallbackParams *>(InActiveCallbackList.RemoveHead());
    p->pCallback = callback;
    p->CallbackParam = param;
    p->MakeSpaceInPoolSize = 0;
    p->MakeSpaceInPoolDefragMode = NO_FORCE_DEFRAG;
    ActiveCallbackList.AddTail(p);
    ++NumActiveCallbacks;
    return p;
}

// Outside the idle and regular-loading phases, queued reads below the default priority have to
// wait.
void TrackStreamer::SetLoadingPhase(eLoadingPhase phase) {
    LoadingPhase = phase;
    SetQueuedFileMinPriority(
        phase == LOADING_IDLE || phase == LOADING_REGULAR_SECTIONS ? 0 : QueuedFileDefaultPriority);
}

bool TrackStreamer::AreAllSectionsActivated() {
    if (LoadingPhase != LOADING_IDLE)
        return false;
    // Sections that found no memory or could not be read count as dealt with, otherwise one of
    // them would keep the answer false until the next zone switch.
    if (NumSectionsActivated + NumSectionsOutOfMemory + NumSectionsFailed < NumCurrentStreamingSections)
        return false;
    return !pMemoryPool || !pMemoryPool->AreUserAllocationsLoading();
}

// Drives the loading cycle itself until it is done. It gives up after 30 s without progress, so a
// caller cannot take it for granted that loading has ended on return.
void TrackStreamer::WaitForCurrentLoadingToComplete() {
    float last = GetDebugRealTime();
    int progress = -1;
    while (IsLoadingInProgress()) {
        HandleLoading();
        ServiceResourceLoading();
        // One number that changes with each kind of progress: 3 activated, 5 loaded and phase 2
        // give 3052.
        const int now = NumSectionsActivated * 1000 + NumSectionsLoaded * 10 + LoadingPhase;
        if (now != progress) {
            progress = now;
            last = GetDebugRealTime();
        } else if (GetDebugRealTime() - last > 30.0f) {
            bReleasePrintf("ERROR: TrackStreamer: loading of zone %s made no progress for 30 s (phase %s); "
                           "not waiting for it\n",
                           CurrentZoneName, GetLoadingPhaseName(LoadingPhase));
            return;
        }
        if (IsLoadingInProgress())
            bThreadYield(8);
    }
}

void TrackStreamer::BlockUntilLoadingComplete() {
    RefreshLoading();
    WaitForCurrentLoadingToComplete();
}

// Tells which sections AllocateSectionMemory places in the current phase. The five numbers here
// belong to whichever phase comes first; the regular phase takes whatever is left.
bool TrackStreamer::IsPhaseSection(int number) const {
    if (number == 2100 || number == 2300 || number == 2400 || number == 2500 || number == 2600)
        return true;
    const int letter = SectionLetter(number);
    switch (LoadingPhase) {
    case ALLOCATING_TEXTURE_SECTIONS:
        return letter == 'Y' || letter == 'W';
    case ALLOCATING_GEOMETRY_SECTIONS:
        return letter == 'X' || letter == 'U';
    case ALLOCATING_REGULAR_SECTIONS:
        return true;
    default:
        return false;
    }
}

// Moves the loading cycle on as far as it can without waiting. It alternates between placing a
// kind of section and reading it, and each step to phase + 1 relies on the order of the enum. Call
// it until the phase is idle; each return means that it has to wait for reads or for the next
// service.
void TrackStreamer::HandleLoading() {
    for (;;) {
        if (SkipNextHandleLoad) {
            SkipNextHandleLoad = false;
            return;
        }
        if (LoadingPhase == LOADING_IDLE)
            return;
        if (LoadingPhase == LOADING_TEXTURE_SECTIONS || LoadingPhase == LOADING_GEOMETRY_SECTIONS ||
            LoadingPhase == LOADING_REGULAR_SECTIONS) {
            StartLoadingSections();
            // With no reads left the phase is complete. The next one is an allocating phase, which
            // the code below goes into in the same pass; the last one ends the cycle.
            if (NumSectionsLoading == 0) {
                if (LoadingPhase == LOADING_REGULAR_SECTIONS) {
                    FinishedLoading();
                    return;
                }
                SetLoadingPhase(static_cast<eLoadingPhase>(LoadingPhase + 1));
            }
        }
        // Placing can move blocks about in the pool, so it has to wait until no read is writing
        // into one.
        if (!(LoadingPhase == ALLOCATING_TEXTURE_SECTIONS || LoadingPhase == ALLOCATING_GEOMETRY_SECTIONS ||
              LoadingPhase == ALLOCATING_REGULAR_SECTIONS) ||
            NumSectionsLoading != 0)
            return;
        // The previous kind's sections nobody wants go before the next kind is placed.
        bool unactivated = false;
        for (int i = 0; i < NumTrackStreamingSections; ++i) {
            TrackStreamingSection *s = &pTrackStreamingSections[i];
            const int letter = SectionLetter(s->SectionNumber);
            const bool previous =
                (LoadingPhase == ALLOCATING_GEOMETRY_SECTIONS && (letter == 'Y' || letter == 'W')) ||
                (LoadingPhase == ALLOCATING_REGULAR_SECTIONS && (letter == 'X' || letter == 'U'));
            if (previous && s->Status == TrackStreamingSection::ACTIVATED && s->CurrentlyVisible == 0) {
                UnactivateSection(s);
                unactivated = true;
            }
        }
        if (unactivated) {
            // As after a zone switch, the memory of the sections just taken down is freed on a
            // later service.
            SkipNextHandleLoad = true;
            return;
        }
        ++PostLoadFixupDisabled;
        const bool allocated = HandleMemoryAllocation();
        --PostLoadFixupDisabled;
        if (NumSectionsMoved > 0)
            PostLoadFixup();
        // The pass has moved a lot of blocks and stopped early; the phase stays the same, so the
        // next service goes on with it.
        if (!allocated)
            return;
        SetLoadingPhase(static_cast<eLoadingPhase>(LoadingPhase + 1));
        // Sections jettisoned while textures or geometry were placed return to the list here, so
        // the next placing phase can consider them again.
        if (LoadingPhase == LOADING_TEXTURE_SECTIONS || LoadingPhase == LOADING_GEOMETRY_SECTIONS)
            UnJettisonSections();
    }
}

// Starts reads until the limit is reached or nothing is waiting. Starting a read changes the
// section's status from ALLOCATED, even if it fails at once, so the loop does not pick the same
// one twice.
void TrackStreamer::StartLoadingSections() {
    while (NumSectionsLoading < kMaxReadsInFlight) {
        TrackStreamingSection *pick = nullptr;
        int best = 0;
        for (int i = 0; i < NumCurrentStreamingSections; ++i) {
            TrackStreamingSection *s = CurrentStreamingSections[i];
            // A section still in memory from an earlier zone is activated again without a read.
            if (s->Status == TrackStreamingSection::LOADED) {
                ActivateSection(s);
                continue;
            }
            if (s->Status != TrackStreamingSection::ALLOCATED)
                continue;
            // Members of a bundle go first: -1 is below the priorities that AssignLoadingPriority
            // builds from its classes, and one read brings in several sections.
            const int key = s->pDiscBundle.get() ? -1 : s->LoadingPriority;
            if (!pick || key < best) {
                pick = s;
                best = key;
            }
        }
        if (!pick)
            return;
        if (DiscBundleSection *b = static_cast<DiscBundleSection *>(pick->pDiscBundle.get()))
            LoadDiscBundle(b);
        else
            LoadSection(pick);
    }
}

namespace {

void SectionLoadedBridge(void *section, int result) {
    TheTrackStreamer.SectionLoadedCallback(static_cast<TrackStreamingSection *>(section), result);
}

void DiscBundleLoadedBridge(void *bundle, int result) {
    TheTrackStreamer.DiscBundleLoadedCallback(static_cast<DiscBundleSection *>(bundle), result);
}

// The section's name in messages: "<stream> section <name>".
const char *SectionMessageName(const TrackStreamer &t, const TrackStreamingSection *s) {
    // The buffer is shared between calls, so the text holds until the next one, and two names
    // cannot go into the same message.
    static char name[96];
    char section[9];
    std::memcpy(section, s->SectionName, 8);
    section[8] = 0;
    bSNPrintf(name, sizeof(name), "%s section %s", t.GetStreamFilename(s->FileType), section);
    return name;
}

} // namespace

// Returns the section's memory and marks it as failed. The mark keeps AllocateSectionMemory from
// placing it again in this zone, which would repeat the failing read. The callers have already
// taken the read off NumSectionsLoading.
void TrackStreamer::FailSection(TrackStreamingSection *s, const char *fault) {
    bReleasePrintf("ERROR: TrackStreamer: %s: %s; not read again before the next zone switch\n",
                   SectionMessageName(*this, s), fault);
    if (void *p = s->pMemory.get())
        pMemoryPool->Free(p);
    s->pMemory.Offset = 0;
    s->pDiscBundle.Offset = 0;
    s->Status = TrackStreamingSection::UNLOADED;
    s->LoadedSize = 0;
    if (s->SectionNumber >= 0 && s->SectionNumber < 2800)
        mFailedSectionTable[s->SectionNumber / 8] |= static_cast<uint8_t>(1u << (s->SectionNumber % 8));
    ++NumSectionsFailed;
}

void TrackStreamer::LoadSection(TrackStreamingSection *s) {
    s->Status = TrackStreamingSection::LOADING;
    ++NumSectionsLoading;
    const char *file = GetStreamFilename(s->FileType);
    // Without stream information the size is unknown, and the largest int lets the range test
    // pass.
    const int fileSize = pInfo && s->FileType >= 0 && s->FileType < NUM_TRACK_STREAMING_FILE_TYPES
                             ? pInfo->FileSize[s->FileType]
                             : 0x7FFFFFFF;
    const char *fault = nullptr;
    if (!file[0])
        fault = "its stream file is not named";
    else if (s->FileOffset > fileSize - s->CompressedSize)
        fault = "its bytes run past the stream's size";
    void *into = s->pMemory.get();
    // Two different sizes mean that the bytes are packed. They cannot be read straight into the
    // section's block, so they get a buffer of their own, and the slot in mPackedReads lets
    // SectionLoadedCallback find it again.
    if (!fault && s->CompressedSize != s->Size) {
        // Packed: read into a block of its own, unpacked into place on arrival.
        PackedRead *slot = nullptr;
        // Finds the first slot without a section; once found, it is kept for the rest of the loop.
        for (PackedRead &r : mPackedReads)
            slot = slot || r.Section ? slot : &r;
        into = slot && s->CompressedSize > 0 ? bMalloc(s->CompressedSize, 0) : nullptr;
        if (!into)
            fault = "no room to unpack it";
        else
            *slot = {s, into};
    }
    if (fault) {
        --NumSectionsLoading;
        FailSection(s, fault);
        return;
    }
    ++NumReadRequests;
    AddQueuedFile(into, file, s->FileOffset, s->CompressedSize, SectionLoadedBridge, s, nullptr);
}

// Reads the whole bundle with one request into the first member's block and on through the blocks
// after it. This works because AllocateSectionMemory sets pDiscBundle only after placing each
// member at its offset within one stretch.
void TrackStreamer::LoadDiscBundle(DiscBundleSection *b) {
    for (int i = 0; i < b->NumMembers; ++i)
        if (TrackStreamingSection *s = b->Members[i].pSection.get())
            s->Status = TrackStreamingSection::LOADING;
    // The bundle counts as one read in flight, however many members it has.
    ++NumSectionsLoading;
    TrackStreamingSection *first = b->Members[0].pSection.get();
    ++NumReadRequests;
    AddQueuedFile(first->pMemory.get(), GetStreamFilename(TRACK_STREAMING_FILE_REGION), b->FileOffset,
                  b->FileSize, DiscBundleLoadedBridge, b, nullptr);
}

void TrackStreamer::DiscBundleLoadedCallback(DiscBundleSection *b, int result) {
    // SectionLoadedCallback takes off one read per member, while the bundle was counted as one.
    // With 3 members the count goes from 1 to 3 and then down to 0. A member without a section is
    // taken off directly.
    NumSectionsLoading += b->NumMembers - 1;
    for (int i = 0; i < b->NumMembers; ++i)
        if (TrackStreamingSection *s = b->Members[i].pSection.get()) {
            s->pDiscBundle.Offset = 0;
            SectionLoadedCallback(s, result);
        } else {
            --NumSectionsLoading;
        }
}

// Finishes a read: unpacks the bytes if needed, then activates the section if it is still wanted.
// One that nobody wants any more stays LOADED, where UnloadLeastRecentlyUsedSection can take it.
void TrackStreamer::SectionLoadedCallback(TrackStreamingSection *s, int result) {
    --NumSectionsLoading;
    const char *fault = result != 0 ? "the read failed or came short" : nullptr;
    for (PackedRead &r : mPackedReads) {
        if (r.Section != s)
            continue;
        // The output is bounded by the section's size, and anything but exactly that size counts
        // as a fault. The buffer is freed and its slot emptied either way.
        if (!fault && LZDecompressBounded(r.Buffer, s->CompressedSize, s->pMemory.get(), s->Size) != s->Size)
            fault = "its packed bytes do not unpack to its size";
        bFree(r.Buffer);
        r = {};
    }
    if (fault) {
        FailSection(s, fault);
        CalculateLoadingBacklog();
        return;
    }
    s->Status = TrackStreamingSection::LOADED;
    s->LoadedSize = s->Size;
    ++NumSectionsLoaded;
    s->LoadedTime = RealTimeFrames;
    if (s->CurrentlyVisible)
        ActivateSection(s);
    for (int p = 0; p < kNumPlayers; ++p)
        if (s->CurrentlyVisible & (1 << p)) {
            ++StreamingPositions[p].NumSectionsLoaded;
            StreamingPositions[p].AmountLoaded = AddSizes(StreamingPositions[p].AmountLoaded, s->Size);
        }
    CalculateLoadingBacklog();
}

// Turns a loaded section's bytes into live resources. The chunk loader gets pointer and size by
// address and may change both, so what it leaves there is what the section records from then on,
// and what UnactivateSection later unloads.
void TrackStreamer::ActivateSection(TrackStreamingSection *s) {
    ++NumSectionsActivated;
    ++AllowDuplicateSolids;
    // The warning setting is saved and put back, as it may have been off already. Duplicate solids
    // are allowed by a counter for the same span.
    const int warnings = DuplicateTextureWarningEnabled;
    SetDuplicateTextureWarning(0);
    bChunk *chunks = static_cast<bChunk *>(s->pMemory.get());
    int size = s->LoadedSize;
    if (chunks && size > 0)
        LoadTempPermChunks(&chunks, &size, 0x2087, SectionMessageName(*this, s));
    SetDuplicateTextureWarning(warnings);
    --AllowDuplicateSolids;
    s->pMemory.set(chunks);
    s->LoadedSize = size;
    s->LoadedTime = 0;
    s->Status = TrackStreamingSection::ACTIVATED;
    if (PrintStreaming)
        bReleasePrintf("TrackStreamer: %s activated (%s)\n", GetScenerySectionName(s->SectionNumber),
                       GetLoadingPhaseName(LoadingPhase));
    // The callbacks run last, when status and memory already describe an active section.
    NotifySectionActivation(s->SectionNumber, true);
}

// Takes the section's resources down but keeps its memory: it goes back to LOADED and can be
// activated again without a read. NumSectionsLoaded does not change, because it counts active
// sections too.
void TrackStreamer::UnactivateSection(TrackStreamingSection *s) {
    // Noted so that UnloadSection can tell whether the frame in progress may still be using the
    // memory.
    s->UnactivatedFrameCount = static_cast<uint32_t>(eFrameCounter);
    ++WaitUntilRenderingDoneDisabled;
    if (s->pMemory.get() && s->LoadedSize > 0)
        UnloadChunks(static_cast<bChunk *>(s->pMemory.get()), s->LoadedSize, SectionMessageName(*this, s));
    --WaitUntilRenderingDoneDisabled;
    s->Status = TrackStreamingSection::LOADED;
    --NumSectionsActivated;
    if (PrintStreaming)
        bReleasePrintf("TrackStreamer: %s unactivated\n", GetScenerySectionName(s->SectionNumber));
    NotifySectionActivation(s->SectionNumber, false);
}

// True when freeing the section now would need a wait: it was taken down in this frame, and
// rendering has not been waited for since the frame began.
bool TrackStreamer::WillUnloadBlock(const TrackStreamingSection *s) const {
    const uint32_t frame = static_cast<uint32_t>(eFrameCounter);
    return s->UnactivatedFrameCount == frame && LastWaitUntilRenderingDoneFrameCount != frame;
}

// Frees the memory of a loaded or active section. For one that is only placed or still being read
// this does nothing; placed ones are the business of FreeSectionMemory.
void TrackStreamer::UnloadSection(TrackStreamingSection *s) {
    if (s->Status == TrackStreamingSection::ACTIVATED)
        UnactivateSection(s);
    if (s->Status != TrackStreamingSection::LOADED)
        return;
    if (WillUnloadBlock(s)) {
        ++WaitForFrameBufferSwapDisabled;
        eWaitUntilRenderingDone();
        --WaitForFrameBufferSwapDisabled;
        // Stamping the frame means that further sections unloaded in the same frame do not wait
        // again.
        LastWaitUntilRenderingDoneFrameCount = static_cast<uint32_t>(eFrameCounter);
    }
    s->UnactivatedFrameCount = 0;
    if (void *p = s->pMemory.get())
        pMemoryPool->Free(p);
    s->LoadedTime = 0;
    s->pMemory.Offset = 0;
    s->Status = TrackStreamingSection::UNLOADED;
    --NumSectionsLoaded;
}

// Ends the cycle and hands out the queued callbacks. The phase is set to idle first, so a callback
// that calls HandleLoading finds nothing to do.
void TrackStreamer::FinishedLoading() {
    LoadingPhase = LOADING_IDLE;
    CurrentZoneNonReplayLoad = false;
    CurrentZoneFarLoad = false;
    NotifySkyLoader();
    for (StreamingPositionEntry &e : StreamingPositions)
        e.BeginLoadingTime = 0.0f;
    if (PrintStreaming)
        bReleasePrintf("TrackStreamer: zone %s loaded: %d section(s) activated, %d out of memory, %d failed, "
                       "%d jettisoned\n",
                       CurrentZoneName, NumSectionsActivated, NumSectionsOutOfMemory, NumSectionsFailed,
                       NumJettisonedSections);
    PrepareCallbacks();
    while (CallbackParams *p = static_cast<CallbackParams *>(ActiveCallbackList.RemoveHead())) {
        void (*fn)(void *) = p->pCallback;
        void *param = p->CallbackParam;
        // The record is returned before its callback runs, so the callback can queue a new one
        // even if the records were all in use.
        InActiveCallbackList.AddHead(p);
        // This one has to run now: its parameter is the record just returned, which could be
        // filled anew before a delayed call. Other callbacks are passed on as delayed ones.
        if (fn == MakeSpaceInPoolBridge)
            fn(param);
        else if (fn)
            SetDelayedResourceCallback(fn, param, false);
    }
}

// Memory pass.

void TrackStreamer::FreeSectionMemory() {
    // Gives back the blocks of sections that are placed but not read. With AllocateSectionMemory
    // it makes a trial placement that can be undone, and the count is cleared because the next
    // placement counts afresh.
    NumSectionsOutOfMemory = 0;
    for (int i = 0; i < NumTrackStreamingSections; ++i) {
        TrackStreamingSection &s = pTrackStreamingSections[i];
        if (s.Status != TrackStreamingSection::ALLOCATED)
            continue;
        if (void *p = s.pMemory.get())
            pMemoryPool->Free(p);
        s.pMemory.Offset = 0;
        s.pDiscBundle.Offset = 0;
        s.Status = TrackStreamingSection::UNLOADED;
    }
}

namespace {

int Round128(int n) {
    // 130 becomes 256, and 128 stays 128.
    return (n + 127) & ~127;
}

// A bundle read as one request must fill its block without gaps: the
// first member at its start and each next one right after the one before.
bool IsBundleContiguous(const DiscBundleSection *b) {
    int at = 0;
    for (int i = 0; i < b->NumMembers; ++i) {
        const TrackStreamingSection *s = b->Members[i].pSection.get();
        if (!s || b->Members[i].FileOffset * 128 != at || s->CompressedSize != s->Size)
            return false;
        // Sections of 300 and 200 bytes take 384 and 256. The second must therefore have offset 3
        // (384 / 128), and the bundle may be at most 640 bytes long. A packed member is refused
        // because the read puts its bytes straight into place.
        at += Round128(s->Size);
    }
    return b->NumMembers > 0 && b->FileSize <= at;
}

} // namespace

// Places the wanted sections of the current phase and returns the bytes that found no room, 0
// meaning success. With total set, it also gives the bytes asked for. A section that does not fit
// is passed over and the others are still tried, so with 250 KB free, sections of 300 and 200 KB
// give a shortfall of 300 and a total of 500.
int TrackStreamer::AllocateSectionMemory(int *total) {
    int sum = 0, shortfall = 0;
    if (LoadingPhase == ALLOCATING_REGULAR_SECTIONS) {
        for (DiscBundleSection *b = pDiscBundleSections; b && b < pLastDiscBundleSection;
             b = b->GetMemoryImageNext()) {
            bool eligible = IsBundleContiguous(b);
            for (int i = 0; eligible && i < b->NumMembers; ++i) {
                const TrackStreamingSection *s = b->Members[i].pSection.get();
                // The members can be used without a null test because IsBundleContiguous has
                // refused bundles with a missing one. A bundle is taken only when each member is
                // wanted, not in memory and not marked as failed.
                eligible = s->CurrentlyVisible && s->Status == TrackStreamingSection::UNLOADED &&
                           !IsSectionFailed(s->SectionNumber);
            }
            if (!eligible || pMemoryPool->GetLargestFreeBlock() < b->FileSize)
                continue;
            char name[12];
            std::memcpy(name, b->SectionName, 11);
            name[11] = 0;
            // Allocated once as a whole to learn where a stretch of that length lies, then freed,
            // so that each member can get a node of its own inside it. Members can later be freed
            // or moved one by one.
            const int base = pMemoryPool->Malloc(b->FileSize, nullptr, name, true, false);
            if (!base)
                continue;
            pMemoryPool->Free(bGetArenaBase() + base);
            int placed = 0;
            for (; placed < b->NumMembers; ++placed) {
                TrackStreamingSection *s = b->Members[placed].pSection.get();
                // The node carries its section, which lets PerformHoleMovement correct the
                // section's pointer when the block moves.
                const TSMemoryNode::DefragParams dp = {false, true, nullptr, s->Size, s};
                const int at = pMemoryPool->Malloc(s->Size, &dp, name, false, false,
                                                   base + b->Members[placed].FileOffset * 128);
                if (!at)
                    break;
                s->pMemory.set(bGetArenaBase() + at);
                s->pDiscBundle.set(b);
                s->Status = TrackStreamingSection::ALLOCATED;
            }
            if (placed < b->NumMembers) {
                // Another block took part of the stretch: the members go singly.
                for (int i = 0; i < placed; ++i) {
                    TrackStreamingSection *s = b->Members[i].pSection.get();
                    pMemoryPool->Free(s->pMemory.get());
                    s->pMemory.Offset = s->pDiscBundle.Offset = 0;
                    s->Status = TrackStreamingSection::UNLOADED;
                }
                continue;
            }
            sum += b->FileSize;
        }
    }
    for (int i = 0; i < NumCurrentStreamingSections; ++i) {
        TrackStreamingSection *s = CurrentStreamingSections[i];
        // Bundle members placed above are ALLOCATED by now and so are not placed a second time.
        if (s->Status != TrackStreamingSection::UNLOADED || !IsPhaseSection(s->SectionNumber) ||
            IsSectionFailed(s->SectionNumber))
            continue;
        sum += s->Size;
        if (bLargestMalloc(kPoolNumber) < s->Size) {
            shortfall += s->Size;
            ++NumSectionsOutOfMemory;
            continue;
        }
        const TSMemoryNode::DefragParams dp = {false, true, nullptr, s->Size, s};
        char name[9];
        std::memcpy(name, s->SectionName, 8);
        name[8] = 0;
        // An empty section still asks for 1 byte, so it gets a node and an address like the
        // others.
        const int at = pMemoryPool->Malloc(s->Size > 0 ? s->Size : 1, &dp, name, true, false);
        if (!at) {
            // The pool ran out of nodes.
            shortfall += s->Size;
            ++NumSectionsOutOfMemory;
            continue;
        }
        s->pMemory.set(bGetArenaBase() + at);
        s->Status = TrackStreamingSection::ALLOCATED;
    }
    if (total)
        *total = sum;
    CurrentZoneAllocatedButIncomplete = false;
    return shortfall;
}

// Unloads the section that has gone unneeded the longest among those loaded but neither wanted nor
// active. It returns the bytes freed, with 1 in place of 0 for an empty section, because callers
// loop until the answer is 0.
int TrackStreamer::UnloadLeastRecentlyUsedSection() {
    TrackStreamingSection *oldest = nullptr;
    for (int i = 0; i < NumTrackStreamingSections; ++i) {
        TrackStreamingSection *s = &pTrackStreamingSections[i];
        if (s->Status == TrackStreamingSection::LOADED && s->CurrentlyVisible == 0 &&
            (!oldest || s->LastNeededTimestamp < oldest->LastNeededTimestamp))
            oldest = s;
    }
    if (!oldest)
        return 0;
    const int size = oldest->LoadedSize;
    UnloadSection(oldest);
    return size > 0 ? size : 1;
}

// Gives each wanted section a weight and returns the heaviest, the first in the list on a tie.
// Weight 0 means that it is not offered at all.
TrackStreamingSection *TrackStreamer::ChooseSectionToJettison() {
    TrackStreamingSection *choice = nullptr;
    int best = 0;
    for (int i = 0; i < NumCurrentStreamingSections; ++i) {
        TrackStreamingSection *s = CurrentStreamingSections[i];
        const int n = s->SectionNumber, letter = SectionLetter(n), index = n % 100;
        int weight = 0;
        if (letter >= 'A' && letter <= 'J') {
            int p = GetLoadingPriority(s, StreamingPositions[0], true);
            if (SplitScreen) {
                const int q = GetLoadingPriority(s, StreamingPositions[1], true);
                p = q < p ? q : p;
            }
            // Drivable sections weigh 100, 110 or 120 by distance class, so the farthest go first.
            // With a split screen the player nearer to the section decides.
            weight = 100 + 10 * p;
        } else if (letter == 'Y' || letter == 'W' || letter == 'X' || letter == 'U') {
            // Weight 1 is the last resort. Active texture or geometry sections weigh 10000 while
            // their own kind is being placed on a single screen, which puts them before drivable
            // ones.
            if (n == 2300 || n == 2400 || n == 2500 || (letter == 'Y' && index >= 90))
                weight = 1;
            else if (!SplitScreen && s->Status == TrackStreamingSection::ACTIVATED &&
                     (((letter == 'Y' || letter == 'W') && LoadingPhase == ALLOCATING_TEXTURE_SECTIONS) ||
                      ((letter == 'X' || letter == 'U') && LoadingPhase == ALLOCATING_GEOMETRY_SECTIONS)))
                weight = 10000;
            else
                weight = 2;
        }
        // Sections in the keep table drop to the lowest weight, whatever they had before.
        for (int k : KeepSectionTable)
            if (k != 0 && k == n)
                weight = 1;
        // At equal rank, a section that is not in memory yet goes first: 121 against 120.
        if (weight && s->Status != TrackStreamingSection::LOADED &&
            s->Status != TrackStreamingSection::ACTIVATED)
            ++weight;
        if (weight > best) {
            best = weight;
            choice = s;
        }
    }
    return choice;
}

bool TrackStreamer::JettisonLeastImportantSection() {
    TrackStreamingSection *s = ChooseSectionToJettison();
    return s && JettisonSection(s);
}

// Takes a wanted section out of memory and off the list, and notes it for UnJettisonSections. A
// false answer ends the callers' loops when the table of jettisoned sections is full.
bool TrackStreamer::JettisonSection(TrackStreamingSection *s) {
    if (NumJettisonedSections >= kMaxJettisonedSections) {
        bReleasePrintf("ERROR: TrackStreamer: zone %s: a 65th jettison (%s) is refused\n", CurrentZoneName,
                       GetScenerySectionName(s->SectionNumber));
        return false;
    }
    JettisonedSections[NumJettisonedSections++] = s;
    AmountJettisoned += s->Size;
    if (s->Status == TrackStreamingSection::ACTIVATED || s->Status == TrackStreamingSection::LOADED)
        UnloadSection(s);
    else if (s->Status == TrackStreamingSection::ALLOCATED) {
        pMemoryPool->Free(s->pMemory.get());
        s->pMemory.Offset = s->pDiscBundle.Offset = 0;
        s->Status = TrackStreamingSection::UNLOADED;
    }
    s->CurrentlyVisible = 0;
    for (int i = 0; i < NumCurrentStreamingSections; ++i)
        if (CurrentStreamingSections[i] == s) {
            // Closes the gap by shifting, so the rest of the list keeps its order.
            for (int j = i + 1; j < NumCurrentStreamingSections; ++j)
                CurrentStreamingSections[j - 1] = CurrentStreamingSections[j];
            --NumCurrentStreamingSections;
            break;
        }
    return true;
}

void TrackStreamer::UnJettisonSections() {
    for (int i = 0; i < NumJettisonedSections; ++i) {
        TrackStreamingSection *s = JettisonedSections[i];
        // The visible test keeps a section that is already listed from being added twice. One that
        // is put back gets the first player's bit.
        if (NumCurrentStreamingSections < kMaxWantedSections && s->CurrentlyVisible == 0) {
            CurrentStreamingSections[NumCurrentStreamingSections++] = s;
            s->CurrentlyVisible = 1;
        }
    }
    NumJettisonedSections = 0;
    AmountJettisoned = 0;
}

// Finds room for the sections of the phase, trying the cheapest means first and starting over
// after each one that changed something. False means that the pass stopped early and must be
// repeated; true can still leave sections without memory.
bool TrackStreamer::HandleMemoryAllocation() {
    while (UnloadLeastRecentlyUsedSection()) {
    }
    NumSectionsMoved = 0;
    int total = 0, shortfall = 0;
    for (;;) {
        FreeSectionMemory();
        shortfall = AllocateSectionMemory(&total);
        if (shortfall == 0)
            break;
        // A large rearrangement goes on at the next service.
        if (NumSectionsMoved >= kMaxMovesPerPass)
            return false;
        // The trial placements are taken back so that the free memory counted and rearranged below
        // is complete.
        FreeSectionMemory();
        if (UnloadLeastRecentlyUsedSection())
            continue;
        bool jettisoned = false;
        // Wanted sections are given up until the bytes would suffice with 16384 to spare: a total
        // of 3000000 needs 3016384 free. The placement after each jettison is there only to work
        // out the smaller total.
        while (bCountFreeMemory(kPoolNumber) < total + 16384) {
            CurrentZoneOutOfMemory = true;
            if (!JettisonLeastImportantSection())
                break;
            jettisoned = true;
            AllocateSectionMemory(&total);
            FreeSectionMemory();
        }
        if (jettisoned)
            continue;
        // Enough bytes are free at this point, but not in stretches that fit, so blocks are moved
        // together before a wanted section is given up for this reason.
        if (DoHoleFilling(0))
            continue;
        CurrentZoneOutOfMemory = true;
        if (JettisonLeastImportantSection())
            continue;
        // Nothing more can be moved or given up, so what fits is placed and the rest is counted as
        // out of memory.
        shortfall = AllocateSectionMemory(&total);
        break;
    }
    int unwanted = 0;
    for (int i = 0; i < NumTrackStreamingSections; ++i) {
        const TrackStreamingSection &s = pTrackStreamingSections[i];
        // Sections not wanted but still held will go in a later phase, so their permanent part
        // counts as memory to come.
        if (s.CurrentlyVisible == 0 && s.Status != TrackStreamingSection::UNLOADED)
            unwanted += s.PermSize;
    }
    // With 500000 free, no shortfall, 200000 jettisoned and 100000 still to come, the margin is
    // 400000. A negative value tells how much was lacking.
    MemorySafetyMargin = bCountFreeMemory(kPoolNumber) - (shortfall + AmountJettisoned) + unwanted;
    return true;
}

// Hole filling.

bool TrackStreamer::HoleFillingTargetMet(int largest_free, int *total) {
    // A positive target asks for one free block of that size. With 0 the target is that the
    // sections of the phase fit, which is tried by placing them and taking them back; total is
    // written only in that case.
    if (largest_free > 0)
        return pMemoryPool->GetLargestFreeBlock() >= largest_free;
    const int shortfall = AllocateSectionMemory(total);
    FreeSectionMemory();
    return shortfall == 0;
}

// Looks at each pair of neighbouring holes and the blocks between them, the window. If those
// blocks can go to holes elsewhere, the two holes become one. It picks the best window but returns
// just one move, its largest block; the planner books that and calls again for the next.
bool TrackStreamer::ChooseWindowMerge(int largest_free, int total, TSMemoryNode *&block, int &dest) {
    constexpr int kMaxWindowBlocks = 32;
    TSMemoryPool &pool = *pMemoryPool;
    TSMemoryNode *holes[TSMemoryPool::kNumNodes];
    int numHoles = 0;
    for (TSMemoryNode *h = pool.GetNextFreeNode(true, nullptr); h && numHoles < TSMemoryPool::kNumNodes;
         h = pool.GetNextFreeNode(true, h))
        holes[numHoles++] = h;
    // Every block of the window, largest first, finds a hole outside it at
    // least as large; a hole that takes one shrinks by it.
    auto qualifies = [&](int first, TSMemoryNode **blocks, int n) {
        // Tries the moves on a copy of the hole sizes. Blocks of 50 and 30 do not fit a single
        // outside hole of 60: the first leaves 10. The window's own two holes count as 0, since
        // moving into them would gain nothing.
        int room[TSMemoryPool::kNumNodes];
        for (int i = 0; i < numHoles; ++i)
            room[i] = i == first || i == first + 1 ? 0 : holes[i]->Size;
        bool placed[kMaxWindowBlocks] = {};
        for (int k = 0; k < n; ++k) {
            int largest = -1;
            for (int b = 0; b < n; ++b)
                if (!placed[b] && (largest < 0 || blocks[b]->Size > blocks[largest]->Size))
                    largest = b;
            placed[largest] = true;
            int i = 0;
            while (i < numHoles && room[i] < blocks[largest]->Size)
                ++i;
            if (i == numHoles)
                return false;
            room[i] -= blocks[largest]->Size;
        }
        return true;
    };
    int chosen = -1, chosenFreeLessMiddle = 0, chosenMiddle = 4096000;
    bool chosenLarge = false;
    TSMemoryNode *chosenBlocks[kMaxWindowBlocks] = {};
    int chosenCount = 0;
    for (int w = 0; w + 1 < numHoles; ++w) {
        TSMemoryNode *blocks[kMaxWindowBlocks];
        int n = 0, middle = 0;
        for (TSMemoryNode *b = pool.GetNextAllocatedNode(true, holes[w]);
             b && b != holes[w + 1] && n < kMaxWindowBlocks; b = pool.GetNextNode(true, b)) {
            blocks[n++] = b;
            middle += b->Size;
        }
        const int free = holes[w]->Size + holes[w + 1]->Size;
        // A window is large when the space it would open is enough for the whole total. With an
        // explicit size to reach, each window counts as large.
        const bool large = largest_free > 0 || free + middle >= total;
        // Until a large window is found, the one with the most free bytes less bytes to move wins,
        // and that must be above 0: free 100 with 40 to move scores 60. After that, only a large
        // window with fewer bytes to move can replace it.
        if (!chosenLarge ? free - middle <= chosenFreeLessMiddle : !large || middle >= chosenMiddle)
            continue;
        if (!qualifies(w, blocks, n))
            continue;
        chosen = w;
        chosenFreeLessMiddle = free - middle;
        chosenMiddle = middle;
        chosenLarge = chosenLarge || large;
        std::memcpy(chosenBlocks, blocks, sizeof(blocks[0]) * static_cast<size_t>(n));
        chosenCount = n;
    }
    if (chosen < 0)
        return false;
    block = chosenBlocks[0];
    for (int b = 1; b < chosenCount; ++b)
        if (chosenBlocks[b]->Size > block->Size)
            block = chosenBlocks[b];
    // The first hole outside the window that can take the block is its destination.
    for (int i = 0; i < numHoles; ++i)
        if (i != chosen && i != chosen + 1 && holes[i]->Size >= block->Size) {
            dest = holes[i]->Address;
            return block->CanDefragment();
        }
    return false;
}

// Works out the next single move of a method on the pool's present nodes. False with end_ok set
// means that packing has come to its end, false without it that the method is stuck.
bool TrackStreamer::ChooseHoleMovement(int method, int largest_free, int total, HoleMovement &move,
                                       bool &end_ok) {
    end_ok = false;
    TSMemoryPool &pool = *pMemoryPool;
    TSMemoryNode *block = nullptr;
    int dest = 0;
    // The top of the pool is its low addresses.
    if (method == 0 || method == 3) {
        TSMemoryNode *hole = pool.GetNextFreeNode(false, nullptr);
        block = hole ? pool.GetNextAllocatedNode(false, hole) : nullptr;
        if (!block || !block->CanDefragment()) {
            end_ok = true;
            return false;
        }
        // The block before the last hole slides to the end of that hole: with a hole of 500 at
        // 1000 and a block of 300 at 700, it goes to 1200. Old and new place may overlap when the
        // block is larger than the hole.
        dest = hole->Address + hole->Size - block->Size;
    } else if (method == 1 || method == 4) {
        TSMemoryNode *hole = pool.GetNextFreeNode(true, nullptr);
        block = hole ? pool.GetNextAllocatedNode(true, hole) : nullptr;
        if (!block || !block->CanDefragment()) {
            end_ok = true;
            return false;
        }
        // The mirror case: the block after the first hole slides down to where the hole begins,
        // and the free space travels toward high addresses.
        dest = hole->Address;
    } else if (method == 5 || method == 6) {
        // The block whose removal opens the largest space, moved into the
        // end hole the method packs toward (5: the bottom one, 6: the top one).
        const bool down = method == 5;
        TSMemoryNode *hole = pool.GetNextFreeNode(!down, nullptr);
        if (!hole)
            return false;
        int bestSpace = 0;
        bool first = true;
        for (TSMemoryNode *n = pool.GetNextAllocatedNode(!down, hole); n;
             n = pool.GetNextAllocatedNode(!down, n)) {
            if (!pool.GetNextFreeNode(!down, n))
                break; // no hole further on
            // The block next to the end hole may be larger than the hole, because it can slide
            // into it. Those farther away must fit.
            if (first || n->Size <= hole->Size) {
                TSMemoryNode *before = pool.GetNextNode(false, n), *after = pool.GetNextNode(true, n);
                // Removing the block opens its own size plus the free neighbours: 300 between
                // holes of 100 and 200 opens 600.
                const int space = n->Size + (before && before->IsFree() ? before->Size : 0) +
                                  (after && after->IsFree() ? after->Size : 0);
                if (space > bestSpace) {
                    bestSpace = space;
                    block = n;
                }
            }
            first = false;
        }
        if (!block || !block->CanDefragment())
            return false;
        dest = down ? hole->Address + hole->Size - block->Size : hole->Address;
    } else if (!ChooseWindowMerge(largest_free, total, block, dest)) {
        return false;
    }
    if (dest == block->Address)
        return method <= 1 ? (end_ok = true, false) : false;
    move = HoleMovement{};
    // The move is kept as addresses, not as a node pointer, because booking frees the node and
    // makes a new one.
    move.SourceAddress = block->Address;
    move.DestAddress = dest;
    move.Size = block->DParams.LoadedSize;
    move.pSection = block->DParams.pSection;
    move.DefragFunction = block->DParams.DefragFunction;
    std::memcpy(move.DebugName, block->DebugName, sizeof(move.DebugName));
    return true;
}

// Moves just the pool's node, not the bytes, so that a plan can be tried out. The old node is
// freed before the new one is made, which is what lets the two places overlap. With undo the ends
// are swapped and the original name comes back.
void TrackStreamer::BookHoleMovement(const HoleMovement &m, bool undo) {
    TSMemoryPool &pool = *pMemoryPool;
    const int from = undo ? m.DestAddress : m.SourceAddress, to = undo ? m.SourceAddress : m.DestAddress;
    TSMemoryNode *n = pool.FindNode(from);
    if (!n)
        return;
    const TSMemoryNode::DefragParams dp = n->DParams;
    char name[32];
    if (undo)
        std::memcpy(name, m.DebugName, sizeof(name));
    else
        bSNPrintf(name, sizeof(name), "Hole %s", m.DebugName);
    pool.Free(n->GetAddress(false, 0));
    pool.Malloc(dp.LoadedSize > 0 ? dp.LoadedSize : 1, &dp, name, false, false, to);
}

// Plans the moves of one method by booking them on the real pool nodes, then undoes the bookings,
// so the pool is left as it was. It returns the number of moves, 0 if none are needed, or -1 if
// the plan fails, is too long or costs more than max_amount.
int TrackStreamer::BuildHoleMovements(HoleMovement *moves, int max_moves, int method, int largest_free,
                                      int *amount_moved, int max_amount) {
    int count = 0, amount = 0, total = 0;
    bool ok = false;
    for (;;) {
        if (HoleFillingTargetMet(largest_free, &total)) {
            ok = true;
            break;
        }
        // When the free memory is one block already, these methods have nothing more to gain.
        if (method >= 2 && pMemoryPool->GetAmountFree() == pMemoryPool->GetLargestFreeBlock()) {
            ok = true;
            break;
        }
        if (count >= max_moves)
            break;
        bool end_ok = false;
        if (!ChooseHoleMovement(method, largest_free, total, moves[count], end_ok)) {
            ok = end_ok;
            break;
        }
        BookHoleMovement(moves[count], false);
        amount += moves[count].Size;
        ++count;
        // A plan that moves more bytes than the best one so far is dropped here without being
        // finished.
        if (amount > max_amount)
            break;
    }
    // Undone from the last to the first, because a later move may have used space that an earlier
    // one opened.
    for (int i = count - 1; i >= 0; --i)
        BookHoleMovement(moves[i], true);
    if (amount_moved)
        *amount_moved = amount;
    return ok ? count : -1;
}

// Carries out one planned move, bytes included. Rendering has to be finished first, since it may
// still read the block; one wait per frame is enough.
void TrackStreamer::PerformHoleMovement(const HoleMovement &m) {
    const uint32_t frame = static_cast<uint32_t>(eFrameCounter);
    if (LastWaitUntilRenderingDoneFrameCount != frame) {
        ++WaitForFrameBufferSwapDisabled;
        eWaitUntilRenderingDone();
        --WaitForFrameBufferSwapDisabled;
        LastWaitUntilRenderingDoneFrameCount = frame;
    }
    TSMemoryNode *n = pMemoryPool->FindNode(m.SourceAddress);
    if (!n)
        return;
    // Size and parameters are read before the node is freed.
    const int nodeSize = n->Size;
    const TSMemoryNode::DefragParams dp = n->DParams;
    uint8_t *src = bGetArenaBase() + m.SourceAddress, *dst = bGetArenaBase() + m.DestAddress;
    pMemoryPool->Free(src);
    if (!pMemoryPool->Malloc(m.Size > 0 ? m.Size : 1, &dp, m.DebugName, false, false, m.DestAddress)) {
        // Cannot happen after a plan on the same nodes; put it back.
        pMemoryPool->Malloc(m.Size > 0 ? m.Size : 1, &dp, m.DebugName, false, false, m.SourceAddress);
        return;
    }
    // The bytes are still at the source (freed but not reused yet).
    bUnpoisonMemory(src, static_cast<size_t>(nodeSize));
    TrackStreamingSection *s = m.pSection;
    // A section that is not active is plain bytes and can be copied. An active one has live
    // resources at its addresses, so they are moved by the owner's function or by MoveChunks.
    if (s && s->Status != TrackStreamingSection::ACTIVATED) {
        bOverlappedMemCpy(dst, src, m.Size);
    } else {
        // During the move the same solids and textures may exist twice, so the checks for
        // duplicates are relaxed and put back afterwards.
        ++AllowDuplicateSolids;
        const int warnings = DuplicateTextureWarningEnabled;
        SetDuplicateTextureWarning(0);
        if (m.DefragFunction)
            m.DefragFunction(dst, src, m.Size);
        else
            MoveChunks(dst, src, s ? s->LoadedSize : m.Size, m.DebugName);
        SetDuplicateTextureWarning(warnings);
        --AllowDuplicateSolids;
    }
    // What the block left is free again.
    if (dst > src)
        bPoisonMemory(src, static_cast<size_t>(std::min<intptr_t>(nodeSize, dst - src)));
    else if (dst + nodeSize < src + nodeSize)
        bPoisonMemory(std::max(src, dst + nodeSize),
                      static_cast<size_t>(src + nodeSize - std::max(src, dst + nodeSize)));
    if (s)
        s->pMemory.set(dst);
    // HandleMemoryAllocation compares this with its limit for one pass, and HandleLoading runs the
    // fixups when it is above 0.
    ++NumSectionsMoved;
}

// Moves blocks together until largest_free fits or, with 0, the sections of the phase do. True
// means that something was moved, not that the target was met by a wide margin or at all costs;
// false also covers the case where no move was needed.
bool TrackStreamer::DoHoleFilling(int largest_free) {
    if (!pMemoryPool)
        return false;
    const char *splitter = nullptr;
    CountUserAllocations(&splitter, nullptr);
    // A fixed user block in the middle of the free memory would stay in the way, so nothing is
    // moved.
    if (splitter) {
        if (PrintStreaming)
            bReleasePrintf("TrackStreamer: no hole filling while \"%s\" splits the free memory\n", splitter);
        return false;
    }
    DoingHoleFilling = true;
    HoleMovement moves[kMaxHoleMovements];
    int method = -1;
    if (ForceHoleFillerMethod >= 0) {
        if (BuildHoleMovements(moves, kMaxHoleMovements, ForceHoleFillerMethod, largest_free, nullptr,
                               0x7FFFFFFF) > 0)
            method = ForceHoleFillerMethod;
    } else {
        int least = 0x7FFFFFFF;
        // Each method is planned and the one that moves the fewest bytes wins. If method 2 needs
        // 900 KB and method 3 needs 400 KB, method 4 is dropped once it passes 400.
        for (int m = 2; m <= 6; ++m) {
            int amount = 0;
            const int n = BuildHoleMovements(moves, kMaxHoleMovements, m, largest_free, &amount, least);
            if (n > 0 && (method < 0 || amount < least)) {
                method = m;
                least = amount;
            }
        }
    }
    if (method < 0) {
        DoingHoleFilling = false;
        return false;
    }
    // Planned again because the later trials have overwritten the array. The trials left the nodes
    // unchanged, so the same plan comes out.
    const int n = BuildHoleMovements(moves, kMaxHoleMovements, method, largest_free, nullptr, 0x7FFFFFFF);
    // The moves run in the planned order, since one may depend on the space opened by the one
    // before.
    for (int i = 0; i < n; ++i)
        PerformHoleMovement(moves[i]);
    DoingHoleFilling = false;
    return n > 0;
}
