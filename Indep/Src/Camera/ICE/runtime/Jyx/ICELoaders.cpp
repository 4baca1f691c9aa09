// The camera chunk's loader pair: the chunk's payload is the shot engine's
// wrapper of camera sets.

#include "Camera/ICE/runtime/Jyx/ICEUser.hpp"
#include "ICE/runtime/common/ICEManager.hpp"
#include "Nokra/bChunk.hpp"

namespace {
constexpr unsigned int kICECamerasChunk = 0x0003B200;
} // namespace

int LoaderICECameras(bChunk *chunk) {
    if (chunk->GetID() != kICECamerasChunk)
        return 0;
    TheICEManager.LoadICECameras(reinterpret_cast<ICEChunk *>(chunk->GetData()),
                                 static_cast<uint32_t>(chunk->GetSize() > 0 ? chunk->GetSize() : 0));
    return 1;
}

int UnloaderICECameras(bChunk *chunk) {
    if (chunk->GetID() != kICECamerasChunk)
        return 0;
    TheICEManager.UnloadICECameras(reinterpret_cast<ICEChunk *>(chunk->GetData()),
                                   static_cast<uint32_t>(chunk->GetSize() > 0 ? chunk->GetSize() : 0));
    return 1;
}

namespace {
bChunkLoader gICECamerasLoader(kICECamerasChunk, &LoaderICECameras, &UnloaderICECameras);
} // namespace
