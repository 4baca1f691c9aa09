/*
 * Streams in the textures a tip needs and fills the tip's title, text and pictures once they have
 * arrived. The constructor gathers the texture name hashes and starts the load; the end of the
 * load reaches the live screen through sLoadingTips, not through the pointer passed along. The
 * destructor clears sLoadingTips before it waits for the stream, so a load that ends during the
 * wait changes nothing on a dying screen.
 */
#include "Frontend/MenuScreens/Loading/FELoadingTips.hpp"

#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Lumivex/Texture.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"

void *LoadingTips::mLoadingTipsScreenPtr = nullptr;
LoadingTips *LoadingTips::sLoadingTips = nullptr;

namespace {
void LoadingTips_FinishLoadingTexBridge(void *) {
    if (LoadingTips::sLoadingTips)
        LoadingTips::sLoadingTips->FinishLoadingSteamedTextureCallback();
}

unsigned int NameHash(const char *format, const char *name) {
    char text[64];
    bSNPrintf(text, sizeof text, format, name);
    return bStringHash(text);
}
} // namespace

void LoadingTips::InitLoadingTipsScreen() {
    if (!mLoadingTipsScreenPtr)
        mLoadingTipsScreenPtr = bMalloc(static_cast<int>(sizeof(LoadingTips)), 0);
}

// The mask covers bits 17 to 21. 0x400000 is bit 22, so a tip with that flag alone counts as an
// ordinary tip.
bool LoadingTips::IsTipAMobileTip(const GameTipInfo *tip) {
    return tip && (tip->Flags & 0x3E0000) != 0;
}

LoadingTips::LoadingTips(ScreenConstructorData *data) : LoadingScreenBase(data) {
    sLoadingTips = this;
    mNumStreamedTextures = 0;
    if (mTipInfo) {
        mTipTextureHash[mNumStreamedTextures++] = bStringHash("BLACK");
        if (IsTipAMobileTip(mTipInfo)) {
            mTipTextureHash[mNumStreamedTextures++] = bStringHash(kProductLogo);
            const char *logo = (mTipInfo->Flags & 0x100000)  ? kSponsorLogo
                               : (mTipInfo->Flags & 0x80000) ? kSponsorLogo2
                                                             : kMakerLogo;
            mTipTextureHash[mNumStreamedTextures++] = bStringHash(logo);
            mTipTextureHash[mNumStreamedTextures++] = bStringHash(kMakerMobileLogo);
        } else {
            // An equality test, not a bit test: a tip with a further flag beside 0x400000 keeps
            // its own name. With exactly 0x400000 the pictures are LOAD_TIP_026_L, _M and _RIGHT.
            const char *name = mTipInfo->Flags == 0x400000 ? "LOAD_TIP_026" : mTipInfo->Name;
            mTipTextureHash[mNumStreamedTextures++] = NameHash("%s_L", name);
            mTipTextureHash[mNumStreamedTextures++] = NameHash("%s_M", name);
            mTipTextureHash[mNumStreamedTextures++] = NameHash("%s_RIGHT", name);
        }
    }
    StartLoadingStreamedTexture();
}

LoadingTips::~LoadingTips() {
    if (sLoadingTips == this)
        sLoadingTips = nullptr;
    eWaitForStreamingTexturePackLoading("GLOBAL\\DYNTEX.BIN");
    UnloadStreamedTipTexture();
}

void LoadingTips::StartLoadingStreamedTexture() {
    if (mNumStreamedTextures > 0)
        eLoadStreamingTexture(mTipTextureHash, mNumStreamedTextures, LoadingTips_FinishLoadingTexBridge, this,
                              0, -1);
}

void LoadingTips::UnloadStreamedTipTexture() {
    if (mNumStreamedTextures > 0)
        eUnloadStreamingTexture(mTipTextureHash, mNumStreamedTextures);
    // With the count at zero a second unload, such as the destructor's after
    // UnloadStreamedTexture, does nothing.
    mNumStreamedTextures = 0;
}

void LoadingTips::FinishLoadingSteamedTextureCallback() {
    if (!mTipInfo)
        return;
    const char *package = GetPackageName();
    FE::String::SetLanguageHash(package, kTitleText, NameHash("%s_TITLE", mTipInfo->Name));
    FE::String::SetLanguageHash(package, kTipText, bStringHash(mTipInfo->Name));
    // Both branches of the constructor store BLACK and three more hashes, so the four entries read
    // here are set whenever there is a tip.
    for (int i = 0; i < 4; ++i)
        FE::Image::SetTextureHash(package, kTipImages[i], mTipTextureHash[i]);
    FE::Object::SetScript(package, kTipScriptObject, kTipScript, true);
    mDisplayTime = static_cast<uint32_t>(RealTimer.GetPackedTime());
}
