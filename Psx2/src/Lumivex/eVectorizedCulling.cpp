/*
 * Runs scenery culling for one view at a time on VU0. CullView leaves filtered views alone, loads
 * the view's constants once, then walks the scenery sections, feeding each list's groups to the
 * microprogram and passing the sizes lane by lane to DecideEntry. Input and output buffers
 * alternate between groups. The constants stay in vector memory for the whole view, so the
 * hardware lock is held from their loading until the last sizes are read.
 */
#include "Lumivex/eVectorizedCulling.hpp"

#include "Host/dma/DmaController.hpp"
#include "Host/vu/CullContract.hpp"
#include "Host/vu/VuMemory.hpp"
#include "Host/vu/VuPrograms.hpp"
#include "Lumivex/eViewPlat.hpp"
#include "Render/View.hpp"
#include "World/WorldRender.hpp"

#include <cmath>
#include <cstring>
#include <mutex>

eVectorizedCulling vectorizedCuller;

namespace {
namespace Cull = Host::Vu::Cull;

void Put(Host::Vu::VuUnit &vu, uint32_t at, float x, float y, float z, float w) {
    const float v[4] = {x, y, z, w};
    std::memcpy(vu.Quadword(at), v, 16);
}

// The view's constants: planes, their absolute normals, the camera and H,
// the box scale and extra radius, and the two bit-pattern approximations.
void LoadViewConstants(Host::Vu::VuUnit &vu, const SceneryCullInfo &info) {
    const int id = info.pView->GetID();
    // A view without its own PlatInfo uses the table entry of its id.
    const eViewPlatInfo *plat = info.pView->PlatInfo ? info.pView->PlatInfo : &ViewPlatInfoTable[id];
    for (int i = 0; i < 6; ++i) {
        const bVector4 &n = plat->ClippingPlanes[i];
        Put(vu, Cull::kPlanes + i, n.x, n.y, n.z, n.w);
        // An absolute normal dotted with a box's half extents gives the box's reach towards that
        // plane; w is 0 to keep the plane's distance out of that sum.
        Put(vu, Cull::kAbsNormals + i, std::fabs(n.x), std::fabs(n.y), std::fabs(n.z), 0.0f);
    }
    Put(vu, Cull::kCamera, info.Position.x, info.Position.y, info.Position.z, info.H);
    // 1065353216 is the bits of 1.0 read as an integer; each offset is that times (1 - factor).
    Put(vu, Cull::kConstants, 0.125f, 6.0f, 0.5f, 532676608.0f);
    // With factor -1 the bits of 4.0, 1082130432, become 2130706432 - 1082130432 = 1048576000, the
    // bits of 0.25.
    Put(vu, Cull::kInvConstants, -1.0f, 2130706432.0f, 0.0f, 0.0f);
}

// Starts VU0 on one group into buffer b.
void StartGroup(Host::Vu::VuUnit &vu, const eVectorizedCullInfo4 &group, int b) {
    std::memcpy(vu.Quadword(Cull::kGroup[b]), &group, sizeof(group));
    // The buffer addresses travel in integer registers, so they and the group's data must be in
    // place before the call.
    vu.Vi[1] = static_cast<uint16_t>(Cull::kGroup[b]);
    vu.Vi[2] = static_cast<uint16_t>(Cull::kOutput[b]);
    Host::Vu::Vu0CallMicro(Cull::ENTRY_CULL / 8);
}
} // namespace

bool eVectorizedCulling::IsViewFiltered(SceneryCullInfo *info) {
    const View *view = info && info->pView ? info->pView : nullptr;
    if (!view)
        return true;
    const int id = view->GetID();
    // These views pass even when inactive; player two passes only while active, and a missing info
    // or view counts as filtered.
    if (id == EVIEW_PLAYER1 || (id >= EVIEW_ENVMAP0R && id <= EVIEW_ENVMAP0D))
        return false;
    if (id == EVIEW_PLAYER2)
        return !view->IsActive();
    return true;
}

void eVectorizedCulling::CullView(SceneryCullInfo *info) {
    if (IsViewFiltered(info))
        return;
    SceneryDrawInfo *write = info->pCurrentDrawInfo;
    const unsigned int before = mTotalVisibleCount;
    // The culler holds the vector unit for the view's lists.
    std::lock_guard<std::recursive_mutex> lock(Host::Dma::HardwareLock());
    Host::Vu::VuUnit &vu = Host::Vu::VuOf(0);
    LoadViewConstants(vu, *info);
    bool stop = false;
    for (unsigned int s = 0; s < mScenerySectionNum && !stop; ++s) {
        ScenerySectionHeader *section = mScenerySectionList[s];
        // TakeList can set stop; a list returned along with it is still handled before the loop
        // ends.
        const eVectorizedViewCullInfo *list = TakeList(info, section, stop);
        if (!list)
            continue;
        const int entries = list->EntriesRead();
        const int groups = entries / 4;
        const eVectorizedCullInfo4 *cull = section->pVectorizedCullInfo4.get() + list->mCullInfoOffset;
        const eVectorizedInstanceInfo *records =
            section->pVectorizedInstanceInfo.get() + list->mInstanceInfosOffset;
        StartGroup(vu, cull[0], 0);
        for (int g = 0; g < groups; ++g) {
            // The next group is under way before this one's lanes are handled.
            if (g + 1 < groups)
                StartGroup(vu, cull[g + 1], (g + 1) & 1);
            // Group g's sizes lie in output g & 1 while the group just started uses the other:
            // group 2 is read from buffer 0 as group 3 fills buffer 1.
            float sizes[4];
            std::memcpy(sizes, vu.Quadword(Cull::kOutput[g & 1]), sizeof(sizes));
            for (int lane = 0; lane < 4; ++lane)
                DecideEntry(info, section, records[4 * g + lane], sizes[lane], false, write);
        }
    }
    FinishView(info, write, static_cast<int>(mTotalVisibleCount - before));
}
