// The camera chunk's loader over arbitrary payloads, in arena memory that
// ends at an inaccessible page. Every take that loads is then asked for
// everything the cinematics ask, played through and shaken by a mover, and
// the chunk unloaded.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Camera/ICE/runtime/Jyx/ICEUser.hpp"
#include "ICE/ICEFakes.hpp"
#include "ICE/runtime/common/ICEManager.hpp"
#include "Nokra/bChunk.hpp"
#include "Support/BoundsSupport.hpp"
#include "tools/lib/IceTakeWriter.hpp"

namespace {

// Walks each context, group and take, first asking for data by index and then playing the take.
// The counts come from the payload, so the limits of 64 groups, 16 takes and 12 frames keep a huge
// claimed count from stalling the run.
void PlayEverything() {
    ICECameraMover *mover = new ICECameraMover(1, new icetest::FakeAnchor, nullptr, new icetest::FakeCamera);
    TheICEManager.Register(mover);
    for (ICEContext *c = TheICEContextManager.mContexts.GetHead(); c;
         c = TheICEContextManager.mContexts.GetNext(c))
        for (int g = 0; g < c->mNumGroups && g < 64; ++g) {
            const ICEGroup *group = c->GetCameraGroupByIndex(g);
            if (!group)
                break;
            // Plain and assembly takes share one index range: two plain takes and one assembly
            // give indices 0 to 2.
            const int n = group->NumTakes + group->NumAssemblyTakes;
            for (int i = 0; i < n && i < 16; ++i) {
                TheICEManager.GetCameraLength(c->mID, group->Handle, i);
                ICE::Vector3 eye;
                int space;
                TheICEManager.GetCameraEyeAtTimeZero(c->mID, group->Handle, i, &eye, &space);
                TheICEManager.SetGenericCameraToPlay("", i, c->mID);
                // Only the group's handle is known here, not its name, so the hash is set directly
                // after the call that takes a name.
                TheICEManager.nPlayGenericGroupHash = group->Handle;
                // When no track is chosen there is nothing to play or release.
                if (!TheICEManager.ChooseCameraPlaybackTrack())
                    continue;
                // At most 12 steps of 0.25, or 3 units of time; a take that ends sooner makes
                // GetCameraTake return null and stops the loop.
                for (int f = 0; f < 12 && TheICEManager.GetCameraTake(); ++f) {
                    TheICEManager.Update(0.25f);
                    mover->UpdateFrameBegin(0.25f);
                    mover->UpdateFrameEnd(0.25f);
                }
                // The take is let go before the next one is chosen, and so before the caller
                // unloads the chunk that holds the data.
                TheICEManager.ReleaseCameraTake();
            }
        }
    delete mover;
    TheICEManager.SetGenericCameraToPlay("", -1, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    TheICEManager.Init();
    // The block is an 8-byte chunk header, id then payload size, followed by the input. The size
    // field is always true, so a 100-byte input makes a 108-byte block and the damage is confined
    // to the payload.
    std::vector<uint8_t> chunk(8 + size, 0);
    const uint32_t id = 0x0003B200;
    const int32_t payload = static_cast<int32_t>(size);
    std::memcpy(chunk.data(), &id, 4);
    std::memcpy(chunk.data() + 4, &payload, 4);
    if (size)
        std::memcpy(chunk.data() + 8, data, size);
    // This owns the memory that the loaded pointer refers to, so it has to outlive the unloader
    // call below.
    GuardedBytes memory(chunk, 0);
    bChunk *loaded = reinterpret_cast<bChunk *>(memory.Data());
    LoaderICECameras(loaded);
    PlayEverything();
    UnloaderICECameras(loaded);
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    icetake::Take flyby;
    flyby.Length = 2;
    flyby.SetChannel(0, 3, 4, {0.3f, 0.6f}, {1});
    flyby.Set("EYE_X", {0, 1, 2, 3});
    flyby.Set("SPACE_EYE", {0, 1, 2});
    flyby.Span(4);
    flyby.Set("SHAKE_AMPLITUDE", {1, 1});
    flyby.Set("SHAKE_FREQUENCY", {1, 1});
    // Copied once the channels are set, so it differs from flyby only in its length.
    icetake::Take still = flyby;
    still.Length = 1;
    icetake::Take assembly;
    assembly.Length = 3;
    assembly.SetChannel(16, 2, 3, {0.5f}, {});
    // Take numbers 0 and 1 match the places of flyby and still in the group built below;
    // reordering that list would change what the assembly refers to.
    assembly.Set("TAKE_NUMBER", {0, 1});
    assembly.Set("CONTAINS_SUBTAKE", {1, 0});
    icetake::Take shake;
    shake.SetChannel(17, 1, 4, {}, {});
    shake.Set("SHAKE_QUAT_X", {0.5, -0.5, 1, -1});
    // One set holds a single group with three takes, the other two groups that carry the same
    // shake take.
    std::vector<icetake::CameraSet> sets = {
        {0x80000010u, {{ICE::StringHash("A"), {flyby, still, assembly}}}},
        {0x80000002u, {{1, {shake}}, {2, {shake}}}},
    };
    std::vector<uint8_t> bytes;
    std::string error;
    // If the writer refuses the sets, no seed is added and the run goes on without one.
    if (icetake::WriteCameraPayload(sets, bytes, error))
        add(bytes.data(), bytes.size());
}
