/*
 * Shows images whose textures arrive later, using a fixed slot table shared by all icons and
 * addressed by integer handles. ShowIcon records the wanted hash and starts a load unless one is
 * already running for that slot. The completion callback gets the handle back, compares what
 * arrived with what is wanted by then, and either shows it or releases it and loads the wanted
 * one. A slot whose icon is destroyed during a load stays occupied until that callback has run.
 */
#include "Frontend/MenuScreens/Common/FEStreamedIcon.hpp"

#include "FEng/FEObject.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Lumivex/Texture.hpp"

#include <cstdint>

namespace {

struct IconSlot {
    FEStreamedIcon *Icon = nullptr;
    // Hash of the load under way, or 0 when none runs; a slot never has two at once.
    unsigned Loading = 0;
    int State = FEStreamedIcon::SLOT_FREE;
};

IconSlot gSlots[FEStreamedIcon::kNumSlots];
bool gTableCleared = false;

// Handle 0 means failure, so slot 0 is never handed out: 20 slots give handles 1 to 19, and other
// values yield null.
IconSlot *SlotOf(int handle) {
    return handle >= 1 && handle < FEStreamedIcon::kNumSlots ? &gSlots[handle] : nullptr;
}

} // namespace

FEStreamedIcon::FEStreamedIcon(FEImage *image, int handle)
    : mFEStreamedIconHandle(handle), mIconObject(image) {
    FE::Object::SetInvisible(mIconObject);
}

int FEStreamedIcon::CreateStreamedIcon(FEImage *image) {
    if (!gTableCleared) {
        for (IconSlot &s : gSlots)
            s = IconSlot{};
        gTableCleared = true;
    }
    if (!image)
        return 0;
    int handle = 0;
    if (gSlots[1].State == SLOT_FREE) {
        handle = 1;
    } else {
        for (int i = 2; i < kNumSlots; ++i)
            if (gSlots[i].State == SLOT_FREE) {
                handle = i;
                break;
            }
    }
    if (handle == 0)
        return 0;
    gSlots[handle].Icon = new FEStreamedIcon(image, handle);
    gSlots[handle].Loading = 0;
    gSlots[handle].State = SLOT_IN_USE;
    return handle;
}

FEStreamedIcon *FEStreamedIcon::Get(int handle) {
    IconSlot *s = SlotOf(handle);
    return s ? s->Icon : nullptr;
}

int FEStreamedIcon::GetSlotState(int handle) {
    IconSlot *s = SlotOf(handle);
    return s ? s->State : SLOT_FREE;
}

unsigned FEStreamedIcon::GetPendingHash(int handle) {
    IconSlot *s = SlotOf(handle);
    return s ? s->Loading : 0;
}

void FEStreamedIcon::Load(int handle, unsigned hash) {
    IconSlot *s = SlotOf(handle);
    if (!s)
        return;
    s->Loading = hash;
    unsigned table[1] = {hash};
    eLoadStreamingTexture(table, 1, OnLoadStreamingTextureComplete,
                          reinterpret_cast<void *>(static_cast<intptr_t>(handle)), 0, -1);
}

void FEStreamedIcon::Release(unsigned hash) {
    if (hash == 0)
        return;
    unsigned table[1] = {hash};
    eUnloadStreamingTexture(table, 1);
}

void FEStreamedIcon::DestroyStreamedIcon(int handle) {
    IconSlot *s = SlotOf(handle);
    if (!s || !s->Icon)
        return;
    if (s->Loading != 0) {
        // The completion releases what the load brings.
        delete s->Icon;
        s->Icon = nullptr;
        // Loading is kept and the slot is not free, so CreateStreamedIcon cannot give this handle
        // to a new icon that would then receive the old load's completion.
        s->State = SLOT_DESTROYED_LOADING;
        return;
    }
    if (s->Icon->mActiveTextureHash != 0)
        Release(s->Icon->mActiveTextureHash);
    delete s->Icon;
    *s = IconSlot{};
}

void FEStreamedIcon::ShowIcon(unsigned textureHash) {
    if (!mIconObject || textureHash == 0)
        return;
    IconSlot *s = SlotOf(mFEStreamedIconHandle);
    if (!s)
        return;
    if (mActiveTextureHash != 0) {
        FE::Object::SetInvisible(mIconObject);
        // While a load runs, the active hash is only wanted, not yet loaded, so there is nothing
        // to release.
        if (s->Loading == 0)
            Release(mActiveTextureHash);
    }
    // With A still loading, a call for B only sets the active hash to B; the completion then
    // releases A and loads B. Asking for A again before that needs no second load.
    if (s->Loading == 0)
        Load(mFEStreamedIconHandle, textureHash);
    mActiveTextureHash = textureHash;
    mIconHidden = false;
}

void FEStreamedIcon::OnLoadStreamingTextureComplete(void *param) {
    const int handle = static_cast<int>(reinterpret_cast<intptr_t>(param));
    IconSlot *s = SlotOf(handle);
    if (!s)
        return;
    const unsigned loaded = s->Loading;
    // Cleared before the switch, because Load below stores the next hash here and a later reset
    // would wipe it.
    s->Loading = 0;
    switch (s->State) {
    case SLOT_IN_USE: {
        FEStreamedIcon *icon = s->Icon;
        if (!icon)
            return;
        if (loaded != icon->mActiveTextureHash) {
            // Another texture was asked for meanwhile.
            Release(loaded);
            if (icon->mActiveTextureHash != 0)
                Load(handle, icon->mActiveTextureHash);
        } else if (!icon->mIconHidden) {
            FE::Object::SetVisible(icon->mIconObject);
            FE::Image::SetTextureHash(icon->mIconObject, loaded);
        }
        break;
    }
    case SLOT_DESTROYED_LOADING:
        Release(loaded);
        *s = IconSlot{};
        break;
    default:
        Release(loaded);
        break;
    }
}
