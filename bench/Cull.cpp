// The scenery culler's VU0 program: pixel sizes of four instances per call
// over a list of groups, double-buffered as the culler feeds it.

#include "Host/dma/DmaController.hpp"
#include "Host/vu/CullContract.hpp"
#include "Host/vu/StripContract.hpp"
#include "Host/vu/VuMemory.hpp"
#include "Host/vu/VuPrograms.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

namespace Cull = Host::Vu::Cull;

// Loads the culling program's planes, camera and constants into VU0 memory, then times it over 256
// groups made up in advance. Put writes one quadword of that memory. Each pass copies a group into
// one of two input buffers, passes the addresses in integer registers, calls the program and adds
// up one result.
void Put(uint32_t a, float x, float y, float z, float w) {
    const float v[4] = {x, y, z, w};
    std::memcpy(Host::Vu::VuOf(0).Quadword(a), v, 16);
}

void BM_Vu0CullGroups(benchmark::State &state) {
    Cull::RegisterCullPrograms();
    Host::Vu::VuUnit &vu = Host::Vu::VuOf(0);
    // The entries are byte addresses, while Micro and Vu0CallMicro count 8-byte instructions,
    // hence the division. Both signatures are written before the change is announced and the first
    // call made.
    vu.Micro[Cull::ENTRY_INIT / 8] = Host::Vu::Strip::Signature(Cull::ENTRY_INIT);
    vu.Micro[Cull::ENTRY_CULL / 8] = Host::Vu::Strip::Signature(Cull::ENTRY_CULL);
    Host::Vu::MicroMemoryChanged(0);
    Host::Vu::Vu0CallMicro(Cull::ENTRY_INIT / 8);
    const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int i = 0; i < 6; ++i) {
        Put(Cull::kPlanes + i, n[i][0], n[i][1], n[i][2], 500.0f);
        // The components are -1, 0 or 1, so squaring them gives their absolute values.
        Put(Cull::kAbsNormals + i, n[i][0] * n[i][0], n[i][1] * n[i][1], n[i][2] * n[i][2], 0);
    }
    Put(Cull::kCamera, 0, 0, 0, 500.0f);
    Put(Cull::kConstants, 0.125f, 6.0f, 0.5f, 532676608.0f);
    Put(Cull::kInvConstants, -1.0f, 2130706432.0f, 0, 0);
    // 256 groups of four instances (112-byte records), copied in turn.
    constexpr int kGroups = 256;
    // A record is 16 floats and 24 shorts: 64 + 48 = 112 bytes, or seven quadwords.
    std::vector<uint8_t> groups(size_t(kGroups) * 112);
    for (int g = 0; g < kGroups; ++g) {
        float *f = reinterpret_cast<float *>(&groups[size_t(g) * 112]);
        for (int lane = 0; lane < 4; ++lane) {
            // Values are stored by row, four lanes side by side. Group 1, lane 2 gets 7 + 26 - 450
            // = -417 here.
            f[lane] = float((g * 7 + lane * 13) % 900) - 450.0f;
            f[4 + lane] = float((g * 3 + lane) % 40);
            f[8 + lane] = float((g * 11 + lane * 5) % 900) - 450.0f;
            f[12 + lane] = float(1 + (g + lane) % 12);
        }
        auto *packed = reinterpret_cast<int16_t *>(f + 16);
        for (int k = 0; k < 24; ++k)
            packed[k] = static_cast<int16_t>(k < 12 ? -16 : 16);
    }
    float sum = 0.0f;
    // The culler holds the hardware for a view's list.
    std::lock_guard<std::recursive_mutex> lock(Host::Dma::HardwareLock());
    for (auto _ : state) {
        for (int g = 0; g < kGroups; ++g) {
            // Even groups use the first pair of buffers, odd groups the second.
            const int b = g & 1;
            std::memcpy(vu.Quadword(Cull::kGroup[b]), &groups[size_t(g) * 112], 112);
            vu.Vi[1] = static_cast<uint16_t>(Cull::kGroup[b]);
            vu.Vi[2] = static_cast<uint16_t>(Cull::kOutput[b]);
            Host::Vu::Vu0CallMicro(Cull::ENTRY_CULL / 8);
            sum += reinterpret_cast<const float *>(vu.Quadword(Cull::kOutput[b]))[0];
        }
    }
    benchmark::DoNotOptimize(sum);
    // Written as a negated comparison so that a NaN sum is reported as well.
    if (!(sum > 0.0f))
        state.SkipWithError("no pixel sizes came out");
    state.SetItemsProcessed(state.iterations() * kGroups * 4);
}
BENCHMARK(BM_Vu0CullGroups);

} // namespace
