// The camera chunk's loader pair: the chunk's payload is the shot engine's
// wrapper of camera sets.

#include "Camera/ICE/runtime/Jyx/ICEUser.hpp"
#include "ICE/runtime/common/ICEManager.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bPrintf.hpp"

#include <cstdio>

namespace {
// The loader, the unloader and the registration below must agree on this ID.
constexpr unsigned int kICECamerasChunk = 0x0003B200;

// Sums groups over the whole context list. The loader takes the total before and after a load, so
// 12 then 15 is logged as 3 added.
int CountGroups() {
    int n = 0;
    for (const ICEContext *c = TheICEContextManager.mContexts.GetHead(); c;
         c = TheICEContextManager.mContexts.GetNext(c))
        n += c->mNumGroups;
    return n;
}
} // namespace

// Returns 0 for another chunk's ID and 1 once the payload has gone to the manager.
int LoaderICECameras(bChunk *chunk) {
    if (chunk->GetID() != kICECamerasChunk)
        return 0;
    const char *file = GetCurrentChunkFileName();
    char name[160];
    std::snprintf(name, sizeof(name), "camera chunk in %s", file && *file ? file : "memory");
    const int before = CountGroups();
    // A negative size is clamped first, because a cast of -1 to uint32_t would give 4294967295.
    TheICEManager.LoadICECameras(reinterpret_cast<ICEChunk *>(chunk->GetData()),
                                 static_cast<uint32_t>(chunk->GetSize() > 0 ? chunk->GetSize() : 0), name);
    if (PrintChunkLoading)
        bPrintf("LoaderICECameras: %s, %d byte(s): %d camera group(s) added\n", name, chunk->GetSize(),
                CountGroups() - before);
    return 1;
}

// Mirrors the loader: same ID test, same data pointer and same size clamp.
int UnloaderICECameras(bChunk *chunk) {
    if (chunk->GetID() != kICECamerasChunk)
        return 0;
    TheICEManager.UnloadICECameras(reinterpret_cast<ICEChunk *>(chunk->GetData()),
                                   static_cast<uint32_t>(chunk->GetSize() > 0 ? chunk->GetSize() : 0));
    if (PrintChunkLoading)
        bPrintf("UnloaderICECameras: %d byte(s) released\n", chunk->GetSize());
    return 1;
}

namespace {
// A namespace-scope object, so its constructor ties the ID to both functions without a call from
// elsewhere.
bChunkLoader gICECamerasLoader(kICECamerasChunk, &LoaderICECameras, &UnloaderICECameras);
} // namespace
