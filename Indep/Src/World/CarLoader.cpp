/*
 * Brings a car's geometry, textures and vinyls into memory one asynchronous step at a time, and
 * keeps finished cars cached after their last user lets go. Load only makes a record and claims
 * the packs, skin layers and vinyls it shares with other cars; BeginLoading then runs
 * ServiceLoading, which starts the next step and returns. That step's callback records the result
 * and enters ServiceLoading again, until no claimed record has work left and the user's callback
 * is scheduled. LoadingInProgress ties this together: 0 is idle, 1 a step under way, 2 a user
 * callback about to run. LoadStreamingHeaders has to come first, since it loads the shared pack
 * headers and builds the table that says where each vinyl lies.
 */
#include "World/CarLoader.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "Lumivex/Texture.hpp"
#include "Lumivex/eSolid.hpp"
#include "Lumivex/eStreamingPack.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/QueuedFile.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/Timer.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bSharedString.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Nokra/bString.hpp"
#include "Nokra/bStringHash.hpp"
#include "Nokra/bTicker.hpp"
#include "Psx2/src/Lumivex/LumivexE.hpp"
#include "Render/DefragFixer.hpp"
#include "VinylSystem/Vinyl.hpp"
#include "VinylSystem/VinylData.hpp"
#include "World/AutoSculpt.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/CarSkinManager.hpp"
#include "World/CarSlotID.hpp"
#include "World/CarTextureUsage.hpp"
#include "World/TrackStreamer.hpp"
#include "World/VehicleRenderConn.hpp"

// Negative means no car pool has been set up; CarPoolFlags and ChoosePools then use pool 0.
int CarLoaderMemoryPoolNumber = -1;
// IDs start at 1 because Load answers 0 for failure and FindLoadedRideInfo never matches 0.
int LoadedRideInfo::sNextID = 1;
CarLoader TheCarLoader;

// The development switch that keeps morph targets loaded for the sculpt
// screen.
int Twk_AutosculptScreen = 0;

namespace VinylSystem {

namespace {
// Fixed storage behind gVinylOffsetTable; entries at or past m_NumEntries hold nothing meaningful.
VectorDataOffsetTable::Entry gVinylOffsetEntries[VectorDataOffsetTable::kMaxEntries];

// Copied byte by byte, as a chunk header may lie at an offset that is not aligned for a 32-bit
// read.
uint32_t bChunkID(const uint8_t *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The size counts the data alone, without the 8-byte header, so the next chunk starts at p + 8 +
// size.
uint32_t bChunkSize(const uint8_t *p) {
    uint32_t v;
    std::memcpy(&v, p + 4, 4);
    return v;
}
} // namespace

// Starts empty, so until Build has run every Find answers null and LoadVinyl treats the vinyl as
// having no data.
VectorDataOffsetTable gVinylOffsetTable = {gVinylOffsetEntries, 0};

// Binary search, which depends on Build keeping the entries in ascending hash order. With no
// entries hi starts at -1 and the loop is not entered. The pointer stays good only until the table
// is built again.
const VectorDataOffsetTable::Entry *VectorDataOffsetTable::Find(uint32_t hash) const {
    int lo = 0, hi = m_NumEntries - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const uint32_t h = m_TableEntries[mid].hash;
        if (h == hash)
            return &m_TableEntries[mid];
        if (h < hash)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

// Walks the file piece by piece and records the hash, offset and length of each vinyl. Pieces
// start on 2048-byte boundaries, and every path moves offset by whole sectors, so that alignment
// holds to the end. The read callback must fill all n bytes or answer false. A damaged piece is
// reported and passed over, while a failed read of a piece's first sector ends the walk with what
// was found so far.
int VectorDataOffsetTable::Build(const char *filename, int file_size,
                                 bool (*read)(void *ctx, int offset, int n, uint8_t *out), void *ctx) {
    constexpr int kSector = 2048;
    // Emptied first, so a walk that ends early leaves no entries from a former build.
    m_NumEntries = 0;
    uint8_t sector[kSector];
    std::vector<uint8_t> piece;
    // After a piece whose length cannot be trusted, the next one is looked
    // for a sector at a time; the damaged stretch is reported once.
    bool searching = false;
    for (int offset = 0; file_size > 0 && offset < file_size;) {
        const int n = std::min(kSector, file_size - offset);
        if (!read(ctx, offset, n, sector)) {
            bReleasePrintf("CarLoader: \"%s\": cannot read the vinyl piece at offset %d\n", filename, offset);
            break;
        }
        // Advances offset itself, so each caller must continue at once. Only the first failure of
        // a run prints, because searching stays set until a sector passes the header checks again.
        auto lost = [&](const char *problem) {
            if (!searching)
                bReleasePrintf("CarLoader: \"%s\": the piece at offset %d is refused: %s\n", filename, offset,
                               problem);
            searching = true;
            offset += kSector;
        };
        // The piece's first chunk (after alignment padding) must be a vinyl
        // whose record lies in the first sector.
        int at = 0;
        // Padding chunks have ID 0. One of size 24 at the start moves at to 8 + 24 = 32, where the
        // next header is read.
        while (at + 8 <= n && bChunkID(sector + at) == 0) {
            const uint32_t pad = bChunkSize(sector + at);
            // Compared unsigned against the bytes left in the sector: a huge size converted to int
            // first could turn negative and move at backwards. The loop condition keeps n - at - 8
            // from being negative. Setting at to n makes the next test refuse the piece.
            if (pad > static_cast<uint32_t>(n - at - 8)) {
                at = n;
                break;
            }
            at += 8 + static_cast<int>(pad);
        }
        if (at + 8 > n) {
            lost("it holds no vinyl chunk");
            continue;
        }
        const uint32_t id = bChunkID(sector + at);
        if (id != kVinylChunkID) {
            lost("it holds no vinyl chunk");
            continue;
        }
        // Held in 64 bits, since a damaged 32-bit size added to the offsets could overflow an int
        // before it is compared with the file size.
        int64_t chunkEnd = static_cast<int64_t>(at) + 8 + bChunkSize(sector + at);
        if (offset + chunkEnd > static_cast<int64_t>(file_size)) {
            lost("its vinyl chunk runs past the end of the file");
            continue;
        }
        // Padding after the vinyl may run into the next sector.
        uint8_t tail[8];
        // A vinyl that ends inside a sector may be followed by a padding chunk that fills it up.
        // With chunkEnd 5000 and padding of size 1136, the end becomes 5000 + 8 + 1136 = 6144,
        // exactly three sectors. When the vinyl already ends on a boundary, padding found there
        // belongs to the next piece and is skipped by the loop above.
        if (chunkEnd % kSector != 0 && offset + chunkEnd + 8 <= file_size &&
            read(ctx, static_cast<int>(offset + chunkEnd), 8, tail) && bChunkID(tail) == 0)
            chunkEnd += 8 + static_cast<int64_t>(bChunkSize(tail));
        if (offset + chunkEnd > static_cast<int64_t>(file_size)) {
            lost("its padding runs past the end of the file");
            continue;
        }
        searching = false;
        // Rounded up to whole sectors: an end of 5000 gives 7047 / 2048 = 3 sectors, or 6144
        // bytes.
        const int64_t pieceSize = (chunkEnd + kSector - 1) / kSector * kSector;
        const int next = offset + static_cast<int>(pieceSize);
        // Its vinyl record: the first sub-chunk with the vinyl header.
        uint32_t hash = 0;
        // Only the first sector is in the buffer, so the search for the record stops there even
        // when the vinyl is longer.
        const int subEnd = static_cast<int>(std::min<int64_t>(chunkEnd, n));
        for (int s = at + 8; s + 8 <= subEnd;) {
            const uint32_t sid = bChunkID(sector + s);
            const uint32_t ssize = bChunkSize(sector + s);
            // A sub-chunk that runs out of the sector ends the search; hash stays 0 and the piece
            // is refused below.
            if (ssize > static_cast<uint32_t>(subEnd - s - 8))
                break;
            // The exact size match, after the bounds test above, guarantees that the whole record
            // lies in the buffer before its hash is copied out.
            if (sid == kVinylHeaderID && ssize == sizeof(Vinyl)) {
                std::memcpy(&hash, sector + s + 8 + offsetof(Vinyl, m_NameHash), sizeof(hash));
                break;
            }
            s += 8 + static_cast<int>(ssize);
        }
        // The bytes the race loads for it must walk as chunks to the last
        // one, or the load would stop the game.
        const int loaded = static_cast<int>(std::min<int64_t>(pieceSize, file_size - offset));
        // The file may end before the last sector is full, so loaded can be smaller than pieceSize
        // for the final piece.
        piece.resize(static_cast<size_t>(loaded));
        unsigned int badID = 0;
        int badOffset = 0;
        const char *badText = "";
        const bool readWhole = read(ctx, offset, loaded, piece.data());
        // A piece refused for what it holds may not be as long as it says:
        // the next one is looked for from its second sector.
        if (hash == 0) {
            // Zero doubles as the mark for no record found, so a record whose own hash is 0 is
            // turned away here as well.
            bReleasePrintf(
                "CarLoader: \"%s\": the piece at offset %d has no vinyl record in its first sector\n",
                filename, offset);
            searching = true;
            offset += kSector;
            continue;
        }
        if (!readWhole || !bVerifyChunks(piece.data(), loaded, &badID, &badOffset, &badText)) {
            if (!readWhole)
                bReleasePrintf("CarLoader: \"%s\": vinyl 0x%08x (the piece at offset %d) cannot be read\n",
                               filename, hash, offset);
            else
                bReleasePrintf("CarLoader: \"%s\": vinyl 0x%08x (the piece at offset %d) is refused: chunk "
                               "0x%08X at offset 0x%X %s\n",
                               filename, hash, offset, badID, badOffset, badText ? badText : "does not fit");
            searching = true;
            offset += kSector;
            continue;
        }
        // The first piece with a given hash wins. A repeat is reported and left out, and the walk
        // goes on behind it.
        if (Find(hash) || [&] {
                for (int i = 0; i < m_NumEntries; ++i)
                    if (m_TableEntries[i].hash == hash)
                        return true;
                return false;
            }()) {
            bReleasePrintf("CarLoader: \"%s\": the piece at offset %d repeats vinyl 0x%08x\n", filename,
                           offset, hash);
        } else if (m_NumEntries >= kMaxEntries) {
            // A full table does not stop the walk, so each further vinyl is reported too.
            bReleasePrintf("CarLoader: \"%s\": more than %d vinyls; the piece at offset %d is left out\n",
                           filename, kMaxEntries, offset);
        } else {
            // Kept sorted as it grows, so Find works on every step.
            Entry e{hash, static_cast<uint32_t>(offset), static_cast<uint32_t>(pieceSize)};
            // Insertion from the back: adding 20 to 10, 30 shifts 30 to index 2 and puts 20 at
            // index 1.
            int i = m_NumEntries++;
            while (i > 0 && m_TableEntries[i - 1].hash > hash) {
                m_TableEntries[i] = m_TableEntries[i - 1];
                --i;
            }
            m_TableEntries[i] = e;
        }
        // Entries and repeats alike move on by the whole piece, since its length has been checked
        // by now.
        offset = next;
    }
    return m_NumEntries;
}

} // namespace VinylSystem

namespace {

// Build and LoadVinyl must name the same file, because the table's offsets mean nothing in another
// one.
const char kVinylsFile[] = "CARS\\VINYLS\\VINYLS.BIN";

// LoadStreamingHeaders opens these while the headers memory file is registered, and unregisters it
// only after their loads have finished.
const char *const kSharedGeometryPacks[] = {
    "CARS\\GROUP01\\GEOMETRY.BIN",    "CARS\\GROUP02\\GEOMETRY.BIN", "CARS\\GROUP03\\GEOMETRY.BIN",
    "CARS\\GROUP04\\GEOMETRY.BIN",    "CARS\\GROUP05\\GEOMETRY.BIN", "CARS\\GROUP06\\GEOMETRY.BIN",
    "CARS\\GROUP07\\GEOMETRY.BIN",    "CARS\\GROUP08\\GEOMETRY.BIN", "CARS\\BRAKE\\GEOMETRY.BIN",
    "CARS\\BRAKEROTOR\\GEOMETRY.BIN", "CARS\\SPOILER\\GEOMETRY.BIN", "CARS\\ROOFSCOOP\\GEOMETRY.BIN",
    "CARS\\EXHAUST\\GEOMETRY.BIN",    "CARS\\SEAT\\GEOMETRY.BIN",
};

// Loaded straight from their own files, before the headers memory file is brought in.
const char *const kSharedTexturePacks[] = {
    "CARS\\TEXTURES.BIN",          "CARS\\SPOILER\\TEXTURES.BIN",    "CARS\\EXHAUST\\TEXTURES.BIN",
    "CARS\\SEAT\\TEXTURES.BIN",    "CARS\\GROUP01\\TEXTURES.BIN",    "CARS\\GROUP02\\TEXTURES.BIN",
    "CARS\\GROUP03\\TEXTURES.BIN", "CARS\\GROUP04\\TEXTURES.BIN",    "CARS\\GROUP05\\TEXTURES.BIN",
    "CARS\\GROUP06\\TEXTURES.BIN", "CARS\\GROUP07\\TEXTURES.BIN",    "CARS\\GROUP08\\TEXTURES.BIN",
    "CARS\\BRAKE\\TEXTURES.BIN",   "CARS\\BRAKEROTOR\\TEXTURES.BIN", "CARS\\VINYLS\\LIVERYTEXTURES.BIN",
};

const char kCarHeadersFile[] = "Global\\CarHeadersMemoryFile.bin";
// Loaded whole as plain resource files and not through the streaming loaders; one that is absent
// or empty is skipped without a message.
const char *const kPlateFiles[] = {"CARS\\PLATES\\GEOMETRY.BIN", "CARS\\PLATES\\TEXTURES.BIN"};

// The record pools are null until InitCarLoader runs. LoadStreamingHeaders and AllocateRideInfo
// both test for that and create them on first use.
SlotPool *CarLoadedTexturePackSlotPool;
SlotPool *CarLoadedSolidPackSlotPool;
SlotPool *CarLoadedSkinLayerSlotPool;
SlotPool *LoadedVinylLayersSlotPool;
SlotPool *CarLoadedRideInfoSlotPool;

constexpr int kPoolFlags128 = 0x2000;
constexpr int kTopFlag = MEMORY_FLAG_TOP;

// The pool number sits in the low bits under the allocation flags. Callers that need the bare
// number mask the result with 31.
int CarPoolFlags(bool top = false) {
    return (CarLoaderMemoryPoolNumber >= 0 ? CarLoaderMemoryPoolNumber : 0) | kPoolFlags128 |
           (top ? kTopFlag : 0);
}

// Traffic geometry is read as one whole file, so the callers skip the model streaming, sculpting
// and model unloading that other cars go through. A record without a type counts as not traffic.
bool IsTraffic(const LoadedRideInfo *r) {
    return r->pCarTypeInfo && r->pCarTypeInfo->UsageType == CAR_USAGE_TYPE_TRAFFIC;
}

bool IsCop(const LoadedRideInfo *r) {
    return r->pCarTypeInfo && r->pCarTypeInfo->UsageType == CAR_USAGE_TYPE_COP;
}

// The 15-character limit copes with a name that fills its 16 bytes without a terminator. The
// longest result is 5 + 15 + 13 = 33 characters, which fits the buffer.
void TexturePackName(char (&out)[48], const CarTypeInfo *type) {
    std::snprintf(out, sizeof(out), "CARS\\%.15s\\TEXTURES.BIN", type->CarTypeName);
}

// Answers null when the pool does not exist or gives no slot, and callers must be ready for that.
// Constructing in place gives every reused slot fresh default values.
template <class T> T *NewRecord(SlotPool *pool) {
    void *slot = pool ? bOMalloc(pool) : nullptr;
    return slot ? new (slot) T() : nullptr;
}

// The record must come from this same pool and already be out of its list, as its list links are
// destroyed with it.
template <class T> void DeleteRecord(SlotPool *pool, T *record) {
    record->~T();
    bFree(pool, record);
}

// Streaming pool choice: pool, fallback and whether the track streamer may
// be asked for room.
struct PoolChoice {
    int Pool;
    int Fallback;
    bool AskTrack;
};

// Permanent data goes only to the car pool and never pushes track data out. Temporary data, which
// is released again after the build, goes to the track streamer's pool in the game; in other modes
// it tries the car pool first, with the track's as fallback. A Fallback of -1 means there is none.
PoolChoice ChoosePools(eLoadingMode mode, bool permanent) {
    const int cars = CarLoaderMemoryPoolNumber >= 0 ? CarLoaderMemoryPoolNumber : 0;
    if (permanent)
        return {cars, -1, false};
    if (mode == MODE_LOADING_GAME)
        return {TrackStreamer::kPoolNumber, -1, true};
    return {cars, TrackStreamer::kPoolNumber, true};
}

// 4,096-bit filter ahead of the exact duplicate check.
int RemoveDuplicates(uint32_t *hashes, int *slots, int n) {
    // 64 words of 64 bits, one bit for each value of a hash's low 12 bits. For 0x12345678 those
    // bits are 0x678 = 1656, which is word 25, bit 56.
    uint64_t seen[64] = {};
    int out = 0;
    for (int i = 0; i < n; ++i) {
        const uint32_t h = hashes[i];
        const uint32_t bit = h & 4095;
        bool dup = false;
        // A set bit means only that the hash may have been seen, as 0x1678 and 0x2678 share one,
        // so the kept hashes are compared in full. A clear bit proves the hash new and saves that
        // scan.
        if (seen[bit >> 6] & (1ull << (bit & 63)))
            for (int j = 0; j < out && !dup; ++j)
                dup = hashes[j] == h;
        if (dup)
            continue;
        seen[bit >> 6] |= 1ull << (bit & 63);
        // Compacts in place, which works because out never passes i. The first of each hash stays,
        // in its old order, and slots moves along with it.
        hashes[out] = h;
        if (slots)
            slots[out] = slots[i];
        ++out;
    }
    return out;
}

// Both ends are inclusive. The choice follows the flag stored in the car when its record was made,
// not the loader's present mode, so unloading a car gathers the same levels as loading it did.
void LodRange(const LoadedCar *car, const RideInfo &ride, int &lo, int &hi) {
    if (car->InFrontEnd) {
        lo = ride.GetMinFELodLevel();
        hi = ride.GetMaxFELodLevel();
    } else {
        lo = ride.GetMinLodLevel();
        hi = ride.GetMaxLodLevel();
    }
}

// The loaders take plain function pointers, so these bridges turn the untyped argument back into
// the record given when the step began and pass it to the one loader. The record has to stay alive
// until then.
void SolidPackBridge(void *p) {
    TheCarLoader.LoadedSolidPackCallback(static_cast<LoadedSolidPack *>(p));
}
void TexturePackBridge(void *p) {
    TheCarLoader.LoadedTexturePackCallback(static_cast<LoadedTexturePack *>(p));
}
void CarBridge(void *p) {
    TheCarLoader.LoadedCarCallback(static_cast<LoadedCar *>(p));
}
void SkinBridge(void *p) {
    TheCarLoader.LoadedSkinCallback(static_cast<LoadedSkin *>(p));
}
void VinylBridge(void *p) {
    TheCarLoader.LoadedVinylCallback(static_cast<LoadedVinylLayer *>(p));
}
void RasterizedBridge(void *p) {
    TheCarLoader.VinylRasterizedCallback(static_cast<LoadedSkin *>(p));
}
void UserCallbackBridge(void *) {
    TheCarLoader.CallUserCallback();
}

// Turns the asynchronous read into a blocking one. A short or failed read leaves got different
// from n and answers false.
bool ReadPiece(void *ctx, int offset, int n, uint8_t *out) {
    bFile *f = static_cast<bFile *>(ctx);
    bSeek(f, offset, 0);
    int got = -1;
    bReadAsyncWithResult(
        f, out, n, [](void *p, int bytes) { *static_cast<int *>(p) = bytes; }, &got);
    // The completion writes to the local got, so the function must not return before the read is
    // over.
    bWaitUntilAsyncDone(f);
    return got == n;
}

} // namespace

// ---- Start-up

void InitCarLoader() {
    // Capacities for all cars together, cached ones included. When the ride pool is full
    // AllocateRideInfo evicts to make room; the other pools report the shortage and the car goes
    // on without that pack or layer.
    CarLoadedTexturePackSlotPool =
        bNewSlotPool(sizeof(LoadedTexturePack), 12, "CarLoadedTexturePackSlotPool", 0);
    CarLoadedSolidPackSlotPool = bNewSlotPool(sizeof(LoadedSolidPack), 12, "CarLoadedSolidPackSlotPool", 0);
    CarLoadedSkinLayerSlotPool = bNewSlotPool(sizeof(LoadedSkinLayer), 300, "CarLoadedSkinLayerSlotPool", 0);
    LoadedVinylLayersSlotPool = bNewSlotPool(sizeof(LoadedVinylLayer), 320, "LoadedVinylLayersSlotPool", 0);
    CarLoadedRideInfoSlotPool =
        bNewSlotPool(sizeof(LoadedRideInfo), CarLoader::kMaxRideInfos, "CarLoadedRideInfoSlotPool", 0);
}

CarLoader::CarLoader() = default;

// Affects only records made afterwards as far as the front-end and two-player flags go, since
// AllocateRideInfo copies them into the car and skin. LoadingMode itself is read at every step, so
// it also changes where existing records load.
void CarLoader::SetLoadingMode(eLoadingMode mode, int two_player_flag) {
    LoadingMode = mode;
    InFrontEndFlag = mode == MODE_FRONT_END;
    TwoPlayerFlag = two_player_flag;
}

// Acts only on the load request, by waiting for the outstanding pack loads. LoadStreamingHeaders
// relies on this wait before it takes the headers' memory away.
void CarLoader::HandleCarStreamingHeaders(CarStreamingHeaderAction action) {
    if (action != CAR_STREAMING_HEADER_LOAD)
        return;
    eWaitForStreamingSolidPackLoading(nullptr);
    eWaitForStreamingTexturePackLoading(nullptr);
}

// May be called again: packs and plate files that are already loaded are skipped, while the vinyl
// table is rebuilt from its file each time.
void CarLoader::LoadStreamingHeaders() {
    if (!CarLoadedRideInfoSlotPool)
        InitCarLoader();
    for (const char *name : kSharedTexturePacks)
        if (!StreamingTexturePackLoader.GetLoadedStreamingPack(name))
            eLoadStreamingTexturePack(name, nullptr, nullptr, 0);
    for (const char *name : kPlateFiles)
        if (!FindResourceFile(name) && bFileSize(name) > 0)
            LoadResourceFile(name, RESOURCE_FILE_CAR, 0, nullptr, nullptr, 0, 0);
    // The shared geometry packs' headers come from one memory file.
    const int size = bFileSize(kCarHeadersFile);
    // Without the file or the memory headers stays null, and the geometry packs below are loaded
    // with no memory file registered.
    void *headers = size > 0 ? bMalloc(size, kTopFlag | bMemoryAlignmentFlags(64)) : nullptr;
    bool registered = false;
    if (headers) {
        AddQueuedFile(headers, kCarHeadersFile, 0, size, nullptr, nullptr, nullptr);
        // The buffer must be filled before it is registered, or the packs could read headers that
        // have not arrived.
        BlockWhileQueuedFileBusy();
        registered = AddMemoryFile(headers, size, kCarHeadersFile);
    }
    for (const char *name : kSharedGeometryPacks)
        if (!StreamingSolidPackLoader.GetLoadedStreamingPack(name))
            eLoadStreamingSolidPack(name, nullptr, nullptr, 0);
    // The pack loads may still be reading from the headers buffer, so they must finish before it
    // is unregistered and freed.
    HandleCarStreamingHeaders(CAR_STREAMING_HEADER_LOAD);
    if (registered)
        RemoveMemoryFile(headers);
    if (headers)
        bFree(headers);
    // Where each vinyl lies comes from the vinyl file itself.
    const int vinylsSize = bFileSize(kVinylsFile);
    // Cleared outside the size test, so a missing vinyl file leaves an empty table and no stale
    // offsets.
    VinylSystem::gVinylOffsetTable.m_NumEntries = 0;
    if (vinylsSize > 0) {
        if (bFile *f = bOpen(kVinylsFile, BOPEN_MODE_READONLY)) {
            const int n = VinylSystem::gVinylOffsetTable.Build(kVinylsFile, vinylsSize, ReadPiece, f);
            bClose(f);
            bPrintf("CarLoader: %d vinyl(s) in \"%s\"\n", n, kVinylsFile);
        }
    }
}

// ---- Records

LoadedRideInfo *CarLoader::FindLoadedRideInfo(int id) {
    // Finds cached records that nobody holds any more as well, so callers check NumInstances
    // themselves.
    for (LoadedRideInfo *r : LoadedRideInfoList)
        if (id != 0 && r->ID == id)
            return r;
    return nullptr;
}

LoadedSolidPack *CarLoader::FindLoadedSolidPack(const char *filename) {
    for (LoadedSolidPack *p : LoadedSolidPackList)
        if (bStrCmp(p->Filename, filename) == 0)
            return p;
    return nullptr;
}

LoadedTexturePack *CarLoader::FindLoadedTexturePack(const char *filename) {
    for (LoadedTexturePack *p : LoadedTexturePackList)
        if (bStrCmp(p->Filename, filename) == 0)
            return p;
    return nullptr;
}

LoadedSkinLayer *CarLoader::FindLoadedSkinLayer(uint32_t hash) {
    for (LoadedSkinLayer *l : LoadedSkinLayerList)
        if (l->NameHash == hash)
            return l;
    return nullptr;
}

LoadedVinylLayer *CarLoader::FindLoadedVinylLayer(uint32_t hash) {
    for (LoadedVinylLayer *l : LoadedVinylLayerList)
        if (l->NameHash == hash)
            return l;
    return nullptr;
}

int CarLoader::CountFreeRideInfoSlots() const {
    return CarLoadedRideInfoSlotPool ? bCountFreeSlots(CarLoadedRideInfoSlotPool) : 0;
}

// Cars with the same geometry file share one record, and its count says how many hold it. Each
// successful call must be matched by UnallocateSolidPack and then UnloadSolidPack.
LoadedSolidPack *CarLoader::AllocateSolidPack(const char *filename) {
    LoadedSolidPack *p = FindLoadedSolidPack(filename);
    if (!p) {
        p = NewRecord<LoadedSolidPack>(CarLoadedSolidPackSlotPool);
        if (!p) {
            bReleasePrintf("CarLoader: no room for solid pack \"%s\"\n", filename);
            return nullptr;
        }
        // The record needs a string of its own, because AllocateRideInfo passes a buffer on its
        // stack. UnloadSolidPack frees it.
        p->Filename = bAllocateSharedString(filename);
        LoadedSolidPackList.AddTail(p);
    }
    ++p->NumInstances;
    return p;
}

// Gives back the claim only; memory is released when UnloadSolidPack finds the count at zero.
void CarLoader::UnallocateSolidPack(LoadedSolidPack *pack) {
    if (pack)
        --pack->NumInstances;
}

// Does nothing while any car still holds the pack. A resource file is present only after a
// whole-file load, which tells the two ways of unloading apart.
void CarLoader::UnloadSolidPack(LoadedSolidPack *pack) {
    if (!pack || pack->NumInstances != 0)
        return;
    if (pack->LoadState == CARLOADSTATE_LOADED || pack->LoadState == CARLOADSTATE_LOADING) {
        if (pack->pResourceFile)
            UnloadResourceFile(pack->pResourceFile);
        else
            eUnloadStreamingSolidPack(pack->Filename);
    }
    // The name is freed only after the unload above has used it, and the record leaves the list
    // before it is destroyed.
    LoadedSolidPackList.Remove(pack);
    bFreeSharedString(pack->Filename);
    DeleteRecord(CarLoadedSolidPackSlotPool, pack);
}

// Shares records by file name like AllocateSolidPack. The header size is kept from the first
// caller and is the room LoadTexturePack asks for.
LoadedTexturePack *CarLoader::AllocateTexturePack(const char *filename, int max_header_size) {
    LoadedTexturePack *p = FindLoadedTexturePack(filename);
    if (!p) {
        p = NewRecord<LoadedTexturePack>(CarLoadedTexturePackSlotPool);
        if (!p) {
            bReleasePrintf("CarLoader: no room for texture pack \"%s\"\n", filename);
            return nullptr;
        }
        p->Filename = bAllocateSharedString(filename);
        p->MaxHeaderSize = max_header_size;
        // A pack with no file is marked as done straight away, so ServiceLoading goes on to the
        // skin's textures without trying to load it.
        if (bFileSize(filename) <= 0)
            p->LoadState = CARLOADSTATE_LOADED;
        LoadedTexturePackList.AddTail(p);
    }
    ++p->NumInstances;
    return p;
}

void CarLoader::UnallocateTexturePack(LoadedTexturePack *pack) {
    if (pack)
        --pack->NumInstances;
}

// Only LoadTexturePack sets pStreamingPack, so a pack that never got that far has nothing to
// unload but its record.
void CarLoader::UnloadTexturePack(LoadedTexturePack *pack) {
    if (!pack || pack->NumInstances != 0)
        return;
    if (pack->pStreamingPack)
        eUnloadStreamingTexturePack(pack->Filename);
    LoadedTexturePackList.Remove(pack);
    bFreeSharedString(pack->Filename);
    DeleteRecord(CarLoadedTexturePackSlotPool, pack);
}

// Claims a shared record for each hash and returns how many were stored. Zero hashes are skipped
// and, when a pack is named, so are textures it does not hold. Running out of records stops early
// with a shorter list, leaving the skin to be built from what was claimed.
int CarLoader::AllocateSkinLayers(const uint32_t *hashes, int n, LoadedSkinLayer **out, int out_max,
                                  const char *pack_name) {
    eStreamingPack *pack = nullptr;
    if (pack_name) {
        pack = StreamingTexturePackLoader.GetLoadedStreamingPack(pack_name);
        if (!pack)
            return 0;
    }
    int stored = 0;
    for (int i = 0; i < n && stored < out_max; ++i) {
        const uint32_t h = hashes[i];
        if (h == 0)
            continue;
        if (pack && !StreamingTexturePackLoader.GetStreamingEntry(h, pack))
            continue;
        LoadedSkinLayer *l = FindLoadedSkinLayer(h);
        if (!l) {
            l = NewRecord<LoadedSkinLayer>(CarLoadedSkinLayerSlotPool);
            if (!l) {
                bReleasePrintf("CarLoader: no room for skin layer 0x%08x\n", h);
                break;
            }
            l->NameHash = h;
            LoadedSkinLayerList.AddTail(l);
        }
        // One claim for each pointer stored, which is exactly what UnloadSkinLayers takes back
        // when it walks the same array.
        ++l->NumInstances;
        out[stored++] = l;
    }
    // The unused tail is cleared so that no old pointer can be followed or released later.
    for (int i = stored; i < out_max; ++i)
        out[i] = nullptr;
    return stored;
}

// Works as for skin layers, but takes the hashes as they come; AllocateRideInfo has already
// dropped zeros and repeats.
int CarLoader::AllocateVinylLayers(const uint32_t *hashes, int n, LoadedVinylLayer **out, int out_max) {
    int stored = 0;
    for (int i = 0; i < n && stored < out_max; ++i) {
        LoadedVinylLayer *l = FindLoadedVinylLayer(hashes[i]);
        if (!l) {
            l = NewRecord<LoadedVinylLayer>(LoadedVinylLayersSlotPool);
            if (!l) {
                bReleasePrintf("CarLoader: no room for vinyl layer 0x%08x\n", hashes[i]);
                break;
            }
            l->NameHash = hashes[i];
            LoadedVinylLayerList.AddTail(l);
        }
        ++l->NumInstances;
        out[stored++] = l;
    }
    for (int i = stored; i < out_max; ++i)
        out[i] = nullptr;
    return stored;
}

// Makes a new record on every call, even for a car that is already held, and leaves it with one
// claim. The ride's type must have a record in the car type table, which Load has checked, as it
// is used here without a test. Null means that all slots are taken and nothing could be evicted.
LoadedRideInfo *CarLoader::AllocateRideInfo(RideInfo *ride, int is_player) {
    if (!CarLoadedRideInfoSlotPool)
        InitCarLoader();
    while (bIsSlotPoolFull(CarLoadedRideInfoSlotPool)) {
        // Running steps hold pointers to records as callback arguments, so they are completed
        // before anything is evicted.
        while (LoadingInProgress != 0)
            ServiceResourceLoading();
        if (!RemoveSomethingFromCarMemoryPool(true, true)) {
            bReleasePrintf("CarLoader: %d configurations are held; no room for another\n", kMaxRideInfos);
            return nullptr;
        }
    }
    LoadedRideInfo *r = NewRecord<LoadedRideInfo>(CarLoadedRideInfoSlotPool);
    r->TheRideInfo = *ride;
    // The copy is for loading; it keeps no paint materials of its own (they
    // would outlive the race's memory while the entry is cached).
    for (CarPaintPart &paint : r->TheRideInfo.mCustomPaints)
        paint.Clear();
    r->pCarTypeInfo = GetCarTypeInfo(ride->Type);
    r->ID = LoadedRideInfo::sNextID++;
    if (LoadedRideInfo::sNextID <= 0)
        LoadedRideInfo::sNextID = 1;
    r->FECar = TheGameFlowManager.IsInFrontend();
    r->IsPlayerCar = is_player;
    std::snprintf(r->Name, sizeof(r->Name), "%.15s(%d)", r->pCarTypeInfo->CarTypeName, r->ID);
    // These point into the record itself, so it must never be copied or moved while in use.
    r->pLoadedCar = &r->TheLoadedCar;
    r->pLoadedSkin = &r->TheLoadedSkin;
    LoadedCar &car = r->TheLoadedCar;
    car.Type = ride->Type;
    car.pRideInfo = r;
    car.InFrontEnd = InFrontEndFlag;
    car.IsTwoPlayer = TwoPlayerFlag;
    LoadedSkin &skin = r->TheLoadedSkin;
    skin.pRideInfo = r;
    skin.IsPlayerSkin = is_player;
    skin.InFrontEnd = InFrontEndFlag;
    LoadedRideInfoList.AddTail(r);
    ++NumLoadedRideInfos;

    // The name field may fill all 32 bytes without a terminator; the extra zeroed byte supplies
    // one.
    char geometry[sizeof(r->pCarTypeInfo->GeometryFilename) + 1] = {};
    std::memcpy(geometry, r->pCarTypeInfo->GeometryFilename, sizeof(r->pCarTypeInfo->GeometryFilename));
    car.pLoadedSolidPack = AllocateSolidPack(geometry);
    char textures[48];
    TexturePackName(textures, r->pCarTypeInfo);
    skin.pLoadedTexturesPack = AllocateTexturePack(textures, 32768);

    UsedCarTextureInfo info;
    // Only the permanent textures are claimed here. ServiceLoading claims the temporary ones just
    // before it loads them.
    GetUsedCarTextureInfo(&info, &r->TheRideInfo, skin.InFrontEnd);
    const int perm = std::min(info.NumTexturesToLoadPerm, kCarLoaderMaxTextureHashes);
    skin.NumLoadedSkinLayersPerm =
        AllocateSkinLayers(info.TexturesToLoadPerm, std::min(perm, 113), skin.LoadedSkinLayersPerm,
                           LoadedSkin::kMaxSkinLayers, nullptr);
    // A vinyl used on several layers is claimed once: parts A, B, A give A, B. Parts that are
    // missing or have hash 0 drop out.
    uint32_t vinyls[LoadedSkin::kMaxVinylLayers];
    int nv = 0;
    for (int i = 0; i < r->TheRideInfo.GetNumVectorArtParts() && nv < LoadedSkin::kMaxVinylLayers; ++i) {
        const DBCarPart *part = r->TheRideInfo.GetVectorArtPart(i);
        const uint32_t h = part ? part->GetPartNameHash() : 0;
        if (h != 0 && std::find(vinyls, vinyls + nv, h) == vinyls + nv)
            vinyls[nv++] = h;
    }
    skin.NumLoadedVinylLayers =
        AllocateVinylLayers(vinyls, nv, skin.LoadedVinylLayers, LoadedSkin::kMaxVinylLayers);
    // NumAllocatedRideInfos counts records that somebody holds and NumLoadedRideInfos counts all
    // of them, so their difference is the number of cached cars.
    if (r->NumInstances == 0)
        ++NumAllocatedRideInfos;
    ++r->NumInstances;
    return r;
}

// An extra call on a record nobody holds changes nothing, which keeps the held count from going
// below zero.
void CarLoader::UnallocateRideInfo(LoadedRideInfo *entry) {
    if (entry->NumInstances <= 0)
        return;
    if (--entry->NumInstances == 0)
        --NumAllocatedRideInfos;
}

// ---- Load, Unload, IsLoaded, BeginLoading

int CarLoader::Load(RideInfo *ride) {
    // Registers the car and returns its ID, or 0 on failure. Nothing is read from disc until
    // BeginLoading.
    const CarTypeInfo *type = ride ? GetCarTypeInfo(ride->Type) : nullptr;
    if (!type) {
        bReleasePrintf("CarLoader: no car type for the ride; nothing loads\n");
        return 0;
    }
    char textures[48];
    TexturePackName(textures, type);
    // Tested before anything is claimed, so this refusal has nothing to give back.
    if (bFileSize(textures) <= 0) {
        bReleasePrintf("CarLoader: \"%s\" is not on the disc; car type \"%.15s\" cannot load\n", textures,
                       type->CarTypeName);
        return 0;
    }
    // Must come before AllocateRideInfo, which copies the ride and with it the skin hash. If no
    // record can be had, the dummy skin is returned at once.
    ride->SetCompositeSkinNameHash(gCarSkinManager.AllocateDummySkin(ride));
    const int isPlayer = ride->GetCarRenderUsage() == CarRenderUsage_Player;
    LoadedRideInfo *r = AllocateRideInfo(ride, isPlayer);
    if (!r) {
        gCarSkinManager.DeAllocateDummySkin(ride);
        return 0;
    }
    LoadedRideInfoList.Remove(r);
    LoadedRideInfoList.AddTail(r);
    r->IsPlayerCar = isPlayer;
    r->HighPriority = 0;
    return r->ID;
}

// Answers the claims that remain, or the load state of a record that stays cached, or 0 when the
// ID is unknown, already released or its record is gone.
int CarLoader::Unload(int id) {
    LoadedRideInfo *r = FindLoadedRideInfo(id);
    if (!r || r->NumInstances == 0)
        return 0;
    if (r->HighPriority) {
        LoadedRideInfoList.Remove(r);
        LoadedRideInfoList.AddTail(r);
    }
    UnallocateRideInfo(r);
    // Pairs with the dummy skin taken in Load, and has to come before UnloadRideInfo, which
    // destroys the ride it reads.
    gCarSkinManager.DeAllocateDummySkin(&r->TheRideInfo);
    if (r->NumInstances > 0)
        return r->NumInstances;
    // A record whose loading has begun is kept, as a step may still hold a pointer to it and a
    // finished car is worth caching. One that is still queued is destroyed now.
    if (r->LoadState != CARLOADSTATE_QUEUED)
        return r->LoadState;
    UnloadRideInfo(r, false);
    return 0;
}

// Morph models may be unloaded because they are released once the body is posed. Temporary
// textures must read as loaded, and they do even after their release, since UnloadSkinTemporaries
// leaves that state alone.
int CarLoader::IsLoaded(LoadedRideInfo *r) {
    const LoadedCar &c = r->TheLoadedCar;
    const LoadedSkin &s = r->TheLoadedSkin;
    return c.LoadStatePerm == CARLOADSTATE_LOADED &&
           (c.LoadStateTemp == CARLOADSTATE_LOADED || c.LoadStateTemp == CARLOADSTATE_UNLOADED) &&
           s.LoadStatePerm == CARLOADSTATE_LOADED && s.LoadStateTemp == CARLOADSTATE_LOADED &&
           s.LoadStateVinyls == CARLOADSTATE_LOADED && s.DoneRasterize && s.DoneComposite;
}

// A cached car that nobody holds answers 0, however complete it is.
int CarLoader::IsLoaded(int id) {
    LoadedRideInfo *r = FindLoadedRideInfo(id);
    if (!r || r->NumInstances <= 0)
        return 0;
    return IsLoaded(r);
}

// Starts the chain when it is idle. While a step is under way it only notes the callback, because
// the chain finds new records by itself on its next pass.
void CarLoader::BeginLoading(void (*callback)(void *), void *param) {
    if (LoadingInProgress == 0) {
        StartLoadingTime = GetDebugRealTime();
        if (callback) {
            pCallback = callback;
            Param = param;
        }
        // Vinyls that did not fit last time get another try.
        for (LoadedVinylLayer *l : LoadedVinylLayerList)
            if (l->Skipped) {
                // Requeueing the layer alone is not enough: each claimed car that uses it must
                // load vinyls and rasterize again, and must leave the loaded state, or
                // ServiceLoading would skip it.
                l->Skipped = 0;
                l->LoadState = CARLOADSTATE_QUEUED;
                for (LoadedRideInfo *r : LoadedRideInfoList) {
                    LoadedSkin &s = r->TheLoadedSkin;
                    for (int i = 0; i < s.NumLoadedVinylLayers; ++i)
                        if (s.LoadedVinylLayers[i] == l && r->NumInstances > 0) {
                            s.LoadStateVinyls = CARLOADSTATE_QUEUED;
                            s.DoneRasterize = 0;
                            r->LoadState = CARLOADSTATE_LOADING;
                        }
                }
            }
        ServiceLoading();
        return;
    }
    // With 2 a user callback is already scheduled. Changing it to 1 makes CallUserCallback go back
    // to ServiceLoading instead of delivering, so the callback comes after the new work as well.
    if (LoadingInProgress == 2)
        LoadingInProgress = 1;
    // A callback given while work is outstanding waits for that work too.
    if (callback) {
        // The first callback takes the main slot and later ones queue behind it in order. When the
        // queue is full the callback is dropped with a message and will not be called.
        if (!pCallback) {
            pCallback = callback;
            Param = param;
        } else if (NumQueuedCallbacks < kMaxQueuedCallbacks) {
            QueuedCallbacks[NumQueuedCallbacks++] = {callback, param};
        } else {
            bReleasePrintf("CarLoader: %d loading callbacks are waiting; this one is refused\n",
                           kMaxQueuedCallbacks);
        }
    }
}

// Every finished step ends here. The flag is cleared first, and ServiceLoading then walks the list
// from its head again and finds the next step from the recorded states.
void CarLoader::LoadingDoneCallback() {
    LoadingInProgress = 0;
    ServiceLoading();
}

// Runs from the delayed callback that ServiceLoading schedules once nothing is left to load. A
// value of 1 means BeginLoading was called in between, so loading resumes and delivery waits.
void CarLoader::CallUserCallback() {
    if (LoadingInProgress == 1) {
        LoadingDoneCallback();
        return;
    }
    // Everything is copied out and cleared before the first call, because a callback may call
    // BeginLoading and register new callbacks; those must not be overwritten or run in this round.
    LoadingInProgress = 0;
    void (*callback)(void *) = pCallback;
    void *param = Param;
    pCallback = nullptr;
    Param = nullptr;
    QueuedCallback queued[kMaxQueuedCallbacks];
    const int n = NumQueuedCallbacks;
    std::copy(QueuedCallbacks, QueuedCallbacks + n, queued);
    NumQueuedCallbacks = 0;
    if (callback)
        callback(param);
    for (int i = 0; i < n; ++i)
        queued[i].Callback(queued[i].Param);
}

// ---- Service

void CarLoader::ServiceLoading() {
    // u is the number of cached cars and f the free record slots. The aim is four free slots: with
    // u = 6 and f = 1, three more are wanted and 6 - 3 = 3 is passed on as the limit.
    const int u = NumLoadedRideInfos - NumAllocatedRideInfos;
    const int f = CountFreeRideInfoSlots();
    if (u > 0 && f < 4)
        UnloadUnallocatedRideInfos(u - std::min(u, 4 - f));
    // Keeps ServiceDepth right on every return path. The function can nest, since a pack the
    // streaming loader did not register has its callback run at once, and that enters
    // ServiceLoading again.
    struct Depth {
        int &d;
        explicit Depth(int &x) : d(x) { ++d; }
        ~Depth() { --d; }
    } depth(ServiceDepth);

    // Each pass skips finished and unheld records and takes up a car where its states say it
    // stopped. A return means a step is under way and its callback will come back here.
    for (LoadedRideInfo *r : LoadedRideInfoList) {
        if (r->NumInstances < 1 || r->LoadState == CARLOADSTATE_LOADED)
            continue;
        r->LoadState = CARLOADSTATE_LOADING;
        r->PrintedLoading = 1;
        LoadedCar *car = &r->TheLoadedCar;
        LoadedSkin *skin = &r->TheLoadedSkin;
        RideInfo *ride = &r->TheRideInfo;
        // The pack comes before the models, because LoadCar looks them up in the streaming loader.
        // A traffic file that is missing starts nothing, and the pass then simply goes on.
        if (car->pLoadedSolidPack && car->pLoadedSolidPack->LoadState == CARLOADSTATE_QUEUED) {
            LoadSolidPack(car->pLoadedSolidPack, !IsTraffic(r));
            if (LoadingInProgress)
                return;
        }
        // In the front end, a car whose permanent models are loaded starts no further model load
        // unless sculpting needs the morphs.
        const bool skipModels = InFrontEndFlag && Twk_AutosculptScreen == 0 &&
                                !ride->GetAutoSculptLoading() && car->LoadStatePerm == CARLOADSTATE_LOADED;
        if (!skipModels) {
            if (car->LoadStateTemp == CARLOADSTATE_QUEUED && LoadCar(car, false))
                return;
            if (car->LoadStatePerm == CARLOADSTATE_QUEUED && LoadCar(car, true))
                return;
        }
        // Base models and morphs are both in memory by now. Each level is posed first and smoothed
        // after, since the normals depend on the posed shape. Traffic and cop cars are not
        // sculpted and skip this.
        if (car->LoadStateTemp == CARLOADSTATE_LOADED) {
            if (!IsTraffic(r) && !IsCop(r)) {
                int lo, hi;
                LodRange(car, *ride, lo, hi);
                if (InFrontEndFlag)
                    hi = lo + 1;
                std::vector<uint32_t> hashes(kCarLoaderMaxModelHashes);
                for (int level = hi; level >= lo; --level) {
                    const int n =
                        car->GatherAutoSculptPoseHashes(hashes.data(), kCarLoaderMaxModelHashes, level);
                    ride->mAutoSculpt.Pose(hashes.data(), static_cast<unsigned>(n), ride);
                    const int m =
                        car->GatherNormalSmoothHashes(ride, hashes.data(), kCarLoaderMaxModelHashes, level);
                    if (m > 0)
                        eSmoothNormals(hashes.data(), static_cast<unsigned>(m));
                }
            }
            // The morphs have done their work once the body is posed and are released, except when
            // sculpting in the front end needs them for further poses.
            if (!(InFrontEndFlag && (Twk_AutosculptScreen || ride->GetAutoSculptLoading())))
                UnloadCarTemporary(r);
        }
        if (skin->LoadStatePerm == CARLOADSTATE_QUEUED) {
            // The car's own texture pack must be registered before its textures can be streamed
            // from it; the next pass then finds the pack no longer queued.
            if (skin->pLoadedTexturesPack && skin->pLoadedTexturesPack->LoadState == CARLOADSTATE_QUEUED) {
                LoadTexturePack(skin->pLoadedTexturesPack);
                return;
            }
            if (LoadSkinTextures(skin, true))
                return;
        }
        if (skin->LoadStateVinyls == CARLOADSTATE_QUEUED && LoadSkinVinyl(skin))
            return;
        // The claims are taken once only, because LoadSkinTextures moves the state on from queued
        // and later passes do not enter here.
        if (skin->LoadStateTemp == CARLOADSTATE_QUEUED) {
            UsedCarTextureInfo info;
            GetUsedCarTextureInfo(&info, ride, skin->InFrontEnd);
            skin->NumLoadedSkinLayersTemp =
                AllocateSkinLayers(info.TexturesToLoadTemp, std::min(info.NumTexturesToLoadTemp, 113),
                                   skin->LoadedSkinLayersTemp, LoadedSkin::kMaxSkinLayers, nullptr);
            if (LoadSkinTextures(skin, false))
                return;
        }
        // Compositing comes after the loads, as it works from the textures they brought in, and
        // before rasterizing.
        if (!skin->DoneComposite) {
            CompositeSkin(ride);
            skin->DoneComposite = 1;
        }
        if (!skin->DoneRasterize && RasterizeVinyl(skin))
            return;
        // The finished skin no longer needs its sources, so outside the front end they are
        // released at once. In the front end they stay until something else unloads them.
        if (LoadingMode != MODE_FRONT_END) {
            UnloadSkinTemporaries(skin, false);
            UnloadSkinVinyls(skin);
        }
        r->LoadState = CARLOADSTATE_LOADED;
    }
    // Reached only when no held record has work left. The callback is scheduled and not called
    // from here, so it does not run inside this walk of the list; with none waiting
    // LoadingInProgress stays 0.
    if (pCallback || NumQueuedCallbacks > 0) {
        LoadingInProgress = 2;
        SetDelayedResourceCallback(UserCallbackBridge, nullptr, false);
    }
}

// ---- Sub-steps

int CarLoader::LoadSolidPack(LoadedSolidPack *pack, bool streamed) {
    // A streamed pack asks for 49152 bytes of room and goes ahead whatever the answer. Traffic
    // takes the other path and reads the whole file.
    if (streamed) {
        MakeSpaceInCarMemoryPool(49152, 0, true);
        pack->LoadState = CARLOADSTATE_LOADING;
        // State and flag are set before the load begins. Were they set afterwards, a completion
        // that came during the call would be overwritten and the chain would wait for ever.
        LoadingInProgress = 1;
        eLoadStreamingSolidPack(pack->Filename, SolidPackBridge, pack, CarPoolFlags() & 31);
        pack->pStreamingPack = StreamingSolidPackLoader.GetLoadedStreamingPack(pack->Filename);
        // With no pack registered there is nothing to wait for, so the callback is run by hand to
        // keep the chain going.
        if (!pack->pStreamingPack)
            LoadedSolidPackCallback(pack);
        return 1;
    }
    const int size = bFileSize(pack->Filename);
    const bool room = size > 0 && MakeSpaceInCarMemoryPool(size, 0, false);
    pack->LoadState = CARLOADSTATE_LOADING;
    if (size <= 0) {
        bReleasePrintf("CarLoader: \"%s\" is not on the disc\n", pack->Filename);
        // Counted as loaded, so the car is finished without this geometry and does not hold up the
        // others.
        pack->LoadState = CARLOADSTATE_LOADED;
        return 0;
    }
    LoadingInProgress = 1;
    pack->pResourceFile = CreateResourceFile(pack->Filename, RESOURCE_FILE_CAR, 0, 0, 0);
    // When the car pool cannot make room, the flags go without its number and the file is placed
    // in pool 0.
    pack->pResourceFile->SetAllocationParams(room ? CarPoolFlags() : kPoolFlags128, pack->Filename);
    pack->pResourceFile->BeginLoading(SolidPackBridge, pack);
    return 1;
}

void CarLoader::LoadedSolidPackCallback(LoadedSolidPack *pack) {
    pack->LoadState = CARLOADSTATE_LOADED;
    LoadingDoneCallback();
}

// Asks for the header room noted when the record was made, then loads as LoadSolidPack does for a
// streamed pack.
int CarLoader::LoadTexturePack(LoadedTexturePack *pack) {
    MakeSpaceInCarMemoryPool(pack->MaxHeaderSize, 0, true);
    pack->LoadState = CARLOADSTATE_LOADING;
    LoadingInProgress = 1;
    eLoadStreamingTexturePack(pack->Filename, TexturePackBridge, pack, CarPoolFlags() & 31);
    pack->pStreamingPack = StreamingTexturePackLoader.GetLoadedStreamingPack(pack->Filename);
    if (!pack->pStreamingPack)
        LoadedTexturePackCallback(pack);
    return 1;
}

void CarLoader::LoadedTexturePackCallback(LoadedTexturePack *pack) {
    pack->LoadState = CARLOADSTATE_LOADED;
    LoadingDoneCallback();
}

// Streams the permanent models or the morphs and returns 1 when a load was started. Traffic has
// all its geometry from the solid pack, so its state is just marked loaded and 0 tells
// ServiceLoading to go on.
int CarLoader::LoadCar(LoadedCar *car, bool permanent) {
    LoadedRideInfo *r = car->pRideInfo;
    if (IsTraffic(r)) {
        (permanent ? car->LoadStatePerm : car->LoadStateTemp) = CARLOADSTATE_LOADED;
        return 0;
    }
    r->TheRideInfo.loadedFE = LoadingMode == MODE_FRONT_END;
    std::vector<uint32_t> hashes(kCarLoaderMaxModelHashes);
    const int n = car->GetModelHashes(hashes.data(), nullptr, kCarLoaderMaxModelHashes, permanent, false);
    const PoolChoice pools = ChoosePools(LoadingMode, permanent);
    // A result above 0 means the models do not fit yet. Cached cars go one at a time until they
    // fit or nothing more can be removed.
    while (StreamingSolidPackLoader.TestLoadStreamingEntry(hashes.data(), n, pools.Pool, pools.Fallback) > 0)
        if (!RemoveSomethingFromCarMemoryPool(true, false))
            break;
    // Then the track streamer is asked for growing amounts, 262144 bytes, 524288 and so on, until
    // the models fit or it refuses. The load is started even if room is still short.
    if (pools.AskTrack)
        for (int k = 1; StreamingSolidPackLoader.TestLoadStreamingEntry(hashes.data(), n, pools.Pool,
                                                                        pools.Fallback) > 0;
             ++k)
            if (!TheTrackStreamer.MakeSpaceInPool(k * 262144, true, FORCE_DEFRAG_TOP))
                break;
    (permanent ? car->LoadStatePerm : car->LoadStateTemp) = CARLOADSTATE_LOADING;
    LoadingInProgress = 1;
    eLoadStreamingSolid(hashes.data(), n, CarBridge, car, pools.Pool, pools.Fallback);
    return 1;
}

// Only one step runs at a time, so at most one of the two states is loading and the callback needs
// no word on which load has ended.
void CarLoader::LoadedCarCallback(LoadedCar *car) {
    if (car->LoadStatePerm == CARLOADSTATE_LOADING)
        car->LoadStatePerm = CARLOADSTATE_LOADED;
    if (car->LoadStateTemp == CARLOADSTATE_LOADING)
        car->LoadStateTemp = CARLOADSTATE_LOADED;
    LoadingDoneCallback();
}

// Gathers only layers still queued, as another car may already have loaded a shared one. When none
// is left the state becomes loaded at once and 0 lets ServiceLoading go on.
int CarLoader::LoadSkinTextures(LoadedSkin *skin, bool permanent) {
    LoadedSkinLayer **layers = permanent ? skin->LoadedSkinLayersPerm : skin->LoadedSkinLayersTemp;
    const int count = permanent ? skin->NumLoadedSkinLayersPerm : skin->NumLoadedSkinLayersTemp;
    uint32_t hashes[LoadedSkin::kMaxSkinLayers];
    int n = 0;
    for (int i = 0; i < count && n < LoadedSkin::kMaxSkinLayers; ++i)
        if (layers[i] && layers[i]->LoadState == CARLOADSTATE_QUEUED) {
            layers[i]->LoadState = CARLOADSTATE_LOADING;
            hashes[n++] = layers[i]->NameHash;
        }
    CarLoadState &state = permanent ? skin->LoadStatePerm : skin->LoadStateTemp;
    if (n == 0) {
        state = CARLOADSTATE_LOADED;
        return 0;
    }
    state = CARLOADSTATE_LOADING;
    const PoolChoice pools = ChoosePools(LoadingMode, permanent);
    // Room is made as in LoadCar: first from cached cars, then from the track streamer if the pool
    // choice allows it.
    while (StreamingTexturePackLoader.TestLoadStreamingEntry(hashes, n, pools.Pool, pools.Fallback) > 0)
        if (!RemoveSomethingFromCarMemoryPool(true, false))
            break;
    if (pools.AskTrack)
        for (int k = 1;
             StreamingTexturePackLoader.TestLoadStreamingEntry(hashes, n, pools.Pool, pools.Fallback) > 0;
             ++k)
            if (!TheTrackStreamer.MakeSpaceInPool(k * 262144, true, FORCE_DEFRAG_TOP))
                break;
    LoadingInProgress = 1;
    eLoadStreamingTexture(hashes, n, SkinBridge, skin, pools.Pool, pools.Fallback);
    return 1;
}

// Completes whichever set was loading, and in it only the layers that this load took up.
void CarLoader::LoadedSkinCallback(LoadedSkin *skin) {
    auto finish = [](CarLoadState &state, LoadedSkinLayer **layers, int n) {
        if (state != CARLOADSTATE_LOADING)
            return;
        state = CARLOADSTATE_LOADED;
        for (int i = 0; i < n; ++i)
            if (layers[i] && layers[i]->LoadState == CARLOADSTATE_LOADING)
                layers[i]->LoadState = CARLOADSTATE_LOADED;
    };
    finish(skin->LoadStatePerm, skin->LoadedSkinLayersPerm, skin->NumLoadedSkinLayersPerm);
    finish(skin->LoadStateTemp, skin->LoadedSkinLayersTemp, skin->NumLoadedSkinLayersTemp);
    LoadingDoneCallback();
}

// Starts one vinyl at a time. The skin's state stays queued meanwhile, so each pass of
// ServiceLoading returns here for the next one; it becomes loaded when no layer is queued. Vinyls
// that have no data or no room are settled inside the loop without a wait.
int CarLoader::LoadSkinVinyl(LoadedSkin *skin) {
    for (int i = 0; i < skin->NumLoadedVinylLayers; ++i) {
        LoadedVinylLayer *l = skin->LoadedVinylLayers[i];
        if (!l || l->LoadState != CARLOADSTATE_QUEUED)
            continue;
        l->LoadState = CARLOADSTATE_LOADING;
        if (LoadVinyl(l))
            return 1;
    }
    skin->LoadStateVinyls = CARLOADSTATE_LOADED;
    return 0;
}

// Reads one vinyl's stretch of the shared file. A hash that is not in the table is marked as
// loaded with no file, and the skin is built without it.
int CarLoader::LoadVinyl(LoadedVinylLayer *layer) {
    const VinylSystem::VectorDataOffsetTable::Entry *e =
        layer->NameHash ? VinylSystem::gVinylOffsetTable.Find(layer->NameHash) : nullptr;
    if (!e) {
        layer->LoadState = CARLOADSTATE_LOADED;
        return 0;
    }
    if (!MakeSpaceInCarMemoryPool(static_cast<int>(e->size), 0, false)) {
        // Left out of this build rather than holding the car back for ever.
        bReleasePrintf("CarLoader: vinyl 0x%08x (%u bytes) does not fit in the car pool; the skin is built "
                       "without it\n",
                       layer->NameHash, e->size);
        // Marks the vinyl for another try, which the next BeginLoading from idle makes.
        layer->Skipped = 1;
        layer->LoadState = CARLOADSTATE_LOADED;
        return 0;
    }
    char name[24];
    std::snprintf(name, sizeof(name), "Vinyl-0x%08x", layer->NameHash);
    layer->VinylFile = CreateResourceFile(kVinylsFile, RESOURCE_FILE_CAR, 0, static_cast<int>(e->offset),
                                          static_cast<int>(e->size));
    // The file keeps this pointer as its allocation name, so it needs a string that outlives the
    // local buffer; UnloadSkinVinyls frees it.
    layer->VinylFile->SetAllocationParams(CarPoolFlags(), bAllocateSharedString(name));
    layer->LoadState = CARLOADSTATE_LOADING;
    LoadingInProgress = 1;
    layer->VinylFile->BeginLoading(VinylBridge, layer);
    return 1;
}

void CarLoader::LoadedVinylCallback(LoadedVinylLayer *layer) {
    layer->LoadState = CARLOADSTATE_LOADED;
    LoadingDoneCallback();
}

// Prepares the build and returns 1. The work is done in VinylRasterizedCallback, one task for each
// delayed callback.
int CarLoader::RasterizeVinyl(LoadedSkin *skin) {
    gCarSkinManager.Initialize(&skin->pRideInfo->TheRideInfo);
    LoadingInProgress = 1;
    SetDelayedResourceCallback(RasterizedBridge, skin, true);
    return 1;
}

namespace {

// What a finished skin build made, with a hash of its pixels.
void PrintBuiltSkin(const LoadedSkin *skin) {
    const LoadedRideInfo *entry = skin->pRideInfo;
    if (!entry)
        return;
    const RideInfo &ride = entry->TheRideInfo;
    const uint32_t hash = ride.GetCompositeSkinNameHash();
    const TextureInfo *texture = GetTextureInfo(hash, 0, 0);
    const int n = texture ? texture->Width * texture->Height : 0;
    std::vector<uint32_t> pixels(static_cast<size_t>(n > 0 ? n : 0));
    // With no texture, no size or no readable pixels there is nothing to hash, so nothing is
    // printed.
    if (!texture || n <= 0 || !ReadSkinPixels(texture, pixels.data(), n))
        return;
    bPrintf("CarLoader: %s: skin 0x%08x built from %d layer(s), %dx%d, pixels 0x%08x\n", entry->Name, hash,
            ride.GetNumRasterizationLayers(), texture->Width, texture->Height, PixelsHash(pixels.data(), n));
}

} // namespace

// Does one task of the skin build for each call. Status 2 is a finished build, and 0 or less ends
// it without the printout; any other value schedules another call.
void CarLoader::VinylRasterizedCallback(LoadedSkin *skin) {
    const int status = gCarSkinManager.DoTask();
    if (status == 2 || status <= 0) {
        if (status == 2)
            PrintBuiltSkin(skin);
        // Set however the build ended, or ServiceLoading would start the same build again on its
        // next pass.
        skin->DoneRasterize = 1;
        LoadingDoneCallback();
        return;
    }
    SetDelayedResourceCallback(RasterizedBridge, skin, true);
}

// ---- Model lists

int LoadedCar::GatherModelHashes(uint32_t *out, int *slots_out, int count, int max, int first, int last,
                                 bool loaded_only) {
    // Appends every model of the parts in slots first up to, but not including, last. It goes on
    // counting past max without writing, so the caller has to cut the result down.
    RideInfo &ride = pRideInfo->TheRideInfo;
    int lo, hi;
    LodRange(this, ride, lo, hi);
    for (int slot = first; slot < last; ++slot) {
        DBCarPart *part = ride.GetPart(slot);
        if (!part || !ride.IsPartValidForSlot(slot, part))
            continue;
        for (int level = lo; level <= hi; ++level)
            for (int model = 0; model < 12; ++model) {
                const uint32_t h = part->GetModelNameHash(model, level, 0);
                if (h == 0)
                    continue;
                if (count < max) {
                    // A model the streaming loader does not know is stored as 0, and so no unload
                    // is asked for it by name.
                    out[count] = loaded_only && !StreamingSolidPackLoader.GetStreamingEntry(h) ? 0 : h;
                    if (slots_out)
                        slots_out[count] = slot;
                }
                ++count;
            }
    }
    return count;
}

// Lists the model hashes of one kind and returns how many remain without repeats. Loading and
// unloading both use it, so it must give the same names for the same record each time; this holds
// because the record keeps its own copy of the ride.
int LoadedCar::GetModelHashes(uint32_t *out, int *slots_out, int max, bool permanent, bool loaded_only) {
    std::fill(out, out + max, 0u);
    RideInfo &ride = pRideInfo->TheRideInfo;
    int lo, hi;
    LodRange(this, ride, lo, hi);
    int count = 0;
    auto record = [&](uint32_t h, int slot) {
        if (h == 0)
            return;
        if (count < max) {
            out[count] = loaded_only && !StreamingSolidPackLoader.GetStreamingEntry(h) ? 0 : h;
            if (slots_out)
                slots_out[count] = slot;
        }
        ++count;
    };
    if (permanent) {
        // This pass takes model 0 of each slot only; the two gathers below add models 1 to 11 for
        // slots 54 to 58 and 22 to 52. They list model 0 again, which is one reason repeats are
        // removed at the end.
        for (int slot = 0; slot <= 112; ++slot) {
            DBCarPart *part = ride.GetPart(slot);
            if (!part)
                continue;
            CARPART_LOD smin = static_cast<CARPART_LOD>(lo), smax = static_cast<CARPART_LOD>(hi);
            int a = lo, b = hi;
            // Some slots (base, driver, seats, damage parts) keep levels of their own.
            if (ride.GetSpecialLODRangeForCarSlot(slot, &smin, &smax, InFrontEnd != 0, 1, false)) {
                a = smin;
                b = smax;
            }
            for (int level = a; level <= b; ++level)
                record(part->GetModelNameHash(0, level, 0), slot);
        }
        count = GatherModelHashes(out, slots_out, count, max, 54, 59, loaded_only);
        count = GatherModelHashes(out, slots_out, count, max, 22, 53, loaded_only);
    } else {
        // Morph 0 is the base shape and belongs to the permanent list, so the temporary one holds
        // morphs 1 to 11 of the sculpted regions.
        for (int r = 0; r < AutoSculpt::kNumRegions; ++r) {
            DBCarPart *part = ride.GetPart(AutoSculpt::mRegionSlotList[r]);
            if (!part)
                continue;
            for (int level = lo; level <= hi; ++level)
                for (int morph = 1; morph <= 11; ++morph)
                    record(part->GetModelNameHash(0, level, morph), AutoSculpt::mRegionSlotList[r]);
        }
    }
    // count may exceed max, as entries are counted after the buffer is full; only those written
    // are examined.
    return RemoveDuplicates(out, slots_out, std::min(count, max));
}

// The position carries meaning: morph m of region r lies at r * 12 + m, so morph 3 of region 2 is
// entry 27. A region without a part fills its 12 places with zeros to keep the later ones aligned,
// and for the same reason repeats are not removed.
int LoadedCar::GatherAutoSculptPoseHashes(uint32_t *out, int max, int level) {
    RideInfo &ride = pRideInfo->TheRideInfo;
    int n = 0;
    for (int r = 0; r < AutoSculpt::kNumRegions; ++r) {
        DBCarPart *part = ride.GetPart(AutoSculpt::mRegionSlotList[r]);
        for (int m = 0; m < 12 && n < max; ++m)
            out[n++] = part ? part->GetModelNameHash(0, level, m) : 0;
    }
    return n;
}

// Goes through the database's parts for this car type in the listed slots, not just the fitted
// part, and keeps those the ride accepts for the slot. Only base shapes with a model at this level
// are listed, and the list stops at max.
int LoadedCar::GatherNormalSmoothHashes(RideInfo *ride, uint32_t *out, int max, int level) {
    static const int kSlots[] = {0,  1,  7,  8,  16, 17, 18, 19, 20, 21, 62, 65,
                                 73, 74, 77, 78, 82, 84, 87, 88, 89, 90, 91, 93};
    int n = 0;
    for (int slot : kSlots)
        for (DBCarPart *p = CarPartDB.GetFirstCarPart(nullptr, static_cast<int>(ride->Type), slot, 0, -1);
             p && n < max;
             p = CarPartDB.GetNextCarPart(nullptr, p, static_cast<int>(ride->Type), slot, 0, -1))
            if (ride->IsPartValidForSlot(slot, p))
                if (const uint32_t h = p->GetModelNameHash(0, level, 0))
                    out[n++] = h;
    return n;
}

// ---- Unloading

int CarLoader::UnloadSkinLayers(LoadedSkinLayer **layers, int n, uint32_t *hashes_out, int max) {
    // Drops one claim for each layer. A record whose last claim goes is destroyed, and its hash is
    // handed back if the texture was loaded; the caller must then unload those textures.
    int out = 0;
    for (int i = 0; i < n; ++i) {
        LoadedSkinLayer *l = layers[i];
        if (!l)
            continue;
        // Cleared before the claim is dropped, so a second call on the same array cannot release
        // it twice.
        layers[i] = nullptr;
        if (--l->NumInstances > 0)
            continue;
        if (l->LoadState == CARLOADSTATE_LOADED && out < max)
            hashes_out[out++] = l->NameHash;
        LoadedSkinLayerList.Remove(l);
        DeleteRecord(CarLoadedSkinLayerSlotPool, l);
    }
    return out;
}

// Unless forced, waits until the skin has been composited, as the textures are its source. The
// state is left at loaded on purpose for IsLoaded, which would otherwise call the finished car
// incomplete.
int CarLoader::UnloadSkinTemporaries(LoadedSkin *skin, bool force) {
    if (!force && !(skin->LoadStateTemp == CARLOADSTATE_LOADED && skin->DoneComposite))
        return 0;
    uint32_t hashes[LoadedSkin::kMaxSkinLayers];
    const int n = UnloadSkinLayers(skin->LoadedSkinLayersTemp, skin->NumLoadedSkinLayersTemp, hashes,
                                   LoadedSkin::kMaxSkinLayers);
    skin->NumLoadedSkinLayersTemp = 0;
    if (n > 0) {
        eUnloadStreamingTexture(hashes, n);
        gCarSkinManager.NotifyTemporaryTexturesUnloaded(hashes, n);
    }
    return 1;
}

// Textures that other cars still hold stay loaded; only those whose last claim went are unloaded
// and reported to the skin manager.
int CarLoader::UnloadSkinPerms(LoadedSkin *skin) {
    uint32_t hashes[LoadedSkin::kMaxSkinLayers];
    const int n = UnloadSkinLayers(skin->LoadedSkinLayersPerm, skin->NumLoadedSkinLayersPerm, hashes,
                                   LoadedSkin::kMaxSkinLayers);
    skin->NumLoadedSkinLayersPerm = 0;
    if (n > 0) {
        eUnloadStreamingTexture(hashes, n);
        gCarSkinManager.NotifyPermanentTexturesUnloaded(hashes, n);
    }
    return n;
}

// Releases the skin's claims, and the file of each vinyl that no other skin holds.
void CarLoader::UnloadSkinVinyls(LoadedSkin *skin) {
    for (int i = 0; i < skin->NumLoadedVinylLayers; ++i) {
        LoadedVinylLayer *l = skin->LoadedVinylLayers[i];
        skin->LoadedVinylLayers[i] = nullptr;
        if (!l || --l->NumInstances > 0)
            continue;
        if (l->VinylFile) {
            // The name is read before the file is unloaded, since the file object cannot be used
            // afterwards, and is freed last because the file refers to it until then.
            const char *name = l->VinylFile->AllocationName;
            UnloadResourceFile(l->VinylFile);
            bFreeSharedString(name);
        }
        LoadedVinylLayerList.Remove(l);
        DeleteRecord(LoadedVinylLayersSlotPool, l);
    }
    skin->NumLoadedVinylLayers = 0;
}

// Textures are unloaded while the car's own pack is still registered; the pack's claim and the
// pack itself follow.
void CarLoader::UnloadSkin(LoadedSkin *skin) {
    UnloadSkinTemporaries(skin, true);
    UnloadSkinPerms(skin);
    UnallocateTexturePack(skin->pLoadedTexturesPack);
    UnloadTexturePack(skin->pLoadedTexturesPack);
    skin->pLoadedTexturesPack = nullptr;
    UnloadSkinVinyls(skin);
}

// The temporary call releases the morphs and can be repeated without effect, as the state then
// reads unloaded. The permanent call releases the base models and then the claim on the solid
// pack. Traffic has no streamed models, so there dropping the pack does all the work.
void CarLoader::UnloadCar(LoadedCar *car, bool permanent) {
    const bool traffic = IsTraffic(car->pRideInfo);
    std::vector<uint32_t> hashes(kCarLoaderMaxModelHashes);
    if (!permanent) {
        if (car->LoadStateTemp != CARLOADSTATE_LOADED)
            return;
        if (!traffic) {
            const int n = car->GetModelHashes(hashes.data(), nullptr, kCarLoaderMaxModelHashes, false, true);
            eUnloadStreamingSolid(hashes.data(), n);
        }
        car->LoadStateTemp = CARLOADSTATE_UNLOADED;
        return;
    }
    if (car->LoadStatePerm == CARLOADSTATE_LOADED && !traffic) {
        const int n = car->GetModelHashes(hashes.data(), nullptr, kCarLoaderMaxModelHashes, true, true);
        eUnloadStreamingSolid(hashes.data(), n);
    }
    // Comes after the models, which belong to the pack; the pack itself goes only when no other
    // car holds it.
    UnallocateSolidPack(car->pLoadedSolidPack);
    UnloadSolidPack(car->pLoadedSolidPack);
    car->pLoadedSolidPack = nullptr;
}

void CarLoader::UnloadCarTemporary(LoadedRideInfo *entry) {
    if (entry)
        UnloadCar(&entry->TheLoadedCar, false);
}

// Answers 1 only when the record was destroyed, after which the pointer must not be used. A car
// that is held is left alone. With keep_if_loaded a finished car loses just its temporary textures
// and stays cached, while an unfinished one goes.
int CarLoader::UnloadRideInfo(LoadedRideInfo *entry, bool keep_if_loaded) {
    if (entry->NumInstances > 0)
        return 0;
    LoadedSkin *skin = &entry->TheLoadedSkin;
    const bool loaded = IsLoaded(entry);
    if (loaded)
        UnloadSkinTemporaries(skin, false);
    if (keep_if_loaded && loaded)
        return 0;
    UnloadSkin(skin);
    // Morphs first, because the permanent call also lets go of the solid pack.
    UnloadCar(&entry->TheLoadedCar, false);
    UnloadCar(&entry->TheLoadedCar, true);
    LoadedRideInfoList.Remove(entry);
    DeleteRecord(CarLoadedRideInfoSlotPool, entry);
    --NumLoadedRideInfos;
    ++MayNeedDefragmentation;
    return 1;
}

// Finished cars lose the sources of their skin and keep the result. A car that nobody holds loses
// its temporary textures even if its skin was never composited, as no pass of ServiceLoading will
// take it up again.
void CarLoader::UnloadAllSkinTemporaries() {
    for (LoadedRideInfo *r : LoadedRideInfoList) {
        LoadedSkin *skin = &r->TheLoadedSkin;
        if (skin->LoadStatePerm == CARLOADSTATE_LOADED && skin->LoadStateTemp == CARLOADSTATE_LOADED &&
            skin->LoadStateVinyls == CARLOADSTATE_LOADED && skin->DoneComposite && skin->DoneRasterize) {
            UnloadSkinTemporaries(skin, false);
            UnloadSkinVinyls(skin);
        } else if (r->NumInstances == 0 && skin->LoadStateTemp == CARLOADSTATE_LOADED) {
            UnloadSkinTemporaries(skin, true);
        }
    }
}

// Runs while the number of cached cars is at least keep, so a limit of 3 stops at 2. The second
// test ends it when no cached car is left, even for a keep of 0, and the third when nothing can be
// removed.
void CarLoader::UnloadUnallocatedRideInfos(int keep) {
    while (NumLoadedRideInfos - NumAllocatedRideInfos >= keep && NumLoadedRideInfos > NumAllocatedRideInfos &&
           RemoveSomethingFromCarMemoryPool(false, true)) {
    }
}

void CarLoader::UnloadEverything() {
    // Claims go before the wait below: ServiceLoading skips records nobody holds, so the chain
    // ends after the present step instead of loading the remaining cars.
    for (LoadedRideInfo *r : LoadedRideInfoList)
        if (r->NumInstances > 0)
            UnallocateRideInfo(r);
    LoadedRideInfo *last = nullptr;
    for (LoadedRideInfo *r : LoadedRideInfoList)
        if (r->HighPriority)
            last = r;
    if (last) {
        LoadedRideInfoList.Remove(last);
        LoadedRideInfoList.AddTail(last);
    }
    // Callbacks still hold pointers to the records, so none may be destroyed until the last step
    // is over.
    while (LoadingInProgress != 0)
        ServiceResourceLoading();
    for (LoadedRideInfo *r = LoadedRideInfoList.GetHead(); r != LoadedRideInfoList.EndOfList();) {
        // Taken first, because UnloadRideInfo may destroy r. Finished cars are kept, so the list
        // need not be empty afterwards.
        LoadedRideInfo *next = r->GetNext();
        UnloadRideInfo(r, true);
        r = next;
    }
}
