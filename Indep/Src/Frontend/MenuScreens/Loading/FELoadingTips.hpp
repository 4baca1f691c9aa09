#pragma once
// The tips screen ("Loading_Tips.fng"): the tip's title, text and four
// pictures, streamed in while the game loads.

#include "Frontend/MenuScreens/Loading/FELoadingScreenBase.hpp"

#include <cstddef>

class LoadingTips : public LoadingScreenBase {
public:
    static constexpr unsigned kTitleText = 0x0D555245u;
    static constexpr unsigned kTipText = 0xC5FBC710u;
    static constexpr unsigned kTipImages[4] = {0xC9D77CB6u, 0xBE087255u, 0xBE087256u, 0xBE087257u};
    static constexpr unsigned kTipScriptObject = 0x3248E720u;
    static constexpr unsigned kTipScript = 0x5079C8F8u;
    // The logos of the mobile-game tips (texture names are the packs').
    static constexpr const char *kProductLogo = "LOGO_PRODUCT";
    static constexpr const char *kSponsorLogo = "LOGO_SPONSOR";
    static constexpr const char *kSponsorLogo2 = "LOGO_SPONSOR2";
    static constexpr const char *kMakerLogo = "LOGO_MAKER";
    static constexpr const char *kMakerMobileLogo = "LOGO_MAKER_MOBILE";

    explicit LoadingTips(ScreenConstructorData *data);
    ~LoadingTips() override;
    void FinishLoadingSteamedTextureCallback() override;
    void StartLoadingStreamedTexture() override;
    void UnloadStreamedTexture() override { UnloadStreamedTipTexture(); }
    void UnloadStreamedTipTexture();
    static bool IsTipAMobileTip(const GameTipInfo *tip);
    static void InitLoadingTipsScreen();

    unsigned int mTipTextureHash[5] = {0, 0, 0, 0, 0};
    int mNumStreamedTextures = 0;

    // The storage the screen is built in, reserved at start-up.
    static void *mLoadingTipsScreenPtr;
    static LoadingTips *sLoadingTips;
    static void *operator new(std::size_t, void *at) noexcept { return at; }
    static void operator delete(void *) noexcept {}
};
