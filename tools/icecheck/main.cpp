// icecheck: lists the camera takes of a bundle as the game loads them.
//   icecheck <bundle | camera description .txt>
// A description (data/cameras/) is first written as the disc builder writes
// it. For the camera chunk (0x3B200) it prints the loader's
// message for every group it refuses, then each camera set with its groups,
// the length of each camera and where its eye starts; the exit status is 1
// when a group was refused.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "ICE/runtime/common/ICEManager.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "tools/lib/IceTakeWriter.hpp"

#include <string>

namespace {

uint32_t U32(const uint8_t *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

int gRefused = 0;

void ListSet(const uint8_t *set, uint32_t size) {
    const ICEContext *context = TheICEContextManager.GetContextByChunkID(U32(set));
    std::printf("set 0x%08X (%s), %u byte(s)\n", U32(set), context ? context->mName : "no context", size);
    if (!context)
        return;
    const uint8_t *p = set + 8;
    uint32_t left = size;
    while (left >= 16) {
        const uint32_t record = U32(p + 4);
        if (record < 8 || record > left - 8)
            break;
        const uint32_t handle = U32(p + 8);
        const int cameras = TheICEManager.GetNumberOfAvailableCameras(context->mID, handle);
        const ICEGroup *group = TheICEContextManager.GetCameraGroup(context->mID, handle);
        std::printf("  group 0x%08X%s\n", handle, group ? "" : ": not loaded");
        gRefused += group ? 0 : 1;
        if (group)
            std::printf("    %d take(s), %d assembl%s, %d camera(s)\n", group->NumTakes,
                        group->NumAssemblyTakes, group->NumAssemblyTakes == 1 ? "y" : "ies", cameras);
        for (int i = 0; group && i < cameras; ++i) {
            ICE::Vector3 eye{};
            int space = 0;
            const float length = TheICEManager.GetCameraLength(context->mID, handle, i);
            TheICEManager.GetCameraEyeAtTimeZero(context->mID, handle, i, &eye, &space);
            std::printf("    camera %d: %.3f s, eye at time zero (%.3f, %.3f, %.3f) in %s space\n", i, length,
                        eye.x, eye.y, eye.z, space >= 0 && space < 4 ? ICESpaceNames[space] : "world");
        }
        p += 8 + record;
        left -= 8 + record;
    }
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: icecheck <bundle>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "icecheck: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string path = argv[1];
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".txt") == 0) {
        std::vector<std::string> lines;
        std::string line;
        for (uint8_t c : file) {
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += static_cast<char>(c);
            }
        }
        lines.push_back(line);
        std::vector<icetake::CameraSet> sets;
        std::string error;
        ChunkWriter w;
        if (!icetake::ReadCameraDescription(lines, 1, sets, error) ||
            !icetake::WriteCameraChunk(w, sets, error)) {
            std::fprintf(stderr, "icecheck: %s: %s\n", argv[1], error.c_str());
            return 1;
        }
        file = w.Bytes();
    }
    EnableReleasePrintf = 1;
    TheICEManager.Init();
    // In the arena, on a 16-byte boundary, as a loaded bundle is.
    std::vector<uint8_t> bytes(file.size() + 16);
    uint8_t *base =
        reinterpret_cast<uint8_t *>((reinterpret_cast<uintptr_t>(bytes.data()) + 15) & ~uintptr_t{15});
    std::memcpy(base, file.data(), file.size());
    bChunkWalker walker(base, static_cast<int>(file.size()));
    int found = 0;
    while (bChunk *chunk = walker.Next()) {
        // Chunks of any alignment share a bundle; a camera chunk is aligned.
        if (!bChunkIsAligned(chunk, kChunkHeaderAlignment) || chunk->GetID() != 0x0003B200)
            continue;
        ++found;
        const uint32_t size = static_cast<uint32_t>(chunk->GetSize());
        char name[256];
        std::snprintf(name, sizeof(name), "camera chunk in %s", argv[1]);
        TheICEManager.LoadICECameras(reinterpret_cast<ICEChunk *>(chunk->GetData()), size, name);
        const uint8_t *payload = reinterpret_cast<const uint8_t *>(chunk->GetData());
        const uint32_t sets = size >= 8 ? U32(payload + 4) : 0;
        if (size < 8 || sets > size - 8)
            continue;
        const uint8_t *p = payload + 8;
        uint32_t left = sets;
        while (left >= 8) {
            const uint32_t setSize = U32(p + 4);
            if (setSize > left - 8)
                break;
            ListSet(p, setSize);
            p += 8 + setSize;
            left -= 8 + setSize;
        }
        TheICEManager.UnloadICECameras(reinterpret_cast<ICEChunk *>(chunk->GetData()), size);
    }
    if (walker.Failed()) {
        walker.ReportError(argv[1]);
        return 1;
    }
    if (!found) {
        std::fprintf(stderr, "icecheck: %s holds no camera chunk\n", argv[1]);
        return 1;
    }
    // A refused group fails the check, so that scripts see it.
    if (gRefused) {
        std::printf("%d group(s) not loaded\n", gRefused);
        return 1;
    }
    return 0;
}
