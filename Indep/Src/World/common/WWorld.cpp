/*
 * Feeds the track's map data and grid island chunks to the collision assets, and picks the start
 * place of a race. The registered callbacks filter chunks by ID and pass them to the one WWorld
 * object, so Init has to run before a chunk arrives or the chunk is refused. Loader checks a map
 * tree, resolves it in place and opens the collision world on it; Unloader undoes this once the
 * chunk's address matches. World_DEBUGStartLocation stands apart from that and lets later sources
 * overwrite earlier ones.
 */
#include "World/common/WWorld.hpp"

#include "Gameplay/GManager.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bString.hpp"
#include "World/TrackInfo.hpp"

#include <cstdio>

#include "Misc/ResourceFile.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bPrintf.hpp"
#include "Sim/common/SimSurface.hpp"
#include "Support/CARP.hpp"
#include "Support/UGroup.hpp"
#include "World/common/WCollisionAssets.hpp"
#include "World/common/WGrid.hpp"
#include "eventsys/EventSequenceLoader.hpp"

WWorld *WWorld::fgWorld = nullptr;

// Since this is noexcept, a null from the allocator makes the new expression skip the constructor
// and yield null.
void *WWorld::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "WWorld");
}

void WWorld::operator delete(void *p, std::size_t size) {
    if (p)
        gFastMem.Free(p, static_cast<uint32_t>(size), "WWorld");
}

WWorld::WWorld() : fAttributes(static_cast<Attrib::Key>(0xEEC2271Au)) {}

void WWorld::Init() {
    if (fgWorld)
        return;
    fgWorld = new WWorld();
    SimSurface::InitSystem();
    WSurface::InitSystem();
}

void WWorld::Close() {
    // Leaves fRootWorldGroup as it stands; Unloader clears it when the map chunk goes.
    WCollisionAssets::Shutdown();
}

// Initialises the collision assets even for a null group; the result tells whether there is a root
// now.
bool WWorld::Open(const UGroup *group) {
    WCollisionAssets::Init(group, nullptr);
    fRootWorldGroup = group;
    return fRootWorldGroup != nullptr;
}

// Returns 1 for both world chunk IDs, refused chunks included, and 0 for an ID it does not handle.
int WWorld::Loader(bChunk *chunk) {
    if (chunk->GetID() == BCHUNK_WORLD_MAP_DATA) {
        const int room = chunk->GetAlignedSize(16);
        void *image = chunk->GetAlignedData(16);
        char error[200] = {};
        UGroup *group = nullptr;
        // A chunk moved in memory holds pointers into its old place.
        const uint32_t delta = static_cast<uint32_t>(ChunkMovementOffset);
        // The size test comes first because the next branch already reads a UGroup from the image.
        if (room < static_cast<int>(sizeof(UGroup))) {
            std::snprintf(error, sizeof(error), "%d bytes hold no tree", room);
        } else if (delta == 0 && !static_cast<const UGroup *>(image)->IsEmbedded() &&
                   WCollisionPackFormat::WasResolvedHere(bArenaOffset(image))) {
            // Loaded again where this program resolved it.
            if (UGroup::CheckResolved(image, static_cast<uint32_t>(room), error, sizeof(error)) &&
                WGridFormat::CheckMap(static_cast<const UGroup *>(image), error, sizeof(error)))
                group = static_cast<UGroup *>(image);
        } else if (delta == 0) {
            // Checked whole, grid description included, before a byte changes.
            group = UGroup::DeserializeChecked(image, static_cast<uint32_t>(room), &WGridFormat::CheckMap,
                                               error, sizeof(error));
        } else {
            // For a moved chunk the grid check follows Deserialize, which is given the move; a
            // failure still drops the group before it is put to use.
            group = UGroup::Deserialize(image, static_cast<uint32_t>(room), delta, error, sizeof(error));
            if (group && !WGridFormat::CheckMap(group, error, sizeof(error)))
                group = nullptr;
        }
        // A refusal changes neither the root nor the map data set by an earlier chunk.
        if (!group) {
            bReleasePrintf("World: map data chunk refused: %s\n", error);
            return 1;
        }
        // Records the offset before the move and the present one: an image at 0x5000 with delta
        // 0x1000 gives 0x4000 and 0x5000. Without a move both are equal.
        WCollisionPackFormat::NoteResolved(bArenaOffset(image) - delta, bArenaOffset(image));
        CARP::ResolveTagReferences(group, delta);
        WCollisionAssets::SetMapData(group);
        Open(group);
        return 1;
    }
    if (chunk->GetID() == BCHUNK_WORLD_GRID_ISLAND) {
        if (const UGroup *island = WCollisionAssets::GetUGroupFromChunk(chunk)) {
            uint32_t room = 0;
            WCollisionAssets::SetIslandData(island,
                                            WCollisionPackFormat::Header(chunk, &room)->mSectionNumber);
        }
        return 1;
    }
    return 0;
}

int WWorld::Unloader(bChunk *chunk) {
    // Only what this chunk made goes: a refused chunk made nothing, and the
    // map or island in use may be another chunk's.
    if (chunk->GetID() == BCHUNK_WORLD_MAP_DATA) {
        // Loader took the tree from this same 16-byte aligned address, so equality shows that this
        // chunk supplied the root. The alignment has to stay the same in both places.
        if (!fRootWorldGroup || fRootWorldGroup != static_cast<const void *>(chunk->GetAlignedData(16)))
            return 1;
        // The collision assets may be shut down already, so they are told only while they exist;
        // the root pointer is cleared either way.
        if (WCollisionAssets::sWCollisionAssets)
            WCollisionAssets::SetMapData(nullptr);
        fRootWorldGroup = nullptr;
        return 1;
    }
    if (chunk->GetID() == BCHUNK_WORLD_GRID_ISLAND) {
        uint32_t room = 0;
        bChunkCarpHeader *h = WCollisionPackFormat::Header(chunk, &room);
        const WGridMaker *maker = WGridMaker::fgGridMaker;
        // The island's tree begins right behind the chunk header, so h + 1 is the address to
        // compare with the group in use.
        if (WCollisionAssets::sWCollisionAssets && h && maker &&
            maker->fIslandGroup == reinterpret_cast<const UGroup *>(h + 1))
            WCollisionAssets::SetIslandData(nullptr, h->mSectionNumber);
        return 1;
    }
    return 0;
}

namespace {
bool IsWorldChunk(const bChunk *chunk) {
    return chunk && (chunk->GetID() == BCHUNK_WORLD_MAP_DATA || chunk->GetID() == BCHUNK_WORLD_GRID_ISLAND);
}
} // namespace

int LoaderCarpWGrid(bChunk *chunk) {
    if (!IsWorldChunk(chunk))
        return 0;
    if (!WWorld::fgWorld) {
        bReleasePrintf("World: world data chunk %08x refused: the world is not set up\n", chunk->GetID());
        return 1;
    }
    return WWorld::fgWorld->Loader(chunk);
}

int UnloaderCarpWGrid(bChunk *chunk) {
    if (!IsWorldChunk(chunk))
        return 0;
    // Without a world the loader refuses these chunks, so there is nothing to undo and the chunk
    // counts as handled.
    return WWorld::fgWorld ? WWorld::fgWorld->Unloader(chunk) : 1;
}

// The function statics are built on the first call, so a second call registers nothing more, and
// they last until the program ends.
void RegisterWorldLoaders() {
    static bChunkLoader bChunkLoaderWGrid(BCHUNK_WORLD_MAP_DATA, LoaderCarpWGrid, UnloaderCarpWGrid);
    static bChunkLoader bChunkLoaderWGridIsland(BCHUNK_WORLD_GRID_ISLAND, LoaderCarpWGrid, UnloaderCarpWGrid);
}

namespace {
// Position is in simulation axes already: it is copied out without TrackToSim.
struct BuiltInStart {
    const char *Region;
    float Position[3];
    float Turn;
};
const BuiltInStart kBuiltInStarts[] = {
#include "World/common/WWorldStartTable.inc"
};

// Track axes (x, y, z) are the simulation's (-y, z, x).
UMath::Vector3 TrackToSim(float x, float y, float z) {
    // Track (10, 20, 5) becomes (-20, 5, 10).
    return UMath::Vector3(-y, z, x);
}
} // namespace

// Order decides here, as a later source overwrites an earlier one: the built-in table, then the
// startup race or else the respawn location, then the marker, then the override. If none supplies
// a position, the caller's value stays, so it should be set beforehand; direction gets at least
// +Z.
void World_DEBUGStartLocation(UMath::Vector3 &position, UMath::Vector3 &direction) {
    float turn = 0.0f;
    if (const TrackInfo *track = TrackInfo::LoadedTrackInfo) {
        for (const BuiltInStart &s : kBuiltInStarts) {
            if (bStrICmp(track->RegionName, s.Region) == 0) {
                position = UMath::Vector3(s.Position[0], s.Position[1], s.Position[2]);
                turn = s.Turn;
                break;
            }
        }
    }
    direction = UMath::Vector3(0.0f, 0.0f, 1.0f);
    // Row v2 of the rotation is the turned Z axis; a turn of zero would give the default again.
    if (turn != 0.0f) {
        UMath::Matrix4 rotation;
        UMath::MultYRot(UMath::Matrix4::kIdentity, turn, rotation);
        direction = UMath::Vector3(rotation.v2.x, rotation.v2.y, rotation.v2.z);
    }
    const GRaceDatabase *races = GRaceDatabase::mObj;
    if (const GRaceCustom *race = races ? races->GetStartupRace() : nullptr) {
        race->GetStartPosition(position);
        race->GetStartDirection(direction);
    } else if (GManager *gm = GManager::Get()) {
        gm->GetRespawnLocation(position, direction);
    }
    if (SkipFE) {
        if (const TrackPositionMarker *marker = GetTrackPositionMarker("SkipFEStartPosition", 0)) {
            position = TrackToSim(marker->Position.x, marker->Position.y, marker->Position.z);
            // The same axis change applied to the track heading (cos, sin, 0); an angle of 0 gives
            // (0, 0, 1).
            direction = UMath::Vector3(-bSin(marker->Angle), 0.0f, bCos(marker->Angle));
        }
    }
    // All zeros mean no override, so the exact origin cannot be requested. It works without SkipFE
    // too, and replaces the position while the heading stays.
    const float *o = SkipFEOverrideStartPosition;
    if (o[0] * o[0] + o[1] * o[1] + o[2] * o[2] > 0.0f)
        position = TrackToSim(o[0], o[1], o[2]);
}
