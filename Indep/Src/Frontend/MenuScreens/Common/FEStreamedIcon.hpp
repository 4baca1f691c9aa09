#pragma once
// Icons whose textures are streamed in on demand from the renderer's
// streaming packs. Icons live in a small table under handles, so that a
// load's completion (a callback with the handle) finds its icon or learns
// that the icon went away meanwhile. Handle 0 means failure.

#include <cstdint>

class FEImage;

class FEStreamedIcon {
public:
    static constexpr int kNumSlots = 20;
    enum eSlotState { SLOT_FREE = 0, SLOT_IN_USE = 1, SLOT_DESTROYED_LOADING = 2 };

    static int CreateStreamedIcon(FEImage *image);
    static FEStreamedIcon *Get(int handle);
    static void DestroyStreamedIcon(int handle);
    static void OnLoadStreamingTextureComplete(void *handle);
    // What a slot holds (for checks): its state and the load under way.
    static int GetSlotState(int handle);
    static unsigned GetPendingHash(int handle);

    void ShowIcon(unsigned textureHash);
    unsigned GetActiveTextureHash() const { return mActiveTextureHash; }
    bool IsIconHidden() const { return mIconHidden; }
    FEImage *GetImage() const { return mIconObject; }

private:
    FEStreamedIcon(FEImage *image, int handle);
    static void Load(int handle, unsigned hash);
    static void Release(unsigned hash);

    uint32_t mActiveTextureHash = 0;
    int mFEStreamedIconHandle;
    FEImage *mIconObject;
    bool mIconHidden = true;
};
